// Data files for the benchmarks: a decade of entries over 50 projects in five currencies, built once
// and kept, so that the large files are not rebuilt on every run.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "database/time_tracker_db.h"

namespace quorvin::bench {

inline constexpr int PROJECTS = 50;
inline constexpr std::string_view CURRENCIES[] = {"USD", "EUR", "ZAR", "GBP", "JPY"};
inline constexpr std::string_view CATEGORIES[] = {"General",  "Admin",    "Build",   "Design",
                                                  "Meetings", "Research", "Review",  "Support",
                                                  "Travel",   "Writing",  "Testing", "Planning"};

inline constexpr std::chrono::sys_days END_OF_2024{std::chrono::year{2024} / 12 / 31};

// Fills an empty store: PROJECTS projects, then `entries` entries on random days of the ten years
// (3653 days) that end with `last_day`.
inline void fill(TimeTrackerDB& db, int entries, std::chrono::sys_days last_day = END_OF_2024) {
    std::mt19937_64 random(20240506);
    for (int i = 0; i < PROJECTS; ++i) {
        db.add_project({.name = fmt::format("Client {:02}", i),
                        .reference = fmt::format("M-{}", 1000 + i),
                        .billing_rate = fmt::format("{}.{:02}", 40 + (i * 7) % 160, (i * 37) % 100),
                        .currency = std::string(CURRENCIES[i % std::size(CURRENCIES)]),
                        .active = i % 10 != 9,
                        .notes = ""});
    }
    constexpr int days = 3653;
    const std::chrono::sys_days first = last_day - std::chrono::days(days - 1);
    db.transaction([&](Transaction& tx) {
        auto insert = tx.prepare(
            "INSERT INTO time_entries (project_id, entry_date, duration_seconds, category, notes, billable, "
            "started_at, ended_at, reconstructed, seed_key, created_at, updated_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, NULL, ?, ?)");
        for (int i = 0; i < entries; ++i) {
            const std::chrono::year_month_day date{first + std::chrono::days(random() % days)};
            const std::string day =
                fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()),
                            static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
            const std::int64_t seconds = 1 + static_cast<std::int64_t>(random() % 28800);
            const bool timed = random() % 2 == 0;
            const std::optional<std::string> started =
                timed ? std::optional<std::string>(day + "T09:00:00+00:00") : std::nullopt;
            const std::string stamp = day + "T18:00:00+00:00";
            insert.bind_all(static_cast<std::int64_t>(1 + random() % PROJECTS), day, seconds,
                            CATEGORIES[random() % std::size(CATEGORIES)],
                            fmt::format("Work item {} for the client", i), std::int64_t{random() % 5 != 0},
                            started, started ? std::optional<std::string>(stamp) : std::nullopt, stamp,
                            stamp);
            tx.execute(insert);
            insert.reset();
        }
    });
}

// The kept data file with `entries` entries, in QUORVIN_BENCH_DIR or the temporary folder; built on
// first use (a half-built file is never left under the final name).
inline std::filesystem::path data_file(int entries) {
    std::filesystem::path folder;
    if (const char* kept = std::getenv("QUORVIN_BENCH_DIR"); kept != nullptr && *kept != '\0') {
        folder = kept;
    } else {
        folder = std::filesystem::temp_directory_path() / "quorvin-bench-data";
    }
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / fmt::format("entries-{}.db", entries);
    if (std::filesystem::exists(file)) return file;
    const std::filesystem::path partial = folder / fmt::format("entries-{}.partial.db", entries);
    std::filesystem::remove(partial);
    {
        TimeTrackerDB db(partial);
        fill(db, entries);
    }
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(partial.string() + suffix);
    std::filesystem::rename(partial, file);
    return file;
}

}  // namespace quorvin::bench
