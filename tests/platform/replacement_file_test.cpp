// Files that take their target's place only once complete: names, replacement, and what stays behind.
#include "platform/replacement_file.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Lists the plain names directly inside folder, not its subfolders, sorted so a test can compare
// against a fixed vector whatever order the directory yields; dot names such as leftover
// temporaries are listed too.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Per the table below, a recognised name is a dot, the target name, a dot, exactly six lowercase
// characters and ".tmp", with nothing after it; the file is created empty.
TEST(TemporaryFile, IsANewHiddenFileNamedAfterItsTargetAndRecognisedByThatName) {
    TempDir dir;
    auto [path, stream] = create_temporary_file(dir.path(), "report.csv");
    // The returned stream belongs to the caller, so the test closes it before checking the size.
    std::fclose(stream);
    const std::string name = path.filename().string();
    EXPECT_TRUE(name.starts_with(".report.csv.") && name.ends_with(".tmp")) << name;
    EXPECT_TRUE(is_temporary_file_name(name, "report.csv"));
    EXPECT_EQ(fs::file_size(path), 0u);

    // Only names of exactly that form count; a long target name is cut at a character boundary.
    const struct {
        const char* file_name;
        bool recognised;
    } cases[] = {
        {".report.csv.a1b2c3.tmp", true},    {".report.csv.a1b2c.tmp", false},
        {".report.csv.A1B2C3.tmp", false},   {"report.csv.a1b2c3.tmp", false},
        {".report.csv.a1b2c3", false},       {".other.csv.a1b2c3.tmp", false},
        {".report.csv.a1b2c3.tmp.x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_temporary_file_name(c.file_name, "report.csv"), c.recognised) << c.file_name;
    // Each "é" is two bytes in UTF-8, so the target name is 200 bytes; the temporary name built
    // from it must still fit in 255 bytes and still match the full target name.
    std::string long_name;
    for (int i = 0; i < 100; ++i)
        long_name += "é";
    auto [long_path, long_stream] = create_temporary_file(dir.path(), long_name);
    std::fclose(long_stream);
    EXPECT_LE(long_path.filename().string().size(), 255u);
    EXPECT_TRUE(is_temporary_file_name(long_path.filename().string(), long_name));
}

TEST(ReplacementFile, TakesTheTargetsPlaceWithItsPermissionsOnlyWhenCommitted) {
    TempDir dir;
    const fs::path target = dir / "report.csv";
    write_file(target, "old");
    // Owner read and write only, unlike a usual default mode, so the check after commit shows that
    // the target's own permissions were carried over.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    {
        ReplacementFile file(target);
        file.write("new ");
        file.write("content");
        EXPECT_EQ(read_file(target), "old");
        // Before commit the folder holds the untouched target and one hidden temporary file.
        EXPECT_EQ(names_in(dir.path()).size(), 2u);
        file.commit();
    }
    EXPECT_EQ(read_file(target), "new content");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // After commit the temporary has become the target, so nothing else is left.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"report.csv"});
}

TEST(ReplacementFile, ThatIsNotCommittedLeavesTheTargetAndNothingElse) {
    TempDir dir;
    const fs::path target = dir / "report.csv";
    write_file(target, "old");
    {
        ReplacementFile file(target);
        file.write("half of it");
    }
    {
        ReplacementFile file(dir / "new.csv");
        // With the stream closed, the file at file.path() can be rewritten from outside; discard
        // still removes it, as the listing below shows.
        file.close_stream();
        write_file(file.path(), "written by someone else");
        file.discard();
    }
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"report.csv"});
}

TEST(ReplacementFile, WritesADeviceInPlaceAndRefusesAFolder) {
    {
        // A character device is written where it is: path() is the device itself, and commit
        // leaves it a device rather than a regular file.
        ReplacementFile file("/dev/null");
        EXPECT_EQ(file.path(), fs::path("/dev/null"));
        file.write("discarded");
        file.commit();
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    TempDir dir;
    fs::create_directory(dir / "folder.csv");
    try {
        // The constructor must throw; reaching the next line means it accepted the folder.
        ReplacementFile file(dir / "folder.csv");
        ADD_FAILURE() << "a folder was taken as a file";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::is_a_directory));
        EXPECT_EQ(error.path1(), dir / "folder.csv");
    }
    // A refused folder leaves no temporary beside it.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"folder.csv"});
}

#ifndef _WIN32  // a second file system at /dev/shm
// Between file systems a rename is impossible; the file is copied into a replacement beside the target.
TEST(MoveIntoPlace, CopiesAcrossFileSystems) {
    TempDir here;
    std::error_code error;
    const fs::path elsewhere = fs::path("/dev/shm") / here.path().filename();
    struct stat a {
    }, b{};
    // Skips when the folder cannot be made, including when it already exists, when either stat
    // fails, or when both sit on the same device, where a plain rename would work.
    if (!fs::create_directory(elsewhere, error) || ::stat(here.path().c_str(), &a) != 0 ||
        ::stat(elsewhere.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        // Removes elsewhere before skipping, since TempDir only cleans up here.
        fs::remove_all(elsewhere, error);
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    write_file(elsewhere / "backup.tmp", "complete backup");
    write_file(here / "backup.db", "older backup");

    move_into_place(elsewhere / "backup.tmp", here / "backup.db");

    EXPECT_EQ(read_file(here / "backup.db"), "complete backup");
    // The copy made beside the target replaced it, leaving no temporary in here, and the source
    // under /dev/shm is gone.
    EXPECT_EQ(names_in(here.path()), std::vector<std::string>{"backup.db"});
    EXPECT_TRUE(fs::is_empty(elsewhere));
    fs::remove_all(elsewhere, error);
}
#endif

}  // namespace
}  // namespace quorvin
