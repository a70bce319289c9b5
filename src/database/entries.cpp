// The store's operations on time entries: changes, the filtered query, categories and totals.
#include <algorithm>
#include <array>
#include <unordered_map>

#include "database/time_tracker_db.h"
#include "database/validation.h"
#include "platform/platform.h"

namespace quorvin {

namespace {

constexpr std::string_view INSERT_ENTRY =
    "INSERT INTO time_entries (project_id, entry_date, duration_seconds, category, notes, billable, "
    "started_at, ended_at, reconstructed, seed_key, created_at, updated_at) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

constexpr std::string_view GET_ENTRY =
    "SELECT id, project_id, entry_date, duration_seconds, category, notes, billable, started_at, ended_at, "
    "reconstructed, seed_key, created_at, updated_at FROM time_entries WHERE id = ?";

constexpr std::string_view UPDATE_ENTRY =
    "UPDATE time_entries SET project_id = ?, entry_date = ?, duration_seconds = ?, category = ?, notes = ?, "
    "billable = ?, reconstructed = ?, updated_at = ? WHERE id = ?";

constexpr std::string_view DELETE_ENTRY = "DELETE FROM time_entries WHERE id = ?";

constexpr std::string_view LARGEST_ENTRY_ID = "SELECT max(id) FROM time_entries";

constexpr std::string_view ENTRY_GONE = "The selected entry no longer exists.";
constexpr std::string_view ENTRY_CHANGED =
    "The selected entry was changed elsewhere. Reload it and try again.";

// The distinct categories, found by stepping through the category index from one value to the next
// (one search per category) rather than reading every entry's: the window asks at start and after every
// change. Values compare as the column does (exactly), so each distinct value is found once.
constexpr std::string_view CATEGORIES =
    "WITH RECURSIVE found(category) AS ("
    " SELECT (SELECT min(category) FROM time_entries)"
    " UNION ALL"
    " SELECT (SELECT min(category) FROM time_entries WHERE category > found.category) FROM found"
    " WHERE found.category IS NOT NULL) "
    "SELECT category FROM found WHERE category IS NOT NULL ORDER BY category COLLATE NOCASE, category";

// The filtered queries. Each of the 32 combinations of given filter values has its own statement
// text, composed at compile time from the fixed fragments below, so that SQLite can use the index
// of whichever column is filtered. The values themselves only ever reach SQLite as the bound
// parameters ?1 to ?5, which keep their numbers in every combination.
constexpr std::string_view ENTRY_ROWS_SELECT =
    "SELECT e.id, e.project_id, e.entry_date, e.duration_seconds, e.category, e.notes, e.billable, "
    "e.started_at, e.ended_at, e.reconstructed, e.seed_key, e.created_at, e.updated_at, "
    "p.name, p.reference, p.currency, p.rate_cents "
    "FROM time_entries AS e JOIN projects AS p ON p.id = e.project_id";

// Totals need only these columns of the same rows. The amounts are summed in the rows' order, but the
// rows are read in whatever order is quickest and put in order in memory (only the billable ones,
// which are all that the order matters for); a walk through the date index fetches each row apart.
constexpr std::string_view TOTALS_SELECT =
    "SELECT e.entry_date, e.id, e.duration_seconds, e.billable, e.project_id FROM time_entries AS e";
// Read while the totals statement is active, so that they see the same state of the file.
constexpr std::string_view TOTALS_PROJECT = "SELECT currency, rate_cents FROM projects WHERE id = ?";

// The number of rows, to size the result once.
constexpr std::string_view COUNT_SELECT = "SELECT count(*) FROM time_entries AS e";

constexpr std::array<std::string_view, 5> FILTER_CONDITIONS = {
    "e.entry_date >= ?1", "e.entry_date <= ?2", "e.project_id = ?3", "e.category = ?4", "e.billable = ?5",
};
constexpr unsigned FILTER_COMBINATIONS = 1u << FILTER_CONDITIONS.size();
constexpr std::string_view ENTRY_ORDER = " ORDER BY e.entry_date DESC, e.id DESC";

struct SqlText {
    std::array<char, 768> chars{};
    std::size_t size = 0;

