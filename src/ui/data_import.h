// The window's File > "Import..." action: file dialog, preview, the import with its progress, the final box.
#pragma once

#include <functional>

#include <QObject>

#include "database/time_tracker_db.h"
#include "ui/dialogs.h"

class QWidget;

namespace quorvin {

class ImportDialog;

class DataImport : public QObject {
    Q_OBJECT
public:
    // Entries from this many on show a progress dialog while they are written.
    static constexpr int PROGRESS_FROM = 2000;

    // `refresh_all` reloads the window after something was imported.
    DataImport(QWidget* window, TimeTrackerDB& db, Dialogs& dialogs, std::function<void()> refresh_all);

    // Asks for a file, shows the preview and imports what the user accepts.
    void run();

    // How the preview is shown; tests replace it to drive the dialog. Gives QDialog::Accepted or Rejected.
    std::function<int(ImportDialog&)> exec_preview;

private:
    QWidget* window_;
    TimeTrackerDB& db_;
    Dialogs& dialogs_;
    std::function<void()> refresh_all_;
};

}  // namespace quorvin
