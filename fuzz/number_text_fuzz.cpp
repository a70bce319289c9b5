// The number text reader through its two users: a rate in cents and a duration in seconds. What is
// accepted, printed and read again gives the same value.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "database/errors.h"
#include "database/validation.h"
#include "fuzz_support.h"

using namespace quorvin;
using fuzz::require;

namespace {

// Cents as a currency amount with two places: 12345 -> "123.45".
std::string cents_text(std::int64_t cents) {
    const auto magnitude = static_cast<unsigned __int128>(cents < 0 ? -static_cast<__int128>(cents) : cents);
    return fmt::format("{}{}.{:02}", cents < 0 ? "-" : "", static_cast<std::uint64_t>(magnitude / 100),
                       static_cast<unsigned>(magnitude % 100));
}

// Seconds as hours with six places, rounded; close enough that reading it back rounds to the seconds.
std::string hours_text(std::int64_t seconds) {
    const __int128 millionths = (static_cast<__int128>(seconds) * 2'000'000 + 3600) / 7200;
    return fmt::format("{}.{:06}", static_cast<std::int64_t>(millionths / 1'000'000),
                       static_cast<int>(millionths % 1'000'000));
}

// A plain decimal text (optional sign, ASCII digits, at most one point, no exponent, no spaces or
// underscores) of at most 17 digits, as its digits and the number of them after the point.
struct PlainDecimal {
    bool negative = false;
    __int128 digits = 0;
    int places = 0;
};

std::optional<PlainDecimal> plain_decimal(std::string_view text) {
    PlainDecimal number;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
    bool point = false;
    int count = 0;
    for (; i < text.size(); ++i) {
        if (text[i] == '.' && !point) {
            point = true;
        } else if (text[i] >= '0' && text[i] <= '9') {
            if (++count > 17) return std::nullopt;
            number.digits = number.digits * 10 + (text[i] - '0');
            if (point) ++number.places;
        } else {
            return std::nullopt;
        }
    }
    if (count == 0) return std::nullopt;
    return number;
}

// digits / 10^places * factor, rounded half away from zero, in magnitude.
__int128 scaled_half_up(const PlainDecimal& number, int factor) {
    __int128 divisor = 1;
    for (int i = 0; i < number.places; ++i)
        divisor *= 10;
    return (number.digits * factor * 2 + divisor) / (divisor * 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::text_of(data, size));
    // Against plain integer arithmetic where the text is a plain decimal number.
    if (const auto plain = plain_decimal(text)) {
        const __int128 cents = scaled_half_up(*plain, 100);
        std::string got;
        try {
            got = std::to_string(money_to_cents(text));
        } catch (const ValidationError& error) {
            got = error.what();
        }
        // The data file holds cents and seconds in 64 bits; more is refused as not a valid number.
        constexpr __int128 LIMIT = std::numeric_limits<std::int64_t>::max();
        const std::string expected = plain->negative && cents != 0 ? "Billing rate cannot be negative."
                                     : cents > LIMIT               ? "Billing rate must be a valid number."
                                                     : std::to_string(static_cast<std::int64_t>(cents));
        require(got == expected, "a plain rate gives its cents rounded half up", text + " -> " + got);
        const __int128 seconds = scaled_half_up(*plain, 3600);
        if (!plain->negative && seconds > 0) {
            try {
                got = std::to_string(hours_to_seconds(text));
            } catch (const ValidationError& error) {
                got = error.what();
            }
            require(got == (seconds > LIMIT ? "Hours must be a valid number."
                                            : std::to_string(static_cast<std::int64_t>(seconds))),
                    "plain hours give their seconds rounded half up", text + " -> " + got);
        }
    }
    try {
        const std::int64_t cents = money_to_cents(text);
        require(cents >= 0, "an accepted rate is not negative", text);
        const std::int64_t again = money_to_cents(cents_text(cents));
        require(again == cents, "a rate printed and read again keeps its cents", text);
    } catch (const ValidationError&) {
    }
    try {
        const std::int64_t seconds = hours_to_seconds(text);
        require(seconds > 0, "an accepted duration is positive", text);
        const std::int64_t again = hours_to_seconds(hours_text(seconds));
        require(again == seconds, "a duration printed and read again keeps its seconds",
                text + " -> " + hours_text(seconds));
    } catch (const ValidationError&) {
    }
    return 0;
}
