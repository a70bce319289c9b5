// The decimal type: exact construction, 28-digit arithmetic, rounding, text forms and comparison.
#include "database/decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvin {
namespace {

// Tests the Decimal type in two layers. Hand-picked tables pin exact text for parsing, arithmetic,
// quantizing, fixed formatting, digit counts, comparison and int64 conversion. A conformance run
// covers the General Decimal Arithmetic .decTest files when a Python 3 install provides them. Most
// cases build values through dec, which records a failure naming the text instead of aborting, so
// the rest of a table still runs. The conformance path goes from find_dectest_folder to
// run_dectest_file, which tokenizes each line, keeps directive settings as state for later cases,
// and checks each runnable case's text and its Inexact and Rounded flags.
Decimal dec(const char* text) {
    const auto value = Decimal::from_string(text);
    EXPECT_TRUE(value.has_value()) << text;
    return value.value_or(Decimal());
}

// Construction is exact and keeps the exponent the text gives.
TEST(Decimal, FromStringKeepsDigitsAndExponent) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each row traces the exponent. "1.50" keeps coefficient 150 at exponent -2, so its trailing
    // zero survives, and "-0" keeps its sign. "0.0000001" has adjusted exponent -7, one below the
    // -6 limit for plain text, so it prints as 1E-7 while "0.000001" stays plain. The 50-digit row
    // shows that parsing is not limited to 28 digits.
    const Case cases[] = {
        {"0", "0"},
        {"-0", "-0"},
        {"1.50", "1.50"},
        {"+5", "5"},
        {"5.", "5"},
        {".5", "0.5"},
        {"007.10", "7.10"},
        {"1e2", "1E+2"},
        {"1E-7", "1E-7"},
        {"12345678901234567890123456789012345678901234567890",
         "12345678901234567890123456789012345678901234567890"},
        {"0.000001", "0.000001"},
        {"0.0000001", "1E-7"},
        {"1e999999999", "1E+999999999"},
        {"123.456e-2", "1.23456"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dec(c.text).to_string(), c.expected) << c.text;
}

TEST(Decimal, FromStringRejectsWhatIsNotANumber) {
    // Only sign, digits, point and exponent syntax is accepted: surrounding spaces, separators,
    // hex, underscores, special-value names and an exponent marker without digits all fail.
    for (const char* text : {"", ".", "+", "-", "1e", "1e+", "e5", "1.2.3", "1 ", " 1", "1,5", "NaN",
                             "Infinity", "inf", "0x10", "1_000", "\xd9\xa1"}) {
        EXPECT_FALSE(Decimal::from_string(text).has_value()) << text;
    }
}

TEST(Decimal, FromDoubleUsesShortestRoundTripText) {
    EXPECT_EQ(Decimal::shortest_text(75.5), "75.5");
    EXPECT_EQ(Decimal::shortest_text(1.0 / 3600), "0.0002777777777777778");
    EXPECT_EQ(Decimal::shortest_text(1e22), "1e+22");
    EXPECT_EQ(Decimal::shortest_text(0.1), "0.1");
    // from_double gives the same digits as shortest_text, so 0.1 yields 0.1 and not the long exact
    // expansion of the binary double; only the exponent marker changes case, as 1e+22 becomes
    // 1E+22.
    EXPECT_EQ(Decimal::from_double(75.5).to_string(), "75.5");
    EXPECT_EQ(Decimal::from_double(0.1).to_string(), "0.1");
    EXPECT_EQ(Decimal::from_double(1.0 / 3600).to_string(), "0.0002777777777777778");
    EXPECT_EQ(Decimal::from_double(1e22).to_string(), "1E+22");
    // Beyond 2^53 the fixed form would spell out every integer digit of the double, which are more
    // digits than the shortest text and a different decimal value.
    EXPECT_EQ(Decimal::shortest_text(92073804936793900.0), "9.20738049367939e+16");
    EXPECT_EQ(Decimal::from_double(92073804936793900.0).to_string(), "9.20738049367939E+16");
    EXPECT_EQ(Decimal::shortest_text(-1e16), "-1e+16");
    EXPECT_EQ(Decimal::shortest_text(1234567890123456.0), "1234567890123456");
    EXPECT_EQ(Decimal::shortest_text(0.0001), "0.0001");
    // 0.0001 stays fixed but 0.00001 switches to exponent form, with a two-digit exponent as in
    // printf's %g.
    EXPECT_EQ(Decimal::shortest_text(0.00001), "1e-05");
    EXPECT_EQ(Decimal::shortest_text(5e-324), "5e-324");
    EXPECT_EQ(Decimal::shortest_text(0.0), "0");
    // Negative zero keeps its sign in the text.
    EXPECT_EQ(Decimal::shortest_text(-0.0), "-0");
}

// Results follow the default context: 28 digits, half-even, exponents as the rules give them.
TEST(Decimal, ArithmeticInTheDefaultContext) {
    struct Case {
        Decimal result;
        const char* expected;
    };
    // Addition keeps the smaller exponent, so 1.50 + 1.00 is 2.50 and 1.5 - 1.5 is 0.0.
    // Multiplication adds exponents, so 1.5 * 2.0 prints 3.00. Exact quotients use the exponent
    // that holds them, so 100 / 4 is 25 and 1.20 / 2 keeps 0.60. Inexact quotients fill 28 digits,
    // so 1 / 3600 ends in 8 after half-even rounding of the repeating 7s.
    const Case cases[] = {
        {dec("1.50") + dec("1.00"), "2.50"},
        {dec("1.5") - dec("1.5"), "0.0"},
        {dec("-1.5") + dec("1.5"), "0.0"},
        {dec("0.1") + dec("0.2"), "0.3"},
        {dec("1E+3") + dec("1"), "1001"},
        {Decimal(1) / Decimal(3600), "0.0002777777777777777777777777778"},
        {Decimal(2) / Decimal(3), "0.6666666666666666666666666667"},
        {Decimal(450) / Decimal(3600), "0.125"},
        {Decimal(1) / Decimal(4), "0.25"},
        {Decimal(100) / Decimal(4), "25"},
        {dec("1.20") / Decimal(2), "0.60"},
        {Decimal(45 * 1000) / Decimal(360000), "0.125"},
        {Decimal(120) / Decimal(360000), "0.0003333333333333333333333333333"},
        {Decimal(1818) / Decimal(3600), "0.505"},
        {dec("1.5") * dec("2.0"), "3.00"},
        {dec("-2") * dec("0"), "-0"},
        {dec("9999999999999999999999999999") + Decimal(1), "1.000000000000000000000000000E+28"},
        {dec("12345678901234567890123456789"), "12345678901234567890123456789"},
        {dec("12345678901234567890123456789") + Decimal(0), "1.234567890123456789012345679E+28"},
        {dec("1E+100") + dec("1E-100"), "1.000000000000000000000000000E+100"},
        {dec("1E+100") - dec("1E-100"), "1.000000000000000000000000000E+100"},
        {dec("1E+100") - dec("1.1E+72"), "9.999999999999999999999999999E+99"},
        {dec("123456789012345678901234567890") * dec("1000000000000"), "1.234567890123456789012345679E+41"},
        {-dec("2.5"), "-2.5"},
    };
    // The rows past 28 digits show rounding at the context precision. 9999999999999999999999999999
    // + 1 needs 29 digits and becomes 1.000...E+28. A 29-digit literal stays exact until an
    // operation rounds it. 1E+100 plus or minus 1E-100 rounds back to 1E+100 with 28 digits kept.
    for (const auto& c : cases)
        EXPECT_EQ(c.result.to_string(), c.expected);
    // Division by zero throws, whereas quantize reports an impossible result through an empty
    // optional.
    EXPECT_THROW(Decimal(1) / Decimal(0), std::domain_error);
}

// A total of many amounts keeps every quotient's 28 digits.
TEST(Decimal, SumsOfQuotientsKeepTheirDigits) {
    // Each 120 / 360000 is 0.000333... held to 28 significant digits, a little short of 1/3000.
    // Fifteen of them total just under 0.005, so a half-up quantize gives 0.00 where the exact
    // 15/3000 would give 0.01.
    Decimal total;
    for (int i = 0; i < 15; ++i)
        total += Decimal(1) * Decimal(120) / Decimal(360000);
    EXPECT_EQ(total.to_string(), "0.004999999999999999999999999996");
    EXPECT_EQ(total.quantize(-2, Rounding::half_up)->to_string(), "0.00");

    // 1 / 3600 rounds its last digit up to 8, so eighteen copies add to slightly more than the
    // exact 18/3600.
    Decimal hours;
    for (int i = 0; i < 18; ++i)
        hours += Decimal(1) / Decimal(3600);
    EXPECT_EQ(hours.to_fixed(2), "0.01");                          // just over 0.005
    EXPECT_EQ((Decimal(18) / Decimal(3600)).to_fixed(2), "0.00");  // exactly 0.005, half-even
    EXPECT_EQ((Decimal(54) / Decimal(3600)).to_fixed(2), "0.02");
}

// Exact quotients come back whole, whatever the divisor; a remainder of one shows in the last digit.
TEST(Decimal, QuotientsByManyDivisors) {
    // A fixed seed makes the 20000 cases the same on every run. Divisors run from 2 to 9999999999
    // and quotients from 0 to 10^18 - 1. Each product stays below 10^28 - 10^18, so even plus one
    // it fits 28 digits exactly and division must return the quotient as a plain integer.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t divisor = random() % 9999999998ULL + 2;
        const std::uint64_t quotient = random() % 1000000000000000000ULL;
        const Decimal dividend = Decimal(divisor) * Decimal(quotient);
        ASSERT_EQ((dividend / Decimal(divisor)).to_string(), std::to_string(quotient)) << divisor;
        // (q * d + 1) / d = q + 1/d, rounded to 28 digits: the digits above the rounding are q's.
        const Decimal above = (dividend + Decimal(1)) / Decimal(divisor);
        // 1/d lies between about 1E-10 and 0.5. With q at most 18 digits, ten fractional places
        // remain in 28, so the rounded 1/d stays positive, above lies strictly between q and q +
        // 1, and truncation recovers q.
        ASSERT_GT(above, Decimal(quotient)) << divisor;
        ASSERT_LT(above, Decimal(quotient) + Decimal(1)) << divisor;
        ASSERT_EQ(above.to_fixed(0, Rounding::down), std::to_string(quotient)) << divisor;
    }
}

