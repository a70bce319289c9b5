// A separate process for the multi-process store tests: opens the data file, waits for a common start
// time so that several such processes really collide, performs one store operation and prints the outcome.
//
// Usage: store_child DATA_FILE START_AT_MS OPERATION [ARGUMENTS]
//   START_AT_MS  milliseconds since the Unix epoch at which to act; 0 acts at once
//   stop                       stop_timer; prints "entry ID"
//   start PROJECT_ID [CATEGORY NOTES BILLABLE]
//                              start_timer, as the quick start does (BILLABLE 0 or 1); prints "started"
//   hold MILLISECONDS READY [RELEASE]
//                              takes the write lock, creates the file READY, holds the lock for
//                              MILLISECONDS (or, given RELEASE, until the file RELEASE exists, at most
//                              MILLISECONDS), commits; prints "released"
//   work SEED FOLDER           works on project 1 until killed: timed entries (start, then stop),
//                              manual entries, and now and then a backup into FOLDER restored at once.
//                              Operations are numbered on from the highest "op N" in the notes; a timer
//                              left running is stopped first. Before each step it prints what it begins
//                              ("start N", "stop N", "add N", "restore") and after it what is done
//                              ("started N", "stopped N", "added N", "restored").
//   replace-newest-entry       as another window: deletes the entry with the highest id and adds one
//                              (notes "added elsewhere"), which takes that id; prints "replaced ID"
//   replace-newest-project     the same with the project of the highest id (name "Added elsewhere")
//   edit-entry ID NOTES        as another window: gives the entry these notes; prints "edited ID"
//   edit-project ID NAME       the same with a project's name
//   writes TAG STOP_FILE       until STOP_FILE exists, as short processes do one after the other: opens
//                              the store, adds an entry to project 1 with the notes "TAG N", closes the
//                              store and prints "saved TAG N"; a refusal ends it.
//   replaces TAG STOP_FILE     until STOP_FILE exists, as short processes do: opens the store, deletes the
//                              entry with the highest id (printing "removed NOTES") and adds one with the
//                              notes "TAG N", which takes that id again ("saved TAG N"), closes the store
//                              and waits 2 ms.
//   stale-window SEED COUNT    as a window that is not reloaded in time, COUNT times: reads the entry with
//                              the highest id, waits up to 20 ms, then deletes it ("removed NOTES") or
//                              gives it the notes "stale N" ("renamed NOTES as stale N"), each only while
//                              it is still the entry read; a refusal prints nothing and the loop goes on.
// A refused operation prints "ValidationError: MESSAGE" or "DatabaseError: MESSAGE". Exit status 0
// when an outcome was printed, 2 for a bad command line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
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

// The entry with the highest id, if there is one.
std::optional<quorvin::EntryRecord> newest_entry(quorvin::TimeTrackerDB& db) {
    auto newest = db.conn()->prepare("SELECT max(id) FROM time_entries");
    if (!newest.step() || newest.is_null(0)) return std::nullopt;
    return db.get_entry(newest.column_int64(0));
}

// Deletes the newest entry and adds one that takes its id, each time in a store of its own.
void replaces(const fs::path& file, const std::string& tag, const fs::path& stop) {
    for (std::int64_t n = 1; !fs::exists(stop); ++n) {
        const std::string notes = tag + " " + std::to_string(n);
        quorvin::TimeTrackerDB db(file);
        if (const auto newest = newest_entry(db)) {
            try {
                db.delete_entry(quorvin::version_of(*newest));
                say("removed " + newest->notes);
            } catch (const quorvin::ValidationError&) {
                // changed by the other process in between: this round only adds
            }
        }
        db.add_entry({.project_id = 1, .entry_date = "2024-05-06", .hours = "0.25", .notes = notes});
        say("saved " + notes);
        // A breath between rounds, as between a user's clicks, lets the other window's writes in.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Acts on the entry read a moment ago, as a window does that the user works in before it reloads.
void stale_window(const fs::path& file, std::uint64_t seed, std::uint64_t count) {
    std::mt19937_64 random(seed);
    quorvin::TimeTrackerDB db(file);
    for (std::uint64_t n = 1; n <= count; ++n) {
        const auto shown = newest_entry(db);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20'000));
        if (!shown) continue;
        try {
            if (random() % 2 == 0) {
                db.delete_entry(quorvin::version_of(*shown));
                say("removed " + shown->notes);
            } else {
                const std::string notes = "stale " + std::to_string(n);
                db.update_entry(quorvin::version_of(*shown), {.notes = notes});
                say("renamed " + shown->notes + " as " + notes);
            }
        } catch (const quorvin::ValidationError&) {
            // the entry shown is gone or changed: refused, as the window says
        }
    }
}

int run(int argc, char** argv) {
    using namespace quorvin;
    if (argc < 4) return 2;
    const std::string loop = argv[3];
    if (loop == "writes" || loop == "replaces" || loop == "stale-window") {
        if (argc != 6) return 2;
        try {
            if (loop == "writes") {
                writes(argv[1], argv[4], argv[5]);
            } else if (loop == "replaces") {
                replaces(argv[1], argv[4], argv[5]);
            } else {
                stale_window(argv[1], std::stoull(argv[4]), std::stoull(argv[5]));
            }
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
        } else if (operation == "hold" && (argc == 6 || argc == 7)) {
            db.conn()->exec("BEGIN IMMEDIATE");
            std::ofstream(argv[5]).put('\n');
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoll(argv[4]));
            if (argc == 7) {
                while (!std::filesystem::exists(argv[6]) && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            } else {
                std::this_thread::sleep_until(until);
            }
            db.conn()->exec("COMMIT");
            std::cout << "released" << std::endl;
        } else if (operation == "replace-newest-entry" && argc == 4) {
            const EntryRecord newest = newest_entry(db).value();
            db.delete_entry(newest.id);
            const auto id = db.add_entry({.project_id = newest.project_id,
                                          .entry_date = std::string(newest.entry_date),
                                          .hours = "2",
                                          .notes = "added elsewhere"});
            std::cout << "replaced " << id << std::endl;
        } else if (operation == "replace-newest-project" && argc == 4) {
            std::int64_t newest = 0;
            for (const auto& project : db.list_projects())
                newest = std::max(newest, project.id);
            db.delete_project(newest);
            const auto id =
                db.add_project({.name = "Added elsewhere", .billing_rate = "50", .currency = "EUR"});
            std::cout << "replaced " << id << std::endl;
        } else if (operation == "edit-entry" && argc == 6) {
            db.update_entry(std::stoll(argv[4]), {.notes = argv[5]});
            std::cout << "edited " << argv[4] << std::endl;
        } else if (operation == "edit-project" && argc == 6) {
            db.update_project(std::stoll(argv[4]), {.name = argv[5]});
            std::cout << "edited " << argv[4] << std::endl;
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
