// What an imported file holds once read: its kind, its records, the rows that could not be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "database/rows.h"
#include "import/csv_mapping.h"
#include "import/csv_table.h"

namespace quorvin {

enum class ImportSource { timewarrior, hamster, ktimetracker, csv, quorvin_csv };

// "Timewarrior export", "Hamster database", ...: how the preview names the kind of file.
std::string_view source_title(ImportSource source);
// "timewarrior", "hamster", "ktimetracker", "csv", "quorvin-csv": the kind in seed keys, options and JSON.
std::string_view source_name(ImportSource source);
std::optional<ImportSource> source_from_name(std::string_view name);

// The whole file cannot be read as the kind it was taken for (or as any kind); nothing is imported.
class ImportFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One interval, fact, event or CSV row, as the source has it.
struct ImportRecord {
    // Where it stands: "line 12", "fact 7".
    std::string position;
    // Its place in the file (a line number, or the how-manyth fact), to list problems in file order.
    std::size_t order = 0;
    // What identifies it in its source; the seed key is formed from the source and this.
    std::string identity;
    // One value per field of the file (ImportFile::fields); the mapping picks the project and the
    // category among them.
    std::vector<std::string> values;
    std::string client;  // goes into the project's reference where the source has one
    std::string notes;
    std::optional<bool> billable;
    std::optional<std::string> currency;  // only this product's own CSV carries one
    // Local calendar date of the start; the entry's date.
    std::string entry_date;
    std::int64_t duration_seconds = 0;
    std::optional<Instant> started_at;
    std::optional<Instant> ended_at;
};

// A record (or a stretch of the file) that cannot become an entry, and why.
struct ImportProblem {
    std::string position;
    std::string reason;
    std::size_t order = 0;  // as ImportRecord::order
};

struct ImportFile {
    ImportSource source = ImportSource::csv;
    std::filesystem::path path;
    // SHA-256 of the file's bytes: the key of its row in seed_imports.
    std::string manifest_hash;
    // The names of the values every record carries, for example "First tag", "Second tag".
    std::vector<std::string> fields;
    // The fields the mapping starts from; the category may be none (-1, "General").
    int default_project_field = 0;
    int default_category_field = -1;
    std::vector<ImportRecord> records;
    std::vector<ImportProblem> problems;
    // Things the preview must say about the whole file (rounded hours, for example).
    std::vector<std::string> notices;
    // The table behind a CSV file, kept so that a corrected column mapping can read it again.
    std::optional<CsvTable> table;
    // The column mapping a web tracker's CSV file was read with.
    std::optional<CsvMapping> csv_mapping;
};

}  // namespace quorvin
