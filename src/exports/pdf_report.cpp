// The PDF report layout: the content stream of every page, line by line, and writing the file.
#include "exports/pdf_report.h"

#include <fmt/format.h>

#include <array>
#include <ctime>
#include <iterator>
#include <map>
#include <optional>

#include "exports/output_file.h"
#include "exports/pdf_writer.h"
#include "exports/utf8.h"

namespace quorvin {
namespace {

struct Column {
    std::string_view heading;
    int x;
    std::size_t limit;
    // A cut number would read as another number: the hours show whole or as the placeholder alone.
    FirstWord first_word = FirstWord::keep_start;
};

constexpr std::array<Column, 8> COLUMNS = {{
    {"Date", 28, 10},
    {"Project", 86, 28},
    {"Reference", 236, 17},
    {"Category", 331, 16},
    {"Bill.", 423, 4},
    {"Hours", 470, 7, FirstWord::drop},
    {"Amount", 518, 12},
    {"Notes", 573, 48},
}};

constexpr std::string_view WHITE = "1 1 1 rg\n";
constexpr std::string_view NAVY = "0.08 0.16 0.24 rg\n";
constexpr std::string_view MAKER_BLUE = "0.74 0.82 0.88 rg\n";
constexpr std::string_view INK = "0.10 0.13 0.16 rg\n";

constexpr int FIRST_ROW_Y = 473;
constexpr int ROW_STEP = 17;

// Everything above the table rows; the same on every page.
std::string page_head(std::string_view title, std::string_view subtitle, std::string_view stamp) {
    std::u32string title_chars;
    decode_utf8(title, title_chars);
    const double title_x = 762.0 - 7.0 * static_cast<double>(title_chars.size());

    std::string out;
    out += "q\n";
    out += "1 1 1 rg 0 0 792 612 re f\n";
    out += "0.08 0.16 0.24 rg 0 548 792 64 re f\n";
    out += WHITE;
    out += _text_cmd(30, 582, "Quorvin Time Tracker", 17, true);
    out += MAKER_BLUE;
    out += _text_cmd(30, 562, "Created by Quorvin Software", 8, false);
    out += WHITE;
    out += _text_cmd(title_x, 580, title, 13, true);
    out += INK;
    out += _text_cmd(30, 526, subtitle.empty() ? "All selected time entries" : subtitle, 9, false);
    out += _text_cmd(615, 526, fmt::format("Generated {}", stamp), 8, false);
    out += "0.88 0.91 0.93 rg 24 486 744 24 re f\n";
    out += INK;
    for (const Column& column : COLUMNS)
        out += _text_cmd(column.x, 500, column.heading, 7.5, true);
    return out;
}

// The report's totals, added up row by row in the report's order: its hours, and its amounts by currency.
class ReportTotals {
public:
    void add(const ReportRow& row) {
        hours_ += row.hours;
        auto found = sums_.find(row.currency.view());
        if (found == sums_.end()) found = sums_.emplace(std::string(row.currency), Decimal()).first;
        found->second += row.amount;
    }
    const Decimal& hours() const { return hours_; }
    std::string amount_summary() const {
        std::string summary;
        for (const auto& [currency, sum] : sums_) {
            if (currency.empty()) continue;
            if (!summary.empty()) summary += ", ";
            summary += currency;
            summary += ' ';
            summary += sum.to_fixed(2, Rounding::half_even);
        }
        return summary.empty() ? "0.00" : summary;
    }

private:
    Decimal hours_;
    // std::string orders by unsigned bytes, which for UTF-8 is code point order.
    std::map<std::string, Decimal, std::less<>> sums_;
};

ReportTotals totals_of(std::span<const ReportRow> rows) {
    ReportTotals totals;
    for (const ReportRow& row : rows)
        totals.add(row);
    return totals;
}

// The footer band and the totals; only the page number follows it.
std::string page_foot(const ReportTotals& totals) {
    std::string out;
    out += "0.88 0.91 0.93 rg 24 31 744 35 re f\n";
    out += NAVY;
    out += _text_cmd(30, 51, fmt::format("Total hours: {}", totals.hours().to_fixed(2, Rounding::half_even)),
                     10, true);
    out += _text_cmd(190, 51, fmt::format("Total amount: {}", totals.amount_summary()), 10, true);
    return out;
}

// The last lines of page `page` (from 0) of `pages`.
void append_page_end(std::string& out, std::size_t page, std::size_t pages) {
    out += _text_cmd(682, 51, fmt::format("Page {} of {}", page + 1, pages), 8, false);
    out += "Q\n";
}

// The fixed start of every cell's text command, "BT /F1 7.0 Tf {x} {y} Td (", by row slot and column,
// so that the rows need no number formatting.
struct CellPrefixes {
    std::array<std::array<std::string, COLUMNS.size()>, PDF_ROWS_PER_PAGE> prefix;
    std::array<std::string, PDF_ROWS_PER_PAGE> stripe;

