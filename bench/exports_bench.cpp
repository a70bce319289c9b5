// Benchmarks of report preparation and of the CSV and PDF exports over 100 000 entry rows.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "exports/csv_export.h"
#include "exports/pdf_report.h"
#include "exports/pdf_writer.h"
#include "exports/report.h"

namespace {

using namespace quorvin;

constexpr std::size_t ROWS = 100000;

// Entry rows shaped like a few years of real use: 60 projects in three currencies, a dozen categories,
// a working day or less per entry, notes of a sentence or two (some with line feeds and accents).
const std::vector<EntryRow>& entry_rows() {
    // Built on first call and kept for the whole process, so every benchmark reads the same rows
    // and none pays for building them.
    static const std::vector<EntryRow> rows = [] {
        // A fixed seed gives the same rows on every run, so timings can be compared between runs.
        std::mt19937_64 random(42);
        const char* currencies[] = {"USD", "EUR", "ZAR"};
        const char* categories[] = {"General",  "Development", "Meetings", "Design",  "Support", "Admin",
                                    "Research", "Testing",     "Travel",   "Writing", "Review",  "Planning"};
        const char* notes[] = {
            "", "Sprint planning with the team", "Fixed the invoice export (PDF)\nand tests",
            "Call with \"Ann\" about the caf\u00e9 r\u00e9sum\u00e9 project, follow-up next week",
            "Reviewed pull requests; wrote a long explanation of the data-migration plan for "
            "the customer's operations department"};
        std::vector<EntryRow> out(ROWS);
        for (std::size_t i = 0; i < ROWS; ++i) {
            EntryRow& row = out[i];
            const auto project = random() % 60;
            // Ids fall from ROWS to 1 as i grows, so the rows run newest first.
            row.id = static_cast<std::int64_t>(ROWS - i);
            row.project_id = static_cast<std::int64_t>(project + 1);
            // Day numbers fall from 1500 at i = 0 to 1 at the last row; for example, day 1500
            // gives year 2025, remainder 40, month 1 + 40/31 = 2 and day 1 + 40%28 = 13, that is
            // 2025-02-13.
            const auto day = 1500 - static_cast<int>(i * 1500 / ROWS);
            // Day of month stays within 1..28, so every date is valid whatever its month.
            row.entry_date = fmt::format("{:04d}-{:02d}-{:02d}", 2021 + day / 365, 1 + (day % 365) / 31,
                                         1 + (day % 365) % 28);
            // Durations run from one minute to just under eight hours and one minute (60..28859
            // seconds).
            row.duration_seconds = static_cast<std::int64_t>(60 + random() % 28800);
            row.category = categories[random() % 12];
            row.notes = notes[random() % 5];
            row.billable = random() % 5 != 0 ? 1 : 0;
            row.project_name = fmt::format("Client {} Holdings International", project);
            row.reference = fmt::format("PO-{}", 1000 + project);
            // The currency depends only on the project, so each project keeps one currency
            // throughout.
            row.currency = currencies[project % 3];
            // Rates rise by 2.50 per project: project 0 is 5000 cents and project 59 is 19750
            // cents.
            row.rate_cents = static_cast<std::int64_t>(5000 + 250 * project);
        }
        return out;
    }();
    return rows;
}

void BM_PrepareReport(benchmark::State& state, const char* group_by) {
    const auto& rows = entry_rows();
    for (auto _ : state) {
        auto report = prepare_report(rows, group_by);
        // Keeps the compiler from dropping the unused report and, with it, the work being
        // measured.
        benchmark::DoNotOptimize(report.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
BENCHMARK_CAPTURE(BM_PrepareReport, Detailed, "Detailed")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareReport, Project, "Project")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareReport, Date, "Date")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareReport, Category, "Category")->Unit(benchmark::kMillisecond);

// Uses the first `count` rows as they are, without copying them, through the one-argument
// prepare_report.
std::vector<ReportRow> detailed_rows(std::size_t count) {
    const auto& rows = entry_rows();
    return prepare_report(std::span<const EntryRow>(rows.data(), count));
}

std::filesystem::path bench_file(const char* name) {
    return std::filesystem::temp_directory_path() / "quorvin-exports-bench" / name;
}

void BM_ExportCsv(benchmark::State& state) {
    // The report is made before the timed loop, so only the writing of the file is measured.
    const auto report = detailed_rows(static_cast<std::size_t>(state.range(0)));
    const auto path = bench_file("report.csv");
    for (auto _ : state)
        export_csv(path, report);
    // Reads the size of the file left by the last iteration; every iteration writes the same
    // report.
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * report.size()));
}
BENCHMARK(BM_ExportCsv)->Arg(10000)->Arg(ROWS)->Unit(benchmark::kMillisecond);

// Layout and assembly in memory only, without the file.
void BM_BuildPdf(benchmark::State& state) {
    const auto report = detailed_rows(static_cast<std::size_t>(state.range(0)));
    std::size_t size = 0;
    for (auto _ : state) {
        // The page streams are laid out inside the loop, so their layout is timed together with
        // the assembly.
        const std::string pdf =
            _build_pdf(report_page_streams(report, "Time Report", "", "2024-05-06 14:03"));
        size = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * report.size()));
}
BENCHMARK(BM_BuildPdf)->Arg(10000)->Arg(ROWS)->Unit(benchmark::kMillisecond);

void BM_ExportPdf(benchmark::State& state) {
    const auto report = detailed_rows(static_cast<std::size_t>(state.range(0)));
    const auto path = bench_file("report.pdf");
    for (auto _ : state)
        export_pdf(path, report);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    // Rounds up at 25 rows a page: 100000 rows give 4000 and 10000 rows give 400.
    state.counters["pages"] = static_cast<double>((report.size() + 24) / 25);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * report.size()));
}
BENCHMARK(BM_ExportPdf)->Arg(10000)->Arg(ROWS)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
