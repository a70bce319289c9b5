// The timer bar's once-a-second work on a data file of 100 000 entries: one _tick, and the store
// read it is built on. A tick must stay well under a millisecond.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <QApplication>
#include <QTimer>

#include "database/time_tracker_db.h"
#include "qt_benchmark_main.h"
#include "ui/time_tracker_app.h"

namespace quorvin {
namespace {

constexpr int PROJECTS = 40;
constexpr int ENTRIES = 100000;

void fill(TimeTrackerDB& db) {
    for (int i = 0; i < PROJECTS; ++i) {
        db.add_project({.name = fmt::format("Client {:02}", i),
                        .reference = fmt::format("M-{}", 1000 + i),
                        .billing_rate = "95.00",
                        .currency = i % 2 == 0 ? "USD" : "EUR",
                        .active = true,
                        .notes = ""});
    }
    db.transaction([](Transaction& tx) {
        auto insert = tx.prepare(
            "INSERT INTO time_entries (project_id, entry_date, duration_seconds, category, notes, billable, "
            "started_at, ended_at, reconstructed, seed_key, created_at, updated_at) "
            "VALUES (?, ?, ?, 'General', ?, 1, NULL, NULL, 0, NULL, ?, ?)");
        for (int i = 0; i < ENTRIES; ++i) {
            const std::string day = fmt::format("20{:02}-{:02}-{:02}", 15 + i % 10, 1 + i % 12, 1 + i % 28);
            const std::string stamp = day + "T18:00:00+00:00";
            insert.bind_all(std::int64_t{1 + i % PROJECTS}, day, std::int64_t{60 + i % 28800},
                            fmt::format("Work item {}", i), stamp, stamp);
            tx.execute(insert);
            insert.reset();
        }
    });
}

// The data file and the window on it, built once per run in a temporary folder.
class Fixture {
public:
    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvin-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        db_ = std::make_unique<TimeTrackerDB>(folder_ / "data.db");
        fill(*db_);
        app_ = std::make_unique<TimeTrackerApp>(*db_);
        app_->tick_timer->stop();
        app_->idle_timer->stop();
    }
    ~Fixture() {
        app_.reset();
        db_.reset();
        std::filesystem::remove_all(folder_);
    }
    TimeTrackerDB& db() { return *db_; }
    TimeTrackerApp& app() { return *app_; }

private:
    std::filesystem::path folder_;
    std::unique_ptr<TimeTrackerDB> db_;
    std::unique_ptr<TimeTrackerApp> app_;
};

// Ended in main, while the QApplication that the window needs still exists.
std::unique_ptr<Fixture>& fixture_holder() {
    static std::unique_ptr<Fixture> instance;
    return instance;
}

Fixture& fixture() {
    if (!fixture_holder()) fixture_holder() = std::make_unique<Fixture>();
    return *fixture_holder();
}

void set_running(bool running) {
    TimeTrackerDB& db = fixture().db();
    if (running && !db.active_timer()) db.start_timer({.project_id = PROJECTS / 2, .category = "Bench"});
    if (!running) db.discard_timer();
}

// A tick with a running timer: the read, the elapsed text, the button and the project list.
void BM_TickRunning(benchmark::State& state) {
    set_running(true);
    TimeTrackerApp& app = fixture().app();
    app._tick();  // the first tick changes the button's style; later ones find it set
    for (auto _ : state)
        app._tick();
}
BENCHMARK(BM_TickRunning)->Unit(benchmark::kMicrosecond);

void BM_TickStopped(benchmark::State& state) {
    set_running(false);
    TimeTrackerApp& app = fixture().app();
    app._tick();
    for (auto _ : state)
        app._tick();
}
BENCHMARK(BM_TickStopped)->Unit(benchmark::kMicrosecond);

// The store read alone, the floor under a tick.
void BM_ActiveTimerRead(benchmark::State& state) {
    set_running(true);
    TimeTrackerDB& db = fixture().db();
    for (auto _ : state)
        benchmark::DoNotOptimize(db.active_timer());
}
BENCHMARK(BM_ActiveTimerRead)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvin

int main(int argc, char** argv) {
    return quorvin::bench::run_qt_benchmarks(argc, argv, {}, [] { quorvin::fixture_holder().reset(); });
}
