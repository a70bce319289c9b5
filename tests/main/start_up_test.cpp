// Tests of the start: choice of the data file, opening the store and the start-failure report.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "database/errors.h"
#include "database/time_tracker_db.h"
#include "main/front_end.h"
#include "main/main.h"
#include "support/test_support.h"
#include "support/unwritable_file.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

using testing::PrintTo;

// A front end that records what it was handed.
struct Recorder {
    // Stays empty until the front end's start is called, so tests read it to tell whether the
    // front end was reached at all.
    std::optional<fs::path> db_path;
    bool db_open = false;
    RunOptions options;
    int status = 0;

    // The lambdas capture this, so the Recorder must outlive every run that uses the returned
    // FrontEnd. The box throws because no test that uses a Recorder expects one to be shown.
    FrontEnd front_end() {
        FrontEnd result;
        // Records the store's path and open state as start sees them, then returns the status the
        // test preset, which run is expected to pass back as its own result.
        result.start = [this](TimeTrackerDB& db, const RunOptions& given) {
            db_path = db.path();
            db_open = db.is_open();
            options = given;
            return status;
        };
        result.show_start_failure = [](const std::string&) -> bool {
            throw std::logic_error("no box expected");
        };
        return result;
    }
};

// One row of the data-file table. For option and variable, std::nullopt means not given or unset,
// while "" means given but empty, which run must treat as absent.
struct Choice {
    const char* name;
    std::optional<std::string> option;  // "{T}" stands for the temporary folder
    std::optional<std::string> variable;
    std::string expected;
    bool data_folder_created;
};

// The default lies under LOCALAPPDATA, which each test sets to {T}/local, so "{T}/local" appears
// only when the default was chosen.
const std::string DEFAULT_FILE = "{T}/local/Quorvin Software/Quorvin Time Tracker/quorvin_time_tracker.db";

// The option beats the variable, which beats the default; empty values count as absent; only the
// default creates the data folder.
const Choice CHOICES[] = {
    {"OptionBeatsVariable", "{T}/opt.db", "{T}/env.db", "{T}/opt.db", false},
    {"Variable", std::nullopt, "{T}/env.db", "{T}/env.db", false},
    {"EmptyOptionFallsToVariable", "", "{T}/env.db", "{T}/env.db", false},
    {"EmptyVariableFallsToDefault", std::nullopt, "", DEFAULT_FILE, true},
    {"NothingGivesDefault", "", std::nullopt, DEFAULT_FILE, true},
    {"MissingFoldersAreCreated", "{T}/New/Sub/times.db", std::nullopt, "{T}/New/Sub/times.db", false},
};

// Replaces only the first "{T}"; every table value holds at most one. For example, "{T}/opt.db"
// with the temporary folder /tmp/x becomes "/tmp/x/opt.db", and "" comes back unchanged.
std::string expand(std::string text, const TempDir& temp) {
    if (const auto at = text.find("{T}"); at != std::string::npos) text.replace(at, 3, temp.path().string());
    return text;
}

class DataFileChoice : public ::testing::TestWithParam<Choice> {};

TEST_P(DataFileChoice, OpensTheChosenFile) {
    const Choice& choice = GetParam();
    TempDir temp;
    ScopedEnv local("LOCALAPPDATA", (temp / "local").string());
    // An unset choice removes the variable, and any other value, including "", sets it after
    // expansion, so the empty-variable row really sets an empty variable.
    ScopedEnv variable("QUORVIN_TIME_TRACKER_DB",
                       choice.variable ? std::optional(expand(*choice.variable, temp)) : std::nullopt);
    Recorder recorder;
    RunOptions options;
    // An empty option is still assigned, as "", which is what the EmptyOptionFallsToVariable and
    // NothingGivesDefault rows exercise.
    if (choice.option) options.db_path = expand(*choice.option, temp);

    EXPECT_EQ(run(options, recorder.front_end()), 0);

    const fs::path expected = expand(choice.expected, temp);
    EXPECT_EQ(recorder.db_path, expected);
    EXPECT_TRUE(recorder.db_open);
    // The file exists afterwards because opening the store creates it, and this includes missing
    // parent folders such as New/Sub.
    EXPECT_TRUE(fs::is_regular_file(expected));
    // Only the default rows touch {T}/local; the other rows put their files straight under {T}, so
    // the local folder must stay absent for them.
    EXPECT_EQ(fs::exists(temp / "local"), choice.data_folder_created);
}