    constexpr void append(std::string_view text) {
        for (char c : text)
            chars.at(size++) = c;
    }
    constexpr std::string_view view() const { return {chars.data(), size}; }
};

constexpr std::array<SqlText, FILTER_COMBINATIONS> filtered_queries(std::string_view select,
                                                                    std::string_view order = ENTRY_ORDER) {
    std::array<SqlText, FILTER_COMBINATIONS> queries{};
    for (unsigned mask = 0; mask < FILTER_COMBINATIONS; ++mask) {
        SqlText& query = queries[mask];
        query.append(select);
        bool first = true;
        for (std::size_t i = 0; i < FILTER_CONDITIONS.size(); ++i) {
            if ((mask & (1u << i)) == 0) continue;
            query.append(first ? " WHERE " : " AND ");
            query.append(FILTER_CONDITIONS[i]);
            first = false;
        }
        query.append(order);
    }
    return queries;
}

constexpr auto ENTRY_ROWS_QUERIES = filtered_queries(ENTRY_ROWS_SELECT);
constexpr auto TOTALS_QUERIES = filtered_queries(TOTALS_SELECT, "");
constexpr auto COUNT_QUERIES = filtered_queries(COUNT_SELECT, "");

enum FilterBit : unsigned { FROM = 1, TO = 2, PROJECT = 4, CATEGORY = 8, BILLABLE = 16 };

// The given filter values, converted and checked; `mask` says which are given.
struct BoundFilter {
    unsigned mask = 0;
    std::string date_from;
    std::string date_to;
    std::int64_t project_id = 0;
    std::string category;
    std::int64_t billable = 0;
};

BoundFilter check_filter(const EntryFilter& filter) {
    BoundFilter bound;
    if (filter.date_from && !filter.date_from->empty()) {
        bound.date_from = parse_date(*filter.date_from);
        bound.mask |= FROM;
    }
    if (filter.date_to && !filter.date_to->empty()) {
        bound.date_to = parse_date(*filter.date_to);
        bound.mask |= TO;
    }
    // Converted dates are YYYY-MM-DD with four-digit years, so text order is date order.
    if ((bound.mask & FROM) && (bound.mask & TO) && bound.date_from > bound.date_to) {
        throw ValidationError("The start date must not be after the end date.");
    }
    if (filter.project_id && *filter.project_id != 0) {
        bound.project_id = *filter.project_id;
        bound.mask |= PROJECT;
    }
    // The category is compared exactly as given: not trimmed, letter case counts.
    if (filter.category && !filter.category->empty()) {
        bound.category = *filter.category;
        bound.mask |= CATEGORY;
    }
    if (filter.billable) {
        bound.billable = *filter.billable ? 1 : 0;
        bound.mask |= BILLABLE;
    }
    return bound;
}

sqlite::Statement prepare_filtered(sqlite::Connection& conn,
                                   const std::array<SqlText, FILTER_COMBINATIONS>& queries,
                                   const BoundFilter& filter) {
    auto statement = conn.prepare(queries[filter.mask].view());
    if (filter.mask & FROM) statement.bind(1, filter.date_from);
    if (filter.mask & TO) statement.bind(2, filter.date_to);
    if (filter.mask & PROJECT) statement.bind(3, filter.project_id);
    if (filter.mask & CATEGORY) statement.bind(4, filter.category);
    if (filter.mask & BILLABLE) statement.bind(5, filter.billable);
    return statement;
}

double hours_of(std::int64_t seconds) {
    return static_cast<double>(seconds) / 3600.0;
}

// The integer product seconds x rate_cents divided by 360000, as a double. Exact operands give one
// correctly rounded division; beyond 2^53 the product is carried in extended precision first.
double amount_of(std::int64_t seconds, std::int64_t rate_cents) {
    const int128_t product = static_cast<int128_t>(seconds) * rate_cents;
    constexpr int128_t exact_limit = static_cast<int128_t>(1) << 53;
    if (product < exact_limit && product > -exact_limit) return static_cast<double>(product) / 360000.0;
    return static_cast<double>(static_cast<long double>(product) / 360000.0L);
}

// The thirteen columns of an entry, in table order, from the first columns of a result row.
void read_entry_fields(const sqlite::Statement& statement, EntryRecord& row) {
    row.id = statement.column_int64(0);
    row.project_id = statement.column_int64(1);
    row.entry_date = statement.column_text(2);
    row.duration_seconds = statement.column_int64(3);
    row.category = statement.column_text(4);
    row.notes = statement.column_text(5);
    row.billable = statement.column_int64(6);
    row.started_at = statement.column_optional_text(7);
    row.ended_at = statement.column_optional_text(8);
    row.reconstructed = statement.column_int64(9);
    row.seed_key = statement.column_optional_text(10);
    row.created_at = statement.column_text(11);
    row.updated_at = statement.column_text(12);
}

// Builds the rows of one query result: texts read as views and stored once, a project's texts shared
// by all of its rows, equal time stamps of a row shared, repeated long categories shared.
class EntryRowReader {
public:
    void read(const sqlite::Statement& statement, EntryRow& row) {
        row.id = statement.column_int64(0);
        row.project_id = statement.column_int64(1);
        row.entry_date = texts_.make(statement.column_view(2));
        row.duration_seconds = statement.column_int64(3);
        row.category = category(statement.column_view(4));
        row.notes = texts_.make(statement.column_view(5));
        row.billable = statement.column_int64(6);
        row.reconstructed = statement.column_int64(9);
        if (!statement.is_null(10)) row.seed_key = texts_.make(statement.column_view(10));
        row.created_at = texts_.make(statement.column_view(11));
        row.updated_at = stamp(statement.column_view(12), row);
        if (!statement.is_null(7)) row.started_at = stamp(statement.column_view(7), row);
        if (!statement.is_null(8)) row.ended_at = stamp(statement.column_view(8), row);
        const Project& project = project_of(statement, row.project_id);
        row.project_name = project.name;
        row.reference = project.reference;
        row.currency = project.currency;
        row.rate_cents = statement.column_int64(16);
        row.hours = hours_of(row.duration_seconds);
        row.amount = row.billable == 1 ? amount_of(row.duration_seconds, row.rate_cents) : 0.0;
    }

private:
    struct Project {
        SharedText name;
        SharedText reference;
        SharedText currency;
    };

