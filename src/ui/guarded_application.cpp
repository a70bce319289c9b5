// The QApplication that catches what a window's handlers let escape.
#include "ui/guarded_application.h"

#include <exception>

#include "paths/paths.h"
#include "ui/qt_text.h"

namespace quorvin {

GuardedApplication::GuardedApplication(int& argc, char** argv, Dialogs& dialogs)
    : QApplication(argc, argv), dialogs_(dialogs) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        report(qs(error.what()));
    } catch (...) {
        report(QStringLiteral("An unexpected error occurred."));
    }
    return false;
}

void GuardedApplication::report(const QString& message) {
    // The box runs its own event loop; an error inside it must not open a second box.
    if (reporting_) return;
    reporting_ = true;
    try {
        dialogs_.error(activeWindow(), qs(APP_NAME), message);
    } catch (...) {
    }
    reporting_ = false;
}

}  // namespace quorvin
