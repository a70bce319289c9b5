// CSV export of a report, written record by record as the records are formed.
#include "exports/csv_export.h"

#include <algorithm>
#include <utility>

#include "exports/output_file.h"

namespace quorvin {

namespace {

// Scans bytes rather than code points; every byte it looks for is ASCII, so no byte of a
// multi-byte UTF-8 sequence can match.
bool needs_quotes(std::string_view field) {
    for (const char c : field) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    }
    return false;
}

}  // namespace

void append_csv_field(std::string& record, std::string_view field) {
    if (!needs_quotes(field)) {
        record += field;
        return;
    }
    record.push_back('"');
    for (const char c : field) {
        // Each inner quote is pushed twice, so a"b is written as "a""b".
        if (c == '"') record.push_back('"');
        record.push_back(c);
    }
    record.push_back('"');
}

void append_csv_record(std::string& record, const ReportRow& row) {
    const auto field = [&](std::string_view text) {
        append_csv_field(record, text);
        // Each of the first eight fields gets its trailing comma here; the notes are appended last
        // without one, giving nine fields and eight commas.
        record.push_back(',');
    };
    field(row.date);
    field(row.project);
    field(row.reference);
    field(row.category);
    field(row.billable ? "Yes" : "No");
    field(row.hours.to_fixed(2, Rounding::half_even));
    field(row.currency);
    field(row.amount.to_fixed(2, Rounding::half_even));
    // Line feeds become spaces before the quoting rule looks at the notes; a carriage return stays.
    if (row.notes.find('\n') == std::string::npos) {
        append_csv_field(record, row.notes);
    } else {
        std::string notes = row.notes;
        std::replace(notes.begin(), notes.end(), '\n', ' ');
        append_csv_field(record, notes);
    }
    record += "\r\n";
}

CsvWriter::CsvWriter(OutputSink sink) : sink_(std::move(sink)) {
    // The byte-order mark is written once, ahead of the header; write() clears record_ before each
    // row, so it never repeats.
    record_ = "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < REPORT_COLUMNS.size(); ++i) {
        if (i > 0) record_.push_back(',');
        append_csv_field(record_, REPORT_COLUMNS[i]);
    }
    record_ += "\r\n";
    sink_(record_);
}

void CsvWriter::write(const ReportRow& row) {
    // record_ is reused for every row, so its capacity carries over instead of a new string per
    // record.
    record_.clear();
    append_csv_record(record_, row);
    sink_(record_);
}

std::filesystem::path export_csv(const std::filesystem::path& path, std::span<const ReportRow> report_rows) {
    write_output_file(path, [&](const OutputSink& sink) {
        CsvWriter csv(sink);
        for (const ReportRow& row : report_rows)
            csv.write(row);
    });
    return path;
}

}  // namespace quorvin
