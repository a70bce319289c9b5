// Tests of the CSV export: exact bytes, quoting, numbers, a standard reader, and file-system failures.
#include "exports/csv_export.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include "file_size_limit.h"
#endif
#include "support/test_support.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using quorvin::testing::read_file;
using quorvin::testing::TempDir;

// Shorthand so cases can write exact decimals as text; value() assumes the literal parses, and
// every literal in this file does.
Decimal dec(const char* text) {
    return Decimal::from_string(text).value();
}

// A detailed row carrying each awkward case: a comma in the project forces quoting, the notes hold
// a double quote and a line feed, and 0.125 hours tests rounding to two places (0.125 gives 0.12).
ReportRow detailed_row() {
    ReportRow row;
    row.date = "2024-05-06";
    row.project = "Acme, Ltd";
    row.reference = "PO-17";
    row.category = "Development";
    row.billable = true;
    row.hours = dec("0.125");
    row.currency = "USD";
    row.amount = dec("12.50");
    row.notes = "Call with \"Ann\"\nfollow-up";
    return row;
}

// Grouped rows leave date, reference and category empty, so their record starts ",Acme,,,"; the
// semicolon in the notes does not cause quoting.
ReportRow grouped_row() {
    ReportRow row;
    row.project = "Acme";
    row.billable = true;
    row.hours = dec("1.5");
    row.currency = "USD";
    row.amount = dec("112.50");
    row.notes = "3 entries; 1.50 billable hours";
    return row;
}

// The path's parent folders do not exist yet, so the export must create them. Records end in CR LF
// after a byte-order mark. In the third row, spaces, tab, semicolon and non-ASCII text stay
// unquoted, and the empty currency gives an empty field. reconstructed has no column, so it
// changes nothing in the record. Hours round with ties to the even digit: 0.375 gives 0.38.
TEST(CsvExportTest, WritesBomHeaderAndRecordsExactly) {
    TempDir dir;
    const fs::path path = dir / "nested" / "deeper" / "report.csv";
    ReportRow other = detailed_row();
    other.project = "Caf\u00e9 \u2713";
    other.reference = " padded ";
    other.category = "a;b\tc";
    other.billable = false;
    other.hours = dec("0.375");
    other.currency = "";
    other.amount = dec("0.00");
    // The line feed becomes a space but the CR stays, so this field is still quoted: "cr\r lf".
    other.notes = "cr\r\nlf";
    other.reconstructed = true;
    const std::vector<ReportRow> rows = {detailed_row(), grouped_row(), other};

    // export_csv returns the path it wrote.
    EXPECT_EQ(export_csv(path, rows), path);
    EXPECT_EQ(read_file(path),
              "\xEF\xBB\xBF"
              "Date,Project,Reference,Category,Billable,Hours,Currency,Amount,Notes\r\n"
              "2024-05-06,\"Acme, Ltd\",PO-17,Development,Yes,0.12,USD,12.50,\"Call with \"\"Ann\"\" "
              "follow-up\"\r\n"
              ",Acme,,,Yes,1.50,USD,112.50,3 entries; 1.50 billable hours\r\n"
              "2024-05-06,Caf\u00e9 \u2713, padded ,a;b\tc,No,0.38,,0.00,\"cr\r lf\"\r\n");
}

TEST(CsvExportTest, EmptyReportIsBomAndHeaderOnly) {
    TempDir dir;
    const fs::path path = dir / "empty.csv";
    // No rows still yields the byte-order mark and header line, never an empty file.
    export_csv(path, {});
    EXPECT_EQ(read_file(path),
              "\xEF\xBB\xBF"
              "Date,Project,Reference,Category,Billable,Hours,Currency,Amount,Notes\r\n");
}

// A field is quoted only for a comma, double quote, CR or LF, and inner quotes are doubled. A lone
// quote therefore becomes four: opening, doubled, closing. An empty field stays empty rather than
// becoming two quotes.
TEST(CsvFieldTest, QuotesExactlyWhenNeeded) {
    const struct {
        std::string field;
        std::string written;
    } cases[] = {
        {"", ""},
        {"PO-17", "PO-17"},
        {"Acme, Ltd", "\"Acme, Ltd\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"a\rb", "\"a\rb\""},
        {"a\nb", "\"a\nb\""},
        {"  spaced\t;'x' ", "  spaced\t;'x' "},
        {"\u00e9\u2713", "\u00e9\u2713"},
    };
    for (const auto& c : cases) {
        std::string record;
        // append_csv_field appends to the record, so each case starts from an empty string to see
        // only its own output.
        append_csv_field(record, c.field);
        EXPECT_EQ(record, c.written) << c.field;
    }
}

