// Decimal floating point: exact construction and context arithmetic with General Decimal Arithmetic rounding.
#include "database/decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <boost/multiprecision/cpp_int.hpp>
#include <charconv>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace quorvin {

using BigInt = boost::multiprecision::cpp_int;

// Implements a decimal number as sign, exponent and coefficient, with the coefficient in a 128-bit
// integer when it fits and otherwise in a Big holding a Boost cpp_int. Each arithmetic operation
// in Ops builds an exact or pre-scaled intermediate. It uses machine integers when digit bounds
// allow and BigInt otherwise. round_to then cuts the result to the Context precision and ORs the
// rounded and inexact flags into that Context. Helpers that split off powers of ten with a
// remainder serve rounding, division, quantize and integer conversion, and strip_zeros_to moves
// exact quotients back toward their ideal exponent. Parsing, text output, conversion and
// comparison are built on the same helpers.
struct Decimal::Big {
    BigInt value;
};

namespace {

// Exponents are clamped to ±2^61, so the sum or difference of two stored exponents, at most 2^62
// in size, plus adjustments by a precision, still fits in a signed 64-bit integer.
constexpr std::int64_t EXPONENT_LIMIT = std::int64_t{1} << 61;

// Machine-integer arithmetic is used while every intermediate stays below 10^38 and the rounding
// cannot carry past 10^37.
constexpr int FAST_PRECISION_LIMIT = 36;
// 10^38 is below 2^128, which is about 3.4 × 10^38, so any 38-digit value, and the sum of two of
// them, fits in uint128_t.
constexpr int FAST_DIGITS_LIMIT = 38;

// Builds 10^0 through 10^38 at compile time. 10^38 is the largest power of ten below 2^128, so
// every index used with POW10 must stay within 0..38.
constexpr std::array<uint128_t, 39> make_pow10() {
    std::array<uint128_t, 39> table{};
    uint128_t value = 1;
    for (auto& entry : table) {
        entry = value;
        value *= 10;
    }
    return table;
}
constexpr std::array<uint128_t, 39> POW10 = make_pow10();

// Counts significant bits; zero gives 0, since both words then have 64 leading zeros.
int bit_width(uint128_t v) {
    auto high = static_cast<std::uint64_t>(v >> 64);
    if (high != 0) return 128 - std::countl_zero(high);
    return 64 - std::countl_zero(static_cast<std::uint64_t>(v));
}

// Zero counts as one digit. The estimate may be one short, and the table comparison corrects it:
// for v = 1000, bit_width is 10, 10 * 1233 >> 12 = 3, and 1000 >= 10^3 raises the result to 4.
int digit_count(uint128_t v) {
    if (v == 0) return 1;
    const int estimate = bit_width(v) * 1233 >> 12;  // floor(bits * log10(2)), never too high
    return estimate + (v >= POW10[estimate] ? 1 : 0);
}

// Powers below 512 come from a function-local static table, built once on the first call. Larger
// powers are computed on each call. n must be non-negative.
BigInt big_pow10(std::int64_t n) {
    static const std::vector<BigInt> table = [] {
        std::vector<BigInt> powers(512);
        BigInt value = 1;
        for (auto& entry : powers) {
            entry = value;
            value *= 10;
        }
        return powers;
    }();
    if (n < static_cast<std::int64_t>(table.size())) return table[static_cast<std::size_t>(n)];
    return boost::multiprecision::pow(BigInt(10), static_cast<unsigned>(n));
}

// Zero is tested first; otherwise msb, the index of the top set bit, must be below 128.
bool fits_u128(const BigInt& v) {
    return v == 0 || boost::multiprecision::msb(v) < 128;
}

// Requires fits_u128(v). The top and bottom 64-bit words are extracted separately and joined.
uint128_t to_u128(const BigInt& v) {
    return (static_cast<uint128_t>(static_cast<std::uint64_t>(v >> 64)) << 64) |
           static_cast<std::uint64_t>(v & BigInt(UINT64_MAX));
}

// Inverse of to_u128: rebuilds the BigInt from the two 64-bit words.
BigInt to_big(uint128_t v) {
    BigInt result = static_cast<std::uint64_t>(v >> 64);
    result <<= 64;
    result |= static_cast<std::uint64_t>(v);
    return result;
}

// Above 128 bits, the bit length times log10(2), minus one, gives a starting guess. The first loop
// rises to the smallest e with v < 10^e, which is the digit count, and the second loop lowers a
// guess that was too high.
std::int64_t digit_count(const BigInt& v) {
    if (fits_u128(v)) return digit_count(to_u128(v));
    const auto bits = static_cast<double>(boost::multiprecision::msb(v) + 1);
    auto estimate = static_cast<std::int64_t>(bits * 0.30102999566398120) - 1;
    while (v >= big_pow10(estimate))
        ++estimate;
    while (estimate > 1 && v < big_pow10(estimate - 1))
        --estimate;
    return estimate;
}

// Every Decimal built by Ops::make passes through this clamp.
std::int64_t clamp_exponent(std::int64_t e) {
    return std::clamp(e, -EXPONENT_LIMIT, EXPONENT_LIMIT);
}

// Whether a coefficient cut short must be incremented, given how the dropped part compares with
// half a unit of the last kept digit (-1, 0, 1) and whether it is nonzero.
bool rounds_up(Rounding rounding, bool negative, int half_cmp, bool nonzero, unsigned last_digit) {
    // Directed modes look only at sign and nonzero: floor and ceiling round magnitudes up for
    // negatives and positives respectively, and zero_five_up does so only when the kept last digit
    // is 0 or 5. The half modes use half_cmp, and half_even breaks ties toward an even last digit.
    switch (rounding) {
        case Rounding::half_even:
            return half_cmp > 0 || (half_cmp == 0 && (last_digit & 1U) != 0);
        case Rounding::half_up:
            return half_cmp >= 0 && nonzero;
        case Rounding::half_down:
            return half_cmp > 0;
        case Rounding::down:
            return false;
        case Rounding::up:
            return nonzero;
        case Rounding::floor:
            return nonzero && negative;
        case Rounding::ceiling:
            return nonzero && !negative;
        case Rounding::zero_five_up:
            return nonzero && (last_digit == 0 || last_digit == 5);
    }
    return false;
}

// Outcome of one rounding: rounded means digits were dropped or a sticky part existed, and inexact
// means the discarded part was nonzero. Callers only OR these into the Context.
struct Cut {
    bool rounded = false;
    bool inexact = false;
};

// Quotient and remainder in one step; machine words when both fit, which is the common case.
uint128_t divide_with_rest(uint128_t n, uint128_t d, uint128_t& rest) {
    // When both operands fit in 64 bits, the 64-bit division is used. d must be nonzero.
    if ((n >> 64) == 0 && (d >> 64) == 0) {
        const auto n64 = static_cast<std::uint64_t>(n);
        const auto d64 = static_cast<std::uint64_t>(d);
        const std::uint64_t q = n64 / d64;
        rest = n64 - q * d64;
        return q;
    }
    const uint128_t q = n / d;
    rest = n - q * d;
    return q;
}
// Division of a 128-bit number by a 64-bit divisor with a precomputed reciprocal: two
// multiplications per word instead of a hardware division (the method of Moeller and Granlund,
// "Improved division by invariant integers"). Totals divide by the same few divisors all the time.
struct Reciprocal {
    std::uint64_t divisor = 0;     // as given
    std::uint64_t normalised = 0;  // shifted left until its top bit is set
    std::uint64_t inverse = 0;     // floor((2^128 - 1) / normalised) - 2^64
    // Leading zeros of the divisor. The dividend is shifted by the same amount so the quotient is
    // unchanged, and the remainder is shifted back.
    int shift = 0;
};

// The divisor must be nonzero, since zero would give a shift of 64.
constexpr Reciprocal make_reciprocal(std::uint64_t divisor) {
    const int shift = std::countl_zero(divisor);
    const std::uint64_t normalised = divisor << shift;
    // (~normalised << 64) | all ones equals 2^128 - 1 - normalised * 2^64, so dividing it by
    // normalised yields the inverse already reduced by 2^64.
    const uint128_t numerator = (static_cast<uint128_t>(~normalised) << 64) | ~std::uint64_t{0};
    return {divisor, normalised, static_cast<std::uint64_t>(numerator / normalised), shift};
}

// Divides the two words high:low by the divisor; high must be below the normalised divisor.
constexpr std::uint64_t divide_step(std::uint64_t high, std::uint64_t low, const Reciprocal& r,
                                    std::uint64_t& rest) {
    // The estimate is inverse * high plus the two words (high + 1):low. Its top word is the
    // candidate quotient, and the remainder is computed modulo 2^64.
    uint128_t estimate = static_cast<uint128_t>(r.inverse) * high;
    estimate += (static_cast<uint128_t>(high + 1) << 64) | low;
    auto quotient = static_cast<std::uint64_t>(estimate >> 64);
    std::uint64_t remainder = low - quotient * r.normalised;
    // If the wrapped remainder exceeds the estimate's low word, the candidate was one too high and
    // is lowered. If a remainder is still at or above the divisor afterwards, the candidate was
    // one too low and is raised.
    if (remainder > static_cast<std::uint64_t>(estimate)) {
        quotient -= 1;
        remainder += r.normalised;
    }
    if (remainder >= r.normalised) {
        quotient += 1;
        remainder -= r.normalised;
    }
    rest = remainder;
    return quotient;
}

// The dividend is shifted left by the normalising shift into three words n2:n1:n0. n2 holds at
// most s bits, so it is below 2^s, which is at most the normalised divisor, as divide_step
// requires.
constexpr uint128_t divide_with_rest(uint128_t n, const Reciprocal& r, uint128_t& rest) {
    const int s = r.shift;
    const auto high = static_cast<std::uint64_t>(n >> 64);
    const auto low = static_cast<std::uint64_t>(n);
    // With s of zero, the shifts by 64 - s would be shifts by 64, which C++ leaves undefined, so
    // that case takes the words directly.
    const std::uint64_t n2 = s == 0 ? 0 : high >> (64 - s);
    const std::uint64_t n1 = s == 0 ? high : (high << s) | (low >> (64 - s));
    const std::uint64_t n0 = low << s;
    std::uint64_t middle = 0;
    std::uint64_t remainder = 0;
    // The first step divides n2:n1 and leaves a remainder below the divisor, which becomes the
    // high word when n0 is divided.
    const std::uint64_t q_high = divide_step(n2, n1, r, middle);
    const std::uint64_t q_low = divide_step(middle, n0, r, remainder);
    rest = remainder >> s;
    return (static_cast<uint128_t>(q_high) << 64) | q_low;
}

// Entries are reciprocals of 10^0 through 10^19, the powers that fit in 64 bits. The guard stops
// power from being multiplied past 10^19 after the last entry.
constexpr std::array<Reciprocal, 20> make_pow10_reciprocals() {
    std::array<Reciprocal, 20> table{};
    std::uint64_t power = 1;
    for (auto& entry : table) {
        entry = make_reciprocal(power);
        if (power <= UINT64_MAX / 10) power *= 10;
    }
    return table;
}
constexpr std::array<Reciprocal, 20> POW10_RECIPROCALS = make_pow10_reciprocals();

// n / 10^k with its remainder.
uint128_t divide_by_pow10(uint128_t n, std::int64_t k, uint128_t& rest) {
    // For k below 20, 10^k is a 64-bit divisor with a table reciprocal. Larger k, up to 38, use
    // 128-bit division.
    if (k < static_cast<std::int64_t>(POW10_RECIPROCALS.size()))
        return divide_with_rest(n, POW10_RECIPROCALS[static_cast<std::size_t>(k)], rest);
    return divide_with_rest(n, POW10[static_cast<std::size_t>(k)], rest);
}

// n / d with its remainder, keeping the reciprocal of the last divisor seen for the next call.
uint128_t divide_by_repeated(uint128_t n, uint128_t d, uint128_t& rest) {
    // The reciprocal is used only when the dividend has a high word and the divisor fits in 64
    // bits. All other cases use direct division.
    if ((d >> 64) != 0 || (n >> 64) == 0) return divide_with_rest(n, d, rest);
    // Each thread caches one reciprocal, so no locking is needed. It is rebuilt whenever the
    // divisor changes, so alternating divisors rebuild on every call.
    thread_local Reciprocal last = make_reciprocal(3600);
    if (last.divisor != static_cast<std::uint64_t>(d)) last = make_reciprocal(static_cast<std::uint64_t>(d));
    return divide_with_rest(n, last, rest);
}

// boost::multiprecision::divide_qr gives the truncated quotient and the remainder together.
BigInt divide_with_rest(const BigInt& n, const BigInt& d, BigInt& rest) {
    BigInt q;
    boost::multiprecision::divide_qr(n, d, q, rest);
    return q;
}

// These _as overloads let the templates below choose machine or BigInt arithmetic from the
// coefficient type alone. The first argument of pow10_as only selects the overload.
uint128_t divide_by_pow10_as(uint128_t n, std::int64_t k, uint128_t& rest) {
    return divide_by_pow10(n, k, rest);
}
BigInt divide_by_pow10_as(const BigInt& n, std::int64_t k, BigInt& rest) {
    return divide_with_rest(n, big_pow10(k), rest);
}

uint128_t pow10_as(uint128_t, std::int64_t n) {
    return POW10[static_cast<std::size_t>(n)];
}
BigInt pow10_as(const BigInt&, std::int64_t n) {
    return big_pow10(n);
}
unsigned last_digit_of(uint128_t v) {
    // 2^64 leaves 6 when divided by 10; this keeps the work in machine words.
    const auto high = static_cast<std::uint64_t>(v >> 64);
    // Example: v = 2^64 has high 1 and low 0, which gives 6, the last digit of
    // 18446744073709551616.
    const auto low = static_cast<std::uint64_t>(v);
    return static_cast<unsigned>((high % 10 * 6 + low % 10) % 10);
}
unsigned last_digit_of(const BigInt& v) {
    return static_cast<unsigned>(static_cast<std::uint32_t>(v % 10));
}
bool is_zero_value(uint128_t v) {
    return v == 0;
}
bool is_zero_value(const BigInt& v) {
    return v.is_zero();
}

// Rounds coefficient * 10^exponent to `precision` digits. `sticky` says that a nonzero part lies
// below the last digit of the coefficient (the rest of an inexact quotient).
template <class C>
Cut round_to(C& coefficient, std::int64_t& exponent, std::int64_t precision, Rounding rounding, bool negative,
             bool sticky) {
    // Example: 12345 at precision 3 under half_even drops 2 digits, keeping 123 with rest 45.
    // Since 90 < 100 it stays 123, and 2 is added to the exponent. For 9995, kept 999 with rest 5
    // ties with half of 10, and 9 is odd, so it becomes 1000. That has 4 digits, so it is cut to
    // 100 with one more added to the exponent: 100 × 10^2.
    const std::int64_t n = digit_count(coefficient);
    // With nothing to drop and nothing sticky, the value is already exact at this precision, so
    // neither flag is set.
    if (n <= precision && !sticky) return {};
    const std::int64_t drop = std::max<std::int64_t>(0, n - precision);
    int half_cmp = -1;
    bool nonzero = sticky;
    C kept = coefficient;
    if (drop > 0) {
        const C unit = pow10_as(coefficient, drop);
        C rest;
        kept = divide_by_pow10_as(coefficient, drop, rest);
        C twice = rest * 2;
        // A sticky part below an exact half makes the dropped part more than half, so a tie counts
        // as 1.
        half_cmp = twice < unit ? -1 : (twice > unit ? 1 : (sticky ? 1 : 0));
        nonzero = nonzero || !is_zero_value(rest);
    }
    if (rounds_up(rounding, negative, half_cmp, nonzero, last_digit_of(kept))) {
        kept += 1;
        // A carry such as 999 + 1 makes the result exactly 10^precision, so dividing by 10 loses
        // only a zero, and the exponent takes the digit back.
        if (digit_count(kept) > precision) {
            kept /= 10;
            exponent += 1;
        }
    }
    exponent += drop;
    coefficient = std::move(kept);
    return {drop > 0 || nonzero, nonzero};
}

template <class C>
void strip_zeros_to(C& coefficient, std::int64_t& exponent, std::int64_t ideal) {
    // A zero coefficient is left as it is, at its own exponent.
    if (is_zero_value(coefficient)) return;
    // Strip in steps of 16, 8, 4, 2 and 1 digits to keep the number of divisions small.
    for (std::int64_t step = 16; step >= 1; step /= 2) {
        // Example: 1500000 at exponent -5 with ideal 0. Step 4 gives 150 at -1, step 2 exceeds the
        // remaining gap of 1, and step 1 gives 15 at 0. Stripping never passes ideal, and a
        // nonzero remainder only ends that step size.
        while (ideal - exponent >= step) {
            C rest;
            C shorter = divide_by_pow10_as(coefficient, step, rest);
            if (!is_zero_value(rest)) break;
            coefficient = std::move(shorter);
            exponent += step;
        }
    }
}

}  // namespace

