// Dates as the user types them: an accepted date comes out as YYYY-MM-DD and reads back as itself.
#include <cstdint>
#include <string>

#include "database/errors.h"
#include "database/validation.h"
#include "fuzz_support.h"

using namespace quorvin;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::text_of(data, size));
    try {
        const std::string date = parse_date(text);
        bool form = date.size() == 10 && date[4] == '-' && date[7] == '-';
        for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
            form = form && date.size() == 10 && date[i] >= '0' && date[i] <= '9';
        require(form, "an accepted date is written YYYY-MM-DD", text + " -> " + date);
        require(parse_date(date) == date, "an accepted date reads back as itself", text + " -> " + date);
    } catch (const ValidationError&) {
    }
    return 0;
}
