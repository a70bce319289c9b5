// Whole imports of files made by the real peers (tests/import/fixtures/make-fixtures, Europe/Berlin):
// the exact entries each gives, the records it refuses and why, and that a second import adds nothing.
#include <gtest/gtest.h>

#include "import_fixture.h"

namespace quorvin {
namespace {

using testing::fixture;
using testing::problems_of;

// Every test here runs with the local time zone held at Europe/Berlin. The expected UTC times
// below depend on it: 08:00 local in summer shows as 06:00+00:00, and 18:45:39 local in winter
// shows as 17:45:39+00:00.
class PeerFiles : public testing::ImportTest {
protected:
    testing::ScopedTimeZone zone{"Europe/Berlin"};
};

TEST_F(PeerFiles, TimewarriorExportTakesProjectAndCategoryFromTheTags) {
    // Nothing is passed besides the path, so the reader, the source's default mapping and the plan
    // all come from the file itself.
    const ImportPlan plan = import(fixture("timewarrior-export.json"));
    EXPECT_EQ(plan.source, ImportSource::timewarrior);
    // Timewarrior keeps tags sorted: "Café, «quotes»" comes before "Ærø Design". Summer time began on
    // 2024-03-31, so 01:30 to 03:30 local time is one hour.
    EXPECT_EQ(entries(),
              "2024-03-31|3600|Beta Co||maintenance||1|2024-03-31T00:30:00+00:00|2024-03-31T01:30:00+00:00\n"
              "2024-05-06|5400|Acme Ltd||development|Fixed the \"login\" bug|1|2024-05-06T06:00:00+00:00|"
              "2024-05-06T07:30:00+00:00\n"
              "2024-05-06|2745|Acme Ltd||client-call||1|2024-05-06T08:15:00+00:00|2024-05-06T09:00:45+00:00\n"
              "2024-05-07|6300|Beta Co||General||1|2024-05-07T21:30:00+00:00|2024-05-07T23:15:00+00:00\n"
              "2024-05-09|10800|Café, «quotes»||Ærø Design||1|2024-05-09T07:00:00+00:00|"
              "2024-05-09T10:00:00+00:00\n");
    // Each refused record keeps its source position (a JSON line here, a fact number for Hamster,
    // a calendar line for KTimeTracker). None of the refused records reaches the store.
    EXPECT_EQ(problems_of(plan),
              "line 6: No project: the first tag is empty. Name a project for records without one.\n"
              "line 8: The interval that began at 2024-05-10T06:00:00+00:00 is still open; stop it in "
              "Timewarrior first.\n");
    // Five records are written, matching the five lines of entries().
    EXPECT_EQ(last_result.inserted_count, 5);
    // The two refused records count as skipped, so five plus two covers all seven records that
    // were read.
    EXPECT_EQ(last_result.skipped_count, 2);
}

TEST_F(PeerFiles, HamsterDatabaseTakesCategoryAsProjectAndActivityAsCategory) {
    const ImportPlan plan = import(fixture("hamster.db"));
    EXPECT_EQ(plan.source, ImportSource::hamster);
    EXPECT_EQ(entries(),
              "2024-03-31|3600|Beta Co||maintenance||1|2024-03-31T00:30:00+00:00|2024-03-31T01:30:00+00:00\n"
              "2024-05-06|5400|Acme Ltd||development|Résumé — review|1|2024-05-06T06:00:00+00:00|"
              "2024-05-06T07:30:00+00:00\n"
              "2024-05-06|2700|Acme Ltd||meeting|Fixed the \"login\" bug|1|2024-05-06T08:15:00+00:00|"
              "2024-05-06T09:00:00+00:00\n"
              "2024-05-07|6300|Beta Co||night shift||1|2024-05-07T21:30:00+00:00|2024-05-07T23:15:00+00:00\n"
              "2024-05-09|10800|Ærø Design||design|Café, «quotes»|1|2024-05-09T07:00:00+00:00|"
              "2024-05-09T10:00:00+00:00\n");
    // Hamster gives the running fact's start as local time, with no offset.
    EXPECT_EQ(
        problems_of(plan),
        "fact 4: No project: the category is empty. Name a project for records without one.\n"
        "fact 7: The fact that began at 2024-05-10 08:00:00 is still running; stop it in Hamster first.\n");
}

TEST_F(PeerFiles, KTimeTrackerCalendarTakesTheTopLevelTaskAsProject) {
    const ImportPlan plan = import(fixture("ktimetracker.ics"));
    EXPECT_EQ(plan.source, ImportSource::ktimetracker);
    // Booked time starts at noon; the 3-second event is a real timer run on the day the file was made.
    EXPECT_EQ(
        entries(),
        "2024-05-06|2700|Acme Ltd||Meetings, calls||1|2024-05-06T10:00:00+00:00|2024-05-06T10:45:00+00:00\n"
        "2024-05-06|5400|Acme Ltd||Development||1|2024-05-06T10:00:00+00:00|2024-05-06T11:30:00+00:00\n"
        "2024-05-07|6300|Beta Co||General||1|2024-05-07T10:00:00+00:00|2024-05-07T11:45:00+00:00\n"
        "2024-05-09|10800|Ærø Design||General||1|2024-05-09T10:00:00+00:00|2024-05-09T13:00:00+00:00\n"
        "2024-05-10|1800|Acme Ltd||General||1|2024-05-10T10:00:00+00:00|2024-05-10T10:30:00+00:00\n"
        "2026-12-15|3|Acme Ltd||Development||1|2026-12-15T17:45:36+00:00|2026-12-15T17:45:39+00:00\n");
    // The open event's start is the file's local time stamp. It begins at the instant the 3-second
    // run ended, because 18:45:39 in Berlin winter time is 17:45:39 UTC.
    EXPECT_EQ(problems_of(plan),
              "line 57: The event that began at 20261215T184539 has no end: its timer was still running.\n");
}

TEST_F(PeerFiles, ASecondImportOfTheSameFileAddsNothingAndLeavesTheFileAsItWas) {
    // All three sources go through the same checks, and SCOPED_TRACE names the failing file.
    for (const char* name : {"timewarrior-export.json", "hamster.db", "ktimetracker.ics"}) {
        SCOPED_TRACE(name);
        import(fixture(name));
        // The snapshot is taken after the first import, so the second import has to leave it byte
        // for byte unchanged.
        const std::string before = dump();
        const ImportPlan again = import(fixture(name));
        EXPECT_EQ(again.new_count, 0u);
        // Every entry of the repeated plan is a duplicate of the first import; none is new.
        EXPECT_EQ(again.duplicate_count, again.entries.size());
        ASSERT_TRUE(again.previous_import);
        // The earlier import is found under the same manifest hash.
        EXPECT_EQ(again.previous_import->manifest_hash, again.manifest_hash);
        EXPECT_EQ(last_result.inserted_count, 0);
        EXPECT_EQ(dump(), before);
    }
    // One log row per file.
    EXPECT_EQ(shell("SELECT inserted_count, skipped_count FROM seed_imports ORDER BY inserted_count"),
              "5|2\n5|2\n6|1\n");
}

TEST_F(PeerFiles, ProjectsAreMatchedByNameIgnoringCaseAndMadeWhenMissing) {
    const std::int64_t acme = project("acme ltd", "120", "EUR");
    db->set_settings({{"default_rate", "90.5"}, {"default_currency", "chf"}});
    const ImportPlan plan = import(fixture("timewarrior-export.json"));
    ASSERT_EQ(plan.projects.size(), 3u);
    EXPECT_EQ(plan.projects[1].name, "Acme Ltd");  // the file's order
    EXPECT_EQ(plan.projects[1].existing_id, acme);
    EXPECT_EQ(plan.new_project_count(), 2u);
    // The matched project keeps its stored lower-case name, rate and currency. The two new
    // projects take the default rate 90.5 as 9050 cents and the default currency in upper case.
    EXPECT_EQ(shell("SELECT name, reference, rate_cents, currency, active FROM projects ORDER BY id"),
              "acme ltd||12000|EUR|1\nBeta Co||9050|CHF|1\nCafé, «quotes»||9050|CHF|1\n");
}

}  // namespace
}  // namespace quorvin