struct Decimal::Ops {
    // A coefficient that fits 128 bits lives in small_, with big_ left empty.
    static Decimal make(bool negative, std::int64_t exponent, uint128_t coefficient) {
        Decimal d;
        d.negative_ = negative;
        d.exponent_ = clamp_exponent(exponent);
        d.small_ = coefficient;
        return d;
    }
    static Decimal make(bool negative, std::int64_t exponent, BigInt coefficient) {
        // BigInt coefficients that fit are moved to small_, so big_ holds only coefficients of
        // more than 128 bits; zero() depends on this.
        if (fits_u128(coefficient)) return make(negative, exponent, to_u128(coefficient));
        Decimal d;
        d.negative_ = negative;
        d.exponent_ = clamp_exponent(exponent);
        d.big_ = std::make_shared<const Big>(Big{std::move(coefficient)});
        return d;
    }
    // Returns the coefficient as a BigInt, whichever form holds it.
    static BigInt big(const Decimal& d) { return d.big_ ? d.big_->value : to_big(d.small_); }
    static std::int64_t digits(const Decimal& d) {
        return d.big_ ? digit_count(d.big_->value) : digit_count(d.small_);
    }
    // The sign is ignored, so negative zero also counts as zero.
    static bool zero(const Decimal& d) { return !d.big_ && d.small_ == 0; }

