// What the benchmarks of the main window share: boxes that must not appear, and reads made at once.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>

#include "ui/background_reads.h"
#include "ui/dialogs.h"
#include "ui/time_tracker_app.h"

namespace quorvin::bench {

// Boxes would block a benchmark; none is expected, so any one fails it, naming its text. A benchmark
// that expects some answers them in a class of its own made from this one.
class NoDialogs : public Dialogs {
public:
    void information(QWidget*, const QString&, const QString& text) override { fail(text); }
    void warning(QWidget*, const QString&, const QString& text) override { fail(text); }
    void error(QWidget*, const QString&, const QString& text) override { fail(text); }
    bool ask_yes_no(QWidget*, const QString&, const QString& text, const QuestionOptions&) override {
        fail(text);
    }
    int choose(QWidget*, const QString&, const QString& text, const QStringList&, int, int) override {
        fail(text);
    }
    std::optional<QString> open_file(QWidget*, const QString&, const FileDialogOptions&) override {
        fail("open file");
    }
    std::optional<QString> save_file(QWidget*, const QString&, const FileDialogOptions&) override {
        fail("save file");
    }

protected:
    [[noreturn]] static void fail(const QString& text) {
        throw std::runtime_error("unexpected box during the benchmark: " + text.toStdString());
    }
};

// Makes the window's reads at once, as below the size where they go to the reading thread, so that an
// iteration measures the reads and not only their hand-over to that thread. The reads the constructor
// handed over are waited for first.
inline void read_at_once(TimeTrackerApp& app) {
    app.background_reads->release();  // the window holds them until it is first shown
    while (!app.background_reads->idle())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    app.background_reads->set_entry_threshold(std::numeric_limits<std::int64_t>::max());
}

// Counts the events the application delivers, and the paint events of one widget when given.
class EventCount final : public QObject {
public:
    std::int64_t events = 0;
    std::int64_t paints = 0;
    const QObject* painted = nullptr;

    EventCount() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* target, QEvent* event) override {
        ++events;
        if (target == painted && event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

inline EventCount& event_count() {
    static EventCount* const count = new EventCount;  // parentless, lives as long as the application
    return *count;
}

// Delivers the events waiting and those they post in turn, until a round delivers none: a change that
// lays out, and the layout that asks for a paint, are done and painted when it returns. One call to
// processEvents leaves what the first events post for the next one, so the paint of a run would be
// counted in the iteration after it, or in none.
inline void deliver_all() {
    EventCount& count = event_count();
    for (int round = 0; round < 100; ++round) {
        const std::int64_t before = count.events;
        QApplication::processEvents();
        if (count.events == before) break;
    }
}

}  // namespace quorvin::bench
