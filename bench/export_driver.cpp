// One whole export in one process, for measuring its peak memory from outside (bench/memory.sh):
// query_entries, totals, prepare_report and the file, as the Reports tab does them.
//
// Usage: export_driver ENTRIES csv|pdf|none [OUTPUT]   (prints the CPU time of each step)
//        export_driver --build ENTRIES                 (only builds the kept data file)
// QUORVIN_BENCH_CACHE_KB sets the store's page cache, to see what the cache costs in memory.
#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "bench_data.h"
#include "exports/csv_export.h"
#include "exports/pdf_report.h"
#include "exports/report.h"

namespace {

// The process's CPU time (user and system, page faults included), less distorted by a busy machine.
struct Clock {
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
};

double ms_since(double start) {
    return Clock::now() - start;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace quorvin;
    if (argc == 3 && std::strcmp(argv[1], "--build") == 0) {
        fmt::print("{}\n", bench::data_file(std::atoi(argv[2])).string());
        return 0;
    }
    if (argc < 3) {
        fmt::print(stderr, "usage: export_driver ENTRIES csv|pdf|none [OUTPUT]\n");
        return 2;
    }
    const int entries = std::atoi(argv[1]);
    const std::string format = argv[2];
    const std::filesystem::path output = argc > 3 ? argv[3] : "report." + format;

    TimeTrackerDB db(bench::data_file(entries));
    if (const char* kb = std::getenv("QUORVIN_BENCH_CACHE_KB"))
        db.read([&](sqlite::Connection& conn) { conn.exec(fmt::format("PRAGMA cache_size = -{}", kb)); });
    auto start = Clock::now();
    const std::vector<EntryRow> rows = db.query_entries();
    const double query = ms_since(start);
    start = Clock::now();
    const TotalsRecord totals = db.totals();
    const double sums = ms_since(start);
    start = Clock::now();
    const std::vector<ReportRow> report = prepare_report(rows);
    const double prepare = ms_since(start);
    start = Clock::now();
    if (format == "csv") {
        export_csv(output, report);
    } else if (format == "pdf") {
        export_pdf(output, report);
    }
    const double write = ms_since(start);
    fmt::print(
        "rows {} query_entries {:.1f} ms totals {:.1f} ms prepare_report {:.1f} ms ({:.1f} %) export "
        "{:.1f} ms\n",
        rows.size(), query, sums, prepare, 100 * prepare / query, write);
    return totals.entry_count == static_cast<std::int64_t>(rows.size()) ? 0 : 1;
}
