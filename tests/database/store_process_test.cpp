// Several real processes on one data file: racing timer stops and starts, waiting for a writer, and a
// worker killed at random moments.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "store_fixture.h"
#include "support/child_process.h"

namespace quorvin {
namespace {

using testing::outcome;
using testing::read_file;
using testing::StoreTest;

// One run of the store_child helper, its standard output captured.
class Child {
public:
    explicit Child(const std::vector<std::string>& args, const testing::EnvironmentChanges& environment = {})
        : process_(STORE_CHILD, args, environment) {}

    // Kills the process at once; false when it had already ended by itself.
    bool kill_now() { return process_.kill(); }
    // What the process has printed so far.
    std::string output() const { return process_.output(); }

    // Waits for the process and gives its output without the final line break.
    std::string finish() {
        const testing::ProgramResult result = process_.wait();
        EXPECT_EQ(result.status, 0) << result.err;
        std::string text = result.out;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

private:
    testing::ChildProcess process_;
};

// A whole number from the environment, or the fallback when the variable is unset or empty.
std::uint64_t env_number(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::stoull(text) : fallback;
}

class Processes : public StoreTest {
protected:
    // A moment far enough ahead for `children` processes to start and open the file before it.
    static std::string soon(int children = 2) {
        const auto at = std::chrono::system_clock::now() + std::chrono::milliseconds(600 + 100 * children);
        return std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
    }
    std::int64_t count(const std::string& table) {
        return std::stoll(shell("SELECT count(*) FROM " + table));
    }

    // Starts one child per operation, all with the same start time; gives their outputs sorted.
    std::vector<std::string> race(const std::vector<std::vector<std::string>>& operations) {
        const std::string start_at = soon(static_cast<int>(operations.size()));
        std::vector<std::unique_ptr<Child>> children;
        for (std::size_t i = 0; i < operations.size(); ++i) {
            std::vector<std::string> args = {file.string(), start_at};
            args.insert(args.end(), operations[i].begin(), operations[i].end());
            children.push_back(std::make_unique<Child>(args));
        }
        std::vector<std::string> outputs;
        for (auto& child : children)
            outputs.push_back(child->finish());
        std::sort(outputs.begin(), outputs.end());
        return outputs;
    }
    std::vector<std::string> race(const std::vector<std::string>& operation, int children) {
        return race(std::vector<std::vector<std::string>>(static_cast<std::size_t>(children), operation));
    }

