// The Time entries tab: filters, the entries table and its actions.
#include "ui/time_tracker_app.h"

namespace quorvin {

// Filled in as the tab is built.
void TimeTrackerApp::_build_entries() {}

void TimeTrackerApp::refresh_entries() {}

}  // namespace quorvin