    template <class C>
    static Decimal finish(bool negative, std::int64_t exponent, C coefficient, bool sticky,
                          Context& context) {
        // Common exit of add and multiply: rounds, ORs the cut into the context flags without ever
        // clearing them, and lets make choose the storage.
        const Cut cut =
            round_to(coefficient, exponent, context.precision, context.rounding, negative, sticky);
        context.rounded = context.rounded || cut.rounded;
        context.inexact = context.inexact || cut.inexact;
        return make(negative, exponent, std::move(coefficient));
    }

    static Decimal round_copy(const Decimal& d, bool negative, Context& context) {
        if (d.big_) return finish(negative, d.exponent_, d.big_->value, false, context);
        // A small coefficient stays in machine arithmetic only at precisions up to
        // FAST_PRECISION_LIMIT. Beyond that, it is rounded as a BigInt.
        if (context.precision <= FAST_PRECISION_LIMIT)
            return finish(negative, d.exponent_, d.small_, false, context);
        return finish(negative, d.exponent_, to_big(d.small_), false, context);
    }

    template <class C>
    static Decimal combine(C x, bool x_negative, C y, bool y_negative, std::int64_t exponent,
                           Context& context) {
        // Like signs add magnitudes. Unlike signs subtract the smaller from the larger and take
        // the sign of the larger.
        if (x_negative == y_negative) return finish(x_negative, exponent, C(x + y), false, context);
        // Exact cancellation gives zero at the aligned exponent without touching the flags. It is
        // negative only under floor rounding, so 5 - 5 is +0, except under floor, where it is -0.
        if (x == y) return make(context.rounding == Rounding::floor, exponent, uint128_t{0});
        if (x > y) return finish(x_negative, exponent, C(x - y), false, context);
        return finish(y_negative, exponent, C(y - x), false, context);
    }

