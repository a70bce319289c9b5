// Writing a report as a CSV file: UTF-8 with byte-order mark, nine columns, CR LF record ends.
#pragma once

#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "exports/output_file.h"
#include "exports/report.h"

namespace quorvin {

inline constexpr std::array<std::string_view, 9> REPORT_COLUMNS = {
    "Date", "Project", "Reference", "Category", "Billable", "Hours", "Currency", "Amount", "Notes"};

// Appends one field, enclosed in double quotes (inner quotes doubled) exactly when it holds a comma, a
// double quote, a carriage return or a line feed.
void append_csv_field(std::string& record, std::string_view field);

// Appends the record of a report row with its CR LF: Yes/No, hours with two decimals rounded
// half-to-even, the amount with its two places, notes with each line feed turned into a space.
void append_csv_record(std::string& record, const ReportRow& row);

// A CSV report written record by record into `sink` as the report rows come, so that a large export need
// not hold its rows: the constructor writes the UTF-8 byte-order mark and the header record, write() one
// record. Into a file through write_output_file (see export_csv), or into a stream.
class CsvWriter {
public:
    explicit CsvWriter(OutputSink sink);

    void write(const ReportRow& row);

private:
    OutputSink sink_;
    std::string record_;
};

// Writes the header and one record per row into `path`, creating missing folders, record by record into
// a ReplacementFile that takes the place of an existing file once complete. Throws
// std::filesystem::filesystem_error carrying the system's error and the path; after a failure an
// existing file is unchanged and no partial file is left. Gives back `path`.
std::filesystem::path export_csv(const std::filesystem::path& path, std::span<const ReportRow> report_rows);

}  // namespace quorvin
