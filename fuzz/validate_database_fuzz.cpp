// Validation of a chosen backup on mutated data files: any file gives acceptance or a ValidationError,
// never a crash, and the file is neither changed nor left with side files.
#include <cstdint>
#include <filesystem>
#include <string>

#include "database/time_tracker_db.h"
#include "fuzz_support.h"

using namespace quorvin;
using fuzz::read_all;
using fuzz::require;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path folder = fuzz::scratch_folder("quorvin-fuzz-");
    const fs::path file = folder / "candidate.db";
    const std::string bytes(fuzz::text_of(data, size));
    fuzz::write_all(file, bytes);
    try {
        TimeTrackerDB::validate_database(file);
    } catch (const ValidationError&) {
    }
    require(read_all(file) == bytes, "validation leaves the file as it was");
    require(!fs::exists(folder / "candidate.db-wal") && !fs::exists(folder / "candidate.db-shm") &&
                !fs::exists(folder / "candidate.db-journal"),
            "validation leaves no side files");
    fs::remove(file);
    return 0;
}
