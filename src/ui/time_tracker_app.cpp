// The main window: construction, style, menu, header band, notebook and the shared operations.
#include "ui/time_tracker_app.h"

#include <algorithm>
#include <exception>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "database/errors.h"
#include "paths/paths.h"
#include "quick_actions/quick_start.h"
#include "ui/background_reads.h"
#include "ui/busy_indicator.h"
#include "ui/category_completion.h"
#include "ui/choice_list.h"
#include "ui/data_import.h"
#include "ui/keyboard.h"
#include "ui/qt_text.h"
#include "ui/status_icon.h"
#include "ui/style.h"

namespace quorvin {

namespace {

constexpr int HEADER_HEIGHT = 76;

// The header's right end: the status line and, while a long read runs, what it reads. The idle
// "Ready" would contradict that, so the read's text stands in its place; a message of its own
// ("Timer running") stays beside it.
void place_status_lines(QLabel& status, QLabel& busy) {
    status.setHidden(!busy.isHidden() && status.text() == QLatin1String("Ready"));
    busy.setContentsMargins(0, 0, status.isHidden() ? 0 : 16, 0);
}

// Qt shows the widgets that are put into a shown page only once the event loop runs again; shown
// now, a page built when it is brought to the front is painted whole the first time.
void show_placed_children(QWidget* page) {
    if (!page->isVisible()) return;
    for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
    }
}

QFrame* make_page() {
    auto* page = new QFrame;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(0);
    return page;
}

// The choices of a filter: its "all" entry first; a shown text that is no longer a choice
// falls back to that entry.
void set_filter_choices(ChoiceList* filter, const QString& all, const QStringList& values) {
    if (filter == nullptr) return;
    QStringList choices{all};
    choices += values;
    filter->set_choices(choices);
    if (!choices.contains(filter->text())) filter->set_text(all);
}

// Lets the window's long reads begin once the window has been painted for the first time, so that
// reading does not compete with building and showing it; or earlier, when a tab that shows what
// they read is brought to the front.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWidget* window, BackgroundReads* reads) : QObject(window), reads_(reads) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            reads_->release();
            watched->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    BackgroundReads* reads_;
};

}  // namespace

TimeTrackerApp::TimeTrackerApp(TimeTrackerDB& store, Dialogs& box_dialogs, TabBuilding tab_building)
    : QMainWindow(nullptr),
      clock([] { return std::chrono::system_clock::now(); }),
      db(store),
      dialogs(box_dialogs) {
    setWindowTitle(QStringLiteral("%1 - %2").arg(qs(APP_NAME), qs(PUBLISHER)));
    resize(1180, 790);
    setMinimumSize(980, 680);

    timer_project_combo = new ChoiceList;
    entry_project_combo = new ChoiceList;
    entry_category_combo = new ChoiceList;
    report_project_combo = new ChoiceList;
    report_category_combo = new ChoiceList;
    unplaced_.lists = {timer_project_combo, entry_project_combo, entry_category_combo, report_project_combo,
                       report_category_combo};

    // Made first: the builders of the tabs connect to it. Its reads wait for the first paint.
    background_reads = new BackgroundReads(db.path(), this);
    background_reads->hold();
    new FirstPaintWatch(this, background_reads);

    _configure_style();
    _build_menu();

    auto* central = new QWidget(this);
    body_ = new QVBoxLayout(central);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    setCentralWidget(central);

    _build_header();

    timer_bar_area = new QVBoxLayout;
    timer_bar_area->setContentsMargins(16, 14, 16, 8);
    timer_bar_area->setSpacing(0);
    body_->addLayout(timer_bar_area);
    _build_timer_bar();

    _build_tabs(tab_building);
    // Tab crosses the timer bar from left to right. Its button was made before the fields (to be
    // measured in the window's style) and would come first; set now that the tabs follow the bar,
    // since Qt takes an order that already holds when the chain wraps round as nothing to do.
    QWidget::setTabOrder(timer_billable, timer_button);
    bind_window_keys(*this);
    connect(notebook, &QTabWidget::currentChanged, this, [this] {
        build_tab(static_cast<QFrame*>(notebook->currentWidget()));
        if (notebook->currentWidget() == entries_page || notebook->currentWidget() == reports_page)
            background_reads->release();
    });
    connect(background_reads, &BackgroundReads::busy_changed, this, [this] {
        const bool entries = background_reads->busy(BackgroundReads::Kind::entries) &&
                             entries_busy != nullptr && entries_busy->busy();
        const bool report = background_reads->busy(BackgroundReads::Kind::report) && report_busy != nullptr &&
                            report_busy->busy();
        busy_line->setText(entries && report ? QStringLiteral("Loading entries and report...")
                           : entries         ? QStringLiteral("Loading entries...")
                                             : QStringLiteral("Running report..."));
        busy_line->setVisible(entries || report);
        place_status_lines(*status_line, *busy_line);
    });
    tick_watch.day = today();

    refresh_all();
    // The bar offers the last timer's choices (the pick lists are filled now).
    _recall_timer_fields();
    _build_status_icon();

    tick_timer = new QTimer(this);
    tick_timer->setSingleShot(true);
    connect(tick_timer, &QTimer::timeout, this, &TimeTrackerApp::_tick);
    tick_timer->start(TICK_FIRST_MS);

    idle_timer = new QTimer(this);
    idle_timer->setSingleShot(true);
    connect(idle_timer, &QTimer::timeout, this, &TimeTrackerApp::_check_idle);
    idle_timer->start(IDLE_FIRST_MS);
}

