// The last timer's choices in the settings.
#include "ui/timer_choice.h"

#include <exception>
#include <utility>
#include <vector>

#include "database/validation.h"

namespace quorvin {

void remember_timer_choice(TimeTrackerDB& db, std::int64_t project_id, const std::string& category,
                           bool billable) noexcept {
    try {
        // The category as the timer got it: trimmed, General when empty.
        const std::string kept = trim(category);
        db.set_settings({{TIMER_PROJECT_KEY, std::to_string(project_id)},
                         {TIMER_CATEGORY_KEY, kept.empty() ? std::string("General") : kept},
                         {TIMER_BILLABLE_KEY, billable ? "1" : "0"}});
    } catch (const std::exception&) {
        // Only a convenience is lost; the timer itself is stored.
    }
}

TimerChoice recall_timer_choice(TimeTrackerDB& db) {
    TimerChoice choice;
    // An empty fallback tells a missing key from a kept value; a kept category is never empty.
    if (const std::optional<std::int64_t> id = parse_whole_number(db.get_setting(TIMER_PROJECT_KEY));
        id && *id > 0)
        choice.project_id = *id;
    if (std::string category = db.get_setting(TIMER_CATEGORY_KEY); !category.empty())
        choice.category = std::move(category);
    const std::string billable = db.get_setting(TIMER_BILLABLE_KEY);
    if (billable == "1" || billable == "0") choice.billable = billable == "1";
    return choice;
}

}  // namespace quorvin
