// The Reports tab's chart: stacked billable and non-billable hours, on screen and saved as PNG or SVG.
#include "ui/report_chart.h"

#include <algorithm>
#include <utility>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QPainter>
#include <QPen>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QSvgGenerator>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include "exports/output_file.h"
#include "ui/qt_text.h"
#include "ui/style.h"

namespace quorvin {

namespace {

// Labels under columns turn upright when a column is narrower than its widest label and this margin;
// they lie down again only with a little more room, so that the two layouts do not take turns.
constexpr qreal LABEL_MARGIN = 6;
constexpr qreal LABEL_HYSTERESIS = 12;

// Where a drawn bar's figures are: bars are drawn bottom up, so the first (largest) comes last.
std::size_t bar_of(const ReportSeries& series, int drawn_index) {
    const auto index = static_cast<std::size_t>(drawn_index);
    return series.shape == ChartShape::bars ? series.bars.size() - 1 - index : index;
}

// Category axes drop a repeated label, which would shift every bar after it; a repeat gets a
// trailing space, invisible on the axis.
QStringList unique_labels(QStringList labels) {
    for (qsizetype i = 0; i < labels.size(); ++i) {
        while (labels.indexOf(labels[i]) < i)
            labels[i] += QLatin1Char(' ');
    }
    return labels;
}

QBarSet* part_set(const QString& name, const char* colour, const char* border) {
    auto* set = new QBarSet(name);
    set->setColor(QColor(colour));
    QPen pen{QColor(border)};
    pen.setWidthF(1.0);
    set->setPen(pen);
    return set;
}

// An empty series of the shape, with its two sets and its axes, added to a chart that has none.
ReportChartParts make_parts(QChart* chart, ChartShape shape) {
    ReportChartParts parts;
    parts.shape = shape;
    const bool bars = shape == ChartShape::bars;
    parts.billable = part_set(QStringLiteral("Billable"), TEAL, WHITE);
    parts.non_billable = part_set(QStringLiteral("Non-billable"), CHART_NEUTRAL, CHART_NEUTRAL_BORDER);
    parts.series =
        bars ? static_cast<QAbstractBarSeries*>(new QHorizontalStackedBarSeries) : new QStackedBarSeries;
    parts.series->setBarWidth(bars ? 0.6 : 0.7);
    parts.series->append(parts.billable);
    parts.series->append(parts.non_billable);
    chart->addSeries(parts.series);

    parts.categories = new QBarCategoryAxis;
    parts.hours = new QValueAxis;
    set_hours_axis(parts.hours, 0);
    style_axis(parts.categories);
    style_axis(parts.hours);
    parts.categories->setGridLineVisible(false);
    chart->addAxis(parts.categories, bars ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(parts.hours, bars ? Qt::AlignBottom : Qt::AlignLeft);
    parts.series->attachAxis(parts.categories);
    parts.series->attachAxis(parts.hours);
    chart->legend()->setAlignment(Qt::AlignTop);
    return parts;
}

// A set takes new values in place when it has as many, and anew otherwise.
void set_values(QBarSet* set, const QList<qreal>& values) {
    if (set->count() == values.size()) {
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (set->at(i) != values[i]) set->replace(i, values[i]);
        }
        return;
    }
    if (set->count() > 0) set->remove(0, set->count());
    set->append(values);
}

// Puts the series' hours and labels into the parts; labels that did not change leave the axis as it is
// laid out.
void fill(const ReportChartParts& parts, const ReportSeries& series) {
    const std::size_t count = series.bars.size();
    QList<qreal> billable;
    QList<qreal> non_billable;
    QStringList labels;
    billable.reserve(static_cast<qsizetype>(count));
    non_billable.reserve(static_cast<qsizetype>(count));
    labels.reserve(static_cast<qsizetype>(count));
    double most = 0;
    for (std::size_t drawn = 0; drawn < count; ++drawn) {
        const ChartBar& bar = series.bars[bar_of(series, static_cast<int>(drawn))];
        labels << qs(bar.label);
        billable << static_cast<double>(bar.billable_seconds) / 3600.0;
        non_billable << static_cast<double>(bar.seconds - bar.billable_seconds) / 3600.0;
        most = std::max(most, static_cast<double>(bar.seconds) / 3600.0);
    }
    set_values(parts.billable, billable);
    set_values(parts.non_billable, non_billable);
    labels = unique_labels(std::move(labels));
    if (parts.categories->categories() != labels) parts.categories->setCategories(labels);
    parts.categories->setTitleText(qs(report_axis_title(series)));
    set_hours_axis(parts.hours, most);
}

// Lays the chart and its legend out now rather than at the next turn of the event loop, so that the
// view is painted once, laid out, and not a first time as it stood before.
void settle_layout(QChart* chart) {
    QCoreApplication::sendPostedEvents(chart->legend(), QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(chart, QEvent::LayoutRequest);
}

QBarCategoryAxis* column_axis(const QChart* chart) {
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal)) {
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis)) return categories;
    }
    return nullptr;
}

