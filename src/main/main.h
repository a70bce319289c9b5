// The way in: the command line and the start of the one front end that was asked for.
#pragma once

#include <optional>
#include <string>

namespace quorvin {

// Parses the process's arguments (all but the program name) and gives the exit status.
int main(int argc, char** argv);

struct RunOptions {
    std::optional<std::string> db_path;
    bool smoke_test = false;
    bool quick_start = false;
    bool quick_stop = false;
    std::optional<std::string> context;
};

// Chooses the data file, opens the store and hands it to the main window or a quick action.
int run(const RunOptions& options = {});

}  // namespace quorvin
