// The quick stop: saves the running timer as an entry after a question, with boxes only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database/time_tracker_db.h"
#include "ui/dialogs.h"

namespace quorvin {

struct QuickStopResult {
    std::int64_t entry_id = 0;
    std::string project_name;          // from the timer as read before the stop
    std::int64_t elapsed_seconds = 0;  // the saved entry's duration
    std::string category;              // the saved entry's category
};

// Stops the active timer at `now` (default: the current time) and reads the saved entry back.
// ValidationError "There is no active timer to stop." when none runs.
QuickStopResult stop_active_timer(TimeTrackerDB& db, std::optional<Instant> now = std::nullopt);

// Asks, stops and reports; 0, or 1 after its own error box.
int run_quick_stop(TimeTrackerDB& db, Dialogs& dialogs = qt_dialogs());

}  // namespace quorvin
