// The Hamster reader on mutated database files: records or ImportFileError, and the file left as it was,
// without side files.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "import/readers.h"
#include "import_checks.h"

using namespace quorvin;
namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path folder = [] {
        fs::path made = fs::temp_directory_path() / ("quorvin-fuzz-hamster-" + std::to_string(getpid()));
        fs::create_directories(made);
        return made;
    }();
    const fs::path file = folder / "hamster.db";
    const std::string bytes(fuzz::text_of(data, size));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fuzz::check_import([&] { return read_hamster(file); });
    fuzz::require(read_all(file) == bytes, "reading leaves the file as it was");
    for (const char* side : {"hamster.db-wal", "hamster.db-shm", "hamster.db-journal"}) {
        std::error_code ignored;
        fs::remove(folder / side, ignored);
    }
    fs::remove(file);
    return 0;
}
