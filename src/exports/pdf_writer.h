// The PDF document level: coding texts for literal strings, the text command and assembling a PDF 1.4 file.
#pragma once

#include <span>
#include <string>
#include <string_view>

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

// The bytes of a whole PDF 1.4 file with one page per content stream, in the order given.
std::string _build_pdf(std::span<const std::string> page_streams);

}  // namespace quorvin
