// What the quick actions do to the store, without their windows: the elapsed text and the stop with
// read-back.
#include "quick_actions/timer_actions.h"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

namespace quorvin {

std::string format_elapsed(std::int64_t seconds) {
    const std::int64_t total = std::max<std::int64_t>(0, seconds);
    return fmt::format("{:02}:{:02}:{:02}", total / 3600, total % 3600 / 60, total % 60);
}

std::string timer_running_text(const TimerRecord& timer) {
    return fmt::format(
        "A timer is already running for {}\nElapsed: {}\n\nStop it before starting another timer.",
        timer.project_name, format_elapsed(timer.elapsed_seconds));
}

QuickStopResult stop_active_timer(TimeTrackerDB& db, std::optional<Instant> now) {
    // One instant for both calls, so the question's elapsed time and the saved one agree.
    const Instant at = now.value_or(std::chrono::system_clock::now());
    const std::optional<TimerRecord> timer = db.active_timer(at);
    if (!timer) throw ValidationError("There is no active timer to stop.");
    const std::int64_t entry_id = db.stop_timer(at);
    const std::optional<EntryRecord> entry = db.get_entry(entry_id);
    if (!entry) throw DatabaseError("The timer stopped, but the saved entry could not be reloaded.");
    return {.entry_id = entry_id,
            .project_name = timer->project_name,
            .elapsed_seconds = entry->duration_seconds,
            .category = entry->category};
}

}  // namespace quorvin
