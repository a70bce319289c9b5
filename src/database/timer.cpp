// The store's running timer: starting, reading, stopping into a time entry and discarding.
#include <ctime>

#include <fmt/format.h>

#include "database/time_stamps.h"
#include "database/time_tracker_db.h"
#include "database/validation.h"

namespace quorvin {

namespace {

constexpr std::string_view TIMER_EXISTS = "SELECT EXISTS (SELECT 1 FROM active_timer)";

constexpr std::string_view INSERT_TIMER =
    "INSERT INTO active_timer (singleton_id, project_id, started_at, category, notes, billable) "
    "VALUES (1, ?, ?, ?, ?, ?)";

constexpr std::string_view ACTIVE_TIMER =
    "SELECT t.singleton_id, t.project_id, t.started_at, t.category, t.notes, t.billable, p.name "
    "FROM active_timer AS t JOIN projects AS p ON p.id = t.project_id";

constexpr std::string_view TIMER_ROW =
    "SELECT project_id, started_at, category, notes, billable FROM active_timer WHERE singleton_id = 1";

constexpr std::string_view INSERT_TIMED_ENTRY =
    "INSERT INTO time_entries (project_id, entry_date, duration_seconds, category, notes, billable, "
    "started_at, ended_at, reconstructed, seed_key, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, NULL, ?, ?)";

constexpr std::string_view DELETE_TIMER = "DELETE FROM active_timer";

constexpr char TIMER_REPLACED[] =
    "The timer was stopped and another one started in the meantime; nothing was saved.";

// Whole seconds from `from` to `to`, the fraction dropped toward zero.
std::int64_t whole_seconds_between(Instant from, Instant to) {
    return std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}

// A start time stamp written by other means that cannot be read: no entry can be made from the timer.
[[noreturn]] void reject_unreadable_start(std::string_view started_at) {
    throw ValidationError(fmt::format(
        "The running timer's start time \"{}\" cannot be read; the timer cannot be stopped.", started_at));
}

}  // namespace

void TimeTrackerDB::start_timer(const TimerStart& timer, std::optional<Instant> now) {
    if (!get_project(timer.project_id)) throw ValidationError("Select a valid project.");
    const std::string started_at = format_utc_timestamp(now.value_or(std::chrono::system_clock::now()));
    transaction([&](Transaction& tx) {
        // This read runs before the transaction begins; the table's single-row key is what keeps a
        // second timer out when another process starts one in between.
        bool running = false;
        {
            // Finished before the insert, so that the insert does not build on this read's snapshot.
            auto exists = tx.prepare(TIMER_EXISTS);
            running = exists.step() && exists.column_int64(0) != 0;
        }
        if (running) throw ValidationError("A timer is already running. Stop it before starting another.");
        const std::string category = category_or_general(timer.category);
        tx.execute(INSERT_TIMER, timer.project_id, started_at, category, trimmed_notes(timer.notes),
                   std::int64_t{timer.billable ? 1 : 0});
    });
}

std::optional<TimerRecord> TimeTrackerDB::active_timer(std::optional<Instant> now) {
    std::optional<TimerRecord> record = read([](sqlite::Connection& conn) -> std::optional<TimerRecord> {
        auto statement = conn.prepare(ACTIVE_TIMER);
        if (!statement.step()) return std::nullopt;
        TimerRecord row;
        row.singleton_id = statement.column_int64(0);
        row.project_id = statement.column_int64(1);
        row.started_at = statement.column_text(2);
        row.category = statement.column_text(3);
        row.notes = statement.column_text(4);
        row.billable = statement.column_int64(5);
        row.project_name = statement.column_text(6);
        return row;
    });
    if (!record) return record;
    const Instant current = now.value_or(std::chrono::system_clock::now());
    // A start that cannot be read (written by other means) shows as just started rather than failing
    // every second in the timer display.
    if (const std::optional<Instant> started = parse_timestamp(record->started_at)) {
        record->elapsed_seconds = std::max<std::int64_t>(0, whole_seconds_between(*started, current));
    }
    return record;
}

std::int64_t TimeTrackerDB::stop_timer(std::optional<Instant> now, const std::optional<std::string>& run) {
    const Instant end = now.value_or(std::chrono::system_clock::now());
    return transaction([&](Transaction& tx) {
        // Unlike the lazily begun scope, this transaction takes the write lock before it reads the
        // row, so two processes stopping at the same moment cannot both turn the timer into an entry.
        tx.begin_immediate();
        std::int64_t project_id = 0, billable = 0;
        std::string started_at, category, notes;
        {
            auto timer = tx.prepare(TIMER_ROW);
            if (!timer.step()) throw ValidationError("There is no active timer to stop.");
            project_id = timer.column_int64(0);
            started_at = timer.column_text(1);
            category = timer.column_text(2);
            notes = timer.column_text(3);
            billable = timer.column_int64(4);
        }
        // Checked under the write lock, so no other process can swap the timer after this test.
        if (run && started_at != *run) throw ValidationError(TIMER_REPLACED);
        const std::optional<Instant> start = parse_timestamp(started_at);
        if (!start) reject_unreadable_start(started_at);
        const std::optional<std::string> entry_date = local_date_of(*start);
        if (!entry_date) reject_unreadable_start(started_at);
        const std::int64_t duration = std::max<std::int64_t>(1, whole_seconds_between(*start, end));
        const std::string stamp = _now();
        tx.execute(INSERT_TIMED_ENTRY, project_id, *entry_date, duration, category, notes, billable,
                   started_at, format_utc_timestamp(end), stamp, stamp);
        const std::int64_t entry_id = tx.connection().last_insert_rowid();
        tx.execute(DELETE_TIMER);
        return entry_id;
    });
}

void TimeTrackerDB::discard_timer() {
    transaction([](Transaction& tx) { tx.execute(DELETE_TIMER); });
}

}  // namespace quorvin
