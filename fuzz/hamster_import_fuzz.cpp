// The Hamster reader on mutated database files: records or ImportFileError, and the file left as it was.
// (A read-only open of a file in WAL mode makes its -wal and -shm files, which are removed here.)
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "import/readers.h"
#include "import_checks.h"

using namespace quorvin;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path folder = fuzz::scratch_folder("quorvin-fuzz-hamster-");
    const fs::path file = folder / "hamster.db";
    const std::string bytes(fuzz::text_of(data, size));
    fuzz::write_all(file, bytes);
    fuzz::check_import([&] { return read_hamster(file); });
    fuzz::require(fuzz::read_all(file) == bytes, "reading leaves the file as it was");
    for (const char* side : {"hamster.db-wal", "hamster.db-shm", "hamster.db-journal"}) {
        std::error_code ignored;
        fs::remove(folder / side, ignored);
    }
    fs::remove(file);
    return 0;
}
