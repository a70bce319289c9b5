// The main window's colours, fonts and named widget styles, and the one style sheet built from them.
#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace quorvin {

inline constexpr char BG[] = "#f3f5f7";
inline constexpr char INK[] = "#17202a";
inline constexpr char MUTED[] = "#5d6975";
inline constexpr char NAVY[] = "#17324d";
inline constexpr char TEAL[] = "#147d74";
inline constexpr char RED[] = "#a63d40";
inline constexpr char BORDER[] = "#d7dde3";
inline constexpr char WHITE[] = "#ffffff";

// Colours used in one place each.
inline constexpr char BRAND_TEXT[] = "#c8d5df";  // the "Created by" line and the status line
inline constexpr char TEAL_ACTIVE[] = "#0f675f";
inline constexpr char TEAL_DISABLED[] = "#9db9b6";
inline constexpr char RED_ACTIVE[] = "#843033";
inline constexpr char HEADING_BG[] = "#e7ebef";
inline constexpr char SELECTED_ROW[] = "#cde6e2";

// The charts' colours, from the same palette. Projects take these in this fixed order, chosen to stay apart
// for the common kinds of colour blindness (teal, navy, then Okabe and Ito's orange, sky blue, reddish
// purple and vermilion, which also differ in lightness); everything else in neutrals.
inline constexpr const char* CHART_PROJECT_COLOURS[] = {TEAL,      NAVY,      "#e69f00",
                                                        "#56b4e9", "#cc79a7", "#d55e00"};
inline constexpr char CHART_NEUTRAL[] = "#b8c2cc";         // "Other" projects; non-billable hours
inline constexpr char CHART_NEUTRAL_BORDER[] = "#8d99a5";  // outlines the light bars on white
// The ring around a flat (Accent or Danger) button that has the keyboard focus, and its width.
inline constexpr char FOCUS_RING[] = "#17324d";  // NAVY
inline constexpr int FOCUS_EDGE = 2;
// The height of a table row, also of the rows of a choice list's pop-up.
inline constexpr int TABLE_ROW_HEIGHT = 27;

// The dynamic property that carries a named style; the style sheet selects on it.
inline constexpr char STYLE_CLASS[] = "style_class";

// The first installed family of each wish list: the Windows fonts first, then what a Linux
// desktop has (fonts-dejavu-core).
QString sans_family();      // Segoe UI, DejaVu Sans
QString semibold_family();  // Segoe UI Semibold, Segoe UI, DejaVu Sans
QString mono_family();      // Consolas, DejaVu Sans Mono

QFont ui_font(int point_size);
QFont semibold_font(int point_size);
QFont mono_font(int point_size, bool bold);

// Fusion's flat drawing plus this sheet give the named styles their colours, fonts and paddings.
QString main_style_sheet();

// Gives the widget a named style such as "Accent.TButton" and re-applies the sheet, so that a
// change while the window is shown takes effect at once.
void set_style_class(QWidget* widget, const char* style_class);
QString style_class(const QWidget* widget);

}  // namespace quorvin