// The name generator uses Choice::name, giving test names such as
// Start/DataFileChoice.OpensTheChosenFile/Variable.
INSTANTIATE_TEST_SUITE_P(Start, DataFileChoice, ::testing::ValuesIn(CHOICES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Start, FrontEndGetsTheOptionsAndGivesTheStatus) {
    TempDir temp;
    Recorder recorder;
    // A nonzero preset shows that run returns the front end's status rather than a status of its
    // own.
    recorder.status = 1;
    RunOptions options{.db_path = (temp / "t.db").string(),
                       .smoke_test = true,
                       .quick_start = true,
                       .quick_stop = false,
                       .context = "C:\\file.txt"};
    EXPECT_EQ(run(options, recorder.front_end()), 1);
    EXPECT_TRUE(recorder.options.smoke_test);
    EXPECT_TRUE(recorder.options.quick_start);
    EXPECT_FALSE(recorder.options.quick_stop);
    EXPECT_EQ(recorder.options.context, "C:\\file.txt");
}

// A regular file named blocker stands where a folder is needed, so opening the store fails before
// any front end runs. The box lambda throws to prove that this failure never reaches a box.
TEST(Start, StoreThatCannotOpenIsReportedOnStandardErrorWithoutBox) {
    TempDir temp;
    testing::write_file(temp / "blocker", "not a folder");
    const fs::path path = temp / "blocker" / "times.db";
    bool started = false;
    FrontEnd front_end;
    front_end.start = [&](TimeTrackerDB&, const RunOptions&) {
        started = true;
        return 0;
    };
    front_end.show_start_failure = [](const std::string&) -> bool {
        throw std::logic_error("no box expected");
    };

    ::testing::internal::CaptureStderr();
    const int status = run({.db_path = path.string(),
                            .smoke_test = false,
                            .quick_start = false,
                            .quick_stop = false,
                            .context = std::nullopt},
                           front_end);
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 1);
    EXPECT_FALSE(started);
    EXPECT_TRUE(err.starts_with("Quorvin Time Tracker could not open the data file " + path.string() + ": "))
        << err;
    EXPECT_NE(err.find("Not a directory"), std::string::npos) << err;
    EXPECT_TRUE(err.ends_with("\n"));
    // A single newline means the whole report is one line.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// SQLite would open a data file it may not write read-only and leave -wal and -shm files of its own
// beside it; the start reports the file and leaves the folder as it was, and once the file is
// writable again it starts normally.
TEST(Start, DataFileThatCannotBeWrittenIsReportedAndLeavesNoSideFiles) {
    TempDir temp;
    const fs::path path = temp / "times.db";
    { TimeTrackerDB created(path); }
    testing::UnwritableFile unwritable(path);
    // The skip covers file systems where permissions cannot stop root from writing, since the test
    // would then have no failure to observe.
    if (!unwritable.works()) GTEST_SKIP() << "this file system cannot make a file unwritable for root";
    Recorder recorder;
    const RunOptions options{.db_path = path.string(),
                             .smoke_test = false,
                             .quick_start = false,
                             .quick_stop = false,
                             .context = std::nullopt};

    ::testing::internal::CaptureStderr();
    const int status = run(options, recorder.front_end());
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 1);
    // The front end was never reached, because the store failed to open.
    EXPECT_FALSE(recorder.db_path);
    EXPECT_EQ(err, "Quorvin Time Tracker could not open the data file " + path.string() +
                       ": The database operation failed: attempt to write a readonly database\n");
    // Only times.db remains in the folder: no -wal or -shm files were left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator{}), 1);

    // Write permission is restored here, and the same options must then start normally.
    unwritable.undo();
    EXPECT_EQ(run(options, recorder.front_end()), 0);
    EXPECT_TRUE(recorder.db_open);
}

// One row of the start-failure table. raise throws from inside start, and message is the text the
// box or the line should carry.
struct Failure {
    const char* name;
    std::function<void()> raise;
    std::string message;
};