// Lays the column labels down when each fits the width of its column, and stands them up otherwise.
// Gives whether the angle changed.
bool fit_column_labels(QChart* chart) {
    QBarCategoryAxis* axis = column_axis(chart);
    if (axis == nullptr || axis->count() == 0) return false;
    const QFontMetricsF metrics(axis->labelsFont());
    qreal widest = 0;
    for (const QString& label : axis->categories())
        widest = std::max(widest, metrics.horizontalAdvance(label));
    const qreal column = chart->plotArea().width() / axis->count();
    const bool upright = axis->labelsAngle() != 0;
    const bool fits = column >= widest + LABEL_MARGIN + (upright ? LABEL_HYSTERESIS : 0);
    if (fits == !upright) return false;
    axis->setLabelsAngle(fits ? 0 : -90);
    return true;
}

void clear(QChart* chart) {
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

}  // namespace

ReportChart::ReportChart(QWidget* parent) : ChartFrame(QStringLiteral("Report chart"), parent) {
    // The title stands in the card's head beside the button; a saved chart carries it inside.
    head_ = new QWidget;
    head_->setStyleSheet(QStringLiteral("QWidget { background-color: %1; }").arg(QLatin1String(WHITE)));
    auto* head = new QHBoxLayout(head_);
    head->setContentsMargins(8, 2, 2, 4);
    title_ = new QLabel;
    title_->setFont(semibold_font(9));
    title_->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; font-family: \"%3\"; "
                                         "font-size: 9pt; font-weight: 600; }")
                              .arg(QLatin1String(WHITE), QLatin1String(INK), semibold_family()));
    export_button_ = new QPushButton(QStringLiteral("Export chart"));
    head->addWidget(title_, 1);
    head->addWidget(export_button_);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, head_);
    connect(chart(), &QChart::plotAreaChanged, this, [this] { fit_column_labels(chart()); });
    show_chart(false, QStringLiteral("Run a report to see it as a chart."));
    head_->hide();
}

QString ReportChart::title() const {
    return title_->text();
}

bool ReportChart::upright_labels() const {
    const QBarCategoryAxis* axis = column_axis(chart());
    return axis != nullptr && axis->labelsAngle() != 0;
}

void ReportChart::set_report(std::span<const ReportRow> rows, const QString& grouping) {
    series_ = report_series(rows, utf8(grouping));
    set_description(series_.empty() ? QString() : qs(report_description(series_)));
    stale_ = true;
    if (isVisible()) _draw();
}

QStringList ReportChart::labels() const {
    QStringList labels;
    for (const ChartBar& bar : series_.bars)
        labels << qs(bar.label);
    return labels;
}

void ReportChart::showEvent(QShowEvent* event) {
    if (stale_) _draw();
    ChartFrame::showEvent(event);
}

void ReportChart::_draw() {
    stale_ = false;
    hover_text_.clear();
    if (series_.empty()) {
        clear(chart());
        parts_ = {};
        head_->hide();
        show_chart(false, QStringLiteral("The last report has no rows to chart."));
        return;
    }
    // The series and axes stay while the shape does; only their figures and labels change.
    if (parts_.series == nullptr || parts_.shape != series_.shape) {
        clear(chart());
        parts_ = make_parts(chart(), series_.shape);
        connect(parts_.series, &QAbstractBarSeries::hovered, this, &ReportChart::_hovered);
    }
    fill(parts_, series_);
    title_->setText(qs(report_title(series_)));
    head_->show();
    show_chart(true);
    settle_layout(chart());
    if (fit_column_labels(chart())) settle_layout(chart());  // a new plot area fits them again
}

void ReportChart::_hovered(bool status, int index, QBarSet* set) {
    if (!status || parts_.series == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= series_.bars.size()) {
        hover_text_.clear();
        QToolTip::hideText();
        return;
    }
    const ChartBar& bar = series_.bars[bar_of(series_, index)];
    const bool billable = set == parts_.billable;
    hover_text_ =
        QStringLiteral("%1: %2 h %3 of %4 h")
            .arg(qs(bar.label),
                 qs(hours_text(billable ? bar.billable_seconds : bar.seconds - bar.billable_seconds)),
                 billable ? QStringLiteral("billable") : QStringLiteral("non-billable"),
                 qs(hours_text(bar.seconds)));
    QToolTip::showText(QCursor::pos(), hover_text_, view());
}

void ReportChart::save(const std::filesystem::path& path) const {
    // A chart of its own at the export size, so that what is written does not depend on the window.
    QGraphicsScene scene;
    auto* chart = new QChart;  // the scene owns it
    style_chart(chart);
    chart->setMargins(QMargins(12, 12, 16, 12));  // the window's card gives the shown chart its margin
    scene.addItem(chart);
    chart->setTitle(qs(report_title(series_)));
    fill(make_parts(chart, series_.shape), series_);
    const QRectF area(QPointF(0, 0), QSizeF(EXPORT_SIZE));
    chart->setGeometry(area);
    chart->layout()->activate();
    if (fit_column_labels(chart)) chart->layout()->activate();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QString suffix = qs_path(path.extension()).toLower();
    if (suffix == QLatin1String(".svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(EXPORT_SIZE);
        svg.setResolution(96);  // CSS pixels: browsers show it at the export size
        svg.setViewBox(area);
        svg.setTitle(qs(report_title(series_)));
        svg.setDescription(description());
        QPainter painter(&svg);
        scene.render(&painter, area, area);
    } else {
        QImage image(EXPORT_SIZE * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(QColor(WHITE));
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            scene.render(&painter, area, area);
        }
        image.save(&buffer, "PNG");
    }
    buffer.close();

    write_output_file(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace quorvin
