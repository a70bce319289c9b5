// What a sub-command works with: the data file (opened on first use) and the output stream.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "database/time_tracker_db.h"

namespace quorvin::cli {

// The data file could not be opened; the message says which and why.
class OpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Context {
public:
    Context(std::ostream& out, std::optional<std::string> database)
        : out(out), database_(std::move(database)) {}

    // The store on the data file of --database, QUORVIN_TIME_TRACKER_DB or the default, opened (and
    // created when missing) on first use. Throws OpenError.
    TimeTrackerDB& db();

    std::ostream& out;

private:
    std::optional<std::string> database_;
    std::unique_ptr<TimeTrackerDB> db_;
};

}  // namespace quorvin::cli
