// Shows one view of the main window for scripts/screenshots: a tab with its data, or the entry
// dialog over the window, at a given size. Not a test; it runs until it is killed.
// Usage: ui_screens_driver DATA_FILE VIEW WIDTH HEIGHT, where VIEW is one of
//   overview, entries, projects, reports, settings  that tab
//   focus-recent, focus-start  the Overview with the keyboard focus in the recent table or on "Start timer"
//   entry-new, entry-edit  the entry dialog over the window
//   status-menu  the status icon's menu, opened near the top right corner of the screen
//   idle         the idle question, as after twenty minutes without input with a timer running
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "database/time_tracker_db.h"
#include "ui/entry_dialog.h"
#include "ui/status_icon.h"
#include "ui/table_view.h"
#include "ui/time_tracker_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 5) {
        std::cerr << "usage: ui_screens_driver DATA_FILE "
                     "overview|entries|projects|reports|settings|focus-recent|focus-start|"
                     "entry-new|entry-edit|status-menu|idle WIDTH HEIGHT\n";
        return 2;
    }
    const std::string view = argv[2];
    const QSize size(std::atoi(argv[3]), std::atoi(argv[4]));
    quorvin::TimeTrackerDB db(argv[1]);
    auto* app = new quorvin::TimeTrackerApp(db);
    const bool dialog = view.rfind("entry-", 0) == 0;
    app->resize(dialog ? QSize(1180, 790) : size);
    const std::string tabs[] = {"overview", "entries", "projects", "reports", "settings"};
    for (int index = 0; index < 5; ++index) {
        if (view == tabs[index]) app->notebook->setCurrentIndex(index);
    }
    if (view == "entries" || dialog) {
        app->notebook->setCurrentIndex(1);
        // The Week view as after start, its second row selected.
        const auto& rows = app->entries_tree->model()->rows();
        if (rows.size() > 1) app->entries_tree->select_key(rows[1].key);
    }
    app->show();
    if (view.rfind("focus-", 0) == 0) {
        QTimer::singleShot(300, app, [app, view] {
            app->activateWindow();
            QWidget* target = view == "focus-recent" ? static_cast<QWidget*>(app->recent_tree->view())
                                                     : static_cast<QWidget*>(app->timer_button);
            target->setFocus(Qt::TabFocusReason);
        });
    }
    if (dialog) {
        QTimer::singleShot(300, app, [&db, app, view, size] {
            std::optional<std::int64_t> id;
            if (view == "entry-edit") {
                // A reconstructed entry when there is one, to show that box as well.
                for (const quorvin::EntryRow& row : db.recent_entries(quorvin::TimeTrackerApp::RECENT_ROWS)) {
                    if (!id || row.reconstructed == 1) id = row.id;
                    if (row.reconstructed == 1) break;
                }
            }
            auto* entry_dialog = new quorvin::EntryDialog(app, db, quorvin::qt_dialogs(), id);
            entry_dialog->resize(size);
            entry_dialog->open();
        });
    }
    if (view == "status-menu") {
        QTimer::singleShot(300, app, [app] {
            app->_tick();
            QMenu* menu = app->status_icon->menu();
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            menu->popup(QPoint(screen.right() - menu->sizeHint().width() - 40, 30));
        });
    }
    if (view == "idle") {
        app->idle_source = [] { return 1200.0; };
        db.set_settings({{"idle_minutes", "15"}, {"idle_action", "ask"}});
        QTimer::singleShot(300, app, [app] {
            app->_tick();
            app->_check_idle();
        });
    }
    return application.exec();
}
