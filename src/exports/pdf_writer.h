// The PDF document level: coding texts for literal strings, the text command and assembling a PDF 1.4 file.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvin {

// Every page is US Letter in landscape, in points.
inline constexpr int PDF_PAGE_WIDTH = 792;
inline constexpr int PDF_PAGE_HEIGHT = 612;

// The UTF-8 text escaped for a PDF literal string (backslash first, then both parentheses) and coded in
// Windows-1252, one byte per character; a character without a Windows-1252 byte becomes one "?".
std::string _pdf_text(std::string_view text);

// The same coding for text already decoded into code points, appended to `out`.
void append_pdf_text(std::string& out, std::u32string_view text);

// One content-stream line that draws `text` with its baseline starting at (x, y), in Helvetica (F1) or
// Helvetica-Bold (F2): "BT /F1 8.0 Tf 682.0 51.0 Td (Page 1 of 1) Tj ET\n".
std::string _text_cmd(double x, double y, std::string_view text, double size = 8, bool bold = false);

// Assembles a PDF 1.4 file page by page, noting each object's offset as it is written, so that a caller
// can produce the content streams one at a time. The number of pages is fixed in advance because the
// page tree, which lists them, comes first. The bytes either grow in one buffer, the document, or go to a
// sink in pieces of about a megabyte as they are made (a file being written), so that the document is
// never held; they are the same bytes either way.
class PdfAssembler {
public:
    using Sink = std::function<void(std::string_view)>;

    // expected_stream_bytes, when known, sizes the buffer once.
    explicit PdfAssembler(std::size_t page_count, std::size_t expected_stream_bytes = 0);
    PdfAssembler(std::size_t page_count, Sink sink);
    void add_page(std::string_view stream);
    // The cross-reference table and trailer close the file; every announced page must have been added.
    // Gives the whole document, or with a sink, passes the rest on to it and gives an empty text.
    std::string finish() &&;

private:
    void begin_header();
    void begin_object(std::size_t number);
    void pass_on(std::size_t at_least);

    std::size_t page_count_;
    std::size_t pages_added_ = 0;
    std::string out_;
    std::size_t passed_on_ = 0;  // the bytes given to the sink before out_
    Sink sink_;
    std::vector<std::size_t> offsets_;
};

// The bytes of a whole PDF 1.4 file with one page per content stream, in the order given.
std::string _build_pdf(std::span<const std::string> page_streams);

}  // namespace quorvin
