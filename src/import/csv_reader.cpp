// CSV files: this product's own Detailed export, and the detailed exports of web trackers read through a
// column mapping.
#include <algorithm>
#include <charconv>
#include <map>

#include <fmt/format.h>

#include "database/time_stamps.h"
#include "database/time_tracker_db.h"
#include "database/validation.h"
#include "exports/csv_export.h"
#include "import/local_time.h"
#include "import/readers.h"
#include "import/sha256.h"

namespace quorvin {

namespace {

// Added to every file read as the own export; "36 seconds" follows from two decimals of an hour,
// as 0.01 h is 36 s.
constexpr std::string_view OWN_CSV_NOTICE =
    "This is a Quorvin Time Tracker Detailed CSV export. Its hours are rounded to two decimals, so each "
    "entry's duration is restored to the nearest 36 seconds, and entries get no start and end times.";

// Reported for each row of a grouped report found in a file that has the Detailed header.
constexpr std::string_view GROUPED_ROW =
    "This row is a group of a grouped report, not an entry; import a Detailed export instead.";

struct Date {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The digits of `text` as a number; nullopt for anything else.
std::optional<int> number(std::string_view text) {
    // At most four characters keeps the value within int; from_chars fails on a leading '+' or
    // space, and the end check rejects trailing characters.
    if (text.empty() || text.size() > 4) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Always gives at least one part: "a//b" gives "a", "", "b", and empty text one empty part.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return parts;
        from = at + 1;
    }
}

// A date written with slashes: the two leading numbers, which may be day and month either way round.
struct SlashDate {
    int first = 0;
    int second = 0;
    int year = 0;
};

// Needs exactly three parts, a four-character year and one or two characters before it: "3/4/2024"
// qualifies, "2024/03/04" does not. The numbers are not range-checked here.
std::optional<SlashDate> slash_date(std::string_view text) {
    const auto parts = split(text, '/');
    if (parts.size() != 3 || parts[2].size() != 4 || parts[0].size() > 2 || parts[1].size() > 2)
        return std::nullopt;
    const auto a = number(parts[0]), b = number(parts[1]), y = number(parts[2]);
    if (!a || !b || !y) return std::nullopt;
    return SlashDate{*a, *b, *y};
}

// How the file writes its slash dates, when it shows it: day first when a first number exceeds 12,
// month first when a second one does.
struct SlashOrder {
    bool day_first_seen = false;
    bool month_first_seen = false;
};

std::string_view month_name(int month) {
    static constexpr std::array<std::string_view, 12> NAMES = {
        "January", "February", "March",     "April",   "May",      "June",
        "July",    "August",   "September", "October", "November", "December"};
    // at() throws outside 1–12; from_slashes calls this only after checking both numbers lie in
    // 1–12.
    return NAMES.at(static_cast<std::size_t>(month - 1));
}

// Holds one order for the whole file, chosen or learned from all its cells by slash_order_of, so
// every slash date of a file is read the same way.
class DateReader {
public:
    DateReader(DateOrder order, SlashOrder seen) : order_(order), seen_(seen) {}

    // The date of a cell: YYYY-MM-DD (or another form of the store's dates), YYYY/MM/DD, DD.MM.YYYY, or
    // day and month with slashes in the file's order. Throws a reason.
    Date read(std::string_view text) const {
        text = trimmed(text);
        // Slash dates with a short first part are tried first; a four-digit first part falls
        // through to the year-first slash form below.
        if (const auto slash = slash_date(text)) return from_slashes(text, *slash);
        if (const auto parts = split(text, '/'); parts.size() == 3 && parts[0].size() == 4) {
            return checked(text, number(parts[0]), number(parts[1]), number(parts[2]));
        }
        // DD.MM.YYYY: the parts are passed reversed, year from the last part, day from the first.
        if (const auto parts = split(text, '.'); parts.size() == 3 && parts[2].size() == 4) {
            return checked(text, number(parts[2]), number(parts[1]), number(parts[0]));
        }
        try {
            // Any other form goes to parse_date, whose YYYY-MM-DD result is cut at fixed offsets
            // 0, 5 and 8.
            const std::string iso = parse_date(text);
            return Date{*number(iso.substr(0, 4)), *number(iso.substr(5, 2)), *number(iso.substr(8, 2))};
        } catch (const ValidationError&) {
            // The store's ValidationError becomes std::invalid_argument, the type the row loops
            // catch and record as a problem.
            throw std::invalid_argument(fmt::format("The date \"{}\" cannot be read.", text));
        }
    }

