// The main window's fonts and its style sheet, built from the colour constants.
#include "ui/style.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QStringList>
#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace quorvin {

namespace {

QString first_installed(const QStringList& wishes) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& family : wishes) {
        if (installed.contains(family, Qt::CaseInsensitive)) return family;
    }
    return wishes.last();
}

QFont make_font(const QString& family, int point_size, QFont::Weight weight) {
    QFont font(family);
    font.setPointSize(point_size);
    font.setWeight(weight);
    return font;
}

// A font declaration for the sheet.
QString font_rule(const QString& family, int point_size, int weight) {
    return QStringLiteral("font-family: \"%1\"; font-size: %2pt; font-weight: %3;")
        .arg(family)
        .arg(point_size)
        .arg(weight);
}

}  // namespace

QString sans_family() {
    static const QString family = first_installed({"Segoe UI", "DejaVu Sans"});
    return family;
}

QString semibold_family() {
    static const QString family = first_installed({"Segoe UI Semibold", "Segoe UI", "DejaVu Sans"});
    return family;
}

QString mono_family() {
    static const QString family = first_installed({"Consolas", "DejaVu Sans Mono"});
    return family;
}

QFont ui_font(int point_size) {
    return make_font(sans_family(), point_size, QFont::Normal);
}

QFont semibold_font(int point_size) {
    // "Segoe UI Semibold" is a family of its own on Windows; elsewhere the weight does the work.
    return make_font(semibold_family(), point_size, QFont::DemiBold);
}

QFont mono_font(int point_size, bool bold) {
    return make_font(mono_family(), point_size, bold ? QFont::Bold : QFont::Normal);
}

