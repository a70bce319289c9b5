// Filling the tabs' table view: 100 000 entry rows in one model reset, shown in a sized view.
#include <vector>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTableView>

#include "qt_benchmark_main.h"
#include "ui/table_view.h"

namespace {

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
        state.PauseTiming();
        std::vector<quorvin::TableRow> rows = entry_rows(count);
        state.ResumeTiming();
        table.set_rows(std::move(rows));
        QApplication::processEvents();  // layout and paint of the visible rows
        benchmark::DoNotOptimize(table.row_count());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FillTable)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return quorvin::bench::run_qt_benchmarks(argc, argv);
}
