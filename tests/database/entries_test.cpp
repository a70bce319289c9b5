// Time entries in the store: changes, the filtered query, categories and exact totals.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "store_fixture.h"

namespace quorvin {
namespace {

using testing::outcome;
using testing::StoreTest;
using testing::validation;

using Entries = StoreTest;

// Parses a decimal text for expected values. The result is dereferenced unchecked, so only valid
// literals belong here.
Decimal dec(const char* text) {
    return *Decimal::from_string(text);
}

TEST_F(Entries, AddStoresCleanedValuesAndTheNamedExtras) {
    const auto p = project("Acme");
    // These inputs show the cleaning on add. " 2024-W19 " is trimmed and stored as 2024-05-06, 1.5
    // h becomes 5400 s and a blank category becomes General. The notes lose their outer spaces but
    // keep the inner newline.
    const auto manual = db->add_entry({.project_id = p,
                                       .entry_date = " 2024-W19 ",
                                       .hours = "1.5",
                                       .category = " \t ",
                                       .notes = "  first\nsecond  ",
                                       .billable = false});
    // The compact date 20240507 becomes 2024-05-07, and hours given as the double 0.25 become 900
    // s. started_at, ended_at, reconstructed and seed_key are stored as given. ended_at is not
    // parsed, and notes left out are stored as ''.
    const auto seeded = db->add_entry({.project_id = p,
                                       .entry_date = "20240507",
                                       .hours = 0.25,
                                       .category = " Build ",
                                       .started_at = "2024-05-07T09:00:00+00:00",
                                       .ended_at = "not examined",
                                       .reconstructed = true,
                                       .seed_key = "seed-1"});
    // quote() tells NULL from empty text in the output. The last column checks that created_at
    // equals updated_at on insert.
    EXPECT_EQ(
        shell("SELECT id, project_id, entry_date, duration_seconds, category, quote(notes), billable, "
              "quote(started_at), quote(ended_at), reconstructed, quote(seed_key), created_at = updated_at "
              "FROM time_entries ORDER BY id"),
        fmt::format(
            "{}|{}|2024-05-06|5400|General|'first\nsecond'|0|NULL|NULL|0|NULL|1\n"
            "{}|{}|2024-05-07|900|Build|''|1|'2024-05-07T09:00:00+00:00'|'not examined'|1|'seed-1'|1\n",
            manual, p, seeded, p));
    const auto record = db->get_entry(manual);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->hours, 1.5);
    EXPECT_EQ(record->category, "General");
    EXPECT_FALSE(record->started_at);
    EXPECT_EQ(db->get_entry(seeded)->seed_key, "seed-1");
    // An unknown id gives an empty result, not an error.
    EXPECT_FALSE(db->get_entry(99));
}

TEST_F(Entries, AddChecksProjectThenDateThenHoursAndStoresNothingOnFailure) {
    const auto p = project("Acme");
    struct Case {
        std::int64_t project_id;
        const char* date;
        const char* hours;
        const char* message;
    };
    // The first case has every field bad and must name the project, and the second must name the
    // date. Together they fix the order of checks as project, then date, then hours. 2023-02-29
    // does not exist. 0.0001 h is 0.36 s and is refused as not above zero.
    const Case cases[] = {
        {99, "bad", "x", "Select a valid project."},
        {p, "bad", "x", "Enter a valid date in YYYY-MM-DD format."},
        {p, "2023-02-29", "1", "Enter a valid date in YYYY-MM-DD format."},
        {p, "2024-05-06", "x", "Hours must be a valid number."},
        {p, "2024-05-06", "0.0001", "Hours must be greater than zero."},
        {p, "2024-05-06", "-1", "Hours must be greater than zero."},
    };
    const std::string before = dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(outcome([&] { entry(c.project_id, c.date, c.hours); }), validation(c.message));
    }
    // The unchanged dump shows that every refused add wrote nothing.
    EXPECT_EQ(dump(), before);
}

TEST_F(Entries, ArchivedProjectsTakeEntriesAndSeedKeysStayUnique) {
    // The false argument makes the project archived. It still accepts an entry.
    const auto archived = project("Old", "100", "USD", false);
    db->add_entry({.project_id = archived, .entry_date = "2024-05-06", .hours = "1", .seed_key = "k"});
    const std::string before = dump();
    EXPECT_EQ(
        outcome([&] {
            db->add_entry(
                {.project_id = archived, .entry_date = "2024-05-06", .hours = "1", .seed_key = "k"});
        }),
        "DatabaseError: The database operation failed: UNIQUE constraint failed: time_entries.seed_key");
    // The refused duplicate seed_key leaves the file as it was.
    EXPECT_EQ(dump(), before);
}

