// What the benchmarks of the main window share: boxes that must not appear, and reads made at once.
#pragma once

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QEventLoop>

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

}  // namespace quorvin::bench
