// Real child processes for tests: run a program to its end and capture its output, or start several and
// wait for them together. Programs are run from argument lists, never through a shell; each argument
// reaches the program unchanged, whatever characters it holds. On Windows the output is read with its
// CR LF line ends as LF.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/test_support.h"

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
    // Ends the child at once (SIGKILL, TerminateProcess) and waits for it; false when it had ended by
    // itself already.
    bool kill();
    // What the child has written to its standard output so far.
    std::string output() const;

private:
    std::intptr_t process_ = 0;  // the process id on POSIX, the process handle on Windows
    TempDir capture_;            // the files of standard output and error
    std::optional<ProgramResult> result_;
};

// A started child process whose standard input and output are pipes to the test; its standard error
// is the test's.
class PipedChild {
public:
    PipedChild(const std::filesystem::path& program, const std::vector<std::string>& args);
    // Closes the child's input and waits for it.
    ~PipedChild();
    PipedChild(const PipedChild&) = delete;
    PipedChild& operator=(const PipedChild&) = delete;

    // Writes to the child's standard input; false when the child no longer reads it.
    bool send(const std::string& text);
    // The next line the child writes, without its line end (LF or CR LF); empty at the end of its output.
    std::string read_line();
    // Closes the child's input and waits for it to end; its exit status (-1 when it did not exit normally).
    int finish();

private:
    // What the child wrote next, as much as is there; empty at the end of its output.
    std::string read_more();

    std::intptr_t process_ = 0;  // the process id on POSIX, the process handle on Windows
    std::intptr_t input_ = -1;   // the write end of the child's input: a descriptor or a handle
    std::intptr_t output_ = -1;  // the read end of the child's output
    std::string buffered_;
    std::optional<int> status_;
};

// Runs the program to its end.
ProgramResult run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                          const EnvironmentChanges& environment = {},
                          const std::filesystem::path& working_dir = {});

// The sqlite3 shell (SQLITE3_SHELL) on a data file, a reader independent of the store: runs `sql` (or
// dot commands) and gives what it wrote, its errors after its output; the exit status goes to *status
// when given.
std::string sqlite3_shell(const std::filesystem::path& db, const std::string& sql, int* status = nullptr);
std::string sqlite3_shell(const std::filesystem::path& db, const std::vector<std::string>& args,
                          int* status = nullptr);

}  // namespace quorvin::testing
