// CSV export of a report, written record by record as the records are formed.
#include "exports/csv_export.h"

#include <algorithm>

#include "exports/output_file.h"
#include "platform/replacement_file.h"

namespace quorvin {

namespace {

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
        if (c == '"') record.push_back('"');
        record.push_back(c);
    }
    record.push_back('"');
}

void append_csv_record(std::string& record, const ReportRow& row) {
    const auto field = [&](std::string_view text) {
        append_csv_field(record, text);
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

void append_csv_header(std::string& text) {
    text += "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < REPORT_COLUMNS.size(); ++i) {
        if (i > 0) text.push_back(',');
        append_csv_field(text, REPORT_COLUMNS[i]);
    }
    text += "\r\n";
}

CsvWriter::CsvWriter(const std::filesystem::path& path) {
    create_parent_folders(path);
    file_ = std::make_unique<ReplacementFile>(path);
    append_csv_header(record_);
    file_->write(record_);
}

CsvWriter::~CsvWriter() = default;

void CsvWriter::write(const ReportRow& row) {
    record_.clear();
    append_csv_record(record_, row);
    file_->write(record_);
}

void CsvWriter::close() {
    file_->commit();
}

std::filesystem::path export_csv(const std::filesystem::path& path, std::span<const ReportRow> report_rows) {
    CsvWriter file(path);
    for (const ReportRow& row : report_rows)
        file.write(row);
    file.close();
    return path;
}

}  // namespace quorvin
