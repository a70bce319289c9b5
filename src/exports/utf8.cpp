// UTF-8 decoding and encoding used by the cell texts of the PDF report.
#include "exports/utf8.h"

#include <utility>

namespace quorvin {

namespace {

// The code point that begins at bytes[i] and the number of bytes it takes, or a length of 0 when the
// byte there does not begin a well-formed sequence.
std::pair<char32_t, int> next_code_point(const unsigned char* bytes, std::size_t size, std::size_t i) {
    // The lead byte alone picks the sequence length and the smallest code point that length may
    // encode; continuation bytes are read only after the length is known to fit within `size`.
    const unsigned char lead = bytes[i];
    if (lead < 0x80) return {lead, 1};
    int length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    // Leads 0xC0 and 0xC1, continuation bytes 0x80–0xBF and leads above 0xF4 match no branch, so
    // they keep length 0 and fail at once.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    }
    // A sequence cut off by the end of the text fails as a whole, so decode_utf8 replaces only its
    // lead byte and resumes at the next byte.
    bool valid = length > 0 && i + length <= size;
    for (int k = 1; valid && k < length; ++k) {
        const unsigned char next = bytes[i + k];
        if ((next & 0xC0) != 0x80) {
            valid = false;
        } else {
            code = (code << 6) | (next & 0x3F);
        }
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below the minimum 0x800), values past
    // U+10FFFF (F4 90 80 80 gives 0x110000) and the surrogates D800–DFFF.
    valid = valid && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    return valid ? std::pair{code, length} : std::pair{char32_t{0}, 0};
}

}  // namespace

void decode_utf8(std::string_view text, std::u32string& out) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto [code, length] = next_code_point(bytes, text.size(), i);
        // Only one byte is skipped on failure, so "\xE2\x82A" gives U+FFFD, U+FFFD, 'A': E2 fails
        // on 'A', and the lone 82 fails as a lead.
        if (length > 0) {
            out.push_back(code);
            i += length;
        } else {
            out.push_back(REPLACEMENT_CHARACTER);
            ++i;
        }
    }
}

bool is_valid_utf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        // Stops at the first byte that begins no well-formed sequence; empty text is valid.
        const int length = next_code_point(bytes, text.size(), i).second;
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Example: U+20AC takes three bytes, 0xE0|2 = E2, 0x80|2 = 82, 0x80|0x2C = AC.
void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

}  // namespace quorvin
