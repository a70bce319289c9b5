// The running timer in the store: start, elapsed time, stop into an entry on the local date, discard.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include <fmt/format.h>

#include "store_fixture.h"
#include "support/time_zone.h"

namespace quorvin {
namespace {

using testing::at;
using testing::outcome;
using testing::ScopedTimeZone;
using testing::StoreTest;
using testing::validation;

using Timer = StoreTest;

TEST_F(Timer, StartStoresOneRowWithTheStartInUtcWholeSeconds) {
    const auto p = project("Acme");
    db->start_timer({.project_id = p, .category = "  ", .notes = " note\n ", .billable = false},
                    at("2024-05-06T12:00:00.900+02:00"));
    EXPECT_EQ(shell("SELECT singleton_id, project_id, started_at, category, quote(notes), billable FROM "
                    "active_timer"),
              fmt::format("1|{}|2024-05-06T10:00:00+00:00|General|'note'|0\n", p));

    const auto timer = db->active_timer(at("2024-05-06T10:00:59.999+00:00"));
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->singleton_id, 1);
    EXPECT_EQ(timer->project_id, p);
    EXPECT_EQ(timer->started_at, "2024-05-06T10:00:00+00:00");
    EXPECT_EQ(timer->category, "General");
    EXPECT_EQ(timer->notes, "note");
    EXPECT_EQ(timer->billable, 0);
    EXPECT_EQ(timer->project_name, "Acme");
    EXPECT_EQ(timer->elapsed_seconds, 59);
}

TEST_F(Timer, ElapsedSecondsAreComputedAtEachReadAndNeverNegative) {
    const auto p = project("Acme");
    db->start_timer({.project_id = p, .category = "Build"}, at("2024-05-06T10:00:00Z"));
    const std::pair<const char*, std::int64_t> cases[] = {
        {"2024-05-06T10:00:00Z", 0},      {"2024-05-06T10:00:00.999Z", 0},  {"2024-05-06T09:59:00Z", 0},
        {"2024-05-06T11:00:00.5Z", 3600}, {"2024-05-08T10:00:00Z", 172800},
    };
    for (const auto& [now, elapsed] : cases) {
        SCOPED_TRACE(now);
        EXPECT_EQ(db->active_timer(at(now))->elapsed_seconds, elapsed);
    }
    // The project name is read afresh, and so is the timer after the store is opened again.
    db->update_project(p, {.name = "Acme Group"});
    db = std::make_unique<TimeTrackerDB>(file);
    const auto timer = db->active_timer(at("2024-05-06T10:01:00Z"));
    EXPECT_EQ(timer->project_name, "Acme Group");
    EXPECT_EQ(timer->started_at, "2024-05-06T10:00:00+00:00");
    EXPECT_EQ(timer->elapsed_seconds, 60);
    // Without a given instant the clock is read.
    EXPECT_GT(db->active_timer()->elapsed_seconds, 60);
}

TEST_F(Timer, StartRefusalsLeaveTheRunningTimerAsItWas) {
    const auto p = project("Acme");
    const std::string empty = dump();
    EXPECT_EQ(outcome([&] { db->start_timer({.project_id = 99}); }), validation("Select a valid project."));
    EXPECT_EQ(dump(), empty);

    db->start_timer({.project_id = p, .category = "First"}, at("2024-05-06T10:00:00Z"));
    const std::string running = dump();
    EXPECT_EQ(outcome([&] { db->start_timer({.project_id = p, .category = "Second"}); }),
              validation("A timer is already running. Stop it before starting another."));
    // The project is looked up before the running timer is tested.
    EXPECT_EQ(outcome([&] { db->start_timer({.project_id = 99}); }), validation("Select a valid project."));
    EXPECT_EQ(dump(), running);

    // An archived project is accepted.
    db->discard_timer();
    db->update_project(p, {.active = false});
    db->start_timer({.project_id = p});
    EXPECT_TRUE(db->active_timer());
}

TEST_F(Timer, StopSavesWholeSecondsOfAtLeastOneAndRemovesTheRow) {
    struct Case {
        const char* start;
        const char* end;
        std::int64_t duration;
        const char* ended_at;
    };
    const Case cases[] = {
        {"2024-05-06T10:00:00Z", "2024-05-06T10:01:40.700Z", 100, "2024-05-06T10:01:40+00:00"},
        {"2024-05-06T10:00:00Z", "2024-05-06T10:00:00.500Z", 1, "2024-05-06T10:00:00+00:00"},
        {"2024-05-06T10:00:00Z", "2024-05-06T10:00:00Z", 1, "2024-05-06T10:00:00+00:00"},
        // A clock set back: the end lies before the start.
        {"2024-05-06T10:00:00Z", "2024-05-06T09:00:00Z", 1, "2024-05-06T09:00:00+00:00"},
        // The stored start has no fraction, so 2.1 s after 10:00:00.9 count from 10:00:00.
        {"2024-05-06T10:00:00.900Z", "2024-05-06T10:00:02.100Z", 2, "2024-05-06T10:00:02+00:00"},
    };
    ScopedTimeZone utc("UTC0");
    const auto p = project("Acme");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " to " + c.end);
        db->start_timer({.project_id = p, .category = " Build ", .notes = "n", .billable = false},
                        at(c.start));
        const std::string before = TimeTrackerDB::_now();
        const auto id = db->stop_timer(at(c.end));
        const std::string after = TimeTrackerDB::_now();
        const auto record = db->get_entry(id);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->duration_seconds, c.duration);
        EXPECT_EQ(record->entry_date, "2024-05-06");
        EXPECT_EQ(record->started_at, format_utc_timestamp(at(c.start)));
        EXPECT_EQ(record->ended_at, c.ended_at);
        EXPECT_EQ(record->project_id, p);
        EXPECT_EQ(record->category, "Build");
        EXPECT_EQ(record->notes, "n");
        EXPECT_EQ(record->billable, 0);
        EXPECT_EQ(record->reconstructed, 0);
        EXPECT_FALSE(record->seed_key);
        // The creation stamps come from the clock, not from the given end.
        EXPECT_GE(record->created_at, before);
        EXPECT_LE(record->created_at, after);
        EXPECT_EQ(record->updated_at, record->created_at);
        EXPECT_FALSE(db->active_timer());
    }
    EXPECT_EQ(shell("SELECT count(*) FROM time_entries; SELECT count(*) FROM active_timer"), "5\n0\n");
}

