// The real main window, offscreen, on a decade of data: construction with the first refresh,
// refresh_all as after start (Week view, the current month's report), also with the window shown and
// the Overview's week chart painted, refresh_dashboard alone against the week's read, the week chart
// drawn anew, and a whole year listed. Reads are made at once (see read_at_once).
//
// The data file (100 000 entries over the ten years up to today, 50 projects in five currencies)
// is built once per run in a temporary folder.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QRadioButton>

#include "bench_data.h"
#include "database/time_tracker_db.h"
#include "qt_benchmark_main.h"
#include "ui/background_reads.h"
#include "ui/chart_data.h"
#include "ui/dialogs.h"
#include "ui/table_view.h"
#include "ui/time_tracker_app.h"
#include "ui/week_chart.h"

namespace quorvin {
namespace {

constexpr int ENTRIES = 100000;
constexpr std::string_view CATEGORIES[] = {"General", "Admin",   "Build",  "Design",  "Meetings", "Research",
                                           "Review",  "Support", "Travel", "Writing", "Testing",  "Planning"};

// Boxes would block a benchmark; none is expected, so any one is counted as a failure.
class NoDialogs final : public Dialogs {
public:
    void information(QWidget*, const QString&, const QString&) override { fail(); }
    void warning(QWidget*, const QString&, const QString&) override { fail(); }
    void error(QWidget*, const QString&, const QString&) override { fail(); }
    bool ask_yes_no(QWidget*, const QString&, const QString&, const QuestionOptions&) override {
        fail();
        return false;
    }
    int choose(QWidget*, const QString&, const QString&, const QStringList&, int, int) override {
        fail();
        return -1;
    }
    std::optional<QString> open_file(QWidget*, const QString&, const FileDialogOptions&) override {
        fail();
        return std::nullopt;
    }
    std::optional<QString> save_file(QWidget*, const QString&, const FileDialogOptions&) override {
        fail();
        return std::nullopt;
    }

private:
    [[noreturn]] static void fail() { throw std::runtime_error("unexpected box during the benchmark"); }
};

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

NoDialogs no_dialogs;

// A window whose reads are made at once, as below the size where they go to the reading thread, so
// that an iteration measures the reads and not only their hand-over to that thread. The reads the
// constructor handed over are waited for first.
void read_at_once(TimeTrackerApp& app) {
    app.background_reads->release();  // the window holds them until it is first shown
    while (!app.background_reads->idle())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    app.background_reads->set_entry_threshold(std::numeric_limits<std::int64_t>::max());
}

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

void ConstructAndFirstRefresh(benchmark::State& state) {
    TimeTrackerDB& db = data().db();
    for (auto _ : state) {
        auto app = std::make_unique<TimeTrackerApp>(db, no_dialogs);
        benchmark::DoNotOptimize(app->entries_tree->row_count());
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(ConstructAndFirstRefresh)->Unit(benchmark::kMillisecond);

void RefreshAll(benchmark::State& state) {
    TimeTrackerApp app(data().db(), no_dialogs);
    read_at_once(app);
    for (auto _ : state) {
        app.refresh_all();
        benchmark::DoNotOptimize(app.entries_tree->row_count());
    }
    state.counters["entry_rows"] = app.entries_tree->row_count();
}
BENCHMARK(RefreshAll)->Unit(benchmark::kMillisecond);

// As the user sees it: the window shown on the Overview, and each refresh laid out and painted.
void RefreshAllShown(benchmark::State& state) {
    TimeTrackerApp app(data().db(), no_dialogs);
    read_at_once(app);
    app.show();
    QApplication::processEvents();
    for (auto _ : state) {
        app.refresh_all();
        QApplication::processEvents();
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
    QApplication::processEvents();
    const std::vector<EntryRow> rows =
        data().db().query_entries({.date_from = monday_text(), .date_to = sunday_text()});
    const Day today = local_today();
    const WeekSeries week = week_series(rows, monday_of(today));
    WeekSeries changed = week;
    if (!changed.stacks.empty()) changed.stacks[0].seconds[0] += 60;
    bool flip = false;
    for (auto _ : state) {
        app.week_chart->set_week(flip ? week : changed, today);
        QApplication::processEvents();
        flip = !flip;
    }
    state.counters["stacks"] = static_cast<double>(week.stacks.size());
}
BENCHMARK(WeekChartRedrawn)->Unit(benchmark::kMillisecond);

void RefreshEntriesYear(benchmark::State& state) {
    TimeTrackerApp app(data().db(), no_dialogs);
    read_at_once(app);
    const int year = QDate::currentDate().year() - 1;
    app.entry_custom_radio->click();
    app.entry_from_edit->setText(QStringLiteral("%1-01-01").arg(year));
    app.entry_to_edit->setText(QStringLiteral("%1-12-31").arg(year));
    for (auto _ : state) {
        app.refresh_entries();
        benchmark::DoNotOptimize(app.entries_tree->row_count());
    }
    state.counters["entry_rows"] = app.entries_tree->row_count();
}
BENCHMARK(RefreshEntriesYear)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvin

int main(int argc, char** argv) {
    // The data file is built before any timing.
    return quorvin::bench::run_qt_benchmarks(argc, argv, [] { quorvin::data(); });
}
