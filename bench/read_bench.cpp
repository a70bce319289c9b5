// The report path's reads side by side with the floor: the same SELECT stepped with the SQLite C API
// in this process, every column copied out (bench/measure.h). Prints medians per data size and date
// range, and the goal for the ranges of about 10 000 rows (a year of 100 000 entries, a month of
// 1 000 000): query_entries + totals_of + prepare_report within 1.3x the floor.
//
// Usage: read_bench [--million] [--runs N]
//   100 000 entries always; 1 000 000 as well with --million. Data files are kept between runs
//   (QUORVIN_BENCH_DIR or the temporary folder), so only the first run builds them.
//   QUORVIN_BENCH_CACHE_KB sets the store's page cache, to see what the cache is worth.
#include <sqlite3.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench_data.h"
#include "exports/report.h"
#include "measure.h"

namespace quorvin::bench {
namespace {

struct Range {
    const char* label;
    EntryFilter filter;
};

const Range RANGES[] = {
    {"all dates", {}},
    {"one year", {.date_from = "2020-01-01", .date_to = "2020-12-31"}},
    {"one month", {.date_from = "2020-06-01", .date_to = "2020-06-30"}},
};

// This thread's CPU time (user and system, page faults included): on a shared machine the wall time
// mostly measures the other processes.
struct Clock {
    static double now() { return thread_cpu_ms(); }
};

double ms_since(double start) {
    return Clock::now() - start;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Goal {
    std::string label;
    double ratio;
};
std::vector<Goal> goals;

void run(int entries, int runs) {
    const auto file = data_file(entries);
    TimeTrackerDB db(file);
    if (const char* kb = std::getenv("QUORVIN_BENCH_CACHE_KB"))
        db.read([&](sqlite::Connection& conn) { conn.exec(fmt::format("PRAGMA cache_size = -{}", kb)); });
    for (const Range& range : RANGES) {
        std::vector<double> floor, query, totals, prepare, sum, of_rows, sum_of_rows;
        std::size_t rows = 0;
        // One untimed round warms the page cache; then the four are timed in turn, round by round, so
        // that the machine's noise falls on all of them alike.
        // Short ranges get more rounds, as their times are small against the machine's noise.
        const int rounds = range.filter.date_from ? runs * 3 : runs;
        for (int round = -1; round < rounds; ++round) {
            auto start = Clock::now();
            rows = floor_read(db, range.filter);
            const double f = ms_since(start);
            start = Clock::now();
            const std::vector<EntryRow> result = db.query_entries(range.filter);
            const double q = ms_since(start);
            start = Clock::now();
            const TotalsRecord record = db.totals(range.filter);
            const double t = ms_since(start);
            start = Clock::now();
            const std::vector<ReportRow> report = prepare_report(result);
            const double p = ms_since(start);
            start = Clock::now();
            const TotalsRecord from_rows = totals_of(result);
            const double o = ms_since(start);
            if (from_rows.entry_count != record.entry_count) throw std::runtime_error("totals differ");
            if (result.size() != rows || report.size() != rows) throw std::runtime_error("row counts differ");
            if (round < 0) continue;
            floor.push_back(f);
            query.push_back(q);
            totals.push_back(t);
            prepare.push_back(p);
            sum.push_back(q + t + p);
            of_rows.push_back(o);
            sum_of_rows.push_back(q + o + p);
        }
        const double floor_ms = median(floor);
        fmt::print(
            "{:>9} {:<10} {:>8} | {:9.1f} | {:9.1f} {:9.1f} {:9.1f} | {:9.1f} {:6.2f}x | {:9.1f} {:6.2f}x\n",
            entries, range.label, rows, floor_ms, median(query), median(totals), median(prepare), median(sum),
            median(sum) / floor_ms, median(of_rows), median(sum_of_rows) / floor_ms);
        std::fflush(stdout);
        const std::string_view label = range.label;
        if ((entries == 100000 && label == "one year") || (entries == 1000000 && label == "one month")) {
            goals.push_back({fmt::format("{} of {} entries ({} rows)", label, entries, rows),
                             median(sum_of_rows) / floor_ms});
        }
    }
}

}  // namespace
}  // namespace quorvin::bench

int main(int argc, char** argv) {
    bool million = false;
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--million") == 0) {
            million = true;
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            fmt::print(stderr, "usage: read_bench [--million] [--runs N]\n");
            return 2;
        }
    }
    fmt::print(
        "Medians of {} runs (3x for the date ranges), thread CPU milliseconds; ratio = (query_entries + "
        "totals + prepare_report) / floor;\nthe last ratio takes totals_of(rows) in place of totals()\n",
        runs);
    fmt::print("{:>9} {:<10} {:>8} | {:>9} | {:>9} {:>9} {:>9} | {:>9} {:>7} | {:>9} {:>7}\n", "entries",
               "range", "rows", "floor", "query", "totals", "prepare", "q+t+p", "ratio", "totals_of",
               "ratio");
    quorvin::bench::run(100000, runs);
    if (million) quorvin::bench::run(1000000, std::max(1, runs / 2));
    for (const auto& goal : quorvin::bench::goals) {
        fmt::print("goal: {}, query + totals_of + prepare within 1.3x the floor: {:.2f}x {}\n", goal.label,
                   goal.ratio, quorvin::bench::verdict(goal.ratio, 1.3));
    }
    return 0;
}
