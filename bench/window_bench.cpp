// The real main window, offscreen, on a decade of data (100 000 entries over the ten years up to today,
// 50 projects in five currencies, built once per run in a temporary folder).
//
// Goals, each reported from the run itself:
//   ListAllEntries       x_floor: processor time of listing every entry (read, totals, table ready and
//                        painted) over that of the bare SELECT (bench/measure.h) in the same run; <= 1.3.
//   Memory               resident memory of the window after listing every entry and running a Detailed
//                        report of all dates, above the figure after start (<= 100 MB), and after a small
//                        range is shown again (back near the start figure).
// Besides: the start (construction up to the first paint), refresh_all as after an action (also with the
// window shown and the Overview's week chart painted), refresh_dashboard alone against the week's read, the
// week chart drawn anew, a year listed, and the listing as the window does it on this data (on its reading
// thread). Reads are made on the window's thread where a benchmark says so (see read_at_once).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <thread>

#include <QApplication>
#include <QDate>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "bench_data.h"
#include "database/time_tracker_db.h"
#include "measure.h"
#include "qt_benchmark_main.h"
#include "ui/background_reads.h"
#include "ui/chart_data.h"
#include "ui/choice_list.h"
#include "ui/dialogs.h"
#include "ui/table_view.h"
#include "ui/time_tracker_app.h"
#include "ui/week_chart.h"
#include "window_support.h"

namespace quorvin {
namespace {

constexpr int ENTRIES = 100000;
constexpr std::int64_t NEVER = std::numeric_limits<std::int64_t>::max();

// Ten years of entries ending today, so the Week view and the current month have rows.
std::chrono::sys_days local_today() {
    const QDate today = QDate::currentDate();
    return std::chrono::year{today.year()} / today.month() / today.day();
}

std::string monday_text() {
    return TimeTrackerApp::_week_start(QDate::currentDate()).toString(Qt::ISODate).toStdString();
}

std::string sunday_text() {
    return TimeTrackerApp::_week_start(QDate::currentDate()).addDays(6).toString(Qt::ISODate).toStdString();
}

class Data {
public:
    Data() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorvin-window-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        db_ = std::make_unique<TimeTrackerDB>(folder_ / "data.db");
        bench::fill(*db_, ENTRIES, local_today());
    }
    ~Data() {
        db_.reset();
        std::filesystem::remove_all(folder_);
    }
    TimeTrackerDB& db() { return *db_; }

private:
    std::filesystem::path folder_;
    std::unique_ptr<TimeTrackerDB> db_;
};

Data& data() {
    static Data instance;
    return instance;
}

bench::NoDialogs no_dialogs;

using Clock = std::chrono::steady_clock;

// The mean wall time of an iteration of `body`.
template <typename Body>
double mean_seconds(benchmark::State& state, Body&& body) {
    Clock::duration total{};
    std::int64_t runs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        body();
        total += Clock::now() - start;
        ++runs;
    }
    return runs == 0 ? 0 : std::chrono::duration<double>(total).count() / static_cast<double>(runs);
}

// The floor of the Overview: the store's read of the week's entries, which it adds up for its cards
// and chart.
double week_query_seconds = 0;

