// A separate process for the multi-process store tests: opens the data file, waits for a common start
// time so that several such processes really collide, performs one store operation and prints the outcome.
//
// Usage: store_child DATA_FILE START_AT_MS OPERATION [ARGUMENTS]
//   START_AT_MS  milliseconds since the Unix epoch at which to act; 0 acts at once
//   stop                       stop_timer; prints "entry ID"
//   start PROJECT_ID           start_timer; prints "started"
//   hold MILLISECONDS READY    takes the write lock, creates the file READY, holds the lock, commits;
//                              prints "released"
// A refused operation prints "ValidationError: MESSAGE" or "DatabaseError: MESSAGE". Exit status 0
// when an outcome was printed, 2 for a bad command line.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "database/time_tracker_db.h"

namespace {

int run(int argc, char** argv) {
    using namespace quorvin;
    if (argc < 4) return 2;
    TimeTrackerDB db(argv[1]);
    const std::chrono::system_clock::time_point start_at{std::chrono::milliseconds(std::stoll(argv[2]))};
    std::this_thread::sleep_until(start_at);
    const std::string operation = argv[3];
    try {
        if (operation == "stop" && argc == 4) {
            const auto id = db.stop_timer();
            std::cout << "entry " << id << std::endl;
        } else if (operation == "start" && argc == 5) {
            db.start_timer({.project_id = std::stoll(argv[4])});
            std::cout << "started" << std::endl;
        } else if (operation == "hold" && argc == 6) {
            db.conn()->exec("BEGIN IMMEDIATE");
            std::ofstream(argv[5]).put('\n');
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoll(argv[4])));
            db.conn()->exec("COMMIT");
            std::cout << "released" << std::endl;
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
