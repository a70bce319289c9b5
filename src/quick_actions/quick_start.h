// The quick start: a small stand-alone window that starts the timer without the main window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QDialog>
#include <QString>

#include "database/time_tracker_db.h"
#include "quick_actions/timer_actions.h"
#include "ui/dialogs.h"
#include "ui/project_labels.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quorvin {

// The context path of a --context value: trimmed and unquoted, empty for an unreplaced shell
// placeholder (%1, %V, %v), otherwise made absolute with links resolved as far as the path exists.
std::string normalize_context(const std::optional<std::string>& value);

// A dialog in its own right (screen readers announce it as one), though it has no owner window.
class QuickStartDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int BRING_TO_FRONT_MS = 100;
    static constexpr int STAY_ON_TOP_MS = 250;

    // Builds and shows the window, then shows the box of an opening condition, if any. A failing
    // store read leaves the constructor.
    QuickStartDialog(TimeTrackerDB& db, const std::string& context_path, Dialogs& dialogs = qt_dialogs());

    // Starts the timer with the window's values, or shows "Could not start timer".
    void start_timer();
    // Raises the window and keeps it on top for a moment, so it opens in front of the shell.
    void _bring_to_front();
    // Escape, or any other way a dialog is dismissed, closes the window like its close button.
    void reject() override { close(); }

    TimeTrackerDB& db;
    Dialogs& dialogs;
    LabelMap
        project_map;  // active projects; a repeated label keeps its first place, maps to the later project
    std::optional<TimerRecord> active;  // as read when the window opened

    QComboBox* project = nullptr;
    QLineEdit* category = nullptr;
    QPlainTextEdit* notes = nullptr;
    QCheckBox* billable = nullptr;
    QPushButton* cancel_button = nullptr;
    QPushButton* start_button = nullptr;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_content(const std::string& context_path);
    // The notes to store: as typed, or exactly as put in from the context while left untouched.
    std::string _typed_notes() const;

    std::string context_notes_;    // "Working on: {context}" as put into the notes, or empty
    QString shown_context_notes_;  // what the notes field made of it
    void check_opening_conditions();
};

// Shows the window and runs the event loop until it closes; always 0 once the window has opened.
int run_quick_start(TimeTrackerDB& db, const std::optional<std::string>& context,
                    Dialogs& dialogs = qt_dialogs());

}  // namespace quorvin
