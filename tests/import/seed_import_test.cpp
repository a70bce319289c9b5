// The store's import transaction: all or nothing, cancellable, idempotent by seed key, with a pre-import
// backup that is kept only when something was added.
#include <gtest/gtest.h>

#include <regex>

#include <fmt/format.h>

#include "import_fixture.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using testing::outcome;
using testing::validation;

class SeedImportTest : public testing::StoreTest {
protected:
    // Builds a batch of `count` entries that alternate between the two projects (Acme for even i,
    // Beta for odd i). Entry 0 has a category of only white space, and entries whose index is a
    // multiple of 3 are not billable. Each seed key is "test:" plus the prefix plus the index, so
    // batches with different prefixes never share keys. For example, batch(3) gives keys test:k0,
    // test:k1 and test:k2, with durations 60, 61 and 62.
    static SeedImport batch(int count, const std::string& prefix = "k") {
        SeedImport batch;
        batch.manifest_hash = "hash-" + prefix;
        batch.projects = {{"Acme", "", ""}, {"Beta", "M-1", "eur"}};
        for (int i = 0; i < count; ++i) {
            batch.entries.push_back({.project = static_cast<std::size_t>(i % 2),
                                     .entry_date = "2024-05-06",
                                     .duration_seconds = 60 + i,
                                     .category = i == 0 ? " \t" : " Dev ",
                                     .notes = fmt::format(" note {} ", i),
                                     .billable = i % 3 != 0,
                                     .started_at = "2024-05-06T08:00:00+00:00",
                                     .ended_at = std::nullopt,
                                     .seed_key = fmt::format("test:{}{}", prefix, i)});
        }
        return batch;
    }
    // Gives bare file names, and an empty list when the folder was never created, so a backup
    // folder that was never made counts as empty.
    std::vector<fs::path> files_in(const fs::path& folder) const {
        std::vector<fs::path> found;
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder))
                found.push_back(entry.path().filename());
        }
        return found;
    }
};

TEST_F(SeedImportTest, AddsEntriesAndProjectsByTheStoreRulesAndLogsTheFile) {
    const SeedImportResult result = import_seed(*db, batch(3));
    EXPECT_EQ(result.inserted_count, 3);
    EXPECT_EQ(result.skipped_count, 0);
    // The store starts with no projects, so the two new projects get ids 1 and 2.
    EXPECT_EQ(result.created_project_ids, (std::vector<std::int64_t>{1, 2}));
    // The category made only of white space is stored as General, and the notes are trimmed, so "
    // note 0 " becomes "note 0".
    EXPECT_EQ(shell("SELECT project_id, entry_date, duration_seconds, category, notes, billable, started_at, "
                    "ifnull(ended_at, '-'), reconstructed, seed_key FROM time_entries ORDER BY id"),
              "1|2024-05-06|60|General|note 0|0|2024-05-06T08:00:00+00:00|-|0|test:k0\n"
              "2|2024-05-06|61|Dev|note 1|1|2024-05-06T08:00:00+00:00|-|0|test:k1\n"
              "1|2024-05-06|62|Dev|note 2|1|2024-05-06T08:00:00+00:00|-|0|test:k2\n");
    // New projects take the default rate, and the default currency unless the source names one.
    EXPECT_EQ(shell("SELECT name, reference, rate_cents, currency, active FROM projects ORDER BY id"),
              "Acme||7500|USD|1\nBeta|M-1|7500|EUR|1\n");
    EXPECT_EQ(shell("SELECT manifest_hash, inserted_count, skipped_count FROM seed_imports"), "hash-k|3|0\n");
}

TEST_F(SeedImportTest, KnownSeedKeysAreSkippedAndAFileThatAddsNothingChangesNothing) {
    import_seed(*db, batch(2));
    SeedImport again = batch(4);
    // The same prefix makes keys k0 and k1 repeat the first import, while k2 and k3 are new.
    again.manifest_hash = "hash-overlapping";
    again.unreadable_count = 5;
    const SeedImportResult result = import_seed(*db, again);
    EXPECT_EQ(result.inserted_count, 2);
    EXPECT_EQ(result.duplicate_count, 2);
    // Seven is the two duplicates plus the five unreadable records.
    EXPECT_EQ(result.skipped_count, 7);
    EXPECT_EQ(shell("SELECT count(*) FROM time_entries"), "4\n");

    const std::string before = dump();
    // When the import adds nothing, even the log table is untouched, because the whole dump
    // matches.
    const SeedImportResult nothing = import_seed(*db, again);
    EXPECT_EQ(nothing.inserted_count, 0);
    EXPECT_EQ(nothing.duplicate_count, 4);
    EXPECT_EQ(dump(), before);

    // A key repeated within one batch arrives once.
    SeedImport repeated = batch(2, "r");
    // The second entry's key is a copy of the first's, so only one of the two is written.
    repeated.entries[1].seed_key = repeated.entries[0].seed_key;
    EXPECT_EQ(import_seed(*db, repeated).inserted_count, 1);
}

