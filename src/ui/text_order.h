// The order of texts where no collator of the user's language can be made (see text_collator.h).
#pragma once

#include <algorithm>
#include <string_view>

namespace quorvin {

// UTF-8 texts in the order of SQLite's NOCASE collation (the order of the category lists): the 26
// ASCII letters without regard to case, every other character by its code point; texts that differ
// only in the case of those letters then by their exact bytes, so the order is total.
inline bool text_less(std::string_view a, std::string_view b) noexcept {
    const auto fold = [](char c) {
        return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = fold(a[i]);
        const unsigned char y = fold(b[i]);
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

}  // namespace quorvin
