// The Reports tab's chart of the last report that ran: hours by label, or along the days it covers.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include <QSize>
#include <QString>

#include "exports/report.h"
#include "ui/chart_data.h"
#include "ui/chart_frame.h"

class QAbstractBarSeries;
class QBarCategoryAxis;
class QBarSet;
class QPushButton;
class QValueAxis;

namespace quorvin {

// What a drawn report chart is made of: one series of the chart's shape, its billable and non-billable
// sets, and its axes. A new report of the same shape changes their figures and labels in place.
struct ReportChartParts {
    QAbstractBarSeries* series = nullptr;
    QBarSet* billable = nullptr;
    QBarSet* non_billable = nullptr;
    QBarCategoryAxis* categories = nullptr;
    QValueAxis* hours = nullptr;
    ChartShape shape = ChartShape::columns;
};

// Follows the report rows it is given (the rows of a run that succeeded), never the filters as they
// stand. Billable and non-billable hours are the two parts of every bar. Hidden, it only adds the rows
// up; the chart itself is drawn when it is shown, and laid out before it is painted, so that a run is
// painted once. The card's head holds the chart's title and the "Export chart" button, which the
// window connects.
class ReportChart : public ChartFrame {
    Q_OBJECT
public:
    // The size of a saved chart, in pixels of the SVG and half the pixels of the PNG.
    static constexpr QSize EXPORT_SIZE{960, 560};

    explicit ReportChart(QWidget* parent = nullptr);

    // The rows of a run and the grouping they were prepared with.
    void set_report(std::span<const ReportRow> rows, const QString& grouping);
    const ReportSeries& series() const { return series_; }
    // The bars' labels as drawn, top to bottom or left to right.
    QStringList labels() const;
    QString hover_text() const { return hover_text_; }
    QString title() const;
    QPushButton* export_button() const { return export_button_; }
    // Whether the labels under the columns stand upright, as they do when they would not fit side by side.
    bool upright_labels() const;

    // Writes the chart as SVG when the name ends in ".svg" (in any case), otherwise as PNG. Failures are
    // the file system's errors (std::filesystem::filesystem_error) with the path.
    void save(const std::filesystem::path& path) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _draw();
    void _hovered(bool status, int index, QBarSet* set);

    QLabel* title_ = nullptr;
    QPushButton* export_button_ = nullptr;
    QWidget* head_ = nullptr;
    ReportSeries series_;
    bool stale_ = false;
    ReportChartParts parts_;  // empty while nothing is drawn
    QString hover_text_;
};

}  // namespace quorvin
