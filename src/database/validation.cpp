// Conversion and validation of typed input: trimming, dates, currency codes, rates and hours.
#include "database/validation.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "database/decimal.h"
#include "database/errors.h"

namespace quorvin {

namespace {

constexpr const char* DATE_MESSAGE = "Enter a valid date in YYYY-MM-DD format.";
constexpr const char* CURRENCY_MESSAGE = "Currency must be a three-letter code such as USD or ZAR.";
constexpr const char* RATE_INVALID_MESSAGE = "Billing rate must be a valid number.";
constexpr const char* RATE_NEGATIVE_MESSAGE = "Billing rate cannot be negative.";
constexpr const char* HOURS_INVALID_MESSAGE = "Hours must be a valid number.";
constexpr const char* NAME_REQUIRED_MESSAGE = "Project/client name is required.";

// The fields whose texts the store refuses name them.
constexpr std::string_view NAME_FIELD = "Project/client name";
constexpr std::string_view REFERENCE_FIELD = "Reference";

// One decoded code point and where it starts; invalid UTF-8 bytes decode to a negative value.
struct CodePoint {
    UChar32 value;
    std::size_t begin;
    std::size_t end;
};

// Turns UTF-8 text into code points with their byte ranges. U8_NEXT moves i past each sequence, or
// past the bad bytes with a negative value, so the points cover the text end to end without gaps
// and their ranges can be cut back out of the original text.
std::vector<CodePoint> decode(std::string_view text) {
    std::vector<CodePoint> points;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t begin = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        points.push_back({c, static_cast<std::size_t>(begin), static_cast<std::size_t>(i)});
    }
    return points;
}

template <class IsSpace>
std::string trim_by(std::string_view text, IsSpace is_space) {
    const std::vector<CodePoint> points = decode(text);
    std::size_t first = 0;
    std::size_t last = points.size();
    while (first < last && points[first].value >= 0 && is_space(static_cast<char32_t>(points[first].value)))
        ++first;
    while (last > first && points[last - 1].value >= 0 &&
           is_space(static_cast<char32_t>(points[last - 1].value)))
        --last;
    // Covers both an empty text and one made only of spaces; without it, points[first] would index
    // past the end.
    if (first == last) return {};
    return std::string(text.substr(points[first].begin, points[last - 1].end - points[first].begin));
}

// Lower-cases ASCII only. Bytes of multi-byte UTF-8 sequences are all 0x80 or above and pass
// through unchanged.
char lower_char(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// Expects two ASCII digits at `at`; parse_date calls it only after matches() has checked those
// positions.
int two_digits(std::string_view s, std::size_t at) {
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from 1 March, so a leap day is the last day of its counted year. Example
    // 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080; 4 * 146097 + 135080 -
    // 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Inverse of days_from_civil: z = 0 gives {1970, 1, 1}. Like the forward step, it counts months
// from March (mp 0 is March) and moves January and February into the following year.
CivilDate civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2 ? 1 : 0), m, d};
}

bool is_leap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned days_in_month(std::int64_t y, unsigned m) {
    static constexpr std::array<unsigned, 12> DAYS = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : DAYS[m - 1];
}

// 0 Monday .. 6 Sunday.
unsigned weekday(std::int64_t days) {
    // 1970-01-01 (day 0) was a Thursday, which is 3 here. Adding 7 makes C++'s negative remainder
    // positive: day -1 gives (-1 + 7 + 3) % 7 = 2, a Wednesday.
    return static_cast<unsigned>(((days % 7) + 7 + 3) % 7);
}

unsigned iso_weeks_in_year(std::int64_t y) {
    const unsigned jan1 = weekday(days_from_civil(y, 1, 1));
    // An ISO year has 53 weeks when 1 January is a Thursday, or a Wednesday in a leap year; 2020
    // began on a Wednesday and is leap, so it has 53.
    return jan1 == 3 || (jan1 == 2 && is_leap(y)) ? 53 : 52;
}

[[noreturn]] void reject_date() {
    throw ValidationError(DATE_MESSAGE);
}

