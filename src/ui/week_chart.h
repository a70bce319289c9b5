// The Overview's week as a chart: a column per day, Monday to Sunday, stacked by project.
#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QDate>
#include <QPoint>
#include <QString>

#include "ui/chart_data.h"
#include "ui/chart_frame.h"

class QBarCategoryAxis;
class QBarSet;
class QGraphicsRectItem;
class QStackedBarSeries;
class QValueAxis;

namespace quorvin {

// Hovering a segment shows its project, day and hours; a click on a day, or Return on the day chosen
// with Left and Right, reports that day. Today's column stands on a band of its own.
class WeekChart : public ChartFrame {
    Q_OBJECT
public:
    explicit WeekChart(QWidget* parent = nullptr);

    // Draws the week; `today` is marked when it falls in it. The same week and day again leave the
    // chart as it is drawn, so that a reload that changed nothing here costs no drawing.
    void set_week(WeekSeries week, Day today);
    const WeekSeries& week() const { return week_; }
    // The fill of a stack's segments.
    QColor colour_of(std::size_t stack) const;
    // What the pointer over a segment shows; empty while none is hovered.
    QString hover_text() const { return hover_text_; }
    // The middle of a day's column, near its foot, in the view's viewport.
    QPoint day_point(int day) const;
    // The day that the keyboard has chosen (0 for Monday).
    int current_day() const { return current_; }
    // The category labels under the columns, Monday to Sunday.
    QStringList day_labels() const;

signals:
    void day_clicked(const QDate& day);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _hovered(bool status, int index, QBarSet* set);
    void _place_marks();
    std::optional<int> _day_at(const QPoint& viewport_point) const;
    QDate _date(int day) const;

    WeekSeries week_;
    bool drawn_ = false;
    int today_ = -1;
    int current_ = 0;
    std::vector<QBarSet*> sets_;  // one per stack, in the week's order
    std::vector<QColor> colours_;
    QStackedBarSeries* series_ = nullptr;
    QBarCategoryAxis* days_axis_ = nullptr;
    QValueAxis* hours_axis_ = nullptr;
    QGraphicsRectItem* today_band_ = nullptr;
    QGraphicsRectItem* focus_frame_ = nullptr;
    QString hover_text_;
};

}  // namespace quorvin