    static std::string_view trimmed(std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        return text;
    }

private:
    Date checked(std::string_view text, std::optional<int> year, std::optional<int> month,
                 std::optional<int> day) const {
        // A missing or unreadable number becomes 0, and the whole date is judged by
        // CivilTime::valid, whose failure is reported as a date that does not exist.
        const CivilTime time{year.value_or(0), month.value_or(0), day.value_or(0), 0, 0, 0};
        if (!time.valid()) throw std::invalid_argument(fmt::format("The date \"{}\" does not exist.", text));
        return Date{time.year, time.month, time.day};
    }

    // An explicit order wins; in automatic mode the file's evidence decides, and equal numbers
    // (05/05/2024) read the same either way round.
    Date from_slashes(std::string_view text, const SlashDate& date) const {
        DateOrder order = order_;
        if (order == DateOrder::automatic) {
            if (seen_.day_first_seen && seen_.month_first_seen) {
                throw std::invalid_argument(
                    "The file writes its dates both day first and month first; choose the date order.");
            }
            if (seen_.day_first_seen) {
                order = DateOrder::day_month_year;
            } else if (seen_.month_first_seen || date.first == date.second) {
                order = DateOrder::month_day_year;
            } else {
                const int first = date.first, second = date.second;
                // Numbers outside 1–12 cannot both be months, so the cell is unreadable rather
                // than ambiguous; read_own_rows reaches this too, as its reader starts with
                // nothing seen.
                if (first < 1 || first > 12 || second < 1 || second > 12) {
                    throw std::invalid_argument(fmt::format("The date \"{}\" cannot be read.", text));
                }
                // Example: 03/04/2024 in a file that shows no order gives "can be 4 March or 3
                // April".
                throw std::invalid_argument(
                    fmt::format("The date \"{}\" can be {} {} or {} {}; choose the date order.", text, second,
                                month_name(first), first, month_name(second)));
            }
        }
        // Day first puts the day in the first number and the month in the second.
        return order == DateOrder::day_month_year ? checked(text, date.year, date.second, date.first)
                                                  : checked(text, date.year, date.first, date.second);
    }

