// What the quick actions do to the store, without their windows: the elapsed text and the stop with
// read-back. Shared with the command-line companion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "database/time_tracker_db.h"

namespace quorvin {

// Seconds as HH:MM:SS, each part at least two digits, hours unbounded; a negative count is 0.
std::string format_elapsed(std::int64_t seconds);

// Why no timer can be started while one runs: its project and elapsed time, and what to do.
std::string timer_running_text(const TimerRecord& timer);
// Why no timer can be started without an active project.
inline constexpr std::string_view NO_ACTIVE_PROJECT_TEXT =
    "Create or reactivate a project in Quorvin Time Tracker before starting a timer.";

struct QuickStopResult {
    std::int64_t entry_id = 0;
    std::string project_name;          // from the timer as read before the stop
    std::int64_t elapsed_seconds = 0;  // the saved entry's duration
    std::string category;              // the saved entry's category
};

// Stops the active timer at `now` (default: the current time) and reads the saved entry back.
// ValidationError "There is no active timer to stop." when none runs.
QuickStopResult stop_active_timer(TimeTrackerDB& db, std::optional<Instant> now = std::nullopt);

}  // namespace quorvin