    // Rounds per number of racing processes: QUORVIN_RACE_ROUNDS, 2 by default.
    static int rounds() { return static_cast<int>(env_number("QUORVIN_RACE_ROUNDS", 2)); }
};

constexpr std::string_view NO_TIMER = "ValidationError: There is no active timer to stop.";
constexpr std::string_view ALREADY_RUNNING =
    "ValidationError: A timer is already running. Stop it before starting another.";
constexpr std::string_view WRAPPED = "DatabaseError: The database operation failed: ";

// The loser of a start race either sees the row or has its insert refused by the single-row key.
bool refused_start(const std::string& output) {
    return output == ALREADY_RUNNING || output.starts_with(WRAPPED);
}

TEST_F(Processes, StopsAtTheSameMomentLeaveExactlyOneEntry) {
    const auto p = project("Acme");
    std::int64_t entries = 0;
    for (int children = 2; children <= 8; ++children) {
        for (int round = 1; round <= rounds(); ++round) {
            SCOPED_TRACE(::testing::Message() << children << " processes, round " << round);
            db->start_timer({.project_id = p});
            const auto outputs = race({"stop"}, children);
            ++entries;
            // Sorted, the refusals ("ValidationError: ...") come before the one "entry N".
            EXPECT_EQ(outputs.back(), "entry " + std::to_string(entries));
            for (std::size_t i = 0; i + 1 < outputs.size(); ++i)
                EXPECT_EQ(outputs[i], NO_TIMER);
            EXPECT_EQ(count("time_entries"), entries);
            EXPECT_FALSE(db->active_timer());
        }
    }
}

TEST_F(Processes, StartsAtTheSameMomentLeaveOneTimerRow) {
    const auto p = project("Acme");
    for (int children = 2; children <= 8; ++children) {
        for (int round = 1; round <= rounds(); ++round) {
            SCOPED_TRACE(::testing::Message() << children << " processes, round " << round);
            const auto outputs = race({"start", std::to_string(p)}, children);
            EXPECT_EQ(std::count(outputs.begin(), outputs.end(), "started"), 1);
            for (const auto& output : outputs)
                EXPECT_TRUE(output == "started" || refused_start(output)) << output;
            EXPECT_EQ(count("active_timer"), 1);
            EXPECT_EQ(count("time_entries"), 0);
            db->discard_timer();
        }
    }
}

// Starts and stops of one timer at the same moment, a timer running before: every stop that reports an
// entry made exactly one, every start that reports success made the timer run, and the rest were refused
// with the store's messages.
TEST_F(Processes, StartsAndStopsAtTheSameMomentKeepTheTimerAndTheEntriesInStep) {
    const auto p = project("Acme");
    std::set<std::string> entry_ids;
    for (int children = 2; children <= 8; ++children) {
        for (int round = 1; round <= rounds(); ++round) {
            SCOPED_TRACE(::testing::Message() << children << " processes, round " << round);
            if (!db->active_timer()) db->start_timer({.project_id = p});
            std::vector<std::vector<std::string>> operations;
            for (int i = 0; i < children; ++i)
                operations.push_back(i % 2 == 0 ? std::vector<std::string>{"stop"}
                                                : std::vector<std::string>{"start", std::to_string(p)});
            int started = 0, stopped = 0;
            for (const auto& output : race(operations)) {
                if (output == "started") {
                    ++started;
                } else if (output.starts_with("entry ")) {
                    ++stopped;
                    EXPECT_TRUE(entry_ids.insert(output).second) << "entry given out twice: " << output;
                } else {
                    EXPECT_TRUE(output == NO_TIMER || refused_start(output)) << output;
                }
            }
            // The timer ran before the round; each success changed its state once.
            EXPECT_TRUE(stopped == started || stopped == started + 1)
                << stopped << " stops, " << started << " starts";
            EXPECT_GE(stopped, 1);
            EXPECT_EQ(count("active_timer"), 1 + started - stopped);
            EXPECT_EQ(count("time_entries"), static_cast<std::int64_t>(entry_ids.size()));
        }
    }
}

TEST_F(Processes, StopWaitsForAnotherWriterThenSucceeds) {
    const auto p = project("Acme");
    db->start_timer({.project_id = p});
    const auto ready = dir / "ready";
    Child holder({file.string(), "0", "hold", "1500", ready.string()});
    for (int i = 0; i < 1000 && !std::filesystem::exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(ready));

    const auto started = std::chrono::steady_clock::now();
    const auto id = db->stop_timer();
    // It waited for the lock rather than failing at once.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
    EXPECT_EQ(holder.finish(), "released");
    EXPECT_TRUE(db->get_entry(id));
    EXPECT_FALSE(db->active_timer());
}

TEST_F(Processes, StopGivesUpWhenTheLockIsHeldBeyondTheBusyTimeout) {
    const auto p = project("Acme");
    db->start_timer({.project_id = p});
    const auto ready = dir / "ready";
    const auto release = dir / "release";
    // The holder keeps the lock until the stop has given up, however slowly a loaded machine runs it
    // (ten minutes at most, should the test go wrong).
    Child holder({file.string(), "0", "hold", "600000", ready.string(), release.string()});
    for (int i = 0; i < 1000 && !std::filesystem::exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(ready));

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(outcome([&] { db->stop_timer(); }),
              "DatabaseError: The database operation failed: database is locked");
    // It gave up only after waiting for the lock as long as the busy timeout allows.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(BUSY_TIMEOUT_MS - 500));
    std::ofstream(release).put('\n');
    EXPECT_EQ(holder.finish(), "released");
    // Nothing was written; the timer still runs and stops normally now.
    EXPECT_EQ(count("time_entries"), 0);
    EXPECT_TRUE(db->active_timer());
    EXPECT_TRUE(db->get_entry(db->stop_timer()));
}

// ---- restores beside other processes -----------------------------------------------------------------

// The notes of every entry in a data file (or a backup), after checking that the file is intact and
// holds the application's tables.
std::set<std::string> entry_notes(const std::filesystem::path& file) {
    sqlite::Connection conn(file, sqlite::Connection::Mode::read_only, BUSY_TIMEOUT_MS);
    auto check = conn.prepare("PRAGMA integrity_check");
    EXPECT_TRUE(check.step() && check.column_text(0) == "ok") << file;
    auto tables = conn.prepare(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('projects', 'time_entries', "
        "'active_timer', 'settings', 'seed_imports')");
    EXPECT_TRUE(tables.step() && tables.column_int64(0) == 5) << file;
    std::set<std::string> notes;
    auto entries = conn.prepare("SELECT notes FROM time_entries");
    while (entries.step())
        notes.insert(entries.column_text(0));
    return notes;
}

// Restores of a backup while two loops of short processes (each opens the store, adds an entry and
// closes it again, as a quick action does) keep writing. Every entry reported saved is in the data file
// or in a pre-restore backup, no writer is refused, and every file passes the integrity check.
// QUORVIN_RESTORE_RACES sets the number of restores (20 by default).
TEST_F(Processes, RestoresLoseNothingThatShortProcessesSavedMeanwhile) {
    ASSERT_EQ(project("Acme"), 1);
    const auto backup = dir / "chosen" / "backup.db";
    db->create_backup(backup);
    const auto backups = dir / "Backups";
    const auto stop = dir / "stop";
    const std::uint64_t restores = env_number("QUORVIN_RESTORE_RACES", 20);
    std::mt19937_64 random(std::random_device{}());

    std::vector<std::unique_ptr<Child>> writers;
    for (const char* tag : {"a", "b"}) {
        writers.push_back(std::make_unique<Child>(
            std::vector<std::string>{file.string(), "0", "writes", tag, stop.string()}));
    }
    for (std::uint64_t i = 0; i < restores; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
        try {
            db->restore_database(backup, backups);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "restore " << i + 1 << " failed: " << error.what();
            break;
        }
    }
    testing::write_file(stop, "");

    std::vector<std::string> saved;
    for (auto& writer : writers) {
        std::istringstream lines(writer->finish());
        for (std::string line; std::getline(lines, line);) {
            ASSERT_TRUE(line.starts_with("saved ")) << line;
            saved.push_back(line.substr(6));
        }
    }
    std::set<std::string> kept = entry_notes(file);
    std::size_t pre_restores = 0;
    for (const auto& item : std::filesystem::directory_iterator(backups)) {
        ++pre_restores;
        kept.merge(entry_notes(item.path()));
    }
    EXPECT_EQ(pre_restores, restores);
    for (const auto& notes : saved)
        EXPECT_TRUE(kept.contains(notes)) << "saved and lost: " << notes;
    EXPECT_GT(saved.size(), 0u);
    std::cout << "restore races: " << restores << " restores, " << saved.size() << " entries saved meanwhile"
              << std::endl;
}

// Two windows on one data file, each a process of its own: one keeps deleting the newest entry and adding
// one, which takes its id again; the other deletes or changes the newest entry it read a moment before,
// as a window does that is not reloaded yet. Each change reaches only the entry it was meant for: the
// entries left are exactly those saved and neither removed nor renamed, plus the renamed ones under their
// new notes, and no entry is removed or renamed twice. QUORVIN_STALE_RACES sets the number of actions of
// the stale window (100 by default).
TEST_F(Processes, AStaleWindowChangesAndDeletesOnlyTheEntryItRead) {
    ASSERT_EQ(project("Acme"), 1);
    for (const char* notes : {"first", "second", "third"})
        db->add_entry({.project_id = 1, .entry_date = "2024-05-06", .hours = "1", .notes = notes});
    const auto stop = dir / "stop";
    const std::uint64_t actions = env_number("QUORVIN_STALE_RACES", 100);
    Child replacing({file.string(), "0", "replaces", "new", stop.string()});
    Child stale({file.string(), "0", "stale-window", std::to_string(std::random_device{}()),
                 std::to_string(actions)});
    const std::string stale_output = stale.finish();
    testing::write_file(stop, "");
    const std::string replacing_output = replacing.finish();

    // Every notes text is given once: by the test, a save, or a rename. Each may then go once.
    std::map<std::string, int> given = {{"first", 1}, {"second", 1}, {"third", 1}}, gone;
    std::size_t stale_changes = 0;
    for (const std::string* output : {&replacing_output, &stale_output}) {
        std::istringstream lines(*output);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("saved ")) {
                ++given[line.substr(6)];
            } else if (line.starts_with("removed ")) {
                ++gone[line.substr(8)];
            } else if (line.starts_with("renamed ")) {
                const auto as = line.find(" as ");
                ASSERT_NE(as, std::string::npos) << line;
                ++gone[line.substr(8, as - 8)];
                ++given[line.substr(as + 4)];
            } else {
                ADD_FAILURE() << "unexpected: " << line;
            }
            if (output == &stale_output) ++stale_changes;
        }
    }
    for (const auto& [notes, times] : gone)
        EXPECT_TRUE(times == 1 && given[notes] == 1) << "removed or renamed twice, or never there: " << notes;
    std::set<std::string> left;
    for (const auto& [notes, times] : given)
        if (times != gone[notes]) left.insert(notes);
    EXPECT_EQ(entry_notes(file), left);
    EXPECT_EQ(count("time_entries"), static_cast<std::int64_t>(left.size()));
    std::cout << "stale window: " << actions << " actions, " << stale_changes << " went ahead" << std::endl;
}

// ---- crash cycles -----------------------------------------------------------------------------------

// What the tests compare of a data file after a crash: every entry's columns, and the timer row.
struct StoreState {
    std::string integrity;
    std::map<std::int64_t, std::string> entries;                // id -> every column
    std::map<std::int64_t, std::int64_t> entry_of_op;           // operation number -> entry id
    std::map<std::int64_t, int> entries_per_op;                 // operation number -> number of entries
    std::optional<std::pair<std::int64_t, std::string>> timer;  // operation number, started_at
};

std::int64_t op_number(const std::string& notes) {
    return notes.starts_with("op ") ? std::stoll(notes.substr(3)) : 0;
}

// Reads the file as the next start of the application would: a connection of its own, which also
// recovers what the killed process left in the log.
StoreState read_state(const std::filesystem::path& file) {
    StoreState state;
    sqlite::Connection conn(file, sqlite::Connection::Mode::read_write_create, BUSY_TIMEOUT_MS);
    {
        auto check = conn.prepare("PRAGMA integrity_check");
        if (check.step()) state.integrity = check.column_text(0);
    }
    auto entries = conn.prepare(
        "SELECT id, project_id, entry_date, duration_seconds, category, notes, billable, started_at, "
        "ended_at, reconstructed, seed_key, created_at, updated_at FROM time_entries");
    while (entries.step()) {
        std::string row;
        for (int column = 0; column < entries.column_count(); ++column)
            row += (entries.is_null(column) ? "<null>" : entries.column_text(column)) + "|";
        const std::int64_t id = entries.column_int64(0);
        const std::int64_t op = op_number(entries.column_text(5));
        state.entries[id] = row;
        state.entry_of_op[op] = id;
        ++state.entries_per_op[op];
    }
    auto timer = conn.prepare("SELECT notes, started_at FROM active_timer");
    if (timer.step()) state.timer = std::pair(op_number(timer.column_text(0)), timer.column_text(1));
    return state;
}

// Where the last kill met the worker, from the last line it printed.
std::string kill_point(const std::string& log) {
    std::istringstream lines(log);
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty()) last = line;
    if (last.empty()) return "opening the store";
    const std::string word = last.substr(0, last.find(' '));
    if (word == "start") return "inside start_timer";
    if (word == "stop") return "inside stop_timer";
    if (word == "add") return "inside add_entry";
    if (word == "restore") return "inside a backup and restore";
    return "between operations";
}

// A worker process (timers started and stopped, manual entries, backups restored at once) is killed with
// SIGKILL at random moments, some chosen to fall inside a stop or a restore. After every kill the file
// is intact, each timer that was started is either still running or became exactly one entry, each
// entry reported saved is there, and no entry of an earlier cycle is lost or changed.
// QUORVIN_CRASH_CYCLES sets the number of cycles (300 by default), QUORVIN_CRASH_SEED replays a run.
TEST_F(Processes, KilledAtRandomMomentsTheWorkerLosesAndDuplicatesNothing) {
    ASSERT_EQ(project("Acme"), 1);
    db.reset();
    const std::uint64_t seed = env_number("QUORVIN_CRASH_SEED", std::random_device{}());
    const std::uint64_t cycles = env_number("QUORVIN_CRASH_CYCLES", 300);
    std::cout << "crash cycles: seed " << seed << " (replay with QUORVIN_CRASH_SEED=" << seed << "), "
              << cycles << " cycles" << std::endl;
    RecordProperty("crash_seed", std::to_string(seed));
    std::mt19937_64 random(seed);
    const auto folder = dir / "work";
    std::filesystem::create_directories(folder);
    // A worker killed in the middle of a restore cannot remove its private copy of the backup from the
    // temporary folder: the workers get a temporary folder of the test's, which goes with the test.
    const testing::TempDir worker_temp;
    const std::string temp = worker_temp.path().string();
    const testing::EnvironmentChanges temp_of_the_test = {{"TMPDIR", temp}, {"TMP", temp}, {"TEMP", temp}};

    StoreState before = read_state(file);
    std::map<std::string, int> kills;
    int running_after = 0;
    for (std::uint64_t cycle = 1; cycle <= cycles; ++cycle) {
        SCOPED_TRACE(::testing::Message() << "cycle " << cycle << ", seed " << seed);
        Child worker({file.string(), "0", "work", std::to_string(random()), folder.string()},
                     temp_of_the_test);
        // A third of the kills come at a random moment, a third just after the worker began a stop, and
        // a third during a backup and restore.
        const auto aim = random() % 3;
        if (aim == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 150'000));
        } else {
            const std::string marker = aim == 1 ? "\nstop " : "restore\n";
            const auto delay = std::chrono::microseconds(aim == 1 ? random() % 8'000 : random() % 300'000);
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (("\n" + worker.output()).find(marker) == std::string::npos &&
                   std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::this_thread::sleep_for(delay);
        }
        ASSERT_TRUE(worker.kill_now()) << "the worker ended by itself:\n" << worker.output();
        const std::string log = worker.output();
        ++kills[kill_point(log)];

        const StoreState after = read_state(file);
        ASSERT_EQ(after.integrity, "ok");
        // Once the next process has opened the file, nothing of a cut-short backup or restore is left,
        // and every backup there is whole.
        { TimeTrackerDB next(file); }
        for (const auto& item : std::filesystem::recursive_directory_iterator(dir.path())) {
            const std::string name = item.path().filename().string();
            ASSERT_FALSE(name.ends_with(".tmp") || name.ends_with("-journal")) << item.path();
            if (name.ends_with(".db") && item.path() != file) entry_notes(item.path());
        }
        // No earlier entry lost or changed.
        for (const auto& [id, row] : before.entries) {
            const auto found = after.entries.find(id);
            ASSERT_TRUE(found != after.entries.end()) << "entry " << id << " lost";
            ASSERT_EQ(found->second, row) << "entry " << id << " changed";
        }
        // No operation made two entries, and a running timer has made none.
        for (const auto& [op, count] : after.entries_per_op)
            ASSERT_EQ(count, 1) << "op " << op << " saved " << count << " times";
        ASSERT_TRUE(!after.timer || !after.entry_of_op.contains(after.timer->first)) << "running and saved";
        // The timer that ran before the cycle runs on unchanged or became exactly one entry.
        if (before.timer) {
            const bool still_running = after.timer == before.timer;
            const bool saved = after.entry_of_op.contains(before.timer->first);
            ASSERT_TRUE(still_running != saved) << "op " << before.timer->first;
        }
        ASSERT_EQ(log.find("Error"), std::string::npos) << log;
        // What the worker reported done is there.
        std::istringstream lines(log);
        for (std::string word, number; lines >> word;) {
            if (word == "restore" || word == "restored") continue;
            lines >> number;
            const std::int64_t op = std::stoll(number);
            const bool saved = after.entry_of_op.contains(op);
            const bool running = after.timer && after.timer->first == op;
            if (word == "started") {
                ASSERT_TRUE(saved != running) << "op " << op << " started";
            } else if (word == "stopped" || word == "added") {
                ASSERT_TRUE(saved && !running) << "op " << op << " " << word;
            }
        }
        if (after.timer) ++running_after;
        before = after;
    }
    std::cout << "crash cycles: " << cycles << " kills, " << before.entries.size() << " entries; killed";
    for (const auto& [where, count] : kills)
        std::cout << " " << where << ": " << count << ";";
    std::cout << " a timer running after " << running_after << " kills; "
              << std::distance(std::filesystem::directory_iterator(worker_temp.path()),
                               std::filesystem::directory_iterator())
              << " private copies of killed restores left in the workers' temporary folder" << std::endl;
}

}  // namespace
}  // namespace quorvin
