// The Settings & data tab: defaults, idle behaviour, backup and restore.
#include "ui/time_tracker_app.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "paths/paths.h"
#include "ui/accessibility.h"
#include "ui/choice_list.h"
#include "ui/field_focus.h"
#include "ui/qt_text.h"
#include "ui/style.h"
#include "ui/text_fields.h"

namespace quorvin {

namespace {

constexpr int FRAME_PADDING = 16;
constexpr int DATA_FILE_WRAP = 470;

// The settings the tab edits, in the order they are saved, with the value shown when a key has no row.
constexpr std::pair<const char*, const char*> SETTING_FIELDS[] = {
    {"default_rate", "75.00"},
    {"default_currency", "USD"},
    {"idle_minutes", "15"},
    {"idle_action", "notify"},
};

// Builds the list once on first call and returns the same static vector each time, so the backup
// save dialog and the restore open dialog offer identical file types.
const std::vector<FileType>& database_file_types() {
    static const std::vector<FileType> types{
        {QStringLiteral("Quorvin Time Tracker database"), QStringLiteral("*.db")},
        {QStringLiteral("All files"), QStringLiteral("*.*")},
    };
    return types;
}

// The data file's path as read-only text the user can select and copy. A path has no spaces to
// wrap at, so it wraps wherever a line is full; its height follows its lines.
class PathText : public QTextEdit {
public:
    // Starts one font line tall and then follows the document layout, so a long path that wraps
    // onto several lines grows the widget rather than scrolling it, since both scroll bars are
    // off.
    explicit PathText(const QString& path) {
        setObjectName(QStringLiteral("data_file"));
        // It reads as a label: no field of its own around it.
        setStyleSheet(QStringLiteral("QTextEdit#data_file { background-color: %1; border: 0px; }")
                          .arg(QLatin1String(BG)));
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // With a zero document margin, the layout height is the height of the text lines alone,
        // which the resize below relies on.
        document()->setDocumentMargin(0);
        setPlainText(path);
        // Rounds up so that a layout height of, say, 33.2 px becomes 34 rather than 33, which
        // would clip the bottom of the last line.
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                [this](const QSizeF& size) { setFixedHeight(static_cast<int>(std::ceil(size.height()))); });
        // Holds until the layout first reports a size; after that, the connection above sets the
        // height.
        setFixedHeight(fontMetrics().height());
    }
};

}  // namespace

