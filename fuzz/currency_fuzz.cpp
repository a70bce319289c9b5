// Currency codes: an accepted code is three letters and normalising it again changes nothing.
#include <unicode/utf8.h>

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
        // A ValidationError is a refusal, caught below, not a finding; only accepted codes are
        // checked.
        const std::string code = normalize_currency(text);
        int letters = 0;
        // Counts code points, not bytes: U8_NEXT moves i past one whole character and sets c
        // negative on a malformed sequence. So three two-byte letters make three, while one
        // three-byte character makes only one and fails.
        for (std::int32_t i = 0, length = static_cast<std::int32_t>(code.size()); i < length;) {
            UChar32 c = 0;
            U8_NEXT(code.data(), i, length, c);
            require(c >= 0, "an accepted code is well-formed UTF-8", text);
            ++letters;
        }
        require(letters == 3, "an accepted code has three characters", text + " -> " + code);
        require(normalize_currency(code) == code, "normalising a code again changes nothing", text);
    } catch (const ValidationError&) {
    }
    return 0;
}