    CellPrefixes() {
        for (int i = 0; i < PDF_ROWS_PER_PAGE; ++i) {
            const int y = FIRST_ROW_Y - ROW_STEP * i;
            stripe[i] = fmt::format("0.96 0.97 0.98 rg 24 {:.1f} 744 17 re f\n", static_cast<double>(y - 7));
            for (std::size_t c = 0; c < COLUMNS.size(); ++c) {
                prefix[i][c] = fmt::format("BT /F1 {:.1f} Tf {:.1f} {:.1f} Td (", 7.0,
                                           static_cast<double>(COLUMNS[c].x), static_cast<double>(y));
            }
        }
    }
};

class RowWriter {
public:
    explicit RowWriter(std::string& out) : out_(out) {}

    void write(const ReportRow& row, int slot) {
        static const CellPrefixes cells;
        if (slot % 2 == 1) out_ += cells.stripe[slot];
        out_ += INK;
        const auto& prefix = cells.prefix[slot];
        cell(prefix[0], row.date, COLUMNS[0]);
        cell(prefix[1], row.project, COLUMNS[1]);
        cell(prefix[2], row.reference, COLUMNS[2]);
        cell(prefix[3], row.category, COLUMNS[3]);
        cell(prefix[4], row.billable ? "Yes" : "No", COLUMNS[4]);
        cell(prefix[5], row.hours.to_fixed(2, Rounding::half_even), COLUMNS[5]);
        amount_text_.assign(row.currency);
        amount_text_ += ' ';
        amount_text_ += row.amount.to_fixed(2, Rounding::half_even);
        cell(prefix[6], amount_text_, COLUMNS[6]);
        // Line feeds in notes are white space, which shortening turns into single spaces anyway.
        cell(prefix[7], row.notes, COLUMNS[7]);
    }

private:
    // Printable ASCII with single inner spaces that fits needs neither decoding nor shortening.
    static bool is_plain(std::string_view text, std::size_t limit) {
        if (text.size() > limit) return false;
        bool after_space = true;
        for (const char c : text) {
            if (c < 0x20 || c > 0x7E || (c == ' ' && after_space)) return false;
            after_space = c == ' ';
        }
        return text.empty() || !after_space;
    }

    void cell(std::string_view prefix, std::string_view text, const Column& column) {
        out_ += prefix;
        if (is_plain(text, column.limit)) {
            for (const char c : text) {
                if (c == '\\' || c == '(' || c == ')') out_.push_back('\\');
                out_.push_back(c);
            }
        } else {
            chars_.clear();
            decode_utf8(text, chars_);
            shorten_cell(chars_, column.limit, column.first_word);
            append_pdf_text(out_, chars_);
        }
        out_ += ") Tj ET\n";
    }

    std::string& out_;
    std::u32string chars_;
    std::string amount_text_;
};

// The report cut into pages: the parts every page shares are built once.
class ReportLayout {
public:
    ReportLayout(std::span<const ReportRow> rows, std::string_view title, std::string_view subtitle,
                 std::string_view stamp)
        : rows_(rows), head_(page_head(title, subtitle, stamp)), foot_(page_foot(totals_of(rows))) {}

    std::size_t page_count() const {
        return rows_.empty() ? 1 : (rows_.size() + PDF_ROWS_PER_PAGE - 1) / PDF_ROWS_PER_PAGE;
    }

    // Appends the content stream of page `page` (from 0).
    void write_page(std::size_t page, std::string& out) const {
        const std::size_t first = page * PDF_ROWS_PER_PAGE;
        const std::size_t count = std::min<std::size_t>(PDF_ROWS_PER_PAGE, rows_.size() - first);
        out.reserve(out.size() + head_.size() + foot_.size() + 400 * count + 80);
        out += head_;
        RowWriter rows(out);
        for (std::size_t i = 0; i < count; ++i)
            rows.write(rows_[first + i], static_cast<int>(i));
        out += foot_;
        append_page_end(out, page, page_count());
    }

private:
    std::span<const ReportRow> rows_;
    std::string head_;
    std::string foot_;
};

}  // namespace

std::string generation_stamp(Instant when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}", local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday, local.tm_hour, local.tm_min);
}

std::string amount_summary(std::span<const ReportRow> report_rows) {
    return totals_of(report_rows).amount_summary();
}

