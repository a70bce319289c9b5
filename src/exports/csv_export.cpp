// CSV export of a report, written record by record as the records are formed.
#include "exports/csv_export.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "exports/output_file.h"

namespace quorvin {

void append_csv_field(std::string& record, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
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

std::array<std::string, 9> csv_fields(const ReportRow& row) {
    std::string notes = row.notes;
    std::replace(notes.begin(), notes.end(), '\n', ' ');
    return {row.date,
            row.project,
            row.reference,
            row.category,
            row.billable ? "Yes" : "No",
            row.hours.to_fixed(2, Rounding::half_even),
            row.currency,
            row.amount.to_fixed(2, Rounding::half_even),
            std::move(notes)};
}

std::filesystem::path export_csv(const std::filesystem::path& path, std::span<const ReportRow> report_rows) {
    create_parent_folders(path);
    OutputFile file(path);

    std::string record = "\xEF\xBB\xBF";
    const auto end_record = [&] {
        record += "\r\n";
        file.write(record);
        record.clear();
    };
    for (std::size_t i = 0; i < REPORT_COLUMNS.size(); ++i) {
        if (i > 0) record.push_back(',');
        append_csv_field(record, REPORT_COLUMNS[i]);
    }
    end_record();

    for (const ReportRow& row : report_rows) {
        const auto fields = csv_fields(row);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) record.push_back(',');
            append_csv_field(record, fields[i]);
        }
        end_record();
    }
    file.close();
    return path;
}

}  // namespace quorvin