// Lays out two group boxes side by side with equal stretch: settings fields with a save button on
// the left, and the data file path with backup and restore on the right.
void TimeTrackerApp::_build_settings() {
    auto* page = static_cast<QVBoxLayout*>(settings_page->layout());
    auto* columns = new QHBoxLayout;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);  // 8 px on the facing side of each frame
    page->addLayout(columns, 1);

    // Left: defaults for new projects and the idle watch.
    QGroupBox* defaults = new QGroupBox(QStringLiteral("Defaults and timer behavior"));
    auto* grid = new QGridLayout(defaults);
    grid->setContentsMargins(FRAME_PADDING, FRAME_PADDING, FRAME_PADDING, FRAME_PADDING);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(14);  // 7 px above and below each row
    // Only the field column takes spare width, so the labels in column 0 keep their natural width.
    grid->setColumnStretch(1, 1);
    settings_rate_edit = new QLineEdit;
    settings_currency_edit = new QLineEdit;
    settings_idle_minutes_edit = new QLineEdit;
    take_whole_texts({settings_rate_edit, settings_currency_edit, settings_idle_minutes_edit});
    settings_idle_action_combo = new ChoiceList;
    // "ask" lets the user keep or discard the idle time when it happens.
    settings_idle_action_combo->set_choices(
        {QStringLiteral("notify"), QStringLiteral("stop"), QStringLiteral("ignore"), QStringLiteral("ask")});
    const std::pair<QString, QWidget*> rows[] = {
        {QStringLiteral("Default billing rate"), settings_rate_edit},
        {QStringLiteral("Default currency"), settings_currency_edit},
        {QStringLiteral("Idle threshold (minutes; 0 disables)"), settings_idle_minutes_edit},
        {QStringLiteral("When idle"), settings_idle_action_combo},
    };
    // Rows 0 to 3 take the four labelled fields; the counter then continues for the rows below.
    int row = 0;
    for (const auto& [text, field] : rows) {
        grid->addWidget(label_for(text, field), row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(field, row, 1);
        ++row;
    }
    // Has its own text, so it needs no label of the first column.
    settings_keep_running_check =
        new QCheckBox(QStringLiteral("Keep running in the status area when the window is closed"));
    // The check box takes row 4 in the field column, then the spacer takes row 5 and the button
    // row 6; row 7 gets the stretch, so extra height collects below the button rather than between
    // rows.
    grid->addWidget(settings_keep_running_check, row++, 1);
    save_settings_button = new QPushButton(QStringLiteral("Save settings"));
    set_style_class(save_settings_button, "Accent.TButton");
    connect(save_settings_button, &QPushButton::clicked, this, &TimeTrackerApp::save_settings);
    grid->addItem(new QSpacerItem(0, 7), row++, 1);  // 14 px above the button with the row spacing
    grid->addWidget(save_settings_button, row++, 1, Qt::AlignRight);
    grid->setRowStretch(row, 1);
    columns->addWidget(defaults, 1);

    // Right: the data file and whole-file operations.
    QGroupBox* data = new QGroupBox(QStringLiteral("Database and data"));
    auto* stack = new QVBoxLayout(data);
    stack->setContentsMargins(FRAME_PADDING, FRAME_PADDING, FRAME_PADDING, FRAME_PADDING);
    stack->setSpacing(0);
    auto* caption = new QLabel(QStringLiteral("Data file"));
    set_style_class(caption, "Muted.TLabel");
    stack->addWidget(caption, 0, Qt::AlignLeft);
    stack->addSpacing(2);
    // Shows the path the store reports when the tab is built.
    data_file_text = new PathText(qs_path(db.path()));
    data_file_text->setMaximumWidth(DATA_FILE_WRAP);
    label_field(caption, data_file_text);
    stack->addWidget(data_file_text);
    stack->addSpacing(14);
    backup_button = new QPushButton(QStringLiteral("Back up database"));
    restore_button = new QPushButton(QStringLiteral("Restore database"));
    connect(backup_button, &QPushButton::clicked, this, &TimeTrackerApp::backup_database);
    connect(restore_button, &QPushButton::clicked, this, &TimeTrackerApp::restore_database);
    // Each button gets 3 px above and below, so the two are 6 px apart and the first sits 17 px
    // under the path.
    for (QPushButton* button : {backup_button, restore_button}) {
        stack->addSpacing(3);
        stack->addWidget(button);
        stack->addSpacing(3);
    }
    // Extra height collects below the buttons, keeping them under the path.
    stack->addStretch(1);
    columns->addWidget(data, 1);
}

// Fills the first three edits from the first three SETTING_FIELDS entries by index and the
// idle-action list from the fourth, so those entries must keep their order; a key with no stored
// row shows its fallback.
void TimeTrackerApp::load_settings() {
    if (!tab_built(settings_page)) return;  // it reads the settings when it is built
    QLineEdit* edits[] = {settings_rate_edit, settings_currency_edit, settings_idle_minutes_edit};
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        const auto& [key, fallback] = SETTING_FIELDS[i];
        edits[i]->setText(qs(db.get_setting(key, fallback)));
    }
    // Index 3 is the idle-action entry, which goes to the list rather than to an edit.
    const auto& [key, fallback] = SETTING_FIELDS[3];
    settings_idle_action_combo->set_text(qs(db.get_setting(key, fallback)));
    // Only a stored "1" checks the box; a missing row reads as "0" and leaves it unchecked.
    settings_keep_running_check->setChecked(db.get_setting(KEEP_RUNNING_SETTING, "0") == "1");
}

