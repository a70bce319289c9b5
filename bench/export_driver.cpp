// One whole export in one process, for measuring its peak memory from outside (bench/memory.sh): the
// detailed report of every entry and its totals, read from the store, prepared and written.
//
// The entry rows come in batches (read_entries) and are let go as their report rows are made; a CSV file
// is written as its rows are made, so that it never holds the report; a PDF document is laid out as the
// rows are made and is held whole until it is written, as its format requires; "none" keeps the report
// rows, as the Reports tab does. "tab" does what the Reports tab does instead: query_entries (every row at
// once), prepare_report, totals_of, then the file from the whole report (no file with "tab" alone).
//
// Usage: export_driver ENTRIES csv|pdf|none|tab|tab-csv|tab-pdf [OUTPUT]   (prints the CPU time of each step)
//        export_driver --build ENTRIES                                     (only builds the kept data file)
// QUORVIN_BENCH_CACHE_KB sets the store's page cache, to see what the cache costs in memory.
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench_data.h"
#include "exports/csv_export.h"
#include "exports/output_file.h"
#include "exports/pdf_report.h"
#include "exports/report.h"
#include "measure.h"

int main(int argc, char** argv) {
    using namespace quorvin;
    if (argc == 3 && std::strcmp(argv[1], "--build") == 0) {
        fmt::print("{}\n", bench::data_file(std::atoi(argv[2])).string());
        return 0;
    }
    if (argc < 3) {
        fmt::print(stderr, "usage: export_driver ENTRIES csv|pdf|none|tab|tab-csv|tab-pdf [OUTPUT]\n");
        return 2;
    }
    const int entries = std::atoi(argv[1]);
    const std::string format = argv[2];
    const std::filesystem::path output = argc > 3 ? argv[3] : "report." + format;

    TimeTrackerDB db(bench::data_file(entries));
    if (const char* kb = std::getenv("QUORVIN_BENCH_CACHE_KB"))
        db.read([&](sqlite::Connection& conn) { conn.exec(fmt::format("PRAGMA cache_size = -{}", kb)); });
    const double start = bench::process_cpu_ms();
    std::size_t rows = 0;
    TotalsRecord totals;

    if (format.rfind("tab", 0) == 0) {
        std::vector<ReportRow> report;
        {
            const std::vector<EntryRow> entry_rows = db.query_entries();
            report = prepare_report(entry_rows);
            totals = totals_of(entry_rows);
        }
        const double read = bench::process_cpu_ms();
        if (format == "tab-csv") export_csv(output, report);
        if (format == "tab-pdf") export_pdf(output, report);
        rows = report.size();
        fmt::print("rows {} read and prepare {:.1f} ms, file {:.1f} ms (process CPU)\n", rows, read - start,
                   bench::process_cpu_ms() - read);
    } else {
        std::vector<ReportRow> report;
        std::optional<PdfReportBuilder> pdf;
        const auto read = [&](const ReportBuilder::Take& take) {
            totals = read_report(db, {}, "Detailed", [&](ReportRow&& row) {
                ++rows;
                take(std::move(row));
            });
        };
        if (format == "csv") {
            write_output_file(output, [&](const OutputSink& sink) {
                CsvWriter csv(sink);
                read([&](ReportRow&& row) { csv.write(row); });
            });
        } else if (format == "pdf") {
            pdf.emplace("Time Report", "", generation_stamp(std::chrono::system_clock::now()));
            read([&](ReportRow&& row) { pdf->add(row); });
        } else {
            // Room for every row at most, taken only as rows come: untouched memory is never mapped in.
            report.reserve(static_cast<std::size_t>(db.largest_entry_id()));
            read([&](ReportRow&& row) { report.push_back(std::move(row)); });
        }
        const double laid_out = bench::process_cpu_ms();
        if (pdf) pdf->write(output);
        fmt::print(
            "rows {} read, prepare and lay out (a CSV: and write) {:.1f} ms, finish the file {:.1f} ms "
            "(process CPU)\n",
            rows, laid_out - start, bench::process_cpu_ms() - laid_out);
    }
    return totals.entry_count == static_cast<std::int64_t>(rows) ? 0 : 1;
}
