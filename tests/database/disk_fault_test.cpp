// A data folder on a full file system, and a data file that cannot be written: every operation gives a
// clear message, nothing is lost, and everything works again once the cause is gone.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "database/time_tracker_db.h"
#include "exports/csv_export.h"
#include "exports/pdf_report.h"
#include "exports/report.h"
#include "store_fixture.h"
#include "support/unwritable_file.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::outcome;
using testing::sqlite3_shell;
using testing::TempDir;
using testing::UnwritableFile;

// The exact text outcome() gives when a store change is refused on a full file system. The add,
// timer and settings checks compare against it, while backups and restores carry their own "Backup
// failed" prefix.
constexpr std::string_view DISK_FULL =
    "DatabaseError: The database operation failed: database or disk is full";

// The error code of a file-system error thrown by `body`, or none.
template <typename Body>
std::error_code file_error(Body&& body) {
    // Only fs::filesystem_error is caught, so any other exception leaves this helper and fails the
    // test. A body that returns normally gives an empty code, which never equals
    // std::errc::no_space_on_device.
    try {
        body();
    } catch (const fs::filesystem_error& error) {
        return error.code();
    }
    return {};
}

// A data folder on its own small file system, mounted for the test (root only; skipped elsewhere).
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // Mounting needs root, so other users skip instead of failing. A refused mount skips in
        // the same way.
        if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
        // A 2 MiB tmpfs laid over the temporary folder's mnt directory keeps the fill quick. The
        // data file lies under it, so the store shares the shortage.
        if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=2m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
        // Set only after a successful mount, so TearDown unmounts only what this fixture mounted.
        mounted = true;
        // The seed data goes in while there is still room: one project, five entries and a running
        // timer.
        db = std::make_unique<TimeTrackerDB>(file);
        project = db->add_project({.name = "Acme", .billing_rate = "100", .currency = "USD"});
        for (int i = 0; i < 5; ++i)
            db->add_entry({.project_id = project, .entry_date = "2024-05-06", .hours = "1", .notes = "kept"});
        db->start_timer({.project_id = project, .notes = "running"});
        // An outside reader's view before any fault. The test later compares against it to show
        // that nothing was lost.
        before = entries();
    }
    void TearDown() override {
        // The store is closed before the unmount so it holds no files on the mount. MNT_DETACH
        // lets the unmount go through even if a reference remains.
        db.reset();
        if (mounted) umount2(mount_point.c_str(), MNT_DETACH);
    }

    // Fills the file system to the last byte.
    void fill() {
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::vector<char> block(64 * 1024, 'x');
        // Writes 64 KiB blocks until the first failure, then halves the size after each failed
        // write: 65536, 32768 and so on down to 1, and then 0, which ends the loop. The file
        // system is then full to the byte. Any errno other than ENOSPC stops fill() with a
        // failure.
        for (std::size_t size = block.size(); size > 0;) {
            if (::write(fd, block.data(), size) < 0) {
                ASSERT_EQ(errno, ENOSPC);
                size /= 2;
            }
        }
        ::close(fd);
    }
    // Removing the filler gives its space back, so the test can show that every operation works
    // again.
    void free_space() { fs::remove(filler); }

    // Every entry as an outside reader sees it.
    std::string entries() const {
        // Read through the sqlite3 shell and not the store, so the text is what the file holds.
        // The integrity_check result, "ok" and a newline, ends the string.
        return sqlite3_shell(file, "SELECT * FROM time_entries ORDER BY id; PRAGMA integrity_check;");
    }
    // Builds the report rows from the store's current entries. Both exports take these rows as
    // input.
    std::vector<ReportRow> report() { return prepare_report(db->query_entries()); }

    TempDir dir;
    // Initialised after dir in declaration order, so the folder exists before SetUp mounts over
    // it.
    fs::path mount_point = [this] {
        fs::create_directories(dir / "mnt");
        return dir / "mnt";
    }();
    fs::path file = mount_point / "data" / "quorvin_time_tracker.db";
    fs::path filler = mount_point / "filler";
    bool mounted = false;
    std::unique_ptr<TimeTrackerDB> db;
    std::int64_t project = 0;
    std::string before;
};

