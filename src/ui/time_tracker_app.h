// TimeTrackerApp: the main window, its style, menu, header band, notebook and shared operations.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include "database/time_tracker_db.h"
#include "exports/report.h"
#include "ui/date_field.h"
#include "ui/date_presets.h"
#include "ui/dialogs.h"
#include "ui/fitted_label.h"
#include "ui/project_labels.h"
#include "ui/table_view.h"
#include "ui/tick_watch.h"

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace quorvin {

class BackgroundReads;
class BusyIndicator;
class ChoiceList;
class DataImport;
class QuickStartDialog;
class ReportChart;
class StatusIcon;
class WeekChart;

inline constexpr char ALL_PROJECTS[] = "All projects";
inline constexpr char ALL_CATEGORIES[] = "All categories";
inline constexpr char ABOUT_TEXT[] = "Local desktop time tracking and billing reports.";
// The setting that keeps the program in the status area when the window is closed: "1" on, else off.
inline constexpr char KEEP_RUNNING_SETTING[] = "keep_running_in_status_area";

// The application window. It uses the process's store until on_close closes it. Its tabs' operations
// are members too, so the shared state below is one object's state.
class TimeTrackerApp : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int TICK_FIRST_MS = 500;
    static constexpr int TICK_EVERY_MS = 1000;

    // When the tabs are built. `all_at_once`: every tab, filled with its data, before the constructor
    // returns, so that every member below is there from the start. `when_shown`: the Overview at once,
    // each other tab when it is first brought to the front or an operation needs its widgets; until
    // then its members are null and nothing is read for it. Start-up uses `when_shown`, so that the
    // window is shown without building, laying out and reading four tabs nobody has looked at yet.
    enum class TabBuilding { all_at_once, when_shown };

    explicit TimeTrackerApp(TimeTrackerDB& db, Dialogs& dialogs = qt_dialogs(),
                            TabBuilding tab_building = TabBuilding::all_at_once);
    ~TimeTrackerApp() override;

    // Builds the tab of `page` (one of the five pages below) and fills it with its data, unless it
    // is built already.
    void build_tab(QFrame* page);
    bool tab_built(const QFrame* page) const;

    // Reloads every view after a change, then sets the status line from the active timer.
    void refresh_all();
    // Reloads every view that shows stored data: the projects, the pick lists, the entries, the
    // Overview and the report (silently). The Settings & data fields keep what the user typed. A tab
    // not built yet is left alone: it reads its data when it is built.
    void refresh_views();
    // Rebuilds project_labels and the choices of the timer bar's project list and the four filters.
    void refresh_timer_projects();
    // refresh_all after a change that has been stored. When only the reload fails, a warning says that
    // `change_done` ("The project was deleted", say) and that the window could not be reloaded, with
    // the error and then `details`, so that nobody repeats a change that was made. False in that case.
    bool _refresh_after_change(const QString& change_done, const QString& details = {});

    // The holder frame of a table inside `parent`, with the table view; place the returned widget.
    static TableView* _make_tree(QWidget* parent, std::vector<TableColumn> columns);
    // The selected row's id, or an information box "Select {noun}" and no id.
    std::optional<std::int64_t> _selected_id(TableView* table, const QString& noun);
    // The version of the selected row, for a change that must reach only the row the table shows.
    std::optional<RowVersion> _selected_version(TableView* table, const QString& noun);
    std::optional<std::int64_t> _filter_project_id(const QString& label) const;
    static std::optional<bool> _filter_billable(const QString& label);

    void show_about();
    // Closes the store and destroys the window (deferred), which ends start-up's event loop.
    void on_close();
    // Shows the window, restored when it was minimised or closed to the status area, in front.
    void show_window();

    // The current instant; tests put a clock of their own here. Its local date is the views' today.
    std::function<Instant()> clock;
    QDate today() const;

    // ---- Timer bar and idle watch (timer_bar.cpp) ----
    static constexpr int IDLE_FIRST_MS = 10000;
    static constexpr int IDLE_EVERY_MS = 10000;

    void _build_timer_bar();
    // Stops the store's running timer, or starts one from the bar's fields when none runs.
    void toggle_timer();
    // Stops and saves the running timer as "Stop & save" of the bar does, its "Timer" box included.
    void save_running_timer();
    // Shows the store's active timer in the bar, the title and the status icon; reloads the views once
    // when the timer was started, stopped or changed elsewhere, and moves the date views on at
    // midnight. Re-arms itself every second, also after a failed read.
    void _tick();
    // Warns once per timer, stops and saves it, or asks what to do with the idle time, after the
    // configured idle time; never shows a failure of its own; re-arms itself when it has finished,
    // that is after its box was closed.
    void _check_idle();
    // Sets the bar's project, category and billable flag to those of the last timer started, where
    // they were kept and the project is still active.
    void _recall_timer_fields();
    // Whole seconds since the last user input, 0 when unknown.
    std::int64_t get_idle_seconds() const;
    // HH:MM:SS with unbounded hours; a negative count shows as 00:00:00.
    static QString format_duration(std::int64_t seconds);

    // Where the idle time comes from: the platform's idle time, set by _build_timer_bar; tests
    // put a stand-in here.
    std::function<double()> idle_source;
    // The timer bar's fields; the project list is timer_project_combo below.
    QLineEdit* timer_category = nullptr;
    QLineEdit* timer_notes = nullptr;
    QCheckBox* timer_billable = nullptr;
    QLabel* timer_elapsed = nullptr;
    QPushButton* timer_button = nullptr;
    // The one-shot timer of _check_idle, re-armed at the end of each check.
    QTimer* idle_timer = nullptr;

    // ---- Overview (dashboard_tab.cpp) ----
    static constexpr int RECENT_ROWS = 16;
    void _build_dashboard();
    // A metric card in row 0 and the given column of `parent`'s grid; gives its value label.
    QLabel* _metric(QWidget* parent, int column, const QString& name);
    void refresh_dashboard();
    // "{code} {amount}" by currency code, two decimals and thousands commas, joined by " | ";
    // "No billable amount" when there is no currency at all.
    static QString format_amounts(const std::map<std::string, Decimal>& amounts);
    // The Monday of the week that holds `day` (the first day of the Week views).
    static QDate _week_start(const QDate& day);

    QLabel* today_metric = nullptr;
    QLabel* week_metric = nullptr;
    QLabel* billable_metric = nullptr;
    QLabel* amount_metric = nullptr;
    // The week by day and project, between the cards and "Recent activity"; a click on a day lists
    // that day's entries on the Time entries tab.
    WeekChart* week_chart = nullptr;
    TableView* recent_tree = nullptr;

    // ---- Time entries (entries_tab.cpp; the dialog in entry_dialog.cpp) ----
    void _build_entries();
    // Today and Week set the date fields and reload; Custom leaves both alone.
    void _set_entry_dates();
    // Reloads the table and the summary; a filter error keeps what they showed.
    void refresh_entries();
    void add_entry();
    void edit_entry();
    void delete_entry();
    // The text of the chosen date view: "Today", "Week" or "Custom".
    QString entry_view() const;

    // Sets a preset's dates (Yesterday, Last week and the others), selects "Custom" and reloads.
    void _set_entry_preset(DatePreset preset);
    // The entry dialog for an entry, or for a new one; after a save everything reloads and the
    // saved entry is selected, or the status line says why it is not shown.
    void _open_entry_dialog(std::optional<std::int64_t> id);

    QRadioButton* entry_today_radio = nullptr;
    QRadioButton* entry_week_radio = nullptr;
    QRadioButton* entry_custom_radio = nullptr;
    QToolButton* entry_presets_button = nullptr;
    DateField* entry_from_edit = nullptr;
    DateField* entry_to_edit = nullptr;
    ChoiceList* entry_billable_combo = nullptr;
    QPushButton* entry_apply_button = nullptr;
    QPushButton* add_entry_button = nullptr;
    QPushButton* edit_entry_button = nullptr;
    QPushButton* delete_entry_button = nullptr;
    FittedLabel* entry_summary = nullptr;
    BusyIndicator* entries_busy = nullptr;  // shown while a long read of the list runs
    TableView* entries_tree = nullptr;

    // ---- Projects (projects_tab.cpp; the dialog in project_dialog.cpp) ----
    void _build_projects();
    void refresh_projects();
    // The project dialog for a new project, then refresh_all when it saved.
    void add_project();
    // The project dialog for the selected project (also a double-click on a row).
    void edit_project();
    // Archives the selected active project, or reactivates the selected archived one, without asking.
    void toggle_project_archive();
    // Asks, then deletes the selected project; the store refuses one with time records.
    void delete_project();
    QPushButton* new_project_button = nullptr;
    TableView* projects_tree = nullptr;

    // ---- Reports (reports_tab.cpp) ----
    void _build_reports();
    // Queries, prepares and shows the report of the filters as they stand. report_data and the table
    // change only when both the query and the preparation succeeded; a silent run shows no box.
    void run_report(bool silent = false);
    // The PDF subtitle of report_data: "{from} to {to} | {group} view" with the dates and grouping of the
    // run that produced it ("All dates", "From {from}" or "Up to {to}" for missing bounds), whatever the
    // filters show now; empty before the first successful run.
    QString _report_subtitle() const;
    void export_report_csv();
    void export_report_pdf();

    QToolButton* report_presets_button = nullptr;
    DateField* report_from_edit = nullptr;
    DateField* report_to_edit = nullptr;
    ChoiceList* report_billable_combo = nullptr;
    ChoiceList* report_group_combo = nullptr;
    QPushButton* run_report_button = nullptr;
    QPushButton* export_csv_button = nullptr;
    QPushButton* export_pdf_button = nullptr;
    FittedLabel* report_summary = nullptr;
    BusyIndicator* report_busy = nullptr;  // shown while a long report run reads
    TableView* report_tree = nullptr;
    // "Chart" shows the last report as a chart in the table's place; "Export chart", on the chart's
    // card, saves it as PNG or SVG.
    QPushButton* chart_button = nullptr;
    QPushButton* export_chart_button = nullptr;
    ReportChart* report_chart = nullptr;
    QStackedWidget* report_views = nullptr;  // the table or the chart

    // ---- Settings & data (settings_tab.cpp) ----
    void _build_settings();
    void load_settings();
    void save_settings();
    void backup_database();
    void restore_database();

    QLineEdit* settings_rate_edit = nullptr;
    QLineEdit* settings_currency_edit = nullptr;
    QLineEdit* settings_idle_minutes_edit = nullptr;
    ChoiceList* settings_idle_action_combo = nullptr;
    QCheckBox* settings_keep_running_check = nullptr;
    QPushButton* save_settings_button = nullptr;
    // The data file's path, selectable and copyable.
    QTextEdit* data_file_text = nullptr;
    QPushButton* backup_button = nullptr;
    QPushButton* restore_button = nullptr;

    // ---- Shared state and widgets ----

    QString status_text() const;
    void set_status(const QString& text);

    TimeTrackerDB& db;
    Dialogs& dialogs;
    LabelMap project_labels;                       // active projects only
    std::vector<ReportRow> report_data;            // rows of the last report that ran successfully
    QString report_data_subtitle;                  // and the filters of that run, for the PDF
    std::optional<std::string> idle_notified_for;  // started_at of the timer the idle watch acted on

    // The pick lists that refresh_timer_projects fills. The window creates them before its
    // builders run so that the pick lists work from the start; the builder of the timer bar and
    // of each tab places them in its layout (which takes them over and shows them).
    ChoiceList* timer_project_combo = nullptr;
    ChoiceList* entry_project_combo = nullptr;
    ChoiceList* entry_category_combo = nullptr;
    ChoiceList* report_project_combo = nullptr;
    ChoiceList* report_category_combo = nullptr;

    QLabel* status_line = nullptr;
    // While a long read runs: beside the status line, or in its place while that says "Ready" (which
    // stays its text, see status_text()).
    QLabel* busy_line = nullptr;
    // Where the entries list and the report are read once the data file is large (see there).
    BackgroundReads* background_reads = nullptr;
    // The timer bar is placed here, with its margins already set.
    QVBoxLayout* timer_bar_area = nullptr;
    QTabWidget* notebook = nullptr;
    QFrame* dashboard_page = nullptr;
    QFrame* entries_page = nullptr;
    QFrame* projects_page = nullptr;
    QFrame* reports_page = nullptr;
    QFrame* settings_page = nullptr;

    QAction* import_action = nullptr;
    QAction* backup_action = nullptr;
    QAction* restore_action = nullptr;
    QAction* exit_action = nullptr;
    QAction* about_action = nullptr;

    // The one-shot timer of _tick, re-armed at the end of each run.
    QTimer* tick_timer = nullptr;
    // What the views were last built for, which the tick compares with the store and the clock.
    TickWatch tick_watch;
    // The status (tray) icon; it does nothing where the desktop has no tray.
    StatusIcon* status_icon = nullptr;
    // File > "Import...": the import of other trackers' data, a capability of its own.
    DataImport* data_import = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _configure_style();
    void _build_menu();
    void _build_header();
    void _build_tabs(TabBuilding tab_building);
    // Builds the tab of `page` without reading its data, and counts it as built.
    void _build_page(QFrame* page);
    void _build_status_icon();
    // True when a dialog waits for an answer: the window and the dialog are brought forward. The status
    // icon's menu is not blocked by the dialog, and acting beneath it could delete the dialog with the
    // window ("Quit") or start what the dialog keeps the user from reaching.
    bool _dialog_waits();
    // The setting that keeps the program running in the status area; off when it cannot be read.
    bool _keeps_running();
    // Shows the running timer's values in the bar when it is not the one last seen (on a stop, the
    // notes are emptied, as a stop from the bar does); then remembers it as seen.
    void _follow_timer(const std::optional<TimerRecord>& timer);

    // Deletes, with the window, the pick lists that no builder has placed (also when construction
    // fails half-way, since members are destroyed even then).
    struct UnplacedLists {
        std::vector<QWidget*> lists;
        ~UnplacedLists();
    };
    UnplacedLists unplaced_;
    std::vector<const QFrame*> built_pages_;  // in the order they were built
    QVBoxLayout* body_ = nullptr;             // header band, timer bar area, notebook, top to bottom
    bool closing_ = false;
    QPointer<QuickStartDialog> quick_start_;  // opened from the status icon
};

}  // namespace quorvin
