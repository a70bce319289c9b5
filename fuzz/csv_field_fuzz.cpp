// The CSV field writer: read back by the rules of RFC 4180, every field gives exactly its text.
#include <cstdint>
#include <optional>
#include <string>

#include "exports/csv_export.h"
#include "fuzz_support.h"

using namespace quorvin;
using fuzz::require;

namespace {

// Reads one whole field as a CSV reader would; nullopt when it is not one well-formed field.
std::optional<std::string> read_field(std::string_view field) {
    if (field.empty() || field.front() != '"') {
        if (field.find_first_of(",\"\r\n") != std::string_view::npos) return std::nullopt;
        return std::string(field);
    }
    std::string value;
    for (std::size_t i = 1; i < field.size(); ++i) {
        if (field[i] != '"') {
            value += field[i];
        } else if (i + 1 < field.size() && field[i + 1] == '"') {
            value += '"';
            ++i;
        } else {
            return i + 1 == field.size() ? std::optional(value) : std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::text_of(data, size));
    std::string record = "prefix,";
    append_csv_field(record, text);
    require(record.starts_with("prefix,"), "a field is appended", text);
    const std::optional<std::string> read = read_field(std::string_view(record).substr(7));
    require(read && *read == text, "a field reads back as its text", text);
    const bool quoted = text.find_first_of(",\"\r\n") != std::string::npos;
    require(quoted == (record.size() > 7 && record[7] == '"'), "quotes exactly when needed", text);
    return 0;
}
