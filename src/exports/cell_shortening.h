// Shortening a table cell's text to a number of characters at word and hyphen boundaries, ending in "...".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvin {

inline constexpr std::u32string_view CELL_PLACEHOLDER = U"...";

// What becomes of a text whose first word does not leave room for "...": it keeps as many of that word's
// first characters as do (a reference or a name stays recognisable), or it is dropped, so that a number
// is never shown cut short as another number.
enum class FirstWord { keep_start, drop };

// White space collapses to single spaces (none at the ends). A text that then fits `limit` characters
// stays whole; a longer one keeps as many leading words or word pieces as leave room for "..." (a word
// longer than the whole limit may be cut inside, after its last fitting hyphen). When not even the first
// word or word piece leaves that room, the text keeps the start of it or becomes "..." alone, as
// `first_word` says. `limit` is at least 4 in every use. Characters are code points.
void shorten_cell(std::u32string& text, std::size_t limit, FirstWord first_word = FirstWord::keep_start);

// The same for UTF-8 text; bytes that are not well-formed UTF-8 count as one character each.
std::string shorten_cell(std::string_view text, std::size_t limit,
                         FirstWord first_word = FirstWord::keep_start);

// The 29 characters that separate words: tab to carriage return, U+001C to U+001F, space, U+0085, no-break
// space, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_cell_space(char32_t c);

}  // namespace quorvin