TEST_F(SeedImportTest, AProjectIsMadeOnlyForEntriesThatAreAdded) {
    SeedImport first = batch(1);
    // Only Acme is kept, and entry 0 (even index) refers to it.
    first.projects.resize(1);
    import_seed(*db, first);
    SeedImport second = batch(1);  // its only entry is known; its second project has no new entry
    // The known Acme is matched, not made again. Beta has no new entry, so it is never created.
    EXPECT_TRUE(import_seed(*db, second).created_project_ids.empty());
    EXPECT_EQ(shell("SELECT count(*) FROM projects"), "1\n");
}

TEST_F(SeedImportTest, BadValuesAreRefusedBeforeAnythingIsWritten) {
    project("Existing");
    const std::string before = dump();
    // Each case changes one value of a fresh three-entry batch and gives back how the import
    // failed.
    const auto refused = [&](auto change) {
        SeedImport bad = batch(3);
        change(bad);
        return outcome([&] { import_seed(*db, bad); });
    };
    EXPECT_EQ(refused([](SeedImport& b) { b.entries[2].entry_date = "2024-02-30"; }),
              validation("Enter a valid date in YYYY-MM-DD format."));
    EXPECT_EQ(refused([](SeedImport& b) { b.entries[1].duration_seconds = 0; }),
              validation("Hours must be greater than zero."));
    EXPECT_EQ(refused([](SeedImport& b) { b.projects[1].name = " "; }),
              validation("Project/client name is required."));
    EXPECT_EQ(refused([](SeedImport& b) { b.projects[1].currency = "EURO"; }),
              validation("Currency must be a three-letter code such as USD or ZAR."));
    // Index 7 points past the batch's two projects.
    EXPECT_EQ(refused([](SeedImport& b) { b.entries[0].project = 7; }),
              validation("Select a valid project."));
    EXPECT_EQ(refused([](SeedImport& b) { b.entries[2].notes = std::string("a\0b", 3); }),
              validation("Notes cannot contain the character NUL (U+0000)."));
    EXPECT_EQ(
        refused([](SeedImport& b) { b.entries[1].category = std::string(MAX_TEXT_CHARACTERS + 1, 'c'); }),
        validation("Category is too long: at most 100,000 characters can be stored."));
    EXPECT_EQ(refused([](SeedImport& b) { b.projects[0].reference = std::string("\0", 1); }),
              validation("Reference cannot contain the character NUL (U+0000)."));
    // No refusal, whichever value it concerns, has written anything, not even a new project.
    EXPECT_EQ(dump(), before);
}

