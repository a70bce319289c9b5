// A store on a fresh data file in a temporary folder, with a shorthand for adding projects.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "database/time_tracker_db.h"
#include "support/test_support.h"

namespace quorvin::testing {

// The members are declared in this order so the folder exists before the database opens its file
// in it. The database is also destroyed, closing that file, before TempDir removes the folder.
struct TestStore {
    TempDir dir;
    TimeTrackerDB db{dir / "data.db"};

    std::int64_t add_project(const std::string& name, const std::string& reference = "", bool active = true) {
        NewProject project;
        project.name = name;
        project.reference = reference;
        // A fixed rate and currency make every test project valid without each test having to set
        // billing.
        project.billing_rate = "75";
        project.currency = "USD";
        project.active = active;
        return db.add_project(project);
    }
    std::int64_t add_entry(std::int64_t project_id, const std::string& category,
                           const std::string& date = "2024-05-06") {
        NewEntry entry;
        entry.project_id = project_id;
        entry.entry_date = date;
        // Each test entry is one hour, so totals follow from how many entries a test adds.
        entry.hours = "1";
        entry.category = category;
        return db.add_entry(entry);
    }
    static TimerStart timer_for(std::int64_t project_id, const std::string& category = "General") {
        TimerStart timer;
        timer.project_id = project_id;
        timer.category = category;
        return timer;
    }
    // Starts a timer that has been running for `seconds` already.
    void start_timer_ago(std::int64_t project_id, std::int64_t seconds,
                         const std::string& category = "General") {
        // The start time is moved back by `seconds`, so a call with 90 gives a timer that is
        // already 90 seconds old.
        db.start_timer(timer_for(project_id, category),
                       std::chrono::system_clock::now() - std::chrono::seconds(seconds));
    }
};

}  // namespace quorvin::testing
