// EntryDialog: the modal dialog that adds one time entry or edits one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QDialog>

#include "database/time_tracker_db.h"
#include "ui/dialogs.h"
#include "ui/project_labels.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quorvin {

class ChoiceList;

class EntryDialog : public QDialog {
    Q_OBJECT
public:
    // Edits the entry with `entry_id`, or adds one when there is none. An entry that no longer
    // exists opens with the defaults of a new one (saving then reports that it is gone).
    EntryDialog(QWidget* parent, TimeTrackerDB& db, Dialogs& dialogs, std::optional<std::int64_t> entry_id);

    // Stores the fields; closes the dialog on success, shows the store's message otherwise. Hours left
    // as shown keep the entry's stored seconds (the field shows them rounded to 0.01 h), and an edited
    // entry saved without any change is not written at all (`saved` stays false).
    void save();

    TimeTrackerDB& db;
    Dialogs& dialogs;
    const std::optional<std::int64_t> entry_id;
    bool saved = false;
    // The entry as the dialog opened with it: saving changes only that version of it.
    std::optional<RowVersion> shown_version;
    // The id of the entry the last save stored (the new one's id when adding).
    std::optional<std::int64_t> saved_id;
    // Label -> id over all projects, archived ones too; a repeated label stands for the later project.
    LabelMap project_map;

    ChoiceList* project_combo = nullptr;
    QLineEdit* date_edit = nullptr;
    QLineEdit* hours_edit = nullptr;
    QLineEdit* category_edit = nullptr;
    QCheckBox* billable_check = nullptr;
    QCheckBox* reconstructed_check = nullptr;  // only for an entry that carries the flag
    QPlainTextEdit* notes_edit = nullptr;
    QPushButton* cancel_button = nullptr;
    QPushButton* save_button = nullptr;

private:
    // The field texts and flags as the dialog showed them at opening.
    struct Shown {
        QString project;
        QString date;
        QString hours;
        QString category;
        std::string notes;
        bool billable = true;
        bool reconstructed = false;
    };
    Shown current_fields() const;

    Shown shown_;
};

}  // namespace quorvin
