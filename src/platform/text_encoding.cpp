// UTF-8 to and from UTF-16, UTF-32 and paths, written out so that it behaves alike everywhere.
#include "platform/text_encoding.h"

#include <cstddef>
#include <utility>

namespace quorvin {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool is_surrogate(char32_t code) {
    return code >= 0xD800 && code <= 0xDFFF;
}

// The character that begins at text[at] and the number of bytes it takes; an ill-formed start is
// one REPLACEMENT for its first byte, so decoding resumes at the next byte.
std::pair<char32_t, std::size_t> decode_utf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    // The lead byte gives the length and the first bits; the smallest value of each length rules out
    // overlong forms.
    std::size_t length = 0;
    char32_t smallest = 0;
    if (lead >= 0xC0 && lead <= 0xDF) {
        length = 2;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        length = 4;
        smallest = 0x10000;
    } else {
        return {REPLACEMENT, 1};
    }
    char32_t code = lead & (0x7Fu >> length);
    if (text.size() - at < length) return {REPLACEMENT, 1};
    for (std::size_t i = at + 1; i < at + length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) return {REPLACEMENT, 1};
        code = code << 6 | (byte(i) & 0x3Fu);
    }
    if (code < smallest || code > 0x10FFFF || is_surrogate(code)) return {REPLACEMENT, 1};
    return {code, length};
}

void append_utf8(std::string& out, char32_t code) {
    if (code > 0x10FFFF || is_surrogate(code)) code = REPLACEMENT;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Code units of 16 bits are UTF-16, wider ones UTF-32.
template <typename Unit>
std::basic_string<Unit> units_from_utf8(std::string_view text) {
    std::basic_string<Unit> out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto [code, length] = decode_utf8(text, at);
        at += length;
        if (sizeof(Unit) == 2 && code > 0xFFFF) {
            out += static_cast<Unit>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<Unit>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<Unit>(code);
        }
    }
    return out;
}

template <typename Unit>
std::string utf8_from_units(std::basic_string_view<Unit> text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        auto code = static_cast<char32_t>(text[at]);
        if (sizeof(Unit) == 2) {
            code &= 0xFFFF;
            // A high surrogate with a low one after it is one character; any other surrogate is lone.
            if (code >= 0xD800 && code <= 0xDBFF && at + 1 < text.size()) {
                const auto low = static_cast<char32_t>(text[at + 1]) & 0xFFFF;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    ++at;
                }
            }
        }
        append_utf8(out, code);
    }
    return out;
}

}  // namespace

std::string utf8_from_utf16(std::u16string_view text) {
    return utf8_from_units(text);
}

std::u16string utf16_from_utf8(std::string_view text) {
    return units_from_utf8<char16_t>(text);
}

std::string utf8_from_wide(std::wstring_view text) {
    return utf8_from_units(text);
}

std::wstring wide_from_utf8(std::string_view text) {
    return units_from_utf8<wchar_t>(text);
}

std::filesystem::path path_from_utf8(std::string_view text) {
#ifdef _WIN32
    return std::filesystem::path(wide_from_utf8(text));
#else
    return std::filesystem::path(std::string(text));
#endif
}

std::string utf8_from_path(const std::filesystem::path& path) {
#ifdef _WIN32
    return utf8_from_wide(path.native());
#else
    return path.native();
#endif
}

}  // namespace quorvin
