// The application's icon and its name on the desktop, shared by every window of the process.
#pragma once

#include <QIcon>

namespace quorvin {

// The desktop entry's id (its file name without ".desktop") and the icon's name in the icon theme.
inline constexpr char DESKTOP_APP_ID[] = "com.quorvin.TimeTracker";

// The icon in every size the installed theme gets, from 16 to 256 pixels, built into the executable.
QIcon app_icon();

// Gives the process's windows the application icon, and tells the desktop which entry they belong
// to (the Wayland app id, so the shell shows the entry's name and icon for them).
void apply_desktop_identity();

}  // namespace quorvin
