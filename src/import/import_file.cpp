// The kinds of importable files, their detection from the content, and reading a file as its kind.
#include "import/import_file.h"

#include <array>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "exports/csv_export.h"
#include "import/readers.h"
#include "import/sha256.h"
#include "platform/text_encoding.h"

namespace quorvin {

namespace {

// Ties each source to the name that source_from_name matches and the title that source_title
// returns.
struct SourceInfo {
    ImportSource source;
    std::string_view name;
    std::string_view title;
};

constexpr std::array<SourceInfo, 5> SOURCES = {{
    {ImportSource::timewarrior, "timewarrior", "Timewarrior export"},
    {ImportSource::hamster, "hamster", "Hamster database"},
    {ImportSource::ktimetracker, "ktimetracker", "KTimeTracker calendar"},
    {ImportSource::csv, "csv", "CSV export of a web tracker"},
    {ImportSource::quorvin_csv, "quorvin-csv", "Quorvin Time Tracker Detailed CSV export"},
}};

// Linear lookup; a value not listed falls back to the last entry.
const SourceInfo& info(ImportSource source) {
    for (const SourceInfo& entry : SOURCES) {
        if (entry.source == source) return entry;
    }
    return SOURCES.back();
}

// The length is given explicitly so the terminating NUL byte is among the 16 compared; a plain
// literal would stop before it.
constexpr std::string_view SQLITE_MAGIC{"SQLite format 3\0", 16};

std::string read_bytes(const std::filesystem::path& path) {
    // Binary mode keeps the bytes unchanged for detection and hashing.
    std::ifstream in(path, std::ios::binary);
    // These filesystem_errors are turned into ImportFileError by read_import_file.
    if (!in) {
        throw std::filesystem::filesystem_error("cannot open the file", path,
                                                std::make_error_code(std::errc::no_such_file_or_directory));
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error reported by the stream is raised as an I/O error.
    if (in.bad()) {
        throw std::filesystem::filesystem_error("cannot read the file", path,
                                                std::make_error_code(std::errc::io_error));
    }
    return bytes;
}

// Only a byte-order mark at the very start is dropped, then leading spaces, tabs, CR and LF.
std::string_view without_space(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    return text;
}

}  // namespace

std::string_view source_title(ImportSource source) {
    return info(source).title;
}

std::string_view source_name(ImportSource source) {
    return info(source).name;
}

std::optional<ImportSource> source_from_name(std::string_view name) {
    for (const SourceInfo& entry : SOURCES) {
        if (entry.name == name) return entry.source;
    }
    return std::nullopt;
}

std::optional<ImportSource> detect_source(std::string_view head) {
    // Checked on the raw bytes, before any byte-order mark or space is removed.
    if (head.starts_with(SQLITE_MAGIC)) return ImportSource::hamster;
    const std::string_view text = without_space(head);
    // A leading JSON array bracket means Timewarrior; the calendar check below is case-sensitive.
    if (text.starts_with("[")) return ImportSource::timewarrior;
    if (text.starts_with("BEGIN:VCALENDAR")) return ImportSource::ktimetracker;
    // A CSV header: a line that splits into at least two fields.
    const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    // One comma, semicolon or tab is enough to call it CSV.
    if (line.find_first_of(",;\t") != std::string_view::npos) {
        std::string header;
        for (std::size_t i = 0; i < REPORT_COLUMNS.size(); ++i) {
            if (i > 0) header += ',';
            header += REPORT_COLUMNS[i];
        }
        // Only an exact match with the report columns joined by commas marks Quorvin's own export;
        // a semicolon-delimited copy is read as generic CSV.
        return line == header ? ImportSource::quorvin_csv : ImportSource::csv;
    }
    return std::nullopt;
}

namespace {

// The file read as the kind it shows or is given.
ImportFile read_as(const std::filesystem::path& path, std::optional<ImportSource> source) {
    const std::string bytes = read_bytes(path);
    // A given source skips detection; detection sees only the first 4096 bytes, so a longer first
    // CSV line is compared only in part.
    if (!source) source = detect_source(std::string_view(bytes).substr(0, 4096));
    if (!source) {
        throw ImportFileError(
            "The file is none of the kinds that can be imported: a Timewarrior export (JSON), a Hamster "
            "database, a KTimeTracker calendar (.ics) or a CSV file with a header row.");
    }
    ImportFile file;
    switch (*source) {
        case ImportSource::timewarrior:
            file = read_timewarrior(bytes);
            break;
        case ImportSource::hamster:
            // Hamster is opened again from the path by SQLite; the bytes read above still serve
            // the hash.
            file = read_hamster(path);
            break;
        case ImportSource::ktimetracker:
            file = read_ktimetracker(bytes);
            break;
        case ImportSource::csv:
        case ImportSource::quorvin_csv:
            // Both CSV kinds share one reader.
            file = read_csv(bytes);
            break;
    }
    // The hash covers the whole file as read, whatever the reader used.
    file.manifest_hash = sha256_hex(bytes);
    file.path = path;
    return file;
}

}  // namespace

ImportFile read_import_file(const std::filesystem::path& path, std::optional<ImportSource> source) {
    try {
        return read_as(path, source);
    } catch (const std::filesystem::filesystem_error& error) {
        // The path is shown as UTF-8 and the reason comes from the error code's message; other
        // exceptions pass through unchanged.
        throw ImportFileError(
            fmt::format("The file {} cannot be read: {}", utf8_from_path(path), error.code().message()));
    }
}

}  // namespace quorvin