// A default row gives empty text fields and "No". The record is therefore four empty fields, No,
// hours, empty currency, amount, and empty notes. Only hours and amount vary: both always show two
// decimals, ties go to the even digit (12345.675 gives 12345.68), and 1234567.89 gets no thousands
// separators.
TEST(CsvRecordTest, NumbersHaveTwoDecimalsWithoutSeparators) {
    const struct {
        const char* hours;
        const char* amount;
        const char* numbers;
    } cases[] = {
        {"0.125", "0.00", "0.12,,0.00"},
        {"0.375", "1.05", "0.38,,1.05"},
        {"0.0002777777777777777777777777778", "0.01", "0.00,,0.01"},
        {"1.000555555555555555555555556", "90.05", "1.00,,90.05"},
        {"12345.675", "1234567.89", "12345.68,,1234567.89"},
        {"2", "0", "2.00,,0.00"},
    };
    for (const auto& c : cases) {
        ReportRow row;
        row.hours = dec(c.hours);
        row.amount = dec(c.amount);
        std::string record;
        append_csv_record(record, row);
        EXPECT_EQ(record, std::string(",,,,No,") + c.numbers + ",\r\n") << c.hours;
    }
}

// Line feeds in notes become spaces before the quoting rule is applied.
TEST(CsvRecordTest, NotesLoseLineFeedsOnly) {
    const struct {
        std::string notes;
        std::string written;
    } cases[] = {
        {"line one\nline two", "line one line two"},
        {"\n\n", "  "},
        {"cr\r\nlf", "\"cr\r lf\""},
        {"Call with \"Ann\"\nfollow-up", "\"Call with \"\"Ann\"\" follow-up\""},
        {"a, b", "\"a, b\""},
    };
    for (const auto& c : cases) {
        ReportRow row;
        row.notes = c.notes;
        std::string record;
        append_csv_record(record, row);
        EXPECT_EQ(record, ",,,,No,0.00,,0.00," + c.written + "\r\n") << c.notes;
    }
}

#ifndef _WIN32  // Python's csv reader, a Linux program here
TEST(CsvExportTest, StandardReaderSeesNineColumnsAfterTheBom) {
    // Skips when python3 or its csv module is unavailable; the exit status of the one-line import
    // tells which.
    if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is missing";
    TempDir dir;
    const fs::path path = dir / "read.csv";
    ReportRow odd = detailed_row();
    // Comma, quotes, CR LF and a trailing LF in one field. After the LFs become spaces, the reader
    // must still see one field with a CR inside it.
    odd.notes = "comma, \"quote\"\r\nand more\n";
    // A four-byte UTF-8 character, to check that multi-byte text survives the reader.
    odd.project = "\xF0\x9F\x98\x80 emoji";
    export_csv(path, std::vector<ReportRow>{detailed_row(), grouped_row(), odd});

    const fs::path script = dir / "read.py";
    // The script first checks that the byte-order mark appears exactly once and at the start.
    // utf-8-sig strips the mark so the first header reads "Date", and newline='' keeps CRs inside
    // quoted fields. Each record prints as its field count and its fields joined by '|', with CR
    // shown as <CR>.
    quorvin::testing::write_file(
        script,
        "import csv, sys\n"
        "raw = open(sys.argv[1], 'rb').read()\n"
        "assert raw.startswith(b'\\xef\\xbb\\xbf') and raw.count(b'\\xef\\xbb\\xbf') == 1\n"
        "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
        "    for record in csv.reader(f):\n"
        "        print(len(record), '|'.join(record).replace('\\r', '<CR>'))\n");
    // Starts at a non-zero value, so the status check passes only if it is overwritten with
    // success.
    int status = -1;
    const std::string output =
        quorvin::testing::run_command("python3 " + quorvin::testing::shell_quote(script.string()) + " " +
                                          quorvin::testing::shell_quote(path.string()),
                                      &status);
    EXPECT_EQ(status, 0) << output;
    // Every record, header included, must come back as exactly nine fields.
    EXPECT_EQ(output,
              "9 Date|Project|Reference|Category|Billable|Hours|Currency|Amount|Notes\n"
              "9 2024-05-06|Acme, Ltd|PO-17|Development|Yes|0.12|USD|12.50|Call with \"Ann\" follow-up\n"
              "9 |Acme|||Yes|1.50|USD|112.50|3 entries; 1.50 billable hours\n"
              "9 2024-05-06|\xF0\x9F\x98\x80 emoji|PO-17|Development|Yes|0.12|USD|12.50|"
              "comma, \"quote\"<CR> and more \n");
}
#endif

