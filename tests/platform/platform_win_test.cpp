// Tests of the platform layer on Windows: base data folder, path comparison as NTFS compares names,
// file copies with their times, flushing, the wide command line and the console width.
#include "platform/windows_api.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/text_encoding.h"
#include "support/test_support.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

using testing::PrintTo;

struct Base {
    const char* name;
    std::optional<std::string> local_app_data;
    std::optional<std::string> user_profile;
    std::optional<std::string> home_drive;
    std::optional<std::string> home_path;
    std::string expected;  // "{shell}" stands for the profile folder the shell knows
};

// LOCALAPPDATA counts whenever set; then {home}\AppData\Local with the home from USERPROFILE, else
// HOMEDRIVE and HOMEPATH, else the shell's profile folder.
const Base BASES[] = {
    {"LocalAppData", "D:\\L\\App Data", "C:\\Users\\u", std::nullopt, std::nullopt, "D:\\L\\App Data"},
    {"NonAsciiLocalAppData", "C:\\Users\\J\xC3\xBCrgen \xE6\x97\xA5\\AppData\\Local", "C:\\Users\\u",
     std::nullopt, std::nullopt, "C:\\Users\\J\xC3\xBCrgen \xE6\x97\xA5\\AppData\\Local"},
    {"EmptyLocalAppData", "", "C:\\Users\\u", std::nullopt, std::nullopt, ""},
    {"UserProfile", std::nullopt, "C:\\Users\\\xC3\x85sa", "E:", "\\h",
     "C:\\Users\\\xC3\x85sa\\AppData\\Local"},
    {"HomeDriveAndPath", std::nullopt, "", "E:", "\\Home\\u", "E:\\Home\\u\\AppData\\Local"},
    {"NoHomeInTheEnvironment", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
     "{shell}\\AppData\\Local"},
};

class BaseDataFolder : public ::testing::TestWithParam<Base> {};

TEST_P(BaseDataFolder, FromTheEnvironment) {
    const Base& base = GetParam();
    std::string expected = base.expected;
    if (expected.starts_with("{shell}")) {
        // Asked before the environment changes; the shell's answer does not depend on it.
        wchar_t* folder = nullptr;
        ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DONT_VERIFY, nullptr, &folder)));
        expected.replace(0, 7, utf8_from_wide(folder));
        CoTaskMemFree(folder);
    }
    ScopedEnv local("LOCALAPPDATA", base.local_app_data);
    ScopedEnv profile("USERPROFILE", base.user_profile);
    ScopedEnv drive("HOMEDRIVE", base.home_drive);
    ScopedEnv path("HOMEPATH", base.home_path);
    EXPECT_EQ(utf8_from_path(platform::base_data_folder()), expected);
}

INSTANTIATE_TEST_SUITE_P(Platform, BaseDataFolder, ::testing::ValuesIn(BASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct PathPair {
    const char* a;
    const char* b;
    bool same;
};

// Names compare without regard to letter case (also beyond ASCII), separators of either kind, and
// a trailing separator does not count; anything else is another file.
const PathPair PATH_PAIRS[] = {
    {"C:\\Data\\times.db", "c:\\data\\TIMES.DB", true},
    {"C:/Data/times.db", "C:\\Data\\times.db", true},
    {"C:\\Data\\", "C:\\Data", true},
    {"C:\\D\xC3\xA4ten\\\xC3\x85r.db", "C:\\D\xC3\x84TEN\\\xC3\xA5r.db", true},
    {"C:\\Data\\.\\times.db", "C:\\Data\\times.db", true},
    {"C:\\Data\\times.db", "C:\\Data\\times.db2", false},
    {"C:\\Data\\times.db", "D:\\Data\\times.db", false},
    {"C:\\Data\\time\xC3\xA9.db", "C:\\Data\\timee.db", false},
};

TEST(Platform, SamePathComparesNamesAsNtfsDoes) {
    for (const auto& [a, b, same] : PATH_PAIRS) {
        EXPECT_EQ(platform::same_path(path_from_utf8(a), path_from_utf8(b)), same) << a << " | " << b;
        EXPECT_EQ(platform::same_path(path_from_utf8(b), path_from_utf8(a)), same) << b << " | " << a;
    }
}

TEST(Platform, FlushToDiskTakesFilesAndFoldersAndReportsMissingOnes) {
    TempDir dir;
    const fs::path file = dir / path_from_utf8("\xC3\xA9t\xC3\xA9.db");
    testing::write_file(file, "content");
    EXPECT_NO_THROW(platform::flush_to_disk(file));
    EXPECT_NO_THROW(platform::flush_to_disk(dir.path()));
    try {
        platform::flush_to_disk(dir / "missing.db");
        ADD_FAILURE() << "a missing file was flushed";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.path1(), dir / "missing.db");
        EXPECT_EQ(error.code(), std::error_code(ERROR_FILE_NOT_FOUND, std::system_category()));
    }
}

TEST(Platform, CommandLineIsReadWideAndEnvironmentIsUtf8) {
    // The process's own command line, whatever the narrow argv says.
    char program[] = "ignored";
    char* argv[] = {program, nullptr};
    const auto arguments = platform::command_line_arguments(1, argv);
    ASSERT_FALSE(arguments.empty());
    EXPECT_NE(arguments.front(), "ignored");
    EXPECT_TRUE(arguments.front().ends_with(".exe")) << arguments.front();

    ScopedEnv variable("QUORVIN_PLATFORM_TEST", "Z\xC3\xBCrich \xE6\x97\xA5 \xF0\x9F\x98\x80");
    EXPECT_EQ(platform::environment_variable("QUORVIN_PLATFORM_TEST"),
              "Z\xC3\xBCrich \xE6\x97\xA5 \xF0\x9F\x98\x80");
}

TEST(Platform, NoTerminalColumnsWithoutAConsole) {
    // CTest captures the output through a pipe, which has no width.
    if (GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) GTEST_SKIP() << "run on a console";
    EXPECT_EQ(platform::terminal_columns(), std::nullopt);
}

TEST(Platform, IdleTimeAndDisplay) {
    EXPECT_GE(platform::idle_seconds(), 0.0);
    EXPECT_EQ(platform::display_error(), std::nullopt);
}

}  // namespace
}  // namespace quorvin
