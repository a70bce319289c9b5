// Idle time from the 32-bit millisecond tick counts of Windows, as a pure function every platform builds.
#pragma once

#include <cstdint>
#include <optional>

namespace quorvin::platform {

// Whole seconds from the tick count of the last input to the current tick count. Both counts wrap
// to 0 after 2^32 ms (about 49.7 days); their difference modulo 2^32 stays right across a wrap.
// Without a last-input count (the system could not tell) the idle time is 0.
constexpr std::uint32_t idle_seconds_from_ticks(std::optional<std::uint32_t> last_input_ticks,
                                                std::uint32_t now_ticks) noexcept {
    if (!last_input_ticks) return 0;
    // uint32_t arithmetic is done in at least `unsigned int`, so the subtraction wraps, never goes negative.
    const auto elapsed_ms = static_cast<std::uint32_t>(now_ticks - *last_input_ticks);
    return elapsed_ms / 1000u;
}

}  // namespace quorvin::platform
