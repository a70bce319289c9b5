// The Reports tab on a data file of 100 000 entries: run_report over all dates (query, preparation, table,
// totals) against the store's query_entries alone, the same runs with the chart shown in the table's
// place, and the exports started from the tab.
//
// The window runs on Qt's offscreen platform, shown with the Reports tab in front so that filling the
// table (or drawing the chart) includes its layout and painting: every iteration delivers the events
// the run posts until none is left, and "paints" counts the paint events of the table's or the chart's
// viewport per iteration (1 when each run is painted in its own iteration). RunReport's "x_query"
// counter is its least processor time divided by that of query_entries over the same rows, measured in
// the same run (the goal for the Detailed run is <= 1.3); RunReportWithChart's "x_table" divides by
// RunReport of the same grouping, and DetailedTableThenChart's by the table's turn in the same loop (the
// goal for the chart is <= 1.1).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <QApplication>
#include <QChartView>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench_data.h"
#include "database/time_tracker_db.h"
#include "measure.h"
#include "platform/platform.h"
#include "qt_benchmark_main.h"
#include "ui/background_reads.h"
#include "ui/chart_data.h"
#include "ui/choice_list.h"
#include "ui/report_chart.h"
#include "ui/table_view.h"
#include "ui/time_tracker_app.h"
#include "window_support.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int ENTRIES = 100000;
constexpr std::string_view CATEGORIES[] = {"General", "Admin",   "Build",  "Design",  "Meetings", "Research",
                                           "Review",  "Support", "Travel", "Writing", "Testing",  "Planning"};

// Every save dialog answers with the same path; boxes are only counted.
class FixedDialogs final : public Dialogs {
public:
    QString path;
    int boxes = 0;
    void information(QWidget*, const QString&, const QString&) override { ++boxes; }
    void warning(QWidget*, const QString&, const QString&) override { ++boxes; }
    void error(QWidget*, const QString& title, const QString& text) override {
        throw std::runtime_error((title + ": " + text).toStdString());
    }
    bool ask_yes_no(QWidget*, const QString&, const QString&, const QuestionOptions&) override {
        return false;
    }
    int choose(QWidget*, const QString&, const QString&, const QStringList&, int, int escape) override {
        return escape;
    }
    std::optional<QString> open_file(QWidget*, const QString&, const FileDialogOptions&) override {
        return std::nullopt;
    }
    std::optional<QString> save_file(QWidget*, const QString&, const FileDialogOptions&) override {
        return path;
    }
};

class Fixture {
public:
    Fixture() {
        std::string pattern = (fs::temp_directory_path() / "quorvin-reports-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        setenv("LOCALAPPDATA", (folder_ / "local").c_str(), 1);
        db = std::make_unique<TimeTrackerDB>(folder_ / "data.db");
        bench::fill(*db, ENTRIES);
        app = std::make_unique<TimeTrackerApp>(*db, dialogs);
        bench::read_at_once(*app);
        app->report_from_edit->setText("");
        app->report_to_edit->setText("");
        app->notebook->setCurrentWidget(app->reports_page);
        app->show();
        bench::deliver_all();
    }
    ~Fixture() {
        app.reset();
        db.reset();
        fs::remove_all(folder_);
    }
    fs::path file(const char* name) const { return folder_ / name; }

    std::unique_ptr<TimeTrackerDB> db;
    FixedDialogs dialogs;
    std::unique_ptr<TimeTrackerApp> app;

private:
    fs::path folder_;
};

// Made on first use, and destroyed by main while the QApplication still exists.
std::unique_ptr<Fixture> the_fixture;

Fixture& fixture() {
    if (!the_fixture) the_fixture = std::make_unique<Fixture>();
    return *the_fixture;
}

// This thread's processor time: on a machine shared with other work it varies far less than the
// wall clock, and everything measured here runs on this one thread.
double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The page faults of this thread so far; each one on this virtual machine costs microseconds of system
// time, so a run that finds its memory given back pays for it again.
std::int64_t thread_faults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The mean wall time of the iterations of a benchmark, and the least processor time that one of them
// took: the fastest run is the one least disturbed by other work on the machine.
struct Times {
    double mean_wall = 0;
    double least_cpu = 0;
};

template <typename Body>
Times measure(benchmark::State& state, Body&& body) {
    Clock::duration wall{};
    double least_cpu = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double start_cpu = thread_seconds();
        body();
        const double cpu = thread_seconds() - start_cpu;
        wall += Clock::now() - start;
        least_cpu = runs == 0 ? cpu : std::min(least_cpu, cpu);
        ++runs;
    }
    return {std::chrono::duration<double>(wall).count() / static_cast<double>(runs), least_cpu};
}

