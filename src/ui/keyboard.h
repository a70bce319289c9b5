// Keys of the main window: its shortcuts, and the keys of its tables and fields.
#pragma once

#include <functional>

class QLineEdit;

namespace quorvin {

class TableView;
class TimeTrackerApp;

// The window's shortcuts: Ctrl+N adds an entry, Ctrl+Shift+N a project, Ctrl+Space starts or stops
// the timer, Ctrl+PgDown/Ctrl+PgUp and Alt+1..5 switch tabs, F5 reloads; each is named in the
// tooltip of the control it stands for. (Ctrl+Q and Alt+F belong to the menu.)
void bind_window_keys(TimeTrackerApp& app);
// Names the keys in the tooltips of the tabs' controls that are built; again after a tab is built.
void name_tab_keys(TimeTrackerApp& app);

// Return or Enter opens the table's selected row, Delete deletes it, while the table has the focus.
// Either action may be empty.
void bind_row_keys(TableView* table, std::function<void()> open, std::function<void()> remove);

// Return or Enter in the field runs `action`.
void bind_return(QLineEdit* field, std::function<void()> action);

}  // namespace quorvin
