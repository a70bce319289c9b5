// Dates and file names made from instants in the computer's time zone.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "database/rows.h"

namespace quorvin {

// The calendar date of an instant in the computer's time zone, YYYY-MM-DD; nullopt when the instant lies
// outside what the local calendar can show.
std::optional<std::string> local_date_of(Instant instant);

// "{prefix}-{YYYYMMDD-HHMMSS-ffffff}.db" with the local time of `now`: the name of an automatic backup.
std::string stamped_backup_name(std::string_view prefix, Instant now);

}  // namespace quorvin
