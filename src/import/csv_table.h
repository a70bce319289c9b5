// CSV text split into records and fields, as web trackers and spreadsheets write it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin {

struct CsvRow {
    std::size_t line = 0;  // the line the record begins on, counted from 1
    std::vector<std::string> cells;
};

struct CsvTable {
    char delimiter = ',';
    std::vector<std::string> header;
    std::vector<CsvRow> rows;  // records after the header; blank lines are left out
};

// Splits CSV text (RFC 4180: fields in double quotes may hold delimiters, line breaks and doubled
// quotes; records end with CR LF, LF or CR). A leading byte-order mark is dropped. The delimiter is
// the one of comma, semicolon and tab that occurs most often outside quotes in the header record.
// Throws ImportFileError when the text is empty, is not UTF-8, or a quoted field is never closed.
CsvTable parse_csv(std::string_view text);

}  // namespace quorvin
