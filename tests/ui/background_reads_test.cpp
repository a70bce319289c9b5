// Long reads off the window's thread: the newest request wins, failures come back, the busy signs, the
// reading connection, and the tabs giving the same results as when they read at once.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "support/scripted_dialogs.h"
#include "support/test_store.h"
#include "support/test_support.h"
#include "ui/background_reads.h"
#include "ui/busy_indicator.h"
#include "ui/chart_data.h"
#include "ui/choice_list.h"
#include "ui/report_chart.h"
#include "ui/time_tracker_app.h"

namespace quorvin {
namespace {

using testing::DialogCall;
using testing::ScriptedDialogs;
using testing::TempDir;
using testing::TestStore;

// This is an upper bound only: qWaitFor returns as soon as its condition holds, so passing tests
// do not wait this long.
constexpr int WAIT_MS = 20000;

// A read that runs until it is stopped: SQLite counts for ever.
constexpr char ENDLESS_READ[] =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";

// The recursive query never finishes on its own, so this read ends only when it is stopped from
// outside.
std::int64_t endless_read(TimeTrackerDB& reader) {
    return reader.read([](sqlite::Connection& conn) {
        auto statement = conn.prepare(ENDLESS_READ);
        statement.step();
        return statement.column_int64(0);
    });
}

// Holds a read on the thread until let_go().
struct Gate {
    // The flags are atomic because the reading thread polls `open` while the test thread sets it.
    std::atomic<bool> open{false};
    std::atomic<bool> entered{false};
    void wait() {
        // `entered` lets a test wait until the read has really started on the thread before it
        // does the next step.
        entered = true;
        while (!open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void let_go() { open = true; }
};

class BackgroundReadsTest : public ::testing::Test {
protected:
    // One project with one entry, so a finished entries query counts exactly 1 row.
    void SetUp() override {
        project = store.add_project("Acme", "A-1");
        store.add_entry(project, "Build", "2024-05-06");
    }
    TestStore store;
    std::int64_t project = 0;
    // reads is declared after store, so the data file exists when it is built, and it is destroyed
    // before the store and its folder.
    BackgroundReads reads{store.dir / "data.db"};
};

TEST_F(BackgroundReadsTest, ANewerRequestReplacesTheOlderOneWhoseResultIsNeverShown) {
    Gate gate;
    std::vector<std::string> done;
    reads.request<std::string>(
        BackgroundReads::Kind::entries,
        [&](TimeTrackerDB& reader) {
            gate.wait();
            return std::to_string(reader.query_entries().size()) + " first";
        },
        [&](std::string& result) { done.push_back(result); }, [](std::exception_ptr) { FAIL(); });
    // Waiting for `entered` makes the second request arrive while the first is running, not before
    // it has started.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.entered.load(); }, WAIT_MS));
    reads.request<std::string>(
        BackgroundReads::Kind::entries,
        [](TimeTrackerDB& reader) { return std::to_string(reader.query_entries().size()) + " second"; },
        [&](std::string& result) { done.push_back(result); }, [](std::exception_ptr) { FAIL(); });
    // Busy is tracked per kind. Only the entries kind has a request here.
    EXPECT_TRUE(reads.busy(BackgroundReads::Kind::entries));
    EXPECT_FALSE(reads.busy(BackgroundReads::Kind::report));
    gate.let_go();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads.idle(); }, WAIT_MS));
    // After idle, this short wait gives any late result of the replaced request a chance to
    // arrive, so its absence means something.
    QTest::qWait(50);  // nothing more arrives
    // Only the second result arrives. The first read finished after being let go, but it had been
    // replaced, so its result was dropped.
    EXPECT_EQ(done, std::vector<std::string>{"1 second"});
}

TEST_F(BackgroundReadsTest, ARunningReadIsStoppedWhenReplaced) {
    bool first_failed = false;
    std::int64_t second = -1;
    reads.request<std::int64_t>(
        BackgroundReads::Kind::report, endless_read, [](std::int64_t&) { FAIL(); },
        [&](std::exception_ptr) { first_failed = true; });
    // This lets the endless read get under way on the thread before it is replaced.
    QTest::qWait(100);
    reads.request<std::int64_t>(
        BackgroundReads::Kind::report,
        [](TimeTrackerDB& reader) { return static_cast<std::int64_t>(reader.query_entries().size()); },
        [&](std::int64_t& rows) { second = rows; }, [](std::exception_ptr) { FAIL(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads.idle(); }, WAIT_MS));
    // The replacing read counts the single entry added in SetUp.
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(first_failed);  // the stopped read's failure is not shown either
}

TEST_F(BackgroundReadsTest, FailuresComeBackAsTheErrorThrown) {
    std::string message;
    reads.request<int>(
        BackgroundReads::Kind::entries,
        [](TimeTrackerDB& reader) {
            // A start date after the end date throws on the thread. The exception comes back as an
            // exception_ptr, and the handler rethrows it to check its type and message.
            reader.query_entries({.date_from = "2024-05-07", .date_to = "2024-05-06"});
            return 0;
        },
        [](int&) { FAIL(); },
        [&](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const ValidationError& error) {
                message = error.what();
            }
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads.idle(); }, WAIT_MS));
    EXPECT_EQ(message, "The start date must not be after the end date.");
}