// Always writes four year digits, zero-padded (year 5 gives "0005"). Callers keep the year between
// 1 and 9999, so the unsigned cast and the fixed width hold. Only 10 of the 11 chars are returned.
std::string format_date(const CivilDate& date) {
    std::array<char, 11> text{};
    const auto year = static_cast<unsigned>(date.year);
    text[0] = static_cast<char>('0' + year / 1000);
    text[1] = static_cast<char>('0' + year / 100 % 10);
    text[2] = static_cast<char>('0' + year / 10 % 10);
    text[3] = static_cast<char>('0' + year % 10);
    text[4] = '-';
    text[5] = static_cast<char>('0' + date.month / 10);
    text[6] = static_cast<char>('0' + date.month % 10);
    text[7] = '-';
    text[8] = static_cast<char>('0' + date.day / 10);
    text[9] = static_cast<char>('0' + date.day % 10);
    return std::string(text.data(), 10);
}

// Checks a text against a pattern where 9 stands for an ASCII digit and every other character for itself.
bool matches(std::string_view text, std::string_view pattern) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (pattern[i] == '9' ? !is_ascii_digit(text[i]) : text[i] != pattern[i]) return false;
    }
    return true;
}

// Reads a number text (after trimming and deleting underscores) into an exact decimal, any Unicode
// decimal digit standing for its ASCII digit. Special values and everything else give nullopt.
std::optional<Decimal> read_number_text(std::string_view text) {
    // Underscores are deleted anywhere in the text, unlike parse_whole_number. Only e and E pass
    // as letters, so the texts NumberValue gives for NaN and infinities come back as nullopt.
    std::string ascii;
    for (const CodePoint& point : decode(trim(text))) {
        const UChar32 c = point.value;
        if (c < 0) return std::nullopt;
        if (c == '_') continue;
        if (c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E') {
            ascii.push_back(static_cast<char>(c));
        } else if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER) {
            ascii.push_back(static_cast<char>('0' + u_charDigitValue(c)));
        } else {
            return std::nullopt;
        }
    }
    return Decimal::from_string(ascii);
}

bool is_whole_number_space(char32_t c) {
    return is_trim_space(c) && !(c >= 0x1C && c <= 0x1F);
}

}  // namespace

// Non-finite values get texts that read_number_text refuses, so money_to_cents and
// hours_to_seconds reject them as invalid numbers.
NumberValue::NumberValue(double value) {
    if (std::isnan(value)) {
        text_ = "NaN";
    } else if (std::isinf(value)) {
        text_ = value < 0 ? "-Infinity" : "Infinity";
    } else {
        text_ = Decimal::shortest_text(value);
    }
}

NumberValue::NumberValue(int value) : text_(std::to_string(value)) {}
NumberValue::NumberValue(long value) : text_(std::to_string(value)) {}
NumberValue::NumberValue(long long value) : text_(std::to_string(value)) {}

// Tab through carriage return, the separators 0x1C–0x1F, space, next line, no-break space and the
// Unicode space, line and paragraph separators count as space. 0x200B is not among them.
bool is_trim_space(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Counts code points as bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é" in two
// bytes counts once. The text comes back unchanged when both checks pass.
std::string storable_text(std::string text, std::string_view field) {
    if (text.find('\0') != std::string::npos) {
        throw ValidationError(std::string(field) + " cannot contain the character NUL (U+0000).");
    }
    // Every byte that does not continue a UTF-8 sequence begins a character.
    std::size_t characters = 0;
    for (const char byte : text) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++characters;
    }
    if (characters > MAX_TEXT_CHARACTERS) {
        throw ValidationError(std::string(field) + " is too long: at most 100,000 characters can be stored.");
    }
    return text;
}

// Trims before checking, so an empty or all-space category becomes "General", the same default the
// schema gives the column.
std::string category_or_general(std::string_view category) {
    std::string trimmed = storable_text(trim(category), "Category");
    return trimmed.empty() ? std::string("General") : trimmed;
}

std::string trimmed_notes(std::string_view notes) {
    return storable_text(trim(notes), "Notes");
}

// The name is checked for emptiness after trimming. storable_text's result is dropped because it
// returns the same text it was given. An empty reference is allowed.
ProjectTexts checked_project_texts(std::string_view name, std::string_view reference) {
    ProjectTexts texts{trim(name), {}};
    if (texts.name.empty()) throw ValidationError(NAME_REQUIRED_MESSAGE);
    storable_text(texts.name, NAME_FIELD);
    texts.reference = storable_text(trim(reference), REFERENCE_FIELD);
    return texts;
}

std::string trim(std::string_view text) {
    return trim_by(text, is_trim_space);
}

std::string ascii_lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower_char);
    return result;
}

std::string ascii_upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
    return result;
}

