// How long the window's event loop is kept from answering input while the Time entries tab lists
// 1 000 000 entries (the kept data file of bench_data.h, built on first use).
//
// A timer ticks every 5 ms on the window's thread all along. Between two ticks the loop did one piece
// of work; the longest such piece is the longest time input would have waited. It is given as the
// window thread's processor time (what the window itself does; a machine shared with other work only
// adds waiting for a processor to that) and as wall time. Each round lists every entry after a small
// range, then again over the million rows shown, then the small range over them.
//
// Usage: event_loop_bench [--rounds N] [--entries N]      goal: longest block <= 100 ms
#include <fmt/format.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include "bench_data.h"
#include "measure.h"
#include "ui/background_reads.h"
#include "ui/dialogs.h"
#include "ui/table_view.h"
#include "ui/time_tracker_app.h"
#include "window_support.h"

namespace quorvin::bench {
namespace {

constexpr int TICK_MS = 5;

struct Blocks {
    double longest_cpu_ms = 0;
    double longest_wall_ms = 0;
    double total_wall_ms = 0;
    double window_cpu_ms = 0;
};

// Runs `start`, then the event loop until the window's reads are done and freed, timing every tick.
template <typename Start>
Blocks watch(TimeTrackerApp& app, Start&& start) {
    Blocks blocks;
    QEventLoop loop;
    QTimer ticker;
    ticker.setInterval(TICK_MS);
    double last_wall = wall_ms();
    double last_cpu = thread_cpu_ms();
    const double first_wall = last_wall;
    const double first_cpu = last_cpu;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now_wall = wall_ms();
        const double now_cpu = thread_cpu_ms();
        blocks.longest_wall_ms = std::max(blocks.longest_wall_ms, now_wall - last_wall - TICK_MS);
        blocks.longest_cpu_ms = std::max(blocks.longest_cpu_ms, now_cpu - last_cpu);
        last_wall = now_wall;
        last_cpu = now_cpu;
        if (app.background_reads->settled()) loop.quit();
    });
    ticker.start();
    QTimer::singleShot(0, [&] {
        // The click itself is a piece of the loop's work like any other.
        start();
    });
    loop.exec();
    blocks.total_wall_ms = wall_ms() - first_wall;
    blocks.window_cpu_ms = thread_cpu_ms() - first_cpu;
    return blocks;
}

int run(int rounds, int entries) {
    NoDialogs dialogs;
    TimeTrackerDB db(data_file(entries));
    TimeTrackerApp app(db, dialogs);
    if (!app.background_reads->wanted(db)) throw std::runtime_error("the data file is too small");
    app.show();
    watch(app, [] {});
    app.notebook->setCurrentWidget(app.entries_page);
    app.entry_custom_radio->click();

    const auto all = [&] {
        app.entry_from_edit->clear();
        app.entry_to_edit->clear();
        app.entry_apply_button->click();
    };
    const auto small = [&] {
        app.entry_from_edit->setText("2020-06-01");
        app.entry_to_edit->setText("2020-06-30");
        app.entry_apply_button->click();
    };
    fmt::print(
        "{} entries, {} rounds; longest block of the event loop in ms (window thread CPU / wall), "
        "the listing's wall ms and window thread CPU ms\n",
        entries, rounds);
    Samples cpu;
    Samples wall;
    for (int round = 0; round < rounds; ++round) {
        watch(app, small);
        const Blocks first = watch(app, all);
        if (app.entries_tree->row_count() != entries) throw std::runtime_error("not every entry was listed");
        const Blocks again = watch(app, all);
        const Blocks back = watch(app, small);
        for (const auto& [label, blocks] :
             {std::pair{"all after a month", first}, {"all over all", again}, {"a month over all", back}}) {
            fmt::print("round {} {:<18} block {:7.1f} / {:7.1f}   listing {:8.1f} wall, {:7.1f} window CPU\n",
                       round + 1, label, blocks.longest_cpu_ms, blocks.longest_wall_ms, blocks.total_wall_ms,
                       blocks.window_cpu_ms);
            cpu.add(blocks.longest_cpu_ms);
            wall.add(blocks.longest_wall_ms);
        }
        std::fflush(stdout);
    }
    fmt::print("longest block, window thread CPU ms: {}   wall ms: {}\n", cpu.text(), wall.text());
    fmt::print("goal: the longest block <= 100 ms (window thread CPU): {}\n", verdict(cpu.max(), 100));
    return 0;
}

}  // namespace
}  // namespace quorvin::bench

int main(int argc, char** argv) {
    int rounds = 3;
    int entries = 1000000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc) {
            entries = std::max(1, std::atoi(argv[++i]));
        } else {
            fmt::print(stderr, "usage: event_loop_bench [--rounds N] [--entries N]\n");
            return 2;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    return quorvin::bench::run(rounds, entries);
}