// The rows' lines are kept in chunks of whole pages, so that growing never copies them and each chunk
// can be given back once its pages are in the document.
struct PdfReportBuilder::State {
    static constexpr std::size_t CHUNK_BYTES = std::size_t{4} << 20;

    struct Page {
        std::size_t chunk;
        std::size_t offset;
        std::size_t size;
    };

    std::string head;
    ReportTotals totals;
    std::vector<std::string> chunks;
    std::vector<Page> pages;
    std::optional<RowWriter> writer;               // into the last chunk
    std::size_t rows_on_page = PDF_ROWS_PER_PAGE;  // the next row begins a page

    void add(const ReportRow& row) {
        if (rows_on_page == PDF_ROWS_PER_PAGE) {
            if (chunks.empty() || chunks.back().size() >= CHUNK_BYTES) {
                // Room for the page that may take the chunk past its size, so that it never grows by copying.
                chunks.emplace_back().reserve(CHUNK_BYTES + 64 * 1024);
                writer.emplace(chunks.back());
            }
            pages.push_back({chunks.size() - 1, chunks.back().size(), 0});
            rows_on_page = 0;
        }
        std::string& chunk = chunks.back();
        const std::size_t before = chunk.size();
        writer->write(row, static_cast<int>(rows_on_page));
        pages.back().size += chunk.size() - before;
        ++rows_on_page;
        totals.add(row);
    }

    // The pages, each with its head and foot, into `pdf`, which was made for page_count() pages.
    std::size_t page_count() const { return std::max<std::size_t>(pages.size(), 1); }
    void add_pages(PdfAssembler& pdf) {
        if (pages.empty()) pages.push_back({0, 0, 0});  // one page without rows
        if (chunks.empty()) chunks.emplace_back();
        const std::string foot = page_foot(totals);
        std::string stream;
        for (std::size_t k = 0; k < pages.size(); ++k) {
            const Page& page = pages[k];
            stream.clear();
            stream += head;
            stream += std::string_view(chunks[page.chunk]).substr(page.offset, page.size);
            stream += foot;
            append_page_end(stream, k, pages.size());
            pdf.add_page(stream);
            if (k + 1 == pages.size() || pages[k + 1].chunk != page.chunk)
                std::string().swap(chunks[page.chunk]);
        }
    }

    std::string finish() {
        std::size_t row_bytes = 0;
        for (const Page& page : pages)
            row_bytes += page.size;
        PdfAssembler pdf(page_count(),
                         row_bytes + page_count() * (head.size() + page_foot(totals).size() + 64));
        add_pages(pdf);
        return std::move(pdf).finish();
    }
};

PdfReportBuilder::PdfReportBuilder(std::string_view title, std::string_view subtitle, std::string_view stamp)
    : state_(std::make_unique<State>()) {
    state_->head = page_head(title, subtitle, stamp);
}

PdfReportBuilder::~PdfReportBuilder() = default;

void PdfReportBuilder::add(const ReportRow& row) {
    state_->add(row);
}

std::string PdfReportBuilder::finish() {
    return state_->finish();
}

std::filesystem::path PdfReportBuilder::write(const std::filesystem::path& path) {
    // Into the file as the pages are put together: the rows' lines are the most that is held.
    write_output_file(path, [this](const OutputSink& write) {
        PdfAssembler pdf(state_->page_count(), write);
        state_->add_pages(pdf);
        std::move(pdf).finish();
    });
    return path;
}

std::vector<std::string> report_page_streams(std::span<const ReportRow> report_rows, std::string_view title,
                                             std::string_view subtitle, std::string_view stamp) {
    const ReportLayout layout(report_rows, title, subtitle, stamp);
    std::vector<std::string> streams(layout.page_count());
    for (std::size_t page = 0; page < streams.size(); ++page)
        layout.write_page(page, streams[page]);
    return streams;
}

std::filesystem::path export_pdf(const std::filesystem::path& path, std::span<const ReportRow> report_rows,
                                 std::string_view title, std::string_view subtitle,
                                 std::optional<Instant> generated_at) {
    const std::string stamp = generation_stamp(generated_at.value_or(std::chrono::system_clock::now()));
    const ReportLayout layout(report_rows, title, subtitle, stamp);
    // One page at a time through a reused buffer into the file, so that the document is never held
    // beside the rows.
    write_output_file(path, [&](const OutputSink& write) {
        PdfAssembler pdf(layout.page_count(), write);
        std::string stream;
        for (std::size_t page = 0; page < layout.page_count(); ++page) {
            stream.clear();
            layout.write_page(page, stream);
            pdf.add_page(stream);
        }
        std::move(pdf).finish();
    });
    return path;
}

}  // namespace quorvin