TEST_F(SeedImportTest, AFailureHalfWayLeavesTheDataFileExactlyAsItWas) {
    project("Existing");
    // The third insert fails inside the transaction, after two entries and both projects were written.
    shell(
        "CREATE TRIGGER refuse AFTER INSERT ON time_entries WHEN NEW.notes = 'note 2' "
        "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    // The snapshot is taken after the trigger is created, so the trigger is part of both dumps.
    const std::string before = dump();
    const fs::path backups = dir / "Backups";
    EXPECT_EQ(outcome([&] { import_seed(*db, batch(5), backups); }),
              "DatabaseError: The database operation failed: refused by the test");
    EXPECT_EQ(dump(), before);
    // A failed import keeps no backup.
    EXPECT_TRUE(files_in(backups).empty());
}

TEST_F(SeedImportTest, ACancelLeavesTheDataFileExactlyAsItWas) {
    project("Existing");
    const std::string before = dump();
    const fs::path backups = dir / "Backups";
    std::vector<std::size_t> reported;
    const auto cancel_at_second = [&](std::size_t done, std::size_t total) {
        reported.push_back(done);
        EXPECT_EQ(total, 1200u);
        // The first report returns true and the second returns false, so the cancel comes at the
        // report of 500.
        return reported.size() < 2;
    };
    EXPECT_THROW(import_seed(*db, batch(1200), backups, cancel_at_second), ImportCancelled);
    EXPECT_EQ(reported, (std::vector<std::size_t>{0, 500}));
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(files_in(backups).empty());

    // Without a cancel the callback hears of every 500 entries and of the end.
    reported.clear();
    // The cancelled run wrote nothing, so all 1200 keys are still new here.
    import_seed(*db, batch(1200), backups, [&](std::size_t done, std::size_t) {
        reported.push_back(done);
        return true;
    });
    EXPECT_EQ(reported, (std::vector<std::size_t>{0, 500, 1000, 1200}));
}

TEST_F(SeedImportTest, ThePreImportBackupHoldsTheDataBeforeTheImportAndGoesWhenNothingWasAdded) {
    project("Existing");
    const fs::path backups = dir / "Backups";
    const SeedImportResult result = import_seed(*db, batch(2), backups);
    ASSERT_TRUE(result.backup);
    EXPECT_EQ(result.backup->parent_path(), backups);
    EXPECT_TRUE(std::regex_match(result.backup->filename().string(),
                                 std::regex(R"(pre-import-\d{8}-\d{6}-\d{6}\.db)")));
    EXPECT_EQ(testing::sqlite3_shell(*result.backup,
                                     "SELECT count(*) FROM projects; SELECT count(*) FROM time_entries"),
              "1\n0\n");
    EXPECT_NO_THROW(TimeTrackerDB::validate_database(*result.backup));

    // The same two keys are known now, so this import adds nothing and the folder still holds only
    // the first backup.
    const SeedImportResult nothing = import_seed(*db, batch(2), backups);
    EXPECT_FALSE(nothing.backup);
    EXPECT_EQ(files_in(backups), std::vector<fs::path>{result.backup->filename()});
}

// Texts the store would refuse are listed as problems of their records; the rest of the file imports.
TEST_F(SeedImportTest, ThePlanListsRecordsWithTextsTheStoreRefuses) {
    testing::ScopedTimeZone zone("UTC");
    const ImportFile file = read_timewarrior(
        "[\n"
        "{\"start\":\"20240506T080000Z\",\"end\":\"20240506T090000Z\",\"tags\":[\"A\"],"
        "\"annotation\":\"a\\u0000b\"},\n" +
        fmt::format("{{\"start\":\"20240506T090000Z\",\"end\":\"20240506T100000Z\",\"tags\":[\"{}\"]}},\n",
                    std::string(MAX_TEXT_CHARACTERS + 1, 'x')) +
        "{\"start\":\"20240506T100000Z\",\"end\":\"20240506T110000Z\",\"tags\":[\"A\"]}\n"
        "]");
    const ImportPlan plan = plan_import(file, ImportMapping::defaults_for(file), *db);
    ASSERT_EQ(plan.problems.size(), 2u);
    EXPECT_EQ(plan.problems[0].position + ": " + plan.problems[0].reason,
              "line 2: Notes cannot contain the character NUL (U+0000).");
    EXPECT_EQ(plan.problems[1].position + ": " + plan.problems[1].reason,
              "line 3: Project/client name is too long: at most 100,000 characters can be stored.");
    const SeedImportResult result = import_seed(*db, plan.batch());
    EXPECT_EQ(result.inserted_count, 1);
    // The two records named in the plan's problems are reported as skipped when the batch is
    // imported.
    EXPECT_EQ(result.skipped_count, 2);
}

// The store trims before it measures: a text that is too long only by its trailing white space is taken.
TEST_F(SeedImportTest, ThePlanMeasuresTextsAsTheStoreDoesAfterTrimming) {
    testing::ScopedTimeZone zone("UTC");
    // The category tag carries one trailing space and the annotation one trailing newline. Each
    // text is at the limit only after trimming.
    const ImportFile file = read_timewarrior(fmt::format(
        "[\n{{\"start\":\"20240506T080000Z\",\"end\":\"20240506T090000Z\",\"tags\":[\"A\",\"{} \"],"
        "\"annotation\":\"{}\\n\"}}\n]",
        std::string(MAX_TEXT_CHARACTERS, 'c'), std::string(MAX_TEXT_CHARACTERS, 'n')));
    const ImportPlan plan = plan_import(file, ImportMapping::defaults_for(file), *db);
    EXPECT_TRUE(plan.problems.empty());
    const SeedImportResult result = import_seed(*db, plan.batch());
    EXPECT_EQ(result.inserted_count, 1);
    // Trimming away every c and n leaves an empty string, which shows that each stored text holds
    // only its letter and nothing of the trailing white space.
    EXPECT_EQ(shell("SELECT length(category), length(notes), trim(category, 'c') || trim(notes, 'n') FROM "
                    "time_entries"),
              "100000|100000|\n");
}

TEST(MatchProject, PrefersTheSameReferenceThenActiveThenTheEarlierProject) {
    const auto row = [](std::int64_t id, std::string name, std::string reference, std::int64_t active) {
        ProjectRow project;
        project.id = id;
        project.name = std::move(name);
        project.reference = std::move(reference);
        project.active = active;
        return project;
    };
    // Rows 1 to 4 all match "acme" by name, ignoring case and the trailing space of row 2. They
    // differ in reference, in being active, and in id.
    const std::vector<ProjectRow> projects = {row(1, "Acme", "M-1", 1), row(2, "ACME ", "", 0),
                                              row(3, "acme", "", 1), row(4, "Acme", "", 1),
                                              row(5, "Ærø", "", 1)};
    // Row 1 drops out for its reference. Row 2 is inactive, so row 3, the earliest active row,
    // wins over row 4.
    EXPECT_EQ(match_project(projects, "acme", ""), 3);       // empty reference, active, first
    EXPECT_EQ(match_project(projects, " Acme ", "m-1"), 1);  // the reference must match
    // A reference given in the search has to match; names alone are not enough.
    EXPECT_EQ(match_project(projects, "Acme", "M-2"), std::nullopt);
    EXPECT_EQ(match_project(projects, "Ærø", ""), 5);
    EXPECT_EQ(match_project(projects, "ærø", ""), std::nullopt);  // NOCASE folds ASCII letters only
    EXPECT_EQ(match_project({}, "Acme", ""), std::nullopt);
}

}  // namespace
}  // namespace quorvin
