// The week chart of the Overview: stacked columns by project, hover texts, a day to open.
#include "ui/week_chart.h"

#include <algorithm>
#include <cmath>

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGraphicsRectItem>
#include <QKeyEvent>
#include <QLegend>
#include <QMouseEvent>
#include <QPen>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>

#include "ui/qt_text.h"
#include "ui/style.h"

namespace quorvin {

namespace {

constexpr int DAYS = 7;
constexpr const char* SHORT_DAYS[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
// Between the grid's background and its lines (Qt Charts draws the plot area at 0 and the grid at 2).
constexpr qreal BAND_Z = 1.5;

}  // namespace

// Builds the axes and the two overlay rectangles once; set_week later replaces only the series.
// The band and the focus frame are children of the chart item, so they move with it, and both stay
// hidden until _place_marks decides otherwise.
WeekChart::WeekChart(QWidget* parent) : ChartFrame(QStringLiteral("This week by day"), parent) {
    QChart* chart = this->chart();
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setShowToolTips(true);  // a label cut short shows whole under the pointer

    days_axis_ = new QBarCategoryAxis;
    hours_axis_ = new QValueAxis;
    style_axis(days_axis_);
    style_axis(hours_axis_);
    days_axis_->setGridLineVisible(false);
    chart->addAxis(days_axis_, Qt::AlignBottom);
    chart->addAxis(hours_axis_, Qt::AlignLeft);

    // Stays hidden until set_week finds today inside the drawn week.
    today_band_ = new QGraphicsRectItem(chart);
    today_band_->setBrush(QColor(HEADING_BG));
    today_band_->setPen(Qt::NoPen);
    today_band_->setZValue(BAND_Z);
    today_band_->hide();
    focus_frame_ = new QGraphicsRectItem(chart);
    QPen focus_pen{QColor(NAVY)};
    focus_pen.setStyle(Qt::DashLine);
    focus_pen.setWidthF(1.0);
    focus_frame_->setPen(focus_pen);
    focus_frame_->setBrush(Qt::NoBrush);
    focus_frame_->setZValue(BAND_Z);
    focus_frame_->hide();
    // Both marks are plain rectangles computed from the plot area's geometry, so every resize or
    // relayout of the plot must place them again.
    connect(chart, &QChart::plotAreaChanged, this, [this] { _place_marks(); });

    QChartView* view = this->view();
    view->setMinimumHeight(150);
    // StrongFocus lets Tab or a click give the view keyboard focus, so the filter sees its key
    // presses. Mouse events arrive at the viewport rather than the view, which is why both objects
    // are filtered.
    view->setFocusPolicy(Qt::StrongFocus);
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    view->viewport()->setCursor(Qt::PointingHandCursor);
    view->setToolTip(QStringLiteral("Click a day to list its entries"));
    show_chart(false, QStringLiteral("No time recorded this week."));
}

void WeekChart::set_week(WeekSeries week, Day today) {
    // Counts days from Monday. A today three days after Monday gives 3; a today before Monday
    // gives a negative count, and one seven or more days after gives 7 or more, and both of those
    // become -1, meaning no band and no "Today" label.
    const auto today_index = (today - week.monday).count();
    const int today_column = today_index >= 0 && today_index < DAYS ? static_cast<int>(today_index) : -1;
    // drawn_ is needed because a default-constructed week_ could equal the first week passed in,
    // and that week must still be drawn once.
    if (drawn_ && week == week_ && today_column == today_) return;
    // The keyboard starts on today, or Monday, in each new week; a reload keeps its place.
    if (!drawn_ || week.monday != week_.monday) current_ = std::max(today_column, 0);
    drawn_ = true;
    week_ = std::move(week);
    today_ = today_column;
    // The text describes a segment of a set that is about to be deleted.
    hover_text_.clear();

    QChart* chart = this->chart();
    chart->removeAllSeries();  // deletes the old series and its sets
    // The pointers were owned by the removed series and now dangle, so they must be dropped before
    // the hover slot can search them.
    sets_.clear();
    colours_.clear();
    series_ = nullptr;

    QStringList labels;
    for (int d = 0; d < DAYS; ++d) {
        const QDate date = _date(d);
        // Today's column is labelled "Today"; the others get the short day name and the day of the
        // month, so column 2 falling on the 8th reads "Wed 8".
        labels << (d == today_ ? QStringLiteral("Today")
                               : QStringLiteral("%1 %2").arg(QLatin1String(SHORT_DAYS[d])).arg(date.day()));
    }
    days_axis_->setCategories(labels);

    std::vector<std::int64_t> ids;
    for (const WeekStack& stack : week_.stacks) {
        if (!stack.other) ids.push_back(stack.project_id);
    }
    const std::size_t slot_count = std::size(CHART_PROJECT_COLOURS);
    // slot_of is indexed in the order of ids, which holds only the stacks that are not "other".
    const std::vector<std::size_t> slot_of = project_colour_slots(ids, slot_count);

    series_ = new QStackedBarSeries;
    series_->setBarWidth(0.62);
    std::size_t project = 0;
    for (const WeekStack& stack : week_.stacks) {
        auto* set = new QBarSet(qs(stack.label));
        for (int d = 0; d < DAYS; ++d)
            set->append(static_cast<double>(stack.seconds[static_cast<std::size_t>(d)]) / 3600.0);
        // project advances only for stacks that are not "other", keeping it in step with the ids
        // vector; "other" stacks take the neutral colour.
        const QColor colour(stack.other ? CHART_NEUTRAL : CHART_PROJECT_COLOURS[slot_of[project++]]);
        set->setColor(colour);
        // A white seam between the segments of one column keeps neighbouring colours apart.
        QPen seam{QColor(WHITE)};
        seam.setWidthF(1.0);
        set->setPen(seam);
        colours_.push_back(colour);
        sets_.push_back(set);
        series_->append(set);
    }
    // The connection goes away with this series when the next set_week removes it, so a redraw
    // never leaves two connections.
    connect(series_, &QStackedBarSeries::hovered, this, &WeekChart::_hovered);
    chart->addSeries(series_);
    series_->attachAxis(days_axis_);
    series_->attachAxis(hours_axis_);

    // The axis is scaled to the busiest day's total rather than the tallest segment. Day totals of
    // 3600 and 9000 seconds pass 2.5 hours to set_hours_axis.
    const auto most = *std::max_element(week_.day_seconds.begin(), week_.day_seconds.end());
    set_hours_axis(hours_axis_, static_cast<double>(most) / 3600.0);

    std::optional<int> today_for_words;
    // The column -1 for a week without today becomes an absent value for the description.
    if (today_ >= 0) today_for_words = today_;
    set_description(qs(week_description(week_, today_for_words)));
    show_chart(!week_.empty(), QStringLiteral("No time recorded this week."));
    // Runs after show_chart, so the marks' visibility reflects whether the chart or the empty
    // message is now shown.
    _place_marks();
}

QColor WeekChart::colour_of(std::size_t stack) const {
    // An index past the last stack yields an invalid QColor instead of reading out of range.
    return stack < colours_.size() ? colours_[stack] : QColor();
}

QStringList WeekChart::day_labels() const {
    return days_axis_->categories();
}

QDate WeekChart::_date(int day) const {
    // Adds the column number to the week's Monday in calendar days, then converts it into a QDate.
    const std::chrono::year_month_day date(week_.monday + std::chrono::days(day));
    return QDate(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                 static_cast<int>(static_cast<unsigned>(date.day())));
}

void WeekChart::_hovered(bool status, int index, QBarSet* set) {
    const auto found = std::find(sets_.begin(), sets_.end(), set);
    // A false status means the pointer left a segment; a set that is not in sets_ cannot be
    // described. Either way the tooltip is cleared.
    if (!status || found == sets_.end()) {
        hover_text_.clear();
        QToolTip::hideText();
        return;
    }
    // The set's position in sets_ is its stack index, and index is the day column, so the second
    // stack on Wednesday asks for segment (1, 2).
    hover_text_ = qs(week_segment_text(week_, static_cast<std::size_t>(found - sets_.begin()), index));
    QToolTip::showText(QCursor::pos(), hover_text_, view());
}

void WeekChart::_place_marks() {
    const QRectF plot = chart()->plotArea();
    // Each day gets an equal share of the plot: a 700-wide plot gives 100 per column, so today at
    // 3 starts 300 to the right of the plot's left edge.
    const qreal width = plot.width() / DAYS;
    const auto column = [&](int day) {
        return QRectF(plot.left() + width * day, plot.top(), width, plot.height());
    };
    today_band_->setVisible(today_ >= 0 && chart_shown());
    if (today_ >= 0) today_band_->setRect(column(today_));
    // The frame sits one unit inside the column's edges and is shown only while the view has focus
    // and the chart is visible.
    focus_frame_->setRect(column(current_).adjusted(1, 1, -1, -1));
    focus_frame_->setVisible(view()->hasFocus() && chart_shown());
}

std::optional<int> WeekChart::_day_at(const QPoint& viewport_point) const {
    const QPointF at = chart()->mapFromScene(view()->mapToScene(viewport_point));
    const QRectF plot = chart()->plotArea();
    // The labels under the columns belong to their days as well.
    const QRectF area(plot.left(), plot.top(), plot.width(), chart()->size().height() - plot.top());
    // A plot of zero width would divide by zero below.
    if (!area.contains(at) || plot.width() <= 0) return std::nullopt;
    // floor, not truncation, keeps a point just left of the plot negative, so the range check
    // rejects it.
    const int day = static_cast<int>(std::floor((at.x() - plot.left()) / (plot.width() / DAYS)));
    if (day < 0 || day >= DAYS) return std::nullopt;
    return day;
}

QPoint WeekChart::day_point(int day) const {
    const QRectF plot = chart()->plotArea();
    // The point lies in the middle of the column, two units above the bottom of the plot, and is
    // mapped from chart coordinates to the viewport.
    const QPointF at(plot.left() + plot.width() / DAYS * (day + 0.5), plot.bottom() - 2);
    return view()->mapFromScene(chart()->mapToScene(at));
}

bool WeekChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A left-button release over a column moves the keyboard choice there, redraws the marks
        // and reports the day; any other release goes on to ChartFrame.
        if (mouse->button() == Qt::LeftButton) {
            if (const std::optional<int> day = _day_at(mouse->position().toPoint())) {
                current_ = *day;
                _place_marks();
                emit day_clicked(_date(*day));
                return true;
            }
        }
    } else if (watched == view()) {
        switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                // Gaining or losing focus shows or hides the focus frame.
                _place_marks();
                break;
            case QEvent::KeyPress: {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home ||
                    key == Qt::Key_End) {
                    // Home goes to Monday and End to Sunday; Left and Right step one day and stop
                    // at the ends, so Left on Monday stays at 0.
                    current_ = key == Qt::Key_Home ? 0
                               : key == Qt::Key_End
                                   ? DAYS - 1
                                   : std::clamp(current_ + (key == Qt::Key_Left ? -1 : 1), 0, DAYS - 1);
                    _place_marks();
                    return true;
                }
                if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                    emit day_clicked(_date(current_));
                    return true;
                }
                break;
            }
            default:
                break;
        }
    }
    return ChartFrame::eventFilter(watched, event);
}

}  // namespace quorvin
