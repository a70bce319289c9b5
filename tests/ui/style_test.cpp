// The named styles: the sheet selects on the style_class property and gives each its colours and font.
#include <cstdlib>
#include <utility>

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "ui/choice_list.h"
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

// The flat buttons draw their edge in their own colour, and in the focus ring's while they have the
// keyboard focus: visible on teal and red alike, the button's size unchanged.
TEST_F(Styled, FlatButtonsShowTheKeyboardFocus) {
    auto* accent = add(new QPushButton(QStringLiteral("Start timer")), "Accent.TButton");
    auto* danger = add(new QPushButton(QStringLiteral("Stop && save")), "Danger.TButton");
    auto* other = add(new QPushButton(QStringLiteral("Other")), nullptr);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QPoint edge(0, 12);
    for (const auto& [button, fill] : {std::pair{accent, TEAL}, std::pair{danger, RED}}) {
        SCOPED_TRACE(style_class(button).toStdString());
        other->setFocus();
        const QSize size = button->sizeHint();
        EXPECT_EQ(pixel(button, edge), color(fill));
        button->setFocus();
        ASSERT_TRUE(button->hasFocus());
        EXPECT_EQ(pixel(button, edge), color(FOCUS_RING));
        EXPECT_EQ(pixel(button, QPoint(FOCUS_EDGE + 1, 12)), color(fill));
        EXPECT_EQ(button->sizeHint(), size);
    }
}

// The check box of the timer bar sits on the bar's white, like the fields around it.
TEST_F(Styled, CheckBoxOnAWhiteFrameIsWhite) {
    auto* bar = add(new QFrame, "White.TFrame");
    auto* row = new QVBoxLayout(bar);
    auto* billable = new QCheckBox(QStringLiteral("Billable"));
    billable->setMinimumWidth(160);
    row->addWidget(billable);
    auto* plain = add(new QCheckBox(QStringLiteral("Billable")), nullptr);
    plain->setMinimumWidth(160);
    EXPECT_EQ(pixel(billable, QPoint(150, 2)), color(WHITE));
    EXPECT_EQ(pixel(plain, QPoint(150, 2)), color(BG));
}

// A choice list's pop-up has the tables' row height and selected-row colour.
TEST_F(Styled, ChoiceListPopUpHasTheTablesRows) {
    auto* list = add(new ChoiceList, nullptr);
    list->set_choices({"Acme Ltd  [M-1042]", "Birch & Partners  [no reference]"});
    list->set_text("Acme Ltd  [M-1042]");
    pixel(list, {0, 0});
    list->showPopup();
    QAbstractItemView* view = list->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QRect first = view->visualRect(view->model()->index(0, 0));
    EXPECT_GE(first.height(), TABLE_ROW_HEIGHT);
    EXPECT_EQ(view->palette().color(QPalette::Highlight), color(SELECTED_ROW));
    EXPECT_EQ(view->palette().color(QPalette::HighlightedText), color(INK));
    list->hidePopup();
}

// How many pixels of the image inside `area` lie within a small distance of `colour`.
int pixels_near(const QImage& image, const QColor& colour, QRect area = {}) {
    if (area.isNull()) area = image.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <=
                12) {
                ++count;
            }
        }
    }
    return count;
}

// States the style table leaves open come from the theme: a disabled control's text is drawn in the
// theme's disabled colour, never in the INK (or WHITE) of the enabled control.
TEST_F(Styled, DisabledControlsDrawTheThemesDisabledText) {
    const QColor disabled_text = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    ASSERT_GT(disabled_text.lightness(), color(INK).lightness() + 60);
    auto* choices = new ChoiceList;
    choices->addItem(QStringLiteral("Acme Ltd  [M-1042]"));
    const struct {
        const char* name;
        QWidget* widget;
        const char* enabled_text;
    } controls[] = {
        {"plain button", add(new QPushButton(QStringLiteral("Edit")), nullptr), INK},
        {"Danger button", add(new QPushButton(QStringLiteral("Delete")), "Danger.TButton"), WHITE},
        {"label", add(new QLabel(QStringLiteral("Data file")), nullptr), INK},
        {"check box", add(new QCheckBox(QStringLiteral("Billable")), nullptr), INK},
        {"choice list", add(choices, nullptr), INK},
    };
    for (const auto& control : controls) {
        SCOPED_TRACE(control.name);
        pixel(control.widget, {0, 0});
        // Focus would show the choice list's text selected, in other colours.
        control.widget->clearFocus();
        choices->lineEdit()->deselect();
        const QImage enabled = control.widget->grab().toImage();
        EXPECT_GT(pixels_near(enabled, color(control.enabled_text)), 0);

        control.widget->setEnabled(false);
        const QImage disabled = control.widget->grab().toImage();
        EXPECT_EQ(pixels_near(disabled, color(control.enabled_text)), 0);
        EXPECT_GT(pixels_near(disabled, disabled_text), 0);
    }
    // A disabled Danger button gives up its red as well.
    EXPECT_EQ(pixels_near(controls[1].widget->grab().toImage(), color(RED)), 0);
}

// The same for the disabled entries of a menu, such as the File menu's backup and restore.
TEST_F(Styled, DisabledMenuEntriesDrawTheThemesDisabledText) {
    const QColor disabled_text = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMenu menu(&window);
    QAction* enabled = menu.addAction(QStringLiteral("Export CSV..."));
    QAction* disabled = menu.addAction(QStringLiteral("Back up database..."));
    disabled->setEnabled(false);
    menu.popup(window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));

    const QImage image = menu.grab().toImage();
    EXPECT_GT(pixels_near(image, color(INK), menu.actionGeometry(enabled)), 0);
    EXPECT_EQ(pixels_near(image, color(INK), menu.actionGeometry(disabled)), 0);
    EXPECT_GT(pixels_near(image, disabled_text, menu.actionGeometry(disabled)), 0);
    menu.close();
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