TEST(Decimal, QuantizeRoundsAsAsked) {
    struct Case {
        const char* value;
        int exponent;
        Rounding rounding;
        const char* expected;
    };
    // Half-even ties go to the even digit (0.125 to 0.12, 0.135 to 0.14), half-down ties go toward
    // zero, and floor and ceiling follow the sign. A negative value rounding to zero keeps its
    // minus sign as -0.00, and exactly 28 result digits, as in the last row, is still allowed.
    const Case cases[] = {
        {"0.125", -2, Rounding::half_up, "0.13"},
        {"0.125", -2, Rounding::half_even, "0.12"},
        {"0.135", -2, Rounding::half_even, "0.14"},
        {"0.125", -2, Rounding::half_down, "0.12"},
        {"-0.125", -2, Rounding::half_up, "-0.13"},
        {"75.005", -2, Rounding::half_up, "75.01"},
        {"75.0049", -2, Rounding::half_up, "75.00"},
        {"-0.004", -2, Rounding::half_up, "-0.00"},
        {"75", -2, Rounding::half_up, "75.00"},
        {"4.5", 0, Rounding::half_up, "5"},
        {"4.5", 0, Rounding::half_even, "4"},
        {"0.504", 0, Rounding::half_up, "1"},
        {"0.36", 0, Rounding::half_up, "0"},
        {"1.01", 0, Rounding::down, "1"},
        {"1.01", 0, Rounding::up, "2"},
        {"-1.01", 0, Rounding::floor, "-2"},
        {"-1.01", 0, Rounding::ceiling, "-1"},
        {"1E-999999999", -2, Rounding::half_up, "0.00"},
        {"99999999999999999999999999.99", -2, Rounding::half_up, "99999999999999999999999999.99"},
    };
    for (const auto& c : cases) {
        const auto result = dec(c.value).quantize(c.exponent, c.rounding);
        ASSERT_TRUE(result.has_value()) << c.value;
        EXPECT_EQ(result->to_string(), c.expected) << c.value;
    }
    // More than 28 digits in the result.
    EXPECT_FALSE(dec("1E+26").quantize(-2, Rounding::half_up).has_value());
    // This rounds up to 100000000000000000000000000.00, which needs 29 digits, just as 1E+26 at
    // two places needs 27 integer digits plus 2.
    EXPECT_FALSE(dec("99999999999999999999999999.995").quantize(-2, Rounding::half_up).has_value());
    EXPECT_FALSE(dec("1E+999999999").quantize(0, Rounding::half_up).has_value());
    // As an integer, 3.6E+33 has 34 digits.
    EXPECT_FALSE(dec("3.6E+33").quantize(0, Rounding::half_up).has_value());
    // Exponents beyond 64 bits saturate instead of wrapping around.
    EXPECT_FALSE(dec("1E+99999999999999999999999").quantize(0, Rounding::half_up).has_value());
    EXPECT_EQ(dec("1E-99999999999999999999999").quantize(-2, Rounding::half_up)->to_string(), "0.00");
    EXPECT_EQ(dec("-0E+99999999999999999999999").quantize(-2, Rounding::half_up)->to_string(), "-0.00");
    // Ordering still holds against the saturated exponents, so a 23-digit exponent compares above
    // exponent 999999999.
    EXPECT_GT(dec("1E+99999999999999999999999"), dec("9E+999999999"));
    EXPECT_LT(dec("1E-99999999999999999999999"), dec("1E-999999999"));
}

