// The readers of other trackers' files. Each gives the records it could read and lists the others with
// their place and the reason; a file that cannot be read as a whole throws ImportFileError.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "import/csv_mapping.h"
#include "import/import_file.h"

namespace quorvin {

// `timew export` output: a JSON array of intervals with start, end, tags and annotation.
ImportFile read_timewarrior(std::string_view text);
// KTimeTracker's iCalendar file: tasks as VTODO, recorded time as VEVENT.
ImportFile read_ktimetracker(std::string_view text);
// Hamster's SQLite database (facts, activities, categories, tags), opened read-only.
ImportFile read_hamster(const std::filesystem::path& path);
// A CSV file with a header row: this product's Detailed export when the header is exactly its columns,
// otherwise a web tracker's export read through `mapping` (guessed from the header when not given).
ImportFile read_csv(std::string_view text, const std::optional<CsvMapping>& mapping = std::nullopt);
// Reads a web tracker's CSV file (not this product's own export) again with a corrected mapping.
void apply_csv_mapping(ImportFile& file, const CsvMapping& mapping);

// The kind of file the content shows, or nullopt when it is none of them.
std::optional<ImportSource> detect_source(std::string_view head);

// Reads the file as the kind it shows (or as `source` when given), with its manifest hash. Throws
// ImportFileError when it cannot be read: "The file {path} cannot be read: {reason}" when it cannot be
// opened or its bytes read.
ImportFile read_import_file(const std::filesystem::path& path,
                            std::optional<ImportSource> source = std::nullopt);

}  // namespace quorvin
