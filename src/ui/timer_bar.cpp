// The timer bar and the idle watch of the main window.
#include "ui/time_tracker_app.h"

#include <QTimer>

namespace quorvin {

// Filled in as the tab is built.
void TimeTrackerApp::_build_timer_bar() {}

void TimeTrackerApp::toggle_timer() {}

void TimeTrackerApp::_tick() {
    tick_timer->start(TICK_EVERY_MS);
}

void TimeTrackerApp::_check_idle() {}

}  // namespace quorvin