TEST_F(Entries, UpdateWithOnlySomeValuesKeepsTheRest) {
    const auto p = project("Acme");
    const auto other = project("Other");
    const auto id = db->add_entry({.project_id = p,
                                   .entry_date = "2024-05-06",
                                   .hours = "0.505",
                                   .category = "Build",
                                   .notes = "n",
                                   .started_at = "s",
                                   .ended_at = "e",
                                   .seed_key = "k"});
    // Both stamps are set far back so the next update is seen to move updated_at while created_at
    // stays.
    shell("UPDATE time_entries SET created_at = '2000-01-01T00:00:00+00:00', updated_at = created_at");

    // Only billable is given, so every other field is kept. The 0.505 h from the add is still 1818
    // s.
    db->update_entry(id, {.billable = false});
    auto row = db->get_entry(id);
    EXPECT_EQ(row->billable, 0);
    EXPECT_EQ(row->duration_seconds, 1818);
    EXPECT_EQ(row->entry_date, "2024-05-06");
    EXPECT_EQ(row->category, "Build");
    EXPECT_EQ(row->notes, "n");
    EXPECT_NE(row->updated_at, "2000-01-01T00:00:00+00:00");

    // Every changeable field is given. 2024-W19-7 is stored as 2024-05-12, the blank category
    // becomes General and " m " is trimmed. started_at, ended_at, seed_key and created_at, which
    // are not passed, keep their values.
    db->update_entry(id, {.project_id = other,
                          .entry_date = "2024-W19-7",
                          .hours = "2",
                          .category = "  ",
                          .notes = " m ",
                          .billable = true,
                          .reconstructed = true});
    EXPECT_EQ(
        shell("SELECT project_id, entry_date, duration_seconds, category, notes, billable, reconstructed, "
              "started_at, ended_at, seed_key, created_at FROM time_entries"),
        fmt::format("{}|2024-05-12|7200|General|m|1|1|s|e|k|2000-01-01T00:00:00+00:00\n", other));
}

TEST_F(Entries, UnchangedHoursComeBackAsTheSameSeconds) {
    const auto p = project("Acme");
    // Each duration is written straight into the column. An update that leaves hours alone must
    // return the same seconds, up to 2^51 - 1.
    for (const std::int64_t seconds : {1LL, 7LL, 1818LL, 3599LL, 86399LL, 123456789LL, (1LL << 51) - 1}) {
        SCOPED_TRACE(seconds);
        const auto id = entry(p, "2024-05-06", "1");
        shell(fmt::format("UPDATE time_entries SET duration_seconds = {} WHERE id = {}", seconds, id));
        db->update_entry(id, {.notes = "touched"});
        EXPECT_EQ(db->get_entry(id)->duration_seconds, seconds);
    }
}

TEST_F(Entries, UpdateAndDeleteRefusals) {
    const auto p = project("Acme");
    const auto id = entry(p, "2024-05-06", "1");
    struct Case {
        std::int64_t id;
        EntryChanges changes;
        const char* message;
    };
    const Case cases[] = {
        // A missing entry is reported before a missing project.
        {99, {.project_id = 98}, "The selected entry no longer exists."},
        {id, {.project_id = 98, .entry_date = "bad"}, "Select a valid project."},
        {id, {.entry_date = "2024-13-01", .hours = "x"}, "Enter a valid date in YYYY-MM-DD format."},
        {id, {.hours = "x"}, "Hours must be a valid number."},
        {id, {.hours = "0"}, "Hours must be greater than zero."},
    };
    const std::string before = dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(outcome([&] { db->update_entry(c.id, c.changes); }), validation(c.message));
    }
    EXPECT_EQ(dump(), before);

    db->delete_entry(id);
    EXPECT_FALSE(db->get_entry(id));
    const std::string after_delete = dump();
    // A second delete of the same id is refused as gone and changes nothing.
    EXPECT_EQ(outcome([&] { db->delete_entry(id); }), validation("The selected entry no longer exists."));
    EXPECT_EQ(dump(), after_delete);
}

// What a window showed of an entry: the row as it was read a while ago (its time stamps set back, as the
// clock would have moved on since).
RowVersion shown_entry(TimeTrackerDB& db, std::int64_t id) {
    // Sets the row's stamps back and then takes its version. A later change made at the clock's
    // current time therefore gives a different updated_at from the shown one.
    testing::set_time_stamps_back(db.path(), "time_entries", id);
    return version_of(*db.get_entry(id));
}

