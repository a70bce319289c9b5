// What the benchmarks measure with: processor time (which a machine shared with other work disturbs far
// less than the wall clock), resident memory, the floor of a read, and summaries of repeated runs.
#pragma once

#include <sqlite3.h>

#include <fmt/format.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "database/time_tracker_db.h"

namespace quorvin::bench {

inline double cpu_ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
// This thread's processor time (user and system, page faults included), in milliseconds.
inline double thread_cpu_ms() {
    return cpu_ms(CLOCK_THREAD_CPUTIME_ID);
}
// The whole process's, every thread's time added.
inline double process_cpu_ms() {
    return cpu_ms(CLOCK_PROCESS_CPUTIME_ID);
}
inline double wall_ms() {
    return cpu_ms(CLOCK_MONOTONIC);
}

// A field of /proc/self/status in megabytes: VmRSS (resident now) or VmHWM (the peak).
inline double status_mb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;  // kB
    }
    return 0;
}
inline double resident_mb() {
    return status_mb("VmRSS");
}

// The floor of the store's reads: the same SELECT (and order) as query_entries, stepped with the
// SQLite C API on the store's connection, every column copied out into two growing buffers (what any
// reader must at least do with them). Dates only: both bounds or none.
inline std::size_t floor_read(TimeTrackerDB& db, const EntryFilter& filter = {}) {
    std::string sql =
        "SELECT e.id, e.project_id, e.entry_date, e.duration_seconds, e.category, e.notes, e.billable, "
        "e.started_at, e.ended_at, e.reconstructed, e.seed_key, e.created_at, e.updated_at, "
        "p.name, p.reference, p.currency, p.rate_cents "
        "FROM time_entries AS e JOIN projects AS p ON p.id = e.project_id";
    const bool dated = filter.date_from && !filter.date_from->empty();
    if (dated) sql += " WHERE e.entry_date >= ?1 AND e.entry_date <= ?2";
    sql += " ORDER BY e.entry_date DESC, e.id DESC";
    return db.read([&](sqlite::Connection& conn) {
        auto statement = conn.prepare(sql);
        if (dated) statement.bind_all(*filter.date_from, filter.date_to.value_or(*filter.date_from));
        sqlite3_stmt* stmt = statement.handle();
        std::vector<std::int64_t> numbers;
        std::string texts;
        std::size_t rows = 0;
        constexpr int TEXT_COLUMNS[] = {2, 4, 5, 7, 8, 10, 11, 12, 13, 14, 15};
        constexpr int NUMBER_COLUMNS[] = {0, 1, 3, 6, 9, 16};
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            for (const int column : NUMBER_COLUMNS)
                numbers.push_back(sqlite3_column_int64(stmt, column));
            for (const int column : TEXT_COLUMNS) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
                const int bytes = sqlite3_column_bytes(stmt, column);
                if (text != nullptr) texts.append(text, static_cast<std::size_t>(bytes));
                texts.push_back('\0');
            }
        }
        return rows;
    });
}

// Repeated measurements of one thing, summarised as median and range.
class Samples {
public:
    void add(double value) { values_.push_back(value); }
    bool empty() const { return values_.empty(); }
    double median() const {
        std::vector<double> v = values_;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        if (n == 0) return 0;
        return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double min() const { return values_.empty() ? 0 : *std::min_element(values_.begin(), values_.end()); }
    double max() const { return values_.empty() ? 0 : *std::max_element(values_.begin(), values_.end()); }
    // "median (min-max)" with the given number of decimals.
    std::string text(int decimals = 1) const {
        return fmt::format("{:.{}f} ({:.{}f}-{:.{}f})", median(), decimals, min(), decimals, max(), decimals);
    }

private:
    std::vector<double> values_;
};

// One line of a goal: the figure, the limit and whether it holds, so that a run says it itself.
inline std::string verdict(double value, double limit) {
    return value <= limit ? "met" : "NOT MET";
}

}  // namespace quorvin::bench
