// TextCollator: the tables' text order, a language's as ICU collates it.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/text_collator.h"

namespace quorvin {
namespace {

const std::vector<std::string> NAMES = {"zoë",   "Item 10", "Eclair", "Zoe", "apple",  "éclair", "Äpfel",
                                        "Émile", "banana",  "Item 2", "Eli", "eclair", "Item 9"};

// Sorted three ways: by less() on UTF-8 and on QString, and by the sort keys.
std::vector<std::vector<std::string>> sorted(const TextCollator& collator) {
    std::vector<std::string> by_less = NAMES;
    std::sort(by_less.begin(), by_less.end(),
              [&](const std::string& a, const std::string& b) { return collator.less(a, b); });
    std::vector<std::string> by_qstring = NAMES;
    std::sort(by_qstring.begin(), by_qstring.end(), [&](const std::string& a, const std::string& b) {
        return collator.less(QString::fromStdString(a), QString::fromStdString(b));
    });
    const auto key = [&](const std::string& text) {
        std::string out = "prefix";  // a key is appended to what the string holds
        collator.append_key(text, out);
        return out.substr(6);
    };
    std::vector<std::string> by_key = NAMES;
    std::stable_sort(by_key.begin(), by_key.end(),
                     [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
    return {by_less, by_qstring, by_key};
}

TEST(TextCollator, SortsNamesAsTheLanguageDoes) {
    const struct {
        const char* locale;
        std::vector<std::string> order;
    } cases[] = {
        // Accents and case count only between otherwise equal names; figures by their value.
        {"en",
         {"Äpfel", "apple", "banana", "eclair", "Eclair", "éclair", "Eli", "Émile", "Item 2", "Item 9",
          "Item 10", "Zoe", "zoë"}},
        // Swedish puts Ä after Z.
        {"sv-SE",
         {"apple", "banana", "eclair", "Eclair", "éclair", "Eli", "Émile", "Item 2", "Item 9", "Item 10",
          "Zoe", "zoë", "Äpfel"}},
        // A name ICU does not know gets the common order.
        {"xx",
         {"Äpfel", "apple", "banana", "eclair", "Eclair", "éclair", "Eli", "Émile", "Item 2", "Item 9",
          "Item 10", "Zoe", "zoë"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const TextCollator collator(c.locale);
        for (const std::vector<std::string>& order : sorted(collator))
            EXPECT_EQ(order, c.order);
    }
}

TEST(TextCollator, TextsTheLanguageHoldsEqualGoByTheirBytes) {
    const TextCollator collator("en");
    // "é" written as one character and as "e" with a combining accent.
    const std::string composed = "caf\xC3\xA9";
    const std::string decomposed = "cafe\xCC\x81";
    EXPECT_TRUE(collator.less(decomposed, composed));
    EXPECT_FALSE(collator.less(composed, decomposed));
    EXPECT_FALSE(collator.less(composed, composed));
    std::string first;
    std::string second;
    collator.append_key(composed, first);
    collator.append_key(decomposed, second);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(collator.less(std::string(), std::string()));
    EXPECT_TRUE(collator.less(std::string(), "a"));
}

}  // namespace
}  // namespace quorvin
