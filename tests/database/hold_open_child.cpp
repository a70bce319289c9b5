// Test helper: another process of the application that keeps the data file open until its input ends.
//
// Usage: hold_open_child DATA_FILE. Opens the store as every process of the application does, writes
// "ready" once it holds the file open, answers every input line with the number of projects it
// reads through its own connection, and closes the store when the input ends.
#include <iostream>
#include <string>

#include "database/time_tracker_db.h"

#ifdef _WIN32
#include "platform/text_encoding.h"
#include "platform/windows_api.h"

// Whether a read through a second handle of the file is kept out of the locked range, as Windows keeps
// it; Wine leaves such locks advisory.
bool lock_keeps_readers_out(const std::wstring& file) {
    const HANDLE other = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    char header[16];
    DWORD read = 0;
    const bool kept_out =
        ReadFile(other, header, sizeof header, &read, nullptr) == 0 && GetLastError() == ERROR_LOCK_VIOLATION;
    CloseHandle(other);
    return kept_out;
}

// hold_open_child --lock DATA_FILE (Windows): another program that opens the data file as far as the
// store's own open lets it (reading and writing shared) and locks its contents, as backup and indexing
// tools do; "ready" once it holds the lock, "advisory" when the system does not keep others' reads out of
// the locked range, or "refused" and the Windows error when it cannot lock. The lock covers the file's
// first gigabyte, its pages: SQLite's own locks lie beyond it, and the store holds some of them.
int hold_locked(const char* file) {
    constexpr DWORD PAGES = 0x40000000;
    const std::wstring name = quorvin::path_from_utf8(file).wstring();
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    OVERLAPPED from_the_start{};
    if (handle == INVALID_HANDLE_VALUE ||
        LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, PAGES, 0,
                   &from_the_start) == 0) {
        std::cout << "refused " << GetLastError() << std::endl;
        return 1;
    }
    std::cout << (lock_keeps_readers_out(name) ? "ready" : "advisory") << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    UnlockFileEx(handle, 0, PAGES, 0, &from_the_start);
    CloseHandle(handle);
    return 0;
}
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    if (argc == 3 && std::string(argv[1]) == "--lock") return hold_locked(argv[2]);
#endif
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
