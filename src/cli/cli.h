// The command-line companion `quorvin`: sub-commands over the same data file, store and messages as
// the application.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace quorvin::cli {

// Runs one command line (the arguments after the program name) and gives the exit status: 0 success,
// 1 an error (reported on `err`), 2 an invalid command line.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The process entry point of the `quorvin` executable.
int main(int argc, char** argv);

}  // namespace quorvin::cli