// A change or deletion made from a window reaches only the entry the window showed: the id of a deleted
// newest entry is given out again, and another process may have changed the entry since. Otherwise
// nothing is written and the message says which.
TEST_F(Entries, ChangesAndDeletionsFromAWindowReachOnlyTheEntryItShowed) {
    constexpr const char* GONE = "The selected entry no longer exists.";
    constexpr const char* CHANGED = "The selected entry was changed elsewhere. Reload it and try again.";
    const auto p = project("Acme");
    const struct {
        const char* name;
        // Runs on a second store over the same file. That store is closed again before the window
        // acts.
        std::function<void(TimeTrackerDB& db, std::int64_t id)> elsewhere;  // what another process did
        const char* message;                                                // empty: the change goes ahead
    } cases[] = {
        {"Unchanged", [](TimeTrackerDB&, std::int64_t) {}, ""},
        {"Deleted", [](TimeTrackerDB& other, std::int64_t id) { other.delete_entry(id); }, GONE},
        {"DeletedAndItsIdGivenToANewEntry",
         [](TimeTrackerDB& other, std::int64_t id) {
             other.delete_entry(id);
             // The new entry must get the deleted entry's id, so the id alone cannot tell the old
             // row from the new one.
             ASSERT_EQ(
                 other.add_entry(
                     {.project_id = 1, .entry_date = "2024-05-07", .hours = "2", .notes = "added elsewhere"}),
                 id);
         },
         GONE},
        {"ChangedSince",
         [](TimeTrackerDB& other, std::int64_t id) {
             other.update_entry(id, {.notes = "changed elsewhere"});
         },
         CHANGED},
        // Time stamps count whole seconds: a change within the second the window read the entry in.
        {"ChangedWithinTheSameSecond",
         [](TimeTrackerDB& other, std::int64_t id) {
             // The hours really change, but updated_at is then pinned to a fixed stamp, as a
             // change within the window's second would look. The change must still be refused.
             other.update_entry(id, {.hours = "2"});
             other.conn()
                 ->prepare("UPDATE time_entries SET updated_at = '2024-05-06T09:30:00+00:00' WHERE id = ?")
                 .bind_all(id)
                 .run();
         },
         CHANGED},
    };
    for (const auto& c : cases) {
        // Each case runs once as an update and once as a delete, each time on a fresh entry.
        for (const bool deleting : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (deleting ? ", deleting" : ", changing"));
            const auto id = entry(p, "2024-05-06", "1");
            const RowVersion shown = shown_entry(*db, id);
            {
                TimeTrackerDB other(file);
                c.elsewhere(other, id);
            }
            const std::string before = dump();
            const std::string result = outcome([&] {
                if (deleting) {
                    db->delete_entry(shown);
                } else {
                    db->update_entry(shown, {.hours = "3", .notes = "changed here"});
                }
            });
            // An empty message means the window's change or deletion must go ahead.
            if (*c.message == '\0') {
                EXPECT_EQ(result, "");
                EXPECT_EQ(db->get_entry(id) ? db->get_entry(id)->notes : "<deleted>",
                          deleting ? "<deleted>" : "changed here");
            } else {
                EXPECT_EQ(result, validation(c.message));
                EXPECT_EQ(dump(), before);
            }
            // Clearing the table makes the next run's entry the newest again, which the id-reuse
            // case depends on.
            shell("DELETE FROM time_entries;");
        }
    }
}