TimeTrackerApp::~TimeTrackerApp() {
    // The quick start has no owner window; it must not outlive the store's user.
    delete quick_start_.data();
}

TimeTrackerApp::UnplacedLists::~UnplacedLists() {
    for (QWidget* list : lists) {
        if (list->parent() == nullptr) delete list;
    }
}

void TimeTrackerApp::_configure_style() {
    // Fusion draws buttons, tabs and headings in the colours the sheet gives them.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    setStyleSheet(main_style_sheet());
}

void TimeTrackerApp::_build_menu() {
    // The marks make Alt+F and Alt+H open the menus; the menus read "File" and "Help" as before.
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    data_import = new DataImport(this, db, dialogs, [this] { refresh_all(); });
    import_action = file->addAction(QStringLiteral("Import..."));
    connect(import_action, &QAction::triggered, data_import, &DataImport::run);
    file->addSeparator();
    backup_action = file->addAction(QStringLiteral("Back up database..."));
    restore_action = file->addAction(QStringLiteral("Restore database..."));
    connect(backup_action, &QAction::triggered, this, &TimeTrackerApp::backup_database);
    connect(restore_action, &QAction::triggered, this, &TimeTrackerApp::restore_database);
    file->addSeparator();
    exit_action = file->addAction(QStringLiteral("Exit"));
    // Shown beside the item by the menu itself.
    exit_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(exit_action, &QAction::triggered, this, &TimeTrackerApp::on_close);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    about_action = help->addAction(QStringLiteral("About"));
    connect(about_action, &QAction::triggered, this, &TimeTrackerApp::show_about);
}

void TimeTrackerApp::_build_header() {
    // A plain frame that carries its own colours: it stays outside the named styles.
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("header_band"));
    header->setFixedHeight(HEADER_HEIGHT);
    header->setStyleSheet(
        QStringLiteral("QFrame#header_band { background-color: %1; }").arg(QLatin1String(NAVY)));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 9, 24, 9);
    row->setSpacing(0);

    auto* brand = new QVBoxLayout;
    brand->setContentsMargins(0, 0, 0, 0);
    brand->setSpacing(0);
    auto* name = new QLabel(qs(APP_NAME));
    set_style_class(name, "Header.TLabel");
    auto* created_by = new QLabel(QStringLiteral("Created by %1").arg(qs(PUBLISHER)));
    set_style_class(created_by, "Brand.TLabel");
    brand->addWidget(name);
    brand->addWidget(created_by);
    row->addLayout(brand);
    row->addStretch(1);

    status_line = new QLabel(QStringLiteral("Ready"));
    status_line->setObjectName(QStringLiteral("status_line"));
    status_line->setFont(ui_font(9));
    status_line->setStyleSheet(QStringLiteral("QLabel#status_line { background-color: %1; color: %2; }")
                                   .arg(QLatin1String(NAVY), QLatin1String(BRAND_TEXT)));
    busy_line = new QLabel;
    busy_line->setObjectName(QStringLiteral("busy_line"));
    busy_line->setFont(ui_font(9));
    busy_line->setStyleSheet(QStringLiteral("QLabel#busy_line { background-color: %1; color: %2; }")
                                 .arg(QLatin1String(NAVY), QLatin1String(BRAND_TEXT)));
    busy_line->setHidden(true);
    row->addWidget(busy_line, 0, Qt::AlignVCenter | Qt::AlignRight);
    row->addWidget(status_line, 0, Qt::AlignVCenter | Qt::AlignRight);
    place_status_lines(*status_line, *busy_line);

    body_->addWidget(header);
}

