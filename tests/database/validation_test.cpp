// Input validation: trimming, dates, currency codes, rates, hours and whole numbers, with their messages.
#include "database/validation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "database/errors.h"

namespace quorvin {
namespace {

// These are the exact texts the validators put in a ValidationError, and each rejecting test
// compares the whole string. Changing a message's wording in validation means changing it here as
// well.
constexpr const char* DATE_MESSAGE = "Enter a valid date in YYYY-MM-DD format.";
constexpr const char* CURRENCY_MESSAGE = "Currency must be a three-letter code such as USD or ZAR.";
constexpr const char* RATE_INVALID = "Billing rate must be a valid number.";
constexpr const char* RATE_NEGATIVE = "Billing rate cannot be negative.";
constexpr const char* HOURS_INVALID = "Hours must be a valid number.";
constexpr const char* HOURS_NOT_POSITIVE = "Hours must be greater than zero.";

// Runs f and gives the message of the ValidationError it throws ("" when it throws none).
template <class F>
std::string validation_message(F f) {
    // Only ValidationError is caught. Any other exception escapes to gtest and fails the test as
    // unexpected, rather than showing up as a wrong message.
    try {
        f();
    } catch (const ValidationError& error) {
        return error.what();
    }
    // An expected message compared with this empty string fails, and the failure shows that
    // nothing was thrown.
    return "";
}

// Besides the usual ASCII white space, the separator controls U+001C to U+001F are trimmed. White
// space inside the text, such as the space in "a b", is kept.
TEST(Trim, RemovesTheWhiteSpaceSetAtBothEndsOnly) {
    EXPECT_EQ(trim(" \t\n\v\f\r\x1c\x1d\x1e\x1f"
                   "a b"
                   " "),
              "a b");
    // U+0085, U+00A0, U+1680, U+2000, U+200A, U+2028, U+2029, U+202F, U+205F, U+3000
    EXPECT_EQ(trim("\xc2\x85\xc2\xa0\xe1\x9a\x80\xe2\x80\x80\xe2\x80\x8a"
                   "x\xe3\x80\x80y"
                   "\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\x9f\xe3\x80\x80"),
              "x\xe3\x80\x80y");
    // Zero-width space (U+200B), word joiner (U+2060) and BOM (U+FEFF) are not white space.
    EXPECT_EQ(trim("\xe2\x80\x8b"
                   "a"
                   "\xef\xbb\xbf"),
              "\xe2\x80\x8b"
              "a"
              "\xef\xbb\xbf");
    // A text made only of white space trims to empty rather than failing.
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim(""), "");
    // A byte that is not valid UTF-8 is kept as it is, and the spaces around it are still removed.
    EXPECT_EQ(trim(" \xff "), "\xff");  // invalid bytes are kept, not trimmed
}

TEST(Trim, SpaceSetIsExact) {
    // The set runs over code points, so multi-byte UTF-8 characters are decoded before they are
    // checked. U+2005 samples the range U+2000 to U+200A.
    const char32_t spaces[] = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1D,
                               0x1E,   0x1F,   0x20,   0x85,   0xA0,   0x1680, 0x2000,
                               0x2005, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char32_t c : spaces)
        EXPECT_TRUE(is_trim_space(c)) << static_cast<std::uint32_t>(c);
    // These sit next to members of the set (0x08 before tab, 0x1B before 0x1C, 0x21 after space,
    // 0x84 and 0x86 around 0x85, 0x3001 after 0x3000) or are look-alike separators. This catches
    // off-by-one edges.
    const char32_t others[] = {0x00, 0x08,   0x0E,   0x1B,   0x21,   0x84,
                               0x86, 0x180E, 0x200B, 0x2060, 0xFEFF, 0x3001};
    for (char32_t c : others)
        EXPECT_FALSE(is_trim_space(c)) << static_cast<std::uint32_t>(c);
}

