// `quorvin import`: the preview, the import, a second import of the same file, and files or imports that
// fail, each leaving the data file as it was.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "cli_fixture.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::ProgramResult;

// The Timewarrior export described by PREVIEW: five entries that can be imported and two records
// that cannot.
const fs::path TIMEWARRIOR = fs::path(IMPORT_FIXTURES) / "timewarrior-export.json";

class CliImport : public testing::CliTest {
protected:
    // The fixture points LOCALAPPDATA at the test's folder, so the program's pre-import backups
    // land here and never in the user's own folders.
    fs::path backups() const {
        return dir / "local" / "Quorvin Software" / "Quorvin Time Tracker" / "Backups";
    }
    std::vector<fs::path> backup_files() const {
        std::vector<fs::path> found;
        // A backup folder that was never created counts as no backups.
        if (fs::exists(backups())) {
            for (const auto& entry : fs::directory_iterator(backups()))
                found.push_back(entry.path());
        }
        return found;
    }
};

// The expected preview text, printed first by both the dry run and the real import. Every run
// compared against it passes TZ Europe/Berlin instead of the fixture's UTC, so the program
// converts times in the same zone each time.
const std::string PREVIEW = fmt::format(
    "File: {}\n"
    "Kind: Timewarrior export\n"
    "Project from: first-tag; category from: second-tag (fields: first-tag, second-tag, last-tag, all-tags, "
    "tags-after-the-first)\n"
    "5 new entries, 0 already imported, 2 records that cannot be imported.\n"
    "New projects, made with the default rate 75.00 USD: Beta Co; Acme Ltd; Café, «quotes»\n"
    "  line 6: No project: the first tag is empty. Name a project for records without one.\n"
    "  line 8: The interval that began at 2024-05-10T06:00:00+00:00 is still open; stop it in Timewarrior "
    "first.\n"
    "\n"
    "First new entries:\n"
    "Date        Project         Category     Duration  Billable  Notes\n"
    "2024-03-31  Beta Co         maintenance  01:00:00  Yes\n"
    "2024-05-06  Acme Ltd        development  01:30:00  Yes       Fixed the \"login\" bug\n"
    "2024-05-06  Acme Ltd        client-call  00:45:45  Yes\n"
    "2024-05-07  Beta Co         General      01:45:00  Yes\n"
    "2024-05-09  Café, «quotes»  Ærø Design   03:00:00  Yes\n",
    TIMEWARRIOR.string());

TEST_F(CliImport, ADryRunShowsThePreviewAndWritesNothing) {
    const std::string before = dump();
    const ProgramResult result =
        quorvin({"import", TIMEWARRIOR.string(), "--dry-run"}, {{"TZ", "Europe/Berlin"}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, PREVIEW + "\nDry run: nothing was written.\n");
    // The dump of the store must match byte for byte, and no backup may exist, so a dry run
    // neither writes to the data file nor makes a backup.
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(backup_files().empty());
}

TEST_F(CliImport, ImportsOnceWithABackupAndAddsNothingTheSecondTime) {
    const ProgramResult first = quorvin({"import", TIMEWARRIOR.string()}, {{"TZ", "Europe/Berlin"}});
    EXPECT_EQ(first.status, 0) << first.err;
    const std::vector<fs::path> made = backup_files();
    // Exactly one backup is made, and its path is printed after the summary.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(first.out, PREVIEW + fmt::format("\nImported 5 entries and 3 new projects; 2 records skipped.\n"
                                               "Pre-import backup: {}\n",
                                               made[0].string()));
    // The counts agree with the preview: five entries and the three new projects.
    EXPECT_EQ(shell("SELECT count(*) FROM time_entries; SELECT count(*) FROM projects"), "5\n3\n");

    const std::string before = dump();
    const ProgramResult second = quorvin({"import", TIMEWARRIOR.string()}, {{"TZ", "Europe/Berlin"}});
    EXPECT_EQ(second.status, 0) << second.err;
    // shell prints one line per row, ending in a newline as in "5\n3\n", so the substr below
    // removes that final newline before the value is compared.
    const std::string imported_at = shell("SELECT imported_at FROM seed_imports");
    EXPECT_NE(
        second.out.find(fmt::format("This file was imported before, on {} (5 entries added).\n"
                                    "0 new entries, 5 already imported, 2 records that cannot be imported.\n"
                                    "No new projects.\n",
                                    imported_at.substr(0, imported_at.size() - 1))),
        std::string::npos)
        << second.out;
    EXPECT_TRUE(second.out.ends_with(
        "\nNothing was imported: every entry of this file is already in the data file.\n"))
        << second.out;
    // A second import that adds nothing leaves the dump unchanged and makes no new backup.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(backup_files().size(), 1u);
}

