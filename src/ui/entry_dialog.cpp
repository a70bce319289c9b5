// The dialog that adds or edits one time entry.
#include "ui/entry_dialog.h"

#include <QCheckBox>
#include <QDate>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>
#include <QVBoxLayout>

#include "ui/accessibility.h"
#include "ui/category_completion.h"
#include "ui/choice_list.h"
#include "ui/date_field.h"
#include "ui/entry_table_text.h"
#include "ui/field_focus.h"
#include "ui/notes_edit.h"
#include "ui/qt_text.h"
#include "ui/style.h"
#include "ui/text_fields.h"

namespace quorvin {

namespace {

// The notes box is at least this many text lines tall; the constructor sets its minimum height
// from this count, the font's line spacing and the document margin.
constexpr int NOTES_LINES = 8;

}  // namespace

// Reads the entry once and fills the fields from it, or with defaults. It then lays them out and,
// as its last step, records the field contents in shown_, which save compares against. The
// recording must come after every widget exists, because current_fields dereferences each of them.
EntryDialog::EntryDialog(QWidget* parent, TimeTrackerDB& store, Dialogs& box_dialogs,
                         std::optional<std::int64_t> id)
    : QDialog(parent), db(store), dialogs(box_dialogs), entry_id(id) {
    // The title follows whether an id was given, not whether the entry was found, so a vanished
    // entry still opens as "Edit".
    setWindowTitle(entry_id ? QStringLiteral("Edit time entry") : QStringLiteral("Add time entry"));
    resize(620, 440);
    setMinimumSize(540, 410);
    // It takes every input of the application while open; the parent keeps it above the main window.
    setWindowModality(Qt::ApplicationModal);

    // An entry deleted meanwhile opens with the defaults of a new one; the title and id stay.
    const std::optional<EntryRecord> entry = entry_id ? db.get_entry(*entry_id) : std::nullopt;
    // shown_version stays empty when the entry is missing. save reads that as "gone" and also uses
    // the version to limit what update_entry may change.
    if (entry) shown_version = version_of(*entry);
    project_map = project_choices(db.list_projects(true)).map;

    project_combo = new ChoiceList;
    QStringList labels;
    // The combo's choices are the map's labels in the map's own order.
    for (const auto& [label, project_id] : project_map.items())
        labels << qs(label);
    project_combo->set_choices(labels);
    if (entry) {
        // If the entry's project has no label in the map, the project text opens empty.
        const std::optional<std::string> label = project_map.first_label_for(entry->project_id);
        project_combo->set_text(label ? qs(*label) : QString());
    } else {
        // A new entry starts on the first project label, or on empty text when there are no
        // projects.
        project_combo->set_text(labels.isEmpty() ? QString() : labels.first());
    }
    // A long label shows its beginning, the project's name, rather than its end.
    project_combo->lineEdit()->setCursorPosition(0);

    // Today's date in ISO form, which matches the "YYYY-MM-DD" label.
    date_edit = new DateField(entry ? qs(entry->entry_date) : QDate::currentDate().toString(Qt::ISODate));
    // A stored 1818 s reads "0.51" here; save relies on this text to tell whether hours were
    // edited.
    hours_edit = new QLineEdit(entry ? entry_hours_text(entry->hours) : QStringLiteral("1.00"));
    category_edit = new QLineEdit(entry ? qs(entry->category) : QStringLiteral("General"));
    take_whole_texts({date_edit, hours_edit, category_edit});
    offer_categories(category_edit, qs_list(db.categories()));

    billable_check = new QCheckBox(QStringLiteral("Billable"));
    // Only a stored 1 counts as billable; a new entry starts checked.
    billable_check->setChecked(entry ? entry->billable == 1 : true);
    auto* flags = new QHBoxLayout;
    flags->setContentsMargins(0, 0, 0, 0);
    flags->setSpacing(18);
    flags->addWidget(billable_check);
    // Only an entry that already carries the flag shows it, so the user can clear it but never set it.
    if (entry && entry->reconstructed == 1) {
        reconstructed_check = new QCheckBox(QStringLiteral("Reconstructed"));
        reconstructed_check->setChecked(true);
        flags->addWidget(reconstructed_check);
    }
    flags->addStretch(1);

    notes_edit = new NotesEdit;
    notes_edit->setObjectName(QStringLiteral("entry_notes"));
    notes_edit->setWordWrapMode(QTextOption::WordWrap);
    notes_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    notes_edit->setStyleSheet(
        QStringLiteral("QPlainTextEdit#entry_notes { border: 1px solid %1; background-color: %2; }")
            .arg(QLatin1String(BORDER), QLatin1String(WHITE)));
    const QFontMetrics metrics(ui_font(9));
    // For example, a line spacing of 15 px and a document margin of 4 give 15 × 8 + 8 + 2 = 130
    // px.
    notes_edit->setMinimumHeight(metrics.lineSpacing() * NOTES_LINES +
                                 2 * static_cast<int>(notes_edit->document()->documentMargin()) + 2);
    // A new entry's notes start empty.
    if (entry) notes_edit->setPlainText(qs(entry->notes));

    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 7, 0, 7);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(14);
    // Only the field column takes extra width, so the labels stay as narrow as their text.
    grid->setColumnStretch(1, 1);
    grid->addWidget(label_for(QStringLiteral("Project"), project_combo), 0, 0,
                    Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(project_combo, 0, 1);
    grid->addWidget(label_for(QStringLiteral("Date (YYYY-MM-DD)"), date_edit), 1, 0,
                    Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(date_edit, 1, 1);
    grid->addWidget(label_for(QStringLiteral("Hours"), hours_edit), 2, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(hours_edit, 2, 1);
    grid->addWidget(label_for(QStringLiteral("Category"), category_edit), 3, 0,
                    Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(category_edit, 3, 1);
    // The checkboxes sit in the field column with no label beside them, aligned under the fields.
    grid->addLayout(flags, 4, 1);
    grid->addWidget(label_for(QStringLiteral("Notes"), notes_edit), 5, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(notes_edit, 5, 1);
    // The notes row absorbs extra height when the dialog is enlarged.
    grid->setRowStretch(5, 1);

    cancel_button = new QPushButton(QStringLiteral("Cancel"));
    save_button = new QPushButton(QStringLiteral("Save entry"));
    set_style_class(save_button, "Accent.TButton");
    // Return saves nothing: no button is the dialog's default.
    for (QPushButton* button : {cancel_button, save_button}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Cancel closes without a save, so saved stays false.
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    // save closes the dialog itself only on success; on any error the dialog stays open.
    connect(save_button, &QPushButton::clicked, this, &EntryDialog::save);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(5);
    buttons->addStretch(1);
    buttons->addWidget(cancel_button);
    buttons->addWidget(save_button);

    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(0);
    body->addLayout(grid, 1);
    body->addSpacing(15);
    body->addLayout(buttons);

    // The baseline for change detection: what the user saw at opening, after all defaults and
    // entry values were applied.
    shown_ = current_fields();
}

// Notes are trimmed and held as UTF-8 both here and in shown_, so the two sides of the comparison
// in save are formed the same way.
EntryDialog::Shown EntryDialog::current_fields() const {
    return {.project = project_combo->text(),
            .date = date_edit->text(),
            .hours = hours_edit->text(),
            .category = category_edit->text(),
            .notes = trim(utf8(notes_edit->toPlainText())),
            .billable = billable_check->isChecked(),
            .reconstructed = reconstructed_check != nullptr && reconstructed_check->isChecked()};
}

void EntryDialog::save() {
    // Only an edit with no change at all sets this to false; every other successful path writes.
    bool written = true;
    try {
        // The project is resolved from the combo's text before anything else. A text matching no
        // label raises "Select a project.", which the catch maps to project_combo.
        const std::optional<std::int64_t> project_id = project_map.find(utf8(project_combo->text()));
        if (!project_id) throw ValidationError("Select a project.");
        const Shown now = current_fields();
        const std::string entry_date = utf8(now.date);
        const std::string hours = utf8(now.hours);
        const std::string category = utf8(now.category);
        if (entry_id) {
            // Texts are compared exactly, so retyping "1.00" as "1.0" counts as a change and is
            // written.
            const bool unchanged = now.project == shown_.project && now.date == shown_.date &&
                                   now.hours == shown_.hours && now.category == shown_.category &&
                                   now.notes == shown_.notes && now.billable == shown_.billable &&
                                   now.reconstructed == shown_.reconstructed;
            if (unchanged) {
                // Nothing to write; but an entry deleted meanwhile (or replaced by one that took its id)
                // is not saved by closing quietly.
                const std::optional<EntryRecord> current = db.get_entry(*entry_id);
                // Missing at opening, missing now, or a different created_at under the same id:
                // each is reported as gone.
                if (!current || !shown_version || current->created_at != shown_version->created_at)
                    throw ValidationError("The selected entry no longer exists.");
                // No write happens, yet the dialog still closes with saved false and saved_id set.
                written = false;
            } else {
                // The field shows the stored seconds rounded to 0.01 h: left as shown, they stay as stored.
                std::optional<NumberValue> changed_hours;
                // Hours are parsed only when their text changed. For example, 1818 s shown as
                // "0.51" and left alone are sent as no hours and stay 1818 s, instead of becoming
                // 0.51 × 3600 = 1836 s.
                if (now.hours != shown_.hours) changed_hours = NumberValue(hours);
                // Only the entry the dialog showed; one that vanished has no version to match.
                db.update_entry(shown_version.value_or(RowVersion{.id = *entry_id}),
                                {.project_id = *project_id,
                                 .entry_date = entry_date,
                                 .hours = changed_hours,
                                 .category = category,
                                 .notes = now.notes,
                                 .billable = now.billable,
                                 .reconstructed = now.reconstructed});
            }
            // Set for every successful edit, written or not.
            saved_id = *entry_id;
        } else {
            // A new entry is never marked reconstructed.
            saved_id = db.add_entry({.project_id = *project_id,
                                     .entry_date = entry_date,
                                     .hours = hours,
                                     .category = category,
                                     .notes = now.notes,
                                     .billable = now.billable});
        }
    } catch (const ValidationError& error) {
        // The message is shown, then the field it is about gets the focus. Messages outside the
        // three lists, such as category errors, yield nullptr, and no field is focused.
        dialogs.error(this, QStringLiteral("Could not save entry"), QString::fromUtf8(error.what()));
        focus_field(field_of(error.what(), {{project_combo, field_messages::PROJECT},
                                            {date_edit, field_messages::DATE},
                                            {hours_edit, field_messages::HOURS}}));
        return;
    } catch (const DatabaseError& error) {
        // Store failures name no field, so the dialog just stays open with the user's input
        // intact.
        dialogs.error(this, QStringLiteral("Could not save entry"), QString::fromUtf8(error.what()));
        return;
    }
    // Both outcomes close with accept(); callers tell a write from no-op through saved.
    saved = written;
    accept();
}

}  // namespace quorvin