TEST_F(BackgroundReadsTest, TheReadingConnectionOnlyReads) {
    std::string message;
    reads.request<int>(
        BackgroundReads::Kind::entries,
        [](TimeTrackerDB& reader) {
            // A write through the reading connection fails with SQLite's read-only error, wrapped
            // in DatabaseError.
            reader.add_project({.name = "Birch", .billing_rate = "1", .currency = "USD"});
            return 0;
        },
        [](int&) { FAIL(); },
        [&](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const DatabaseError& error) {
                message = error.what();
            }
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reads.idle(); }, WAIT_MS));
    EXPECT_EQ(message, "The database operation failed: attempt to write a readonly database");
    // The store still holds only the project added in SetUp.
    EXPECT_EQ(store.db.list_projects().size(), 1u);
}

TEST_F(BackgroundReadsTest, BusyIsSignalledAfterAMomentAndEnds) {
    QSignalSpy busy(&reads, &BackgroundReads::busy_changed);
    Gate gate;
    QElapsedTimer clock;
    clock.start();
    reads.request<int>(
        BackgroundReads::Kind::report,
        [&](TimeTrackerDB&) {
            gate.wait();
            return 0;
        },
        [](int&) {}, [](std::exception_ptr) {});
    // This waits for a third of the delay, so busy must not be signalled yet.
    QTest::qWait(BackgroundReads::BUSY_AFTER_MS / 3);
    // A quick read shows nothing (unless a loaded machine kept this test away for the whole moment).
    if (clock.elapsed() < BackgroundReads::BUSY_AFTER_MS) {
        EXPECT_EQ(busy.count(), 0);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return busy.count() == 1; }, WAIT_MS));
    // Each busy_changed signal carries the kind first and the busy flag second.
    EXPECT_EQ(busy.at(0).at(0).value<BackgroundReads::Kind>(), BackgroundReads::Kind::report);
    EXPECT_TRUE(busy.at(0).at(1).toBool());
    gate.let_go();
    ASSERT_TRUE(QTest::qWaitFor([&] { return busy.count() == 2; }, WAIT_MS));
    EXPECT_FALSE(busy.at(1).at(1).toBool());
}

TEST_F(BackgroundReadsTest, HeldRequestsWaitUntilReleased) {
    // While held, requests are queued but not run. release() lets them start.
    reads.hold();
    bool done = false;
    reads.request<int>(
        BackgroundReads::Kind::entries, [](TimeTrackerDB&) { return 1; }, [&](int&) { done = true; },
        [](std::exception_ptr) {});
    QTest::qWait(200);
    EXPECT_FALSE(done);
    reads.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, WAIT_MS));
}

