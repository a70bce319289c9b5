// The PDF document writer: literal-string coding, text commands and the file structure with its offsets.
#include "exports/pdf_writer.h"

#include <fmt/format.h>

#include <array>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "exports/utf8.h"

namespace quorvin {
namespace {

// What a sink is given at a time (a page may take a piece a little past it).
constexpr std::size_t SINK_PIECE_BYTES = std::size_t{1} << 20;

// Windows-1252 bytes 80 to 9F by the code point they stand for; 81, 8D, 8F, 90 and 9D are unassigned.
constexpr std::array<std::pair<char32_t, unsigned char>, 27> CP1252_HIGH = {{
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
}};

char cp1252_byte(char32_t c) {
    // Below 0x80 and from 0xA0 to 0xFF, Windows-1252 bytes equal the code points, so the low byte
    // is the answer; for example U+00E9 gives byte E9.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (const auto& [code_point, byte] : CP1252_HIGH) {
        if (code_point == c) return static_cast<char>(byte);
    }
    // Code points 0x80 to 0x9F are not in the table, so they land here along with everything above
    // 0xFF that it does not list.
    return '?';
}

constexpr std::string_view FONT_REGULAR =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
constexpr std::string_view FONT_BOLD =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>";

}  // namespace

void append_pdf_text(std::string& out, std::u32string_view text) {
    for (const char32_t c : text) {
        // The escape is decided on the code point, and the table only yields bytes of 0x80 and
        // above, so these three are the only bytes ever escaped.
        if (c == '\\' || c == '(' || c == ')') out.push_back('\\');
        out.push_back(cp1252_byte(c));
    }
}

std::string _pdf_text(std::string_view text) {
    std::u32string code_points;
    // UTF-8 gives at most one code point per byte, so this reservation is enough.
    code_points.reserve(text.size());
    decode_utf8(text, code_points);
    std::string out;
    out.reserve(text.size() + 8);
    append_pdf_text(out, code_points);
    return out;
}

std::string _text_cmd(double x, double y, std::string_view text, double size, bool bold) {
    std::string out = fmt::format("BT /{} {:.1f} Tf {:.1f} {:.1f} Td (", bold ? "F2" : "F1", size, x, y);
    out += _pdf_text(text);
    out += ") Tj ET\n";
    return out;
}

PdfAssembler::PdfAssembler(std::size_t page_count, std::size_t expected_stream_bytes)
    : page_count_(page_count) {
    // Framing and cross-reference entries take under 300 bytes per page. Reserving more than is written
    // costs nothing, as untouched memory is never mapped in.
    out_.reserve(expected_stream_bytes + 300 * page_count + 600);
    // The header is written first so that every offset noted afterwards counts from the start of
    // the file.
    begin_header();
}

PdfAssembler::PdfAssembler(std::size_t page_count, Sink sink)
    : page_count_(page_count), sink_(std::move(sink)) {
    // The buffer is flushed once it reaches a piece, so it needs only one piece plus room for the
    // overflow of the last object.
    out_.reserve(SINK_PIECE_BYTES + 64 * 1024);
    begin_header();
}

void PdfAssembler::begin_header() {
    // There are four fixed objects (catalog, page tree and two fonts), plus a page object and a
    // content stream object for each page.
    offsets_.reserve(4 + 2 * page_count_);
    auto it = std::back_inserter(out_);

    // The second line is a comment made of bytes above 0x7F, which marks the file as binary.
    out_ += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";

    begin_object(1);
    out_ += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";

    begin_object(2);
    out_ += "<< /Type /Pages /Kids [";
    for (std::size_t k = 0; k < page_count_; ++k) {
        if (k > 0) out_.push_back(' ');
        // Page k is object 5+2k and its content stream is 6+2k, so page 0 gives 5 and 6 and page 2
        // gives 9 and 10; add_page relies on the same numbering.
        fmt::format_to(it, "{} 0 R", 5 + 2 * k);
        // A long Kids list is handed on in pieces as well.
        pass_on(SINK_PIECE_BYTES);
    }
    fmt::format_to(it, "] /Count {} >>\nendobj\n", page_count_);

    begin_object(3);
    out_ += FONT_REGULAR;
    out_ += "\nendobj\n";
    begin_object(4);
    out_ += FONT_BOLD;
    out_ += "\nendobj\n";
}

void PdfAssembler::begin_object(std::size_t number) {
    // Offsets are absolute: the bytes already given to the sink plus the position in the buffer,
    // because the cross-reference table needs file positions.
    offsets_.push_back(passed_on_ + out_.size());
    fmt::format_to(std::back_inserter(out_), "{} 0 obj\n", number);
}

// With a sink, hands the bytes so far on once there are `at_least` of them.
void PdfAssembler::pass_on(std::size_t at_least) {
    // Without a sink, out_ keeps growing and ends up holding the whole document.
    if (!sink_ || out_.size() < at_least) return;
    sink_(out_);
    passed_on_ += out_.size();
    out_.clear();
}

void PdfAssembler::add_page(std::string_view stream) {
    if (pages_added_ == page_count_) throw std::logic_error("more pages than announced");
    const std::size_t page_id = 5 + 2 * pages_added_++;
    auto it = std::back_inserter(out_);
    begin_object(page_id);
    fmt::format_to(it,
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Resources << /Font << /F1 3 0 R "
                   "/F2 4 0 R >> >> /Contents {} 0 R >>\nendobj\n",
                   PDF_PAGE_WIDTH, PDF_PAGE_HEIGHT, page_id + 1);
    begin_object(page_id + 1);
    // Length counts only the stream bytes, not the newline added before endstream.
    fmt::format_to(it, "<< /Length {} >>\nstream\n", stream.size());
    out_ += stream;
    out_ += "\nendstream\nendobj\n";
    pass_on(SINK_PIECE_BYTES);
}

std::string PdfAssembler::finish() && {
    if (pages_added_ != page_count_) throw std::logic_error("fewer pages than announced");
    auto it = std::back_inserter(out_);
    // startxref needs the offset of the table itself, so it is taken before the table is written.
    const std::size_t xref = passed_on_ + out_.size();
    // Entry 0 heads the free list, so Size is the object count plus one; one page gives six
    // offsets and a Size of 7.
    fmt::format_to(it, "xref\n0 {}\n0000000000 65535 f \n", offsets_.size() + 1);
    for (const std::size_t offset : offsets_) {
        // Each entry must be exactly 20 bytes: a ten-digit offset, a five-digit generation, "n", a
        // space and a newline.
        fmt::format_to(it, "{:010d} 00000 n \n", offset);
        pass_on(SINK_PIECE_BYTES);
    }
    fmt::format_to(it, "trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", offsets_.size() + 1,
                   xref);
    // A limit of 0 flushes whatever is left, so with a sink out_ is then empty and an empty text
    // is returned.
    pass_on(0);
    return std::move(out_);
}

std::string _build_pdf(std::span<const std::string> page_streams) {
    std::size_t stream_bytes = 0;
    for (const auto& stream : page_streams)
        stream_bytes += stream.size();
    // The exact stream total lets the constructor reserve the buffer once.
    PdfAssembler pdf(page_streams.size(), stream_bytes);
    for (const auto& stream : page_streams)
        pdf.add_page(stream);
    return std::move(pdf).finish();
}

}  // namespace quorvin
