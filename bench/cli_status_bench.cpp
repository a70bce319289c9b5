// `quorvin status --format '{elapsed} {project}'`, as a status bar runs it every second, on a data file of
// 100 000 entries with a running timer: wall and CPU time per run and peak memory, against the sqlite3
// shell reading the same timer row and against starting a process that does nothing (/bin/true).
//
// Usage: cli_status_bench [--runs N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench_data.h"
#include "database/time_tracker_db.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Run {
    double wall_ms = 0;
    double cpu_ms = 0;
    long peak_kib = 0;
};

// Runs the command through run_measured, which reports the command's own figures: measured from here, the
// peak memory would start at this benchmark's own, as the command would inherit its high-water mark.
Run spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(QUORVIN_RUN_MEASURED)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    Run run;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text.c_str(), "%lf %lf %ld", &run.wall_ms, &run.cpu_ms, &run.peak_kib) != 3) {
        fmt::print(stderr, "{} failed\n", args.front());
        std::exit(1);
    }
    return run;
}

// Prints the runs' median wall and CPU times with their ranges, and the peak memory; gives the median wall
// time.
double report(const char* name, std::vector<Run> runs, double floor_wall) {
    const auto median = [&](auto member) {
        std::vector<double> values;
        for (const Run& run : runs)
            values.push_back(run.*member);
        std::sort(values.begin(), values.end());
        return std::tuple{values[values.size() / 2], values.front(), values.back()};
    };
    const auto [wall, wall_min, wall_max] = median(&Run::wall_ms);
    const auto [cpu, cpu_min, cpu_max] = median(&Run::cpu_ms);
    long peak = 0;
    for (const Run& run : runs)
        peak = std::max(peak, run.peak_kib);
    fmt::print("{:<28} wall {:6.2f} ms ({:.2f} .. {:.2f}), CPU {:6.2f} ms ({:.2f} .. {:.2f}), peak {:6} KiB",
               name, wall, wall_min, wall_max, cpu, cpu_min, cpu_max, peak);
    if (floor_wall > 0) fmt::print(", {:.1f}x the sqlite3 shell", wall / floor_wall);
    fmt::print("\n");
    return wall;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 200;
    if (argc == 3 && std::string(argv[1]) == "--runs") runs = std::max(3, std::atoi(argv[2]));
    std::string pattern = (fs::temp_directory_path() / "quorvin-status-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    const fs::path folder = pattern;
    const std::string file = (folder / "data.db").string();
    {
        quorvin::TimeTrackerDB db(file);
        quorvin::bench::fill(db, 100000);
        db.start_timer({.project_id = 1, .category = "Build"},
                       std::chrono::system_clock::now() - std::chrono::minutes(83));
    }
    const std::vector<std::string> status = {QUORVIN_CLI, "--database", file,
                                             "status",    "--format",   "{elapsed} {project}"};
    const std::vector<std::string> shell = {
        "/usr/bin/sqlite3", file,
        "SELECT t.started_at, p.name FROM active_timer AS t JOIN projects AS p "
        "ON p.id = t.project_id"};
    const std::vector<std::string> nothing = {"/bin/true"};
    // Interleaved, so that the load of the machine falls on all three alike.
    std::vector<Run> status_runs, shell_runs, nothing_runs;
    for (int i = 0; i < runs; ++i) {
        status_runs.push_back(spawn(status));
        shell_runs.push_back(spawn(shell));
        nothing_runs.push_back(spawn(nothing));
    }
    fmt::print("{} runs each, data file of 100 000 entries with a running timer\n", runs);
    const double floor = report("sqlite3 shell, same row", shell_runs, 0);
    report("quorvin status --format", status_runs, floor);
    report("/bin/true", nothing_runs, 0);
    fs::remove_all(folder);
    return 0;
}
