// The named styles: the sheet selects on the style_class property and gives each its colours and font.
#include <gtest/gtest.h>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "ui/style.h"

namespace quorvin {
namespace {

QColor color(const char* hex) {
    return QColor(QLatin1String(hex));
}

// A window carrying the main window's sheet, as the main window does.
class Styled : public ::testing::Test {
protected:
    void SetUp() override {
        window.setStyleSheet(main_style_sheet());
        layout = new QVBoxLayout(&window);
    }
    template <typename W>
    W* add(W* widget, const char* style) {
        if (style != nullptr) set_style_class(widget, style);
        layout->addWidget(widget);
        return widget;
    }
    QColor pixel(QWidget* widget, QPoint at) {
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return widget->grab().toImage().pixelColor(at);
    }

    QFrame window;
    QVBoxLayout* layout = nullptr;
};

TEST_F(Styled, LabelsTakeTheirColoursAndFonts) {
    const struct {
        const char* style;
        const char* background;
        const char* text;
        QString family;
        int points;
        bool heavy;
    } cases[] = {
        {nullptr, BG, INK, sans_family(), 9, false},
        {"Muted.TLabel", BG, MUTED, sans_family(), 9, false},
        {"Header.TLabel", NAVY, WHITE, semibold_family(), 18, true},
        {"Brand.TLabel", NAVY, "#c8d5df", sans_family(), 8, false},
        {"Timer.TLabel", WHITE, NAVY, mono_family(), 20, true},
        {"Metric.TLabel", WHITE, NAVY, semibold_family(), 16, true},
        {"MetricName.TLabel", WHITE, MUTED, sans_family(), 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style ? c.style : "plain label");
        auto* label = add(new QLabel(QStringLiteral("00:00:00")), c.style);
        label->setMinimumSize(160, 40);
        label->ensurePolished();
        EXPECT_EQ(label->palette().color(QPalette::WindowText), color(c.text));
        EXPECT_EQ(pixel(label, QPoint(2, 2)), color(c.background));
        EXPECT_EQ(label->font().family(), c.family);
        EXPECT_EQ(label->font().pointSize(), c.points);
        EXPECT_EQ(label->font().weight() > QFont::Normal, c.heavy);
    }
}

TEST_F(Styled, FramesAndButtonsPaintTheirStateColours) {
    auto* plain_frame = add(new QFrame, nullptr);
    auto* white_frame = add(new QFrame, "White.TFrame");
    auto* accent = add(new QPushButton("Start timer"), "Accent.TButton");
    auto* accent_disabled = add(new QPushButton("Save"), "Accent.TButton");
    accent_disabled->setEnabled(false);
    auto* danger = add(new QPushButton("Delete"), "Danger.TButton");
    for (QFrame* frame : {plain_frame, white_frame})
        frame->setMinimumSize(50, 20);

    EXPECT_EQ(pixel(plain_frame, QPoint(3, 3)), color(BG));
    EXPECT_EQ(pixel(white_frame, QPoint(3, 3)), color(WHITE));
    EXPECT_EQ(pixel(accent, QPoint(2, 2)), color(TEAL));
    EXPECT_EQ(pixel(accent_disabled, QPoint(2, 2)), color("#9db9b6"));
    EXPECT_EQ(pixel(danger, QPoint(2, 2)), color(RED));
    EXPECT_EQ(accent->palette().color(QPalette::ButtonText), color(WHITE));

    // A style changed while shown (the timer button does this) takes effect at once.
    set_style_class(accent, "Danger.TButton");
    EXPECT_EQ(style_class(accent), "Danger.TButton");
    EXPECT_EQ(pixel(accent, QPoint(2, 2)), color(RED));
}

TEST(Fonts, FallBackToInstalledFamilies) {
    const struct {
        QString family;
        QStringList wishes;
    } cases[] = {
        {sans_family(), {"Segoe UI", "DejaVu Sans"}},
        {semibold_family(), {"Segoe UI Semibold", "Segoe UI", "DejaVu Sans"}},
        {mono_family(), {"Consolas", "DejaVu Sans Mono"}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.wishes.contains(c.family)) << c.family.toStdString();
    EXPECT_EQ(mono_font(20, true).weight(), QFont::Bold);
    EXPECT_EQ(semibold_font(16).pointSize(), 16);
}

}  // namespace
}  // namespace quorvin
