// Tests of the application's names and data folders.
#include "paths/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/test_support.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

using testing::PrintTo;

// Runs the test body in another working folder and comes back afterwards.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~ScopedWorkingFolder() { fs::current_path(previous_); }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    fs::path previous_;
};

TEST(Paths, Names) {
    EXPECT_EQ(APP_NAME, "Quorvin Time Tracker");
    EXPECT_EQ(PUBLISHER, "Quorvin Software");
    EXPECT_EQ(APP_VERSION, "1.0.0");
    EXPECT_EQ(DATABASE_FILE_NAME, "quorvin_time_tracker.db");
}

struct Folder {
    const char* name;
    std::function<fs::path()> locate;
    fs::path below_base;
};

const Folder FOLDERS[] = {
    {"Data", app_data_dir, "Quorvin Software/Quorvin Time Tracker"},
    {"Backups", backup_dir, "Quorvin Software/Quorvin Time Tracker/Backups"},
    {"Exports", export_dir, "Quorvin Software/Quorvin Time Tracker/Exports"},
};

class Folders : public ::testing::TestWithParam<Folder> {};

// Every call reads LOCALAPPDATA afresh and creates the folder again when it has gone.
TEST_P(Folders, CreatedUnderTheBaseAtEveryCall) {
    TempDir temp;
    for (const char* base : {"one", "two"}) {
        ScopedEnv local("LOCALAPPDATA", (temp / base).string());
        const fs::path expected = temp / base / GetParam().below_base;
        EXPECT_EQ(GetParam().locate(), expected);
        EXPECT_TRUE(fs::is_directory(expected));
        fs::remove_all(temp / base);
        EXPECT_EQ(GetParam().locate(), expected);
        EXPECT_TRUE(fs::is_directory(expected));
    }
}

// An empty LOCALAPPDATA still counts: the folder is relative to the working folder.
TEST_P(Folders, EmptyBaseIsTheWorkingFolder) {
    TempDir temp;
    ScopedWorkingFolder here(temp.path());
    ScopedEnv local("LOCALAPPDATA", "");
    EXPECT_EQ(GetParam().locate(), GetParam().below_base);
    EXPECT_TRUE(fs::is_directory(temp / GetParam().below_base));
}

// A file where a folder should be is passed on as a file-system error.
TEST_P(Folders, FileInTheWayIsAFileSystemError) {
    TempDir temp;
    testing::write_file(temp / "base", "a file");
    ScopedEnv local("LOCALAPPDATA", (temp / "base").string());
    EXPECT_THROW(GetParam().locate(), fs::filesystem_error);
}

INSTANTIATE_TEST_SUITE_P(Paths, Folders, ::testing::ValuesIn(FOLDERS),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Paths, BackupsOrExportsBlockedByAFile) {
    TempDir temp;
    ScopedEnv local("LOCALAPPDATA", temp.path().string());
    testing::write_file(app_data_dir() / "Backups", "a file");
    testing::write_file(app_data_dir() / "Exports", "a file");
    EXPECT_THROW(backup_dir(), fs::filesystem_error);
    EXPECT_THROW(export_dir(), fs::filesystem_error);
}

// The variable's value is used unchanged and leaves the data folder alone; empty counts as unset.
TEST(Paths, DatabasePath) {
    TempDir temp;
    ScopedEnv local("LOCALAPPDATA", (temp / "local").string());
    const fs::path default_file =
        temp / "local" / "Quorvin Software" / "Quorvin Time Tracker" / "quorvin_time_tracker.db";
    {
        ScopedEnv variable("QUORVIN_TIME_TRACKER_DB", "relative/../times.db");
        EXPECT_EQ(database_path(), fs::path("relative/../times.db"));
        ScopedEnv home_like("QUORVIN_TIME_TRACKER_DB", "~/times.db");
        EXPECT_EQ(database_path(), fs::path("~/times.db"));
        EXPECT_FALSE(fs::exists(temp / "local"));
    }
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(""), std::optional<std::string>()}) {
        ScopedEnv variable("QUORVIN_TIME_TRACKER_DB", value);
        EXPECT_EQ(database_path(), default_file);
        EXPECT_TRUE(fs::is_directory(default_file.parent_path()));
        EXPECT_FALSE(fs::exists(default_file));
    }
}

}  // namespace
}  // namespace quorvin
