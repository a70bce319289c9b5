// Test helper: another process of the application that keeps the data file open until its input ends.
//
// Usage: hold_open_child DATA_FILE. Opens the store as every process of the application does, writes
// "ready" once it holds the file open, answers every input line with the number of projects it
// reads through its own connection, and closes the store when the input ends.
#include <iostream>
#include <string>

#include "database/time_tracker_db.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: hold_open_child DATA_FILE\n";
        return 2;
    }
    try {
        quorvin::TimeTrackerDB db(argv[1]);
        auto count_projects = [&db] {
            return db.read([](quorvin::sqlite::Connection& conn) {
                auto statement = conn.prepare("SELECT count(*) FROM projects");
                statement.step();
                return statement.column_int64(0);
            });
        };
        count_projects();
        std::cout << "ready" << std::endl;
        std::string line;
        while (std::getline(std::cin, line))
            std::cout << count_projects() << std::endl;
        db.close();
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
