// Decoding UTF-8 text into code points and encoding code points back, for the exports' character rules.
#pragma once

#include <string>
#include <string_view>

namespace quorvin {

// Stands for a byte that is not part of a well-formed UTF-8 sequence.
inline constexpr char32_t REPLACEMENT_CHARACTER = 0xFFFD;

// Appends the code points of `text` to `out`. Texts from the store are UTF-8, but a report must never
// fail on what a row holds: every byte that does not belong to a well-formed sequence (overlong forms,
// surrogates and values above U+10FFFF included) becomes one REPLACEMENT_CHARACTER.
void decode_utf8(std::string_view text, std::u32string& out);

// True when every byte of `text` belongs to a well-formed UTF-8 sequence.
bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace quorvin
