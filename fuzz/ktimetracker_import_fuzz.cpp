// The KTimeTracker reader (iCalendar) on any bytes.
#include <cstdint>

#include "import/readers.h"
#include "import_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quorvin::fuzz::check_import(
        [&] { return quorvin::read_ktimetracker(quorvin::fuzz::text_of(data, size)); });
    return 0;
}
