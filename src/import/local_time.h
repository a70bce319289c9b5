// Wall-clock times of other trackers' files turned into instants: local, UTC or in a named zone.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "database/rows.h"

namespace quorvin {

// A date and time of day as written, without a zone.
struct CivilTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // A real date of years 1 to 9999 and a time of 00:00:00 to 23:59:59 (a leap second counts as :59).
    bool valid() const;
};

// The number written by the `count` digits at `pos` of `text` (which must hold them); -1 when one of them
// is not an ASCII digit, which no field of a valid CivilTime takes. For the fixed-width times of iCalendar,
// Timewarrior (20240506T080000) and Hamster (2024-05-06 08:00:00).
int digits_at(std::string_view text, std::size_t pos, std::size_t count);

// The instant of a wall-clock time in UTC.
std::optional<Instant> instant_from_utc(const CivilTime& time);
// The instant of a wall-clock time in the computer's time zone (the C library's mktime, which also
// decides how a time that the clock skipped or passed twice around a summer-time change is read).
std::optional<Instant> instant_from_local(const CivilTime& time);
// The instant of a wall-clock time in the named time zone (an IANA name such as Europe/Berlin, or a
// Windows zone name); nullopt when the zone is unknown.
std::optional<Instant> instant_from_zone(std::string_view zone, const CivilTime& time);

}  // namespace quorvin