// A text the store cannot keep as it is, is refused with the field's name; any other comes back as it is.
TEST(StorableText, RefusesNulAndMoreThanTheLimitOfCharacters) {
    // The second argument of storable_text is the field name, and it becomes the first word of
    // each message.
    constexpr const char* NUL = "Notes cannot contain the character NUL (U+0000).";
    constexpr const char* LONG = "Notes is too long: at most 100,000 characters can be stored.";
    // Each é is two bytes in UTF-8, so this text is twice MAX_TEXT_CHARACTERS bytes long. Its
    // acceptance shows the limit counts characters, not bytes.
    std::string e_acute_limit;
    for (std::size_t i = 0; i < MAX_TEXT_CHARACTERS; ++i)
        e_acute_limit += "\u00e9";
    // The NUL cases pass explicit lengths to std::string, because a plain literal would end at the
    // first NUL.
    const struct {
        const char* name;
        std::string text;
        const char* message;  // empty: kept as it is
    } cases[] = {
        {"nul alone", std::string(1, '\0'), NUL},
        {"nul inside", std::string("before\0after", 12), NUL},
        {"nul at the end", std::string("text\0", 5), NUL},
        {"empty", "", ""},
        {"limit in ASCII", std::string(MAX_TEXT_CHARACTERS, 'x'), ""},
        {"limit in two-byte characters", e_acute_limit, ""},
        {"one beyond in ASCII", std::string(MAX_TEXT_CHARACTERS + 1, 'x'), LONG},
        {"one beyond in two-byte characters", e_acute_limit + "\u00e9", LONG},
        {"control characters and emoji", "tab\tline\nreturn\r\U0001F600", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty message marks a case that must come back unchanged instead of throwing.
        if (*c.message == '\0') {
            EXPECT_EQ(storable_text(c.text, "Notes"), c.text);
        } else {
            EXPECT_EQ(validation_message([&] { storable_text(c.text, "Notes"); }), c.message);
        }
    }
}

// The six forms are the calendar date and the week with and without day, each in extended and
// basic form. A week without a day means its Monday, and the result is always YYYY-MM-DD. ISO week
// 1 holds the first Thursday, so 2020-W01-1 is 2019-12-30.
TEST(ParseDate, AcceptsTheSixIsoForms) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"2024-05-06", "2024-05-06"}, {"  2024-05-06 \n", "2024-05-06"}, {"20240506", "2024-05-06"},
        {"2024-W19", "2024-05-06"},   {"2024W19", "2024-05-06"},         {"2024-W19-1", "2024-05-06"},
        {"2024W191", "2024-05-06"},   {"2024-W19-7", "2024-05-12"},      {"2024W197", "2024-05-12"},
        {"2020-W53", "2020-12-28"},   {"2020-W01-1", "2019-12-30"},      {"2026-W53-7", "2027-01-03"},
        {"2024-02-29", "2024-02-29"}, {"2000-02-29", "2000-02-29"},      {"0001-01-01", "0001-01-01"},
        {"9999-12-31", "9999-12-31"}, {"0001-W01-1", "0001-01-01"},      {"2015-W53-4", "2015-12-31"},
        {"2015-W53-5", "2016-01-01"}, {"2009-W53-7", "2010-01-03"},      {"9999-W52-5", "9999-12-31"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_date(c.text), c.expected) << c.text;
}

// These are rejected: a W53 in a 52-week year (2021), 29 February of 1900 (a century year not
// divisible by 400), and year 0000. Also rejected are forms mixing basic and extended parts,
// ordinal dates, a lowercase w, non-ASCII digits, and week dates that fall past 9999-12-31.
TEST(ParseDate, RejectsEverythingElse) {
    for (const char* text : {"2021-W53",
                             "2023-02-29",
                             "1900-02-29",
                             "2024-13-01",
                             "2024-00-10",
                             "2024-04-31",
                             "2024-01-00",
                             "0000-01-01",
                             "2024-5-6",
                             "06/05/2024",
                             "2024-05-06T10:00",
                             "",
                             "   ",
                             "2024-0506",
                             "2024W19-1",
                             "2024-W191",
                             "2024-05",
                             "2024-127",
                             "2024-w19",
                             "2024-W00",
                             "2024-W19-0",
                             "2024-W19-8",
                             "2024/05/06",
                             "202405066",
                             "+2024-05-06",
                             "2024-05-06x",
                             "\xd9\xa2\xd9\xa0\xd9\xa2\xd9\xa4-05-06",
                             "9999-W52-6",
                             "9999-W52-7",
                             "2024.05.06",
                             "2024-05-06 10:00"}) {
        // Every kind of bad date gets the same single message.
        EXPECT_EQ(validation_message([&] { parse_date(text); }), DATE_MESSAGE) << text;
    }
}