    static Decimal add(const Decimal& a, bool a_negative, const Decimal& b, bool b_negative,
                       Context& context) {
        // Signs are passed separately, so subtract reuses this with b's sign flipped.
        const Decimal* x = &a;
        const Decimal* y = &b;
        bool x_negative = a_negative;
        bool y_negative = b_negative;
        if (x->exponent_ < y->exponent_) {
            std::swap(x, y);
            std::swap(x_negative, y_negative);
        }
        // x now has the larger exponent; the exact sum has y's exponent.
        const bool x_zero = zero(*x);
        const bool y_zero = zero(*y);
        // Two zeros keep their common sign. With different signs, the result is negative only
        // under floor rounding, as with exact cancellation.
        if (x_zero && y_zero) {
            const bool negative = x_negative == y_negative ? x_negative : context.rounding == Rounding::floor;
            return make(negative, y->exponent_, uint128_t{0});
        }
        // With x zero, the sum is y itself, rounded at y's smaller exponent.
        if (x_zero) return round_copy(*y, y_negative, context);
        const std::int64_t precision = context.precision;
        std::int64_t y_exponent = y->exponent_;
        bool y_is_sticky = false;
        if (y_zero) {
            // Padding x with more zeros than the precision holds changes nothing after rounding.
            y_exponent = std::max(y_exponent, x->exponent_ - (precision + 2));
        } else {
            // A y that lies wholly below the rounding digit of the result and below x's last digit acts
            // only through its sign and being nonzero: replace it by a single unit just below that point.
            const std::int64_t x_adjusted = x->exponent_ + digits(*x) - 1;
            const std::int64_t y_adjusted = y_exponent + digits(*y) - 1;
            // Example: x = 1 at exponent 0 and precision 5 give x_adjusted 0 and limit min(0, -6)
            // = -6. y = 3 × 10^-20 has adjusted exponent -20, so it becomes 1 × 10^-7. x is padded
            // to 10000000, and the sum 10000001 rounds to 5 digits with inexact set.
            const std::int64_t limit = std::min(x->exponent_, x_adjusted - precision - 1);
            if (y_adjusted < limit) {
                y_is_sticky = true;
                y_exponent = limit - 1;
            }
        }
        // x's coefficient is scaled by pad digits to line up with y's exponent.
        const std::int64_t pad = x->exponent_ - y_exponent;
        // The machine path needs both coefficients small, precision within the fast limit and x ×
        // 10^pad within 38 digits, so the aligned sum stays below 2 × 10^38 and fits in 128 bits.
        if (!x->big_ && !y->big_ && precision <= FAST_PRECISION_LIMIT && pad <= FAST_DIGITS_LIMIT &&
            digit_count(x->small_) + pad <= FAST_DIGITS_LIMIT) {
            const uint128_t y_coefficient = y_is_sticky ? 1 : y->small_;
            // A small y can still have 39 digits, which the 128-bit sum could not hold, so that
            // case also falls through to BigInt.
            if (digit_count(y_coefficient) <= FAST_DIGITS_LIMIT)
                return combine<uint128_t>(x->small_ * POW10[static_cast<std::size_t>(pad)], x_negative,
                                          y_coefficient, y_negative, y_exponent, context);
        }
        BigInt x_coefficient = big(*x) * big_pow10(pad);
        BigInt y_coefficient = y_is_sticky ? BigInt(1) : big(*y);
        return combine<BigInt>(std::move(x_coefficient), x_negative, std::move(y_coefficient), y_negative,
                               y_exponent, context);
    }

