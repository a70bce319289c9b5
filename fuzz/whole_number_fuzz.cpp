// The whole-number reader of the idle minutes: a number read, printed and read again is the same.
#include <cstdint>
#include <string>

#include "database/validation.h"
#include "fuzz_support.h"

using namespace quorvin;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::text_of(data, size));
    if (const auto number = parse_whole_number(text)) {
        require(parse_whole_number(std::to_string(*number)) == number, "a whole number printed reads back",
                text);
        // Underscores between digits change nothing.
        if (*number >= 10 && *number < 100) {
            const std::string spaced = std::to_string(*number / 10) + "_" + std::to_string(*number % 10);
            require(parse_whole_number(spaced) == number, "an underscore between digits is ignored", spaced);
        }
    }
    return 0;
}