// Trims Unicode spaces first, then lower-cases ASCII letters only.
std::string ascii_folded(std::string_view text) {
    return ascii_lower(trim(text));
}

// Texts of different lengths are never equal; only ASCII letters compare without regard to case.
bool equal_nocase(std::string_view a, std::string_view b) noexcept {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lower_char(x) == lower_char(y); });
}

// Accepts calendar dates with or without dashes and ISO week dates with or without dashes and a
// weekday; a week without a day means Monday. Every form is normalised to YYYY-MM-DD.
std::string parse_date(std::string_view value) {
    const std::string text = trim(value);
    const std::string_view s = text;
    bool week_form = false;
    int month = 0;
    int day = 0;
    int week = 0;
    int week_day = 1;
    if (matches(s, "9999-99-99")) {
        month = two_digits(s, 5);
        day = two_digits(s, 8);
    } else if (matches(s, "99999999")) {
        month = two_digits(s, 4);
        day = two_digits(s, 6);
    } else if (matches(s, "9999-W99")) {
        week_form = true;
        week = two_digits(s, 6);
    } else if (matches(s, "9999W99")) {
        week_form = true;
        week = two_digits(s, 5);
    } else if (matches(s, "9999-W99-9")) {
        week_form = true;
        week = two_digits(s, 6);
        week_day = s[9] - '0';
    } else if (matches(s, "9999W999")) {
        week_form = true;
        week = two_digits(s, 5);
        week_day = s[7] - '0';
    } else {
        reject_date();
    }
    // The first four characters are the year in every accepted form; "0000" is refused.
    const int year = two_digits(s, 0) * 100 + two_digits(s, 2);
    if (year < 1) reject_date();
    if (!week_form) {
        if (month < 1 || month > 12) reject_date();
        if (day < 1 || static_cast<unsigned>(day) > days_in_month(year, static_cast<unsigned>(month)))
            reject_date();
        return format_date({year, static_cast<unsigned>(month), static_cast<unsigned>(day)});
    }
    if (week < 1 || static_cast<unsigned>(week) > iso_weeks_in_year(year)) reject_date();
    if (week_day < 1 || week_day > 7) reject_date();
    // Week 1 is the week that holds 4 January.
    const std::int64_t jan4 = days_from_civil(year, 1, 4);
    // Example 2020-W53: 4 January 2020 is a Saturday (5), so week 1 starts on 2019-12-30, and 52
    // weeks later is 2020-12-28.
    const std::int64_t week1_monday = jan4 - weekday(jan4);
    const CivilDate date = civil_from_days(week1_monday + (week - 1) * 7 + (week_day - 1));
    // A week date can fall in the year before or after the one written, so the result's year is
    // checked again to keep four digits.
    if (date.year < 1 || date.year > 9999) reject_date();
    return format_date(date);
}

