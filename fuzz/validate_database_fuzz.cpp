// Validation of a chosen backup on mutated data files: any file gives acceptance or a ValidationError,
// never a crash, and the file is neither changed nor left with side files.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/time_tracker_db.h"
#include "fuzz_support.h"

using namespace quorvin;
using fuzz::require;
namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path folder = [] {
        fs::path made = fs::temp_directory_path() / ("quorvin-fuzz-" + std::to_string(getpid()));
        fs::create_directories(made);
        return made;
    }();
    const fs::path file = folder / "candidate.db";
    const std::string bytes(fuzz::text_of(data, size));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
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
