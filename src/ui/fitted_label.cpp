// The one-line label that fits its text to its width.
#include "ui/fitted_label.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace quorvin {

namespace {

qreal text_width(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

}  // namespace

FittedLabel::FittedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

qreal FittedLabel::room() const {
    return contentsRect().width() - 2 * margin();
}

QFont FittedLabel::fitted_font() const {
    const qreal width = room();
    return fitting_font(font(), smallest_point_size_,
                        [&](const QFont& fitted) { return text_width(fitted, text()) <= width; });
}

qreal FittedLabel::drawn_point_size() const {
    return fitted_font().pointSizeF();
}

bool FittedLabel::elided() const {
    return text_width(fitted_font(), text()) > room();
}

void FittedLabel::set_smallest_point_size(qreal size) {
    smallest_point_size_ = size;
    update();
}

bool FittedLabel::event(QEvent* event) {
    // A tooltip of its own (set by the owner) is shown as usual.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && elided()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        return true;
    }
    return QLabel::event(event);
}

QSize FittedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(text()) + margins.left() + margins.right() + 2 * margin(),
            metrics.height() + margins.top() + margins.bottom() + 2 * margin()};
}

QSize FittedLabel::minimumSizeHint() const {
    // A short text (a figure in hours) keeps its own width; only a longer one gives up space, so that
    // squeezing draws the long text smaller rather than its short neighbours.
    const QFontMetrics metrics(font());
    return {std::min(sizeHint().width(), metrics.horizontalAdvance(QStringLiteral("00000.00 h"))),
            sizeHint().height()};
}

void FittedLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QFont drawn = fitted_font();
    painter.setFont(drawn);
    painter.setPen(palette().color(foregroundRole()));
    const QString shown = QFontMetricsF(drawn).elidedText(text(), Qt::ElideRight, area.width());
    painter.drawText(
        area, static_cast<int>(alignment() & ~Qt::AlignTop & ~Qt::AlignBottom) | Qt::AlignVCenter, shown);
}

}  // namespace quorvin
