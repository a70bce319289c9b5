// Shows one view of the main window for scripts/screenshots: a tab with its data, the entry dialog
// over the window or the Reports tab's chart of one grouping, at a given size. Not a test; it runs
// until it is killed.
// Usage: ui_screens_driver DATA_FILE VIEW WIDTH HEIGHT [FILE], VIEW one of
//   overview, entries, projects, reports, settings  that tab
//   entries-busy, reports-busy  that tab while a long read of it is under way (busy sign, controls off)
//   focus-recent, focus-start  the Overview with the keyboard focus in the recent table or on "Start timer"
//   entry-new, entry-edit  the entry dialog over the window
//   chart-GROUPING  the Reports chart (chart-detailed, chart-project, chart-date, chart-category), of FROM
//                   to TO from the environment (unset: the current month; empty: all dates), drawn over
//                   the chart of the grouping PREVIOUS when that is set (project, date, ...)
//   status-menu  the status icon's menu, opened near the top right corner of the screen
//   idle         the idle question, as after twenty minutes without input with a timer running
//   import       the preview of an import of FILE over the window
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "database/time_tracker_db.h"
#include "import/readers.h"
#include "ui/background_reads.h"
#include "ui/choice_list.h"
#include "ui/entry_dialog.h"
#include "ui/import_dialog.h"
#include "ui/status_icon.h"
#include "ui/table_view.h"
#include "ui/time_tracker_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 5 && argc != 6) {
        std::cerr << "usage: ui_screens_driver DATA_FILE VIEW WIDTH HEIGHT [FILE]\n";
        return 2;
    }
    const std::string view = argv[2];
    const QSize size(std::atoi(argv[3]), std::atoi(argv[4]));
    quorvin::TimeTrackerDB db(argv[1]);
    auto* app = new quorvin::TimeTrackerApp(db);
    const bool entry_dialog = view.starts_with("entry-");
    const bool dialog = entry_dialog || view == "import";
    app->resize(dialog ? QSize(1180, 790) : size);
    // The tab to show: the entry dialog's is Time entries; views not named here keep the window's own.
    const std::map<std::string, int, std::less<>> tabs{{"entries", 1}, {"entries-busy", 1}, {"projects", 2},
                                                       {"reports", 3}, {"reports-busy", 3}, {"settings", 4}};
    int shown_tab = entry_dialog ? 1 : -1;
    if (const auto tab = tabs.find(view); tab != tabs.end()) shown_tab = tab->second;
    if (view.starts_with("chart-")) {
        QString grouping = QString::fromStdString(view.substr(6));
        grouping[0] = grouping[0].toUpper();
        if (const char* from = std::getenv("FROM")) app->report_from_edit->setText(from);
        if (const char* to = std::getenv("TO")) app->report_to_edit->setText(to);
        app->notebook->setCurrentWidget(app->reports_page);
        if (const char* previous = std::getenv("PREVIOUS")) {
            // Another grouping is drawn first, so that this one is drawn over it, as in a second run.
            QString first = QString::fromUtf8(previous);
            if (!first.isEmpty()) first[0] = first[0].toUpper();
            app->report_group_combo->set_text(first);
            app->run_report();
            app->chart_button->click();
            app->show();
            QApplication::processEvents();
        }
        app->report_group_combo->set_text(grouping);
        app->run_report();
        if (!app->chart_button->isChecked()) app->chart_button->click();
    } else if (shown_tab >= 0) {
        app->notebook->setCurrentIndex(shown_tab);
    }
    if (shown_tab == 1) {
        // The Week view as after start, its second row selected.
        const auto& rows = app->entries_tree->model()->rows();
        if (rows.size() > 1) app->entries_tree->select_key(rows[1].key);
    }
    app->show();
    if (view.starts_with("focus-")) {
        QTimer::singleShot(300, app, [app, view] {
            app->activateWindow();
            QWidget* target = view == "focus-recent" ? static_cast<QWidget*>(app->recent_tree->view())
                                                     : static_cast<QWidget*>(app->timer_button);
            target->setFocus(Qt::TabFocusReason);
        });
    }
    if (view == "import") {
        if (argc != 6) {
            std::cerr << "ui_screens_driver: the import view needs the FILE to import\n";
            return 2;
        }
        const std::filesystem::path file = argv[5];
        QTimer::singleShot(300, app, [&db, app, size, file] {
            auto* preview = new quorvin::ImportDialog(app, db, quorvin::read_import_file(file));
            preview->resize(size);
            preview->open();
        });
    } else if (dialog) {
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
    if (view.ends_with("-busy")) {
        // A read that takes its time, as one of a very large data file does.
        const auto kind = view == "entries-busy" ? quorvin::BackgroundReads::Kind::entries
                                                 : quorvin::BackgroundReads::Kind::report;
        QTimer::singleShot(300, app, [app, kind] {
            app->background_reads->request<int>(
                kind,
                [](quorvin::TimeTrackerDB&) {
                    std::this_thread::sleep_for(std::chrono::minutes(10));
                    return 0;
                },
                [](int&) {}, [](std::exception_ptr) {});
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