QString main_style_sheet() {
    const QString sans = sans_family();
    const QString semibold = semibold_family();
    const QString mono = mono_family();
    const auto named = [](const char* widget, const char* name) {
        return QStringLiteral("%1[%2=\"%3\"]")
            .arg(QLatin1String(widget), QLatin1String(STYLE_CLASS), QLatin1String(name));
    };

    QString sheet;
    // Base: every widget, every frame, every label.
    sheet += QStringLiteral("* { %1 color: %2; }\n").arg(font_rule(sans, 9, 400), INK);
    sheet +=
        QStringLiteral("QMainWindow, QDialog, .QFrame, .QWidget#page { background-color: %1; }\n").arg(BG);
    sheet +=
        QStringLiteral("QLabel, QCheckBox, QRadioButton { background-color: %1; color: %2; }\n").arg(BG, INK);
    sheet += QStringLiteral("%1 { background-color: %2; }\n").arg(named(".QFrame", "White.TFrame"), WHITE);
    // A check box on a white frame (the timer bar's "Billable") sits on the white as the fields do.
    sheet += QStringLiteral("%1 QCheckBox { background-color: %2; }\n")
                 .arg(named(".QFrame", "White.TFrame"), WHITE);
    // Labelled frames: a thin border with the title set into its top edge.
    sheet += QStringLiteral(
                 "QGroupBox { background-color: %1; border: 1px solid %2; margin-top: 8px; }\n"
                 "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 10px; "
                 "padding: 0 4px; background-color: %1; }\n")
                 .arg(BG, BORDER);

    // Named labels.
    sheet += QStringLiteral("%1 { color: %2; }\n").arg(named("QLabel", "Muted.TLabel"), MUTED);
    sheet += QStringLiteral("%1 { background-color: %2; color: %3; %4 }\n")
                 .arg(named("QLabel", "Header.TLabel"), NAVY, WHITE, font_rule(semibold, 18, 600));
    sheet += QStringLiteral("%1 { background-color: %2; color: %3; %4 }\n")
                 .arg(named("QLabel", "Brand.TLabel"), NAVY, BRAND_TEXT, font_rule(sans, 8, 400));
    sheet += QStringLiteral("%1 { background-color: %2; color: %3; %4 }\n")
                 .arg(named("QLabel", "Timer.TLabel"), WHITE, NAVY, font_rule(mono, 20, 700));
    sheet += QStringLiteral("%1 { background-color: %2; color: %3; %4 }\n")
                 .arg(named("QLabel", "Metric.TLabel"), WHITE, NAVY, font_rule(semibold, 16, 600));
    sheet += QStringLiteral("%1 { background-color: %2; color: %3; %4 }\n")
                 .arg(named("QLabel", "MetricName.TLabel"), WHITE, MUTED, font_rule(sans, 8, 400));

    // Buttons: plain ones keep Fusion's drawing with the common padding; the two named ones are flat.
    // Their edge is drawn in their own colour, so it is invisible until it shows the keyboard focus;
    // it is part of the padding (7 px = 2 px edge + 5 px), so the buttons keep their size.
    sheet += QStringLiteral("QPushButton { padding: 6px 10px; }\n");
    const auto flat_button = [&](const char* name, const char* colour, const char* active, int padding) {
        const QString button = named("QPushButton", name);
        sheet += QStringLiteral(
                     "%1 { background-color: %2; color: %3; border: %4px solid %2; padding: %5px %6px; }\n")
                     .arg(button, colour, WHITE)
                     .arg(FOCUS_EDGE)
                     .arg(7 - FOCUS_EDGE)
                     .arg(padding - FOCUS_EDGE);
        sheet += QStringLiteral("%1:hover { background-color: %2; border-color: %2; }\n").arg(button, active);
        sheet += QStringLiteral("%1:focus { border-color: %2; }\n").arg(button, FOCUS_RING);
    };
    flat_button("Accent.TButton", TEAL, TEAL_ACTIVE, 14);
    flat_button("Danger.TButton", RED, RED_ACTIVE, 12);
    sheet += QStringLiteral("%1:disabled { background-color: %2; border-color: %2; color: %3; }\n")
                 .arg(named("QPushButton", "Accent.TButton"), TEAL_DISABLED, WHITE);

    // Notebook and its tabs.
    sheet += QStringLiteral("QTabWidget::pane { background-color: %1; border: 0px; }\n").arg(BG);
    sheet +=
        QStringLiteral(
            "QTabBar::tab { background-color: %1; color: %2; %3 padding: 9px 16px; border: 1px solid %4; "
            "border-bottom: 0px; margin-right: 2px; }\n")
            .arg(BG, INK, font_rule(semibold, 9, 600), BORDER);
    sheet += QStringLiteral("QTabBar::tab:selected { background-color: %1; color: %2; }\n").arg(WHITE, NAVY);

    // The pop-up lists of choice lists: the rows of the tables (height, selected colour).
    sheet += QStringLiteral(
                 "QComboBox QAbstractItemView { background-color: %1; color: %2; "
                 "selection-background-color: %3; selection-color: %2; outline: 0; }\n"
                 "QComboBox QAbstractItemView::item { min-height: %4px; padding: 0px 6px; }\n"
                 "QComboBox QAbstractItemView::item:selected { background-color: %3; color: %2; }\n")
                 .arg(WHITE, INK, SELECTED_ROW)
                 .arg(TABLE_ROW_HEIGHT);
    // A date field whose text names no real day.
    sheet += QStringLiteral(
                 "QLineEdit[date_problem=\"true\"] { border: 1px solid %1; border-radius: 2px; "
                 "padding: 1px 2px; background-color: %2; }\n")
                 .arg(RED, WHITE);

    // Table views and their headings.
    sheet += QStringLiteral(
                 "QTableView { background-color: %1; color: %2; border: 1px solid %3; "
                 "selection-background-color: %4; selection-color: %2; outline: 0; }\n")
                 .arg(WHITE, INK, BORDER, SELECTED_ROW);
    // Only colours: a padding here would move the text of the cells the sheet draws (the selected ones)
    // away from that of the cells the style draws.
    sheet += QStringLiteral("QTableView::item:selected { background-color: %1; color: %2; }\n")
                 .arg(SELECTED_ROW, INK);
    sheet += QStringLiteral(
                 "QHeaderView::section { background-color: %1; color: %2; %3 padding: 4px 6px; border: 0px; "
                 "border-right: 1px solid %4; border-bottom: 1px solid %4; }\n")
                 .arg(HEADING_BG, INK, font_rule(semibold, 8, 600), BORDER);

    // States without colours of their own come from the theme. The catch-all text colour above holds
    // for every state, so disabled widgets, named ones included, and disabled menu entries get the
    // theme's disabled text back; a disabled Danger button its disabled button colour too. A
    // disabled Accent button keeps its own colours.
    const QPalette theme = QGuiApplication::palette();
    const QString disabled_text = theme.color(QPalette::Disabled, QPalette::WindowText).name();
    QStringList disabled = {QStringLiteral("*:disabled"), QStringLiteral("QMenu::item:disabled")};
    for (const char* name : {"Muted.TLabel", "Header.TLabel", "Brand.TLabel", "Timer.TLabel", "Metric.TLabel",
                             "MetricName.TLabel"}) {
        disabled << named("QLabel", name) + QStringLiteral(":disabled");
    }
    sheet += QStringLiteral("%1 { color: %2; }\n").arg(disabled.join(QStringLiteral(", ")), disabled_text);
    sheet += QStringLiteral("%1:disabled { background-color: %2; border-color: %2; color: %3; }\n")
                 .arg(named("QPushButton", "Danger.TButton"),
                      theme.color(QPalette::Disabled, QPalette::Button).name(), disabled_text);
    return sheet;
}

void set_style_class(QWidget* widget, const char* style_class) {
    widget->setProperty(STYLE_CLASS, QString::fromLatin1(style_class));
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

QString style_class(const QWidget* widget) {
    return widget->property(STYLE_CLASS).toString();
}

}  // namespace quorvin