// The first u_strFromUTF8 call only measures the text. U_BUFFER_OVERFLOW_ERROR is its normal
// result there; any other failure, such as invalid UTF-8, is refused.
std::string normalize_currency(std::string_view value) {
    const std::string text = trim(value);
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t utf16_length = 0;
    u_strFromUTF8(nullptr, 0, &utf16_length, text.data(), static_cast<std::int32_t>(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) throw ValidationError(CURRENCY_MESSAGE);
    std::u16string source(static_cast<std::size_t>(utf16_length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(source.data(), utf16_length, nullptr, text.data(), static_cast<std::int32_t>(text.size()),
                  &status);
    if (U_FAILURE(status)) throw ValidationError(CURRENCY_MESSAGE);

    // Full upper-casing may lengthen the text (ß becomes SS).
    std::u16string upper(source.size() * 3 + 4, u'\0');
    status = U_ZERO_ERROR;
    const std::int32_t upper_length =
        u_strToUpper(upper.data(), static_cast<std::int32_t>(upper.size()), source.data(),
                     static_cast<std::int32_t>(source.size()), "", &status);
    if (U_FAILURE(status)) throw ValidationError(CURRENCY_MESSAGE);
    upper.resize(static_cast<std::size_t>(upper_length));

    int letters = 0;
    // Letters are counted after upper-casing and may come from any script, so "usd" gives "USD"
    // and "ßx" becomes "SSX" and passes with three letters.
    for (std::int32_t i = 0; i < upper_length;) {
        UChar32 c = 0;
        U16_NEXT(upper.data(), i, upper_length, c);
        if (!u_isalpha(c)) throw ValidationError(CURRENCY_MESSAGE);
        ++letters;
    }
    if (letters != 3) throw ValidationError(CURRENCY_MESSAGE);

    // Three UTF-8 bytes per UTF-16 unit is always enough: a single unit needs at most 3 bytes, and
    // a surrogate pair needs 4 for its two units.
    std::string result(static_cast<std::size_t>(upper_length) * 3, '\0');
    std::int32_t result_length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(result.data(), static_cast<std::int32_t>(result.size()), &result_length, upper.data(),
                upper_length, &status);
    if (U_FAILURE(status)) throw ValidationError(CURRENCY_MESSAGE);
    result.resize(static_cast<std::size_t>(result_length));
    return result;
}

// Rounds half up to cents before checking the sign: "12.345" gives 12.35 and then 1235, and
// "-0.004" rounds to a zero that is accepted as 0.
std::int64_t money_to_cents(const NumberValue& value) {
    const std::optional<Decimal> amount = read_number_text(value.text());
    if (!amount) throw ValidationError(RATE_INVALID_MESSAGE);
    const std::optional<Decimal> rounded = amount->quantize(-2, Rounding::half_up);
    if (!rounded) throw ValidationError(RATE_INVALID_MESSAGE);
    if (rounded->is_negative() && !rounded->is_zero()) throw ValidationError(RATE_NEGATIVE_MESSAGE);
    // The cents are the coefficient of the rounded amount; the data file holds them in 64 bits.
    const std::optional<std::int64_t> cents = (*rounded * Decimal(100)).to_int64();
    if (!cents) throw ValidationError(RATE_INVALID_MESSAGE);
    return *cents;
}

std::int64_t hours_to_seconds(const NumberValue& value) {
    const std::optional<Decimal> hours = read_number_text(value.text());
    if (!hours) throw ValidationError(HOURS_INVALID_MESSAGE);
    const std::optional<Decimal> seconds = (*hours * Decimal(3600)).quantize(0, Rounding::half_up);
    if (!seconds) throw ValidationError(HOURS_INVALID_MESSAGE);
    if (seconds->is_zero() || seconds->is_negative())
        throw ValidationError(std::string(HOURS_NOT_POSITIVE_MESSAGE));
    const std::optional<std::int64_t> whole = seconds->to_int64();
    if (!whole) throw ValidationError(HOURS_INVALID_MESSAGE);
    return *whole;
}

// Accepts an optional sign and Unicode decimal digits with single underscores between them. Values
// beyond the 64-bit range saturate to the minimum or maximum instead of failing, so
// "-9223372036854775808" gives exactly the minimum.
std::optional<std::int64_t> parse_whole_number(std::string_view text) {
    const std::string trimmed = trim_by(text, is_whole_number_space);
    const std::vector<CodePoint> points = decode(trimmed);
    std::size_t i = 0;
    bool negative = false;
    if (i < points.size() && (points[i].value == '+' || points[i].value == '-')) {
        negative = points[i].value == '-';
        ++i;
    }
    // LIMIT is 2^63, the magnitude of the most negative value; once reached, magnitude stays
    // there.
    constexpr std::uint64_t LIMIT = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
    std::uint64_t magnitude = 0;
    bool any_digit = false;
    bool after_underscore = false;
    for (; i < points.size(); ++i) {
        const UChar32 c = points[i].value;
        if (c == '_') {
            // Only a single underscore, and only between two digits.
            if (!any_digit || after_underscore) return std::nullopt;
            after_underscore = true;
            continue;
        }
        if (c < 0 || u_charType(c) != U_DECIMAL_DIGIT_NUMBER) return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(u_charDigitValue(c));
        // Clamps before multiplying, so magnitude never exceeds LIMIT. At LIMIT the test stays
        // true for every later digit, so "99999999999999999999" ends at LIMIT and then becomes the
        // maximum.
        magnitude = magnitude > (LIMIT - digit) / 10 ? LIMIT : magnitude * 10 + digit;
        any_digit = true;
        after_underscore = false;
    }
    // Refuses a text with no digits, such as "" or "-", and a trailing underscore.
    if (!any_digit || after_underscore) return std::nullopt;
    if (negative)
        return magnitude >= LIMIT ? std::numeric_limits<std::int64_t>::min()
                                  : -static_cast<std::int64_t>(magnitude);
    return magnitude >= LIMIT ? std::numeric_limits<std::int64_t>::max()
                              : static_cast<std::int64_t>(magnitude);
}

}  // namespace quorvin