// Upper-casing can change the length: "ßa" is two letters but becomes "SSA", so the three-letter
// rule applies to the upper-cased result. Letters without case, such as 日本円, pass unchanged.
TEST(NormalizeCurrency, UpperCasesThreeLettersOfAnyAlphabet) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"usd", "USD"},
        {" zar\t", "ZAR"},
        {"EUR", "EUR"},
        {"\xc3\xa4\xc3\xb6\xc3\xbc", "\xc3\x84\xc3\x96\xc3\x9c"},  // äöü -> ÄÖÜ
        {"\xc3\x9f"
         "a",
         "SSA"},                                                                           // ßa -> SSA
        {"\xd1\x80\xd1\x83\xd0\xb1", "\xd0\xa0\xd0\xa3\xd0\x91"},                          // руб -> РУБ
        {"\xe6\x97\xa5\xe6\x9c\xac\xe5\x86\x86", "\xe6\x97\xa5\xe6\x9c\xac\xe5\x86\x86"},  // 日本円
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalize_currency(c.text), c.expected) << c.text;
}

// "ßß" fails because it upper-cases to four letters. A combining accent after "usd" is not a
// letter, and neither is €. Invalid UTF-8 bytes are refused with the same message.
TEST(NormalizeCurrency, RejectsWhatIsNotThreeLetters) {
    for (const char* text :
         {"US", "USDX", "US1",
          "\xe2\x82\xac"
          "UR",
          "", "   ", "U SD", "\xc3\x9f\xc3\x9f", "U-S", "12", "usd\xcc\x81", "\xff\xfe\xfd"}) {
        EXPECT_EQ(validation_message([&] { normalize_currency(text); }), CURRENCY_MESSAGE) << text;
    }
}

// Each case's value is built from a text, a double or an integer, through NumberValue's
// constructors.
struct RateCase {
    NumberValue value;
    std::int64_t cents;
};

// Rounding is half away from zero on the exact decimal: 75.005 becomes 7500.5 cents, then 7501;
// 0.125 becomes 12.5, then 13. "-0.004" is -0.4 cents, which rounds to 0 and so is not negative.
// Underscores may lead, trail or separate digits.
TEST(MoneyToCents, RoundsHalfAwayFromZeroToCents) {
    const RateCase cases[] = {
        {"75", 7500},
        {"75.00", 7500},
        {"75.5", 7550},
        {"75.005", 7501},
        {"75.0049", 7500},
        {"1_000", 100000},
        {"_1_0_", 1000},
        {"1e2", 10000},
        {".5", 50},
        {"5.", 500},
        {"0", 0},
        {"-0.004", 0},
        {"-0", 0},
        {"0.125", 13},
        {" 12.34 ", 1234},
        {"+12.34", 1234},
        {"\xd9\xa7\xd9\xa5", 7500},                       // Arabic-Indic 75
        {"\xef\xbc\x97\xef\xbc\x95.\xef\xbc\x95", 7550},  // full-width 75.5
        {"7.55E1", 7550},
        {"1E-999999999", 0},
        {"1e-99999999999999999999999999", 0},
        {"0e99999999999999999999999999", 0},
        {75.5, 7550},
        {0.1, 10},
        {1.005, 101},  // shortest text of the double is 1.005
        {75, 7500},
        {75L, 7500},
        {75LL, 7500},
        {"92233720368547758.07", INT64_MAX},
    };
    // A failure prints the text the NumberValue holds, which for a double is its shortest form.
    for (const auto& c : cases)
        EXPECT_EQ(money_to_cents(c.value), c.cents) << c.value.text();
}

