// A fresh store in a temporary folder, the sqlite3 shell as an outside reader, and error capture.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "database/time_tracker_db.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace quorvin::testing {

// "ValidationError: ...", "DatabaseError: ..." or "" when `body` throws nothing.
template <typename Body>
std::string outcome(Body&& body) {
    try {
        body();
    } catch (const ValidationError& error) {
        return std::string("ValidationError: ") + error.what();
    } catch (const DatabaseError& error) {
        return std::string("DatabaseError: ") + error.what();
    }
    return "";
}

inline std::string validation(const std::string& message) {
    return "ValidationError: " + message;
}

// An instant from a time stamp text such as 2024-05-06T10:00:00.900+00:00.
inline Instant at(std::string_view text) {
    const auto instant = parse_timestamp(text);
    if (!instant) throw std::invalid_argument("bad test time stamp");
    return *instant;
}

class StoreTest : public ::testing::Test {
protected:
    TempDir dir;
    std::filesystem::path file = dir / "data.db";
    std::unique_ptr<TimeTrackerDB> db = std::make_unique<TimeTrackerDB>(file);

    // The whole content of the data file as SQL text; equal dumps mean an unchanged file.
    std::string dump() const { return sqlite3_shell(file, ".dump"); }
    std::string shell(const std::string& sql) const { return sqlite3_shell(file, sql); }

    std::int64_t project(const std::string& name, const std::string& rate = "100",
                         const std::string& currency = "USD", bool active = true) {
        return db->add_project({.name = name, .billing_rate = rate, .currency = currency, .active = active});
    }
    std::int64_t entry(std::int64_t project_id, const std::string& date, const std::string& hours,
                       const std::string& category = "General", bool billable = true) {
        return db->add_entry({.project_id = project_id,
                              .entry_date = date,
                              .hours = hours,
                              .category = category,
                              .billable = billable});
    }
};

// Matches a stored time stamp of the form 2024-05-06T14:03:09+00:00.
inline constexpr const char* TIMESTAMP_PATTERN = R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\+00:00)";

}  // namespace quorvin::testing
