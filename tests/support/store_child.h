// Another process of the application on the same data file: the store helper of tests/database, run
// for one operation as another window or a quick action would do it. Test targets that use it define
// STORE_CHILD as the helper's path and depend on it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quorvin::testing {

// Runs `store_child DATA_FILE 0 ARGUMENTS...` to its end and gives the first line it printed.
inline std::string run_store_child(const std::filesystem::path& data_file,
                                   const std::vector<std::string>& arguments) {
    std::string command = shell_quote(STORE_CHILD) + " " + shell_quote(data_file.string()) + " 0";
    for (const std::string& argument : arguments)
        command += " " + shell_quote(argument);
    const std::string output = run_command(command);
    return output.substr(0, output.find('\n'));
}

}  // namespace quorvin::testing
