// A main window on a fresh data file, the sqlite3 shell as an outside reader, and a driver for the
// modal entry dialog that an action opens.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDate>
#include <QTimer>

#include "support/scripted_dialogs.h"
#include "support/store_child.h"
#include "support/test_store.h"
#include "support/test_support.h"
#include "ui/entry_dialog.h"
#include "ui/table_view.h"
#include "ui/time_tracker_app.h"

namespace quorvin::testing {

inline QString iso(const QDate& day) {
    return day.toString(Qt::ISODate);
}

inline std::string today_text(int days_from_today = 0) {
    return iso(QDate::currentDate().addDays(days_from_today)).toStdString();
}

// The values of one table row, joined by " / " for readable comparisons.
inline QString row_text(TableView* table, int row) {
    return table->model()->rows().at(static_cast<std::size_t>(row)).values.join(QStringLiteral(" / "));
}

inline QStringList row_keys(TableView* table) {
    QStringList keys;
    for (const TableRow& row : table->model()->rows())
        keys << row.key;
    return keys;
}

class EntriesFixture : public ::testing::Test {
protected:
    std::unique_ptr<TimeTrackerApp> open() { return std::make_unique<TimeTrackerApp>(store.db, dialogs); }

    std::int64_t project(const std::string& name, const std::string& reference = "",
                         const std::string& rate = "75", const std::string& currency = "USD",
                         bool active = true) {
        return store.db.add_project({.name = name,
                                     .reference = reference,
                                     .billing_rate = rate,
                                     .currency = currency,
                                     .active = active});
    }
    std::int64_t entry(std::int64_t project_id, const std::string& date, const std::string& hours,
                       const std::string& category = "General", bool billable = true,
                       const std::string& notes = "", bool reconstructed = false) {
        return store.db.add_entry({.project_id = project_id,
                                   .entry_date = date,
                                   .hours = hours,
                                   .category = category,
                                   .notes = notes,
                                   .billable = billable,
                                   .reconstructed = reconstructed});
    }

    // The whole data file as SQL text, read by another program: equal dumps mean nothing changed.
    std::string dump() const {
        return run_command("sqlite3 " + shell_quote((store.dir / "data.db").string()) + " .dump 2>&1");
    }

    // Runs one statement on the data file through the sqlite3 shell, as another program would.
    void sql(const std::string& statement) const {
        run_command("sqlite3 " + shell_quote((store.dir / "data.db").string()) + " " +
                    shell_quote(statement));
    }

    // Sets the entry's time stamps back, as for an entry made a while before.
    void made_a_while_ago(std::int64_t entry_id) const {
        set_time_stamps_back(store.db.path(), "time_entries", entry_id);
    }

    // Another window, a separate process, replaces the newest entry, this one (deletes it and adds one
    // with the notes "added elsewhere", which takes its id), or gives it the notes "changed elsewhere".
    void elsewhere(std::int64_t id, bool replaced) const {
        const std::string id_text = std::to_string(id);
        if (replaced) {
            EXPECT_EQ(run_store_child(store.db.path(), {"replace-newest-entry"}), "replaced " + id_text);
        } else {
            EXPECT_EQ(run_store_child(store.db.path(), {"edit-entry", id_text, "changed elsewhere"}),
                      "edited " + id_text);
        }
    }

    // Runs `body` on the entry dialog as soon as an action has opened it modally. The body must
    // close the dialog (save or reject); returns whether a dialog was met.
    bool with_dialog(const std::function<void()>& action, const std::function<void(EntryDialog&)>& body) {
        bool met = false;
        QTimer driver;
        driver.setSingleShot(true);
        driver.setInterval(0);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<EntryDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) return;
            met = true;
            body(*dialog);
            if (dialog->isVisible()) dialog->reject();  // a failed save leaves it open
        });
        driver.start();
        action();
        driver.stop();
        return met;
    }

    TestStore store;
    ScriptedDialogs dialogs;
};

}  // namespace quorvin::testing