TEST(CsvExportTest, ReplacesAnExistingFile) {
    TempDir dir;
    const fs::path path = dir / "old.csv";
    // 10000 bytes of 'x' is far longer than the new export. None of the exported text contains an
    // 'x', so any 'x' left would mean the old file was overwritten only in part.
    quorvin::testing::write_file(path, std::string(10000, 'x'));
    export_csv(path, std::vector<ReportRow>{grouped_row()});
    // Offset 3 skips the three-byte byte-order mark.
    EXPECT_EQ(read_file(path).substr(3, 5), "Date,");
    EXPECT_EQ(read_file(path).find('x'), std::string::npos);
}

// Failures are the file system's errors, carrying the system's text and the path.
TEST(CsvExportTest, FailuresCarryTheSystemErrorAndThePath) {
    TempDir dir;
    const fs::path blocker = dir / "blocker";
    quorvin::testing::write_file(blocker, "keep");
    const fs::path folder = dir / "folder.csv";
    fs::create_directory(folder);

    // blocker is a file, so creating blocker/sub fails with ENOTDIR. folder.csv is a directory, so
    // it cannot be opened as a file. /dev/full accepts an open but fails every write with ENOSPC.
    const struct {
        const char* rule;
        fs::path path;
        std::errc error;
    } cases[] = {
        {"folder cannot be created", blocker / "sub" / "r.csv", std::errc::not_a_directory},
        {"cannot open a folder", folder, std::errc::is_a_directory},
        {"full device", "/dev/full", std::errc::no_space_on_device},
    };
    for (const auto& c : cases) {
        // Platforms without /dev/full skip that case only.
        if (c.path == "/dev/full" && !fs::exists("/dev/full")) continue;
        try {
            export_csv(c.path, std::vector<ReportRow>(50, grouped_row()));
            // Reached only when the export did not throw.
            ADD_FAILURE() << c.rule;
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.code(), std::make_error_code(c.error)) << c.rule;
            // what() must contain the system's message for the code and the failing path, not just
            // the code.
            EXPECT_NE(std::string(error.what()).find(std::make_error_code(c.error).message()),
                      std::string::npos)
                << error.what();
            EXPECT_NE(std::string(error.what()).find(error.path1().string()), std::string::npos);
        }
    }
    // The failed folder creation must not have replaced or truncated the file that blocked it.
    EXPECT_EQ(read_file(blocker), "keep");
}

#ifndef _WIN32  // a limit on file sizes (setrlimit) is POSIX
// A write that fails half-way leaves the earlier file as it was and no partial file beside it.
TEST(CsvExportTest, AFailedWriteLeavesTheEarlierFileAndNoPartialOne) {
    TempDir dir;
    const fs::path path = dir / "report.csv";
    quorvin::testing::write_file(path, "an earlier export");
    try {
        // The limit lives inside the try, so it is lifted during unwinding before the file is read
        // back. The 1000 rows run to tens of kilobytes, far past 4096.
        const quorvin::testing::FileSizeLimit limit(4096);
        export_csv(path, std::vector<ReportRow>(1000, detailed_row()));
        ADD_FAILURE() << "the export went through";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.code(), std::make_error_code(std::errc::file_too_large));
        // The error names the requested path, not any other file the export may have used.
        EXPECT_EQ(error.path1(), path);
    }
    EXPECT_EQ(read_file(path), "an earlier export");
    // Only report.csv remains in the folder, so no partial file was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 1);
}
#endif

// A link at the path is replaced by the export, never written through: the file it points to, outside
// the folder, stays as it was, and a dangling link creates nothing where it points.
TEST(CsvExportTest, ReplacesALinkInsteadOfWritingThroughIt) {
    TempDir dir;
    // Two sibling folders: Exports holds the links, and outside holds the files they point to.
    fs::create_directories(dir / "outside");
    fs::create_directories(dir / "Exports");
    quorvin::testing::write_file(dir / "outside" / "keep.txt", "someone else's file");
    fs::create_symlink(dir / "outside" / "keep.txt", dir / "Exports" / "linked.csv");
    fs::create_symlink(dir / "outside" / "missing.csv", dir / "Exports" / "dangling.csv");
    for (const char* name : {"linked.csv", "dangling.csv"}) {
        export_csv(dir / "Exports" / name, std::vector<ReportRow>{grouped_row()});
        // After each export the name must be a regular file, not a link, for both a link to an
        // existing file and a dangling one.
        EXPECT_FALSE(fs::is_symlink(dir / "Exports" / name)) << name;
        EXPECT_EQ(read_file(dir / "Exports" / name).substr(3, 5), "Date,") << name;
    }
    EXPECT_EQ(read_file(dir / "outside" / "keep.txt"), "someone else's file");
    EXPECT_FALSE(fs::exists(dir / "outside" / "missing.csv"));
}

}  // namespace
}  // namespace quorvin
