// What a sub-command works with: the data file (opened on first use) and the output stream.
#include "cli/context.h"

#include <fmt/format.h>

#include "paths/paths.h"
#include "platform/text_encoding.h"

namespace quorvin::cli {

TimeTrackerDB& Context::db() {
    if (db_) return *db_;
    std::filesystem::path file;
    try {
        file = chosen_database_path(database_);
    } catch (const std::exception& error) {
        throw OpenError(
            fmt::format("Quorvin Time Tracker could not create its data folder: {}", error.what()));
    }
    try {
        db_ = std::make_unique<TimeTrackerDB>(file);
    } catch (const std::exception& error) {
        throw OpenError(fmt::format("Quorvin Time Tracker could not open the data file {}: {}",
                                    utf8_from_path(file), error.what()));
    }
    return *db_;
}

}  // namespace quorvin::cli
