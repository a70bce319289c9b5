// One whole export in one process, for measuring its peak memory from outside (bench/memory.sh):
// query_entries, prepare_report, totals and the file, as the Reports tab does them.
//
// Usage: export_driver ENTRIES csv|pdf|none [OUTPUT]   (prints the CPU time of each step)
//        export_driver --build ENTRIES                 (only builds the kept data file)
// QUORVIN_BENCH_CACHE_KB sets the store's page cache, to see what the cache costs in memory.
#include <fmt/format.h>

#include <sys/resource.h>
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

long minor_faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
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
    // As the Reports tab does: the entry rows live until the report is prepared, then the totals.
    double query = 0;
    double prepare = 0;
    long prepare_faults = 0;
    std::vector<ReportRow> report;
    {
        auto start = Clock::now();
        const std::vector<EntryRow> rows = db.query_entries();
        query = ms_since(start);
        start = Clock::now();
        const long faults = minor_faults();
        report = prepare_report(rows);
        prepare = ms_since(start);
        prepare_faults = minor_faults() - faults;
    }
    auto start = Clock::now();
    const TotalsRecord totals = db.totals();
    const double sums = ms_since(start);
    start = Clock::now();
    if (format == "csv") {
        export_csv(output, report);
    } else if (format == "pdf") {
        export_pdf(output, report);
    }
    const double write = ms_since(start);
    fmt::print(
        "rows {} query_entries {:.1f} ms totals {:.1f} ms prepare_report {:.1f} ms ({:.1f} %, {} page "
        "faults) export "
        "{:.1f} ms\n",
        report.size(), query, sums, prepare, 100 * prepare / query, prepare_faults, write);
    return totals.entry_count == static_cast<std::int64_t>(report.size()) ? 0 : 1;
}
