// Filling the tabs' table view: 100 000 entry rows in one model reset, shown in a sized view. Sorting
// entries by a text column in the user's language, beside the floor of sorting the same texts by bytes.
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTableView>

#include "qt_benchmark_main.h"
#include "ui/entry_table_model.h"
#include "ui/table_view.h"
#include "ui/text_collator.h"

namespace {

// Builds `count` rows whose only difference is the first value, the number i + 1; the eight texts
// after it match the eight columns of BM_FillTable in order, so a fill times the reset and the
// paint rather than varied text.
std::vector<quorvin::TableRow> entry_rows(int count) {
    std::vector<quorvin::TableRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        rows.push_back({QString::number(i + 1),
                        {"2024-05-06", "Acme Ltd", "M-1042", "Drafting", "1.50", "Yes", "Measured/manual",
                         "Share purchase agreement, second draft"}});
    }
    return rows;
}

// The argument is the row count, 1000 or 100000; the view is built, sized and shown once before
// the loop, so its first show is not timed.
void BM_FillTable(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    quorvin::TableView table({{"date", "Date", 90},
                              {"project", "Project", 220},
                              {"reference", "Reference", 145},
                              {"category", "Category", 130},
                              {"hours", "Hours", 70},
                              {"billable", "Billable", 70},
                              {"reconstructed", "Source", 105},
                              {"notes", "Notes", 350}});
    table.resize(1150, 500);
    table.show();
    QApplication::processEvents();
    for (auto _ : state) {
        // Making the rows is left out of the timing, and a fresh vector is needed each time
        // because set_rows takes the rows by move.
        state.PauseTiming();
        std::vector<quorvin::TableRow> rows = entry_rows(count);
        state.ResumeTiming();
        table.set_rows(std::move(rows));
        QApplication::processEvents();  // layout and paint of the visible rows
        benchmark::DoNotOptimize(table.row_count());
    }
    // Items are iterations times rows, so the report reads as rows per second.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FillTable)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Project names as a practice has them: accents, case, figures, shared beginnings.
std::vector<quorvin::EntryRow> named_entries(int count) {
    const char* names[] = {"Acme Ltd",         "acme holdings", "Äpfel & Birnen GmbH",
                           "Birch & Partners", "Cobalt Mining", "Émile Durand",
                           "Eli Lilly",        "Kyoto Works",   "Northwind 12",
                           "Northwind 2",      "Zoë Ball",      "zeta"};
    std::vector<quorvin::EntryRow> rows(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        quorvin::EntryRow& row = rows[static_cast<std::size_t>(i)];
        row.id = i + 1;
        row.entry_date = "2024-05-06";
        // A name is one of the twelve above plus i % 997, and 12 and 997 share no factor, so a
        // name repeats only every 11 964 rows; row 13, for example, gets "acme holdings 13". Only
        // the id, date and project name are set.
        row.project_name = std::string(names[i % 12]) + " " + std::to_string(i % 997);
    }
    return rows;
}

// Column 1 is the project, the column BM_SortEntriesByProject sorts by.
const std::vector<quorvin::TableColumn> ENTRY_COLUMNS = {{"date", "Date", 90}, {"project", "Project", 220}};

void BM_SortEntriesByProject(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    quorvin::EntryTableModel model(ENTRY_COLUMNS);
    model.set_rows(named_entries(count));
    quorvin::user_text_collator();  // made once, before timing
    for (auto _ : state) {
        // Both calls fall inside the timing, so the figure includes the call with column -1 that
        // comes between one sort by project and the next.
        model.sort(1, Qt::AscendingOrder);
        model.sort(-1);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SortEntriesByProject)->Arg(100000)->Unit(benchmark::kMillisecond);

// The floor: the same names' order by their bytes.
void BM_SortNamesByBytes(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<quorvin::EntryRow> rows = named_entries(count);
    // The order is allocated once; iota resets it to 0, 1, 2, … at the start of each iteration, so
    // no sort is handed the last one's result.
    std::vector<int> order(static_cast<std::size_t>(count));
    for (auto _ : state) {
        std::iota(order.begin(), order.end(), 0);
        // Plain byte comparison of the names: "Zoë Ball" comes before "acme holdings" because
        // capital letters have lower byte values than small ones.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return rows[static_cast<std::size_t>(a)].project_name.view() <
                   rows[static_cast<std::size_t>(b)].project_name.view();
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SortNamesByBytes)->Arg(100000)->Unit(benchmark::kMillisecond);

// What collating at every comparison (instead of once per row) would cost.
void BM_SortNamesByCollatingEachComparison(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<quorvin::EntryRow> rows = named_entries(count);
    // The collator is fetched before the loop, so making it is not timed; inside, each comparison
    // collates both names afresh.
    const quorvin::TextCollator& collator = quorvin::user_text_collator();
    std::vector<int> order(static_cast<std::size_t>(count));
    for (auto _ : state) {
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return collator.less(rows[static_cast<std::size_t>(a)].project_name.view(),
                                 rows[static_cast<std::size_t>(b)].project_name.view());
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SortNamesByCollatingEachComparison)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return quorvin::bench::run_qt_benchmarks(argc, argv);
}