    static Decimal multiply(const Decimal& a, const Decimal& b, Context& context) {
        // The result is negative when exactly one sign is negative. Exponents add, and the ±2^61
        // clamp keeps the sum within int64.
        const bool negative = a.negative_ != b.negative_;
        const std::int64_t exponent = a.exponent_ + b.exponent_;
        // Coefficients below 2^64 make the product fit in 128 bits. It must also have at most 38
        // digits to use the machine rounding path.
        if (!a.big_ && !b.big_ && (a.small_ >> 64) == 0 && (b.small_ >> 64) == 0 &&
            context.precision <= FAST_PRECISION_LIMIT) {
            const uint128_t product = a.small_ * b.small_;
            if (digit_count(product) <= FAST_DIGITS_LIMIT)
                return finish(negative, exponent, product, false, context);
        }
        return finish(negative, exponent, BigInt(big(a) * big(b)), false, context);
    }

    static Decimal divide(const Decimal& a, const Decimal& b, Context& context) {
        // A zero divisor throws std::domain_error before any flag is touched. A zero dividend then
        // returns an exact zero at the ideal exponent.
        if (zero(b)) throw std::domain_error("Division by zero");
        const bool negative = a.negative_ != b.negative_;
        const std::int64_t ideal = a.exponent_ - b.exponent_;
        if (zero(a)) return make(negative, ideal, uint128_t{0});
        const std::int64_t precision = context.precision;
        const std::int64_t a_digits = digits(a);
        const std::int64_t b_digits = digits(b);
        // The fast path needs both coefficients small, precision within the fast limit, a scaled
        // dividend of at most 38 digits and a non-negative scale.
        if (!a.big_ && !b.big_ && precision <= FAST_PRECISION_LIMIT &&
            precision + b_digits <= FAST_DIGITS_LIMIT && precision + b_digits - a_digits >= 0) {
            // Scale the dividend so that the quotient has exactly `precision` digits: then a single
            // division gives the digits, and its remainder decides the rounding.
            std::int64_t scale = precision + b_digits - a_digits;
            // The scaled dividend has precision + b_digits digits, so the quotient has precision
            // or precision + 1 digits. one_less detects the second case, and the scale is lowered
            // by one. When the scale is already 0, that cannot be done, and the BigInt path takes
            // over.
            uint128_t dividend = a.small_ * POW10[static_cast<std::size_t>(scale)];
            const bool one_less = dividend >= b.small_ * POW10[static_cast<std::size_t>(precision)];
            if (!one_less || scale > 0) {
                if (one_less) dividend = a.small_ * POW10[static_cast<std::size_t>(--scale)];
                uint128_t rest = 0;
                uint128_t quotient = divide_by_repeated(dividend, b.small_, rest);
                // Example: 1 / 3 at precision 5 scales to 100000, which is below 300000, giving
                // 33333 with remainder 1 at exponent -5. Since 2 < 3 there is no increment, and
                // the result is inexact. 9 / 3 gives 900000 ≥ 300000, so scale 4 yields 30000 with
                // remainder 0 at -4, which is stripped to 3 at the ideal exponent 0.
                std::int64_t exponent = ideal - scale;
                const bool nonzero = rest != 0;
                const uint128_t twice = rest * 2;
                // The remainder is measured against the whole divisor, so doubling it shows
                // whether the dropped part is below, at or above half a unit of the last digit.
                const int half_cmp = twice < b.small_ ? -1 : (twice > b.small_ ? 1 : 0);
                if (rounds_up(context.rounding, negative, half_cmp, nonzero, last_digit_of(quotient))) {
                    quotient += 1;
                    // An increment can only reach 10^precision. That is rewritten as 10^(precision
                    // - 1) one exponent higher, which keeps precision digits.
                    if (quotient == POW10[static_cast<std::size_t>(precision)]) {
                        quotient = POW10[static_cast<std::size_t>(precision - 1)];
                        exponent += 1;
                    }
                }
                if (!nonzero) strip_zeros_to(quotient, exponent, ideal);
                // An exact quotient here always ends at or below the ideal exponent, so only a
                // nonzero remainder sets the flags.
                context.rounded = context.rounded || nonzero;
                context.inexact = context.inexact || nonzero;
                return make(negative, exponent, quotient);
            }
        }
        // Scale the dividend so that the integer quotient has at least precision + 1 digits.
        const std::int64_t shift = std::max<std::int64_t>(0, precision + 1 + b_digits - a_digits);
        // The dividend then has at least precision + 1 + b_digits digits, so the quotient has at
        // least precision + 1. round_to always drops a digit, and the remainder acts only as the
        // sticky part.
        std::int64_t exponent = ideal - shift;
        Cut cut;
        Decimal result;
        {
            BigInt dividend = big(a) * big_pow10(shift);
            const BigInt divisor = big(b);
            BigInt rest;
            BigInt quotient = divide_with_rest(dividend, divisor, rest);
            const bool sticky = !rest.is_zero();
            cut = round_to(quotient, exponent, precision, context.rounding, negative, sticky);
            // Only exact quotients lose trailing zeros, and never past the ideal exponent.
            if (!cut.inexact) strip_zeros_to(quotient, exponent, ideal);
            result = make(negative, exponent, std::move(quotient));
        }
        // An exact quotient counts as rounded only when it could not be given at the ideal exponent.
        context.rounded = context.rounded || cut.inexact || exponent > ideal;
        context.inexact = context.inexact || cut.inexact;
        return result;
    }