TEST_F(BackgroundReadsTest, CancellingStopsTheReadAndClosesTheConnection) {
    bool heard = false;
    reads.request<std::int64_t>(
        BackgroundReads::Kind::entries, endless_read, [&](std::int64_t&) { heard = true; },
        [&](std::exception_ptr) { heard = true; });
    QTest::qWait(100);
    reads.cancel_all();
    // cancel_all takes effect at once: the reads are idle right after the call returns.
    EXPECT_TRUE(reads.idle());
    // With the reading connection closed, a restore finds the process's own connection alone.
    TempDir backups;
    const auto backup = store.db.create_backup(backups / "copy.db");
    EXPECT_NO_THROW(store.db.restore_database(backup, backups.path()));
    QTest::qWait(50);
    // Neither the result callback nor the failure callback runs for a cancelled read.
    EXPECT_FALSE(heard);
}

// The window with every read going to the thread, beside one that reads at once.
class WindowReads : public ::testing::Test {
protected:
    void SetUp() override {
        const std::int64_t acme = store.db.add_project(
            {.name = "Acme Ltd", .reference = "M-1", .billing_rate = "1234.50", .currency = "USD"});
        const std::int64_t birch =
            store.db.add_project({.name = "Birch", .billing_rate = "90", .currency = "EUR"});
        // The 60 entries are split as follows. Where i % 3 == 0 (20 entries) they go to Birch, and
        // the other 40 go to Acme. Days cycle through 1 to 28 of May, zero-padded for days 1 to 9,
        // and hours run from 1.25 to 7.25. Even i gives Build, so 30 entries are Build, and every
        // fifth entry is not billable.
        for (int i = 0; i < 60; ++i) {
            store.db.add_entry(
                {.project_id = i % 3 == 0 ? birch : acme,
                 .entry_date = "2024-05-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1),
                 .hours = std::to_string(1 + i % 7) + ".25",
                 .category = i % 2 == 0 ? "Build" : "Admin",
                 .notes = "note " + std::to_string(i),
                 .billable = i % 5 != 0});
        }
        // Both windows share store.db and so show the same data.
        at_once = std::make_unique<TimeTrackerApp>(store.db, at_once_dialogs);
        threaded = std::make_unique<TimeTrackerApp>(store.db, dialogs);
        // Only the threaded window gets threshold 0, which sends every entries read to the thread.
        // The other window keeps its defaults.
        threaded->background_reads->set_entry_threshold(0);
        // A new window's reads wait for its first paint (see
        // ReadsOfANewWindowWaitForItsFirstPaint). This window is never shown, so it is released
        // here.
        threaded->background_reads->release();
    }

    void wait() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return threaded->background_reads->idle(); }, WAIT_MS));
    }

    static void all_dates(TimeTrackerApp& app) {
        // The custom range with every date field emptied covers all 60 entries in both tabs.
        app.entry_custom_radio->click();
        app.entry_from_edit->clear();
        app.entry_to_edit->clear();
        app.report_from_edit->clear();
        app.report_to_edit->clear();
    }

    TestStore store;
    ScriptedDialogs at_once_dialogs;
    ScriptedDialogs dialogs;
    std::unique_ptr<TimeTrackerApp> at_once;
    std::unique_ptr<TimeTrackerApp> threaded;
};

