// The Reports tab: report filters, the report table, CSV and PDF export.
#include "ui/time_tracker_app.h"

namespace quorvin {

// Filled in as the tab is built.
void TimeTrackerApp::_build_reports() {}

void TimeTrackerApp::run_report(bool) {}

}  // namespace quorvin
