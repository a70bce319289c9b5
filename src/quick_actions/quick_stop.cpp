// The quick stop and the stop with read-back that it performs.
#include "quick_actions/quick_stop.h"

#include <chrono>

#include <QWidget>

#include "database/errors.h"
#include "quick_actions/quick_start.h"
#include "ui/qt_text.h"

namespace quorvin {

// Reads the active timer, asks before stopping it and reports the saved time; returns 0 when no
// timer runs, when the question is declined or after success, and 1 only after an error box.
int run_quick_stop(TimeTrackerDB& db, Dialogs& dialogs) {
    // A hidden owner for the boxes, so the process shows nothing else.
    QWidget owner;
    owner.hide();
    // Both caught error kinds end here, with the same box title and return code.
    const auto failed = [&](const std::exception& error) {
        dialogs.error(&owner, QStringLiteral("Could not stop timer"), qs(error.what()));
        return 1;
    };
    try {
        const std::optional<TimerRecord> timer = db.active_timer();
        if (!timer) {
            dialogs.information(&owner, QStringLiteral("Quorvin Time Tracker"),
                                QStringLiteral("There is no active timer to stop."));
            return 0;
        }
        const bool yes =
            dialogs.ask_yes_no(&owner, QStringLiteral("Stop active timer"),
                               QStringLiteral("Stop the timer for %1?\n\nElapsed: %2")
                                   .arg(qs(timer->project_name), qs(format_elapsed(timer->elapsed_seconds))));
        if (!yes) return 0;
        // The stop reads the timer again at its own instant, so the saved time can exceed the
        // asked one; a timer stopped meanwhile throws ValidationError, shown in the error box.
        const QuickStopResult result = stop_active_timer(db, std::chrono::system_clock::now());
        dialogs.information(&owner, QStringLiteral("Timer saved"),
                            QStringLiteral("Saved %1 for %2.")
                                .arg(qs(format_elapsed(result.elapsed_seconds)), qs(result.project_name)));
        return 0;
    } catch (const ValidationError& error) {
        return failed(error);
    } catch (const DatabaseError& error) {
        return failed(error);
    }
}

}  // namespace quorvin