// Every way a text reaches the store refuses one that it cannot keep as it is, with the field's name,
// and stores nothing; a long text within the limit is kept whole.
TEST_F(Entries, TextsWithANulOrBeyondTheLimitAreRefusedWhereverTheyArrive) {
    const auto p = project("Acme");
    const auto id = entry(p, "2024-05-06", "1");
    const std::string nul("a\0b", 3);
    // One character over MAX_TEXT_CHARACTERS, which the messages give as 100,000.
    const std::string too_long(MAX_TEXT_CHARACTERS + 1, 'x');
    // The cases reach each text field through add_project, update_project, add_entry, update_entry
    // and start_timer. Each must name the field in its refusal.
    const struct {
        const char* message;
        std::function<void()> store;
    } cases[] = {
        {"Project/client name cannot contain the character NUL (U+0000).",
         [&] { db->add_project({.name = nul, .billing_rate = "1", .currency = "USD"}); }},
        {"Project/client name is too long: at most 100,000 characters can be stored.",
         [&] { db->update_project(p, {.name = too_long}); }},
        {"Reference cannot contain the character NUL (U+0000).",
         [&] { db->add_project({.name = "B", .reference = nul, .billing_rate = "1", .currency = "USD"}); }},
        {"Project notes cannot contain the character NUL (U+0000).",
         [&] { db->update_project(p, {.notes = nul}); }},
        {"Category cannot contain the character NUL (U+0000).",
         [&] {
             db->add_entry({.project_id = p, .entry_date = "2024-05-06", .hours = "1", .category = nul});
         }},
        {"Notes is too long: at most 100,000 characters can be stored.",
         [&] {
             db->add_entry({.project_id = p, .entry_date = "2024-05-06", .hours = "1", .notes = too_long});
         }},
        {"Notes cannot contain the character NUL (U+0000).", [&] { db->update_entry(id, {.notes = nul}); }},
        {"Category is too long: at most 100,000 characters can be stored.",
         [&] { db->update_entry(id, {.category = too_long}); }},
        {"Notes cannot contain the character NUL (U+0000).",
         [&] { db->start_timer({.project_id = p, .notes = nul}); }},
        {"Category cannot contain the character NUL (U+0000).",
         [&] { db->start_timer({.project_id = p, .category = nul}); }},
    };
    const std::string before = dump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(outcome(c.store), validation(c.message));
    }
    // The unchanged dump shows that none of the refused texts was stored.
    EXPECT_EQ(dump(), before);

    // A text of exactly the limit is stored and read back whole.
    const std::string longest(MAX_TEXT_CHARACTERS, 'n');
    db->update_entry(id, {.notes = longest});
    EXPECT_EQ(db->get_entry(id)->notes, longest);
}

// Two projects, in USD and EUR, and five entries spread over four dates. e2 is the only
// non-billable entry, and e4 has the lower-case category "admin".
class EntryQueries : public StoreTest {
protected:
    std::int64_t a = 0, b = 0;
    std::int64_t e1 = 0, e2 = 0, e3 = 0, e4 = 0, e5 = 0;

    void SetUp() override {
        a = db->add_project({.name = "Alpha", .billing_rate = "10", .currency = "USD"});
        b = db->add_project({.name = "Beta", .reference = "B-ref", .billing_rate = "120", .currency = "EUR"});
        e1 = entry(a, "2024-05-06", "1", "General");
        e2 = entry(a, "2024-05-06", "0.5", "Admin", false);
        e3 = entry(b, "2024-05-07", "2", "General");
        e4 = entry(b, "2024-05-01", "1", "admin");
        e5 = entry(a, "2024-04-30", "0.25", "General");
    }

    // Gives the ids in the order query_entries returns the rows.
    std::vector<std::int64_t> ids(const EntryFilter& filter) {
        std::vector<std::int64_t> result;
        for (const auto& row : db->query_entries(filter))
            result.push_back(row.id);
        return result;
    }
};

