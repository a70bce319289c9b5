// Several real processes on one data file: racing timer stops and starts, and waiting for a writer.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "store_fixture.h"

extern char** environ;

namespace quorvin {
namespace {

using testing::outcome;
using testing::read_file;
using testing::StoreTest;

// One run of the store_child helper, its standard output captured in a file.
class Child {
public:
    Child(const std::vector<std::string>& args, std::filesystem::path output) : output_(std::move(output)) {
        std::vector<std::string> all = {STORE_CHILD};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : all)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int rc = posix_spawn(&pid_, STORE_CHILD, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("cannot start " STORE_CHILD);
    }
    ~Child() {
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits for the process and gives its output without the final line break.
    std::string finish() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::string text = read_file(output_);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }

private:
    std::filesystem::path output_;
    pid_t pid_ = -1;
};

class Processes : public StoreTest {
protected:
    // A moment far enough ahead for the children to start and open the file before it.
    static std::string soon() {
        const auto at = std::chrono::system_clock::now() + std::chrono::milliseconds(800);
        return std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
    }
    std::int64_t count(const std::string& table) {
        return std::stoll(shell("SELECT count(*) FROM " + table));
    }

    // Starts two children with the same operation and the same start time; gives their outputs sorted.
    std::vector<std::string> race(const std::vector<std::string>& operation) {
        std::vector<std::string> args = {file.string(), soon()};
        args.insert(args.end(), operation.begin(), operation.end());
        Child first(args, dir / "first.out");
        Child second(args, dir / "second.out");
        std::vector<std::string> outputs = {first.finish(), second.finish()};
        std::sort(outputs.begin(), outputs.end());
        return outputs;
    }
};

TEST_F(Processes, TwoStopsAtTheSameMomentLeaveExactlyOneEntry) {
    const auto p = project("Acme");
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        db->start_timer({.project_id = p});
        const auto outputs = race({"stop"});
        EXPECT_EQ(outputs[0], "ValidationError: There is no active timer to stop.");
        EXPECT_EQ(outputs[1], "entry " + std::to_string(round));
        EXPECT_EQ(count("time_entries"), round);
        EXPECT_FALSE(db->active_timer());
    }
}

TEST_F(Processes, TwoStartsAtTheSameMomentLeaveOneTimerRow) {
    const auto p = project("Acme");
    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        const auto outputs = race({"start", std::to_string(p)});
        // The loser either sees the row or has its insert refused by the single-row key.
        EXPECT_TRUE(outputs[0] ==
                        "ValidationError: A timer is already running. Stop it before starting another." ||
                    outputs[0].starts_with("DatabaseError: The database operation failed: "))
            << outputs[0];
        EXPECT_EQ(outputs[1], "started");
        EXPECT_EQ(count("active_timer"), 1);
        EXPECT_EQ(count("time_entries"), 0);
        db->discard_timer();
    }
}

TEST_F(Processes, StopWaitsForAnotherWriterThenSucceeds) {
    const auto p = project("Acme");
    db->start_timer({.project_id = p});
    const auto ready = dir / "ready";
    Child holder({file.string(), "0", "hold", "1500", ready.string()}, dir / "holder.out");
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
    Child holder({file.string(), "0", "hold", std::to_string(BUSY_TIMEOUT_MS + 2500), ready.string()},
                 dir / "holder.out");
    for (int i = 0; i < 1000 && !std::filesystem::exists(ready); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(ready));

    EXPECT_EQ(outcome([&] { db->stop_timer(); }),
              "DatabaseError: The database operation failed: database is locked");
    EXPECT_EQ(holder.finish(), "released");
    // Nothing was written; the timer still runs and stops normally now.
    EXPECT_EQ(count("time_entries"), 0);
    EXPECT_TRUE(db->active_timer());
    EXPECT_TRUE(db->get_entry(db->stop_timer()));
}

}  // namespace
}  // namespace quorvin
