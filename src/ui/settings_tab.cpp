// The Settings & data tab: defaults, idle behaviour, backup and restore.
#include "ui/time_tracker_app.h"

namespace quorvin {

// Filled in as the tab is built.
void TimeTrackerApp::_build_settings() {}

void TimeTrackerApp::load_settings() {}

void TimeTrackerApp::backup_database() {}

void TimeTrackerApp::restore_database() {}

}  // namespace quorvin
