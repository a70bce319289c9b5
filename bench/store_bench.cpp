// Store reads on a large data file: entry queries, totals and categories, against the raw SELECTs.
//
// The data file (100 000 entries over ten years, 50 projects in five currencies) is built once per
// run in a temporary folder, or kept at QUORVIN_BENCH_FILE when that is set (built there if missing).
// The Shell* benchmarks run the same SELECT with the sqlite3 shell, output to /dev/null, as the
// yardstick for what the store adds on top of SQLite.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "bench_data.h"
#include "database/time_tracker_db.h"

extern char** environ;

namespace quorvin {
namespace {

constexpr int ENTRIES = 100000;

// The statements the store runs for totals and for entry rows without filter values.
constexpr const char* TOTALS_SQL =
    "SELECT e.duration_seconds, e.billable, p.currency, p.rate_cents "
    "FROM time_entries AS e JOIN projects AS p ON p.id = e.project_id ORDER BY e.entry_date DESC, e.id DESC;";
constexpr const char* ROWS_SQL =
    "SELECT e.id, e.project_id, e.entry_date, e.duration_seconds, e.category, e.notes, e.billable, "
    "e.started_at, e.ended_at, e.reconstructed, e.seed_key, e.created_at, e.updated_at, "
    "p.name, p.reference, p.currency, p.rate_cents "
    "FROM time_entries AS e JOIN projects AS p ON p.id = e.project_id ORDER BY e.entry_date DESC, e.id DESC;";

class Data {
public:
    Data() {
        if (const char* kept = std::getenv("QUORVIN_BENCH_FILE"); kept != nullptr && *kept != '\0') {
            file_ = kept;
        } else {
            std::string pattern = (std::filesystem::temp_directory_path() / "quorvin-bench-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
            folder_ = pattern;
            file_ = folder_ / "data.db";
        }
        const bool exists = std::filesystem::exists(file_);
        db_ = std::make_unique<TimeTrackerDB>(file_);
        if (!exists) bench::fill(*db_, ENTRIES);
    }
    ~Data() {
        db_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    TimeTrackerDB& db() { return *db_; }
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
    std::unique_ptr<TimeTrackerDB> db_;
};

Data& data() {
    static Data instance;
    return instance;
}

EntryFilter filter_for(int range) {
    switch (range) {
        case 0:
            return {.date_from = "2020-06-01", .date_to = "2020-06-30"};
        case 1:
            return {.date_from = "2020-01-01", .date_to = "2020-12-31"};
        default:
            return {};
    }
}

void set_label(benchmark::State& state) {
    static constexpr const char* LABELS[] = {"month", "year", "all dates"};
    state.SetLabel(LABELS[state.range(0)]);
}

void QueryEntries(benchmark::State& state) {
    TimeTrackerDB& db = data().db();
    const EntryFilter filter = filter_for(static_cast<int>(state.range(0)));
    std::size_t rows = 0;
    for (auto _ : state) {
        auto result = db.query_entries(filter);
        rows = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    set_label(state);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(QueryEntries)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void Totals(benchmark::State& state) {
    TimeTrackerDB& db = data().db();
    const EntryFilter filter = filter_for(static_cast<int>(state.range(0)));
    std::int64_t rows = 0;
    for (auto _ : state) {
        auto totals = db.totals(filter);
        rows = totals.entry_count;
        benchmark::DoNotOptimize(totals);
    }
    set_label(state);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(Totals)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void Categories(benchmark::State& state) {
    TimeTrackerDB& db = data().db();
    for (auto _ : state) {
        auto result = db.categories();
        benchmark::DoNotOptimize(result.data());
    }
}
BENCHMARK(Categories)->Unit(benchmark::kMillisecond);

// The totals SELECT stepped in this process, reading the four columns and nothing else.
void RawTotalsSelect(benchmark::State& state) {
    TimeTrackerDB& db = data().db();
    for (auto _ : state) {
        std::int64_t sum = 0;
        db.read([&](sqlite::Connection& conn) {
            auto statement = conn.prepare(TOTALS_SQL);
            while (statement.step()) {
                sum += statement.column_int64(0) + statement.column_int64(1) + statement.column_int64(3);
                benchmark::DoNotOptimize(statement.column_text(2));
            }
        });
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(RawTotalsSelect)->Unit(benchmark::kMillisecond);

// Runs `sqlite3 FILE SQL > /dev/null` and waits for it, as `time sqlite3 ...` would; gives the
// child's CPU time (user + system), which a busy machine distorts less than the wall time.
double run_shell(const std::filesystem::path& file, const char* sql) {
    std::string program = "sqlite3", path = file.string(), text = sql;
    char* argv[] = {program.data(), path.data(), text.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot run sqlite3");
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Reports the shell's CPU time as the benchmark's time and its wall time as a counter.
void shell_benchmark(benchmark::State& state, const char* sql) {
    const auto& file = data().file();
    double wall = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        state.SetIterationTime(run_shell(file, sql));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["wall_ms"] = 1000 * wall / static_cast<double>(state.iterations());
    state.SetLabel("child CPU time");
}

void ShellTotalsSelect(benchmark::State& state) {
    shell_benchmark(state, TOTALS_SQL);
}
BENCHMARK(ShellTotalsSelect)->Unit(benchmark::kMillisecond)->UseManualTime();

void ShellRowsSelect(benchmark::State& state) {
    shell_benchmark(state, ROWS_SQL);
}
BENCHMARK(ShellRowsSelect)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace quorvin

BENCHMARK_MAIN();
