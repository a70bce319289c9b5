// FittedLabel: a one-line label that draws its text smaller rather than wrap or grow taller.
#pragma once

#include <algorithm>

#include <QFont>
#include <QLabel>

namespace quorvin {

// The largest size of `font` at which `fits(font)` holds: its own size, else one below it in half-point
// steps, down to `smallest` (or its own size, when that is smaller), which is given when none fits. A
// font sized in pixels is given as it is.
template <typename Fits>
QFont fitting_font(const QFont& font, qreal smallest, Fits fits) {
    constexpr qreal STEP = 0.5;  // points
    QFont fitted(font);
    qreal size = fitted.pointSizeF();
    if (size <= 0) return fitted;
    smallest = std::min(size, smallest);
    while (size > smallest && !fits(fitted)) {
        size = std::max(smallest, size - STEP);
        fitted.setPointSizeF(size);
    }
    return fitted;
}

// Its height is always one line of its own font, so a longer text (a second currency in a metric card)
// never makes it, or what holds it, taller. When the text is wider than the label, it is drawn in the
// largest smaller size that fits, down to MIN_POINT_SIZE (or the smallest size set), below which its end
// is elided and its tooltip shows the whole text. The text itself, which screen readers and copying see,
// is always the whole text as set.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr qreal MIN_POINT_SIZE = 8.0;
    // For a tab's summary line, which shares its row with buttons and a busy sign.
    static constexpr qreal SUMMARY_MIN_POINT_SIZE = 7.5;

    explicit FittedLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The point size the text is drawn in at the label's present width.
    qreal drawn_point_size() const;
    // Whether even that size is too wide, so that the text ends in an ellipsis.
    bool elided() const;
    // A label that may give up more room (a long summary beside other controls) goes further down.
    void set_smallest_point_size(qreal size);

    // As wide as the text in the label's own font, one line high; a text longer than a figure in hours
    // may be made as narrow as such a figure.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFont fitted_font() const;
    qreal room() const;

    qreal smallest_point_size_ = MIN_POINT_SIZE;
};

}  // namespace quorvin
