// Quick stop: the stop with read-back, and every path of the boxes with its exit status.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QWidget>

#include "quick_actions/quick_start.h"
#include "quick_actions/quick_stop.h"
#include "support/scripted_dialogs.h"
#include "support/test_store.h"

namespace quorvin {
namespace {

using std::chrono::seconds;
using testing::DialogCall;
using testing::ScriptedDialogs;
using testing::TestStore;

// Counts every saved entry that query_entries returns without filters; the tests use it to tell
// whether a stop wrote a row.
std::size_t entry_count(TimeTrackerDB& db) {
    return db.query_entries().size();
}

// The saved duration is whole seconds, at least one, and read back from the entry.
TEST(StopActiveTimer, SavesAndReadsTheEntryBack) {
    // 0 ms and 400 ms both save 1 s; 3725000 ms is 3725 s, shown as 01:02:05; 100 hours is 360000
    // s, and the hour field grows to three digits.
    const struct {
        std::chrono::milliseconds ran;
        std::int64_t saved;
        const char* elapsed;
    } cases[] = {
        {std::chrono::milliseconds(0), 1, "00:00:01"},
        {std::chrono::milliseconds(400), 1, "00:00:01"},
        {std::chrono::milliseconds(3725000), 3725, "01:02:05"},
        {std::chrono::hours(100), 360000, "100:00:00"},
    };
    for (const auto& c : cases) {
        TestStore store;
        const std::int64_t acme = store.add_project("Acme Ltd", "A-1");
        // Whole seconds, 400000 s back: even the longest case ends at start + 360000 s, which is
        // 40000 s before now, so every stop instant lies in the past.
        const Instant start =
            std::chrono::time_point_cast<seconds>(std::chrono::system_clock::now()) - seconds(400000);
        // The padded category comes back as "Drafting" in the result.
        store.db.start_timer(TestStore::timer_for(acme, "  Drafting "), start);

        // An explicit stop instant makes the saved duration exact instead of depending on the
        // clock.
        const QuickStopResult result = stop_active_timer(store.db, start + c.ran);

        EXPECT_EQ(result.elapsed_seconds, c.saved);
        EXPECT_EQ(format_elapsed(result.elapsed_seconds), c.elapsed);
        EXPECT_EQ(result.project_name, "Acme Ltd");
        EXPECT_EQ(result.category, "Drafting");
        const auto entry = store.db.get_entry(result.entry_id);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->duration_seconds, c.saved);
        // The stop also clears the running timer.
        EXPECT_FALSE(store.db.active_timer());
    }
}

TEST(StopActiveTimer, NoTimerIsAValidationError) {
    TestStore store;
    try {
        // Called without a stop instant while no timer runs.
        stop_active_timer(store.db);
        FAIL() << "expected a ValidationError";
    } catch (const ValidationError& error) {
        EXPECT_STREQ(error.what(), "There is no active timer to stop.");
    }
}

class QuickStop : public ::testing::Test {
protected:
    void SetUp() override {
        acme = store.add_project("Acme %1 Ltd", "A-1");  // a placeholder-like name must come through as typed
        // Every box's owner is the same hidden top-level window.
        dialogs.on_call = [this](const DialogCall& call) {
            ASSERT_NE(call.owner, nullptr);
            EXPECT_FALSE(call.owner->isVisible());
            EXPECT_TRUE(call.owner->isWindow());
            // Recorded in order so that a test can compare the owner of each box, as the Yes case
            // does for the question and the report.
            owners.push_back(call.owner);
        };
    }

    // The question box text: the project name exactly as stored, "%1" included, then the elapsed
    // time.
    std::string question(std::int64_t elapsed) {
        return "Stop the timer for Acme %1 Ltd?\n\nElapsed: " + format_elapsed(elapsed);
    }

    TestStore store;
    ScriptedDialogs dialogs;
    std::int64_t acme = 0;
    std::vector<QWidget*> owners;
};

TEST_F(QuickStop, NoTimerRunning) {
    // With nothing to stop, the answer is an information box and status 0, not an error.
    EXPECT_EQ(run_quick_stop(store.db, dialogs), 0);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "information");
    EXPECT_EQ(dialogs.calls[0].title, "Quorvin Time Tracker");
    EXPECT_EQ(dialogs.calls[0].text, "There is no active timer to stop.");
    EXPECT_EQ(entry_count(store.db), 0u);
}

