// The newest entries read on their own: the same rows, in the same order, as the head of the full query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store_fixture.h"

namespace quorvin::testing {
namespace {

using RecentEntries = StoreTest;

std::vector<std::int64_t> ids_of(const std::vector<EntryRow>& rows) {
    std::vector<std::int64_t> ids;
    for (const EntryRow& row : rows)
        ids.push_back(row.id);
    return ids;
}

TEST_F(RecentEntries, AreTheHeadOfTheUnfilteredQueryWithEveryField) {
    const std::int64_t acme = project("Acme", "150", "EUR");
    const std::int64_t old = project("Old", "10", "USD", false);
    // Dates out of insertion order, repeats within a date, a future date and an archived project.
    const char* dates[] = {"2024-05-06", "2024-05-07", "2024-05-06", "2031-01-01", "2023-12-31",
                           "2024-05-07", "2024-05-06", "2024-05-08", "2024-05-06"};
    int n = 0;
    for (const char* date : dates)
        entry(++n % 3 == 0 ? old : acme, date, "0.505");

    const std::vector<EntryRow> all = db->query_entries();
    for (int limit : {0, 1, 4, 9, 16}) {
        const std::vector<EntryRow> recent = db->recent_entries(limit);
        const std::size_t expected = std::min<std::size_t>(static_cast<std::size_t>(limit), all.size());
        ASSERT_EQ(recent.size(), expected) << limit;
        EXPECT_EQ(ids_of(recent), ids_of({all.begin(), all.begin() + static_cast<std::ptrdiff_t>(expected)}));
    }
    const EntryRow first = db->recent_entries(1).at(0);
    const EntryRow& same = all.at(0);
    EXPECT_EQ(first.entry_date, "2031-01-01");
    EXPECT_EQ(first.project_name, same.project_name);
    EXPECT_EQ(first.currency, same.currency);
    EXPECT_EQ(first.rate_cents, same.rate_cents);
    EXPECT_EQ(first.created_at, same.created_at);
    EXPECT_EQ(first.hours, same.hours);
    EXPECT_EQ(first.amount, same.amount);
    EXPECT_TRUE(db->recent_entries(-1).empty());
}

TEST_F(RecentEntries, ReportAClosedStore) {
    db->close();
    EXPECT_EQ(outcome([&] { db->recent_entries(16); }), "DatabaseError: Database is not open.");
}

}  // namespace
}  // namespace quorvin::testing
