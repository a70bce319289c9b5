// The project, category and billable flag of the last timer started, kept in the data file's
// settings so the next start offers them again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database/time_tracker_db.h"

namespace quorvin {

inline constexpr char TIMER_PROJECT_KEY[] = "timer_project_id";
inline constexpr char TIMER_CATEGORY_KEY[] = "timer_category";
inline constexpr char TIMER_BILLABLE_KEY[] = "timer_billable";

struct TimerChoice {
    std::optional<std::int64_t> project_id;  // absent when none was kept or it is unreadable
    std::optional<std::string> category;
    std::optional<bool> billable;
};

// Keeps the choice of a timer that has just started. The timer runs whatever happens here, so a
// failed write is not reported: the fields then start as before.
void remember_timer_choice(TimeTrackerDB& db, std::int64_t project_id, const std::string& category,
                           bool billable) noexcept;

// The kept choice; what was never kept, or cannot be read, is absent.
TimerChoice recall_timer_choice(TimeTrackerDB& db);

}  // namespace quorvin
