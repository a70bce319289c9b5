// The process's QApplication, with a last net for errors that escape a window's event handler.
#pragma once

#include <QApplication>

#include "ui/dialogs.h"

namespace quorvin {

// Every handler deals with the errors its action can raise. One that still escapes (a failed
// plain read of the store during a refresh, for example) ends that action with an error box
// titled with the application's name and its message; the window stays open and the process
// goes on, instead of being ended by an exception thrown through the event loop. Qt's own
// clean-up of the interrupted event is skipped, which may leak a little memory per such error.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv, Dialogs& dialogs = qt_dialogs());

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void report(const QString& message);

    Dialogs& dialogs_;
    bool reporting_ = false;
};

}  // namespace quorvin
