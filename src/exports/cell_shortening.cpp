// Cell shortening: white-space collapsing, cutting words into pieces at hyphens, and the "..." placeholder.
#include "exports/cell_shortening.h"

#include <unicode/uchar.h>

#include <vector>

#include "exports/utf8.h"

namespace quorvin {
namespace {

// Letters and numerals of any script, and the underscore.
bool is_word_char(char32_t c) {
    if (c < 0x80) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    }
    const auto uc = static_cast<UChar32>(c);
    switch (u_charType(uc)) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_LETTER_NUMBER:
        case U_OTHER_NUMBER:
            return true;
        default:
            return u_getIntPropertyValue(uc, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    }
}

bool is_decimal_digit(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool is_letter(char32_t c) {
    return is_word_char(c) && !is_decimal_digit(c);
}

bool is_word_punct(char32_t c) {
    switch (c) {
        case '!':
        case '"':
        case '\'':
        case '&':
        case '.':
        case ',':
        case '?':
            return true;
        default:
            return is_word_char(c);
    }
}

struct Piece {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
};

class Word {
public:
    explicit Word(std::u32string_view text) : text_(text) {}

    char32_t at(std::size_t i) const { return i < text_.size() ? text_[i] : U' '; }
    bool letter(std::size_t i) const { return i < text_.size() && is_letter(text_[i]); }

    // A hyphen at p ends a piece when two letters, or letter-hyphen-letter, come before it and a letter
    // followed by a letter (or by a hyphen and a letter) comes after it.
    bool breaks_after_hyphen(std::size_t p) const {
        if (at(p) != U'-') return false;
        const bool before = (p >= 2 && letter(p - 2) && letter(p - 1)) ||
                            (p >= 3 && letter(p - 3) && at(p - 2) == U'-' && letter(p - 1));
        const bool after = letter(p + 1) && (letter(p + 2) || (at(p + 2) == U'-' && letter(p + 3)));
        return before && after;
    }

    // End of a run of two or more hyphens starting at p that a word character follows; p when there is none.
    std::size_t dash_run_end(std::size_t p) const {
        std::size_t q = p;
        while (at(q) == U'-')
            ++q;
        if (q - p >= 2 && q < text_.size() && is_word_char(text_[q])) return q;
        return p;
    }

    bool after_word_punct(std::size_t p) const { return p > 0 && is_word_punct(text_[p - 1]); }

private:
    std::u32string_view text_;
};

// Cuts the word [begin, end) of `text` into pieces. The characters looked at before a hyphen may lie in
// an earlier piece of the same word.
void cut_word(std::u32string_view text, std::size_t begin, std::size_t end, std::vector<Piece>& pieces) {
    const Word word(text);
    std::size_t pos = begin;
    while (pos < end) {
        if (word.after_word_punct(pos)) {
            if (const std::size_t run_end = word.dash_run_end(pos); run_end != pos) {
                pieces.push_back({pos, run_end});
                pos = run_end;
                continue;
            }
        }
        std::size_t p = pos + 1;
        while (p < end) {
            if (word.breaks_after_hyphen(p)) {
                ++p;
                break;
            }
            if (word.after_word_punct(p) && word.dash_run_end(p) != p) break;
            ++p;
        }
        pieces.push_back({pos, p});
        pos = p;
    }
}

std::vector<Piece> cut_into_pieces(std::u32string_view text) {
    std::vector<Piece> pieces;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == U' ') {
            pieces.push_back({i, i + 1});
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != U' ')
            ++end;
        cut_word(text, i, end, pieces);
        i = end;
    }
    return pieces;
}

// Collapses white-space runs to single spaces and trims both ends, in place.
void collapse_spaces(std::u32string& text) {
    std::size_t out = 0;
    bool pending_space = false;
    for (const char32_t c : text) {
        if (is_cell_space(c)) {
            pending_space = out > 0;
            continue;
        }
        if (pending_space) text[out++] = U' ';
        pending_space = false;
        text[out++] = c;
    }
    text.resize(out);
}

}  // namespace

bool is_cell_space(char32_t c) {
    if (c <= 0x20) return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
    if (c < 0x85) return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
           c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

void shorten_cell(std::u32string& text, std::size_t limit, FirstWord first_word) {
    collapse_spaces(text);
    if (text.size() <= limit) return;

    const std::vector<Piece> pieces = cut_into_pieces(text);
    std::vector<Piece> taken;
    std::size_t length = 0;
    std::size_t next = 0;
    while (next < pieces.size() && length + pieces[next].size() <= limit) {
        length += pieces[next].size();
        taken.push_back(pieces[next++]);
    }

    // A piece longer than the whole limit would never fit on its own, so part of it is used.
    if (next < pieces.size() && pieces[next].size() > limit && length < limit) {
        const Piece piece = pieces[next];
        const std::size_t room = limit - length;
        std::size_t cut = room;
        const std::u32string_view chars(text.data() + piece.begin, piece.size());
        const std::size_t hyphen = chars.substr(0, room).rfind(U'-');
        if (hyphen != std::u32string_view::npos && hyphen > 0 &&
            chars.substr(0, hyphen).find_first_not_of(U'-') != std::u32string_view::npos) {
            cut = hyphen + 1;
        }
        taken.push_back({piece.begin, piece.begin + cut});
        length += cut;
    }

    const auto is_space = [&](const Piece& piece) { return text[piece.begin] == U' '; };
    if (!taken.empty() && is_space(taken.back())) {
        length -= 1;
        taken.pop_back();
    }
    while (!taken.empty()) {
        if (!is_space(taken.back()) && length + CELL_PLACEHOLDER.size() <= limit) break;
        length -= taken.back().size();
        taken.pop_back();
    }

    // The pieces taken are always a prefix of the text. None are left only when the first piece is
    // longer than the room beside the placeholder, so the start kept instead lies inside the first word.
    std::size_t kept = taken.empty() ? 0 : taken.back().end;
    if (kept == 0 && first_word == FirstWord::keep_start && limit > CELL_PLACEHOLDER.size()) {
        kept = limit - CELL_PLACEHOLDER.size();
    }
    text.resize(kept);
    text += CELL_PLACEHOLDER;
}

std::string shorten_cell(std::string_view text, std::size_t limit, FirstWord first_word) {
    std::u32string code_points;
    code_points.reserve(text.size());
    decode_utf8(text, code_points);
    shorten_cell(code_points, limit, first_word);
    std::string out;
    out.reserve(code_points.size());
    for (const char32_t c : code_points)
        append_utf8(out, c);
    return out;
}

}  // namespace quorvin
