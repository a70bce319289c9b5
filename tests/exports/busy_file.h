// A file that exists but cannot be opened for writing, even by the superuser: a copy of a program while it
// runs.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace quorvin::testing {

// Copies /bin/sleep to `path` and runs it; while it runs, opening the file for writing fails with
// "Text file busy". ready() is false when that could not be arranged.
class BusyExecutable {
public:
    explicit BusyExecutable(const std::filesystem::path& path) {
        std::error_code error;
        if (!std::filesystem::copy_file("/bin/sleep", path, error)) return;
        const std::string program = path.string();
        char arg0[] = "sleep";
        char arg1[] = "30";
        char* argv[] = {arg0, arg1, nullptr};
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
            pid_ = -1;
            return;
        }
        // The file is busy once the child runs the copied program, not merely once it exists.
        const std::string exe = "/proc/" + std::to_string(pid_) + "/exe";
        for (int i = 0; i < 500; ++i) {
            if (std::filesystem::read_symlink(exe, error) == path) {
                ready_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~BusyExecutable() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    BusyExecutable(const BusyExecutable&) = delete;
    BusyExecutable& operator=(const BusyExecutable&) = delete;

    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace quorvin::testing