    DateOrder order_;
    SlashOrder seen_;
};

struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// 8:05, 08:05:09, 8:05 PM, 08:05:09 am. Throws a reason.
ClockTime read_clock(std::string_view text) {
    const std::string_view original = text;
    text = DateReader::trimmed(text);
    // A two-letter am/pm suffix in any case is cut off before the colon parts are read, so "8:05
    // PM" leaves "8:05" with a shift of 12.
    int shift = -1;  // -1: a 24-hour clock; 0 AM; 12 PM
    if (text.size() > 2) {
        const std::string suffix = ascii_lower(text.substr(text.size() - 2));
        if (suffix == "am" || suffix == "pm") {
            shift = suffix == "am" ? 0 : 12;
            text = DateReader::trimmed(text.substr(0, text.size() - 2));
        }
    }
    const auto parts = split(text, ':');
    const auto fail = [&]() -> ClockTime {
        throw std::invalid_argument(
            fmt::format("The time \"{}\" cannot be read.", DateReader::trimmed(original)));
    };
    // Minutes and seconds must have exactly two digits: "8:5" and "8:05:9" fail.
    if (parts.size() < 2 || parts.size() > 3 || parts[1].size() != 2 ||
        (parts.size() == 3 && parts[2].size() != 2)) {
        return fail();
    }
    const auto hour = number(parts[0]), minute = number(parts[1]);
    const auto second = parts.size() == 3 ? number(parts[2]) : std::optional<int>(0);
    if (!hour || !minute || !second || parts[0].size() > 2 || *minute > 59 || *second > 59) return fail();
    int h = *hour;
    if (shift >= 0) {
        if (h < 1 || h > 12) return fail();
        // Maps a 12-hour clock onto 0–23: 12 AM gives 0, 1 AM gives 1, 12 PM gives 12, 8 PM gives
        // 20.
        h = h % 12 + shift;
    } else if (h > 23) {
        return fail();
    }
    return ClockTime{h, *minute, *second};
}

// A date and a time in one cell: "2024-05-06 08:05:09" or "2024-05-06T08:05:09", maybe with a
// fraction and "Z" or an offset, which make the time absolute.
struct DateTime {
    Date date;
    std::optional<ClockTime> clock;
    std::optional<Instant> absolute;
};

DateTime read_date_time(std::string_view text, const DateReader& dates) {
    text = DateReader::trimmed(text);
    // The first space or 'T' separates date from time; with neither, the cell is a date with no
    // time of day.
    const std::size_t split_at = text.find_first_of(" T");
    if (split_at == std::string_view::npos) return DateTime{dates.read(text), std::nullopt, std::nullopt};
    // Only a 'Z', '+' or '-' after the nineteenth character makes the instant absolute; a plain
    // "2024-05-06T08:05:09" falls through and is read as a local clock time.
    if (text.size() >= 19 && text[4] == '-' && text[10] == 'T') {
        // An ISO date-time with an offset names one instant.
        if (const auto instant = parse_timestamp(text);
            instant && text.size() > 19 && text.find_first_of("Z+-", 19) != std::string_view::npos) {
            return DateTime{dates.read(text.substr(0, 10)), std::nullopt, instant};
        }
    }
    std::string_view clock = text.substr(split_at + 1);
    // A fraction is dropped, so "08:05:09.500" reads as 08:05:09.
    if (const std::size_t dot = clock.find('.'); dot != std::string_view::npos) clock = clock.substr(0, dot);
    return DateTime{dates.read(text.substr(0, split_at)), read_clock(clock), std::nullopt};
}

// A duration: h:mm:ss or h:mm with any number of hours (exact), or decimal hours.
struct Duration {
    std::int64_t seconds = 0;
    bool clock = false;
};

Duration read_duration(std::string_view text) {
    text = DateReader::trimmed(text);
    const std::string_view original = text;
    if (text.find(':') != std::string_view::npos) {
        const auto parts = split(text, ':');
        const auto fail = [&]() -> Duration {
            throw std::invalid_argument(fmt::format("The duration \"{}\" cannot be read.", original));
        };
        // At most nine hour digits keeps hours * 3600 below about 3.6e12, far within 64 bits.
        if (parts.size() < 2 || parts.size() > 3 || parts[0].empty() || parts[0].size() > 9) return fail();
        std::int64_t hours = 0;
        const auto [end, error] = std::from_chars(parts[0].data(), parts[0].data() + parts[0].size(), hours);
        if (error != std::errc() || end != parts[0].data() + parts[0].size() || hours < 0) return fail();
        const auto minutes = parts[1].size() == 2 ? number(parts[1]) : std::nullopt;
        const auto seconds = parts.size() == 3 ? (parts[2].size() == 2 ? number(parts[2]) : std::nullopt)
                                               : std::optional<int>(0);
        if (!minutes || !seconds || *minutes > 59 || *seconds > 59) return fail();
        // Example: "27:30" gives 27 * 3600 + 30 * 60 = 99000 seconds, marked exact by `clock`.
        return Duration{hours * 3600 + *minutes * 60 + *seconds, true};
    }
    try {
        // Decimal hours keep clock false, so read_mapped_rows prefers the row's start and end
        // times over them.
        return Duration{hours_to_seconds(text), false};
    } catch (const ValidationError& error) {
        // A number of hours of no second or fewer is a duration, just not one to import.
        if (error.what() == HOURS_NOT_POSITIVE_MESSAGE) return Duration{0, false};
        throw std::invalid_argument(fmt::format("The duration \"{}\" cannot be read.", original));
    }
}

// Empty gives nullopt, an unknown billable state; other values are compared after ascii_folded.
std::optional<bool> read_billable(std::string_view text) {
    const std::string value = ascii_folded(text);
    if (value.empty()) return std::nullopt;
    if (value == "yes" || value == "y" || value == "true" || value == "1" || value == "billable") return true;
    if (value == "no" || value == "n" || value == "false" || value == "0" || value == "non-billable")
        return false;
    throw std::invalid_argument(fmt::format("The billable value \"{}\" is neither yes nor no.", trim(text)));
}

// The identity of a CSV row: a digest of all of its cells and the how-manyth identical row it is, so
// that the same row in two overlapping exports is one entry and two identical rows are two.
class RowIdentities {
public:
    // The 0x1F after each cell keeps ["ab", "c"] and ["a", "bc"] apart; the occurrence count makes
    // the second identical row "...#2".
    std::string next(const std::vector<std::string>& cells) {
        std::string joined;
        for (const std::string& cell : cells) {
            joined += cell;
            joined.push_back('\x1f');
        }
        const std::string digest = sha256_hex(joined).substr(0, 32);
        const int occurrence = ++seen_[digest];
        return fmt::format("{}#{}", digest, occurrence);
    }

private:
    std::map<std::string, int> seen_;
};

// An unmapped role (-1) or a column past a short row reads as empty text.
std::string_view cell(const CsvRow& row, int column) {
    if (column < 0 || static_cast<std::size_t>(column) >= row.cells.size()) return {};
    return row.cells[static_cast<std::size_t>(column)];
}

// Text before the first comma, trimmed; without a comma the whole text: "a, b" gives "a".
std::string first_tag(std::string_view tags) {
    const std::size_t comma = tags.find(',');
    return trim(tags.substr(0, comma));
}

bool is_own_export(const std::vector<std::string>& header) {
    // The header must equal REPORT_COLUMNS exactly, same count, order and spelling.
    return std::equal(header.begin(), header.end(), REPORT_COLUMNS.begin(), REPORT_COLUMNS.end());
}

// "3 entries; 1.50 billable hours": the notes of a grouped report's row.
bool grouped_notes(std::string_view notes) {
    // Needs at least one character before " entries; ", all of them digits, as in "3 entries; 1.50
    // billable hours".
    const std::size_t gap = notes.find(" entries; ");
    if (gap == std::string_view::npos || gap == 0 || !notes.ends_with(" billable hours")) return false;
    return std::all_of(notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(gap),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Reads cells by fixed position: 0 date, 1 project, 2 reference, 3 category, 4 billable, 5 hours,
// 6 currency, 8 notes; values follow the order of `fields`.
void read_own_rows(ImportFile& file) {
    file.source = ImportSource::quorvin_csv;
    file.fields = {"Project", "Category", "Reference"};
    file.default_project_field = 0;
    file.default_category_field = 1;
    file.notices.emplace_back(OWN_CSV_NOTICE);
    const DateReader dates(DateOrder::automatic, {});
    RowIdentities identities;
    for (const CsvRow& row : file.table->rows) {
        const std::string position = fmt::format("line {}", row.line);
        try {
            // Checked first, so the fixed indices below are all in range.
            if (row.cells.size() != REPORT_COLUMNS.size()) {
                throw std::invalid_argument(fmt::format("The row has {} fields instead of {}.",
                                                        row.cells.size(), REPORT_COLUMNS.size()));
            }
            const auto& c = row.cells;
            // A row with no reference, notes shaped like a group's and an empty date, project or
            // category is taken as a grouped report's row.
            if (c[2].empty() && grouped_notes(c[8]) && (c[0].empty() || c[1].empty() || c[3].empty())) {
                throw std::invalid_argument(std::string(GROUPED_ROW));
            }
            if (trim(c[0]).empty()) throw std::invalid_argument("The row has no date.");
            const Date date = dates.read(c[0]);
            std::optional<bool> billable;
            // Only the exact "Yes" and "No" the export writes are accepted, unlike read_billable's
            // wider set.
            if (c[4] == "Yes") {
                billable = true;
            } else if (c[4] == "No") {
                billable = false;
            } else {
                throw std::invalid_argument(
                    fmt::format("The billable value \"{}\" is neither Yes nor No.", c[4]));
            }
            std::int64_t seconds = 0;
            try {
                seconds = hours_to_seconds(c[5]);
            } catch (const ValidationError& error) {
                throw std::invalid_argument(fmt::format("The hours \"{}\": {}", c[5], error.what()));
            }
            // The record is added only after every check passed, so a failing row leaves just a
            // problem.
            ImportRecord& record = file.records.emplace_back();
            record.position = position;
            record.order = row.line;
            record.identity = identities.next(row.cells);
            record.values = {c[1], c[3], c[2]};
            record.client = c[2];
            record.notes = c[8];
            record.billable = billable;
            record.currency = c[6];
            record.entry_date = fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
            record.duration_seconds = seconds;
        } catch (const std::invalid_argument& error) {
            // A row's failure is recorded with its line and reading goes on with the next row.
            file.problems.push_back({position, error.what(), row.line});
        }
    }
}

// Scans the date and time cells of every row before any is read, using the part before the first
// space or 'T': 13/05 marks day first, 05/13 month first, 13/13 neither.
SlashOrder slash_order_of(const CsvTable& table, const CsvMapping& mapping) {
    SlashOrder seen;
    for (const CsvRow& row : table.rows) {
        for (CsvRole role :
             {CsvRole::start_date, CsvRole::end_date, CsvRole::start_time, CsvRole::end_time}) {
            std::string_view text = DateReader::trimmed(cell(row, mapping[role]));
            text = text.substr(0, text.find_first_of(" T"));
            if (const auto date = slash_date(text)) {
                if (date->first > 12 && date->second <= 12) seen.day_first_seen = true;
                if (date->second > 12 && date->first <= 12) seen.month_first_seen = true;
            }
        }
    }
    return seen;
}

// Start or end of a row: the date cell (which may carry the time) and the time cell (which may carry
// the date). Gives the instant and the local date, or nothing when neither cell holds anything.
struct Moment {
    std::optional<Date> date;
    std::optional<Instant> instant;
};

// The end is read with the start's date as fallback, so a bare end time falls on the start's day.
Moment read_moment(std::string_view date_cell, std::string_view time_cell, std::optional<Date> fallback_date,
                   const DateReader& dates) {
    Moment moment;
    std::optional<ClockTime> clock;
    if (!trim(date_cell).empty()) {
        const DateTime read = read_date_time(date_cell, dates);
        moment.date = read.date;
        clock = read.clock;
        moment.instant = read.absolute;
    }
    // The time cell is skipped once the date cell already gave an absolute instant.
    if (!trim(time_cell).empty() && !moment.instant) {
        const std::string_view time = DateReader::trimmed(time_cell);
        // A time cell with a date separator and a space carries its own date, which replaces the
        // date cell's.
        if (time.find_first_of("-/.") != std::string_view::npos && time.find(' ') != std::string_view::npos) {
            const DateTime read = read_date_time(time, dates);
            moment.date = read.date;
            clock = read.clock;
            moment.instant = read.absolute;
        } else {
            clock = read_clock(time);
        }
    }
    if (!moment.date) moment.date = fallback_date;
    if (clock && moment.date && !moment.instant) {
        // A clock time with a date but no offset becomes an instant through instant_from_local.
        moment.instant = instant_from_local({moment.date->year, moment.date->month, moment.date->day,
                                             clock->hour, clock->minute, clock->second});
    }
    return moment;
}

void read_mapped_rows(ImportFile& file, const CsvMapping& mapping) {
    file.source = ImportSource::csv;
    file.csv_mapping = mapping;
    file.fields = {"Project", "Task", "First tag", "Client"};
    file.default_project_field = 0;
    // The default category is the task column when mapped, else the first tag, else none.
    file.default_category_field = mapping[CsvRole::task] >= 0 ? 1 : (mapping[CsvRole::tags] >= 0 ? 2 : -1);
    if (mapping[CsvRole::project] < 0) {
        file.notices.emplace_back("No column holds the project: choose one, or name a project for all rows.");
    }
    const DateReader dates(mapping.date_order, slash_order_of(*file.table, mapping));
    RowIdentities identities;
    for (const CsvRow& row : file.table->rows) {
        const std::string position = fmt::format("line {}", row.line);
        try {
            const Moment start = read_moment(cell(row, mapping[CsvRole::start_date]),
                                             cell(row, mapping[CsvRole::start_time]), std::nullopt, dates);
            // Only the start date is required; without an end the duration must come from its own
            // column.
            if (!start.date) throw std::invalid_argument("The row has no start date.");
            Moment end = read_moment(cell(row, mapping[CsvRole::end_date]),
                                     cell(row, mapping[CsvRole::end_time]), start.date, dates);
            // An end time without its own date that lies before the start is on the next day.
            if (start.instant && end.instant && *end.instant <= *start.instant &&
                trim(cell(row, mapping[CsvRole::end_date])).empty()) {
                // Example: 22:00 to 02:00 with no end date gives 02:00 on the next day, four
                // hours.
                end.instant = *end.instant + std::chrono::hours(24);
            }
            std::optional<Duration> duration;
            if (const std::string_view text = cell(row, mapping[CsvRole::duration]); !trim(text).empty()) {
                duration = read_duration(text);
            }
            std::int64_t seconds = 0;
            // An exact clock duration wins, then the span between start and end, then decimal
            // hours: "1.5" with 09:00–10:31 gives 5460 s, "1:30:00" gives 5400 s.
            if (duration && duration->clock) {
                seconds = duration->seconds;
            } else if (start.instant && end.instant) {
                seconds =
                    std::chrono::duration_cast<std::chrono::seconds>(*end.instant - *start.instant).count();
            } else if (duration) {
                seconds = duration->seconds;
            } else {
                throw std::invalid_argument("The row has neither a duration nor a start and end time.");
            }
            // Also catches the 0 that read_duration gives for non-positive decimal hours.
            if (seconds <= 0) throw std::invalid_argument("The row's duration is not greater than zero.");
            const std::optional<bool> billable = read_billable(cell(row, mapping[CsvRole::billable]));

            std::optional<std::string> entry_date;
            if (start.instant) {
                // A start instant gives the local date of that instant, which for an absolute time
                // can differ from the date written in the cell.
                entry_date = local_date_of(*start.instant);
            } else {
                entry_date =
                    fmt::format("{:04}-{:02}-{:02}", start.date->year, start.date->month, start.date->day);
            }
            // local_date_of can give nothing, reported as a date outside the calendar.
            if (!entry_date) throw std::invalid_argument("The row's date lies outside the calendar.");
            ImportRecord& record = file.records.emplace_back();
            record.position = position;
            record.order = row.line;
            record.identity = identities.next(row.cells);
            // Values in the order of `fields`: project, task, first tag, client.
            record.values = {
                trim(cell(row, mapping[CsvRole::project])), trim(cell(row, mapping[CsvRole::task])),
                first_tag(cell(row, mapping[CsvRole::tags])), trim(cell(row, mapping[CsvRole::client]))};
            record.client = trim(cell(row, mapping[CsvRole::client]));
            record.notes = std::string(cell(row, mapping[CsvRole::description]));
            record.billable = billable;
            record.entry_date = *entry_date;
            record.duration_seconds = seconds;
            // Only a row that gives times of day has a start and an end.
            record.started_at = start.instant;
            record.ended_at = end.instant;
        } catch (const std::invalid_argument& error) {
            file.problems.push_back({position, error.what(), row.line});
        }
    }
}

}  // namespace

ImportFile read_csv(std::string_view text, const std::optional<CsvMapping>& mapping) {
    ImportFile file;
    file.table = parse_csv(text);
    // The own export is recognised by its exact header; other files use the given mapping, or one
    // guessed from the header.
    if (is_own_export(file.table->header)) {
        read_own_rows(file);
    } else {
        apply_csv_mapping(file, mapping.value_or(guess_csv_mapping(file.table->header)));
    }
    return file;
}

void apply_csv_mapping(ImportFile& file, const CsvMapping& mapping) {
    // Clears the previous reading so a corrected mapping can be applied again to the same parsed
    // table, which must already be set.
    file.records.clear();
    file.problems.clear();
    file.notices.clear();
    read_mapped_rows(file, mapping);
}

}  // namespace quorvin
