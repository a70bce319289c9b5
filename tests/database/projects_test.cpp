// Projects in the store: adding, listing order, changing with every field re-checked, deleting.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "store_fixture.h"

namespace quorvin {
namespace {

using testing::outcome;
using testing::StoreTest;
using testing::validation;

using Projects = StoreTest;

// Adding trims surrounding white space from every text field, including tab, newline and the
// ideographic space U+3000. It upper-cases the currency and stores the rate as whole cents, so
// "75" becomes 7500.
TEST_F(Projects, AddStoresCleanedValuesThatOtherReadersSee) {
    const auto id = db->add_project({.name = "  Acme Ltd \n",
                                     .reference = "\tM-1 ",
                                     .billing_rate = "75",
                                     .currency = " usd ",
                                     .notes = " line one\nline two \u3000"});
    // The store starts empty, so the first project gets id 1. The shell query reads the row as
    // stored, through a reader other than the store's own connection.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(shell("SELECT id, name, reference, rate_cents, currency, active, quote(notes) FROM projects"),
              "1|Acme Ltd|M-1|7500|USD|1|'line one\nline two'\n");
    const auto row = db->get_project(id);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->billing_rate, 75.0);
    // A newly added project's two time stamps are the same value.
    EXPECT_EQ(row->created_at, row->updated_at);
    EXPECT_TRUE(std::regex_match(row->created_at, std::regex(testing::TIMESTAMP_PATTERN))) << row->created_at;
    // An id with no row gives an empty result rather than an error.
    EXPECT_FALSE(db->get_project(2));

    // Names are not unique; a number is accepted as the rate as well as a text.
    const auto twin =
        db->add_project({.name = "Acme Ltd", .reference = "M-1", .billing_rate = 75.5, .currency = "USD"});
    // A second project with the same name and reference is still accepted and gets the next id.
    EXPECT_EQ(twin, 2);
    // The number 75.5 is taken as 7550 cents and read back as exactly 75.5.
    EXPECT_EQ(db->get_project(twin)->rate_cents, 7550);
    EXPECT_EQ(db->get_project(twin)->billing_rate, 75.5);
}

// Every failing case has a later field wrong as well, so the message shows which check comes
// first. For example, "" with "abc" and "US" is reported for its name, not its rate or currency.
TEST_F(Projects, AddChecksNameThenRateThenCurrencyAndStoresNothingOnFailure) {
    struct Case {
        const char* name;
        const char* rate;
        const char* currency;
        const char* message;
    };
    // "-0.005" must be refused as negative, not rounded to zero cents. The second case's name
    // holds only a space, a tab and a no-break space, so it trims to nothing.
    const Case cases[] = {
        {"", "abc", "US", "Project/client name is required."},
        {" \t\u00a0", "10", "USD", "Project/client name is required."},
        {"Acme", "abc", "US", "Billing rate must be a valid number."},
        {"Acme", "-0.005", "US", "Billing rate cannot be negative."},
        {"Acme", "10", "US", "Currency must be a three-letter code such as USD or ZAR."},
        {"Acme", "10", "US1", "Currency must be a three-letter code such as USD or ZAR."},
    };
    // A row is stored first so the dump compared after the failures is not empty.
    project("Existing");
    const std::string before = dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string("/") + c.rate + "/" + c.currency);
        // outcome gives the text of what the call throws, or "" when nothing is thrown. It is
        // compared with validation's form of the expected message.
        EXPECT_EQ(outcome([&] { project(c.name, c.rate, c.currency); }), validation(c.message));
    }
    EXPECT_EQ(dump(), before);
}

// The archived "Aardvark" comes last even though its name sorts first. Case is folded for ASCII
// letters only: "_under" (0x5F) sorts before "alpha" (0x61), and "Émile", whose first byte is
// 0xC3, sorts after every ASCII name.
TEST_F(Projects, ListsActiveBeforeArchivedEachByNameIgnoringAsciiCase) {
    project("Aardvark", "1", "USD", false);
    for (const char* name : {"beta", "Alpha", "_under", "Zeta", "\u00c9mile"})
        project(name);
    std::vector<std::string> names;
    for (const auto& row : db->list_projects())
        names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"_under", "Alpha", "beta", "Zeta", "\u00c9mile", "Aardvark"}));

    names.clear();
    // Passing false leaves archived projects out.
    for (const auto& row : db->list_projects(false))
        names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"_under", "Alpha", "beta", "Zeta", "\u00c9mile"}));
}