TEST_F(QuickStop, AnsweringNoKeepsTheTimerRunning) {
    store.start_timer_ago(acme, 3725);
    // The scripted answer No for the question box.
    dialogs.answers = {false};
    EXPECT_EQ(run_quick_stop(store.db, dialogs), 0);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "question");
    EXPECT_EQ(dialogs.calls[0].title, "Stop active timer");
    // The elapsed text is that of the moment of the read.
    EXPECT_TRUE(dialogs.calls[0].text == question(3725) || dialogs.calls[0].text == question(3726))
        << dialogs.calls[0].text;
    EXPECT_TRUE(store.db.active_timer());
    EXPECT_EQ(entry_count(store.db), 0u);
}

TEST_F(QuickStop, AnsweringYesSavesAndReportsTheSavedDuration) {
    // 360000 s is 100 hours; the saved value may be a second or so more, since time passes before
    // the stop.
    store.start_timer_ago(acme, 360000);
    dialogs.answers = {true};
    EXPECT_EQ(run_quick_stop(store.db, dialogs), 0);

    const std::vector<EntryRow> entries = store.db.query_entries();
    ASSERT_EQ(entries.size(), 1u);
    const std::int64_t saved = entries[0].duration_seconds;
    EXPECT_GE(saved, 360000);
    ASSERT_EQ(dialogs.calls.size(), 2u);
    EXPECT_EQ(dialogs.calls[0].kind, "question");
    // The report shows the duration read from the saved entry, formatted, and is owned by the same
    // window as the question.
    EXPECT_EQ(dialogs.calls[1], (DialogCall{owners[0], "information", "Timer saved",
                                            "Saved " + format_elapsed(saved) + " for Acme %1 Ltd."}));
    EXPECT_EQ(owners[0], owners[1]);
    EXPECT_FALSE(store.db.active_timer());
}

// Failures after the question: the "Could not stop timer" box and status 1.
TEST_F(QuickStop, FailuresAfterTheQuestionGiveOne) {
    const struct {
        const char* name;
        // meanwhile runs inside the question box's callback, that is, after the user sees the
        // question and before the stop is attempted.
        std::function<void(TimeTrackerDB&)> meanwhile;
        const char* message;
        // db.stop_timer saves the entry itself, so one entry exists when the quick stop then finds
        // no timer; a closed store leaves nothing to count.
        std::size_t entries;
    } cases[] = {
        {"stopped elsewhere", [](TimeTrackerDB& db) { db.stop_timer(); }, "There is no active timer to stop.",
         1},
        {"store closed", [](TimeTrackerDB& db) { db.close(); }, "Database is not open.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestStore fresh;
        ScriptedDialogs boxes;
        fresh.start_timer_ago(fresh.add_project("Acme", ""), 60);
        boxes.answers = {true};
        boxes.on_call = [&](const DialogCall& call) {
            if (call.kind == "question") c.meanwhile(fresh.db);
        };

        EXPECT_EQ(run_quick_stop(fresh.db, boxes), 1);

        ASSERT_EQ(boxes.calls.size(), 2u);
        EXPECT_EQ(boxes.calls[1].kind, "error");
        EXPECT_EQ(boxes.calls[1].title, "Could not stop timer");
        EXPECT_EQ(boxes.calls[1].text, c.message);
        EXPECT_EQ(boxes.calls[1].owner, boxes.calls[0].owner);
        // Counts are checked only while the store is still open, which skips the closed-store
        // case.
        if (fresh.db.is_open()) {
            EXPECT_EQ(entry_count(fresh.db), c.entries);
            EXPECT_FALSE(fresh.db.active_timer());
        }
    }
}

TEST_F(QuickStop, StoreFailureBeforeTheQuestionGivesOne) {
    // Closed before the first read, so the failure comes without any question, and the error box
    // is the only one.
    store.db.close();
    EXPECT_EQ(run_quick_stop(store.db, dialogs), 1);
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].kind, "error");
    EXPECT_EQ(dialogs.calls[0].title, "Could not stop timer");
    EXPECT_EQ(dialogs.calls[0].text, "Database is not open.");
}

}  // namespace
}  // namespace quorvin
