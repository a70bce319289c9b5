// The order in which the tables sort texts: the user's language's.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <QString>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace quorvin {

// Texts in the order of a language, as ICU collates it: letters without regard to accents and case
// first ("eclair", "Éclair", "Eli"), then accents, then case; figures within a text by their value
// ("Item 2" before "Item 10"). Texts that the language holds equal keep the order of their bytes, so
// the order is total. Where no collator can be made, texts go in the order of text_less.
class TextCollator {
public:
    // An ICU locale name or BCP 47 tag ("de", "sv-SE"); the root order for one ICU does not know.
    explicit TextCollator(const std::string& locale);
    ~TextCollator();
    TextCollator(const TextCollator&) = delete;
    TextCollator& operator=(const TextCollator&) = delete;

    // Whether UTF-8 text a comes before b.
    bool less(std::string_view a, std::string_view b) const;
    bool less(const QString& a, const QString& b) const;

    // Appends the sort key of UTF-8 text to out: keys compare byte by byte as their texts compare
    // (without the tie by bytes), so that sorting many texts collates each once.
    void append_key(std::string_view text, std::string& out) const;

private:
    std::unique_ptr<icu::Collator> collator_;
};

// The collator of the user's language for sorting (on Linux from LC_ALL, LC_COLLATE or LANG), made
// on first use.
const TextCollator& user_text_collator();

}  // namespace quorvin
