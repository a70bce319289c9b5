// One day's work below the windows, end to end, in a data folder whose path holds letters of several
// scripts (on Windows beyond the ANSI code page): the default data file under LOCALAPPDATA, a project,
// a timed entry and a manual one, a backup, a change, the restore of the backup, and the CSV and PDF
// exports into the exports folder, each file checked by a reader of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "database/time_tracker_db.h"
#include "exports/csv_export.h"
#include "exports/pdf_report.h"
#include "exports/report.h"
#include "paths/paths.h"
#include "platform/text_encoding.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

// Latin letters with diacritics, Cyrillic, Greek, CJK and a letter outside the Basic Multilingual
// Plane: no single ANSI code page holds them all.
constexpr std::string_view LOCAL_NAME =
    "J\xC3\xBCrgen \xC3\x86r\xC3\xB8 \xD0\x96\xCE\xBB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(utf8_from_path(item.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Journey, ADayOfWorkInANonAsciiDataFolder) {
    TempDir temp;
    const fs::path local = temp / path_from_utf8(LOCAL_NAME);
    fs::create_directory(local);
    ScopedEnv local_app_data("LOCALAPPDATA", utf8_from_path(local));
    ScopedEnv data_file_variable("QUORVIN_TIME_TRACKER_DB", std::nullopt);

    const fs::path data_file = database_path();
    const fs::path data_folder = local / "Quorvin Software" / "Quorvin Time Tracker";
    ASSERT_EQ(data_file, data_folder / "quorvin_time_tracker.db");
    TimeTrackerDB db(data_file);

    const auto project = db.add_project({.name = "Caf\xC3\xA9 Z\xC3\xBCrich \xE6\x97\xA5\xE6\x9C\xAC",
                                         .reference = "\xC3\x86-17",
                                         .billing_rate = "80",
                                         .currency = "EUR"});
    // A timer that ran for an hour and a half, then a manual entry.
    const auto now = std::chrono::system_clock::now();
    db.start_timer({.project_id = project, .category = "Beratung", .notes = "Notizen \xC3\xBC"},
                   now - std::chrono::minutes(90));
    const auto timed = db.stop_timer(now);
    EXPECT_FALSE(db.active_timer());
    db.add_entry({.project_id = project, .entry_date = "2024-05-06", .hours = "0.5", .category = "Reise"});

    // A backup, a change after it, and the restore that takes the change back.
    const fs::path backup = db.create_backup(backup_dir() / path_from_utf8("Sicherung \xC3\xBC.db"));
    EXPECT_NO_THROW(TimeTrackerDB::validate_database(backup));
    db.add_entry({.project_id = project, .entry_date = "2024-05-07", .hours = "8", .category = "Zuviel"});
    ASSERT_EQ(db.query_entries().size(), 3u);
    const fs::path pre_restore = db.restore_database(backup, backup_dir());
    EXPECT_EQ(pre_restore.parent_path(), data_folder / "Backups");
    const auto rows = db.query_entries();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(db.get_entry(timed));
    EXPECT_EQ(names_in(data_folder / "Backups"),
              (std::vector<std::string>{"Sicherung \xC3\xBC.db", utf8_from_path(pre_restore.filename())}));

    // The sqlite3 shell, given the path through its own command line, reads the same data.
    int status = -1;
    EXPECT_EQ(testing::sqlite3_shell(data_file, "SELECT count(*), sum(duration_seconds) FROM time_entries;",
                                     &status),
              "2|7200\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testing::sqlite3_shell(pre_restore, "SELECT count(*) FROM time_entries;", &status), "3\n");

    // The exports, into the exports folder.
    const auto report = prepare_report(rows, "Detailed");
    const fs::path csv =
        export_csv(export_dir() / path_from_utf8("Bericht \xC3\xBC \xE6\x97\xA5.csv"), report);
    const fs::path pdf =
        export_pdf(export_dir() / path_from_utf8("Bericht \xC3\xBC \xE6\x97\xA5.pdf"), report);
    EXPECT_EQ(
        names_in(data_folder / "Exports"),
        (std::vector<std::string>{"Bericht \xC3\xBC \xE6\x97\xA5.csv", "Bericht \xC3\xBC \xE6\x97\xA5.pdf"}));
    const std::string csv_text = testing::read_file(csv);
    EXPECT_TRUE(
        csv_text.starts_with("\xEF\xBB\xBF"
                             "Date,Project,Reference,Category,Billable,Hours,Currency,Amount,Notes\r\n"))
        << csv_text;
    EXPECT_NE(
        csv_text.find(
            ",Caf\xC3\xA9 Z\xC3\xBCrich \xE6\x97\xA5\xE6\x9C\xAC,\xC3\x86-17,Beratung,Yes,1.50,EUR,120.00,"
            "Notizen \xC3\xBC\r\n"),
        std::string::npos)
        << csv_text;
    EXPECT_NE(csv_text.find("2024-05-06,Caf\xC3\xA9 Z\xC3\xBCrich "
                            "\xE6\x97\xA5\xE6\x9C\xAC,\xC3\x86-17,Reise,Yes,0.50,EUR,40.00,\r\n"),
              std::string::npos)
        << csv_text;
    const std::string pdf_bytes = testing::read_file(pdf);
    EXPECT_TRUE(pdf_bytes.starts_with("%PDF-1.4")) << pdf_bytes.substr(0, 16);
    EXPECT_TRUE(pdf_bytes.ends_with("%%EOF\n"));
    // WinAnsiEncoding: é is one byte, the CJK letters (which Helvetica lacks) are question marks.
    EXPECT_NE(pdf_bytes.find("(Caf\xE9 Z\xFCrich ?\?)"), std::string::npos);
    EXPECT_NE(pdf_bytes.find("EUR 160.00"), std::string::npos);

    // The data folder holds exactly the data file and the two folders once the store is closed.
    db.close();
    EXPECT_EQ(names_in(data_folder),
              (std::vector<std::string>{"Backups", "Exports", "quorvin_time_tracker.db"}));
}

}  // namespace
}  // namespace quorvin