// "-0.005" is -0.5 cents and rounds to -1, hence negative, while "-0.004" above rounds to 0. A
// size beyond the cent range is reported as invalid even when negative, as "-1e26" shows. Only
// decimal digits are read, so ½ and Ⅷ fail.
TEST(MoneyToCents, RejectsWithTheRightMessage) {
    struct Case {
        NumberValue value;
        const char* message;
    };
    const Case cases[] = {
        {"-0.005", RATE_NEGATIVE},
        {"-1", RATE_NEGATIVE},
        {-75.5, RATE_NEGATIVE},
        {"75,00", RATE_INVALID},
        {"$75", RATE_INVALID},
        {"7 5", RATE_INVALID},
        {"NaN", RATE_INVALID},
        {"nan123", RATE_INVALID},
        {"-sNaN", RATE_INVALID},
        {"Infinity", RATE_INVALID},
        {"-inf", RATE_INVALID},
        {"", RATE_INVALID},
        {"  ", RATE_INVALID},
        {".", RATE_INVALID},
        {"1/2", RATE_INVALID},
        {"1e26", RATE_INVALID},
        {"-1e26", RATE_INVALID},
        {"1e", RATE_INVALID},
        {"\xc2\xbd", RATE_INVALID},      // ½ is a number but not a decimal digit
        {"\xe2\x85\xa7", RATE_INVALID},  // Roman numeral eight
        {"75\xef\xbc\x8e"
         "5",
         RATE_INVALID},  // full-width full stop
        {std::numeric_limits<double>::quiet_NaN(), RATE_INVALID},
        {std::numeric_limits<double>::infinity(), RATE_INVALID},
        // Beyond what the data file can hold as 64-bit cents.
        {"92233720368547758.08", RATE_INVALID},
        {"99999999999999999999999999.99", RATE_INVALID},
        {1e300, RATE_INVALID},
        {"1e99999999999999999999999999", RATE_INVALID},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validation_message([&] { money_to_cents(c.value); }), c.message) << c.value.text();
}

