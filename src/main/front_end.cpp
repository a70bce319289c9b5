// The front ends behind start-up: the process's one QApplication, the windows, and the start-failure box.
#include "main/front_end.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

#include <QApplication>
#include <QObject>
#include <QTimer>

#include "database/time_tracker_db.h"
#include "platform/platform.h"
#include "quick_actions/quick_start.h"
#include "quick_actions/quick_stop.h"
#include "ui/app_icon.h"
#include "ui/dialogs.h"
#include "ui/guarded_application.h"
#include "ui/qt_text.h"
#include "ui/time_tracker_app.h"

namespace quorvin {

namespace {

constexpr int SMOKE_TEST_MS = 1200;

// Only a failed start and an invalid command line may write to standard error, so Qt's own
// diagnostics (missing runtime folders, platform notes) are dropped; a fatal one still shows.
void qt_message(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The QApplication this file created, if any. It is created only when a window or a box is about
// to be shown, and it stays alive while a failed start still has its box to show.
std::unique_ptr<GuardedApplication>& owned_application() {
    static std::unique_ptr<GuardedApplication> application;
    return application;
}

// The process's QApplication, created on first need; nullptr when there is no display.
QApplication* application() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    // Without a display that answers, constructing a QApplication aborts the process.
    if (platform::display_error()) return nullptr;
    static int argc = 1;
    static char name[] = "quorvin-time-tracker";
    static char* argv[] = {name, nullptr};
    qInstallMessageHandler(qt_message);
    owned_application() = std::make_unique<GuardedApplication>(argc, argv);
    apply_desktop_identity();
    return owned_application().get();
}

int run_main_window(TimeTrackerDB& db, bool smoke_test) {
    // The tabs behind the Overview are built when they are first shown: a quicker start, with less memory.
    auto* window = new TimeTrackerApp(db, qt_dialogs(), TimeTrackerApp::TabBuilding::when_shown);
    // The window deletes itself in on_close; its end is the end of the loop.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
    if (smoke_test) {
        window->hide();
        QTimer::singleShot(SMOKE_TEST_MS, window, &TimeTrackerApp::on_close);
    } else {
        window->show();
    }
    QApplication::exec();
    return 0;
}

}  // namespace

int start_front_end(TimeTrackerDB& db, const RunOptions& options) {
    if (application() == nullptr) {
        throw std::runtime_error(
            platform::display_error().value_or("No display is available for the window."));
    }
    int status = 0;
    if (options.quick_start) {
        status = run_quick_start(db, options.context);
    } else if (options.quick_stop) {
        status = run_quick_stop(db);
    } else {
        status = run_main_window(db, options.smoke_test);
    }
    // Past this point no box is needed.
    owned_application().reset();
    return status;
}

bool show_start_failure_box(const std::string& error) {
    return show_start_failure_box_via(error, qt_dialogs());
}

bool show_start_failure_box_via(const std::string& error, Dialogs& dialogs) {
    if (application() == nullptr) return false;
    dialogs.error(nullptr, qs(START_FAILURE_TITLE), qs(start_failure_text(error)));
    owned_application().reset();
    return true;
}

}  // namespace quorvin
