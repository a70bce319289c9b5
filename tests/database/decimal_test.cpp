// The decimal type: exact construction, 28-digit arithmetic, rounding, text forms and comparison.
#include "database/decimal.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quorvin {
namespace {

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
    EXPECT_EQ(Decimal::from_double(75.5).to_string(), "75.5");
    EXPECT_EQ(Decimal::from_double(0.1).to_string(), "0.1");
    EXPECT_EQ(Decimal::from_double(1.0 / 3600).to_string(), "0.0002777777777777778");
    EXPECT_EQ(Decimal::from_double(1e22).to_string(), "1E+22");
}

// Results follow the default context: 28 digits, half-even, exponents as the rules give them.
TEST(Decimal, ArithmeticInTheDefaultContext) {
    struct Case {
        Decimal result;
        const char* expected;
    };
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
    for (const auto& c : cases)
        EXPECT_EQ(c.result.to_string(), c.expected);
    EXPECT_THROW(Decimal(1) / Decimal(0), std::domain_error);
}

// A total of many amounts keeps every quotient's 28 digits.
TEST(Decimal, SumsOfQuotientsKeepTheirDigits) {
    Decimal total;
    for (int i = 0; i < 15; ++i)
        total += Decimal(1) * Decimal(120) / Decimal(360000);
    EXPECT_EQ(total.to_string(), "0.004999999999999999999999999996");
    EXPECT_EQ(total.quantize(-2, Rounding::half_up)->to_string(), "0.00");

    Decimal hours;
    for (int i = 0; i < 18; ++i)
        hours += Decimal(1) / Decimal(3600);
    EXPECT_EQ(hours.to_fixed(2), "0.01");                          // just over 0.005
    EXPECT_EQ((Decimal(18) / Decimal(3600)).to_fixed(2), "0.00");  // exactly 0.005, half-even
    EXPECT_EQ((Decimal(54) / Decimal(3600)).to_fixed(2), "0.02");
}

TEST(Decimal, QuantizeRoundsAsAsked) {
    struct Case {
        const char* value;
        int exponent;
        Rounding rounding;
        const char* expected;
    };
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
    EXPECT_FALSE(dec("99999999999999999999999999.995").quantize(-2, Rounding::half_up).has_value());
    EXPECT_FALSE(dec("1E+999999999").quantize(0, Rounding::half_up).has_value());
    EXPECT_FALSE(dec("3.6E+33").quantize(0, Rounding::half_up).has_value());
}

TEST(Decimal, ToFixedWritesPlacesSignAndGroups) {
    struct Case {
        const char* value;
        int places;
        Rounding rounding;
        bool group;
        const char* expected;
    };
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
    const Case cases[] = {
        {"123", "123"},      {"-123", "-123"},       {"1.23E+3", "1.23E+3"}, {"123E+3", "1.23E+5"},
        {"12.3E-1", "1.23"}, {"0.00123", "0.00123"}, {"1.23E-8", "1.23E-8"}, {"-1.23E-10", "-1.23E-10"},
        {"0E+2", "0E+2"},    {"0.00", "0.00"},       {"5E-6", "0.000005"},   {"50E-7", "0.0000050"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dec(c.value).to_string(), c.expected) << c.value;
}

TEST(Decimal, ComparesByValue) {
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
    EXPECT_EQ(Decimal(INT64_MIN).to_int64(), INT64_MIN);
    EXPECT_EQ(Decimal(INT64_MAX).to_string(), "9223372036854775807");
}

}  // namespace
}  // namespace quorvin
