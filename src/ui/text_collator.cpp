// The tables' text order, from ICU's collation of the user's language.
#include "ui/text_collator.h"

#include <QLocale>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include "ui/text_order.h"

namespace quorvin {

namespace {

// Tries the name as a BCP 47 tag first and keeps the result only when it parsed without error and
// names a language; otherwise the name is read as an ICU locale name.
icu::Locale icu_locale(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale tagged = icu::Locale::forLanguageTag(name, status);
    if (U_SUCCESS(status) && !tagged.isBogus() && tagged.getLanguage()[0] != '\0') return tagged;
    return icu::Locale(name.c_str());  // an ICU name such as "sv_SE"
}

// The result must not outlive `text`; in less both QStrings live through the whole compare call.
icu::UnicodeString alias(const QString& text) {
    // Read-only: the UnicodeString points at the QString's own UTF-16.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

}  // namespace

// On any failure collator_ stays empty, and every method then uses the text_less order. Numeric
// collation is what puts "Item 2" before "Item 10".
TextCollator::TextCollator(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu_locale(locale), status));
    if (U_FAILURE(status) || !collator) return;
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if (U_FAILURE(status)) return;
    collator_ = std::move(collator);
}

TextCollator::~TextCollator() = default;

bool TextCollator::less(std::string_view a, std::string_view b) const {
    if (collator_) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            collator_->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                   icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        // Texts the collator holds equal fall through to a byte comparison, so the order stays
        // total; an ICU error falls back to text_less.
        if (U_SUCCESS(status) && result != UCOL_EQUAL) return result == UCOL_LESS;
        if (U_SUCCESS(status)) return a < b;
    }
    return text_less(a, b);
}

bool TextCollator::less(const QString& a, const QString& b) const {
    if (collator_) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = collator_->compare(alias(a), alias(b), status);
        if (U_SUCCESS(status) && result != UCOL_EQUAL) return result == UCOL_LESS;
        // Here the tie is broken by comparing UTF-16 code units rather than UTF-8 bytes.
        if (U_SUCCESS(status)) return a < b;
    }
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    return text_less(std::string_view(x.data(), static_cast<std::size_t>(x.size())),
                     std::string_view(y.data(), static_cast<std::size_t>(y.size())));
}

void TextCollator::append_key(std::string_view text, std::string& out) const {
    if (!collator_) {
        // The fallback order's key: its text folded as text_less folds it.
        for (const char c : text)
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        return;
    }
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const std::size_t start = out.size();
    // A first guess of the key's size. getSortKey returns the length it needs, counting its
    // closing NUL. A 10-unit text gets 56 bytes; if 70 are needed, the loop resizes to 70 and
    // calls again.
    int32_t room = static_cast<int32_t>(unicode.length()) * 4 + 16;
    for (;;) {
        out.resize(start + static_cast<std::size_t>(room));
        const int32_t needed =
            collator_->getSortKey(unicode, reinterpret_cast<uint8_t*>(out.data() + start), room);
        if (needed <= room) {
            // A result of 0 (an ICU failure) appends nothing.
            out.resize(start + static_cast<std::size_t>(needed > 0 ? needed - 1 : 0));  // without its NUL
            return;
        }
        room = needed;
    }
}

const TextCollator& user_text_collator() {
    // A function-local static: made once, on the first call, from the system locale's collation
    // tag.
    static const TextCollator collator(QLocale::system().collation().bcp47Name().toStdString());
    return collator;
}

}  // namespace quorvin
