// The rows and records the store hands out, and the option structs its operations take.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "database/decimal.h"
#include "database/shared_text.h"
#include "database/validation.h"

namespace quorvin {

// A point in time; the store converts it to UTC and drops the fraction of a second where it stores it.
using Instant = std::chrono::system_clock::time_point;

// One project as listed: the columns of `projects` and the rate in currency units.
struct ProjectRow {
    std::int64_t id = 0;
    std::string name;
    std::string reference;
    std::int64_t rate_cents = 0;
    std::string currency;
    std::int64_t active = 1;
    std::string notes;
    std::string created_at;
    std::string updated_at;
    double billing_rate = 0.0;  // rate_cents / 100.0, computed by the database
};

struct NewProject {
    std::string name;
    std::string reference;
    NumberValue billing_rate = "";
    std::string currency;
    bool active = true;
    std::string notes;
};

// Fields not given keep (and re-check) the project's current value.
struct ProjectChanges {
    std::optional<std::string> name;
    std::optional<std::string> reference;
    std::optional<NumberValue> billing_rate;
    std::optional<std::string> currency;
    std::optional<bool> active;
    std::optional<std::string> notes;
};

// One row of `time_entries` and its hours.
struct EntryRecord {
    std::int64_t id = 0;
    std::int64_t project_id = 0;
    std::string entry_date;
    std::int64_t duration_seconds = 0;
    std::string category;
    std::string notes;
    std::int64_t billable = 1;
    std::optional<std::string> started_at;
    std::optional<std::string> ended_at;
    std::int64_t reconstructed = 0;
    std::optional<std::string> seed_key;
    std::string created_at;
    std::string updated_at;
    double hours = 0.0;  // duration_seconds / 3600
};

// One row of query_entries: the entry, its project's fields and two display doubles.
// Texts are SharedTexts (read as std::string_view, convert to std::string): a result of many rows keeps
// its longer texts in a few shared blocks, and a project's texts once for all of its rows.
struct EntryRow {
    std::int64_t id = 0;
    std::int64_t project_id = 0;
    SharedText entry_date;
    std::int64_t duration_seconds = 0;
    SharedText category;
    SharedText notes;
    std::int64_t billable = 1;
    std::optional<SharedText> started_at;
    std::optional<SharedText> ended_at;
    std::int64_t reconstructed = 0;
    std::optional<SharedText> seed_key;
    SharedText created_at;
    SharedText updated_at;
    SharedText project_name;
    SharedText reference;
    SharedText currency;
    std::int64_t rate_cents = 0;
    double hours = 0.0;   // duration_seconds / 3600
    double amount = 0.0;  // billable: duration_seconds * rate_cents / 360000; otherwise 0
};

struct NewEntry {
    std::int64_t project_id = 0;
    std::string entry_date;
    NumberValue hours = "";
    std::string category;
    std::string notes;
    bool billable = true;
    // By name only; no window passes these.
    std::optional<std::string> started_at;
    std::optional<std::string> ended_at;
    bool reconstructed = false;
    std::optional<std::string> seed_key;
};

struct EntryChanges {
    std::optional<std::int64_t> project_id;
    std::optional<std::string> entry_date;
    std::optional<NumberValue> hours;
    std::optional<std::string> category;
    std::optional<std::string> notes;
    std::optional<bool> billable;
    std::optional<bool> reconstructed;
};

// What a window showed of a project or an entry: its id, the time stamps of its creation and of its
// last change, and a digest of its other columns (time stamps count whole seconds; the digest tells two
// versions of one second apart). Ids of deleted rows are given out again and other processes change
// rows, so a change or deletion made from a window reaches the row only while it still has this version.
struct RowVersion {
    std::int64_t id = 0;
    std::string created_at;
    std::string updated_at;
    std::uint64_t content = 0;
    bool operator==(const RowVersion&) const = default;
};

RowVersion version_of(const ProjectRow& row);
RowVersion version_of(const EntryRecord& row);
// The same version as the entry's record gives.
RowVersion version_of(const EntryRow& row);

// The five optional filter values of query_entries and totals. Empty texts and a project id of 0
// count as not given.
struct EntryFilter {
    std::optional<std::string> date_from;
    std::optional<std::string> date_to;
    std::optional<std::int64_t> project_id;
    std::optional<std::string> category;
    std::optional<bool> billable;
};

struct TotalsRecord {
    Decimal hours;
    Decimal billable_hours;
    Decimal non_billable_hours;
    std::map<std::string, Decimal> amounts;  // currency -> sum of billable amounts, rounded half-up to 0.01
    std::int64_t entry_count = 0;
};

struct TimerStart {
    std::int64_t project_id = 0;
    std::string category;
    std::string notes;
    bool billable = true;
};

// The timer row, its project's name and the elapsed seconds at the time of reading.
struct TimerRecord {
    std::int64_t singleton_id = 1;
    std::int64_t project_id = 0;
    std::string started_at;
    std::string category;
    std::string notes;
    std::int64_t billable = 1;
    std::string project_name;
    std::int64_t elapsed_seconds = 0;
};

}  // namespace quorvin