// The Unknown row throws an int, which is no std::exception, so the reported text is the fixed
// "unknown error".
const Failure FAILURES[] = {
    {"Database", [] { throw DatabaseError("The database operation failed: disk I/O error"); },
     "The database operation failed: disk I/O error"},
    {"Validation", [] { throw ValidationError("Choose a project."); }, "Choose a project."},
    {"Platform", [] { throw std::runtime_error("could not connect to display"); },
     "could not connect to display"},
    {"Unknown", [] { throw 42; }, "unknown error"},
};

class StartFailure : public ::testing::TestWithParam<Failure> {};

// The store is closed before the box appears; the box gets the bare message.
TEST_P(StartFailure, ShowsTheBoxAfterClosingTheStore) {
    TempDir temp;
    TimeTrackerDB* store = nullptr;
    std::optional<std::string> boxed;
    // It starts as true so that a box that is never called also fails the EXPECT_FALSE below.
    bool open_at_box = true;
    FrontEnd front_end;
    front_end.start = [&](TimeTrackerDB& db, const RunOptions&) -> int {
        store = &db;
        GetParam().raise();
        return 0;
    };
    front_end.show_start_failure = [&](const std::string& error) {
        boxed = error;
        // store was set by start before it threw, so here it shows whether run closed the store
        // before calling the box.
        open_at_box = store->is_open();
        return true;
    };

    ::testing::internal::CaptureStderr();
    const int status = run({.db_path = (temp / "t.db").string(),
                            .smoke_test = false,
                            .quick_start = false,
                            .quick_stop = false,
                            .context = std::nullopt},
                           front_end);
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 1);
    EXPECT_EQ(boxed, GetParam().message);
    EXPECT_FALSE(open_at_box);
    // A box that returns true means the failure was shown, so nothing may go to standard error.
    EXPECT_EQ(err, "");
}

// Without a box (none can be shown, or showing it failed) the message goes to standard error.
TEST_P(StartFailure, WritesTheLineWhenNoBoxCanBeShown) {
    // Two ways the box can be unavailable are checked: it returns false, or it throws. Either way
    // the line carries the original message, not the box's own error.
    for (const bool box_throws : {false, true}) {
        TempDir temp;
        FrontEnd front_end;
        front_end.start = [&](TimeTrackerDB&, const RunOptions&) -> int {
            GetParam().raise();
            return 0;
        };
        front_end.show_start_failure = [&](const std::string&) {
            if (box_throws) throw std::runtime_error("no display");
            return false;
        };

        ::testing::internal::CaptureStderr();
        const int status = run({.db_path = (temp / "t.db").string(),
                                .smoke_test = false,
                                .quick_start = false,
                                .quick_stop = false,
                                .context = std::nullopt},
                               front_end);
        const std::string err = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(status, 1);
        EXPECT_EQ(err, "Quorvin Time Tracker could not start: " + GetParam().message + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Start, StartFailure, ::testing::ValuesIn(FAILURES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Start, DataFolderThatCannotBeCreatedIsReportedOnStandardError) {
    TempDir temp;
    // A file where LOCALAPPDATA points makes the default data folder impossible to create.
    testing::write_file(temp / "local", "not a folder");
    ScopedEnv local("LOCALAPPDATA", (temp / "local").string());
    ScopedEnv variable("QUORVIN_TIME_TRACKER_DB", std::nullopt);
    Recorder recorder;

    ::testing::internal::CaptureStderr();
    // Empty options and an unset variable force the default file, and so the attempt to create its
    // folder.
    const int status = run({}, recorder.front_end());
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 1);
    EXPECT_FALSE(recorder.db_path);
    EXPECT_TRUE(err.starts_with("Quorvin Time Tracker could not create its data folder: ")) << err;
    // The report must name the folder that could not be made.
    EXPECT_NE(err.find((temp / "local").string()), std::string::npos) << err;
}

// These pin the exact title, box text and standard-error line that the tests above compare
// against.
TEST(Start, FailureTexts) {
    EXPECT_EQ(START_FAILURE_TITLE, "Quorvin Time Tracker");
    EXPECT_EQ(start_failure_text("boom"), "The application could not start:\n\nboom");
    EXPECT_EQ(start_failure_line("boom"), "Quorvin Time Tracker could not start: boom");
}

}  // namespace
}  // namespace quorvin
