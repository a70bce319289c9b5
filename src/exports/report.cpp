// Report preparation: exact hours and amounts per entry, and groups split by currency.
#include "exports/report.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>

#include "platform/platform.h"

namespace quorvin {
namespace {

enum class Grouping { detailed, project, date, category };

Grouping parse_grouping(std::string_view group_by) {
    if (group_by == "Detailed") return Grouping::detailed;
    if (group_by == "Project") return Grouping::project;
    if (group_by == "Date") return Grouping::date;
    if (group_by == "Category") return Grouping::category;
    throw std::invalid_argument("Unsupported report grouping.");
}

const Decimal& seconds_per_hour() {
    static const Decimal value(3600);
    return value;
}

const Decimal& seconds_cents_per_unit() {
    static const Decimal value(360000);
    return value;
}

Decimal hours_of(int128_t seconds) {
    return Decimal(seconds) / seconds_per_hour();
}

// Amounts of a report are at most a few hundred million, far inside 28 digits; should a value ever be
// too large for two places at that precision, it is kept as computed rather than failing the report.
Decimal to_cents(const Decimal& amount) {
    return amount.quantize(-2, Rounding::half_up).value_or(amount);
}

// The rounded amount of one entry without the 28-digit quotient. seconds × rate / 360000 is a whole
// number of 1/3600 cents, so it is either exactly on a half cent or at least 1/3600 cent away from one,
// and rounding it to 28 digits first can never move it across a half cent: the result is the same as
// rounding the decimal quotient, at a fraction of the cost.
Decimal rounded_entry_amount(const EntryRow& row) {
    static const Decimal cent = *Decimal::from_string("0.01");
    if (row.billable == 0) return Decimal() * cent;
    if (row.duration_seconds < 0 || row.rate_cents < 0) return to_cents(_decimal_amount(row));
    const uint128_t product =
        static_cast<uint128_t>(row.duration_seconds) * static_cast<uint128_t>(row.rate_cents);
    constexpr uint128_t max_product = static_cast<uint128_t>(INT64_MAX) * 3600;
    if (product > max_product) return to_cents(_decimal_amount(row));
    return Decimal(static_cast<std::int64_t>((product + 1800) / 3600)) * cent;
}

// A group's own copies of its texts, so that it outlives entry rows that come in batches.
struct GroupKey {
    SharedText label;
    SharedText currency;
};

// Looks groups up by views of a row's texts, so that finding a known group copies nothing.
struct GroupKeyView {
    std::string_view label;
    std::string_view currency;
};

struct GroupKeyHash {
    using is_transparent = void;
    std::size_t operator()(const GroupKeyView& key) const noexcept {
        const std::size_t a = std::hash<std::string_view>{}(key.label);
        const std::size_t b = std::hash<std::string_view>{}(key.currency);
        return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
    std::size_t operator()(const GroupKey& key) const noexcept {
        return (*this)(GroupKeyView{key.label, key.currency});
    }
};

struct GroupKeyEqual {
    using is_transparent = void;
    static GroupKeyView view(const GroupKey& key) { return {key.label, key.currency}; }
    static GroupKeyView view(const GroupKeyView& key) { return key; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const noexcept {
        const GroupKeyView x = view(a);
        const GroupKeyView y = view(b);
        return x.label == y.label && x.currency == y.currency;
    }
};

// Seconds add up in 128 bits, as the totals do: two durations near the largest that can be stored
// already overflow 64 bits.
struct Group {
    GroupKey key;
    int128_t seconds = 0;
    int128_t billable_seconds = 0;
    Decimal amount;
    std::int64_t count = 0;
};

const SharedText& label_of(const EntryRow& row, Grouping grouping) {
    switch (grouping) {
        case Grouping::project:
            return row.project_name;
        case Grouping::date:
            return row.entry_date;
        default:
            return row.category;
    }
}

ReportRow detailed_row(const EntryRow& row) {
    return ReportRow{
        .date = row.entry_date,
        .project = row.project_name,
        .reference = row.reference,
        .category = row.category,
        .billable = row.billable != 0,
        .hours = hours_of(row.duration_seconds),
        .currency = row.currency,
        .amount = rounded_entry_amount(row),
        .notes = row.notes,
        .reconstructed = row.reconstructed != 0,
        .seconds = row.duration_seconds,
        .billable_seconds = row.billable != 0 ? row.duration_seconds : 0,
    };
}

std::vector<ReportRow> detailed_report(std::span<const EntryRow> rows) {
    std::vector<ReportRow> report;
    platform::reserve_large(report, rows.size());
    for (const EntryRow& row : rows)
        report.push_back(detailed_row(row));
    return report;
}

}  // namespace

// The groups found so far, in the order found; made into rows at the end.
struct ReportBuilder::Groups {
    Grouping grouping;
    std::vector<Group> groups;
    std::unordered_map<GroupKey, std::size_t, GroupKeyHash, GroupKeyEqual> index;

    void add(const EntryRow& row) {
        const std::string_view label = label_of(row, grouping);
        auto found = index.find(GroupKeyView{label, row.currency});
        if (found == index.end()) {
            found = index.emplace(GroupKey{SharedText(label), SharedText(row.currency.view())}, groups.size())
                        .first;
            groups.emplace_back().key = found->first;
        }
        Group& group = groups[found->second];
        group.seconds += row.duration_seconds;
        if (row.billable != 0) group.billable_seconds += row.duration_seconds;
        group.amount += _decimal_amount(row);
        ++group.count;
    }

