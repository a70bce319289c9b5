// Real child processes for tests: run a program to its end and capture its output, or start several and
// wait for them together.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quorvin::testing {

struct ProgramResult {
    int status = -1;  // the exit status; -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// Readable results in failure messages.
inline void PrintTo(const ProgramResult& result, std::ostream* out) {
    *out << "status " << result.status << ", out \"" << result.out << "\", err \"" << result.err << "\"";
}

// Changes to the test's own environment for a child: a value of nullopt removes the variable.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// A started child process whose standard output and error go to files until it is waited for.
class ChildProcess {
public:
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const EnvironmentChanges& environment = {}, const std::filesystem::path& working_dir = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits for the end and gives the status and what it wrote.
    ProgramResult wait();

private:
    int pid_ = -1;
    std::filesystem::path capture_;
    std::optional<ProgramResult> result_;
};

// Runs the program to its end.
ProgramResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const EnvironmentChanges& environment = {},
                          const std::filesystem::path& working_dir = {});

}  // namespace quorvin::testing