TEST_F(FullDisk, EveryChangeIsRefusedClearlyAndLosesNothingThenWorksAgain) {
    // An earlier export and a backup to restore, the latter on a disk with room.
    fs::create_directories(mount_point / "Exports");
    // An export written before the disk fills. A later failed export to the same path must leave
    // it whole.
    std::ofstream(mount_point / "Exports" / "report.csv") << "an earlier export";
    // This backup is made outside the mount, in a folder with room. It can therefore be used for
    // the restore attempt while the mount is full.
    const fs::path chosen = db->create_backup(dir / "chosen" / "backup.db");
    fill();
    // Read before the refused change, to show afterwards that the setting was not altered.
    const std::string settings = db->get_setting("idle_minutes");

    EXPECT_EQ(
        outcome([&] {
            db->add_entry({.project_id = project, .entry_date = "2024-05-07", .hours = "2", .notes = "new"});
        }),
        DISK_FULL);
    EXPECT_EQ(outcome([&] { db->stop_timer(); }), DISK_FULL);
    EXPECT_EQ(outcome([&] { db->set_settings({{"idle_minutes", "30"}}); }), DISK_FULL);
    EXPECT_EQ(outcome([&] { db->create_backup(mount_point / "Backups" / "backup.db"); }),
              "DatabaseError: Backup failed: database or disk is full");
    // Exports report the file-system error code, not a store message.
    EXPECT_EQ(file_error([&] { export_csv(mount_point / "Exports" / "report.csv", report()); }),
              std::errc::no_space_on_device);
    EXPECT_EQ(file_error([&] { export_pdf(mount_point / "Exports" / "report.pdf", report()); }),
              std::errc::no_space_on_device);
    EXPECT_EQ(outcome([&] { db->restore_database(chosen, mount_point / "Backups"); }),
              "DatabaseError: Backup failed: database or disk is full");

    // No file half-written: the earlier export is whole, and no backup, export or temporary file was left.
    std::vector<std::string> files;
    // Lists every regular file left on the mount, leaving out the filler. Sorted, the list must be
    // exactly the database, its -shm and -wal files and the earlier export, so no partial backup,
    // export or temporary file remains.
    for (const auto& item : fs::recursive_directory_iterator(mount_point)) {
        if (item.is_regular_file() && item.path() != filler) files.push_back(item.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"quorvin_time_tracker.db", "quorvin_time_tracker.db-shm",
                                               "quorvin_time_tracker.db-wal", "report.csv"}));
    EXPECT_EQ(testing::read_file(mount_point / "Exports" / "report.csv"), "an earlier export");

    // Nothing lost or half-written: the same entries, the timer still running, the setting unchanged.
    EXPECT_EQ(entries(), before);
    ASSERT_TRUE(db->active_timer());
    EXPECT_EQ(db->active_timer()->notes, "running");
    EXPECT_EQ(db->get_setting("idle_minutes"), settings);

    // Once the filler is gone, the same operations must succeed on the same open store.
    free_space();
    const auto added = db->add_entry({.project_id = project, .entry_date = "2024-05-07", .hours = "2"});
    // stop_timer returns the id of the entry the timer became. Its notes are still those given at
    // start_timer.
    const auto stopped = db->stop_timer();
    EXPECT_EQ(db->get_entry(stopped)->notes, "running");
    db->set_settings({{"idle_minutes", "30"}});
    EXPECT_EQ(db->get_setting("idle_minutes"), "30");
    const fs::path backup = db->create_backup(mount_point / "Backups" / "backup.db");
    // 7 is the five entries from SetUp, the one added above and the stopped timer's entry.
    EXPECT_EQ(sqlite3_shell(backup, "SELECT count(*) FROM time_entries; PRAGMA integrity_check;"), "7\nok\n");
    export_csv(mount_point / "Exports" / "report.csv", report());
    export_pdf(mount_point / "Exports" / "report.pdf", report());
    EXPECT_TRUE(db->get_entry(added));
    // before ends with integrity_check's three characters "ok" and a newline. Dropping them leaves
    // the original rows, which must still open the listing now that new rows follow them.
    EXPECT_TRUE(entries().starts_with(before.substr(0, before.size() - 3)));
}

TEST(UnwritableDataFile, OpeningFailsClearlyAndLeavesNoSideFilesThenWorksOnceWritable) {
    TempDir dir;
    const fs::path file = dir / "quorvin_time_tracker.db";
    {
        // The scope closes the store before its file is made unwritable.
        TimeTrackerDB db(file);
        const auto p = db.add_project({.name = "Acme", .billing_rate = "100", .currency = "USD"});
        db.add_entry({.project_id = p, .entry_date = "2024-05-06", .hours = "1"});
    }
    const std::string before = sqlite3_shell(file, ".dump");
    UnwritableFile unwritable(file);
    // Root can write past file permissions, so UnwritableFile may have no effect. When works()
    // says so, the test skips.
    if (!unwritable.works()) GTEST_SKIP() << "this file system cannot make a file unwritable for root";

    // Opening must fail with the read-only message. The loop then checks that the attempt left no
    // -wal, -shm or -journal file beside the database.
    EXPECT_EQ(outcome([&] { TimeTrackerDB db(file); }),
              "DatabaseError: The database operation failed: attempt to write a readonly database");
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        EXPECT_FALSE(fs::exists(file.string() + suffix)) << suffix;
    }

    // Once the file is writable again, it opens with its one entry and takes another. The project
    // id 1 relies on the project added above having that id.
    unwritable.undo();
    TimeTrackerDB db(file);
    EXPECT_EQ(db.query_entries().size(), 1u);
    db.add_entry({.project_id = 1, .entry_date = "2024-05-07", .hours = "1"});
    EXPECT_EQ(db.query_entries().size(), 2u);
}

}  // namespace
}  // namespace quorvin
