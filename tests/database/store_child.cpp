// A separate process for the multi-process store tests: opens the data file, waits for a common start
// time so that several such processes really collide, performs one store operation and prints the outcome.
//
// Usage: store_child DATA_FILE START_AT_MS OPERATION [ARGUMENTS]
//   START_AT_MS  milliseconds since the Unix epoch at which to act; 0 acts at once
//   stop                       stop_timer; prints "entry ID"
//   start PROJECT_ID [CATEGORY NOTES BILLABLE]
//                              start_timer, as the quick start does (BILLABLE 0 or 1); prints "started"
//   hold MILLISECONDS READY    takes the write lock, creates the file READY, holds the lock, commits;
//                              prints "released"
//   work SEED FOLDER           works on project 1 until killed: timed entries (start, then stop),
//                              manual entries, and now and then a backup into FOLDER restored at once.
//                              Operations are numbered on from the highest "op N" in the notes; a timer
//                              left running is stopped first. Before each step it prints what it begins
//                              ("start N", "stop N", "add N", "restore") and after it what is done
//                              ("started N", "stopped N", "added N", "restored").
//   writes TAG STOP_FILE       until STOP_FILE exists, as short processes do one after the other: opens
//                              the store, adds an entry to project 1 with the notes "TAG N", closes the
//                              store and prints "saved TAG N"; a refusal ends it.
// A refused operation prints "ValidationError: MESSAGE" or "DatabaseError: MESSAGE". Exit status 0
// when an outcome was printed, 2 for a bad command line.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "database/time_tracker_db.h"

namespace {

namespace fs = std::filesystem;

void say(const std::string& line) {
    std::cout << line << std::endl;
}

// The number in notes of the form "op N", or 0.
std::int64_t operation_number(const std::string& notes) {
    return notes.starts_with("op ") ? std::stoll(notes.substr(3)) : 0;
}

[[noreturn]] void work(quorvin::TimeTrackerDB& db, std::uint64_t seed, const fs::path& folder) {
    std::mt19937_64 random(seed);
    std::int64_t last = 0;
    {
        auto notes =
            db.conn()->prepare("SELECT notes FROM time_entries UNION ALL SELECT notes FROM active_timer");
        while (notes.step())
            last = std::max(last, operation_number(notes.column_text(0)));
    }
    if (const auto timer = db.active_timer()) {
        const std::string number = std::to_string(operation_number(timer->notes));
        say("stop " + number);
        db.stop_timer();
        say("stopped " + number);
    }
    for (std::int64_t n = last + 1;; ++n) {
        const std::string number = std::to_string(n);
        const auto kind = random() % 20;
        if (kind < 12) {
            say("start " + number);
            db.start_timer({.project_id = 1, .category = "Crash", .notes = "op " + number});
            say("started " + number);
            say("stop " + number);
            db.stop_timer();
            say("stopped " + number);
        } else if (kind < 18) {
            say("add " + number);
            db.add_entry(
                {.project_id = 1, .entry_date = "2024-05-06", .hours = "0.25", .notes = "op " + number});
            say("added " + number);
        } else {
            // The backup holds exactly the current data, so the restore changes no entry.
            say("restore");
            db.create_backup(folder / "backup.db");
            fs::remove_all(folder / "Backups");
            db.restore_database(folder / "backup.db", folder / "Backups");
            say("restored");
        }
    }
}

// Each entry is written by a store of its own, opened and closed again, as a quick action does.
void writes(const fs::path& file, const std::string& tag, const fs::path& stop) {
    for (std::int64_t n = 1; !fs::exists(stop); ++n) {
        const std::string notes = tag + " " + std::to_string(n);
        quorvin::TimeTrackerDB db(file);
        db.add_entry({.project_id = 1, .entry_date = "2024-05-06", .hours = "0.25", .notes = notes});
        say("saved " + notes);
    }
}

int run(int argc, char** argv) {
    using namespace quorvin;
    if (argc < 4) return 2;
    if (std::string(argv[3]) == "writes") {
        if (argc != 6) return 2;
        try {
            writes(argv[1], argv[4], argv[5]);
        } catch (const std::exception& error) {
            std::cout << "Error: " << error.what() << std::endl;
        }
        return 0;
    }
    TimeTrackerDB db(argv[1]);
    const std::chrono::system_clock::time_point start_at{std::chrono::milliseconds(std::stoll(argv[2]))};
    std::this_thread::sleep_until(start_at);
    const std::string operation = argv[3];
    try {
        if (operation == "stop" && argc == 4) {
            const auto id = db.stop_timer();
            std::cout << "entry " << id << std::endl;
        } else if (operation == "start" && (argc == 5 || argc == 8)) {
            TimerStart timer{.project_id = std::stoll(argv[4])};
            if (argc == 8) {
                timer.category = argv[5];
                timer.notes = argv[6];
                timer.billable = std::string(argv[7]) == "1";
            }
            db.start_timer(timer);
            std::cout << "started" << std::endl;
        } else if (operation == "hold" && argc == 6) {
            db.conn()->exec("BEGIN IMMEDIATE");
            std::ofstream(argv[5]).put('\n');
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(argv[4])));
            db.conn()->exec("COMMIT");
            std::cout << "released" << std::endl;
        } else if (operation == "work" && argc == 6) {
            work(db, std::stoull(argv[4]), argv[5]);
        } else {
            return 2;
        }
    } catch (const ValidationError& error) {
        std::cout << "ValidationError: " << error.what() << std::endl;
    } catch (const DatabaseError& error) {
        std::cout << "DatabaseError: " << error.what() << std::endl;
    } catch (const std::exception& error) {
        std::cout << "Error: " << error.what() << std::endl;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return run(argc, argv);
}
