// Decimal floating point with 28 significant digits, following the General Decimal Arithmetic rules.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace quorvin {

__extension__ typedef unsigned __int128 uint128_t;
__extension__ typedef __int128 int128_t;

enum class Rounding { half_even, half_up, half_down, down, up, floor, ceiling, zero_five_up };

// A finite decimal number: sign, integer coefficient and exponent (value = coefficient * 10^exponent).
//
// Values built from integers, number text or doubles are exact (any number of digits). The results
// of +, -, * and / are rounded half-to-even to PRECISION significant digits, as in the default
// context of the General Decimal Arithmetic Specification. Trailing zeros are kept as the rules
// say (1.50 + 1.00 is 2.50), so text output reflects the exponent.
//
// Small coefficients are held in machine integers; larger ones switch to a big integer.
class Decimal {
public:
    static constexpr int PRECISION = 28;

    // Precision and rounding for the context operations below, and the conditions they met.
    // The operators use a fresh Context with its defaults (28 digits, half-even).
    struct Context {
        int precision = PRECISION;
        Rounding rounding = Rounding::half_even;
        bool rounded = false;  // set when digits were dropped from a result
        bool inexact = false;  // set when dropped digits were not all zero
    };

    Decimal() noexcept;                    // 0
    Decimal(std::int64_t value) noexcept;  // NOLINT(google-explicit-constructor): exact
    Decimal(int value) noexcept : Decimal(static_cast<std::int64_t>(value)) {}
    // Every other integer type (long long, unsigned, std::size_t...), exactly, without ambiguity.
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, int> &&
             !std::is_same_v<T, std::int64_t>) Decimal(T value)
    noexcept  // NOLINT(google-explicit-constructor): exact
        : negative_(below_zero(value)), small_(magnitude(value)) {}

    // Exactly, from a 128-bit integer (sums and products of 64-bit values).
    Decimal(int128_t value) noexcept  // NOLINT(google-explicit-constructor): exact
        : negative_(value < 0),
          small_(value < 0 ? uint128_t{0} - static_cast<uint128_t>(value) : static_cast<uint128_t>(value)) {}

    // Reads a finite number text exactly: optional sign, digits with at most one point (at least one
    // digit), optional exponent. ASCII digits only, no white space, no special values.
    // Gives nullopt when the text does not have that form.
    static std::optional<Decimal> from_string(std::string_view text);

    // The shortest decimal text that reads back as the same double, held exactly (75.5 -> 75.5).
    // The double must be finite.
    static Decimal from_double(double value);
    // That shortest round-trip text itself: fixed notation from 1e-4 up to below 1e16, scientific
    // otherwise ("75.5", "0.0002777777777777778", "1e+22", "9.20738049367939e+16").
    static std::string shortest_text(double value);

    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    // Throws std::domain_error on division by zero.
    friend Decimal operator/(const Decimal& a, const Decimal& b);
    Decimal operator-() const;
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }

    // The same operations in an explicit context. divide throws std::domain_error on a zero divisor.
    static Decimal add(const Decimal& a, const Decimal& b, Context& context);
    static Decimal subtract(const Decimal& a, const Decimal& b, Context& context);
    static Decimal multiply(const Decimal& a, const Decimal& b, Context& context);
    static Decimal divide(const Decimal& a, const Decimal& b, Context& context);
    // quantize in an explicit context (nullopt when the result needs more than context.precision digits).
    std::optional<Decimal> quantize(std::int64_t exponent, Context& context) const;

    // The value rounded to a multiple of 10^exponent (exponent -2 for cents, 0 for integers), with
    // the exponent of the result set to exactly that. Gives nullopt when the result would need more
    // than PRECISION digits (the operation is invalid in the default context).
    std::optional<Decimal> quantize(int exponent, Rounding rounding) const;

    // Fixed-point text with exactly `places` decimals, rounded as asked; always at least one digit
    // before the point; thousands separated by commas when asked. Negative values get a minus sign
    // (also -0.00 when the value is negative zero, as the rules say).
    std::string to_fixed(int places, Rounding rounding = Rounding::half_even,
                         bool group_thousands = false) const;
    // The scientific string of the General Decimal Arithmetic rules ("0.125", "1.50", "1E+3",
    // "2.777...778E-4").
    std::string to_string() const;

    // The integral value when the value is a whole number that fits in 64 bits.
    std::optional<std::int64_t> to_int64() const;

    bool is_zero() const noexcept;
    bool is_negative() const noexcept;  // sign bit set (also for -0)
    int exponent() const noexcept;      // saturated to the range of int
    std::int64_t exponent64() const noexcept { return exponent_; }
    // Number of digits of the coefficient (1 for zero).
    int digits() const;

    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);  // numeric value
    friend bool operator==(const Decimal& a, const Decimal& b);                   // numeric value

private:
    template <class T>
    static constexpr bool below_zero(T value) noexcept {
        if constexpr (std::is_signed_v<T>) return value < 0;
        return false;
    }
    template <class T>
    static constexpr uint128_t magnitude(T value) noexcept {
        // Converting a negative value wraps modulo 2^128; subtracting from zero gives its magnitude.
        if (below_zero(value)) return uint128_t{0} - static_cast<uint128_t>(value);
        return static_cast<uint128_t>(value);
    }

    struct Ops;  // the arithmetic, in decimal.cpp
    friend struct Ops;
    struct Big;  // a big-integer coefficient

    // Representation: sign, exponent and coefficient, with a machine-integer fast path.
    // Exponents are held within +-2^61; anything beyond lies far outside what these values express.
    bool negative_ = false;
    std::int64_t exponent_ = 0;
    uint128_t small_ = 0;             // the coefficient while it fits
    std::shared_ptr<const Big> big_;  // the coefficient once it outgrows small_ (then small_ is unused)
};

}  // namespace quorvin
