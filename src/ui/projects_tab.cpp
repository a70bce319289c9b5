// The Projects tab: the projects table and its actions.
#include "ui/time_tracker_app.h"

namespace quorvin {

// Filled in as the tab is built.
void TimeTrackerApp::_build_projects() {}

void TimeTrackerApp::refresh_projects() {}

}  // namespace quorvin