TEST_F(Timer, TheEntryCountsOnTheLocalDateOfTheStart) {
    struct Case {
        const char* zone;
        const char* start;
        const char* end;
        const char* date;
        std::int64_t duration;
    };
    const Case cases[] = {
        // 23:30 to 01:15 local time, five hours behind UTC: all on the day of the start.
        {"EST5", "2024-05-06T23:30:00-05:00", "2024-05-07T01:15:00-05:00", "2024-05-06", 6300},
        // Nine hours ahead: the UTC date is still the day before.
        {"JST-9", "2024-05-06T00:30:00+09:00", "2024-05-06T01:30:00+09:00", "2024-05-06", 3600},
        // Across the switch to summer time.
        {"Europe/Berlin", "2024-03-30T23:30:00+01:00", "2024-03-31T03:15:00+02:00", "2024-03-30", 9900},
    };
    const auto p = project("Acme");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone zone(c.zone);
        db->start_timer({.project_id = p}, at(c.start));
        const auto record = db->get_entry(db->stop_timer(at(c.end)));
        EXPECT_EQ(record->entry_date, c.date);
        EXPECT_EQ(record->duration_seconds, c.duration);
    }
}

TEST_F(Timer, StopAndDiscardWithoutATimer) {
    const auto p = project("Acme");
    const std::string empty = dump();
    EXPECT_EQ(outcome([&] { db->stop_timer(); }), validation("There is no active timer to stop."));
    EXPECT_EQ(outcome([&] { db->discard_timer(); }), "");
    EXPECT_EQ(dump(), empty);

    db->start_timer({.project_id = p});
    db->stop_timer();
    const std::string stopped = dump();
    EXPECT_EQ(outcome([&] { db->stop_timer(); }), validation("There is no active timer to stop."));
    EXPECT_EQ(dump(), stopped);

    // Discarding leaves no entry behind.
    db->start_timer({.project_id = p});
    db->discard_timer();
    EXPECT_EQ(dump(), stopped);
}