// 0.00125 h is 4.5 s, which rounds to 5; 0.00014 h is 0.504 s, which rounds to 1.
// 2562047788015215.5 h times 3600 is 9223372036854775800 s, and .50194444 adds 1806.99998 s, which
// rounds to INT64_MAX exactly.
TEST(HoursToSeconds, RoundsHalfAwayFromZeroToSeconds) {
    struct Case {
        NumberValue value;
        std::int64_t seconds;
    };
    const Case cases[] = {
        {"1", 3600},
        {"1.5", 5400},
        {"0.25", 900},
        {"0.00125", 5},
        {"0.00014", 1},
        {"1_0", 36000},
        {" 2 ", 7200},
        {"2.5e-1", 900},
        {"\xd9\xa1", 3600},  // Arabic-Indic 1
        {1.5, 5400},
        {1.0 / 3600, 1},
        {2, 7200},
        {"2562047788015215.5", 9223372036854775800},
        {"2562047788015215.50194444", INT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hours_to_seconds(c.value), c.seconds) << c.value.text();
}

// Positivity is judged after rounding to seconds. 0.0001 h is 0.36 s, which rounds to 0 and is
// refused as not positive. A vanishing exponent such as 1e-999… gets the same message.
TEST(HoursToSeconds, RejectsWithTheRightMessage) {
    struct Case {
        NumberValue value;
        const char* message;
    };
    const Case cases[] = {
        {"0.0001", HOURS_NOT_POSITIVE},
        {"0", HOURS_NOT_POSITIVE},
        {"-1", HOURS_NOT_POSITIVE},
        {"-0.00014", HOURS_NOT_POSITIVE},
        {"-1e20", HOURS_NOT_POSITIVE},
        {0.0, HOURS_NOT_POSITIVE},
        {"1/2", HOURS_INVALID},
        {"NaN", HOURS_INVALID},
        {"Infinity", HOURS_INVALID},
        {"1e30", HOURS_INVALID},
        {"-1e30", HOURS_INVALID},
        {"", HOURS_INVALID},
        {"1:30", HOURS_INVALID},
        {"1,5", HOURS_INVALID},
        {"abc", HOURS_INVALID},
        // Beyond what the data file can hold as 64-bit seconds.
        {"2562047788015215.5022", HOURS_INVALID},
        {"1e20", HOURS_INVALID},
        {"1e99999999999999999999999999", HOURS_INVALID},
        {"1e-99999999999999999999999999", HOURS_NOT_POSITIVE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validation_message([&] { hours_to_seconds(c.value); }), c.message) << c.value.text();
}

// Stored seconds and cents read back as doubles convert to the same integers again.
TEST(RoundTrip, StoredHoursAndRatesThroughDoubles) {
    // A fixed seed makes every run draw the same values, so a failing case can be reproduced.
    std::mt19937_64 random(20240506);
    // 2^51 seconds bounds the tested hours.
    const std::int64_t hour_limit = std::int64_t{1} << 51;
    std::vector<std::int64_t> seconds = {1,    2,    17,    1818,           3599,
                                         3600, 3601, 86399, hour_limit - 1, hour_limit - 2};
    for (int i = 0; i < 20000; ++i)
        seconds.push_back(static_cast<std::int64_t>(random() % hour_limit) + 1);
    for (int bits = 1; bits < 51; ++bits)
        seconds.push_back((std::int64_t{1} << bits) - 1);
    for (const std::int64_t s : seconds) {
        // Dividing by 3600 is usually inexact, so hours_to_seconds must round to the nearest
        // second to get s back.
        const double hours = static_cast<double>(s) / 3600.0;
        // ASSERT stops at the first mismatch rather than reporting thousands of them.
        ASSERT_EQ(hours_to_seconds(hours), s) << s;
    }

    const std::int64_t rate_limit = 999999999999999;  // 15 significant digits
    std::vector<std::int64_t> cents = {0, 1, 5, 7550, 7500, 99, 100, rate_limit, rate_limit - 1};
    for (int i = 0; i < 20000; ++i)
        cents.push_back(static_cast<std::int64_t>(random() % rate_limit));
    for (const std::int64_t c : cents) {
        const double rate = static_cast<double>(c) / 100.0;
        ASSERT_EQ(money_to_cents(rate), c) << c;
    }
}

TEST(NumberValue, WritesNumbersInShortestForm) {
    // Doubles are written in the shortest text that reads back as the same double, without an
    // exponent, as 0.0002777777777777778 shows.
    EXPECT_EQ(NumberValue(75.5).text(), "75.5");
    EXPECT_EQ(NumberValue(1.0 / 3600).text(), "0.0002777777777777778");
    EXPECT_EQ(NumberValue(75).text(), "75");
    EXPECT_EQ(NumberValue(-3L).text(), "-3");
    EXPECT_EQ(NumberValue(INT64_MIN).text(), "-9223372036854775808");
    // A text is stored verbatim, spaces and comma included; judging it is left to the converters.
    EXPECT_EQ(NumberValue("  7,5 ").text(), "  7,5 ");
}

// Out-of-range values saturate at INT64_MAX or INT64_MIN instead of failing. An underscore may
// stand only between two digits. Digits of other scripts, such as Arabic-Indic and full-width,
// count.
TEST(ParseWholeNumber, ReadsSignedDigitsWithSingleUnderscores) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    const Case cases[] = {
        {"0", 0},
        {"1440", 1440},
        {"+15", 15},
        {"1_5", 15},
        {" 15 ", 15},
        {"\t15\n", 15},
        {"\xe3\x80\x80"
         "15"
         "\xc2\xa0",
         15},
        {"-1", -1},
        {"-0", 0},
        {"1441", 1441},
        {"1_000_000", 1000000},
        {"007", 7},
        {"\xd9\xa1\xd9\xa5", 15},           // Arabic-Indic
        {"\xef\xbc\x91_\xef\xbc\x95", 15},  // full-width with underscore
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", INT64_MAX},
        {"99999999999999999999999999", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"-99999999999999999999999999", INT64_MIN},
    };
    for (const auto& c : cases) {
        // This returns an empty optional on bad input rather than throwing a ValidationError.
        const auto value = parse_whole_number(c.text);
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(*value, c.value) << c.text;
    }
}

// U+001C and U+001F make the text fail here, although trim removes them. Doubled, leading or
// trailing underscores, lone or doubled signs, hex, fractions and non-decimal numerals are
// rejected too.
TEST(ParseWholeNumber, RejectsOtherTexts) {
    for (const char* text : {"15.5",
                             "1e1",
                             "1__5",
                             "",
                             "   ",
                             "_15",
                             "15_",
                             "+",
                             "-",
                             "+-1",
                             "--1",
                             "1 5",
                             "\x1c"
                             "15",
                             "15\x1f",
                             "0x10",
                             "15.",
                             "\xc2\xbd",
                             "\xe2\x85\xa7",
                             "1,5",
                             "\xff"}) {
        EXPECT_FALSE(parse_whole_number(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace quorvin