TEST_F(WindowReads, EntriesAndReportsShowWhatAReadAtOnceShows) {
    all_dates(*at_once);
    all_dates(*threaded);
    for (TimeTrackerApp* app : {at_once.get(), threaded.get()}) {
        app->entry_category_combo->set_text("Build");
        app->entry_apply_button->click();
    }
    // The summary is captured before waiting. Since it must change once the read comes back, it
    // was not filled in at once.
    const QString before = threaded->entry_summary->text();
    wait();
    EXPECT_NE(threaded->entry_summary->text(), before);
    EXPECT_EQ(threaded->entry_summary->text(), at_once->entry_summary->text());
    // 30 of the 60 entries are Build, namely those with even i.
    EXPECT_EQ(threaded->entries_tree->model()->rows().size(), 30u);
    EXPECT_EQ(threaded->entries_tree->model()->rows()[7].values,
              at_once->entries_tree->model()->rows()[7].values);
    EXPECT_EQ(threaded->entries_tree->model()->rows()[7].key, at_once->entries_tree->model()->rows()[7].key);

    // Each grouping is run in both windows and compared row by row.
    for (const char* group : {"Detailed", "Project", "Date", "Category"}) {
        SCOPED_TRACE(group);
        for (TimeTrackerApp* app : {at_once.get(), threaded.get()}) {
            app->report_group_combo->set_text(group);
            app->run_report_button->click();
        }
        wait();
        EXPECT_EQ(threaded->report_summary->text(), at_once->report_summary->text());
        EXPECT_EQ(threaded->report_data.size(), at_once->report_data.size());
        const auto shown = threaded->report_tree->model()->rows();
        const auto expected = at_once->report_tree->model()->rows();
        ASSERT_EQ(shown.size(), expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].key, expected[i].key);
            EXPECT_EQ(shown[i].values, expected[i].values);
        }
        // The chart follows the run that came back.
        EXPECT_FALSE(threaded->report_chart->series().empty());
        EXPECT_EQ(report_description(threaded->report_chart->series()),
                  report_description(at_once->report_chart->series()));
    }
    // Nothing in the threaded window opened a dialog.
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(WindowReads, AFailedReadKeepsWhatTheTabsShowed) {
    all_dates(*threaded);
    threaded->entry_apply_button->click();
    threaded->run_report_button->click();
    wait();
    const auto rows = threaded->entries_tree->model()->rows();
    const QString entry_summary = threaded->entry_summary->text();
    const QString report_summary = threaded->report_summary->text();
    const std::size_t report_rows = threaded->report_data.size();

    // Month 13 makes the entry filter invalid.
    threaded->entry_from_edit->setText("2024-13-01");
    threaded->entry_apply_button->click();
    // A start date after the end date makes the report fail.
    threaded->report_from_edit->setText("2024-05-09");
    threaded->report_to_edit->setText("2024-05-08");
    // This silent failure adds no dialog, so only the clicked report run contributes the second
    // error.
    threaded->run_report(true);  // silent: no box
    wait();
    threaded->run_report_button->click();
    wait();
    EXPECT_EQ(dialogs.calls,
              (std::vector<DialogCall>{
                  {threaded.get(), "error", "Time entry filters", "Enter a valid date in YYYY-MM-DD format."},
                  {threaded.get(), "error", "Could not run report",
                   "The start date must not be after the end date."},
              }));
    // After both failures, the tabs still show the results of the earlier successful reads.
    EXPECT_EQ(threaded->entries_tree->model()->rows().size(), rows.size());
    EXPECT_EQ(threaded->entry_summary->text(), entry_summary);
    EXPECT_EQ(threaded->report_summary->text(), report_summary);
    EXPECT_EQ(threaded->report_data.size(), report_rows);
}