void TimeTrackerApp::_build_tabs(TabBuilding tab_building) {
    notebook = new QTabWidget;
    notebook->setDocumentMode(false);
    dashboard_page = make_page();
    entries_page = make_page();
    projects_page = make_page();
    reports_page = make_page();
    settings_page = make_page();
    notebook->addTab(dashboard_page, QStringLiteral("Overview"));
    notebook->addTab(entries_page, QStringLiteral("Time entries"));
    notebook->addTab(projects_page, QStringLiteral("Projects"));
    notebook->addTab(reports_page, QStringLiteral("Reports"));
    // "&&" shows one ampersand; a single one would mark a mnemonic.
    notebook->addTab(settings_page, QStringLiteral("Settings && data"));
    notebook->setCurrentIndex(0);

    _build_page(dashboard_page);
    if (tab_building == TabBuilding::all_at_once) {
        // Filled by the refresh that follows construction.
        for (QFrame* page : {entries_page, projects_page, reports_page, settings_page})
            _build_page(page);
    }

    auto* holder = new QVBoxLayout;
    holder->setContentsMargins(16, 0, 16, 16);
    holder->addWidget(notebook);
    // The notebook takes every spare pixel and so gives up height first.
    body_->addLayout(holder, 1);
}

void TimeTrackerApp::_build_page(QFrame* page) {
    // Marked first: the builders' own first reads check it.
    built_pages_.push_back(page);
    if (page == dashboard_page) {
        _build_dashboard();
    } else if (page == entries_page) {
        _build_entries();  // which reads the entries of its first view
    } else if (page == projects_page) {
        _build_projects();
    } else if (page == reports_page) {
        _build_reports();
    } else if (page == settings_page) {
        _build_settings();
    }
}

bool TimeTrackerApp::tab_built(const QFrame* page) const {
    return std::find(built_pages_.begin(), built_pages_.end(), page) != built_pages_.end();
}

void TimeTrackerApp::build_tab(QFrame* page) {
    if (page == nullptr || tab_built(page)) return;
    _build_page(page);
    name_tab_keys(*this);
    show_placed_children(page);
    // Time entries reads its first view as it is built; the Overview is built with the window.
    if (page == projects_page) {
        refresh_projects();
    } else if (page == reports_page) {
        run_report(true);
    } else if (page == settings_page) {
        load_settings();
    }
}

void TimeTrackerApp::refresh_all() {
    refresh_views();
    load_settings();
    const std::optional<TimerRecord> timer = db.active_timer();
    set_status(timer ? QStringLiteral("Timer recovered and running") : QStringLiteral("Ready"));
    _follow_timer(timer);
}

void TimeTrackerApp::refresh_views() {
    refresh_projects();
    refresh_timer_projects();
    refresh_entries();
    refresh_dashboard();
    run_report(true);
}

bool TimeTrackerApp::_refresh_after_change(const QString& change_done, const QString& details) {
    try {
        refresh_all();
        return true;
    } catch (const std::exception& error) {  // the store's errors; nothing else escapes a reload
        QString text = QStringLiteral("%1, but the window could not be reloaded:\n%2")
                           .arg(change_done, qs(error.what()));
        if (!details.isEmpty()) text += QStringLiteral("\n\n") + details;
        dialogs.warning(this, QStringLiteral("Window not reloaded"), text);
        return false;
    }
}

void TimeTrackerApp::refresh_timer_projects() {
    ProjectChoices choices = project_choices(db.list_projects(false));
    project_labels = std::move(choices.map);
    const QStringList labels = qs_list(choices.labels);

    const QString noted = timer_project_combo->text();
    timer_project_combo->set_choices(labels);
    if (!labels.contains(noted)) timer_project_combo->set_text(labels.isEmpty() ? QString() : labels.first());

    set_filter_choices(entry_project_combo, QLatin1String(ALL_PROJECTS), labels);
    set_filter_choices(report_project_combo, QLatin1String(ALL_PROJECTS), labels);

    const QStringList categories = qs_list(db.categories());
    set_filter_choices(entry_category_combo, QLatin1String(ALL_CATEGORIES), categories);
    set_filter_choices(report_category_combo, QLatin1String(ALL_CATEGORIES), categories);
    offer_categories(timer_category, categories);
}

