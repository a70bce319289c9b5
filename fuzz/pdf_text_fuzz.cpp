// Text coded for a PDF literal string: one byte per character, every parenthesis and backslash
// escaped, so that nothing the user typed can end the string or the content stream early.
#include <cstdint>
#include <string>

#include "exports/pdf_writer.h"
#include "exports/utf8.h"
#include "fuzz_support.h"

using namespace quorvin;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::text_of(data, size));
    const std::string coded = _pdf_text(text);
    std::u32string characters;
    decode_utf8(text, characters);
    std::size_t escapes = 0;
    for (std::size_t i = 0; i < coded.size(); ++i) {
        const char c = coded[i];
        if (c == '\\') {
            require(
                i + 1 < coded.size() && (coded[i + 1] == '\\' || coded[i + 1] == '(' || coded[i + 1] == ')'),
                "a backslash only escapes", text);
            ++i;
            ++escapes;
        } else {
            require(c != '(' && c != ')', "every parenthesis is escaped", text);
        }
    }
    require(coded.size() - escapes == characters.size(), "one byte per character", text);
    return 0;
}
