// FittedLabel: one line at a fixed height; a text too wide for the label is drawn smaller, then elided.
#include <gtest/gtest.h>
#include <QApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>

#include "ui/fitted_label.h"

namespace quorvin {
namespace {

// The rightmost column of the label's image that holds a dark pixel.
int rightmost_ink(QWidget& label) {
    const QImage image = label.grab().toImage();
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y).lightness() < 128) return x;
        }
    }
    return -1;
}

TEST(FittedLabel, DrawsAWideTextSmallerAtTheSameHeight) {
    FittedLabel label(QStringLiteral("EUR 716.25 | USD 463.33"));
    QFont font = label.font();
    font.setPointSizeF(16);
    label.setFont(font);
    label.setStyleSheet(QStringLiteral("QLabel { background: white; color: black; }"));
    const int one_line = label.sizeHint().height();
    EXPECT_EQ(label.minimumSizeHint().height(), one_line);
    EXPECT_LT(label.minimumSizeHint().width(), label.sizeHint().width());
    EXPECT_FALSE(label.wordWrap());

    const struct {
        int width;
        bool smaller;
    } widths[] = {
        {label.sizeHint().width() + 20, false}, {label.sizeHint().width() * 2 / 3, true}, {60, true}};
    for (const auto& w : widths) {
        SCOPED_TRACE(w.width);
        label.resize(w.width, one_line);
        label.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
        if (w.smaller) {
            EXPECT_LT(label.drawn_point_size(), 16.0);
            EXPECT_GE(label.drawn_point_size(), FittedLabel::MIN_POINT_SIZE);
        } else {
            EXPECT_EQ(label.drawn_point_size(), 16.0);
        }
        EXPECT_LT(rightmost_ink(label), w.width);  // nothing is cut off at the right edge mid-glyph
        EXPECT_GE(rightmost_ink(label), 0);
        EXPECT_EQ(label.text(), "EUR 716.25 | USD 463.33");
    }
    // Where even the smallest size is too wide, the text ends in an ellipsis rather than overflowing.
    QFont smallest = label.font();
    smallest.setPointSizeF(FittedLabel::MIN_POINT_SIZE);
    EXPECT_GT(QFontMetricsF(smallest).horizontalAdvance(label.text()), 60);
    EXPECT_EQ(label.drawn_point_size(), FittedLabel::MIN_POINT_SIZE);
    EXPECT_TRUE(label.elided());
    // Its tooltip then shows the whole text.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&label, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), "EUR 716.25 | USD 463.33");
    QToolTip::hideText();

    // A label allowed to go further down draws smaller before it elides.
    label.set_smallest_point_size(6.0);
    EXPECT_LT(label.drawn_point_size(), FittedLabel::MIN_POINT_SIZE);
    EXPECT_GE(label.drawn_point_size(), 6.0);
    label.resize(label.sizeHint().width() + 20, one_line);
    EXPECT_FALSE(label.elided());
}

}  // namespace
}  // namespace quorvin
