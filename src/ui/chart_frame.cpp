// The charts' card, their empty text and the window's look on Qt Charts.
#include "ui/chart_frame.h"

#include <cmath>

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLegend>
#include <QVBoxLayout>
#include <QValueAxis>

#include "ui/style.h"

namespace quorvin {

ChartFrame::ChartFrame(const QString& accessible_name, QWidget* parent) : QFrame(parent) {
    set_style_class(this, "White.TFrame");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(0);

    chart_ = new QChart;
    style_chart(chart_);
    view_ = new QChartView(chart_);  // takes the chart over
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setBackgroundBrush(QColor(WHITE));
    view_->setAccessibleName(accessible_name);
    // A change repaints the view in one rectangle. Left to the minimal update, a new chart is painted
    // through a region of many small rectangles, and every antialiased line is clipped against it span by
    // span, which cost several times the painting itself.
    view_->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    layout->addWidget(view_, 1);

    empty_label_ = new QLabel;
    empty_label_->setStyleSheet(QStringLiteral("QLabel { background-color: %1; color: %2; }")
                                    .arg(QLatin1String(WHITE), QLatin1String(MUTED)));
    empty_label_->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(empty_label_);
    show_chart(false);
}

void ChartFrame::show_chart(bool shown, const QString& empty_text) {
    shown_ = shown;
    empty_label_->setText(empty_text);
    view_->setVisible(shown);
    empty_label_->setVisible(!shown);
    // Without a chart the card is as tall as its text, and the space goes to whatever follows it.
    setSizePolicy(QSizePolicy::Preferred, shown ? QSizePolicy::Expanding : QSizePolicy::Maximum);
}

QString ChartFrame::description() const {
    return view_->accessibleDescription();
}

void ChartFrame::set_description(const QString& text) {
    view_->setAccessibleDescription(text);
}

void style_chart(QChart* chart) {
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(QColor(WHITE));
    chart->setBackgroundPen(Qt::NoPen);
    chart->setBackgroundRoundness(0);
    chart->setDropShadowEnabled(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setTitleFont(semibold_font(9));
    chart->setTitleBrush(QColor(INK));
    chart->setLocalizeNumbers(false);
    QLegend* legend = chart->legend();
    legend->setFont(ui_font(8));
    legend->setLabelColor(QColor(INK));
    legend->setBackgroundVisible(false);
    legend->setMarkerShape(QLegend::MarkerShapeRectangle);
}

void set_hours_axis(QValueAxis* axis, double max_hours) {
    axis->setRange(0, max_hours > 0 ? max_hours : 1);
    axis->applyNiceNumbers();
    const double step = (axis->max() - axis->min()) / std::max(1, axis->tickCount() - 1);
    axis->setLabelFormat(step >= 1     ? QStringLiteral("%.0f")
                         : step >= 0.1 ? QStringLiteral("%.1f")
                                       : QStringLiteral("%.2f"));
    axis->setTitleText(QStringLiteral("Hours"));
}

void style_axis(QAbstractAxis* axis) {
    axis->setLabelsFont(ui_font(8));
    axis->setLabelsColor(QColor(MUTED));
    axis->setTitleFont(ui_font(8));
    axis->setTitleBrush(QColor(MUTED));
    axis->setGridLineColor(QColor(BORDER));
    axis->setLinePenColor(QColor(BORDER));
    axis->setShadesVisible(false);
    axis->setMinorGridLineVisible(false);
}

}  // namespace quorvin
