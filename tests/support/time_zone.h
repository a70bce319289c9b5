// Sets TZ for a test's duration.
#pragma once

#include <ctime>
#include <string>

#include "support/test_support.h"

namespace quorvin::testing {

// Sets TZ for its lifetime; the C library reads the zone again on both ends.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone) : env_("TZ", zone) { tzset(); }

private:
    struct ReadZoneAgain {
        ~ReadZoneAgain() { tzset(); }
    } reset_;  // destroyed after env_ has restored the variable
    ScopedEnv env_;
};

}  // namespace quorvin::testing