TEST_F(EntryQueries, FilterValuesNarrowTheRowsNewestFirst) {
    struct Case {
        const char* rule;
        EntryFilter filter;
        std::vector<std::int64_t> expected;
    };
    // The expected lists are by entry_date descending, then id descending. e3 is on 05-07, then e2
    // before e1 on 05-06, then e4 on 05-01 and e5 on 04-30.
    const std::vector<Case> cases = {
        {"no value: all, by date then id descending", {}, {e3, e2, e1, e4, e5}},
        {"empty texts and project 0 are not given",
         {.date_from = "", .date_to = "", .project_id = 0, .category = ""},
         {e3, e2, e1, e4, e5}},
        {"bounds are inclusive", {.date_from = "2024-05-06", .date_to = "2024-05-06"}, {e2, e1}},
        {"dates are converted before they are compared",
         {.date_from = "2024-05-06 ", .date_to = "2024-W19"},
         {e2, e1}},
        {"only a start", {.date_from = "20240501"}, {e3, e2, e1, e4}},
        {"only an end", {.date_to = "2024-05-01"}, {e4, e5}},
        {"project", {.project_id = a}, {e2, e1, e5}},
        {"category is exact", {.category = "admin"}, {e4}},
        {"category is not folded", {.category = "general"}, {}},
        {"category is not trimmed", {.category = "General "}, {}},
        {"category is a value, never SQL", {.category = "x' OR '1'='1"}, {}},
        {"not billable", {.billable = false}, {e2}},
        {"billable and project", {.project_id = b, .billable = true}, {e3, e4}},
        {"all five",
         {.date_from = "2024-05-01",
          .date_to = "2024-05-31",
          .project_id = a,
          .category = "General",
          .billable = true},
         {e1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(ids(c.filter), c.expected);
    }
}

TEST_F(EntryQueries, RowsCarryProjectFieldsAndDisplayDoubles) {
    // Only e3, e2 and e1 are on or after 2024-05-06. e3 comes first.
    const auto rows = db->query_entries({.date_from = "2024-05-06"});
    ASSERT_EQ(rows.size(), 3u);
    const EntryRow& billable = rows[0];
    EXPECT_EQ(billable.id, e3);
    EXPECT_EQ(billable.project_name, "Beta");
    EXPECT_EQ(billable.reference, "B-ref");
    EXPECT_EQ(billable.currency, "EUR");
    // The rate of 120 is held as 12000 cents. The amount is 2 h x 120 = 240.0, and the unbilled
    // row's amount is 0.0.
    EXPECT_EQ(billable.rate_cents, 12000);
    EXPECT_EQ(billable.duration_seconds, 7200);
    EXPECT_EQ(billable.hours, 2.0);
    EXPECT_EQ(billable.amount, 240.0);
    EXPECT_EQ(billable.category, "General");
    const EntryRow& unbilled = rows[1];
    EXPECT_EQ(unbilled.hours, 0.5);
    EXPECT_EQ(unbilled.amount, 0.0);
    EXPECT_EQ(unbilled.billable, 0);
}

TEST_F(EntryQueries, BadFilterValuesAreRefused) {
    struct Case {
        EntryFilter filter;
        const char* message;
    };
    const Case cases[] = {
        {{.date_from = "2024-05-07", .date_to = "2024-05-06"},
         "The start date must not be after the end date."},
        {{.date_from = "   "}, "Enter a valid date in YYYY-MM-DD format."},
        {{.date_from = "bad", .date_to = "2024-01-01"}, "Enter a valid date in YYYY-MM-DD format."},
        {{.date_to = "2024-02-30"}, "Enter a valid date in YYYY-MM-DD format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(outcome([&] { db->query_entries(c.filter); }), validation(c.message));
        // totals refuses a bad filter with the same message as query_entries.
        EXPECT_EQ(outcome([&] { db->totals(c.filter); }), validation(c.message));
    }
}

TEST_F(EntryQueries, TotalsAddSecondsAndPerCurrencyAmounts) {
    // Hours add up as 1 + 0.5 + 2 + 1 + 0.25 = 4.75, of which e2's 0.5 is non-billable. USD is (1
    // + 0.25) h x 10 = 12.50, and EUR is 3 h x 120 = 360.00.
    TotalsRecord all = db->totals();
    EXPECT_EQ(all.entry_count, 5);
    EXPECT_EQ(all.hours, dec("4.75"));
    EXPECT_EQ(all.billable_hours, dec("4.25"));
    EXPECT_EQ(all.non_billable_hours, dec("0.5"));
    ASSERT_EQ(all.amounts.size(), 2u);
    EXPECT_EQ(all.amounts.at("USD").to_string(), "12.50");
    EXPECT_EQ(all.amounts.at("EUR").to_string(), "360.00");

    // Amounts follow the project's current rate, also for earlier entries.
    db->update_project(a, {.billing_rate = "20"});
    // At the new rate, USD is 1.25 h x 20 = 25.00. The last row of project a is e5: 0.25 h x 20 =
    // 5.0.
    EXPECT_EQ(db->totals({.project_id = a}).amounts.at("USD").to_string(), "25.00");
    EXPECT_EQ(db->query_entries({.project_id = a}).back().amount, 5.0);

    // A currency whose rows are all non-billable has no amount.
    const TotalsRecord unbilled = db->totals({.billable = false});
    // Only e2 is non-billable, so USD has no billable row and no amount is listed.
    EXPECT_EQ(unbilled.entry_count, 1);
    EXPECT_EQ(unbilled.hours, dec("0.5"));
    EXPECT_EQ(unbilled.billable_hours, dec("0"));
    EXPECT_TRUE(unbilled.amounts.empty());

    const TotalsRecord none = db->totals({.category = "nothing"});
    // A filter that matches nothing gives zero counts and hours and no currencies.
    EXPECT_EQ(none.entry_count, 0);
    EXPECT_EQ(none.hours, dec("0"));
    EXPECT_EQ(none.billable_hours, dec("0"));
    EXPECT_EQ(none.non_billable_hours, dec("0"));
    EXPECT_TRUE(none.amounts.empty());
}

TEST_F(Entries, TotalsSumUnroundedAmountsAndRoundOnceHalfUp) {
    struct Case {
        const char* rule;
        const char* rate;
        std::vector<const char*> hours;  // each one entry
        const char* amount;
    };
    const Case cases[] = {
        {"45 s at 10.00/h is 0.125, rounded half up", "10", {"0.0125"}, "0.13"},
        {"fifteen amounts of 1 s at 1.20/h sum to just below 0.005", "1.2",
         std::vector<const char*>(15, "1/3600"), "0.00"},
        {"two amounts of 0.125 sum to 0.25: amounts are not rounded one by one",
         "10",
         {"0.0125", "0.0125"},
         "0.25"},
        {"a rate of 0 still lists its currency", "0", {"1"}, "0.00"},
        {"2 h at 75.00/h", "75", {"1", "1"}, "150.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Each case gets its own ZAR project and filters by it, so amounts from earlier cases do
        // not mix in.
        const auto p = project("P", c.rate, "ZAR");
        for (const char* hours : c.hours) {
            // 1/3600 h is not a number text; one second is stored directly.
            if (std::string_view(hours) == "1/3600") {
                db->add_entry({.project_id = p, .entry_date = "2024-05-06", .hours = 1.0 / 3600.0});
            } else {
                entry(p, "2024-05-06", hours);
            }
        }
        const TotalsRecord totals = db->totals({.project_id = p});
        ASSERT_EQ(totals.amounts.count("ZAR"), 1u);
        EXPECT_EQ(totals.amounts.at("ZAR").to_string(), c.amount);
    }
}

// totals_of(query_entries(filter)) is the same record as totals(filter), field by field.
void expect_same_totals(TimeTrackerDB& db, const EntryFilter& filter) {
    const TotalsRecord read = db.totals(filter);
    const TotalsRecord of_rows = totals_of(db.query_entries(filter));
    EXPECT_EQ(of_rows.hours.to_string(), read.hours.to_string());
    EXPECT_EQ(of_rows.billable_hours.to_string(), read.billable_hours.to_string());
    EXPECT_EQ(of_rows.non_billable_hours.to_string(), read.non_billable_hours.to_string());
    EXPECT_EQ(of_rows.entry_count, read.entry_count);
    // Both records must list the same currencies before the amounts are compared one by one.
    ASSERT_EQ(of_rows.amounts.size(), read.amounts.size());
    for (const auto& [currency, amount] : read.amounts)
        EXPECT_EQ(of_rows.amounts.at(currency).to_string(), amount.to_string()) << currency;
}

TEST_F(Entries, TotalsRoundAProductOfMoreThan28DigitsBeforeDividing) {
    // 5349979066121302517 s x 2764576291551 cents has 32 digits; rounded to 28 digits first, the
    // quotient by 360000 ends in ...505.9249..., and the exact product would give ...505.93.
    const auto p = project("Large", "27645762915.51", "ZAR");
    entry(p, "2024-05-06", "1");
    // Sets a duration far beyond what an hours text would give, so the product exceeds 28 digits.
    shell("UPDATE time_entries SET duration_seconds = 5349979066121302517");
    EXPECT_EQ(db->totals().amounts.at("ZAR").to_string(), "41084514684703090927693505.92");
    expect_same_totals(*db, {});
}

TEST_F(Entries, TotalsAddAmountsInTheQueryOrderWhateverTheStorageOrder) {
    // At 28 digits 10^27 + 0.4 + 0.4 stays 10^27, while 0.4 + 0.4 + 10^27 rounds up to 10^27 + 1.
    // The big amount is stored first but is the oldest, so the query order adds it last.
    const auto big = project("Big", "3600000000000", "USD");
    const auto small = project("Small", "1440", "USD");
    entry(big, "2024-01-01", "1");
    db->add_entry({.project_id = small, .entry_date = "2024-01-02", .hours = 1.0 / 3600.0});
    db->add_entry({.project_id = small, .entry_date = "2024-01-02", .hours = 1.0 / 3600.0});
    // 10^18 s at 3600000000000 per hour is 10^27. Each one-second entry of the small project at
    // 1440 per hour is 0.4.
    shell("UPDATE time_entries SET duration_seconds = 1000000000000000000 WHERE project_id = " +
          std::to_string(big));
    EXPECT_EQ(db->totals().amounts.at("USD").to_string(), "1000000000000000000000000001");
    // With the filter the rows come through another index, in another order; the sum is the same.
    EXPECT_EQ(db->totals({.date_from = "2024-01-01"}).amounts.at("USD").to_string(),
              "1000000000000000000000000001");
    // Rows already read give the same totals; unbilled rows and a currency without billable rows too.
    const auto unbilled = project("Unbilled", "10", "EUR");
    entry(unbilled, "2024-01-03", "2", "General", false);
    entry(small, "2024-01-03", "0.5", "General", false);
    for (const EntryFilter& filter :
         {EntryFilter{}, EntryFilter{.date_from = "2024-01-02"}, EntryFilter{.project_id = small},
          EntryFilter{.billable = false}, EntryFilter{.category = "none"}}) {
        expect_same_totals(*db, filter);
    }
}

TEST_F(Entries, QueryRowsShareRepeatedTextsAndKeepEveryValue) {
    const auto a = project("A project name longer than fifteen bytes");
    const std::string long_category = "A category of more than fifteen bytes";
    const std::string notes = "Notes that are longer than the inline room of a text";
    for (int i = 0; i < 3; ++i)
        db->add_entry({.project_id = a,
                       .entry_date = "2024-05-06",
                       .hours = "1",
                       .category = long_category,
                       .notes = notes + std::to_string(i),
                       .started_at = "2024-05-06T09:00:00+00:00",
                       .ended_at = "2024-05-06T10:00:00+00:00"});
    std::vector<EntryRow> rows = db->query_entries();
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const EntryRow& row = rows[i];
        EXPECT_EQ(row.project_name, "A project name longer than fifteen bytes");
        EXPECT_EQ(row.category, long_category);
        // All three rows share one date, so they come by id descending: row i holds the notes of
        // the entry added as 2 - i.
        EXPECT_EQ(row.notes, notes + std::to_string(2 - i));
        EXPECT_EQ(row.started_at, std::optional<std::string>("2024-05-06T09:00:00+00:00"));
        EXPECT_EQ(row.ended_at, std::optional<std::string>("2024-05-06T10:00:00+00:00"));
        EXPECT_FALSE(row.seed_key.has_value());
        EXPECT_EQ(row.updated_at, row.created_at);
    }
    // The texts outlive the result they came in: copies keep their storage.
    const EntryRow kept = rows[1];
    rows.clear();
    rows.shrink_to_fit();
    EXPECT_EQ(kept.notes, notes + "1");
    EXPECT_EQ(kept.category, long_category);
}

TEST_F(Entries, TotalHoursAreDecimalWhileRowHoursAreDoubles) {
    const auto p = project("Acme");
    // Both views hold the same 1818 s. The row's double prints as 0.51, the total's to_fixed(2)
    // gives 0.50, and the total still equals 0.505 exactly.
    entry(p, "2024-05-06", "0.505");  // 1818 s
    EXPECT_EQ(fmt::format("{:.2f}", db->query_entries().front().hours), "0.51");
    EXPECT_EQ(db->totals().hours.to_fixed(2), "0.50");
    EXPECT_EQ(db->totals().hours, dec("0.505"));
}

TEST_F(Entries, CategoriesAreExactlyDistinctInAsciiCaseFreeOrder) {
    const auto a = project("A");
    const auto archived = project("B", "1", "USD", false);
    for (const char* category : {"Build", "admin", "\u00c9tude", "zeta", "Admin", "Build"})
        entry(a, "2024-05-06", "1", category);
    entry(archived, "2024-05-06", "1", "Archive work");
    // "Build" appears once, and the archived project's category is listed too. Admin and admin
    // compare equal when case is set aside and then come in byte order. Archive work follows
    // admin. Étude comes after zeta because only ASCII letters are folded.
    EXPECT_EQ(db->categories(),
              (std::vector<std::string>{"Admin", "admin", "Archive work", "Build", "zeta", "\u00c9tude"}));
}

// Batches bring the rows of query_entries in its order; their totals added batch by batch are totals_of
// all rows; the filter is checked before any batch. count_entries counts the same rows.
TEST_F(Entries, ReadEntriesBringsTheQueryInBatches) {
    const std::int64_t acme = project("Acme", "90");
    const std::int64_t birch = project("Birch", "120.50", "EUR");
    // 23 entries alternate between the two projects, with dates cycling through 05-01 to 05-09 and
    // hours of i.37. Every third entry, from i = 0, is non-billable.
    for (int i = 0; i < 23; ++i)
        entry(i % 2 == 0 ? acme : birch, fmt::format("2024-05-{:02}", 1 + i % 9), fmt::format("{}.37", i),
              "General", i % 3 != 0);
    const EntryFilter filter{.date_from = "2024-05-02", .date_to = "2024-05-08"};
    const std::vector<EntryRow> all = db->query_entries(filter);
    ASSERT_GT(all.size(), 10u);
    EXPECT_EQ(db->count_entries(filter), static_cast<std::int64_t>(all.size()));
    EXPECT_EQ(db->count_entries(), 23);
    // Batch sizes of 1, of 4 and of more than the row count, the last delivering everything in one
    // batch.
    for (const std::size_t batch_rows : {std::size_t{1}, std::size_t{4}, std::size_t{4096}}) {
        SCOPED_TRACE(batch_rows);
        std::vector<std::int64_t> ids;
        std::vector<std::size_t> sizes;
        TotalsBuilder totals;
        db->read_entries(
            filter,
            [&](std::span<EntryRow> batch) {
                sizes.push_back(batch.size());
                totals.add(batch);
                for (const EntryRow& row : batch) {
                    ids.push_back(row.id);
                    // Each row must match the row at the same position in the full query.
                    EXPECT_EQ(row.notes, all[ids.size() - 1].notes);
                    EXPECT_EQ(row.currency, all[ids.size() - 1].currency);
                }
            },
            batch_rows);
        std::vector<std::int64_t> expected;
        for (const EntryRow& row : all)
            expected.push_back(row.id);
        EXPECT_EQ(ids, expected);
        EXPECT_LE(*std::max_element(sizes.begin(), sizes.end()), batch_rows);
        const TotalsRecord got = totals.finish();
        const TotalsRecord want = totals_of(all);
        EXPECT_EQ(got.entry_count, want.entry_count);
        EXPECT_EQ(got.hours, want.hours);
        EXPECT_EQ(got.billable_hours, want.billable_hours);
        EXPECT_EQ(got.amounts, want.amounts);
    }
    // Tracks whether any batch reached the callback. A refused filter throws before any batch, and
    // an empty range gives none.
    bool called = false;
    EXPECT_EQ(outcome([&] {
                  db->read_entries({.date_from = "2024-05-09", .date_to = "2024-05-08"},
                                   [&](std::span<EntryRow>) { called = true; });
              }),
              "ValidationError: The start date must not be after the end date.");
    EXPECT_EQ(outcome([&] { db->count_entries({.date_from = "2024-05-09", .date_to = "2024-05-08"}); }),
              "ValidationError: The start date must not be after the end date.");
    db->read_entries({.date_from = "2030-01-01"}, [&](std::span<EntryRow>) { called = true; });
    EXPECT_FALSE(called);  // no rows, no batch
    EXPECT_EQ(db->count_entries({.date_from = "2030-01-01"}), 0);
}

// The measure of how far the file has grown: deleting entries does not lower it.
TEST_F(Entries, LargestEntryIdBoundsTheEntriesFromAbove) {
    // An empty store reports 0.
    EXPECT_EQ(db->largest_entry_id(), 0);
    const std::int64_t acme = project("Acme");
    const std::int64_t first = entry(acme, "2024-05-06", "1");
    const std::int64_t second = entry(acme, "2024-05-07", "1");
    EXPECT_EQ(db->largest_entry_id(), second);
    db->delete_entry(first);
    EXPECT_EQ(db->largest_entry_id(), second);
}

// A reader sees what the store has committed, and nothing it writes gets into the file.
TEST_F(Entries, AReaderOnlyReads) {
    const std::int64_t acme = project("Acme");
    entry(acme, "2024-05-06", "1");
    const auto reader = TimeTrackerDB::open_reader(db->path());
    EXPECT_EQ(reader->query_entries().size(), 1u);
    entry(acme, "2024-05-07", "1");
    EXPECT_EQ(reader->query_entries().size(), 2u);
    // The reader refuses writes, and the store's count confirms that nothing was added.
    EXPECT_EQ(
        outcome([&] { reader->add_entry({.project_id = acme, .entry_date = "2024-05-08", .hours = "1"}); }),
        "DatabaseError: The database operation failed: attempt to write a readonly database");
    EXPECT_EQ(db->query_entries().size(), 2u);
    EXPECT_EQ(outcome([] { TimeTrackerDB::open_reader("/nonexistent-folder/none.db"); }),
              "DatabaseError: The database operation failed: unable to open database file");
}

TEST_F(Entries, ClosedStore) {
    // After close, every listed operation must fail with the same message.
    db->close();
    for (const auto& op : std::vector<std::function<void()>>{
             [&] { entry(1, "2024-05-06", "1"); },
             [&] { db->get_entry(1); },
             [&] { db->update_entry(1, {}); },
             [&] { db->delete_entry(1); },
             [&] { db->query_entries(); },
             [&] { db->categories(); },
             [&] { db->totals(); },
             [&] { db->largest_entry_id(); },
         }) {
        EXPECT_EQ(outcome(op), "DatabaseError: Database is not open.");
    }
}

}  // namespace
}  // namespace quorvin