TEST_F(Projects, UpdateRewritesGivenFieldsAndKeepsTheOthers) {
    const auto id = db->add_project(
        {.name = "Acme", .reference = "R1", .billing_rate = "80.25", .currency = "ZAR", .notes = "n"});
    // The time stamps are set back so that the update's new updated_at is sure to differ, while
    // created_at must stay unchanged.
    shell(
        "UPDATE projects SET created_at = '2000-01-01T00:00:00+00:00', updated_at = "
        "'2000-01-01T00:00:00+00:00'");

    // Only the given fields are rewritten, and each is trimmed. Reference, rate, currency and the
    // active flag keep their stored values.
    db->update_project(id, {.name = " Acme Group ", .notes = " new notes "});
    auto row = db->get_project(id);
    EXPECT_EQ(row->name, "Acme Group");
    EXPECT_EQ(row->reference, "R1");
    EXPECT_EQ(row->rate_cents, 8025);
    EXPECT_EQ(row->currency, "ZAR");
    EXPECT_EQ(row->active, 1);
    EXPECT_EQ(row->notes, "new notes");
    EXPECT_EQ(row->created_at, "2000-01-01T00:00:00+00:00");
    EXPECT_NE(row->updated_at, "2000-01-01T00:00:00+00:00");

    // An empty reference and a zero rate count as given values, not as fields left out.
    db->update_project(id, {.reference = "", .billing_rate = 0, .currency = "usd", .active = false});
    row = db->get_project(id);
    EXPECT_EQ(row->reference, "");
    EXPECT_EQ(row->rate_cents, 0);
    EXPECT_EQ(row->currency, "USD");
    EXPECT_EQ(row->active, 0);
    // Setting active back to true brings the project out of the archive.
    db->update_project(id, {.active = true});
    EXPECT_EQ(db->get_project(id)->active, 1);
}

TEST_F(Projects, ARateNotGivenComesBackAsTheSameCents) {
    // The stored rate travels through its double; every rate of up to 15 digits must survive.
    for (const std::int64_t cents :
         {0LL, 1LL, 7LL, 29LL, 1001LL, 7550LL, 999999LL, 123456789012345LL, 999999999999999LL,
          // Beyond 2^53 cents the rate's double is not exact, but its shortest text still is.
          9207380493679390000LL}) {
        SCOPED_TRACE(cents);
        const auto id = project("P");
        // The cents are written directly through the shell, past the store's checks.
        shell("UPDATE projects SET rate_cents = " + std::to_string(cents) +
              " WHERE id = " + std::to_string(id));
        // A change that leaves the rate out must still keep the stored cents unchanged. Each value
        // in the list, up to 999999999999999 and the last large one, has to come back as the same
        // cents.
        db->update_project(id, {.notes = "touched"});
        EXPECT_EQ(db->get_project(id)->rate_cents, cents);
    }
}

// Even a change to the active flag alone checks the stored currency again. Lower-case "eur" is
// stored back as "EUR", and "1$2" is refused.
TEST_F(Projects, ArchivingRechecksTheStoredCurrency) {
    const auto id = project("Acme");
    shell("UPDATE projects SET currency = 'eur', updated_at = '2000-01-01T00:00:00+00:00'");
    db->update_project(id, {.active = false});
    auto row = db->get_project(id);
    EXPECT_EQ(row->currency, "EUR");
    EXPECT_EQ(row->active, 0);
    EXPECT_NE(row->updated_at, "2000-01-01T00:00:00+00:00");

    shell("UPDATE projects SET currency = '1$2'");
    const std::string before = dump();
    EXPECT_EQ(outcome([&] { db->update_project(id, {.active = true}); }),
              validation("Currency must be a three-letter code such as USD or ZAR."));
    // When the currency is refused, the active flag is not written either.
    EXPECT_EQ(dump(), before);
}