TEST(Decimal, ToFixedWritesPlacesSignAndGroups) {
    struct Case {
        const char* value;
        int places;
        Rounding rounding;
        bool group;
        const char* expected;
    };
    // Rounding happens before grouping, so 999.999 carries into a fourth integer digit and gains a
    // separator. The minus sign goes before the grouped digits, and a negative value that rounds
    // to zero still prints -0.00.
    const Case cases[] = {
        {"1234.5", 2, Rounding::half_even, true, "1,234.50"},
        {"1234567.5", 2, Rounding::half_even, true, "1,234,567.50"},
        {"123456.5", 2, Rounding::half_even, true, "123,456.50"},
        {"999.999", 2, Rounding::half_even, true, "1,000.00"},
        {"1234.5", 2, Rounding::half_even, false, "1234.50"},
        {"0.125", 2, Rounding::half_even, false, "0.12"},
        {"0.125", 2, Rounding::half_up, false, "0.13"},
        {"0.505", 2, Rounding::half_even, false, "0.50"},
        {"0", 2, Rounding::half_even, false, "0.00"},
        {"1E+3", 2, Rounding::half_even, false, "1000.00"},
        {"5E-10", 2, Rounding::half_even, false, "0.00"},
        {"-0.001", 2, Rounding::half_even, false, "-0.00"},
        {"-1234.567", 2, Rounding::half_even, true, "-1,234.57"},
        {"7", 1, Rounding::half_even, false, "7.0"},
        {"7.5", 0, Rounding::half_even, false, "8"},
        {"300", 2, Rounding::half_even, true, "300.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dec(c.value).to_fixed(c.places, c.rounding, c.group), c.expected) << c.value;
}

TEST(Decimal, ToStringFollowsScientificRules) {
    struct Case {
        const char* value;
        const char* expected;
    };
    // Exponent form is used when the exponent is positive or the adjusted exponent (exponent plus
    // digits minus one) is below -6. 123E+3 prints 1.23E+5, and 50E-7 has adjusted exponent -7 + 2
    // - 1 = -6, so it stays plain as 0.0000050. 0E+2 keeps its exponent in the text.
    const Case cases[] = {
        {"123", "123"},      {"-123", "-123"},       {"1.23E+3", "1.23E+3"}, {"123E+3", "1.23E+5"},
        {"12.3E-1", "1.23"}, {"0.00123", "0.00123"}, {"1.23E-8", "1.23E-8"}, {"-1.23E-10", "-1.23E-10"},
        {"0E+2", "0E+2"},    {"0.00", "0.00"},       {"5E-6", "0.000005"},   {"50E-7", "0.0000050"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dec(c.value).to_string(), c.expected) << c.value;
}

// Digit counts at every power-of-ten boundary, on both sides of the machine-integer limit.
TEST(Decimal, DigitsAtPowersOfTen) {
    std::string nines;
    // Sixty digits reach past the lengths of 2^64 (20 digits) and 2^128 (39 digits); k nines have
    // k digits and 10^k has k + 1.
    for (int k = 1; k <= 60; ++k) {
        nines += '9';
        EXPECT_EQ(dec(nines.c_str()).digits(), k) << nines;
        const std::string power = "1" + std::string(static_cast<std::size_t>(k), '0');
        EXPECT_EQ(dec(power.c_str()).digits(), k + 1) << power;
    }
    // Zero counts as one digit.
    EXPECT_EQ(dec("0").digits(), 1);
    EXPECT_EQ(dec("340282366920938463463374607431768211455").digits(), 39);  // 2^128 - 1
    EXPECT_EQ(dec("340282366920938463463374607431768211456").digits(), 39);  // 2^128
}

TEST(Decimal, ComparesByValue) {
    // Equality ignores the exponent and the sign of zero, so 1.50 equals 1.5 and 0 equals -0.00.
    // The 41-digit operands below show that comparison is not limited to the 28-digit context.
    EXPECT_EQ(dec("1.50"), dec("1.5"));
    EXPECT_EQ(dec("0"), dec("-0.00"));
    EXPECT_LT(dec("-1"), dec("0"));
    EXPECT_LT(dec("-2"), dec("-1"));
    EXPECT_LT(dec("0.9999"), dec("1"));
    EXPECT_GT(dec("1E+3"), dec("999.99"));
    EXPECT_LT(dec("1E-999999999"), dec("1E-999999998"));
    EXPECT_GT(dec("12345678901234567890123456789012345678901"),
              dec("12345678901234567890123456789012345678900"));
    EXPECT_LT(dec("-12345678901234567890123456789012345678901"), dec("1"));
}

TEST(Decimal, ToInt64OnlyForWholeNumbersInRange) {
    // Conversion depends on value, not form: 54.00E+2 is coefficient 5400 at exponent 0, and 0E+99
    // is zero, so both are whole. 1.5 has a fraction and 9223372036854775808 is one past
    // INT64_MAX, so neither gives a value.
    EXPECT_EQ(dec("5400").to_int64(), 5400);
    EXPECT_EQ(dec("54.00E+2").to_int64(), 5400);
    EXPECT_EQ(dec("-7").to_int64(), -7);
    EXPECT_EQ(dec("9223372036854775807").to_int64(), INT64_MAX);
    EXPECT_EQ(dec("-9223372036854775808").to_int64(), INT64_MIN);
    EXPECT_EQ(dec("9.223372036854775807E+18").to_int64(), INT64_MAX);
    EXPECT_EQ(dec("0E+99").to_int64(), 0);
    EXPECT_FALSE(dec("9223372036854775808").to_int64().has_value());
    EXPECT_FALSE(dec("-9223372036854775809").to_int64().has_value());
    EXPECT_FALSE(dec("1.5").to_int64().has_value());
    EXPECT_FALSE(dec("1E+19").to_int64().has_value());
    // INT64_MIN converts in both directions although its magnitude does not fit in int64.
    EXPECT_EQ(Decimal(INT64_MIN).to_int64(), INT64_MIN);
    EXPECT_EQ(Decimal(INT64_MAX).to_string(), "9223372036854775807");
    // Other integer types convert exactly too.
    EXPECT_EQ(Decimal(-5LL).to_string(), "-5");
    EXPECT_EQ(Decimal(7U).to_string(), "7");
    EXPECT_EQ(Decimal(std::size_t{42}).to_string(), "42");
    EXPECT_EQ(Decimal(UINT64_MAX).to_string(), "18446744073709551615");
    EXPECT_EQ(Decimal(static_cast<short>(-3)).to_string(), "-3");
    EXPECT_EQ(Decimal(std::numeric_limits<long long>::min()).to_string(), "-9223372036854775808");
}

// ---- Conformance with the General Decimal Arithmetic test files (*.decTest) ----

std::optional<std::filesystem::path> find_dectest_folder() {
    namespace fs = std::filesystem;
    // Collects the decimaltestdata folders of Python 3 installs under each pyenv version and under
    // the system library folder. Returns the first folder, in sorted path order, that holds
    // add.decTest.
    std::vector<fs::path> candidates;
    const auto add_matches = [&](const fs::path& parent, const std::string& prefix, const fs::path& rest) {
        std::error_code error;
        // The error_code overload makes an absent parent return false instead of throwing.
        if (!fs::is_directory(parent, error)) return;
        for (const auto& entry : fs::directory_iterator(parent, error)) {
            // rfind at position 0 only tests whether the name starts with prefix, so any name
            // beginning python3 matches.
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                candidates.push_back(entry.path() / rest);
        }
    };
    std::vector<fs::path> pythons;
    std::error_code error;
    if (fs::is_directory("/root/.pyenv/versions", error)) {
        for (const auto& version : fs::directory_iterator("/root/.pyenv/versions", error))
            add_matches(version.path() / "lib", "python3", "test/decimaltestdata");
    }
    add_matches("/usr/lib", "python3", "test/decimaltestdata");
    // Sorting makes the choice repeatable whatever order the directory listings come in.
    std::sort(candidates.begin(), candidates.end());
    for (const auto& candidate : candidates) {
        if (fs::exists(candidate / "add.decTest", error)) return candidate;
    }
    return std::nullopt;
}

// Splits a test line into tokens: white space separates, quotes group (a doubled quote stands for
// itself), and "--" outside quotes starts a comment.
std::vector<std::string> tokenize(const std::string& line) {
    // For example, add01 add '1' 'it''s' -> 2 -- note gives add01, add, 1, it's, -> and 2.
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size()) break;
        // The comment marker is only checked where a token would start, so a--b stays one token.
        if (line.compare(i, 2, "--") == 0) break;
        std::string token;
        // An unterminated quote runs to the end of the line, and '' yields an empty token that is
        // still pushed.
        if (line[i] == '\'' || line[i] == '"') {
            const char quote = line[i++];
            while (i < line.size()) {
                if (line[i] == quote) {
                    // A doubled quote inside quotes adds one quote character and keeps scanning.
                    if (i + 1 < line.size() && line[i + 1] == quote) {
                        token.push_back(quote);
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token.push_back(line[i++]);
            }
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                token.push_back(line[i++]);
        }
        tokens.push_back(token);
    }
    return tokens;
}

std::string lower(std::string text) {
    // Keys, operation names, rounding names and flags all pass through here, so matching ignores
    // case.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::optional<Rounding> rounding_named(const std::string& name) {
    // Keys are the lower-case names that lower produces, with 05up mapping to zero_five_up. An
    // unknown name returns nullopt, so the caller can skip cases under that rounding.
    static const std::map<std::string, Rounding> names = {{"half_even", Rounding::half_even},
                                                          {"half_up", Rounding::half_up},
                                                          {"half_down", Rounding::half_down},
                                                          {"down", Rounding::down},
                                                          {"up", Rounding::up},
                                                          {"floor", Rounding::floor},
                                                          {"ceiling", Rounding::ceiling},
                                                          {"05up", Rounding::zero_five_up}};
    const auto found = names.find(name);
    if (found == names.end()) return std::nullopt;
    return found->second;
}

struct DecTestCounts {
    // Counts executed cases; skipped counts cases whose shape or content the run cannot check.
    int ran = 0;
    int skipped = 0;
};

// Runs the add, subtract, multiply, divide and quantize cases of one file. Cases that need what the
// type does not model (special values, exponent limits: overflow, underflow, subnormal and clamped
// results) are skipped and counted.
DecTestCounts run_dectest_file(const std::filesystem::path& file) {
    std::ifstream in(file);
    EXPECT_TRUE(in.good()) << file;
    DecTestCounts counts;
    // Directive settings persist from their line to the end of the file, so each case runs under
    // the most recent ones. The exponent limits stay local and only decide which cases are
    // skipped.
    Decimal::Context base;
    std::int64_t max_exponent = 999999999;
    std::int64_t min_exponent = -999999999;
    // Once an unknown rounding appears, every case is skipped until a known rounding directive
    // returns.
    bool rounding_known = true;
    static const std::set<std::string> operations = {"add", "subtract", "multiply", "divide", "quantize"};
    static const std::set<std::string> unmodelled_flags = {"overflow",
                                                           "underflow",
                                                           "subnormal",
                                                           "clamped",
                                                           "division_by_zero",
                                                           "division_impossible",
                                                           "division_undefined",
                                                           "lost_digits",
                                                           "insufficient_storage"};
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> tokens = tokenize(line);
        if (tokens.empty()) continue;
        // A first token ending in a colon is a directive such as precision: 9.
        if (tokens[0].back() == ':') {
            const std::string key = lower(tokens[0].substr(0, tokens[0].size() - 1));
            const std::string value = tokens.size() > 1 ? lower(tokens[1]) : "";
            if (key == "precision") base.precision = std::stoi(value);
            if (key == "maxexponent") max_exponent = std::stoll(value);
            if (key == "minexponent") min_exponent = std::stoll(value);
            if (key == "rounding") {
                const auto rounding = rounding_named(value);
                rounding_known = rounding.has_value();
                if (rounding) base.rounding = *rounding;
            }
            continue;
        }
        // Case lines read id, operation, operands, ->, result, then flags. Lines for other
        // operations are ignored without being counted.
        if (tokens.size() < 2 || operations.count(lower(tokens[1])) == 0) continue;
        const std::string& id = tokens[0];
        const std::string operation = lower(tokens[1]);
        const auto arrow = std::find(tokens.begin(), tokens.end(), "->");
        // The arrow must sit at index 4, so exactly two operands come before it and a result after
        // it; other shapes count as skipped.
        if (arrow == tokens.end() || arrow + 1 == tokens.end() || arrow - tokens.begin() != 4) {
            ++counts.skipped;
            continue;
        }
        const std::string& expected = *(arrow + 1);
        std::set<std::string> flags;
        for (auto flag = arrow + 2; flag != tokens.end(); ++flag)
            flags.insert(lower(*flag));

        const auto a = Decimal::from_string(tokens[2]);
        const auto b = Decimal::from_string(tokens[3]);
        // An expected NaN with Invalid_operation is only checkable for quantize, where the type
        // reports an impossible result by an empty optional. Any other result text that does not
        // parse is skipped.
        const bool expects_invalid = lower(expected) == "nan" && flags.count("invalid_operation") != 0;
        const auto expected_value = Decimal::from_string(expected);
        bool skip =
            !a || !b || !rounding_known || (!expected_value && !(operation == "quantize" && expects_invalid));
        for (const auto& flag : flags)
            skip = skip || unmodelled_flags.count(flag) != 0;
        if (expected_value) {
            // Adjusted exponent of the expected result; for 1.23E+5, coefficient 123 at exponent 3
            // gives 3 + 3 - 1 = 5. Outside the file's limits the reference result depends on
            // overflow or underflow handling the type lacks.
            const std::int64_t adjusted = expected_value->exponent64() + expected_value->digits() - 1;
            skip = skip || adjusted > max_exponent || adjusted < min_exponent;
        }
        if (!skip && operation == "quantize") {
            // Quantize uses only the second operand's exponent. Targets outside Emin - (precision
            // - 1) to Emax, or operands with adjusted exponent above Emax, are skipped. Plain
            // assignment suffices because skip is false on entry.
            const std::int64_t target = b->exponent64();
            const std::int64_t adjusted = a->exponent64() + a->digits() - 1;
            skip = target > max_exponent || target < min_exponent - (base.precision - 1) ||
                   adjusted > max_exponent;
        }
        // Quotients at enormous precisions need as many digits; no value of this system comes near.
        skip = skip || (operation == "divide" && base.precision > 10000);
        if (skip) {
            ++counts.skipped;
            continue;
        }
        ++counts.ran;
        // Each case copies base, so Inexact and Rounded set by one operation never carry into the
        // next; base itself is never passed to an operation.
        Decimal::Context context = base;
        std::optional<Decimal> result;
        if (operation == "add") result = Decimal::add(*a, *b, context);
        if (operation == "subtract") result = Decimal::subtract(*a, *b, context);
        if (operation == "multiply") result = Decimal::multiply(*a, *b, context);
        if (operation == "divide") result = Decimal::divide(*a, *b, context);
        if (operation == "quantize") result = a->quantize(b->exponent64(), context);
        // For invalid cases only the absence of a result is checked, not the flags.
        if (expects_invalid) {
            EXPECT_FALSE(result.has_value()) << id << ": " << line;
            continue;
        }
        // Any other missing result is a failure, since the case passed every skip test.
        if (!result) {
            ADD_FAILURE() << id << ": no result for " << line;
            continue;
        }
        EXPECT_EQ(result->to_string(), expected) << id << ": " << line;
        // Flags must match both ways: a set flag the file does not list fails as much as a missing
        // one.
        EXPECT_EQ(context.inexact, flags.count("inexact") != 0) << id << " (Inexact): " << line;
        EXPECT_EQ(context.rounded, flags.count("rounded") != 0) << id << " (Rounded): " << line;
    }
    return counts;
}

TEST(DecimalConformance, GeneralDecimalArithmeticTestFiles) {
    const auto folder = find_dectest_folder();
    // Without the data files the test is skipped rather than failed.
    if (!folder) GTEST_SKIP() << "no decTest files found";
    DecTestCounts total;
    // Files absent from the folder are passed over. The floor of 5000 executed cases below catches
    // a run where nearly everything was skipped or missing.
    for (const char* name :
         {"add", "subtract", "multiply", "divide", "quantize", "ddAdd", "ddSubtract", "ddMultiply",
          "ddDivide", "ddQuantize", "dqAdd", "dqSubtract", "dqMultiply", "dqDivide", "dqQuantize"}) {
        const auto file = *folder / (std::string(name) + ".decTest");
        if (!std::filesystem::exists(file)) continue;
        const DecTestCounts counts = run_dectest_file(file);
        // The per-file tally on standard output shows how much of each file was exercised.
        std::printf("%-12s ran %5d, skipped %4d\n", name, counts.ran, counts.skipped);
        total.ran += counts.ran;
        total.skipped += counts.skipped;
    }
    std::printf("%-12s ran %5d, skipped %4d (from %s)\n", "total", total.ran, total.skipped,
                folder->string().c_str());
    EXPECT_GT(total.ran, 5000);
}

}  // namespace
}  // namespace quorvin