// Pairs each shown text with the SETTING_FIELDS key at the same index, appends the keep-running
// flag as "1" or "0", and hands all five values to the store in one call.
void TimeTrackerApp::save_settings() {
    const QString texts[] = {settings_rate_edit->text(), settings_currency_edit->text(),
                             settings_idle_minutes_edit->text(), settings_idle_action_combo->text()};
    std::vector<std::pair<std::string, std::string>> values;
    for (std::size_t i = 0; i < std::size(texts); ++i)
        values.emplace_back(SETTING_FIELDS[i].first, utf8(texts[i]));
    values.emplace_back(KEEP_RUNNING_SETTING, settings_keep_running_check->isChecked() ? "1" : "0");
    try {
        db.set_settings(values);
    } catch (const ValidationError& error) {
        dialogs.error(this, QStringLiteral("Could not save settings"), qs(error.what()));
        focus_field(field_of(error.what(), {{settings_rate_edit, field_messages::RATE},
                                            {settings_currency_edit, field_messages::CURRENCY},
                                            {settings_idle_minutes_edit, field_messages::IDLE_MINUTES}}));
        return;
    } catch (const DatabaseError& error) {
        dialogs.error(this, QStringLiteral("Could not save settings"), qs(error.what()));
        return;
    }
    // Reached only after the store accepts every value.
    set_status(QStringLiteral("Settings saved"));
    dialogs.information(this, QStringLiteral("Settings"), QStringLiteral("Settings were saved."));
}

void TimeTrackerApp::backup_database() {
    const QString failed = QStringLiteral("Backup failed");
    // Year, month and day, then hours, minutes and seconds in 24-hour form, so backup names sort
    // in time order.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    FileDialogOptions options;
    try {
        // If the backup folder cannot be resolved, no dialog opens.
        options.initial_dir = qs_path(backup_dir());
    } catch (const std::filesystem::filesystem_error& error) {
        dialogs.error(this, failed, qs(error.what()));
        return;
    }
    options.initial_file = QStringLiteral("quorvin-time-tracker-backup-%1.db").arg(stamp);
    options.default_extension = QStringLiteral(".db");
    options.file_types = database_file_types();
    const std::optional<QString> path = dialogs.save_file(this, QStringLiteral("Back up database"), options);
    // A cancelled dialog leaves everything as it was.
    if (!path) return;
    try {
        // The store and the file system can each fail here; both kinds end in the same error box
        // with no success message.
        db.create_backup(path_of(*path));
    } catch (const DatabaseError& error) {
        dialogs.error(this, failed, qs(error.what()));
        return;
    } catch (const std::filesystem::filesystem_error& error) {
        dialogs.error(this, failed, qs(error.what()));
        return;
    }
    dialogs.information(this, QStringLiteral("Backup complete"),
                        QStringLiteral("Database backup saved to:\n%1").arg(*path));
}

void TimeTrackerApp::restore_database() {
    const QString title = QStringLiteral("Restore database");
    const QString failed = QStringLiteral("Restore failed");
    // Resolved first because it serves both as the dialog's start folder and as the folder handed
    // to the restore.
    std::filesystem::path backups;
    try {
        backups = backup_dir();
    } catch (const std::filesystem::filesystem_error& error) {
        dialogs.error(this, failed, qs(error.what()));
        return;
    }
    FileDialogOptions options;
    options.initial_dir = qs_path(backups);
    options.file_types = database_file_types();
    const std::optional<QString> path = dialogs.open_file(this, title, options);
    if (!path) return;
    // Replacing every record is not something Return should do; the file is named, so a wrong pick shows.
    if (!dialogs.ask_yes_no(this, title,
                            QStringLiteral("Restore the selected database? A timestamped backup of the "
                                           "current database will be created first."),
                            {.default_answer = QuestionOptions::Answer::no,
                             .details = QStringLiteral("Selected file:\n%1").arg(*path)})) {
        return;
    }
    std::filesystem::path pre_restore;
    try {
        // Returns the path of the backup of the current data, which the messages below show.
        pre_restore = db.restore_database(path_of(*path), backups);
    } catch (const ValidationError& error) {
        dialogs.error(this, failed, qs(error.what()));
        return;
    } catch (const DatabaseError& error) {
        dialogs.error(this, failed, qs(error.what()));
        return;
    } catch (const std::filesystem::filesystem_error& error) {
        dialogs.error(this, failed, qs(error.what()));
        return;
    }
    // The same text goes to the refresh step and to the completion box, so both name the one
    // pre-restore backup.
    const QString backup_text = QStringLiteral("Pre-restore backup:\n%1").arg(qs_path(pre_restore));
    // The window shows the restored data before it says that the restore is complete.
    if (!_refresh_after_change(QStringLiteral("The database was restored"), backup_text)) return;
    // Reached only when the refresh reports success; otherwise no completion box appears.
    dialogs.information(this, QStringLiteral("Restore complete"),
                        QStringLiteral("Database restored.\n\n%1").arg(backup_text));
}

}  // namespace quorvin