TableView* TimeTrackerApp::_make_tree(QWidget* parent, std::vector<TableColumn> columns) {
    return new TableView(std::move(columns), parent);
}

std::optional<std::int64_t> TimeTrackerApp::_selected_id(TableView* table, const QString& noun) {
    const std::optional<QString> key = table->selected_key();
    if (!key) {
        dialogs.information(this, QStringLiteral("Select %1").arg(noun),
                            QStringLiteral("Select a %1 first.").arg(noun));
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong id = key->toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return id;
}

std::optional<RowVersion> TimeTrackerApp::_selected_version(TableView* table, const QString& noun) {
    const std::optional<std::int64_t> id = _selected_id(table, noun);
    if (!id) return std::nullopt;
    // A row without a version (no table of store rows lists one so) matches no stored row.
    return table->selected_version().value_or(RowVersion{.id = *id});
}

std::optional<std::int64_t> TimeTrackerApp::_filter_project_id(const QString& label) const {
    return project_labels.find(utf8(label));
}

std::optional<bool> TimeTrackerApp::_filter_billable(const QString& label) {
    if (label == QLatin1String("Billable")) return true;
    if (label == QLatin1String("Non-billable")) return false;
    return std::nullopt;
}

void TimeTrackerApp::show_about() {
    dialogs.information(
        this, QStringLiteral("About %1").arg(qs(APP_NAME)),
        QStringLiteral("%1\nVersion %2\n\n%3").arg(qs(APP_NAME), qs(APP_VERSION), QLatin1String(ABOUT_TEXT)));
}

void TimeTrackerApp::on_close() {
    if (closing_) return;
    closing_ = true;
    tick_timer->stop();
    idle_timer->stop();
    background_reads->cancel_all();
    db.close();
    hide();
    deleteLater();
}

void TimeTrackerApp::closeEvent(QCloseEvent* event) {
    if (!closing_ && status_icon != nullptr && status_icon->available() && _keeps_running()) {
        // The status icon's "Quit" (or "File" > "Exit") ends the program instead.
        event->ignore();
        hide();
        return;
    }
    event->accept();
    on_close();
}

bool TimeTrackerApp::_keeps_running() {
    try {
        return db.get_setting(KEEP_RUNNING_SETTING, "0") == "1";
    } catch (const DatabaseError&) {
        return false;  // a store that cannot be read is closed as usual
    }
}

void TimeTrackerApp::show_window() {
    if (closing_) return;
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
    // A dialog waiting for an answer stays in front of the window.
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
    }
}

bool TimeTrackerApp::_dialog_waits() {
    if (QApplication::activeModalWidget() == nullptr) return false;
    show_window();
    return true;
}

QDate TimeTrackerApp::today() const {
    return local_date_time(clock()).date();
}

void TimeTrackerApp::_build_status_icon() {
    status_icon = new StatusIcon(system_tray_icon(), this);
    connect(status_icon, &StatusIcon::show_requested, this, &TimeTrackerApp::show_window);
    connect(status_icon, &StatusIcon::quit_requested, this, [this] {
        if (!_dialog_waits()) on_close();
    });
    connect(status_icon, &StatusIcon::stop_requested, this, [this] {
        if (!_dialog_waits()) save_running_timer();
    });
    connect(status_icon, &StatusIcon::start_requested, this, [this] {
        if (_dialog_waits()) return;
        // One quick-start dialog at a time; it closes with the window.
        if (quick_start_) {
            quick_start_->raise();
            quick_start_->activateWindow();
            return;
        }
        try {
            quick_start_ = new QuickStartDialog(db, std::string(), dialogs);
        } catch (const DatabaseError& error) {
            dialogs.error(this, QStringLiteral("Could not start timer"), qs(error.what()));
            return;
        }
        quick_start_->setAttribute(Qt::WA_DeleteOnClose);
    });
}

QString TimeTrackerApp::status_text() const {
    return status_line->text();
}

void TimeTrackerApp::set_status(const QString& text) {
    status_line->setText(text);
    place_status_lines(*status_line, *busy_line);
}

}  // namespace quorvin
