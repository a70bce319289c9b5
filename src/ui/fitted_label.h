// FittedLabel: a one-line label that draws its text smaller rather than wrap or grow taller.
#pragma once

#include <QLabel>

namespace quorvin {

// Its height is always one line of its own font, so a longer text (a second currency in a metric card)
// never makes it, or what holds it, taller. When the text is wider than the label, it is drawn in the
// largest smaller size that fits, down to MIN_POINT_SIZE, below which its end is elided. The text itself,
// which screen readers and copying see, is always the whole text as set.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr qreal MIN_POINT_SIZE = 8.0;

    explicit FittedLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The point size the text is drawn in at the label's present width.
    qreal drawn_point_size() const;

    // As wide as the text in the label's own font, one line high; a text longer than a figure in hours
    // may be made as narrow as such a figure.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont fitted_font() const;
};

}  // namespace quorvin