    static std::optional<Decimal> quantize(const Decimal& d, std::int64_t target, Context& context) {
        const std::int64_t precision = context.precision;
        const std::int64_t n = digits(d);
        // Moving to a smaller or equal exponent is exact: the coefficient gains grow zeros. The
        // result is nullopt when that needs more than precision digits. Zero always succeeds at
        // any target.
        if (target <= d.exponent_) {
            const std::int64_t grow = d.exponent_ - target;
            if (zero(d)) return make(d.negative_, target, uint128_t{0});
            if (n + grow > precision) return std::nullopt;
            if (!d.big_ && n + grow <= FAST_DIGITS_LIMIT)
                return make(d.negative_, target, d.small_ * POW10[static_cast<std::size_t>(grow)]);
            return make(d.negative_, target, BigInt(big(d) * big_pow10(grow)));
        }
        // A larger target drops drop digits with rounding. When drop exceeds the digit count, the
        // whole coefficient is below half a unit, so kept stays 0 and half_cmp stays -1. Only
        // directed modes can then round up to 1.
        const std::int64_t drop = target - d.exponent_;
        bool nonzero = !zero(d);
        int half_cmp = -1;
        BigInt kept = 0;
        unsigned last_digit = 0;
        if (drop <= n) {
            const BigInt coefficient = big(d);
            const BigInt unit = big_pow10(drop);
            kept = coefficient / unit;
            const BigInt rest = coefficient % unit;
            const BigInt twice = rest * 2;
            half_cmp = twice < unit ? -1 : (twice > unit ? 1 : 0);
            nonzero = !rest.is_zero();
            last_digit = static_cast<unsigned>(static_cast<std::uint32_t>(kept % 10));
        }
        // Example: 1235 at exponent -3 to target -2 under half_even keeps 123 with rest 5.
        // Doubled, the rest is 10, which ties with unit 10, and 3 is odd, so the result is 124 at
        // -2, that is 1.24.
        if (rounds_up(context.rounding, d.negative_, half_cmp, nonzero, last_digit)) kept += 1;
        // A carry can add a digit, so the precision check comes after rounding. digit_count(0) is
        // 1, so even a zero result needs a precision of at least 1.
        if (digit_count(kept) > precision) return std::nullopt;
        // Any nonzero value moved to a larger exponent counts as rounded, even when only zeros
        // were dropped. Inexact needs a nonzero dropped part.
        context.rounded = context.rounded || !zero(d);
        context.inexact = context.inexact || nonzero;
        return make(d.negative_, target, std::move(kept));
    }

    // Small coefficients are written by repeated division by 10, lowest digit first, and the text
    // is then reversed.
    static std::string coefficient_text(const Decimal& d) {
        if (d.big_) return d.big_->value.str();
        if (d.small_ == 0) return "0";
        std::string text;
        uint128_t v = d.small_;
        while (v != 0) {
            text.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
            v /= 10;
        }
        std::reverse(text.begin(), text.end());
        return text;
    }

    static std::strong_ordering compare_magnitude(const Decimal& a, const Decimal& b) {
        const bool a_zero = zero(a);
        const bool b_zero = zero(b);
        // If either side is zero, the zero side is smaller, and two zeros are equal regardless of
        // exponent.
        if (a_zero || b_zero) return b_zero <=> a_zero;  // zero is the smaller magnitude
        const std::int64_t a_adjusted = a.exponent_ + digits(a) - 1;
        const std::int64_t b_adjusted = b.exponent_ + digits(b) - 1;
        // The adjusted exponent is the power of ten of the leading digit, so the higher one has
        // the larger magnitude whatever the coefficients.
        if (a_adjusted != b_adjusted) return a_adjusted <=> b_adjusted;
        // Same adjusted exponent: the exponent gap is at most the difference in length.
        if (a.exponent_ >= b.exponent_) {
            const std::int64_t gap = a.exponent_ - b.exponent_;
            // Scaling a by 10^gap gives it as many digits as b, so the coefficients compare
            // directly. The machine path needs the scaled value within 38 digits.
            if (!a.big_ && !b.big_ && digit_count(a.small_) + gap <= FAST_DIGITS_LIMIT)
                return a.small_ * POW10[static_cast<std::size_t>(gap)] <=> b.small_;
            const BigInt scaled = big(a) * big_pow10(gap);
            const BigInt other = big(b);
            return scaled < other
                       ? std::strong_ordering::less
                       : (scaled == other ? std::strong_ordering::equal : std::strong_ordering::greater);
        }
        // When b has the larger exponent, the operands are swapped, and 0 <=> reverses the
        // ordering.
        return 0 <=> compare_magnitude(b, a);
    }
};

Decimal::Decimal() noexcept = default;

// The magnitude is formed in unsigned 128-bit arithmetic, so INT64_MIN becomes 2^63 without signed
// overflow.
Decimal::Decimal(std::int64_t value) noexcept
    : negative_(value < 0),
      small_(value < 0 ? uint128_t{0} - static_cast<uint128_t>(value) : static_cast<uint128_t>(value)) {}

