// Restores from mutated backups, with or without a -wal file beside them: any source gives a restore or a
// clear error, never a crash. The data file stays intact and usable, the source is neither changed nor
// left with side files, and no temporary file remains.
//
// Input: a 4-byte little-endian length, that many bytes of the database file, and the rest as its -wal
// file (none when the rest is empty).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "database/time_tracker_db.h"
#include "fuzz_support.h"

using namespace quorvin;
using fuzz::read_all;
using fuzz::require;
using fuzz::write_all;
namespace fs = std::filesystem;

namespace {

bool has_temporary_files(const fs::path& folder) {
    for (const auto& item : fs::directory_iterator(folder)) {
        if (item.path().filename().string().ends_with(".tmp")) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path folder = [] {
        fs::path made = fuzz::scratch_folder("quorvin-restore-fuzz-");
        fs::create_directories(made / "live");
        fs::create_directories(made / "chosen");
        return made;
    }();
    static const auto db = std::make_unique<TimeTrackerDB>(folder / "live" / "quorvin_time_tracker.db");

    const std::string_view input = fuzz::text_of(data, size);
    std::size_t length = 0;
    for (std::size_t i = 0; i < 4 && i < input.size(); ++i)
        length |= static_cast<std::size_t>(static_cast<unsigned char>(input[i])) << (8 * i);
    const std::string_view rest = input.substr(std::min<std::size_t>(4, input.size()));
    const std::string database(rest.substr(0, std::min(length, rest.size())));
    const std::string log(rest.substr(database.size()));

    const fs::path source = folder / "chosen" / "backup.db";
    const fs::path wal = folder / "chosen" / "backup.db-wal";
    write_all(source, database);
    if (!log.empty()) write_all(wal, log);

    try {
        db->restore_database(source, folder / "Backups");
    } catch (const ValidationError&) {
    } catch (const DatabaseError&) {
    } catch (const fs::filesystem_error&) {
    }

    require(read_all(source) == database, "the chosen backup is left as it was");
    require(log.empty() ? !fs::exists(wal) : read_all(wal) == log, "its log is left as it was");
    require(!fs::exists(folder / "chosen" / "backup.db-shm") &&
                !fs::exists(folder / "chosen" / "backup.db-journal"),
            "reading the backup leaves no side files");
    require(!has_temporary_files(folder / "live"), "no temporary file is left beside the data file");
    require(db->is_open(), "the store stays open");
    const std::string integrity = db->read([](sqlite::Connection& conn) {
        auto check = conn.prepare("PRAGMA integrity_check");
        return check.step() ? check.column_text(0) : std::string();
    });
    require(integrity == "ok", "the data file is intact", integrity);
    std::error_code ignored;
    fs::remove(wal, ignored);
    fs::remove_all(folder / "Backups", ignored);
    return 0;
}
