// Conversion and validation of what the user typed into the values the data file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvin {

// A value with a text form: number text as typed, or a number (written in its shortest
// round-trip decimal form, so 75.5 reads as "75.5").
class NumberValue {
public:
    NumberValue(std::string_view text) : text_(text) {}    // NOLINT: implicit by design
    NumberValue(const char* text) : text_(text) {}         // NOLINT
    NumberValue(const std::string& text) : text_(text) {}  // NOLINT
    NumberValue(double value);                             // NOLINT
    NumberValue(int value);                                // NOLINT
    NumberValue(long value);                               // NOLINT
    NumberValue(long long value);                          // NOLINT
    const std::string& text() const noexcept { return text_; }

private:
    std::string text_;
};

// Removes every Unicode white-space character at both ends (the set the store trims by).
std::string trim(std::string_view text);
// True for the code points that trim() removes.
bool is_trim_space(char32_t c) noexcept;

// The text with its ASCII letters in lower (upper) case; every other byte stays as it is.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
// Trimmed and in ASCII lower case: the form in which names are compared ignoring case.
std::string ascii_folded(std::string_view text);
// Whether two texts are equal but for the case of ASCII letters, as SQLite's NOCASE compares.
bool equal_nocase(std::string_view a, std::string_view b) noexcept;

// The most characters (code points) that one text of the store may hold: far more than any name,
// category or note needs, few enough that every list, report and export of it stays quick.
inline constexpr std::size_t MAX_TEXT_CHARACTERS = 100'000;

// Gives back a text that the store can keep as it is. ValidationError "{field} cannot contain the
// character NUL (U+0000)." for one that holds it, which readers of the data file and of exports take for
// the end of the text, and "{field} is too long: at most 100,000 characters can be stored." for one of
// more than MAX_TEXT_CHARACTERS.
std::string storable_text(std::string text, std::string_view field);

// The category an entry or the timer is stored with: trimmed, "General" when nothing is left; refused as
// storable_text refuses a "Category".
std::string category_or_general(std::string_view category);
// The notes an entry or the timer is stored with: trimmed; refused as storable_text refuses "Notes".
std::string trimmed_notes(std::string_view notes);

// A project's name and reference as the store keeps them, both trimmed.
struct ProjectTexts {
    std::string name;
    std::string reference;
};
// Checks the name ("Project/client name is required." when nothing is left, then as storable_text refuses
// a "Project/client name") and then the reference (as storable_text refuses a "Reference").
ProjectTexts checked_project_texts(std::string_view name, std::string_view reference);

// A date in one of the six ISO 8601 forms, given as YYYY-MM-DD.
// ValidationError "Enter a valid date in YYYY-MM-DD format." otherwise.
std::string parse_date(std::string_view value);

// Trimmed, upper-cased (full Unicode rules) three-letter code of any alphabet.
// ValidationError "Currency must be a three-letter code such as USD or ZAR." otherwise.
std::string normalize_currency(std::string_view value);

// Rate in whole cents, rounded half away from zero to two places.
std::int64_t money_to_cents(const NumberValue& value);

// The refusal of a number of hours that rounds to no second or fewer: such a text is a number still.
inline constexpr std::string_view HOURS_NOT_POSITIVE_MESSAGE = "Hours must be greater than zero.";

// Duration in whole seconds, rounded half away from zero. ValidationError "Hours must be a valid number."
// for a text that is no number, HOURS_NOT_POSITIVE_MESSAGE for one of no second or fewer.
std::int64_t hours_to_seconds(const NumberValue& value);

// Reads a whole-number text (trimmed; optional sign; Unicode decimal digits with single
// underscores between digits; trimming leaves U+001C..U+001F in place). Gives nullopt when the
// text is not of that form; a value beyond 64 bits is clamped to the nearest 64-bit limit, so a
// range check still rejects it. Used by the settings check and by the idle watch, which must agree.
std::optional<std::int64_t> parse_whole_number(std::string_view text);

}  // namespace quorvin
