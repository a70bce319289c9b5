// Tests of the PDF document writer: literal-string coding, text commands and the exact file structure.
#include "exports/pdf_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quorvin {
namespace {

using namespace std::string_literals;

// One parameter set: name becomes the generated test's name through the printer lambda, text is
// the UTF-8 input and bytes the exact output _pdf_text must return.
struct TextCase {
    const char* name;
    std::string text;
    std::string bytes;
};

class PdfTextTest : public ::testing::TestWithParam<TextCase> {};

// Escaping comes before coding; every character gives one byte (or two with its escape).
TEST_P(PdfTextTest, EscapesAndCodesInWindows1252) {
    EXPECT_EQ(_pdf_text(GetParam().text), GetParam().bytes);
}

// Each byte that is not part of a valid UTF-8 sequence becomes one "?": "a\xff\xc3(b" gives a, ?,
// ? and the escaped parenthesis; a truncated three-byte sequence gives two; the three-byte
// surrogate form gives three. A valid character with no Windows-1252 byte, such as the four-byte
// emoji, gives a single "?". C1 controls also give "?" although their code points equal byte
// values. Tab, CR, LF, NUL and the other C0 controls pass unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, PdfTextTest,
    ::testing::Values(
        TextCase{"plain", "Time Report", "Time Report"}, TextCase{"parentheses", "a(b)c", "a\\(b\\)c"},
        TextCase{"unbalanced", ")(", "\\)\\("}, TextCase{"backslash", "\\", "\\\\"},
        TextCase{"backslash_paren", "\\(", "\\\\\\("}, TextCase{"euro", "\u20ac", "\x80"},
        TextCase{"e_acute", "\u00e9", "\xe9"}, TextCase{"latin1_top", "\u00ff\u00a0", "\xff\xa0"},
        TextCase{"cp1252_extras",
                 "\u2018\u2019\u201c\u201d\u2013\u2014\u2122\u0152\u0153\u0160"
                 "\u0161\u017d\u017e\u0178\u0192\u02c6\u02dc\u2026",
                 "\x91\x92\x93\x94\x96\x97\x99\x8c\x9c\x8a\x9a\x8e\x9e\x9f\x83\x88\x98\x85"},
        TextCase{"check_mark", "\u2713", "?"}, TextCase{"emoji_one_character", "a\U0001F600b", "a?b"},
        TextCase{"c1_controls", "\u0080\u0081\u008d\u009f", "????"},
        TextCase{"controls_pass", "a\nb\rc\td\x01"s, "a\nb\rc\td\x01"s},
        TextCase{"nul_passes", "a\0b"s, "a\0b"s}, TextCase{"invalid_utf8_bytes", "a\xff\xc3(b", "a??\\(b"},
        TextCase{"truncated_sequence", "x\xe2\x9c", "x??"}, TextCase{"surrogate_form", "\xed\xa0\x80", "???"},
        TextCase{"empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// _text_cmd defaults to the regular font /F1 at size 8 and switches to /F2 when the bold flag is
// set. Every number is written with exactly one decimal, so 682 becomes 682.0 and 7.5 stays 7.5,
// and negative coordinates keep their sign. The text goes through the same escaping and coding as
// _pdf_text.
TEST(TextCmdTest, FormatsOperandsWithOneDecimal) {
    const struct {
        std::string command;
        std::string expected;
    } cases[] = {
        {_text_cmd(682, 51, "Page 1 of 1"), "BT /F1 8.0 Tf 682.0 51.0 Td (Page 1 of 1) Tj ET\n"},
        {_text_cmd(28, 500, "Date", 7.5, true), "BT /F2 7.5 Tf 28.0 500.0 Td (Date) Tj ET\n"},
        {_text_cmd(685, 580, "Time Report", 13, true), "BT /F2 13.0 Tf 685.0 580.0 Td (Time Report) Tj ET\n"},
        {_text_cmd(-1, 580, "x", 13, true), "BT /F2 13.0 Tf -1.0 580.0 Td (x) Tj ET\n"},
        {_text_cmd(24, 449, "(UK) \u00e9"), "BT /F1 8.0 Tf 24.0 449.0 Td (\\(UK\\) \xe9) Tj ET\n"},
        {_text_cmd(0, 0, ""), "BT /F1 8.0 Tf 0.0 0.0 Td () Tj ET\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.command, c.expected);
}

// Offsets of objects 1..N as the cross-reference table gives them, each checked against the bytes.
std::vector<std::size_t> checked_offsets(const std::string& pdf) {
    // The +1 skips the newline, so xref is the offset of the keyword itself, which is the value
    // startxref must name.
    const std::size_t xref = pdf.rfind("\nxref\n") + 1;
    std::size_t count = 0;
    // The subsection header "0 N" gives N, which counts object 0, the free head entry; objects 1
    // to N-1 follow it.
    EXPECT_EQ(std::sscanf(pdf.c_str() + xref, "xref\n0 %zu\n", &count), 1);
    std::size_t entry = pdf.find("0000000000 65535 f \n", xref);
    EXPECT_NE(entry, std::string::npos);
    std::vector<std::size_t> offsets;
    for (std::size_t n = 1; n < count; ++n) {
        // Every entry is exactly 20 bytes: ten offset digits, then " 00000 n \n". Stepping 20
        // bytes from the free entry therefore reaches each object's entry in turn.
        entry += 20;
        const std::string line = pdf.substr(entry, 20);
        EXPECT_EQ(line.substr(10), " 00000 n \n");
        const std::size_t offset = std::stoul(line.substr(0, 10));
        // The offset must land on the object's own header "n 0 obj\n", whose length is the digit
        // count of n plus the seven bytes of " 0 obj\n".
        EXPECT_EQ(pdf.compare(offset, std::to_string(n).size() + 7, std::to_string(n) + " 0 obj\n"), 0)
            << "object " << n;
        offsets.push_back(offset);
    }
    // The trailer must point back at the table found above and end the file with %%EOF and a
    // newline.
    EXPECT_NE(pdf.find("startxref\n" + std::to_string(xref) + "\n%%EOF\n"), std::string::npos);
    return offsets;
}

// Worked offsets: the header is 9 bytes plus a 6-byte binary comment line, so object 1 starts at
// 15. Object 1 takes 49 bytes: 8 for "1 0 obj\n", 34 for its dictionary and newline, and 7 for
// "endobj\n". Object 2 therefore starts at 64.
TEST(BuildPdfTest, OnePageFileIsExact) {
    const std::string pdf = _build_pdf(std::vector<std::string>{"q\nQ\n"});
    const std::string expected =
        "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [5 0 R] /Count 1 >>\nendobj\n"
        "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n"
        "4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>\n"
        "endobj\n"
        "5 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 792 612] /Resources << /Font << /F1 3 0 R /F2 "
        "4 "
        "0 R >> >> /Contents 6 0 R >>\nendobj\n"
        "6 0 obj\n<< /Length 4 >>\nstream\nq\nQ\n\nendstream\nendobj\n"
        "xref\n0 7\n"
        "0000000000 65535 f \n"
        "0000000015 00000 n \n"
        "0000000064 00000 n \n"
        "0000000121 00000 n \n"
        "0000000218 00000 n \n"
        "0000000320 00000 n \n"
        "0000000456 00000 n \n"
        "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n509\n%%EOF\n";
    // The /Length of 4 counts only "q\nQ\n"; the newline added before endstream lies outside it.
    EXPECT_EQ(pdf, expected);
    // The 712 bytes are made up as follows. The table starts at 509. "xref\n0 7\n" adds 9, seven
    // entries add 140, "trailer\n" adds 8 and the trailer dictionary line adds 26. "startxref\n"
    // adds 10, "509\n" adds 4 and "%%EOF\n" adds 6.
    EXPECT_EQ(pdf.size(), 712u);
    EXPECT_EQ(pdf.find("xref\n"), 509u);
    EXPECT_EQ(checked_offsets(pdf), (std::vector<std::size_t>{15, 64, 121, 218, 320, 456}));
}

TEST(BuildPdfTest, TwoPagesFollowTheLayoutOfObjects) {
    const std::string pdf = _build_pdf(std::vector<std::string>{"q\nQ\n", "q\nQ\n"});
    EXPECT_EQ(pdf.size(), 947u);
    // The second page adds " 7 0 R" to /Kids, which is six bytes, so every object from 3 on sits 6
    // bytes later than in the one-page file (121 becomes 127). Page and content stream objects
    // then alternate.
    EXPECT_EQ(checked_offsets(pdf), (std::vector<std::size_t>{15, 64, 127, 224, 326, 462, 515, 651}));
    EXPECT_EQ(pdf.find("xref\n"), 704u);
    EXPECT_NE(pdf.find("<< /Type /Pages /Kids [5 0 R 7 0 R] /Count 2 >>"), std::string::npos);
    EXPECT_NE(pdf.find("xref\n0 9\n"), std::string::npos);
    EXPECT_NE(pdf.find("<< /Size 9 /Root 1 0 R >>\nstartxref\n704\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Contents 8 0 R"), std::string::npos);
}

TEST(BuildPdfTest, NoPagesGiveOnlyTheFourFixedObjects) {
    const std::string pdf = _build_pdf({});
    EXPECT_NE(pdf.find("<< /Type /Pages /Kids [] /Count 0 >>"), std::string::npos);
    // With no pages only the catalog, the page tree and the two fonts remain. The table lists 5
    // entries including object 0, and no object 5 exists.
    EXPECT_EQ(checked_offsets(pdf).size(), 4u);
    EXPECT_NE(pdf.find("xref\n0 5\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Size 5 "), std::string::npos);
    EXPECT_EQ(pdf.find("5 0 obj"), std::string::npos);
}

TEST(BuildPdfTest, ManyPagesAndHighBytesKeepOffsetsAndLengthsInBytes) {
    std::vector<std::string> streams(25, "q\nQ\n");
    streams[3] = "BT (\x80\xe9\xff) Tj ET\n";
    const std::string pdf = _build_pdf(streams);
    // 25 pages make the 4 fixed objects plus a page and a stream each, 54 objects in all. Page k,
    // counting from 0, is object 5 + 2k and its stream is 6 + 2k. So the fourth stream's page is
    // 11, and the last page is 53 with contents 54.
    EXPECT_EQ(checked_offsets(pdf).size(), 54u);
    EXPECT_NE(pdf.find("53 0 obj\n<< /Type /Page /Parent 2 0 R"), std::string::npos);
    EXPECT_NE(pdf.find("/Contents 54 0 R >>"), std::string::npos);
    EXPECT_NE(pdf.find("xref\n0 55\n"), std::string::npos);
    // Each high byte counts once: "BT (" is 4 bytes, the three high bytes are 3 and ") Tj ET\n" is
    // 8, giving /Length 15.
    EXPECT_NE(pdf.find("<< /Length 15 >>\nstream\nBT (\x80\xe9\xff) Tj ET\n\nendstream"), std::string::npos);
    // Pages come after the fonts, each followed directly by its content stream, in the order given.
    const std::size_t page_of_stream_4 = pdf.find("11 0 obj\n<< /Type /Page ");
    const std::size_t stream_4 = pdf.find("12 0 obj\n<< /Length 15 >>");
    EXPECT_LT(pdf.find("4 0 obj\n"), pdf.find("5 0 obj\n"));
    EXPECT_LT(page_of_stream_4, stream_4);
    // The 7 is the length of "endobj\n", so the stream object starts right where its page object
    // ends.
    EXPECT_EQ(pdf.find("endobj\n", page_of_stream_4) + 7, stream_4);
}

TEST(PdfAssemblerTest, PageByPageEqualsTheWholeListAndCountsMustMatch) {
    const std::vector<std::string> streams = {"q\nQ\n", "BT (x) Tj ET\n", ""};
    // PdfAssembler is told the page count up front and takes one stream per add_page. It builds
    // the file when finish is called on an rvalue, and its bytes must equal _build_pdf of the same
    // list, including an empty stream.
    PdfAssembler pdf(streams.size());
    for (const auto& stream : streams)
        pdf.add_page(stream);
    EXPECT_EQ(std::move(pdf).finish(), _build_pdf(streams));

    // Handed to a sink, the same bytes come in pieces of about a megabyte, and the whole is never held.
    const std::vector<std::string> large(300, std::string(10000, 'x'));
    std::vector<std::string> pieces;
    PdfAssembler sunk(large.size(), [&](std::string_view piece) { pieces.emplace_back(piece); });
    for (const auto& stream : large)
        sunk.add_page(stream);
    // With a sink attached, finish returns an empty string because every byte went to the sink.
    EXPECT_EQ(std::move(sunk).finish(), "");
    std::string joined;
    for (const auto& piece : pieces) {
        EXPECT_LT(piece.size(), std::size_t{1100000});
        joined += piece;
    }
    EXPECT_GE(pieces.size(), 3u);
    EXPECT_EQ(joined, _build_pdf(large));

    // A page count other than the one promised is a logic_error. Too few is caught at finish; too
    // many is caught at the add_page that goes past the count.
    PdfAssembler too_few(2);
    too_few.add_page("q\nQ\n");
    EXPECT_THROW(std::move(too_few).finish(), std::logic_error);
    PdfAssembler too_many(0);
    EXPECT_THROW(too_many.add_page("q\nQ\n"), std::logic_error);
}

#ifndef _WIN32  // qpdf, a Linux program here
TEST(BuildPdfTest, QpdfAcceptsTheFile) {
    // std::system returns 0 only when the shell finds qpdf; otherwise the test is skipped rather
    // than failed.
    const int available = std::system("command -v qpdf >/dev/null 2>&1");
    if (available != 0) GTEST_SKIP() << "qpdf is not installed";
    testing::TempDir dir;
    for (const std::size_t pages : {1u, 2u, 25u}) {
        const auto file = dir / ("pages" + std::to_string(pages) + ".pdf");
        testing::write_file(file, _build_pdf(std::vector<std::string>(pages, "q\nQ\n")));
        int status = -1;
        // stderr is merged into the captured output, so qpdf's complaints appear in the failure
        // message.
        const std::string output =
            testing::run_command("qpdf --check " + testing::shell_quote(file.string()) + " 2>&1", &status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("No syntax or stream encoding errors found"), std::string::npos) << output;
    }
}
#endif

}  // namespace
}  // namespace quorvin
