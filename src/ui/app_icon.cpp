// The application icon from the compiled-in resources.
#include "ui/app_icon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QString>

namespace quorvin {

// Registers one PNG per listed size, each path built from the size twice and the app id, so QIcon
// can choose the nearest size when drawing.
QIcon app_icon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(
            QStringLiteral(":/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(QLatin1String(DESKTOP_APP_ID)),
            QSize(size, size));
    }
    return icon;
}

void apply_desktop_identity() {
    QGuiApplication::setDesktopFileName(QLatin1String(DESKTOP_APP_ID));
    // Applies to every window that sets no icon of its own.
    QApplication::setWindowIcon(app_icon());
}

}  // namespace quorvin
