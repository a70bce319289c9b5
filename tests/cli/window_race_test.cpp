// `quorvin start` and `quorvin stop` run in real processes at the moment the main window's timer bar starts
// or stops the timer on the same data file: one timer at most, one entry per stop, and every loser told so.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>
#include <memory>

#include <fmt/format.h>

#include "support/child_process.h"
#include "support/scripted_dialogs.h"
#include "support/test_store.h"
#include "ui/choice_list.h"
#include "ui/time_tracker_app.h"

namespace quorvin {
namespace {

using testing::ChildProcess;
using testing::ProgramResult;
using testing::ScriptedDialogs;
using testing::TestStore;

constexpr int ROUNDS = 4;

class WindowRace : public ::testing::Test {
protected:
    std::unique_ptr<TimeTrackerApp> open() {
        auto app = std::make_unique<TimeTrackerApp>(store.db, dialogs);
        app->tick_timer->stop();
        app->idle_timer->stop();
        return app;
    }
    std::unique_ptr<ChildProcess> quorvin(const std::vector<std::string>& args) {
        std::vector<std::string> line = {"--database", (store.dir / "data.db").string()};
        line.insert(line.end(), args.begin(), args.end());
        return std::make_unique<ChildProcess>(QUORVIN_CLI, line);
    }
    std::int64_t count(const char* sql) {
        return store.db.read([&](sqlite::Connection& conn) {
            auto statement = conn.prepare(sql);
            statement.step();
            return statement.column_int64(0);
        });
    }

    TestStore store;
    ScriptedDialogs dialogs;
};

TEST_F(WindowRace, ATimerStartedByTheCompanionShowsInTheWindowAndItsStopSavesOneEntry) {
    store.add_project("Acme");
    auto app = open();
    ASSERT_EQ(quorvin({"start", "Acme", "--category", "Review"})->wait().status, 0);
    app->_tick();
    EXPECT_EQ(app->timer_button->text(), "Stop && save");
    EXPECT_EQ(app->timer_project_combo->text(), "Acme  [no reference]");
    ASSERT_EQ(quorvin({"stop"})->wait().status, 0);
    app->_tick();
    EXPECT_EQ(app->timer_button->text(), "Start timer");
    EXPECT_EQ(count("SELECT count(*) FROM time_entries WHERE category = 'Review'"), 1);
}

// The window's button acts on the timer as it finds it in the store, so the window may start a timer as
// well as stop one, whoever comes first. Whatever the order, nothing is lost or doubled: the timers that
// run are those started less those stopped, at most one, every stop saved exactly one entry, and every
// process that lost says why.
struct Round {
    int starts = 0;
    int stops = 0;
};

class Racing : public WindowRace {
protected:
    // Runs the companions with `args` and clicks the window's button while they run; counts the outcomes.
    Round race(TimeTrackerApp& app, const std::vector<std::string>& args, const std::string& success) {
        dialogs.calls.clear();
        app.set_status("before");
        auto first = quorvin(args);
        auto second = quorvin(args);
        app.timer_button->click();
        Round round;
        for (const ProgramResult& result : {first->wait(), second->wait()}) {
            if (result.status == 0) {
                EXPECT_TRUE(result.out.starts_with(success)) << result.out;
                ++(args[0] == "start" ? round.starts : round.stops);
                continue;
            }
            EXPECT_EQ(result.status, 1);
            EXPECT_TRUE(result.err.starts_with("A timer is already running") ||
                        result.err == "There is no active timer to stop.\n" ||
                        result.err.starts_with("The database operation failed"))
                << result.err;
        }
        const QString status = app.status_text();
        if (status == "Timer running") {
            ++round.starts;
        } else if (status.startsWith("Timer saved as entry ")) {
            ++round.stops;
        } else {
            EXPECT_EQ(status, "before");
            EXPECT_EQ(dialogs.calls.size(), 1u);
            for (const auto& call : dialogs.calls)
                EXPECT_EQ(call.title, "Timer");
        }
        return round;
    }
};

TEST_F(Racing, TwoCompanionsStartingWhileTheWindowStartsLeaveAtMostOneTimer) {
    store.add_project("Acme");
    auto app = open();
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(round);
        const std::int64_t entries = count("SELECT count(*) FROM time_entries");
        const Round outcome = race(*app, {"start", "Acme"}, "Timer started for Acme.");
        EXPECT_GE(outcome.starts, 1);
        EXPECT_EQ(count("SELECT count(*) FROM active_timer"), outcome.starts - outcome.stops);
        EXPECT_EQ(count("SELECT count(*) FROM time_entries") - entries, outcome.stops);
        store.db.discard_timer();
    }
}

TEST_F(Racing, TwoCompanionsStoppingWhileTheWindowStopsSaveOneEntryPerStop) {
    const std::int64_t acme = store.add_project("Acme");
    auto app = open();
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE(round);
        store.start_timer_ago(acme, 5);
        app->_tick();
        ASSERT_EQ(app->timer_button->text(), "Stop && save");
        const std::int64_t entries = count("SELECT count(*) FROM time_entries");
        const Round outcome = race(*app, {"stop"}, "Saved ");
        EXPECT_GE(outcome.stops, 1);
        EXPECT_EQ(count("SELECT count(*) FROM active_timer"), 1 + outcome.starts - outcome.stops);
        EXPECT_EQ(count("SELECT count(*) FROM time_entries") - entries, outcome.stops);
        store.db.discard_timer();
    }
}

}  // namespace
}  // namespace quorvin
