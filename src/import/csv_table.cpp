// CSV text split into records and fields, as web trackers and spreadsheets write it.
#include "import/csv_table.h"

#include <array>

#include <fmt/format.h>

#include "exports/utf8.h"
#include "import/import_file.h"

namespace quorvin {

namespace {

// The delimiter that occurs most often outside quotes in the first record; comma when none does.
char detect_delimiter(std::string_view text) {
    // Order sets the tie-break: a count must be strictly larger to win, so comma beats semicolon
    // beats tab on equal counts, and with no candidate found the comma at index 0 stays.
    constexpr std::array<char, 3> CANDIDATES = {',', ';', '\t'};
    std::array<std::size_t, 3> counts{};
    bool quoted = false;
    for (char c : text) {
        // Each quote flips the state, so a doubled quote inside a quoted field flips twice and
        // leaves it quoted; delimiters inside quotes are not counted.
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        // Only the first record is scanned; a line break inside quotes does not end it.
        if (c == '\n' || c == '\r') break;
        for (std::size_t i = 0; i < CANDIDATES.size(); ++i) {
            if (c == CANDIDATES[i]) ++counts[i];
        }
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < CANDIDATES.size(); ++i) {
        if (counts[i] > counts[best]) best = i;
    }
    return CANDIDATES[best];
}

// An empty line yields one empty cell and is dropped; a line holding only a delimiter yields two
// empty cells and is kept.
bool blank(const std::vector<std::string>& cells) {
    return cells.size() == 1 && cells[0].empty();
}

}  // namespace

CsvTable parse_csv(std::string_view text) {
    // The byte-order mark is dropped before the UTF-8 check and before delimiter detection.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!is_valid_utf8(text)) throw ImportFileError("The file is not UTF-8 text.");
    CsvTable table;
    table.delimiter = detect_delimiter(text);

    std::vector<CsvRow> records;
    CsvRow record{1, {}};
    std::string field;
    std::size_t line = 1;
    std::size_t quote_line = 0;
    bool quoted = false;
    bool any = false;  // whether the current record has begun
    // The moved-from string is cleared so the next field starts empty.
    const auto end_field = [&] {
        record.cells.push_back(std::move(field));
        field.clear();
    };
    const auto end_record = [&] {
        end_field();
        if (!blank(record.cells)) records.push_back(std::move(record));
        // The next record takes the line counter as it stands after the break was counted.
        record = CsvRow{line, {}};
        any = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote inside quotes is one literal quote; the second is skipped.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field.push_back('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                // CR LF counts once, at its LF, so records after a field spanning several lines
                // keep their physical line numbers.
                if (c == '\n' || (c == '\r' && !(i + 1 < text.size() && text[i + 1] == '\n'))) ++line;
                field.push_back(c);
            }
            continue;
        }
        // A quote opens quoting only at a field's start; elsewhere it is kept as text, and
        // characters after a closing quote join the same field.
        if (c == '"' && field.empty()) {
            quoted = true;
            quote_line = line;
            any = true;
        } else if (c == table.delimiter) {
            end_field();
            any = true;
        } else if (c == '\r' || c == '\n') {
            // CR LF is taken as a single break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++line;
            end_record();
        } else {
            field.push_back(c);
            any = true;
        }
    }
    if (quoted) {
        throw ImportFileError(
            fmt::format("The quoted field that begins on line {} is never closed.", quote_line));
    }
    // Flushes a last record that has no trailing line break; text ending in a break leaves nothing
    // pending here.
    if (any || !field.empty()) end_record();
    // Raised also for text holding only blank lines.
    if (records.empty()) throw ImportFileError("The file holds no CSV header row.");
    // The first kept record is the header; the remaining rows keep their own line numbers.
    table.header = std::move(records.front().cells);
    records.erase(records.begin());
    table.rows = std::move(records);
    return table;
}

}  // namespace quorvin