    void finish(const Take& take) {
        // std::string_view compares char by char as unsigned bytes, and UTF-8 byte order is code point order.
        std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
            if (const int c = a.key.label.compare(b.key.label); c != 0) return c < 0;
            return a.key.currency < b.key.currency;
        });
        for (const Group& group : groups) {
            ReportRow out;
            out.billable = group.billable_seconds == group.seconds;
            out.hours = hours_of(group.seconds);
            out.seconds = group.seconds;
            out.billable_seconds = group.billable_seconds;
            out.currency = group.key.currency;
            out.amount = to_cents(group.amount);
            out.notes = fmt::format("{} entries; {} billable hours", group.count,
                                    hours_of(group.billable_seconds).to_fixed(2, Rounding::half_even));
            switch (grouping) {
                case Grouping::project:
                    out.project = group.key.label;
                    break;
                case Grouping::date:
                    out.date = group.key.label;
                    break;
                default:
                    out.category = group.key.label;
                    break;
            }
            take(std::move(out));
        }
        groups.clear();
        index.clear();
    }
};

ReportBuilder::ReportBuilder(std::string_view group_by) {
    // Detailed rows are taken as they come; every other grouping gathers its groups first.
    const Grouping grouping = parse_grouping(group_by);
    if (grouping != Grouping::detailed) groups_ = std::make_unique<Groups>(Groups{grouping, {}, {}});
}

ReportBuilder::~ReportBuilder() = default;

void ReportBuilder::add(std::span<const EntryRow> rows, const Take& take) {
    if (!groups_) {
        for (const EntryRow& row : rows)
            take(detailed_row(row));
        return;
    }
    for (const EntryRow& row : rows)
        groups_->add(row);
}

void ReportBuilder::finish(const Take& take) {
    if (groups_) groups_->finish(take);
}

Decimal _decimal_amount(const AmountSource& row) {
    if (!row.billable) return Decimal();
    if (row.duration_seconds && row.rate_cents) {
        return Decimal(*row.duration_seconds) * Decimal(*row.rate_cents) / seconds_cents_per_unit();
    }
    if (row.amount && std::isfinite(*row.amount)) return Decimal::from_double(*row.amount);
    return Decimal();
}

Decimal _decimal_amount(const EntryRow& row) {
    return _decimal_amount(AmountSource{.billable = row.billable != 0,
                                        .duration_seconds = row.duration_seconds,
                                        .rate_cents = row.rate_cents,
                                        .amount = row.amount});
}

TotalsRecord read_report(TimeTrackerDB& store, const EntryFilter& filter, std::string_view group_by,
                         const ReportBuilder::Take& take) {
    ReportBuilder builder(group_by);
    TotalsBuilder sums;
    store.read_entries(filter, [&](std::span<EntryRow> batch) {
        builder.add(batch, take);
        sums.add(batch);
    });
    builder.finish(take);
    return sums.finish();
}

TotalsRecord read_report(TimeTrackerDB& store, const EntryFilter& filter, std::string_view group_by,
                         std::vector<ReportRow>& rows) {
    // A detailed report has a row per entry: sized once, as query_entries sizes its rows, since growing by
    // doubling would briefly hold them twice and copy them as often.
    if (parse_grouping(group_by) == Grouping::detailed)
        platform::reserve_large(rows, rows.size() + static_cast<std::size_t>(store.count_entries(filter)));
    return read_report(store, filter, group_by, [&](ReportRow&& row) { rows.push_back(std::move(row)); });
}

std::vector<ReportRow> prepare_report(std::span<const EntryRow> rows, std::string_view group_by) {
    const Grouping grouping = parse_grouping(group_by);
    if (grouping == Grouping::detailed) return detailed_report(rows);
    ReportBuilder builder(group_by);
    builder.add(rows, {});
    std::vector<ReportRow> report;
    builder.finish([&](ReportRow&& row) { report.push_back(std::move(row)); });
    return report;
}

std::string amounts_text(const std::map<std::string, Decimal>& amounts) {
    if (amounts.empty()) return "No billable amount";
    std::string text;
    // std::map keeps the codes in plain character order.
    for (const auto& [code, amount] : amounts) {
        if (!text.empty()) text += " | ";
        text += code + " " + amount.to_fixed(2, Rounding::half_even, true);
    }
    return text;
}

std::string report_summary_text(const TotalsRecord& totals) {
    return fmt::format("{} h total | {} h billable | {}", totals.hours.to_fixed(2, Rounding::half_even),
                       totals.billable_hours.to_fixed(2, Rounding::half_even), amounts_text(totals.amounts));
}

std::string report_subtitle(std::string_view from, std::string_view to, std::string_view group) {
    std::string dates;
    if (!from.empty() && !to.empty()) {
        dates = fmt::format("{} to {}", from, to);
    } else if (!from.empty()) {
        dates = fmt::format("From {}", from);
    } else if (!to.empty()) {
        dates = fmt::format("Up to {}", to);
    } else {
        dates = "All dates";
    }
    return fmt::format("{} | {} view", dates, group);
}

}  // namespace quorvin