TEST_F(CliImport, ABrokenFileOrAFailingImportLeavesTheDataFileAsItWas) {
    db->add_project({.name = "Existing", .billing_rate = "1", .currency = "USD"});
    const std::string text = testing::read_file(TIMEWARRIOR);
    const fs::path broken = dir / "broken.json";
    // Only the first half of the export is written, so the JSON breaks off part way through.
    testing::write_file(broken, text.substr(0, text.size() / 2));
    const std::string before = dump();

    const ProgramResult unreadable = quorvin({"import", broken.string()});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_TRUE(unreadable.err.starts_with("The file is not a Timewarrior export: line "));
    EXPECT_EQ(unreadable.out, "");

    const ProgramResult missing = quorvin({"import", (dir / "nothing-here.json").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, fmt::format("The file {} cannot be read: No such file or directory\n",
                                       (dir / "nothing-here.json").string()));

    testing::write_file(dir / "notes.txt", "just some words\n");
    EXPECT_EQ(quorvin({"import", (dir / "notes.txt").string()}).err,
              "The file is none of the kinds that can be imported: a Timewarrior export (JSON), a Hamster "
              "database, a KTimeTracker calendar (.ics) or a CSV file with a header row.\n");

    // The fourth entry's insert fails inside the transaction.
    shell(
        "CREATE TRIGGER refuse AFTER INSERT ON time_entries WHEN NEW.duration_seconds = 6300 "
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    // The dump is taken after the trigger exists, because the trigger itself is part of the schema
    // that the dump shows.
    const std::string with_trigger = dump();
    const ProgramResult failing = quorvin({"import", TIMEWARRIOR.string()}, {{"TZ", "Europe/Berlin"}});
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(failing.err, "The database operation failed: refused by the test\n");
    // The three entries inserted before the refused one are gone too, so the import was rolled
    // back as a whole, and no backup remains.
    EXPECT_EQ(dump(), with_trigger);
    EXPECT_TRUE(backup_files().empty());
    shell("DROP TRIGGER refuse");
    // With the trigger dropped, the store matches its state before any of the four failed
    // attempts.
    EXPECT_EQ(dump(), before);
}

TEST_F(CliImport, TheMappingAndTheColumnsCanBeChosen) {
    const fs::path csv = dir / "toggl.csv";
    testing::write_file(csv,
                        "Kunde;Projekt;Aufgabe;Datum;Dauer\n"
                        "Acme;Website;Design;03/04/2024;1:30:00\n"
                        "Acme;Website;Review;13/04/2024;0:15:00\n"
                        ";;Admin;05/04/2024;0:10:00\n");
    // None of the German headers is a recognised column name, so all three rows fail.
    const ProgramResult guessed = quorvin({"import", csv.string(), "--dry-run"});
    EXPECT_EQ(guessed.status, 0);
    EXPECT_NE(guessed.out.find("Columns: none recognised\n"), std::string::npos) << guessed.out;
    EXPECT_NE(guessed.out.find("0 new entries, 0 already imported, 3 records that cannot be imported.\n"),
              std::string::npos)
        << guessed.out;

    // A role can name its column by header text or by number; project=2 picks the second column,
    // Projekt. --category-from none gives every entry the category General.
    const ProgramResult mapped =
        quorvin({"import", csv.string(), "--column", "client=Kunde", "--column", "project=2", "--column",
                 "task=Aufgabe", "--column", "start-date=Datum", "--column", "duration=Dauer",
                 "--default-project", "Internal", "--category-from", "none"});
    EXPECT_EQ(mapped.status, 0) << mapped.err;
    EXPECT_NE(mapped.out.find("Columns: project=Projekt, client=Kunde, task=Aufgabe, start-date=Datum, "
                              "duration=Dauer\n"),
              std::string::npos)
        << mapped.out;
    // The durations 1:30:00, 0:10:00 and 0:15:00 become 5400, 600 and 900 seconds. The client
    // column becomes the project's reference, and the row with an empty client and project falls
    // to Internal with an empty reference. One row's day of 13 can only be read day first, and the
    // stored dates show every row read that way.
    EXPECT_EQ(
        shell("SELECT e.entry_date, e.duration_seconds, p.name, p.reference, e.category FROM time_entries "
              "AS e JOIN projects AS p ON p.id = e.project_id ORDER BY e.entry_date"),
        "2024-04-03|5400|Website|Acme|General\n2024-04-05|600|Internal||General\n"
        "2024-04-13|900|Website|Acme|General\n");

    // Runs a dry run of the CSV with extra arguments and returns only its error output.
    const auto usage = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"import", csv.string(), "--dry-run"});
        return quorvin(args).err;
    };
    EXPECT_EQ(usage({"--project-from", "tag"}),
              "quorvin import: error: --project-from takes one of the fields of this file: project, task, "
              "first-tag, "
              "client\nRun 'quorvin import --help' for help.\n");
    EXPECT_EQ(
        usage({"--column", "colour=1"}),
        "quorvin import: error: --column takes ROLE=COLUMN, the role one of: project, client, description, "
        "task, tags, billable, start-date, start-time, end-date, end-time, duration\n"
        "Run 'quorvin import --help' for help.\n");
    EXPECT_EQ(
        usage({"--column", "project=Nope"}),
        "quorvin import: error: the file has no column \"Nope\"\nRun 'quorvin import --help' for help.\n");
    // A CSV-only option given with a JSON file is rejected as a usage error.
    EXPECT_EQ(quorvin({"import", TIMEWARRIOR.string(), "--column", "project=1"}).err,
              "quorvin import: error: --column and --date-order apply to CSV files only\n"
              "Run 'quorvin import --help' for help.\n");
}

}  // namespace
}  // namespace quorvin