std::optional<Decimal> Decimal::from_string(std::string_view text) {
    // Accepts an optional sign, then digits with at most one point and at least one digit, then an
    // optional e or E with an optional sign and at least one digit. Anything else gives nullopt.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::string digits;
    std::int64_t fraction_digits = 0;
    bool seen_point = false;
    bool seen_digit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            seen_digit = true;
            if (seen_point) ++fraction_digits;
            // Leading zeros are not stored, but fraction_digits counts every digit after the
            // point, so "-012.50e3" gives coefficient 1250 with exponent 3 - 2 = 1. An all-zero
            // input leaves digits empty, which parses as coefficient 0.
            if (!digits.empty() || c != '0') digits.push_back(c);
        } else if (c == '.' && !seen_point) {
            seen_point = true;
        } else {
            break;
        }
    }
    if (!seen_digit) return std::nullopt;
    std::int64_t exponent = 0;
    if (i < text.size()) {
        if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
        ++i;
        bool exponent_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            exponent_negative = text[i] == '-';
            ++i;
        }
        if (i == text.size()) return std::nullopt;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c < '0' || c > '9') return std::nullopt;
            // Saturate: such exponents are far beyond any value that can be rounded to cents or seconds.
            exponent = exponent > EXPONENT_LIMIT / 10 ? EXPONENT_LIMIT : exponent * 10 + (c - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }
    // The written exponent is reduced by the number of digits after the point, and Ops::make
    // clamps the result.
    exponent -= fraction_digits;
    // Up to 38 digits always fit, since 10^38 - 1 < 2^128. Longer strings go through the BigInt
    // string constructor, and make still moves a result that fits into small_.
    if (digits.size() <= 38) {
        uint128_t coefficient = 0;
        for (const char c : digits)
            coefficient = coefficient * 10 + static_cast<unsigned>(c - '0');
        return Ops::make(negative, exponent, coefficient);
    }
    return Ops::make(negative, exponent, BigInt(digits));
}

std::string Decimal::shortest_text(double value) {
    // The scientific form always carries the shortest round-trip digits; the general form would
    // write large whole numbers in fixed notation with every digit of the binary value instead.
    std::array<char, 64> buffer{};
    // Without a precision argument, std::to_chars gives the shortest text that round-trips. The
    // exponent is read back after the 'e', skipping the '+', which from_chars does not accept.
    const auto scientific =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(scientific.ptr - buffer.data()));
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    // Exponents from -4 to 15 use fixed notation, for example 1234.5 rather than 1.2345e+03.
    // Outside that range the scientific text is kept, which from_string also accepts.
    if (exponent < -4 || exponent >= 16) return std::string(text);
    // Between 1e-4 and 1e16 the fixed form is used; there it has exactly the same digits.
    const auto fixed =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    return std::string(buffer.data(), fixed.ptr);
}

Decimal Decimal::from_double(double value) {
    // NaN and infinities throw std::domain_error. Finite values go through their shortest decimal
    // text, so 0.1 becomes exactly 1 × 10^-1 rather than the expansion of the binary value.
    if (!std::isfinite(value)) throw std::domain_error("Not a finite number");
    return *from_string(shortest_text(value));
}

Decimal Decimal::add(const Decimal& a, const Decimal& b, Context& context) {
    return Ops::add(a, a.negative_, b, b.negative_, context);
}
Decimal Decimal::subtract(const Decimal& a, const Decimal& b, Context& context) {
    // Subtraction is addition with b's sign flipped, so it shares all the alignment and rounding
    // rules.
    return Ops::add(a, a.negative_, b, !b.negative_, context);
}
Decimal Decimal::multiply(const Decimal& a, const Decimal& b, Context& context) {
    return Ops::multiply(a, b, context);
}
Decimal Decimal::divide(const Decimal& a, const Decimal& b, Context& context) {
    return Ops::divide(a, b, context);
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    // Each operator call uses a fresh default Context, so any rounded or inexact flags it sets are
    // discarded.
    Decimal::Context context;
    return Decimal::add(a, b, context);
}
Decimal operator-(const Decimal& a, const Decimal& b) {
    Decimal::Context context;
    return Decimal::subtract(a, b, context);
}
Decimal operator*(const Decimal& a, const Decimal& b) {
    Decimal::Context context;
    return Decimal::multiply(a, b, context);
}
Decimal operator/(const Decimal& a, const Decimal& b) {
    Decimal::Context context;
    return Decimal::divide(a, b, context);
}

Decimal Decimal::operator-() const {
    Decimal copy = *this;
    // Only the sign flips, on zero too, so the exponent and coefficient are unchanged.
    copy.negative_ = !copy.negative_;
    return copy;
}

std::optional<Decimal> Decimal::quantize(std::int64_t exponent, Context& context) const {
    return Ops::quantize(*this, exponent, context);
}

std::optional<Decimal> Decimal::quantize(int exponent, Rounding rounding) const {
    // The context keeps its default precision and takes the chosen rounding. Its flags are
    // discarded.
    Context context;
    context.rounding = rounding;
    return Ops::quantize(*this, exponent, context);
}

std::string Decimal::to_fixed(int places, Rounding rounding, bool group_thousands) const {
    // Negative places are treated as 0. Precision INT_MAX keeps quantize's digit limit out of the
    // way, so places alone decides where rounding happens.
    places = std::max(places, 0);
    Context context;
    context.precision = INT_MAX;
    context.rounding = rounding;
    const Decimal rounded = *Ops::quantize(*this, -places, context);
    std::string digits = Ops::coefficient_text(rounded);
    // Left-padding to places + 1 digits guarantees a whole digit: 5 at places 2 becomes "005",
    // which prints as 0.05.
    if (digits.size() < static_cast<std::size_t>(places) + 1)
        digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(places));
    if (group_thousands) {
        std::string grouped;
        const std::size_t n = whole.size();
        for (std::size_t k = 0; k < n; ++k) {
            // A comma goes before each digit that has a multiple of three digits from it to the
            // end, so 1234567 becomes 1,234,567.
            if (k > 0 && (n - k) % 3 == 0) grouped.push_back(',');
            grouped.push_back(whole[k]);
        }
        whole = std::move(grouped);
    }
    std::string text = negative_ ? "-" : "";
    text += whole;
    if (places > 0) {
        text.push_back('.');
        text += digits.substr(digits.size() - static_cast<std::size_t>(places));
    }
    return text;
}

