// The real `quorvin` executable run on a data file in a temporary folder, and a store of the test's own on
// the same file to set the scene and read the outcome.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/store_fixture.h"
#include "support/child_process.h"
#include "support/time_zone.h"

namespace quorvin::testing {

class CliTest : public StoreTest {
protected:
    // Runs quorvin with --database of the test's data file first, in UTC, outside the user's folders.
    ProgramResult quorvin(std::vector<std::string> args, EnvironmentChanges environment = {}) const {
        args.insert(args.begin(), {"--database", file.string()});
        return run_bare(args, std::move(environment));
    }
    // Runs quorvin with exactly these arguments.
    ProgramResult run_bare(const std::vector<std::string>& args, EnvironmentChanges environment = {}) const {
        EnvironmentChanges base = {{"TZ", "UTC"},
                                   {"HOME", (dir / "home").string()},
                                   {"LOCALAPPDATA", (dir / "local").string()},
                                   {"QUORVIN_TIME_TRACKER_DB", std::nullopt}};
        for (auto& [name, value] : environment)
            base[name] = value;
        return run_program(QUORVIN_CLI, args, base, dir.path());
    }

    ScopedTimeZone zone{"UTC"};
};

}  // namespace quorvin::testing
