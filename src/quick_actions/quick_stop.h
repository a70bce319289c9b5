// The quick stop: saves the running timer as an entry after a question, with boxes only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database/time_tracker_db.h"
#include "quick_actions/timer_actions.h"
#include "ui/dialogs.h"

namespace quorvin {

// Asks, stops and reports; 0, or 1 after its own error box.
int run_quick_stop(TimeTrackerDB& db, Dialogs& dialogs = qt_dialogs());

}  // namespace quorvin
