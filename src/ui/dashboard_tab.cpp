// The Overview tab: today's and this week's figures and the newest entries.
#include "ui/time_tracker_app.h"

#include <QStringList>

#include "ui/qt_text.h"

namespace quorvin {

// Filled in as the tab is built.
void TimeTrackerApp::_build_dashboard() {}

void TimeTrackerApp::refresh_dashboard() {}

QString TimeTrackerApp::format_amounts(const std::map<std::string, Decimal>& amounts) {
    if (amounts.empty()) return QStringLiteral("No billable amount");
    QStringList parts;
    // std::map keeps the codes in plain character order.
    for (const auto& [code, amount] : amounts)
        parts << qs(code + " " + amount.to_fixed(2, Rounding::half_even, true));
    return parts.join(QStringLiteral(" | "));
}

}  // namespace quorvin