TEST_F(Timer, AFailedStopWritesNothingAndTheTimerKeepsRunning) {
    const auto p = project("Acme");
    db->start_timer({.project_id = p}, at("2024-05-06T10:00:00Z"));
    // A trigger refuses the entry, as a constraint of an unexpected file would.
    shell("CREATE TRIGGER refuse BEFORE INSERT ON time_entries BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::string before = dump();
    EXPECT_EQ(outcome([&] { db->stop_timer(at("2024-05-06T11:00:00Z")); }),
              "DatabaseError: The database operation failed: refused");
    EXPECT_EQ(dump(), before);
    shell("DROP TRIGGER refuse");
    EXPECT_EQ(db->get_entry(db->stop_timer(at("2024-05-06T11:00:00Z")))->duration_seconds, 3600);
}

// A stop meant for one run of the timer saves that run only: once another run has replaced it, or none
// runs, nothing is written.
TEST_F(Timer, AStopForOneRunLeavesAnotherRunAlone) {
    const auto p = project("Acme");
    db->start_timer({.project_id = p}, at("2024-05-06T10:00:00Z"));
    const std::string first = db->active_timer()->started_at;
    db->stop_timer(at("2024-05-06T10:30:00Z"));
    db->start_timer({.project_id = p}, at("2024-05-06T10:40:00Z"));
    const std::string before = dump();
    EXPECT_EQ(
        outcome([&] { db->stop_timer(at("2024-05-06T10:45:00Z"), first); }),
        validation("The timer was stopped and another one started in the meantime; nothing was saved."));
    EXPECT_EQ(dump(), before);

    const std::string second = db->active_timer()->started_at;
    EXPECT_EQ(db->get_entry(db->stop_timer(at("2024-05-06T10:45:00Z"), second))->duration_seconds, 300);
    EXPECT_EQ(outcome([&] { db->stop_timer(std::nullopt, second); }),
              validation("There is no active timer to stop."));
}

// A start written by other means that cannot be read as a time stamp: the timer cannot be turned into
// an entry, and the user is told so in plain words; nothing is written.
TEST_F(Timer, AStartThatCannotBeReadIsReportedAndNothingIsWritten) {
    const auto p = project("Acme");
    for (const std::string stored : {"yesterday at ten", "2024-02-30T10:00:00+00:00", ""}) {
        SCOPED_TRACE(stored);
        shell("INSERT INTO active_timer (singleton_id, project_id, started_at) VALUES (1, " +
              std::to_string(p) + ", '" + stored + "')");
        const std::string before = dump();
        EXPECT_EQ(outcome([&] { db->stop_timer(at("2024-05-06T11:00:00Z")); }),
                  validation("The running timer's start time \"" + stored +
                             "\" cannot be read; the timer cannot be stopped."));
        EXPECT_EQ(dump(), before);
        db->discard_timer();
    }
}

TEST_F(Timer, ClosedStore) {
    db->close();
    for (const auto& op : std::vector<std::function<void()>>{
             [&] { db->start_timer({.project_id = 1}); },
             [&] { db->active_timer(); },
             [&] { db->stop_timer(); },
             [&] { db->discard_timer(); },
         }) {
        EXPECT_EQ(outcome(op), "DatabaseError: Database is not open.");
    }
}

}  // namespace
}  // namespace quorvin
