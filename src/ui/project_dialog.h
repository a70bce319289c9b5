// ProjectDialog: the modal dialog in which a project is created or edited.
#pragma once

#include <cstdint>
#include <optional>

#include <QDialog>
#include <QString>

#include "database/time_tracker_db.h"
#include "ui/dialogs.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quorvin {

// A project's rate as the window shows it: the floating-point rate with two decimals (7550 cents
// read as 75.5 show as 75.50).
QString rate_text(double billing_rate);

// Edits the project with `project_id`, or creates one when there is no id. It is modal over the
// whole application while open; the caller reads `saved` after it has closed. All checks are the
// store's: a failed save shows the store's message and keeps everything the user typed.
class ProjectDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int INITIAL_WIDTH = 570;
    static constexpr int INITIAL_HEIGHT = 430;
    static constexpr int MIN_WIDTH = 520;
    static constexpr int MIN_HEIGHT = 400;

    ProjectDialog(QWidget* owner, TimeTrackerDB& db, std::optional<std::int64_t> project_id,
                  Dialogs& dialogs = qt_dialogs());

    // Adds or updates the project from the fields; closes the dialog when that succeeded.
    void save();

    TimeTrackerDB& db;
    const std::optional<std::int64_t> project_id;
    bool saved = false;
    // The project as the dialog opened with it: saving changes only that version of it.
    std::optional<RowVersion> shown_version;
    // The id of the project the save stored (the new one's id when creating).
    std::optional<std::int64_t> saved_id;

    QLineEdit* name = nullptr;
    QLineEdit* reference = nullptr;
    QLineEdit* rate = nullptr;
    QLineEdit* currency = nullptr;
    QCheckBox* active = nullptr;
    QPlainTextEdit* notes = nullptr;
    QPushButton* cancel_button = nullptr;
    QPushButton* save_button = nullptr;

private:
    Dialogs& dialogs_;
};

}  // namespace quorvin