QWidget* table_viewport(TimeTrackerApp& app) {
    return app.report_tree->view()->viewport();
}

QWidget* chart_viewport(TimeTrackerApp& app) {
    return app.report_chart->view()->viewport();
}

// Counts the paint events of `viewport` from here on; set_paints gives them per iteration.
void count_paints(const QWidget* viewport) {
    bench::event_count().painted = viewport;
    bench::event_count().paints = 0;
}

void set_paints(benchmark::State& state) {
    state.counters["paints"] =
        static_cast<double>(bench::event_count().paints) /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

Times query_times;
std::map<std::string, Times> table_times;  // RunReport by grouping

// x_query: least processor time against that of query_entries; x_query_wall: the mean wall times.
void set_ratios(benchmark::State& state, const Times& times) {
    state.counters["least_cpu_ms"] = times.least_cpu * 1e3;
    if (query_times.mean_wall <= 0 || query_times.least_cpu <= 0) return;
    state.counters["x_query"] = times.least_cpu / query_times.least_cpu;
    state.counters["x_query_wall"] = times.mean_wall / query_times.mean_wall;
}

void QueryEntries(benchmark::State& state) {
    TimeTrackerDB& db = *fixture().db;
    std::size_t rows = 0;
    query_times = measure(state, [&] {
        auto result = db.query_entries({});
        rows = result.size();
        benchmark::DoNotOptimize(result.data());
    });
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["least_cpu_ms"] = query_times.least_cpu * 1e3;
}
BENCHMARK(QueryEntries)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void RunReport(benchmark::State& state, const char* group_by) {
    Fixture& f = fixture();
    f.app->report_group_combo->set_text(group_by);
    bench::deliver_all();
    count_paints(table_viewport(*f.app));
    const Times times = measure(state, [&] {
        f.app->run_report();
        bench::deliver_all();  // layout and paint of the visible rows
    });
    set_paints(state);
    table_times[group_by] = times;
    state.counters["rows"] = static_cast<double>(f.app->report_data.size());
    set_ratios(state, times);
    if (std::string_view(group_by) == "Detailed" && query_times.least_cpu > 0) {
        state.SetLabel(fmt::format("goal x_query <= 1.3: {}",
                                   bench::verdict(times.least_cpu / query_times.least_cpu, 1.3)));
    }
}
BENCHMARK_CAPTURE(RunReport, Detailed, "Detailed")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(RunReport, Project, "Project")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(RunReport, Date, "Date")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(RunReport, Category, "Category")->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same runs with "Chart" on: the chart in the table's place is drawn and painted after each run.
void RunReportWithChart(benchmark::State& state, const char* group_by) {
    Fixture& f = fixture();
    f.app->report_group_combo->set_text(group_by);
    f.app->chart_button->setChecked(true);
    bench::deliver_all();
    count_paints(chart_viewport(*f.app));
    const Times times = measure(state, [&] {
        f.app->run_report();
        bench::deliver_all();  // layout and paint of the chart
    });
    set_paints(state);
    f.app->chart_button->setChecked(false);
    bench::deliver_all();
    state.counters["rows"] = static_cast<double>(f.app->report_data.size());
    set_ratios(state, times);
    const auto table = table_times.find(group_by);
    if (table != table_times.end() && table->second.least_cpu > 0)
        state.counters["x_table"] = times.least_cpu / table->second.least_cpu;
}
BENCHMARK_CAPTURE(RunReportWithChart, Detailed, "Detailed")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(RunReportWithChart, Project, "Project")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(RunReportWithChart, Date, "Date")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(RunReportWithChart, Category, "Category")->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The detailed run of all dates with the table, then with the chart, taking turns in each iteration,
// so that both meet the same load on a shared machine: x_table is the chart's least processor time over
// the table's, x_table_median the ratio of the medians; "paints" counts the paint events of the view
// shown in each turn, per turn. SameChart: the chart shows the same report before its run, as after
// running a report again, so its run only changes what changed. Redrawn: the chart shows the report by
// project before its run (untimed), so its run draws the columns anew, as after a change of grouping.
void DetailedTableThenChart(benchmark::State& state, bool redrawn) {
    Fixture& f = fixture();
    f.app->report_group_combo->set_text("Project");
    f.app->run_report();
    const std::vector<ReportRow> by_project = f.app->report_data;
    f.app->report_group_combo->set_text("Detailed");
    bench::Samples cpu[2];
    std::int64_t paints = 0;
    for (auto _ : state) {
        for (const bool chart : {false, true}) {
            if (chart && redrawn) f.app->report_chart->set_report(by_project, "Project");
            f.app->chart_button->setChecked(chart);
            bench::deliver_all();
            count_paints(chart ? chart_viewport(*f.app) : table_viewport(*f.app));
            const double start = thread_seconds();
            f.app->run_report();
            bench::deliver_all();
            cpu[chart].add(thread_seconds() - start);
            paints += bench::event_count().paints;
        }
    }
    f.app->chart_button->setChecked(false);
    bench::deliver_all();
    const double least[2] = {cpu[0].min(), cpu[1].min()};
    state.counters["table_ms"] = least[0] * 1e3;
    state.counters["chart_ms"] = least[1] * 1e3;
    state.counters["x_table"] = least[1] / least[0];
    state.counters["x_table_median"] = cpu[1].median() / cpu[0].median();
    state.counters["paints"] = static_cast<double>(paints) / static_cast<double>(2 * state.iterations());
    state.SetLabel(fmt::format("goal x_table <= 1.1: {}", bench::verdict(least[1] / least[0], 1.1)));
}
BENCHMARK_CAPTURE(DetailedTableThenChart, SameChart, false)->Unit(benchmark::kMillisecond)->Iterations(16);
BENCHMARK_CAPTURE(DetailedTableThenChart, Redrawn, true)->Unit(benchmark::kMillisecond)->Iterations(16);

// The detailed run of all dates and query_entries of the same rows taking turns in each iteration, so
// that both meet the same load on a shared machine and the same heap: each turn starts once the window
// has given the memory of its previous report back (untimed), as a run does after any other in the
// window. RunReport and QueryEntries above each repeat in a loop of their own minutes apart: the query
// reuses the heap it has just freed, while each run finds the previous report's pages given back. x_query
// is the run's least processor time over the query's, x_query_median the ratio of the medians;
// faults_query and faults_run count each turn's page faults, per turn.
void DetailedAgainstQuery(benchmark::State& state) {
    Fixture& f = fixture();
    f.app->report_group_combo->set_text("Detailed");
    f.app->chart_button->setChecked(false);
    bench::deliver_all();
    bench::Samples cpu[2];
    std::int64_t faults[2] = {0, 0};
    for (auto _ : state) {
        for (const bool run : {false, true}) {
            while (!f.app->background_reads->settled())
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            platform::release_free_memory();
            const std::int64_t faults_before = thread_faults();
            const double start = thread_seconds();
            if (run) {
                f.app->run_report();
                bench::deliver_all();
            } else {
                const std::vector<EntryRow> rows = f.db->query_entries({});
                benchmark::DoNotOptimize(rows.data());
            }
            cpu[run].add(thread_seconds() - start);
            faults[run] += thread_faults() - faults_before;
        }
    }
    const double least[2] = {cpu[0].min(), cpu[1].min()};
    const auto turns = static_cast<double>(state.iterations());
    state.counters["query_ms"] = least[0] * 1e3;
    state.counters["run_ms"] = least[1] * 1e3;
    state.counters["x_query"] = least[1] / least[0];
    state.counters["x_query_median"] = cpu[1].median() / cpu[0].median();
    state.counters["faults_query"] = static_cast<double>(faults[0]) / turns;
    state.counters["faults_run"] = static_cast<double>(faults[1]) / turns;
    state.counters["rows"] = static_cast<double>(f.app->report_data.size());
    state.SetLabel(fmt::format("goal x_query <= 1.3: {}", bench::verdict(least[1] / least[0], 1.3)));
}
BENCHMARK(DetailedAgainstQuery)->Unit(benchmark::kMillisecond)->Iterations(16);

// Adding up the detailed report of every entry for the chart, which each run does whether the chart
// is shown or not.
void ChartSeriesDetailed(benchmark::State& state) {
    Fixture& f = fixture();
    f.app->report_group_combo->set_text("Detailed");
    f.app->run_report();
    set_ratios(state, measure(state, [&] {
                   benchmark::DoNotOptimize(report_series(f.app->report_data, "Detailed").bars.size());
               }));
}
BENCHMARK(ChartSeriesDetailed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What a second report changes in the chart of the detailed report of all dates.
enum class Change {
    values,  // the same days, one more hour on the newest: new figures under the same labels
    labels,  // the last 300 days of the data only: other columns
    shape,   // the report grouped by project: bars in place of columns
};

// The chart of the detailed report of all dates added up, drawn and painted without the run, taking
// turns with a second report that changes it.
void ReportChartRedrawn(benchmark::State& state, Change change) {
    Fixture& f = fixture();
    f.app->report_group_combo->set_text("Detailed");
    f.app->run_report();
    const std::vector<ReportRow> all = f.app->report_data;
    std::vector<ReportRow> other = all;
    QString other_group = QStringLiteral("Detailed");
    if (change == Change::values) {
        other.front().seconds += 3600;
    } else {
        if (change == Change::labels) {
            const Day since = bench::END_OF_2024 - std::chrono::days(300);  // the data's last 300 days
            f.app->report_from_edit->setText(QString::fromStdString(day_text(since)));
        } else {
            other_group = QStringLiteral("Project");
            f.app->report_group_combo->set_text(other_group);
        }
        f.app->run_report();
        other = f.app->report_data;
        if (other.empty()) throw std::runtime_error("the second report has no rows");
        f.app->report_from_edit->setText("");
        f.app->report_group_combo->set_text("Detailed");
    }
    f.app->report_chart->set_report(all, "Detailed");
    f.app->chart_button->setChecked(true);
    bench::deliver_all();
    count_paints(chart_viewport(*f.app));
    bool turn = false;
    set_ratios(state, measure(state, [&] {
                   turn = !turn;
                   if (turn) {
                       f.app->report_chart->set_report(other, other_group);
                   } else {
                       f.app->report_chart->set_report(all, "Detailed");
                   }
                   bench::deliver_all();
               }));
    set_paints(state);
    state.counters["columns"] = static_cast<double>(f.app->report_chart->series().bars.size());
    f.app->chart_button->setChecked(false);
    bench::deliver_all();
}
BENCHMARK_CAPTURE(ReportChartRedrawn, Values, Change::values)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(ReportChartRedrawn, Labels, Change::labels)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(ReportChartRedrawn, Shape, Change::shape)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Two of the steps of a detailed run on their own, to see where its time goes.
void Totals(benchmark::State& state) {
    TimeTrackerDB& db = *fixture().db;
    set_ratios(state, measure(state, [&] { benchmark::DoNotOptimize(db.totals({}).entry_count); }));
}
BENCHMARK(Totals)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void PrepareDetailed(benchmark::State& state) {
    const std::vector<EntryRow> rows = fixture().db->query_entries({});
    set_ratios(state, measure(state, [&] { benchmark::DoNotOptimize(prepare_report(rows).size()); }));
}
BENCHMARK(PrepareDetailed)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The exports of the detailed report of all 100 000 entries, from the button's handler to the file.
void Export(benchmark::State& state, bool pdf) {
    Fixture& f = fixture();
    f.app->report_group_combo->set_text("Detailed");
    f.app->run_report();
    f.dialogs.path = QString::fromStdString(f.file(pdf ? "report.pdf" : "report.csv").string());
    for (auto _ : state) {
        if (pdf) {
            f.app->export_report_pdf();
        } else {
            f.app->export_report_csv();
        }
    }
    state.counters["rows"] = static_cast<double>(f.app->report_data.size());
    state.counters["MB"] =
        static_cast<double>(fs::file_size(f.file(pdf ? "report.pdf" : "report.csv"))) / 1e6;
}
BENCHMARK_CAPTURE(Export, Csv, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Export, Pdf, true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvin

int main(int argc, char** argv) {
    return quorvin::bench::run_qt_benchmarks(argc, argv, {}, [] { quorvin::the_fixture.reset(); });
}
