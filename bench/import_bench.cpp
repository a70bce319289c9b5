// The import of a large Timewarrior export (100 000 intervals by default) against the store's own
// add_entry loop for the same entries, and against the floor of one raw SQLite transaction of the same
// inserts. Each run is a child process on a fresh data file, so that its time and peak memory are its own.
//
// Usage: import_bench [--intervals N] [--add-entry N] [--repeat R]
//   --add-entry N  how many entries the add_entry loop writes (default 10 000; each is a transaction of
//                  its own, so its time per entry is the comparison; 0 leaves it out)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "database/time_tracker_db.h"
#include "import/import_plan.h"
#include "import/readers.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;

struct Measure {
    double seconds = 0;
    long peak_kib = 0;
};

// Runs `body` in a child process; gives its wall time (as the child measured it) and its peak memory.
Measure in_child(const std::function<void()>& body) {
    int channel[2];
    if (pipe(channel) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const auto start = std::chrono::steady_clock::now();
        body();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (write(channel[1], &seconds, sizeof seconds) != sizeof seconds) _exit(2);
        _exit(0);
    }
    close(channel[1]);
    Measure measure;
    if (read(channel[0], &measure.seconds, sizeof measure.seconds) != sizeof measure.seconds) {
        std::fprintf(stderr, "a measured run failed\n");
        std::exit(1);
    }
    close(channel[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    measure.peak_kib = usage.ru_maxrss;
    return measure;
}

// A `timew export` of `count` closed intervals, ten minutes every quarter hour from 2015 on, two tags each.
std::string timewarrior_export(int count) {
    std::string json = "[\n";
    const auto first = std::chrono::sys_days{std::chrono::year{2015} / 1 / 1};
    for (int i = 0; i < count; ++i) {
        const std::chrono::year_month_day day{first + std::chrono::days(i / 96)};
        const int hour = i % 96 / 4, minute = i % 4 * 15;
        const auto date = fmt::format("{:04}{:02}{:02}", static_cast<int>(day.year()),
                                      static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
        json += fmt::format(
            "{}{{\"id\":{},\"start\":\"{}T{:02}{:02}00Z\",\"end\":\"{}T{:02}{:02}00Z\",\"tags\":[\"Client "
            "{:02}\","
            "\"{}\"],\"annotation\":\"Work item {}\"}}\n",
            i == 0 ? "" : ",", count - i, date, hour, minute, date, hour, minute + 10, i % 50,
            i % 3 == 0 ? "Design" : "Build", i);
    }
    return json + "]\n";
}

// Prints the runs' median time with their range, per item and against the floor; gives the median.
double report(const char* name, std::vector<Measure> runs, std::size_t items, double floor_median) {
    std::sort(runs.begin(), runs.end(),
              [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
    const double median = runs[runs.size() / 2].seconds;
    long peak = 0;
    for (const Measure& run : runs)
        peak = std::max(peak, run.peak_kib);
    fmt::print("{:<34} {:>8.3f} s median ({:.3f} .. {:.3f}), {:>8.1f} us/entry, peak {:>7} KiB", name, median,
               runs.front().seconds, runs.back().seconds, median / static_cast<double>(items) * 1e6, peak);
    if (floor_median > 0)
        fmt::print(", {:.1f}x the floor per entry", median / static_cast<double>(items) / floor_median);
    fmt::print("\n");
    return median;
}

}  // namespace
}  // namespace quorvin

int main(int argc, char** argv) {
    using namespace quorvin;
    int intervals = 100000, add_entry_count = 10000, repeat = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (option == "--intervals") intervals = value;
        if (option == "--add-entry") add_entry_count = value;
        if (option == "--repeat") repeat = std::max(1, value);
    }
    std::string pattern = (fs::temp_directory_path() / "quorvin-import-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path folder = pattern;
    const fs::path source = folder / "export.json";
    std::ofstream(source, std::ios::binary) << timewarrior_export(intervals);
    fmt::print("{} intervals, {:.1f} MB of JSON; {} runs each\n", intervals,
               static_cast<double>(fs::file_size(source)) / 1e6, repeat);

    // The entries the import makes, for the two loops to write the same rows.
    std::vector<SeedEntry> entries;
    {
        TimeTrackerDB scratch(folder / "plan.db");
        const ImportFile file = read_import_file(source);
        entries = plan_import(file, ImportMapping::defaults_for(file), scratch).batch().entries;
    }
    int run = 0;
    fs::path last_file;  // the one fresh() gave last
    const auto fresh = [&] { return last_file = folder / fmt::format("run-{}.db", run++); };

    // The floor: one raw transaction of the same inserts, through the SQLite C API.
    std::vector<Measure> floor_runs;
    for (int r = 0; r < repeat; ++r) {
        const fs::path file = fresh();
        { TimeTrackerDB(file).add_project({.name = "Client", .billing_rate = "75", .currency = "USD"}); }
        floor_runs.push_back(in_child([&] {
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; BEGIN", nullptr, nullptr,
                         nullptr);
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(
                db,
                "INSERT INTO time_entries (project_id, entry_date, duration_seconds, category, notes, "
                "billable, started_at, ended_at, reconstructed, seed_key, created_at, updated_at) "
                "VALUES (1, ?, ?, ?, ?, 1, ?, ?, 0, ?, '2024-01-01T00:00:00+00:00', "
                "'2024-01-01T00:00:00+00:00')",
                -1, &insert, nullptr);
            for (const SeedEntry& entry : entries) {
                sqlite3_bind_text(insert, 1, entry.entry_date.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int64(insert, 2, entry.duration_seconds);
                sqlite3_bind_text(insert, 3, entry.category.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 4, entry.notes.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 5, entry.started_at->c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 6, entry.ended_at->c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(insert, 7, entry.seed_key.c_str(), -1, SQLITE_STATIC);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }));
    }
    const double floor_per_entry = report("raw SQLite transaction (floor)", floor_runs, entries.size(), 0) /
                                   static_cast<double>(entries.size());

    // The whole import as the window and `quorvin import` run it: read, plan, back up, write.
    std::vector<Measure> import_runs;
    for (int r = 0; r < repeat; ++r) {
        const fs::path file = fresh();
        { TimeTrackerDB created(file); }
        import_runs.push_back(in_child([&] {
            TimeTrackerDB db(file);
            const ImportFile read = read_import_file(source);
            const ImportPlan plan = plan_import(read, ImportMapping::defaults_for(read), db);
            const SeedImportResult result = import_seed(db, plan.batch(), folder / "Backups");
            if (result.inserted_count != static_cast<std::int64_t>(entries.size())) std::abort();
        }));
    }
    const double import_per_entry =
        report("import (read, plan, backup, write)", import_runs, entries.size(), floor_per_entry) /
        static_cast<double>(entries.size());

    // A second import of the same file: everything is found and nothing written.
    std::vector<Measure> again_runs;
    {
        const fs::path file = last_file;  // the data file of the last import
        for (int r = 0; r < repeat; ++r) {
            again_runs.push_back(in_child([&] {
                TimeTrackerDB db(file);
                const ImportFile read = read_import_file(source);
                const ImportPlan plan = plan_import(read, ImportMapping::defaults_for(read), db);
                if (import_seed(db, plan.batch(), folder / "Backups").inserted_count != 0) std::abort();
            }));
        }
    }
    report("second import of the same file", again_runs, entries.size(), floor_per_entry);

    if (add_entry_count > 0) {
        const std::size_t count =
            std::min<std::size_t>(static_cast<std::size_t>(add_entry_count), entries.size());
        std::vector<Measure> loop_runs;
        for (int r = 0; r < std::min(repeat, 2); ++r) {
            const fs::path file = fresh();
            const std::int64_t project = [&] {
                TimeTrackerDB db(file);
                return db.add_project({.name = "Client", .billing_rate = "75", .currency = "USD"});
            }();
            loop_runs.push_back(in_child([&] {
                TimeTrackerDB db(file);
                for (std::size_t i = 0; i < count; ++i) {
                    const SeedEntry& entry = entries[i];
                    db.add_entry({.project_id = project,
                                  .entry_date = entry.entry_date,
                                  .hours = NumberValue(static_cast<double>(entry.duration_seconds) / 3600.0),
                                  .category = entry.category,
                                  .notes = entry.notes,
                                  .billable = true,
                                  .started_at = entry.started_at,
                                  .ended_at = entry.ended_at,
                                  .seed_key = entry.seed_key});
                }
            }));
        }
        report(fmt::format("add_entry loop ({} entries)", count).c_str(), loop_runs, count, floor_per_entry);
        std::vector<double> loop_seconds;
        for (const Measure& m : loop_runs)
            loop_seconds.push_back(m.seconds / static_cast<double>(count));
        fmt::print(
            "add_entry loop per entry / import per entry: {:.0f}x (the loop would take {:.0f} s for all {} "
            "entries)\n",
            loop_seconds.front() / import_per_entry,
            loop_seconds.front() * static_cast<double>(entries.size()), entries.size());
    }
    fs::remove_all(folder);
    return 0;
}
