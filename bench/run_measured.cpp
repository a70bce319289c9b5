// Runs one command with its standard output discarded and prints its wall time, processor time and peak
// resident memory: "<wall ms> <cpu ms> <peak KiB>".
//
// A child's peak memory, as the system reports it, starts from the memory of the process that started it
// (the kernel carries the parent's high-water mark over the fork and into the exec), so a benchmark that
// holds a large data set cannot measure a small child's peak itself. This program holds almost nothing:
// figures at its own small footprint (about 1 MB) may be that footprint.
//
// Usage: run_measured COMMAND [ARGUMENT...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>

extern char** environ;

namespace {

double ms(const timespec& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}
double ms(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: run_measured COMMAND [ARGUMENT...]\n", stderr);
        return 2;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    timespec start{}, end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    if (const int error = posix_spawn(&pid, argv[1], &actions, nullptr, argv + 1, environ); error != 0) {
        std::fprintf(stderr, "run_measured: cannot start %s (error %d)\n", argv[1], error);
        return 1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return 1;
    clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "run_measured: %s failed (status %d)\n", argv[1], status);
        return 1;
    }
    std::printf("%.3f %.3f %ld\n", ms(end) - ms(start), ms(usage.ru_utime) + ms(usage.ru_stime),
                usage.ru_maxrss);
    return 0;
}
