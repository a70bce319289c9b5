// Tests of the PDF report layout: exact content streams, pagination, totals, and the file read by real tools.
#include "exports/pdf_report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "exports/pdf_writer.h"
#ifndef _WIN32
#include "file_size_limit.h"
#endif
#include "support/test_support.h"

namespace quorvin {
namespace {

namespace fs = std::filesystem;
using quorvin::testing::read_file;
using quorvin::testing::TempDir;

// Shorthand for exact decimals; every literal used here parses.
Decimal dec(const char* text) {
    return Decimal::from_string(text).value();
}

// Rows share a fixed date and the "General" category, are billable unless told otherwise, and
// leave reference and notes empty.
ReportRow make_row(std::string project, const char* hours, std::string currency, const char* amount,
                   bool billable = true) {
    ReportRow row;
    row.date = "2024-05-06";
    row.project = std::move(project);
    row.category = "General";
    row.billable = billable;
    row.hours = dec(hours);
    row.currency = std::move(currency);
    row.amount = dec(amount);
    return row;
}

// Splits at each line feed. Page streams end with "Q\n", so the last element is "Q" and no empty
// line follows it.
std::vector<std::string> lines_of(const std::string& stream) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < stream.size()) {
        const std::size_t end = stream.find('\n', start);
        lines.push_back(stream.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Resumes the search one byte past each match, so overlapping matches are counted too.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Page header common to every page: a white fill of the 792 by 612 page, a dark band from y 548 to
// the top, the two brand lines, and the title at the right. The final colour sets the dark body
// text colour.
const char* const HEAD =
    "q\n"
    "1 1 1 rg 0 0 792 612 re f\n"
    "0.08 0.16 0.24 rg 0 548 792 64 re f\n"
    "1 1 1 rg\n"
    "BT /F2 17.0 Tf 30.0 582.0 Td (Quorvin Time Tracker) Tj ET\n"
    "0.74 0.82 0.88 rg\n"
    "BT /F1 8.0 Tf 30.0 562.0 Td (Created by Quorvin Software) Tj ET\n"
    "1 1 1 rg\n"
    "BT /F2 13.0 Tf 685.0 580.0 Td (Time Report) Tj ET\n"
    "0.10 0.13 0.16 rg\n";

// Column headings on a grey bar from y 486 to 510, at baseline 500. Their x positions (28 to 573)
// are the same ones the row cells use.
const char* const HEADINGS =
    "0.88 0.91 0.93 rg 24 486 744 24 re f\n"
    "0.10 0.13 0.16 rg\n"
    "BT /F2 7.5 Tf 28.0 500.0 Td (Date) Tj ET\n"
    "BT /F2 7.5 Tf 86.0 500.0 Td (Project) Tj ET\n"
    "BT /F2 7.5 Tf 236.0 500.0 Td (Reference) Tj ET\n"
    "BT /F2 7.5 Tf 331.0 500.0 Td (Category) Tj ET\n"
    "BT /F2 7.5 Tf 423.0 500.0 Td (Bill.) Tj ET\n"
    "BT /F2 7.5 Tf 470.0 500.0 Td (Hours) Tj ET\n"
    "BT /F2 7.5 Tf 518.0 500.0 Td (Amount) Tj ET\n"
    "BT /F2 7.5 Tf 573.0 500.0 Td (Notes) Tj ET\n";

TEST(PdfReportStreamTest, PageIsExactLineByLine) {
    // A 38-character project is cut to "Acme Corporation...". The parentheses in the reference are
    // escaped.
    ReportRow first = make_row("Acme Corporation International Limited", "0.125", "USD", "45.03");
    first.reference = "Acme (UK)";
    first.category = "Development";
    first.notes = "Call with \"Ann\"\nfollow-up";
    // An empty currency makes the amount cell a bare "0.00". An empty date and category give empty
    // text commands, not missing ones.
    ReportRow second = make_row("Beta", "0.5", "", "0.00", false);
    second.date = "";
    second.category = "";
    // é becomes a single byte. The check mark and the four-byte character each become '?', the
    // parentheses are escaped, and the backslash is doubled.
    second.notes = "caf\u00e9 \u2713 (done) \\ \U0001F600";

    const auto streams =
        report_page_streams(std::vector<ReportRow>{first, second}, "Time Report", "", "2024-05-06 14:03");
    ASSERT_EQ(streams.size(), 1u);
    // Rows step down 17 points from baseline 473. The second row has a stripe starting 7 points
    // below its baseline (456 - 7 = 449). Total hours: 0.125 + 0.5 = 0.625, which rounds to even
    // as 0.62. The currency-less row is left out of the amount total.
    EXPECT_EQ(streams[0], std::string(HEAD) +
                              "BT /F1 9.0 Tf 30.0 526.0 Td (All selected time entries) Tj ET\n"
                              "BT /F1 8.0 Tf 615.0 526.0 Td (Generated 2024-05-06 14:03) Tj ET\n" +
                              HEADINGS +
                              "0.10 0.13 0.16 rg\n"
                              "BT /F1 7.0 Tf 28.0 473.0 Td (2024-05-06) Tj ET\n"
                              "BT /F1 7.0 Tf 86.0 473.0 Td (Acme Corporation...) Tj ET\n"
                              "BT /F1 7.0 Tf 236.0 473.0 Td (Acme \\(UK\\)) Tj ET\n"
                              "BT /F1 7.0 Tf 331.0 473.0 Td (Development) Tj ET\n"
                              "BT /F1 7.0 Tf 423.0 473.0 Td (Yes) Tj ET\n"
                              "BT /F1 7.0 Tf 470.0 473.0 Td (0.12) Tj ET\n"
                              "BT /F1 7.0 Tf 518.0 473.0 Td (USD 45.03) Tj ET\n"
                              "BT /F1 7.0 Tf 573.0 473.0 Td (Call with \"Ann\" follow-up) Tj ET\n"
                              "0.96 0.97 0.98 rg 24 449.0 744 17 re f\n"
                              "0.10 0.13 0.16 rg\n"
                              "BT /F1 7.0 Tf 28.0 456.0 Td () Tj ET\n"
                              "BT /F1 7.0 Tf 86.0 456.0 Td (Beta) Tj ET\n"
                              "BT /F1 7.0 Tf 236.0 456.0 Td () Tj ET\n"
                              "BT /F1 7.0 Tf 331.0 456.0 Td () Tj ET\n"
                              "BT /F1 7.0 Tf 423.0 456.0 Td (No) Tj ET\n"
                              "BT /F1 7.0 Tf 470.0 456.0 Td (0.50) Tj ET\n"
                              "BT /F1 7.0 Tf 518.0 456.0 Td (0.00) Tj ET\n"
                              "BT /F1 7.0 Tf 573.0 456.0 Td (caf\xe9 ? \\(done\\) \\\\ ?) Tj ET\n"
                              "0.88 0.91 0.93 rg 24 31 744 35 re f\n"
                              "0.08 0.16 0.24 rg\n"
                              "BT /F2 10.0 Tf 30.0 51.0 Td (Total hours: 0.62) Tj ET\n"
                              "BT /F2 10.0 Tf 190.0 51.0 Td (Total amount: USD 45.03) Tj ET\n"
                              "BT /F1 8.0 Tf 682.0 51.0 Td (Page 1 of 1) Tj ET\n"
                              "Q\n");
}

TEST(PdfReportStreamTest, EmptyReportIsOnePageWithoutRows) {
    // No rows still gives one page, with headings, zero totals and "Page 1 of 1".
    const auto streams = report_page_streams({}, "Time Report", "Project: Acme", "2024-01-02 03:04");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0], std::string(HEAD) +
                              "BT /F1 9.0 Tf 30.0 526.0 Td (Project: Acme) Tj ET\n"
                              "BT /F1 8.0 Tf 615.0 526.0 Td (Generated 2024-01-02 03:04) Tj ET\n" +
                              HEADINGS +
                              "0.88 0.91 0.93 rg 24 31 744 35 re f\n"
                              "0.08 0.16 0.24 rg\n"
                              "BT /F2 10.0 Tf 30.0 51.0 Td (Total hours: 0.00) Tj ET\n"
                              "BT /F2 10.0 Tf 190.0 51.0 Td (Total amount: 0.00) Tj ET\n"
                              "BT /F1 8.0 Tf 682.0 51.0 Td (Page 1 of 1) Tj ET\n"
                              "Q\n");
}

// A full page holds 24 rows, so that the last one ends above the footer band (y 31 to 66) rather than
// under it; the page count follows.
TEST(PdfReportStreamTest, PagesHoldTwentyFourRowsWithStripesOnEverySecondRow) {
    // Expected row count per page. 25 rows need a second page holding one row, and 72 rows fill
    // exactly three pages.
    const struct {
        std::size_t rows;
        std::vector<std::size_t> rows_per_page;
    } cases[] = {{24, {24}}, {25, {24, 1}}, {49, {24, 24, 1}}, {72, {24, 24, 24}}};
    for (const auto& c : cases) {
        std::vector<ReportRow> rows;
        for (std::size_t i = 0; i < c.rows; ++i)
            rows.push_back(make_row("P" + std::to_string(i), "1", "USD", "1.00"));
        const auto streams = report_page_streams(rows, "Time Report", "", "2024-05-06 14:03");
        ASSERT_EQ(streams.size(), c.rows_per_page.size()) << c.rows;
        std::size_t next_row = 0;
        for (std::size_t page = 0; page < streams.size(); ++page) {
            SCOPED_TRACE(std::to_string(c.rows) + " rows, page " + std::to_string(page + 1));
            const std::string& s = streams[page];
            const std::size_t count = c.rows_per_page[page];
            EXPECT_EQ(count_of(s, "Td (2024-05-06)"), count);
            // Rows at odd positions within a page are striped, so 24 rows give 12 stripes and a
            // single row gives none.
            EXPECT_EQ(count_of(s, "0.96 0.97 0.98 rg"), count / 2);
            // Row i of the page sits at 473 - 17 i; the first row of every page is unstriped.
            EXPECT_NE(s.find("BT /F1 7.0 Tf 86.0 473.0 Td (P" + std::to_string(next_row) + ")"),
                      std::string::npos);
            // A stripe at 466 would belong to the first row of the page.
            EXPECT_EQ(s.find("24 466.0 744 17 re f"), std::string::npos);
            // A full page's last row, index 23, sits at 473 - 17 × 23 = 82 with its stripe at 75.
            // A 25th row would fall to 65, inside the footer band.
            if (count == 24) {
                EXPECT_NE(
                    s.find("0.96 0.97 0.98 rg 24 75.0 744 17 re f\n0.10 0.13 0.16 rg\nBT /F1 7.0 Tf 28.0 "
                           "82.0 Td (2024-05-06) Tj ET\nBT /F1 7.0 Tf 86.0 82.0 Td (P" +
                           std::to_string(next_row + 23) + ")"),
                    std::string::npos);
            }
            // Every cell's descenders (a fifth of the 7-point size below the baseline) and every stripe
            // end above the footer band.
            const std::regex cell_or_stripe(
                "(BT /F1 7\\.0 Tf [0-9.]+ ([0-9.]+) Td)|(rg 24 ([0-9.]+) 744 17 re f)");
            for (auto it = std::sregex_iterator(s.begin(), s.end(), cell_or_stripe);
                 it != std::sregex_iterator(); ++it) {
                // A cell's bottom is its baseline minus 1.4 points, so the lowest, at 82, reaches
                // 80.6. A stripe's bottom is its y as written.
                const double bottom =
                    (*it)[2].matched ? std::stod((*it)[2].str()) - 7.0 / 5 : std::stod((*it)[4].str());
                EXPECT_GT(bottom, 66.0) << it->str();
            }
            EXPECT_NE(
                s.find("(Page " + std::to_string(page + 1) + " of " + std::to_string(streams.size()) + ")"),
                std::string::npos);
            // Each row is one hour and 1.00 USD, and every page repeats the whole report's totals,
            // not the totals of that page.
            EXPECT_NE(s.find("(Total hours: " + std::to_string(c.rows) + ".00)"), std::string::npos);
            EXPECT_NE(s.find("(Total amount: USD " + std::to_string(c.rows) + ".00)"), std::string::npos);
            EXPECT_NE(s.find("(Generated 2024-05-06 14:03)"), std::string::npos);
            next_row += count;
        }
    }
}

// The title is right-aligned as x = 762 - 7 × characters. "Time Report" has 11 characters, giving
// 685. The 15-character mixed title gives 657, so characters are counted, not UTF-8 bytes. 109
// characters give -1, and x is not clamped.
TEST(PdfReportStreamTest, TitleIsPlacedBySevenPointsPerCharacter) {
    const struct {
        std::string title;
        std::string command;
    } cases[] = {
        {"Time Report", "BT /F2 13.0 Tf 685.0 580.0 Td (Time Report) Tj ET\n"},
        {"", "BT /F2 13.0 Tf 762.0 580.0 Td () Tj ET\n"},
        {"\u00dcbersicht \u20ac (\u2713)",
         "BT /F2 13.0 Tf 657.0 580.0 Td (\xdc"
         "bersicht \x80 \\(?\\)) Tj ET\n"},
        {std::string(109, 'T'), "BT /F2 13.0 Tf -1.0 580.0 Td (" + std::string(109, 'T') + ") Tj ET\n"},
    };
    for (const auto& c : cases) {
        const auto streams = report_page_streams({}, c.title, "", "2024-05-06 14:03");
        // Searching between the white fill and the body colour checks that the title sits exactly
        // in that place in the header.
        EXPECT_NE(streams[0].find("1 1 1 rg\n" + c.command + "0.10 0.13 0.16 rg\n"), std::string::npos)
            << c.title;
    }
}

// Amounts are added per currency and listed in byte order, so "EUR" < "USD" < "usd" and the two
// spellings stay apart. A non-billable row still lists its currency with 0.00. Rows with an empty
// currency are left out, and when nothing is left the summary is "0.00".
TEST(PdfReportTotalsTest, AmountSummaryAddsRoundedAmountsPerCurrency) {
    const struct {
        const char* rule;
        std::vector<ReportRow> rows;
        std::string summary;
    } cases[] = {
        {"no rows", {}, "0.00"},
        {"non-billable currency still listed",
         {make_row("a", "1", "USD", "45.03"), make_row("b", "1", "USD", "45.03"),
          make_row("c", "1", "EUR", "0.00", false)},
         "EUR 0.00, USD 90.06"},
        {"code point order, no grouping",
         {make_row("a", "1", "USD", "405.27"), make_row("b", "1", "EUR", "12.00"),
          make_row("c", "1", "usd", "1234567.00")},
         "EUR 12.00, USD 405.27, usd 1234567.00"},
        {"empty currency left out",
         {make_row("a", "1", "", "5.00"), make_row("b", "1", "ZAR", "3.00")},
         "ZAR 3.00"},
        {"only empty currencies", {make_row("a", "1", "", "5.00")}, "0.00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(amount_summary(c.rows), c.summary) << c.rule;
}

TEST(PdfReportTotalsTest, TotalHoursAddTheHeldQuotients) {
    // 18 rows of one second each add to just over 0.005; one row of 18 seconds is exactly 0.005.
    std::vector<ReportRow> seconds(18, make_row("a", "0.0002777777777777777777777777778", "USD", "0.00"));
    // The stamp is printed as given, so any text will do here.
    const auto detailed = report_page_streams(seconds, "Time Report", "", "x");
    EXPECT_NE(detailed[0].find("(Total hours: 0.01)"), std::string::npos);
    const auto grouped = report_page_streams(std::vector<ReportRow>{make_row("a", "0.005", "USD", "0.00")},
                                             "Time Report", "", "x");
    // Exactly 0.005 is a tie and rounds to the even digit, giving 0.00.
    EXPECT_NE(grouped[0].find("(Total hours: 0.00)"), std::string::npos);
}

TEST(PdfReportCellTest, CellsAreShortenedToTheirColumnsBeforeEscaping) {
    // Each cell is cut to fit its column before escaping. A cut keeps the start and adds "...".
    // The escaped reference grows longer but is not cut again. The category has its inner
    // whitespace collapsed and its ends trimmed. Hours of 10000.00 keep only the ellipsis.
    ReportRow row = make_row("AbcdefghijklmnopqrstuvwxyzABC", "10000", "USD", "123456.78");
    row.date = "2024-05-06-extra";
    row.reference = "Acme (UK) \\ x";
    row.category = "  many    spaces\there ";
    row.notes = "one two three four five six seven eight nine ten eleven";
    const auto streams = report_page_streams(std::vector<ReportRow>{row}, "Time Report", "", "x");
    const auto lines = lines_of(streams[0]);
    // These are the eight row cells. The last six lines of the stream are the footer band, its
    // colour, two totals, the page label and "Q".
    const std::vector<std::string> cells(lines.end() - 14, lines.end() - 6);
    EXPECT_EQ(cells,
              (std::vector<std::string>{
                  "BT /F1 7.0 Tf 28.0 473.0 Td (2024-05...) Tj ET",
                  "BT /F1 7.0 Tf 86.0 473.0 Td (Abcdefghijklmnopqrstuvwxy...) Tj ET",
                  "BT /F1 7.0 Tf 236.0 473.0 Td (Acme \\(UK\\) \\\\ x) Tj ET",
                  "BT /F1 7.0 Tf 331.0 473.0 Td (many spaces here) Tj ET",
                  "BT /F1 7.0 Tf 423.0 473.0 Td (Yes) Tj ET",
                  "BT /F1 7.0 Tf 470.0 473.0 Td (...) Tj ET",
                  "BT /F1 7.0 Tf 518.0 473.0 Td (USD...) Tj ET",
                  "BT /F1 7.0 Tf 573.0 473.0 Td (one two three four five six seven eight nine...) Tj ET",
              }));
}

// Every command the fast row writer produces must be what _text_cmd gives for the same values.
TEST(PdfReportCellTest, RowCommandsMatchTheTextCommand) {
    ReportRow row = make_row("Caf\u00e9 (x)", "1.5", "EUR", "7.25");
    row.notes = "\u2713 done";
    // The three identical rows sit at slots 0 to 2, baselines 473, 456 and 439.
    const auto streams = report_page_streams(std::vector<ReportRow>(3, row), "T", "", "x");
    const double xs[] = {28, 86, 236, 331, 423, 470, 518, 573};
    // Texts are given raw, since _text_cmd applies the escaping and encoding itself. The empty
    // reference still yields a command, and 1.5 hours print as "1.50".
    const char* texts[] = {"2024-05-06", "Caf\u00e9 (x)", "",         "General",
                           "Yes",        "1.50",          "EUR 7.25", "\u2713 done"};
    for (int slot = 0; slot < 3; ++slot) {
        for (int c = 0; c < 8; ++c) {
            EXPECT_NE(streams[0].find(_text_cmd(xs[c], 473 - 17 * slot, texts[c], 7)), std::string::npos);
        }
    }
}

// Row by row, the document is byte for byte the one built from all rows at once: no rows, a page, a page
// and one row, and enough pages to fill more than one of the builder's chunks.
TEST(PdfReportBuilderTest, GivesTheDocumentOfAllRowsAtOnce) {
    const char* notes[] = {"", "Call with \"Ann\" (UK)\nfollow-up",
                           "one two three four five six seven eight nine ten eleven",
                           "\u00c9tude \u20ac \u4e2d"};
    // 25 and 26 rows cross a page boundary, and 14000 rows give hundreds of pages.
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{25}, std::size_t{26}, std::size_t{14000}}) {
        SCOPED_TRACE(count);
        std::vector<ReportRow> rows;
        for (std::size_t i = 0; i < count; ++i) {
            // The rows vary: the long project every third row, alternating one-second and
            // 1.125-hour entries, EUR every fifth row, billable on even rows, four kinds of notes,
            // and a parenthesised reference every seventh row.
            ReportRow row = make_row(i % 3 == 0 ? "Acme Corporation International Limited" : "Birch",
                                     i % 2 == 0 ? "1.125" : "0.0002777777777777777777777777778",
                                     i % 5 == 0 ? "EUR" : "USD", i % 2 == 0 ? "12.35" : "0.00", i % 2 == 0);
            row.notes = notes[i % 4];
            row.reference = i % 7 == 0 ? "PO-(17)" : "";
            rows.push_back(std::move(row));
        }
        const std::string expected = _build_pdf(report_page_streams(
            rows, "Time Report", "2024-05-01 to 2024-05-31 | Detailed view", "2024-06-01 09:30"));
        PdfReportBuilder builder("Time Report", "2024-05-01 to 2024-05-31 | Detailed view",
                                 "2024-06-01 09:30");
        for (const ReportRow& row : rows)
            builder.add(row);
        const std::string built = builder.finish();
        // Sizes are compared first, and equality goes through EXPECT_TRUE, so a mismatch on a
        // multi-megabyte document is reported without printing both strings.
        ASSERT_EQ(built.size(), expected.size());
        EXPECT_TRUE(built == expected);
    }
}

TEST(GenerationStampTest, IsLocalTimeToTheMinute) {
    // 23:59:59 UTC. Its seconds must be dropped, not rounded up into the next minute.
    const auto instant = std::chrono::sys_days{std::chrono::year{2024} / 5 / 6} + std::chrono::hours{23} +
                         std::chrono::minutes{59} + std::chrono::seconds{59};
    const struct {
        const char* zone;
        const char* stamp;
    } cases[] = {
        {"UTC0", "2024-05-06 23:59"}, {"IST-5:30", "2024-05-07 05:29"}, {"EST5", "2024-05-06 18:59"}};
    for (const auto& c : cases) {
        quorvin::testing::ScopedEnv tz("TZ", c.zone);
        // tzset makes the C library read the newly set TZ before the conversion.
        tzset();
        EXPECT_EQ(generation_stamp(instant), c.stamp) << c.zone;
    }
    // Reloads the zone from the environment as it stands once the last ScopedEnv is gone.
    tzset();
}

#ifndef _WIN32  // qpdf and poppler, Linux programs here
bool have(const char* tool) {
    // Uses the shell's "command -v", which exits 0 only when the tool is found.
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string run(const std::string& command, int* status) {
    // Merges stderr into the output so failures are shown in the test messages.
    return quorvin::testing::run_command(command + " 2>&1", status);
}
#endif

// Rows whose content tries everything a row can hold.
std::vector<ReportRow> awkward_rows(std::size_t count) {
    // Every third row has no currency, and even rows are billable. References carry parentheses
    // and a trailing backslash. Categories carry raw bytes and a four-byte character. Notes carry
    // symbols, 300 letters and an unbalanced parenthesis before a final backslash.
    std::vector<ReportRow> rows;
    for (std::size_t i = 0; i < count; ++i) {
        ReportRow row = make_row("Project " + std::to_string(i + 1), "1.25", i % 3 == 0 ? "" : "USD", "10.00",
                                 i % 2 == 0);
        row.reference = "Ref (" + std::to_string(i) + ") \\";
        row.category = "Cat\xff\xfe\U0001F600";
        row.notes = "Notes \u2713 \u20ac " + std::string(300, 'w') + " (unbalanced \\";
        // The first row keeps short plain notes, so its text can be searched for whole in the
        // extracted page.
        if (i == 0) row.notes = "Kickoff meeting notes";
        rows.push_back(std::move(row));
    }
    return rows;
}

#ifndef _WIN32  // qpdf and poppler, Linux programs here
TEST(PdfReportFileTest, RealReadersAcceptTheFile) {
    if (!have("qpdf") || !have("pdfinfo") || !have("pdftotext")) GTEST_SKIP() << "PDF tools are missing";
    TempDir dir;
    for (const std::size_t rows : {0u, 1u, 24u, 25u, 49u}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        const fs::path path = dir / "out" / ("report-" + std::to_string(rows) + ".pdf");
        // 24 rows fit on a page, so this computes ceiling(rows / 24) with at least one page: 25
        // rows give 2 and 49 give 3.
        const std::size_t pages = rows == 0 ? 1 : (rows + 23) / 24;
        // Called without a time, so the stamp is taken at export, and only "Generated " is checked
        // below.
        EXPECT_EQ(export_pdf(path, awkward_rows(rows), "Time Report", "Filters: all"), path);
        const std::string quoted = quorvin::testing::shell_quote(path.string());

        int status = -1;
        const std::string check = run("qpdf --check " + quoted, &status);
        EXPECT_EQ(status, 0) << check;
        EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;

        const std::string info = run("pdfinfo " + quoted, &status);
        EXPECT_EQ(status, 0) << info;
        EXPECT_TRUE(std::regex_search(info, std::regex("PDF version: +1\\.4\n"))) << info;
        EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +" + std::to_string(pages) + "\n"))) << info;
        EXPECT_TRUE(std::regex_search(info, std::regex("Page size: +792 x 612 pts"))) << info;

        const std::string text = run("pdftotext -layout " + quoted + " -", &status);
        EXPECT_EQ(status, 0) << text;
        for (const char* expected :
             {"Quorvin Time Tracker", "Created by Quorvin Software", "Time Report", "Filters: all",
              "Generated ", "Reference", "Category", "Bill.", "Notes", "Total hours:", "Total amount:"}) {
            EXPECT_NE(text.find(expected), std::string::npos) << expected;
        }
        EXPECT_NE(text.find("Page " + std::to_string(pages) + " of " + std::to_string(pages)),
                  std::string::npos);
        if (rows > 0) {
            EXPECT_NE(text.find("Kickoff meeting notes"), std::string::npos) << text;
            EXPECT_NE(text.find("Ref (0) \\"), std::string::npos) << text;
            EXPECT_NE(text.find("Project 1 "), std::string::npos);
        }
        if (rows > 1) {
            // Rows from index 1 on have the long notes. Their check mark comes out as '?', the
            // euro survives, and the cut adds "...".
            EXPECT_NE(text.find("Notes ? \u20ac..."),
                      std::string::npos);  // the euro sign has a byte, the check mark not
        }
    }
}
#endif

TEST(PdfReportFileTest, WritesExactlyTheBuiltDocumentAndReplacesAnOldFile) {
    TempDir dir;
    const fs::path path = dir / "a" / "b" / "report.pdf";
    fs::create_directories(path.parent_path());
    // A 100000-byte file of 'x' must be fully replaced, so the bytes must match exactly.
    quorvin::testing::write_file(path, std::string(100000, 'x'));
    const auto rows = awkward_rows(30);
    // Passing the same instant to the export and to generation_stamp makes the two documents agree
    // byte for byte.
    const auto when = std::chrono::system_clock::now();
    export_pdf(path, rows, "Custom", "Sub", when);
    EXPECT_EQ(read_file(path),
              _build_pdf(report_page_streams(rows, "Custom", "Sub", generation_stamp(when))));
}

// The error code of a file-system error thrown by `body`, or none.
template <typename Body>
std::error_code file_error(Body&& body) {
    // Any exception that is not a file-system error passes through unchanged.
    try {
        body();
    } catch (const fs::filesystem_error& error) {
        return error.code();
    }
    // A default error_code means the body finished without throwing.
    return {};
}

TEST(PdfReportFileTest, FailuresCarryTheSystemErrorAndLeaveFilesAlone) {
    TempDir dir;
    const fs::path blocker = dir / "blocker";
    quorvin::testing::write_file(blocker, "keep");
    const fs::path folder = dir / "folder.pdf";
    fs::create_directory(folder);
    const struct {
        const char* rule;
        fs::path path;
        std::errc error;
    } cases[] = {
        {"folder cannot be created", blocker / "sub" / "r.pdf", std::errc::not_a_directory},
        {"cannot open a folder", folder, std::errc::is_a_directory},
    };
    for (const auto& c : cases) {
        try {
            export_pdf(c.path, awkward_rows(3));
            ADD_FAILURE() << c.rule;
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.code(), std::make_error_code(c.error)) << c.rule;
            EXPECT_NE(std::string(error.what()).find(error.path1().string()), std::string::npos);
        }
    }
    EXPECT_EQ(read_file(blocker), "keep");
    // The failed export leaves nothing inside the directory it was aimed at.
    EXPECT_TRUE(fs::is_empty(folder));

#ifndef _WIN32  // a limit on file sizes (setrlimit) is POSIX
    // A write that fails half-way leaves the earlier file as it was and no partial file beside it.
    const fs::path earlier = dir / "earlier.pdf";
    quorvin::testing::write_file(earlier, "an earlier export");
    {
        // Scoped to this block, so the limit is lifted before the files are read and counted. 200
        // awkward rows run far past 4096 bytes.
        const quorvin::testing::FileSizeLimit limit(4096);
        EXPECT_EQ(file_error([&] { export_pdf(earlier, awkward_rows(200)); }), std::errc::file_too_large);
    }
    EXPECT_EQ(read_file(earlier), "an earlier export");
    // Three entries: blocker, folder.pdf and earlier.pdf, so no partial PDF was left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator{}), 3);
#endif
}

// A document of several megabytes goes into its file in pieces as it is put together, from all rows at
// once and row by row; the file is the document all the same.
TEST(PdfReportFileTest, LargeDocumentsAreWrittenExactlyAsTheyAreMade) {
    TempDir dir;
    // 14000 long rows make a document of several megabytes, which forces the writer to put it down
    // in more than one piece.
    const auto rows = awkward_rows(14000);
    const auto when = std::chrono::system_clock::now();
    const std::string expected =
        _build_pdf(report_page_streams(rows, "Time Report", "Sub", generation_stamp(when)));
    // 3 << 20 is 3145728 bytes; checking it keeps the test large enough to cover writing in
    // pieces.
    ASSERT_GT(expected.size(), std::size_t{3} << 20);
    export_pdf(dir / "all.pdf", rows, "Time Report", "Sub", when);
    EXPECT_TRUE(read_file(dir / "all.pdf") == expected);
    PdfReportBuilder builder("Time Report", "Sub", generation_stamp(when));
    for (const ReportRow& row : rows)
        builder.add(row);
    // write creates the missing "rows" folder and returns the path it wrote.
    EXPECT_EQ(builder.write(dir / "rows" / "built.pdf"), dir / "rows" / "built.pdf");
    EXPECT_TRUE(read_file(dir / "rows" / "built.pdf") == expected);
}

// A link at the path is replaced by the export, never written through.
TEST(PdfReportFileTest, ReplacesALinkInsteadOfWritingThroughIt) {
    TempDir dir;
    quorvin::testing::write_file(dir / "keep.txt", "someone else's file");
    fs::create_symlink(dir / "keep.txt", dir / "report.pdf");
    // The link points at a file in the same folder, which must survive untouched.
    export_pdf(dir / "report.pdf", awkward_rows(3));
    EXPECT_FALSE(fs::is_symlink(dir / "report.pdf"));
    // The file must now hold a PDF starting with the 1.4 header line.
    EXPECT_TRUE(read_file(dir / "report.pdf").starts_with("%PDF-1.4\n"));
    EXPECT_EQ(read_file(dir / "keep.txt"), "someone else's file");
}

}  // namespace
}  // namespace quorvin