// Together the cases fix the order of checks: existence, then name, then rate, then currency. Id
// 99 never exists here.
TEST_F(Projects, UpdateRefusals) {
    const auto id = project("Acme");
    const std::string before = dump();
    struct Case {
        std::int64_t id;
        ProjectChanges changes;
        const char* message;
    };
    const Case cases[] = {
        // A missing project is reported before a bad name.
        {99, {.name = ""}, "The selected project no longer exists."},
        {id, {.name = "  "}, "Project/client name is required."},
        {id, {.name = "", .billing_rate = "x"}, "Project/client name is required."},
        {id, {.billing_rate = "x", .currency = "x"}, "Billing rate must be a valid number."},
        {id, {.billing_rate = "-1"}, "Billing rate cannot be negative."},
        {id, {.currency = "EURO"}, "Currency must be a three-letter code such as USD or ZAR."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(outcome([&] { db->update_project(c.id, c.changes); }), validation(c.message));
    }
    EXPECT_EQ(dump(), before);
}

// A recorded entry or a running timer each block deletion. Deleting a missing id (42) is no error
// and writes nothing.
TEST_F(Projects, DeleteOnlyWithoutRecordedTimeAndIdsAreReused) {
    const auto with_entry = project("With entry");
    const auto with_timer = project("With timer");
    const auto free = project("Free");
    db->add_entry({.project_id = with_entry, .entry_date = "2024-05-06", .hours = "1"});
    db->start_timer({.project_id = with_timer});

    const std::string before = dump();
    for (const auto id : {with_entry, with_timer}) {
        EXPECT_EQ(outcome([&] { db->delete_project(id); }),
                  validation("This project has time records. Archive it instead of deleting it."));
    }
    EXPECT_EQ(dump(), before);

    EXPECT_EQ(outcome([&] { db->delete_project(42); }), "");
    EXPECT_EQ(dump(), before);

    db->delete_project(free);
    EXPECT_FALSE(db->get_project(free));
    // "Free" was the newest project, so after it is deleted the next project gets its id again.
    EXPECT_EQ(project("Next"), free);
}

// What a window showed of a project: the row as it was read a while ago (its time stamps set back, as
// the clock would have moved on since).
RowVersion shown_project(TimeTrackerDB& db, std::int64_t id) {
    // The stored stamps are set back, so the version read here is older than any change made after
    // it.
    testing::set_time_stamps_back(db.path(), "projects", id);
    // The version taken from this read is what the window's later change or deletion is checked
    // against.
    return version_of(*db.get_project(id));
}

// A change or deletion made from a window reaches only the project the window showed: the id of a
// deleted newest project is given out again, and another process may have changed it since. Otherwise
// nothing is written and the message says which; deleting a project that is gone already is no error.
TEST_F(Projects, ChangesAndDeletionsFromAWindowReachOnlyTheProjectItShowed) {
    constexpr const char* GONE = "The selected project no longer exists.";
    constexpr const char* CHANGED = "The selected project was changed elsewhere. Reload it and try again.";
    const struct {
        const char* name;
        std::function<void(TimeTrackerDB& db, std::int64_t id)> elsewhere;  // what another process did
        const char* change_message;                                         // empty: it goes ahead
        // An empty text means the deletion goes ahead, or finds nothing and is no error.
        const char* delete_message;
    } cases[] = {
        {"Unchanged", [](TimeTrackerDB&, std::int64_t) {}, "", ""},
        {"Deleted", [](TimeTrackerDB& other, std::int64_t id) { other.delete_project(id); }, GONE, ""},
        {"DeletedAndItsIdGivenToANewProject",
         [](TimeTrackerDB& other, std::int64_t id) {
             other.delete_project(id);
             // A failed ASSERT here leaves only the lambda, so the loop goes on to its next check.
             ASSERT_EQ(
                 other.add_project({.name = "Added elsewhere", .billing_rate = "50", .currency = "EUR"}), id);
         },
         GONE, GONE},
        {"ChangedSince",
         [](TimeTrackerDB& other, std::int64_t id) {
             other.update_project(id, {.name = "Renamed elsewhere"});
         },
         CHANGED, CHANGED},
        // Time stamps count whole seconds: a change within the second the window read the project in.
        {"ChangedWithinTheSameSecond",
         [](TimeTrackerDB& other, std::int64_t id) {
             other.update_project(id, {.billing_rate = "76"});
             // The updated_at stamp is pinned after the rate change, standing for a change made in
             // the same second the window read the row. The window's change must still be refused.
             other.conn()
                 ->prepare("UPDATE projects SET updated_at = '2024-05-06T09:30:00+00:00' WHERE id = ?")
                 .bind_all(id)
                 .run();
         },
         CHANGED, CHANGED},
    };
    for (const auto& c : cases) {
        // Every case is run twice, once archiving and once deleting, each time with a freshly
        // added project.
        for (const bool deleting : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (deleting ? ", deleting" : ", archiving"));
            const auto id = project("Shown");
            const RowVersion shown = shown_project(*db, id);
            {
                // A second store on the same file plays the other process. It is destroyed at the
                // end of the block, before the window's call.
                TimeTrackerDB other(file);
                c.elsewhere(other, id);
            }
            const std::string before = dump();
            const char* message = deleting ? c.delete_message : c.change_message;
            const std::string result = outcome([&] {
                if (deleting) {
                    db->delete_project(shown);
                } else {
                    db->update_project(shown, {.active = false});
                }
            });
            EXPECT_EQ(result, *message == '\0' ? "" : validation(message));
            // In the "Deleted" case the deletion finds nothing, so nothing may be written, just as
            // when a message is given.
            if (*message != '\0' || std::string_view(c.name) == "Deleted") {
                EXPECT_EQ(dump(), before);
            } else if (deleting) {
                EXPECT_FALSE(db->get_project(id));
            } else {
                EXPECT_EQ(db->get_project(id)->active, 0);
            }
            // All projects are removed so that each round starts from an empty table.
            shell("DELETE FROM projects;");
        }
    }
}

// After close, each call fails with the same error, including calls that otherwise succeed
// quietly: an update with no changes and a deletion of a missing id.
TEST_F(Projects, ClosedStore) {
    db->close();
    for (const auto& op : std::vector<std::function<void()>>{
             [&] { db->list_projects(); },
             [&] { db->get_project(1); },
             [&] { project("Acme"); },
             [&] { db->update_project(1, {}); },
             [&] { db->delete_project(1); },
         }) {
        EXPECT_EQ(outcome(op), "DatabaseError: Database is not open.");
    }
}

}  // namespace
}  // namespace quorvin
