// Settings in the store: reading with a fallback, checking all values before saving any, upsert.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace quorvin {
namespace {

using testing::outcome;
using testing::StoreTest;
using testing::validation;

using Settings = StoreTest;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The two-argument form returns the fallback only when the key is missing. The one-argument form
// falls back to an empty text, as the unknown key shows.
TEST_F(Settings, GetGivesTheStoredTextOrTheFallback) {
    EXPECT_EQ(db->get_setting("default_rate", "x"), "75.00");
    EXPECT_EQ(db->get_setting("idle_minutes", "0"), "15");
    EXPECT_EQ(db->get_setting("confirm_delete"), "1");
    // Removing the row directly makes the key missing, so each call afterwards returns whatever
    // fallback it is given.
    shell("DELETE FROM settings WHERE key = 'idle_minutes'");
    EXPECT_EQ(db->get_setting("idle_minutes", "0"), "0");
    EXPECT_EQ(db->get_setting("idle_minutes", "15"), "15");
    EXPECT_EQ(db->get_setting("no such key"), "");
}

// When a key appears twice in one call, its last value wins. Values keep their spaces and case, so
// ' usd' is neither trimmed nor upper-cased.
TEST_F(Settings, ValuesAreStoredAsTypedInMappingOrder) {
    db->set_settings({{"default_currency", " usd"},
                      {"default_rate", "80"},
                      {"idle_minutes", " 15 "},
                      {"idle_action", "sleep"},
                      {"new_key", "v1"},
                      {"new_key", "v2"}});
    // Rows are ordered by rowid, so updated defaults keep the places they got when the store was
    // created, with default_rate before default_currency. Only the new key is appended.
    EXPECT_EQ(shell("SELECT key, quote(value) FROM settings ORDER BY rowid"),
              "default_rate|'80'\n"
              "default_currency|' usd'\n"
              "idle_minutes|' 15 '\n"
              "idle_action|'sleep'\n"
              "confirm_delete|'1'\n"
              "new_key|'v2'\n");
    // An empty mapping on an open store changes nothing and does not fail.
    db->set_settings({});
    EXPECT_EQ(db->get_setting("new_key"), "v2");
}

// A sign, surrounding whitespace and a single underscore between digits are accepted. A doubled or
// leading underscore, a fraction and an exponent are refused. A value too large for any integer
// still reports the range, not the form.
TEST_F(Settings, IdleMinutesMustBeAWholeNumberFrom0To1440) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", ""},
        {"1440", ""},
        {"+15", ""},
        {"1_5", ""},
        {" 15\t", ""},
        {"1441", "Idle minutes must be between 0 and 1440."},
        {"-1", "Idle minutes must be between 0 and 1440."},
        {"99999999999999999999999", "Idle minutes must be between 0 and 1440."},
        {"15.5", "Idle minutes must be a whole number."},
        {"1e1", "Idle minutes must be a whole number."},
        {"1__5", "Idle minutes must be a whole number."},
        {"_15", "Idle minutes must be a whole number."},
        {"", "Idle minutes must be a whole number."},
        {"x", "Idle minutes must be a whole number."},
    };
    for (const auto& [value, message] : cases) {
        SCOPED_TRACE(value);
        // The dump taken just ahead lets a refused value be checked for leaving the whole store
        // exactly as before.
        const std::string before = dump();
        const std::string result = outcome([&] { db->set_settings({{"idle_minutes", value}}); });
        if (*message == '\0') {
            EXPECT_EQ(result, "");
            // An accepted value is stored exactly as typed, not normalised, so ' 15\t' comes back
            // with its spaces.
            EXPECT_EQ(db->get_setting("idle_minutes"), value);
        } else {
            EXPECT_EQ(result, validation(message));
            EXPECT_EQ(dump(), before);
        }
    }
}

// The first case fails every check yet reports the rate. The second has a good rate but a bad
// currency ahead of a bad idle value. So the checks run in a fixed order, not the mapping's order.
TEST_F(Settings, ChecksRunRateCurrencyIdleWhateverTheOrderAndNothingIsStoredOnFailure) {
    struct Case {
        Pairs values;
        const char* message;
    };
    const Case cases[] = {
        {{{"idle_action", "stop"},
          {"idle_minutes", "x"},
          {"default_currency", "US"},
          {"default_rate", "abc"}},
         "Billing rate must be a valid number."},
        {{{"idle_minutes", "x"}, {"default_currency", "US"}, {"default_rate", "10"}},
         "Currency must be a three-letter code such as USD or ZAR."},
        {{{"default_rate", "-1"}}, "Billing rate cannot be negative."},
        {{{"default_currency", "ZAR"}, {"idle_minutes", "1441"}}, "Idle minutes must be between 0 and 1440."},
    };
    const std::string before = dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(outcome([&] { db->set_settings(c.values); }), validation(c.message));
    }
    EXPECT_EQ(dump(), before);

    // A negative rate that rounds to zero passes and is kept as typed.
    db->set_settings({{"default_rate", "-0.004"}});
    EXPECT_EQ(db->get_setting("default_rate"), "-0.004");
}

TEST_F(Settings, ClosedStore) {
    db->close();
    EXPECT_EQ(outcome([&] { db->get_setting("default_rate"); }), "DatabaseError: Database is not open.");
    EXPECT_EQ(outcome([&] {
                  db->set_settings({{"idle_action", "stop"}});
              }),
              "DatabaseError: Database is not open.");
    // Even an empty mapping reports the closed store, so the open check comes before any other
    // work.
    EXPECT_EQ(outcome([&] { db->set_settings({}); }), "DatabaseError: Database is not open.");
}

}  // namespace
}  // namespace quorvin
