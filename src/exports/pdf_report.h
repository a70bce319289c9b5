// The PDF report: a paginated table of report rows on US Letter landscape pages, with totals on every page.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/rows.h"
#include "exports/cell_shortening.h"
#include "exports/report.h"

namespace quorvin {

// Rows 473, 456, ... down to the 24th at 82: its text and its stripe (down to 75) end above the footer
// band, which starts at 66. A 25th row, at 65, would lie under the band.
inline constexpr int PDF_ROWS_PER_PAGE = 24;

// Lays the rows out and writes the file, creating missing folders and replacing an existing file (as a
// ReplacementFile: a failure leaves an existing file as it was and no partial one).
// An empty subtitle shows as "All selected time entries". The stamp "Generated {stamp}" shows
// `generated_at` in local time, the current time when not given. Throws std::filesystem::filesystem_error.
// Gives back `path`.
std::filesystem::path export_pdf(const std::filesystem::path& path, std::span<const ReportRow> report_rows,
                                 std::string_view title = "Time Report", std::string_view subtitle = "",
                                 std::optional<Instant> generated_at = std::nullopt);

// Lays a PDF report out row by row, for a report that comes in pieces and is never held whole (a large
// export): each row's lines are written into its page as the row comes, and once the last row is in and
// the totals are known, the document is put together around them, the rows' lines given back as they are
// used. The document is byte for byte the one export_pdf writes for the same rows.
class PdfReportBuilder {
public:
    PdfReportBuilder(std::string_view title, std::string_view subtitle, std::string_view stamp);
    ~PdfReportBuilder();
    PdfReportBuilder(const PdfReportBuilder&) = delete;
    PdfReportBuilder& operator=(const PdfReportBuilder&) = delete;

    void add(const ReportRow& row);
    // The whole document; the builder is spent.
    std::string finish();
    // Writes the document into `path` as export_pdf does (folders, failures); gives back `path`.
    std::filesystem::path write(const std::filesystem::path& path);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The content streams of all pages (at least one), each stamped with `stamp`.
std::vector<std::string> report_page_streams(std::span<const ReportRow> report_rows, std::string_view title,
                                             std::string_view subtitle, std::string_view stamp);

// "YYYY-MM-DD HH:MM" in the local time zone.
std::string generation_stamp(Instant when);

// The footer's amounts: "{code} {sum}" per non-empty currency in code point order, joined by ", ";
// "0.00" when there is none. Sums add the rows' amounts as held, billable or not.
std::string amount_summary(std::span<const ReportRow> report_rows);

}  // namespace quorvin