// Runs the event loop until the window's reads have come back and nothing is left to free.
void settle(TimeTrackerApp& app) {
    for (;;) {
        QApplication::processEvents();
        if (app.background_reads->settled()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    QApplication::processEvents();
}

// A window as the user sees it: shown, painted, its first reads done.
std::unique_ptr<TimeTrackerApp> shown_window() {
    auto app = std::make_unique<TimeTrackerApp>(data().db(), no_dialogs);
    app->show();
    settle(*app);
    return app;
}

void show_all_entries(TimeTrackerApp& app) {
    app.notebook->setCurrentWidget(app.entries_page);
    app.entry_custom_radio->click();
    app.entry_from_edit->clear();
    app.entry_to_edit->clear();
}

// Registered first, so that it runs on a process that has not yet shown a large table.
void Memory(benchmark::State& state) {
    for (auto _ : state) {
        auto app = shown_window();
        const double start = bench::resident_mb();
        show_all_entries(*app);
        app->entry_apply_button->click();
        settle(*app);
        const double listed = bench::resident_mb();
        app->notebook->setCurrentWidget(app->reports_page);
        app->report_from_edit->clear();
        app->report_to_edit->clear();
        app->report_group_combo->set_text("Detailed");
        app->run_report_button->click();
        settle(*app);
        const double reported = bench::resident_mb();
        if (app->entries_tree->row_count() != ENTRIES || app->report_data.size() != ENTRIES)
            throw std::runtime_error("not every entry was shown");

        app->notebook->setCurrentWidget(app->entries_page);
        app->entry_week_radio->click();
        const QDate today = QDate::currentDate();
        app->report_from_edit->setText(QDate(today.year(), today.month(), 1).toString(Qt::ISODate));
        app->report_to_edit->setText(today.toString(Qt::ISODate));
        app->run_report_button->click();
        settle(*app);
        const double small = bench::resident_mb();

        state.counters["start_MB"] = start;
        state.counters["listed_above_start_MB"] = listed - start;
        state.counters["listed_and_reported_above_start_MB"] = reported - start;
        state.counters["small_again_above_start_MB"] = small - start;
        state.SetLabel(fmt::format("goal <= 100 MB above start: {}", bench::verdict(reported - start, 100)));
    }
}
BENCHMARK(Memory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Construction up to the first paint, as at start-up: the tabs' reads wait for that paint.
void StartToFirstPaint(benchmark::State& state) {
    TimeTrackerDB& db = data().db();
    bench::Samples cpu;
    for (auto _ : state) {
        const double start = bench::thread_cpu_ms();
        auto app = std::make_unique<TimeTrackerApp>(db, no_dialogs);
        app->show();
        QApplication::processEvents();
        cpu.add(bench::thread_cpu_ms() - start);
        state.PauseTiming();
        settle(*app);
        app.reset();
        state.ResumeTiming();
    }
    state.counters["least_cpu_ms"] = cpu.min();
}
BENCHMARK(StartToFirstPaint)->Unit(benchmark::kMillisecond);

// Every entry listed on the window's own thread, each time beside the bare SELECT of the same rows.
void ListAllEntries(benchmark::State& state) {
    auto app = shown_window();
    app->background_reads->set_entry_threshold(NEVER);
    show_all_entries(*app);
    TimeTrackerDB& db = data().db();
    bench::Samples list;
    bench::Samples floor;
    bench::Samples whole;
    for (auto _ : state) {
        double start = bench::thread_cpu_ms();
        benchmark::DoNotOptimize(bench::floor_read(db));
        floor.add(bench::thread_cpu_ms() - start);
        start = bench::thread_cpu_ms();
        const double start_process = bench::process_cpu_ms();
        app->refresh_entries();
        QApplication::processEvents();  // layout and paint of the visible rows
        list.add(bench::thread_cpu_ms() - start);
        // The rows shown before are freed on the reading thread meanwhile: the process's time counts it.
        settle(*app);
        whole.add(bench::process_cpu_ms() - start_process);
    }
    if (app->entries_tree->row_count() != ENTRIES) throw std::runtime_error("not every entry was listed");
    state.counters["floor_ms"] = floor.min();
    state.counters["list_ms"] = list.min();
    state.counters["x_floor"] = list.min() / floor.min();
    state.counters["x_floor_process"] = whole.min() / floor.min();
    state.SetLabel(fmt::format("goal x_floor <= 1.3: {}; x_floor of medians {:.2f}",
                               bench::verdict(list.min() / floor.min(), 1.3),
                               list.median() / floor.median()));
}
BENCHMARK(ListAllEntries)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The least processor time of the bare SELECT of every entry.
double floor_of_all() {
    static const double least = [] {
        bench::Samples floor;
        for (int i = 0; i < 5; ++i) {
            const double start = bench::thread_cpu_ms();
            bench::floor_read(data().db());
            floor.add(bench::thread_cpu_ms() - start);
        }
        return floor.min();
    }();
    return least;
}

// The same listing as the window does it on this data: on its reading thread, the window answering
// meanwhile. Process time (both threads), and how much of it fell on the window's thread.
void ListAllEntriesInBackground(benchmark::State& state) {
    auto app = shown_window();
    app->background_reads->set_entry_threshold(0);
    show_all_entries(*app);
    bench::Samples process;
    bench::Samples window_thread;
    bench::Samples wall;
    for (auto _ : state) {
        const double start_process = bench::process_cpu_ms();
        const double start_thread = bench::thread_cpu_ms();
        const double start_wall = bench::wall_ms();
        app->entry_apply_button->click();
        while (!app->background_reads->idle())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        process.add(bench::process_cpu_ms() - start_process);
        window_thread.add(bench::thread_cpu_ms() - start_thread);
        wall.add(bench::wall_ms() - start_wall);
        state.PauseTiming();
        settle(*app);
        state.ResumeTiming();
    }
    state.counters["process_cpu_ms"] = process.min();
    state.counters["window_thread_cpu_ms"] = window_thread.min();
    state.counters["wall_ms"] = wall.median();
    state.counters["x_floor_process"] = process.min() / floor_of_all();
}
BENCHMARK(ListAllEntriesInBackground)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void RefreshAll(benchmark::State& state) {
    auto app = shown_window();
    bench::Samples cpu;
    for (auto _ : state) {
        const double start = bench::process_cpu_ms();
        app->refresh_all();
        settle(*app);
        cpu.add(bench::process_cpu_ms() - start);
    }
    state.counters["least_cpu_ms"] = cpu.min();
    state.counters["entry_rows"] = app->entries_tree->row_count();
}
BENCHMARK(RefreshAll)->Unit(benchmark::kMillisecond);

// As the user sees it: the window shown on the Overview, and each refresh laid out and painted.
void RefreshAllShown(benchmark::State& state) {
    TimeTrackerApp app(data().db(), no_dialogs);
    bench::read_at_once(app);
    app.show();
    bench::deliver_all();
    for (auto _ : state) {
        app.refresh_all();
        bench::deliver_all();  // what the refresh posts: layouts, and the paint they ask for
    }
    state.counters["week_entries"] = static_cast<double>(
        data().db().query_entries({.date_from = monday_text(), .date_to = sunday_text()}).size());
}
BENCHMARK(RefreshAllShown)->Unit(benchmark::kMillisecond);

void WeekQuery(benchmark::State& state) {
    TimeTrackerDB& db = data().db();
    std::size_t rows = 0;
    week_query_seconds = mean_seconds(state, [&] {
        const auto result = db.query_entries({.date_from = monday_text(), .date_to = sunday_text()});
        rows = result.size();
        benchmark::DoNotOptimize(result.data());
    });
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(WeekQuery)->Unit(benchmark::kMillisecond);

// The Overview alone: the week's one read, its totals and chart series, and the recent entries;
// x_week_query is its mean time over that of the week's read alone.
void RefreshDashboard(benchmark::State& state) {
    TimeTrackerApp app(data().db(), no_dialogs);
    const double seconds = mean_seconds(state, [&] { app.refresh_dashboard(); });
    if (week_query_seconds > 0) state.counters["x_week_query"] = seconds / week_query_seconds;
}
BENCHMARK(RefreshDashboard)->Unit(benchmark::kMillisecond);

// The week chart drawn anew and painted, as after any change to the week's entries (a reload that
// changes nothing in the week leaves it as it is).
void WeekChartRedrawn(benchmark::State& state) {
    TimeTrackerApp app(data().db(), no_dialogs);
    app.show();
    bench::deliver_all();
    const std::vector<EntryRow> rows =
        data().db().query_entries({.date_from = monday_text(), .date_to = sunday_text()});
    const Day today = local_today();
    const WeekSeries week = week_series(rows, monday_of(today));
    WeekSeries changed = week;
    if (!changed.stacks.empty()) changed.stacks[0].seconds[0] += 60;
    bool flip = false;
    for (auto _ : state) {
        app.week_chart->set_week(flip ? week : changed, today);
        bench::deliver_all();
        flip = !flip;
    }
    state.counters["stacks"] = static_cast<double>(week.stacks.size());
}
BENCHMARK(WeekChartRedrawn)->Unit(benchmark::kMillisecond);

void RefreshEntriesYear(benchmark::State& state) {
    auto app = shown_window();
    app->background_reads->set_entry_threshold(NEVER);
    const int year = QDate::currentDate().year() - 1;
    app->entry_custom_radio->click();
    app->entry_from_edit->setText(QStringLiteral("%1-01-01").arg(year));
    app->entry_to_edit->setText(QStringLiteral("%1-12-31").arg(year));
    bench::Samples cpu;
    for (auto _ : state) {
        const double start = bench::thread_cpu_ms();
        app->refresh_entries();
        QApplication::processEvents();
        cpu.add(bench::thread_cpu_ms() - start);
    }
    state.counters["least_cpu_ms"] = cpu.min();
    state.counters["entry_rows"] = app->entries_tree->row_count();
}
BENCHMARK(RefreshEntriesYear)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvin

int main(int argc, char** argv) {
    // The data file is built before any timing.
    return quorvin::bench::run_qt_benchmarks(argc, argv, [] { quorvin::data(); });
}
