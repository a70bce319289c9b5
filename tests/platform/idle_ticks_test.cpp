// The idle time of Windows from its wrapping 32-bit tick counts, checked on every platform.
#include "platform/idle_ticks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace quorvin::platform {
namespace {

constexpr std::uint32_t MAX = 0xFFFFFFFFu;

// The difference is taken modulo 2^32 and the fraction of a second dropped; no count means 0.
TEST(IdleSecondsFromTicks, UnsignedDifferenceInWholeSeconds) {
    const struct {
        const char* name;
        std::optional<std::uint32_t> last_input;
        std::uint32_t now;
        std::uint32_t seconds;
    } cases[] = {
        {"input this very tick", 5000, 5000, 0},
        {"less than a second", 5000, 5999, 0},
        {"exactly one second", 5000, 6000, 1},
        {"fraction dropped", 1000, 901999, 900},
        {"fifteen minutes from boot", 0, 900000, 900},
        {"count wrapped to 0 since the input", MAX - 899999, 0, 900},  // 900 000 ms across the wrap
        {"count wrapped shortly after the input", MAX, 999, 1},        // 1000 ms across the wrap
        {"input just before the wrap, now after it", MAX - 1, 1998, 2},
        {"input right after a wrap", 0, 2500, 2},
        {"longest measurable time", 0, MAX, MAX / 1000},
        {"call failed", std::nullopt, 123456789, 0},
        {"call failed at the top of the count", std::nullopt, MAX, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idle_seconds_from_ticks(c.last_input, c.now), c.seconds) << c.name;
}

// Usable in constant expressions, so the rule can be pinned at compile time too.
static_assert(idle_seconds_from_ticks(MAX - 899999, 0) == 900);

}  // namespace
}  // namespace quorvin::platform
