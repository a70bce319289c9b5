// Wall-clock times of other trackers' files turned into instants: local, UTC or in a named zone.
#include "import/local_time.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace quorvin {

namespace {

// The instant of a count of seconds since the epoch, when the clock's range holds it (system_clock counts
// nanoseconds in 64 bits: roughly the years 1678 to 2261).
std::optional<Instant> representable(std::chrono::sys_seconds seconds) {
    // The earliest bound is rounded up and the latest rounded down to whole seconds, so any second
    // that passes the range check can be turned back into Instant's own tick without overflowing.
    const auto earliest = std::chrono::ceil<std::chrono::seconds>(Instant::min());
    const auto latest = std::chrono::floor<std::chrono::seconds>(Instant::max());
    if (seconds < earliest || seconds > latest) return std::nullopt;
    return std::chrono::time_point_cast<Instant::duration>(seconds);
}

}  // namespace

bool CivilTime::valid() const {
    // year_month_day rejects impossible dates: 2023-02-29 fails ok() while 2024-02-29 passes. A
    // negative month or day becomes a huge unsigned value, which ok() also rejects.
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Second 60 is accepted so that a leap second is valid; each instant_from_* function then
    // clamps it to 59.
    return year >= 1 && year <= 9999 && month >= 1 && day >= 1 && date.ok() && hour >= 0 && hour <= 23 &&
           minute >= 0 && minute <= 59 && second >= 0 && second <= 60;
}

std::optional<Instant> instant_from_utc(const CivilTime& time) {
    if (!time.valid()) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(time.year),
                                           std::chrono::month(static_cast<unsigned>(time.month)),
                                           std::chrono::day(static_cast<unsigned>(time.day))};
    // The seconds since the epoch are built from the day count plus the time of day. For
    // 2024-05-06 08:00:60 this is sys_days(2024-05-06) + 8h + 0min + 59s.
    const auto seconds = std::chrono::sys_days(date) + std::chrono::hours(time.hour) +
                         std::chrono::minutes(time.minute) + std::chrono::seconds(std::min(time.second, 59));
    return representable(seconds);
}

std::optional<Instant> instant_from_local(const CivilTime& time) {
    if (!time.valid()) return std::nullopt;
    std::tm fields{};
    // std::tm counts years from 1900 and months from 0, so May 2024 becomes tm_year 124 and tm_mon
    // 4.
    fields.tm_year = time.year - 1900;
    fields.tm_mon = time.month - 1;
    fields.tm_mday = time.day;
    fields.tm_hour = time.hour;
    fields.tm_min = time.minute;
    fields.tm_sec = std::min(time.second, 59);
    // A value of -1 lets mktime itself decide whether summer time applies at that wall-clock time.
    fields.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&fields);
    // mktime returns -1 on failure, but -1 is also the real second just before the epoch. A result
    // of -1 is accepted only when the normalised fields lie in December 1969.
    if (seconds == static_cast<std::time_t>(-1) && !(fields.tm_year == 69 && fields.tm_mon == 11)) {
        return std::nullopt;
    }
    return representable(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
}

std::optional<Instant> instant_from_zone(std::string_view zone, const CivilTime& time) {
    if (!time.valid()) return std::nullopt;
    const icu::UnicodeString name =
        icu::UnicodeString::fromUTF8(icu::StringPiece(zone.data(), static_cast<int32_t>(zone.size())));
    // createTimeZone does not return null for a name it does not know; it returns a zone equal to
    // the unknown zone. The check therefore compares against getUnknown().
    std::unique_ptr<icu::TimeZone> found(icu::TimeZone::createTimeZone(name));
    if (*found == icu::TimeZone::getUnknown()) {
        // Windows names its zones differently ("W. Europe Standard Time").
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString iana;
        // A null region asks ICU for the default IANA zone of that Windows name.
        icu::TimeZone::getIDForWindowsID(name, nullptr, iana, status);
        if (U_FAILURE(status) || iana.isBogus() || iana.isEmpty()) return std::nullopt;
        found.reset(icu::TimeZone::createTimeZone(iana));
        if (*found == icu::TimeZone::getUnknown()) return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone, so ownership leaves the unique_ptr through release().
    icu::GregorianCalendar calendar(found.release(), status);
    if (U_FAILURE(status)) return std::nullopt;
    // clear() resets every field, including milliseconds, so nothing from the current time is
    // mixed into the result. ICU months are 0-based.
    calendar.clear();
    calendar.set(time.year, time.month - 1, time.day, time.hour, time.minute, std::min(time.second, 59));
    const UDate millis = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    // getTime gives whole milliseconds since the epoch, because of the clear(). floor rounds a
    // time before 1970 down, not toward zero.
    return representable(
        std::chrono::floor<std::chrono::seconds>(std::chrono::sys_time<std::chrono::milliseconds>(
            std::chrono::milliseconds(static_cast<long long>(millis)))));
}

// No bounds are checked: the caller must make sure that text holds pos + count characters. For
// example, digits_at("20240506T080000Z", 9, 2) gives 8.
int digits_at(std::string_view text, std::size_t pos, std::size_t count) {
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace quorvin
