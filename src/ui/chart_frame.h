// The shared frame and look of the window's charts: a chart on a white card, or a short text in its place.
#pragma once

#include <QFrame>
#include <QString>

class QAbstractAxis;
class QBarCategoryAxis;
class QChart;
class QChartView;
class QLabel;
class QStackedLayout;
class QValueAxis;

namespace quorvin {

// A chart view on a card in White.TFrame. With nothing to show, the view gives way to a short text
// and the card shrinks to it.
class ChartFrame : public QFrame {
    Q_OBJECT
public:
    explicit ChartFrame(const QString& accessible_name, QWidget* parent = nullptr);

    QChart* chart() const { return chart_; }
    QChartView* view() const { return view_; }
    QLabel* empty_label() const { return empty_label_; }
    // The chart, or `empty_text` in its place when it has nothing to show.
    void show_chart(bool shown, const QString& empty_text = {});
    bool chart_shown() const { return shown_; }
    // What a screen reader says about the chart: the figures in words.
    QString description() const;
    void set_description(const QString& text);

private:
    QChart* chart_ = nullptr;
    QChartView* view_ = nullptr;
    QLabel* empty_label_ = nullptr;
    bool shown_ = false;
};

// The window's look: white, no animation, no drop shadow, the window's fonts, neutral axes and grid.
void style_chart(QChart* chart);
// An axis of hours from 0 to a round figure above `max_hours`, titled "Hours".
void set_hours_axis(QValueAxis* axis, double max_hours);
void style_axis(QAbstractAxis* axis);

}  // namespace quorvin