    // Within one result a project's columns are the same on every row.
    const Project& project_of(const sqlite::Statement& statement, std::int64_t id) {
        if (last_ != nullptr && last_id_ == id) return *last_;
        auto [found, inserted] = projects_.try_emplace(id);
        if (inserted) {
            found->second =
                Project{texts_.make(statement.column_view(13)), texts_.make(statement.column_view(14)),
                        texts_.make(statement.column_view(15))};
        }
        last_id_ = id;
        last_ = &found->second;
        return found->second;
    }

    // Time stamps of one row are often equal (created and updated, a timer's end and the creation).
    SharedText stamp(std::string_view text, const EntryRow& row) {
        if (text == row.created_at.view()) return row.created_at;
        if (text == row.updated_at.view()) return row.updated_at;
        return texts_.make(text);
    }

    SharedText category(std::string_view text) {
        if (text.size() <= SharedText::INLINE_CAPACITY) return SharedText(text);
        const auto found = categories_.find(text);
        if (found != categories_.end()) return found->second;
        SharedText made = texts_.make(text);
        categories_.emplace(made.view(), made);  // the key views the text's own lasting storage
        return made;
    }

    TextArena texts_;
    std::unordered_map<std::int64_t, Project> projects_;
    std::int64_t last_id_ = 0;
    const Project* last_ = nullptr;
    std::unordered_map<std::string_view, SharedText> categories_;
};

// One billable row for the totals: where it goes in the order, and its amount's operands.
struct BillableRow {
    std::uint32_t date_offset = 0;
    std::uint32_t date_size = 0;
    std::int64_t id = 0;
    std::int64_t seconds = 0;
    std::int64_t rate_cents = 0;
    std::size_t currency = 0;
};

// The amount of one billable entry, unrounded (28 digits). The product is itself rounded to 28 digits
// before the division; a product that has no more digits than that is exact as it stands.
Decimal entry_amount(std::int64_t seconds, std::int64_t rate_cents) {
    static const Decimal cents_hours(360000);
    constexpr int128_t max_exact_product =
        static_cast<int128_t>(10'000'000'000'000'000'000ULL) * static_cast<int128_t>(1'000'000'000);  // 10^28
    const int128_t product = static_cast<int128_t>(seconds) * rate_cents;
    return (product < max_exact_product && product > -max_exact_product
                ? Decimal(product)
                : Decimal(seconds) * Decimal(rate_cents)) /
           cents_hours;
}

// Each currency's running sum of amounts, added row by row in the query's order.
class AmountSums {
public:
    void add(std::size_t currency, std::int64_t seconds, std::int64_t rate_cents) {
        if (currency >= sums_.size()) sums_.resize(currency + 1);
        std::optional<Decimal>& sum = sums_[currency];
        const Decimal amount = entry_amount(seconds, rate_cents);
        sum = sum ? *sum + amount : Decimal() + amount;
    }

    // The record, with currency i named currencies[i].
    TotalsRecord finish(int128_t total_seconds, int128_t billable_seconds, std::int64_t count,
                        const std::vector<std::string>& currencies) const {
        static const Decimal seconds_per_hour(3600);
        TotalsRecord record;
        record.hours = Decimal(total_seconds) / seconds_per_hour;
        record.billable_hours = Decimal(billable_seconds) / seconds_per_hour;
        record.non_billable_hours = Decimal(total_seconds - billable_seconds) / seconds_per_hour;
        for (std::size_t i = 0; i < sums_.size(); ++i) {
            if (!sums_[i]) continue;
            // A sum too large to carry two decimals within 28 digits is already a whole number.
            record.amounts.emplace(currencies[i],
                                   sums_[i]->quantize(-2, Rounding::half_up).value_or(*sums_[i]));
        }
        record.entry_count = count;
        return record;
    }

private:
    std::vector<std::optional<Decimal>> sums_;
};

}  // namespace

std::int64_t TimeTrackerDB::add_entry(const NewEntry& entry) {
    if (!get_project(entry.project_id)) throw ValidationError("Select a valid project.");
    const std::string category = category_or_general(entry.category);
    const std::string now = _now();
    return transaction([&](Transaction& tx) {
        // The date is converted first so that its message wins when the hours are wrong as well.
        const std::string entry_date = parse_date(entry.entry_date);
        const std::int64_t seconds = hours_to_seconds(entry.hours);
        const std::string notes = trimmed_notes(entry.notes);
        tx.execute(INSERT_ENTRY, entry.project_id, entry_date, seconds, category, notes,
                   std::int64_t{entry.billable ? 1 : 0}, entry.started_at, entry.ended_at,
                   std::int64_t{entry.reconstructed ? 1 : 0}, entry.seed_key, now, now);
        return tx.connection().last_insert_rowid();
    });
}

std::optional<EntryRecord> TimeTrackerDB::get_entry(std::int64_t entry_id) {
    return read([&](sqlite::Connection& conn) -> std::optional<EntryRecord> {
        auto statement = conn.prepare(GET_ENTRY);
        statement.bind_all(entry_id);
        if (!statement.step()) return std::nullopt;
        EntryRecord record;
        read_entry_fields(statement, record);
        record.hours = hours_of(record.duration_seconds);
        return record;
    });
}

void TimeTrackerDB::update_entry(std::int64_t entry_id, const EntryChanges& values) {
    const std::optional<EntryRecord> current = get_entry(entry_id);
    if (!current) throw ValidationError(std::string(ENTRY_GONE));
    // Written only while it is still the row just read, which another process may replace meanwhile.
    update_entry(version_of(*current), values);
}

void TimeTrackerDB::update_entry(const RowVersion& shown, const EntryChanges& values) {
    transaction([&](Transaction& tx) {
        // The write lock first: nothing can change the row between the check and the write.
        tx.begin_immediate();
        const std::optional<EntryRecord> current = get_entry(shown.id);
        _check_shown(current ? std::optional(version_of(*current)) : std::nullopt, shown, ENTRY_GONE,
                     ENTRY_CHANGED);
        const std::int64_t project_id = values.project_id.value_or(current->project_id);
        if (!get_project(project_id)) throw ValidationError("Select a valid project.");
        const std::string entry_date = parse_date(values.entry_date.value_or(current->entry_date));
        // The current hours are a double whose shortest text converts back to the stored seconds.
        const std::int64_t seconds =
            hours_to_seconds(values.hours ? *values.hours : NumberValue(current->hours));
        const std::string category = category_or_general(values.category.value_or(current->category));
        const std::string notes = trimmed_notes(values.notes.value_or(current->notes));
        const std::int64_t billable =
            values.billable ? (*values.billable ? 1 : 0) : (current->billable != 0 ? 1 : 0);
        const std::int64_t reconstructed =
            values.reconstructed ? (*values.reconstructed ? 1 : 0) : (current->reconstructed != 0 ? 1 : 0);
        tx.execute(UPDATE_ENTRY, project_id, entry_date, seconds, category, notes, billable, reconstructed,
                   _now(), shown.id);
    });
}

void TimeTrackerDB::delete_entry(std::int64_t entry_id) {
    transaction([&](Transaction& tx) {
        tx.execute(DELETE_ENTRY, entry_id);
        if (tx.connection().changes() == 0) throw ValidationError(std::string(ENTRY_GONE));
    });
}

void TimeTrackerDB::delete_entry(const RowVersion& shown) {
    transaction([&](Transaction& tx) {
        tx.begin_immediate();
        const std::optional<EntryRecord> current = get_entry(shown.id);
        _check_shown(current ? std::optional(version_of(*current)) : std::nullopt, shown, ENTRY_GONE,
                     ENTRY_CHANGED);
        tx.execute(DELETE_ENTRY, shown.id);
    });
}

namespace {

std::int64_t count_of(sqlite::Connection& conn, const BoundFilter& bound) {
    auto count = prepare_filtered(conn, COUNT_QUERIES, bound);
    return count.step() ? std::max<std::int64_t>(0, count.column_int64(0)) : 0;
}

}  // namespace

std::vector<EntryRow> TimeTrackerDB::query_entries(const EntryFilter& filter) {
    const BoundFilter bound = check_filter(filter);
    return read([&](sqlite::Connection& conn) {
        std::vector<EntryRow> rows;
        // Sized once: growing by doubling would briefly hold the rows twice.
        platform::reserve_large(rows, static_cast<std::size_t>(count_of(conn, bound)));
        auto statement = prepare_filtered(conn, ENTRY_ROWS_QUERIES, bound);
        EntryRowReader reader;
        while (statement.step())
            reader.read(statement, rows.emplace_back());
        return rows;
    });
}

void TimeTrackerDB::read_entries(const EntryFilter& filter,
                                 const std::function<void(std::span<EntryRow>)>& take,
                                 std::size_t batch_rows) {
    const BoundFilter bound = check_filter(filter);
    batch_rows = std::max<std::size_t>(batch_rows, 1);
    read([&](sqlite::Connection& conn) {
        auto statement = prepare_filtered(conn, ENTRY_ROWS_QUERIES, bound);
        EntryRowReader reader;
        std::vector<EntryRow> batch;
        batch.reserve(batch_rows);
        bool more = true;
        while (more) {
            more = statement.step();
            if (more) reader.read(statement, batch.emplace_back());
            if (batch.size() == batch_rows || (!more && !batch.empty())) {
                take(batch);
                batch.clear();
            }
        }
    });
}

std::int64_t TimeTrackerDB::count_entries(const EntryFilter& filter) {
    const BoundFilter bound = check_filter(filter);
    return read([&](sqlite::Connection& conn) { return count_of(conn, bound); });
}

std::vector<std::string> TimeTrackerDB::categories() {
    return read([](sqlite::Connection& conn) {
        auto statement = conn.prepare(CATEGORIES);
        std::vector<std::string> result;
        while (statement.step())
            result.push_back(statement.column_text(0));
        return result;
    });
}

std::int64_t TimeTrackerDB::largest_entry_id() {
    return read([](sqlite::Connection& conn) {
        auto statement = conn.prepare(LARGEST_ENTRY_ID);
        return statement.step() ? statement.column_int64(0) : std::int64_t{0};
    });
}

TotalsRecord TimeTrackerDB::totals(const EntryFilter& filter) {
    const BoundFilter bound = check_filter(filter);
    return read([&](sqlite::Connection& conn) {
        auto statement = prepare_filtered(conn, TOTALS_QUERIES, bound);
        auto project_query = conn.prepare(TOTALS_PROJECT);
        struct Project {
            bool exists = false;
            std::size_t currency = 0;
            std::int64_t rate_cents = 0;
        };
        std::unordered_map<std::int64_t, Project> projects;
        std::vector<std::string> currencies;
        std::vector<BillableRow> billable_rows;
        std::string dates;

        // Seconds add up exactly as integers; 128 bits hold any realistic number of 64-bit durations.
        int128_t total_seconds = 0;
        int128_t billable_seconds = 0;
        std::int64_t count = 0;
        while (statement.step()) {
            const std::int64_t project_id = statement.column_int64(4);
            auto [found, inserted] = projects.try_emplace(project_id);
            Project& project = found->second;
            if (inserted) {
                project_query.reset();
                project_query.bind(1, project_id);
                if (project_query.step()) {
                    project.exists = true;
                    const std::string_view currency = project_query.column_view(0);
                    const auto known = std::find(currencies.begin(), currencies.end(), currency);
                    project.currency = static_cast<std::size_t>(known - currencies.begin());
                    if (known == currencies.end()) currencies.emplace_back(currency);
                    project.rate_cents = project_query.column_int64(1);
                }
            }
            if (!project.exists) continue;  // as the join with the projects leaves it out
            const std::int64_t seconds = statement.column_int64(2);
            total_seconds += seconds;
            ++count;
            if (statement.column_int64(3) != 1) continue;
            billable_seconds += seconds;
            const std::string_view date = statement.column_view(0);
            billable_rows.push_back({static_cast<std::uint32_t>(dates.size()),
                                     static_cast<std::uint32_t>(date.size()), statement.column_int64(1),
                                     seconds, project.rate_cents, project.currency});
            dates += date;
        }

        // The query's order: newest date first, then highest id.
        const std::string_view all_dates = dates;
        std::sort(billable_rows.begin(), billable_rows.end(),
                  [&](const BillableRow& a, const BillableRow& b) {
                      const int c = all_dates.substr(a.date_offset, a.date_size)
                                        .compare(all_dates.substr(b.date_offset, b.date_size));
                      return c != 0 ? c > 0 : a.id > b.id;
                  });

        AmountSums sums;
        for (const BillableRow& row : billable_rows)
            sums.add(row.currency, row.seconds, row.rate_cents);
        return sums.finish(total_seconds, billable_seconds, count, currencies);
    });
}

struct TotalsBuilder::Sums {
    int128_t total_seconds = 0;
    int128_t billable_seconds = 0;
    std::int64_t count = 0;
    std::vector<std::string> currencies;
    AmountSums amounts;
};

TotalsBuilder::TotalsBuilder() : sums_(std::make_unique<Sums>()) {}
TotalsBuilder::~TotalsBuilder() = default;

void TotalsBuilder::add(std::span<const EntryRow> rows) {
    Sums& s = *sums_;
    for (const EntryRow& row : rows) {
        s.total_seconds += row.duration_seconds;
        if (row.billable != 1) continue;
        s.billable_seconds += row.duration_seconds;
        auto known = std::find(s.currencies.begin(), s.currencies.end(), row.currency.view());
        if (known == s.currencies.end())
            known = s.currencies.emplace(s.currencies.end(), row.currency.view());
        s.amounts.add(static_cast<std::size_t>(known - s.currencies.begin()), row.duration_seconds,
                      row.rate_cents);
    }
    s.count += static_cast<std::int64_t>(rows.size());
}

TotalsRecord TotalsBuilder::finish() const {
    return sums_->amounts.finish(sums_->total_seconds, sums_->billable_seconds, sums_->count,
                                 sums_->currencies);
}

TotalsRecord totals_of(std::span<const EntryRow> rows) {
    TotalsBuilder totals;
    totals.add(rows);
    return totals.finish();
}

namespace {

// The newest rows only: the order's index lets SQLite stop after `limit` rows.
constexpr SqlText recent_entries_query() {
    SqlText query;
    query.append(ENTRY_ROWS_SELECT);
    query.append(ENTRY_ORDER);
    query.append(" LIMIT ?1");
    return query;
}

constexpr SqlText RECENT_ENTRY_ROWS = recent_entries_query();

}  // namespace

std::vector<EntryRow> TimeTrackerDB::recent_entries(int limit) {
    return read([&](sqlite::Connection& conn) {
        auto statement = conn.prepare(RECENT_ENTRY_ROWS.view());
        statement.bind(1, std::int64_t{std::max(limit, 0)});
        std::vector<EntryRow> rows;
        EntryRowReader reader;
        while (statement.step())
            reader.read(statement, rows.emplace_back());
        return rows;
    });
}

}  // namespace quorvin
