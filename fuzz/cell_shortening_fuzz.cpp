// Shortening a table cell: the first byte is the width (4 and more), the rest the text. The result never
// has more characters than the width, and shortening it again changes nothing.
#include <cstdint>
#include <string>

#include "exports/cell_shortening.h"
#include "exports/utf8.h"
#include "fuzz_support.h"

using namespace quorvin;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t limit = 4 + data[0] % 60;
    const std::string text(fuzz::text_of(data + 1, size - 1));
    const std::string shortened = shorten_cell(text, limit);
    std::u32string characters;
    decode_utf8(shortened, characters);
    require(characters.size() <= limit, "a shortened cell is never longer than its width",
            text + " -> " + shortened);
    require(shorten_cell(shortened, limit) == shortened, "a shortened cell stays as it is", shortened);
    std::u32string original;
    decode_utf8(text, original);
    if (original.size() <= limit && shortened != text) {
        // A text that fits keeps its characters; only white space may be collapsed.
        require(characters.size() <= original.size(), "a text that fits is not made longer", text);
    }
    return 0;
}