std::string Decimal::to_string() const {
    const std::string digits = Ops::coefficient_text(*this);
    const auto n = static_cast<std::int64_t>(digits.size());
    const std::int64_t adjusted = exponent_ + n - 1;
    std::string text = negative_ ? "-" : "";
    // Plain notation is used when the exponent is at most 0 and the leading digit is no smaller
    // than 10^-6. Otherwise the text is scientific, with E and a signed adjusted exponent.
    if (exponent_ <= 0 && adjusted >= -6) {
        if (exponent_ == 0) return text + digits;
        // Example: 12345 at -2 gives point 3 and "123.45". 1 at -6 gives point -5, so it prints as
        // "0.", then five zeros, then 1.
        const std::int64_t point = n + exponent_;  // digits before the point
        if (point > 0) {
            text += digits.substr(0, static_cast<std::size_t>(point));
            text.push_back('.');
            text += digits.substr(static_cast<std::size_t>(point));
        } else {
            text += "0.";
            text.append(static_cast<std::size_t>(-point), '0');
            text += digits;
        }
        return text;
    }
    // Example: 123 at exponent 1 has adjusted exponent 3 and prints as 1.23E+3, and 5 at -8 prints
    // as 5E-8.
    text.push_back(digits[0]);
    if (n > 1) {
        text.push_back('.');
        text += digits.substr(1);
    }
    text.push_back('E');
    text.push_back(adjusted < 0 ? '-' : '+');
    text += std::to_string(adjusted < 0 ? -adjusted : adjusted);
    return text;
}

std::optional<std::int64_t> Decimal::to_int64() const {
    // A value is returned only for an exact integer within int64. Zero returns 0 whatever its
    // exponent.
    if (is_zero()) return 0;
    uint128_t magnitude = 0;
    if (exponent_ < 0) {
        // A small coefficient has at most 39 digits, so a nonzero one divided by more than 10^38
        // cannot be whole. A big one needs more digits than the fractional places to have any
        // whole part.
        if (-exponent_ > FAST_DIGITS_LIMIT) {
            if (!big_) return std::nullopt;
            const std::int64_t n = digit_count(big_->value);
            if (-exponent_ >= n) return std::nullopt;
        }
        if (!big_) {
            uint128_t rest = 0;
            magnitude = divide_with_rest(small_, POW10[static_cast<std::size_t>(-exponent_)], rest);
            // A nonzero remainder means digits after the point, so the value is not an integer.
            if (rest != 0) return std::nullopt;
        } else {
            BigInt coefficient = big_->value;
            const BigInt unit = big_pow10(-exponent_);
            if (!BigInt(coefficient % unit).is_zero()) return std::nullopt;
            coefficient /= unit;
            if (!fits_u128(coefficient)) return std::nullopt;
            magnitude = to_u128(coefficient);
        }
    } else {
        // A nonzero coefficient times 10^20 already exceeds int64. A coefficient below 2^64 times
        // at most 10^19 fits in 128 bits, so the product here is exact.
        if (big_ || exponent_ > 19) return std::nullopt;
        if ((small_ >> 64) != 0) return std::nullopt;
        magnitude = small_ * POW10[static_cast<std::size_t>(exponent_)];
    }
    // The negative range reaches one further, to -2^63, which is negated in unsigned arithmetic to
    // avoid signed overflow.
    const uint128_t limit = static_cast<uint128_t>(INT64_MAX) + (negative_ ? 1 : 0);
    if (magnitude > limit) return std::nullopt;
    if (negative_) return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(magnitude));
    return static_cast<std::int64_t>(magnitude);
}

bool Decimal::is_zero() const noexcept {
    return !big_ && small_ == 0;
}
bool Decimal::is_negative() const noexcept {
    return negative_;
}

int Decimal::exponent() const noexcept {
    // exponent_ is 64-bit, and values outside the range of int are clamped to INT_MIN or INT_MAX;
    // digits() caps its count the same way.
    return static_cast<int>(std::clamp<std::int64_t>(exponent_, INT_MIN, INT_MAX));
}

int Decimal::digits() const {
    return static_cast<int>(std::min<std::int64_t>(Ops::digits(*this), INT_MAX));
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    const bool a_zero = a.is_zero();
    const bool b_zero = b.is_zero();
    // Zeros of any sign and exponent are equal, and a negative zero is not treated as negative.
    if (a_zero && b_zero) return std::strong_ordering::equal;
    const bool a_negative = a.negative_ && !a_zero;
    const bool b_negative = b.negative_ && !b_zero;
    if (a_negative != b_negative)
        return a_negative ? std::strong_ordering::less : std::strong_ordering::greater;
    const std::strong_ordering magnitude = Decimal::Ops::compare_magnitude(a, b);
    // For two negatives, the larger magnitude is the smaller number, so the ordering is reversed.
    if (a_negative) return 0 <=> magnitude;
    return magnitude;
}

bool operator==(const Decimal& a, const Decimal& b) {
    // Equality is numeric, so 1.0 and 1.00 are equal even though their coefficients and exponents
    // differ.
    return (a <=> b) == 0;
}

}  // namespace quorvin
