// The main window's shortcuts and the keys of its tables and fields.
#include "ui/keyboard.h"

#include <utility>

#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include "ui/table_view.h"
#include "ui/time_tracker_app.h"

namespace quorvin {

namespace {

// The shortcut is parented to `owner` and connected with `owner` as context, so it is deleted
// along with it and never runs its action after `owner` is gone.
QShortcut* shortcut(QWidget* owner, const QKeySequence& keys, Qt::ShortcutContext context,
                    std::function<void()> action) {
    auto* key = new QShortcut(keys, owner);
    key->setContext(context);
    QObject::connect(key, &QShortcut::activated, owner, std::move(action));
    return key;
}

// NativeText spells the keys as the platform writes them in its own menus, so a tooltip matches
// what the user sees elsewhere.
QString native(const QKeySequence& keys) {
    return keys.toString(QKeySequence::NativeText);
}

// "Start timer (Ctrl+Space)": the control's purpose, then its key.
void name_key(QWidget* control, const QString& purpose, const QKeySequence& keys) {
    control->setToolTip(QStringLiteral("%1 (%2)").arg(purpose, native(keys)));
}

const QKeySequence ADD_ENTRY_KEYS(Qt::CTRL | Qt::Key_N);
const QKeySequence ADD_PROJECT_KEYS(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
const QKeySequence TOGGLE_KEYS(Qt::CTRL | Qt::Key_Space);
const QKeySequence RELOAD_KEYS(Qt::Key_F5);

// Adding count before the modulo keeps a backward step from going negative: from tab 0 of 5, a
// step of -1 gives (0 - 1 + 5) % 5 = 4, the last tab.
void switch_tab(QTabWidget* notebook, int step) {
    const int count = notebook->count();
    notebook->setCurrentIndex((notebook->currentIndex() + step + count) % count);
}

}  // namespace

void bind_window_keys(TimeTrackerApp& app) {
    // A window context lets these keys work wherever the focus is inside the main window,
    // including its tables and fields.
    const Qt::ShortcutContext window = Qt::WindowShortcut;
    shortcut(&app, ADD_ENTRY_KEYS, window, [&app] { app.add_entry(); });
    shortcut(&app, ADD_PROJECT_KEYS, window, [&app] { app.add_project(); });
    shortcut(&app, TOGGLE_KEYS, window, [&app] { app.toggle_timer(); });
    shortcut(&app, RELOAD_KEYS, window, [&app] { app.refresh_all(); });
    name_key(app.timer_button, QStringLiteral("Start or stop the timer"), TOGGLE_KEYS);
    name_tab_keys(app);

    QTabWidget* notebook = app.notebook;
    const QKeySequence next(Qt::CTRL | Qt::Key_PageDown);
    const QKeySequence previous(Qt::CTRL | Qt::Key_PageUp);
    shortcut(&app, next, window, [notebook] { switch_tab(notebook, 1); });
    shortcut(&app, previous, window, [notebook] { switch_tab(notebook, -1); });
    // Alt+1 selects the first tab and Alt+2 the second; the key code is formed as Key_1 plus the
    // index, and each lambda keeps its own copy of the index.
    for (int index = 0; index < notebook->count(); ++index) {
        const QKeySequence keys(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + index));
        shortcut(&app, keys, window, [notebook, index] { notebook->setCurrentIndex(index); });
        notebook->tabBar()->setTabToolTip(
            index,
            QStringLiteral("%1; %2 and %3 switch tabs").arg(native(keys), native(next), native(previous)));
    }
}

// Each control is checked for null because a tab's controls may not be built yet; this runs again
// once they are.
void name_tab_keys(TimeTrackerApp& app) {
    if (app.add_entry_button != nullptr)
        name_key(app.add_entry_button, QStringLiteral("Add a time entry"), ADD_ENTRY_KEYS);
    if (app.new_project_button != nullptr)
        name_key(app.new_project_button, QStringLiteral("Create a project"), ADD_PROJECT_KEYS);
    // F5 is named where the user reloads by hand.
    const QString reloads = QStringLiteral("; %1 reloads every tab").arg(native(RELOAD_KEYS));
    if (app.entry_apply_button != nullptr)
        app.entry_apply_button->setToolTip(QStringLiteral("Apply the filters (Return in a date field)") +
                                           reloads);
    if (app.run_report_button != nullptr)
        app.run_report_button->setToolTip(QStringLiteral("Run the report (Return in a date field)") +
                                          reloads);
}

// The first binding takes a copy of `open` so that the second can still move it. WidgetShortcut
// limits all three keys to when the table's view itself has the focus.
void bind_row_keys(TableView* table, std::function<void()> open, std::function<void()> remove) {
    QTableView* view = table->view();
    if (open) {
        shortcut(view, QKeySequence(Qt::Key_Return), Qt::WidgetShortcut, open);
        shortcut(view, QKeySequence(Qt::Key_Enter), Qt::WidgetShortcut, std::move(open));
    }
    if (remove) shortcut(view, QKeySequence(Qt::Key_Delete), Qt::WidgetShortcut, std::move(remove));
}

void bind_return(QLineEdit* field, std::function<void()> action) {
    // returnPressed covers both Return and keypad Enter. The field is the context object, so the
    // action stops with the field.
    QObject::connect(field, &QLineEdit::returnPressed, field, std::move(action));
}

}  // namespace quorvin