TEST_F(WindowReads, ALongReadShowsInTheHeaderAndTheTabAndHoldsItsButtons) {
    Gate entries_gate;
    Gate report_gate;
    // This builds a read that blocks on the given gate. The gate is captured by reference, so it
    // must stay alive until it is let go, which the test does before it ends.
    const auto blocked = [](Gate& gate) {
        return [&gate](TimeTrackerDB&) {
            gate.wait();
            return 0;
        };
    };
    BackgroundReads& reads = *threaded->background_reads;
    reads.request<int>(
        BackgroundReads::Kind::entries, blocked(entries_gate), [](int&) {}, [](std::exception_ptr) {});
    // The busy sign is not shown the moment a read starts, only after a delay.
    EXPECT_FALSE(threaded->entries_busy->busy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return threaded->entries_busy->busy(); }, WAIT_MS));
    EXPECT_EQ(threaded->busy_line->text(), "Loading entries...");
    EXPECT_FALSE(threaded->busy_line->isHidden());
    EXPECT_EQ(threaded->entries_busy->text(), "Loading entries...");
    // While entries load, the entries buttons are disabled, except the custom radio. The report's
    // button is unaffected.
    EXPECT_FALSE(threaded->entry_apply_button->isEnabled());
    EXPECT_FALSE(threaded->entry_today_radio->isEnabled());
    EXPECT_FALSE(threaded->entry_week_radio->isEnabled());
    EXPECT_TRUE(threaded->entry_custom_radio->isEnabled());
    EXPECT_TRUE(threaded->run_report_button->isEnabled());
    // The read's text stands in for the idle "Ready" (kept as the status line's own text), but not for
    // a message.
    EXPECT_EQ(threaded->status_text(), "Ready");
    // The status line hides behind the busy line while its own text stays "Ready". A real message
    // shows both lines.
    EXPECT_TRUE(threaded->status_line->isHidden());
    threaded->set_status("Timer running");
    EXPECT_FALSE(threaded->status_line->isHidden());
    EXPECT_FALSE(threaded->busy_line->isHidden());
    threaded->set_status("Ready");
    EXPECT_TRUE(threaded->status_line->isHidden());

    reads.request<int>(
        BackgroundReads::Kind::report, blocked(report_gate), [](int&) {}, [](std::exception_ptr) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return threaded->report_busy->busy(); }, WAIT_MS));
    // With both kinds busy, the header names both.
    EXPECT_EQ(threaded->busy_line->text(), "Loading entries and report...");
    EXPECT_FALSE(threaded->run_report_button->isEnabled());

    entries_gate.let_go();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !threaded->entries_busy->busy(); }, WAIT_MS));
    // When one read ends, the header falls back to the one still running, and that tab's buttons
    // come back.
    EXPECT_EQ(threaded->busy_line->text(), "Running report...");
    EXPECT_TRUE(threaded->entry_apply_button->isEnabled());
    report_gate.let_go();
    wait();
    EXPECT_TRUE(threaded->busy_line->isHidden());
    EXPECT_FALSE(threaded->status_line->isHidden());
    EXPECT_EQ(threaded->status_text(), "Ready");
    EXPECT_FALSE(threaded->report_busy->busy());
    EXPECT_TRUE(threaded->run_report_button->isEnabled());
}

TEST_F(WindowReads, ReadsOfANewWindowWaitForItsFirstPaint) {
    TimeTrackerApp app(store.db, dialogs);
    app.background_reads->set_entry_threshold(0);
    all_dates(app);
    app.entry_apply_button->click();
    // The window is not yet shown, so its read stays held: it counts as busy but does not run.
    QTest::qWait(300);
    EXPECT_TRUE(app.background_reads->busy(BackgroundReads::Kind::entries));
    EXPECT_EQ(app.entries_tree->row_count(), 0);  // the Week view of 2024 data
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    // After the first paint, the held read runs and fills all 60 rows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.background_reads->idle(); }, WAIT_MS));
    EXPECT_EQ(app.entries_tree->row_count(), 60);
}

TEST_F(WindowReads, ARestoreWaitsForNothingThatReads) {
    all_dates(*threaded);
    threaded->entry_apply_button->click();
    wait();
    TempDir backups;
    // The restore succeeds right after the threaded window's read finished, so an idle
    // BackgroundReads leaves nothing in the restore's way.
    const auto backup = store.db.create_backup(backups / "copy.db");
    EXPECT_NO_THROW(store.db.restore_database(backup, backups.path()));
}

}  // namespace
}  // namespace quorvin
