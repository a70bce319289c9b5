// The project dialog: its fields, their starting values and saving through the store.
#include "ui/project_dialog.h"

#include <string>

#include <fmt/format.h>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>

#include "database/validation.h"
#include "ui/accessibility.h"
#include "ui/field_focus.h"
#include "ui/notes_edit.h"
#include "ui/qt_text.h"
#include "ui/style.h"
#include "ui/text_fields.h"

namespace quorvin {

namespace {

constexpr int BODY_PADDING = 20;
constexpr int ROW_PADDING = 7;
constexpr int LABEL_GAP = 14;
constexpr int BUTTON_ROW_GAP = 15;

}  // namespace

QString rate_text(double billing_rate) {
    // fmt never follows the process locale, so the decimal point stays a full stop.
    return qs(fmt::format("{:.2f}", billing_rate));
}

ProjectDialog::ProjectDialog(QWidget* owner, TimeTrackerDB& store, std::optional<std::int64_t> id,
                             Dialogs& box_dialogs)
    : QDialog(owner), db(store), project_id(id), dialogs_(box_dialogs) {
    setWindowTitle(project_id ? QStringLiteral("Edit project") : QStringLiteral("New project"));
    // A parent makes it a transient dialog of the main window; it blocks every other window while open.
    setWindowModality(Qt::ApplicationModal);
    resize(INITIAL_WIDTH, INITIAL_HEIGHT);
    setMinimumSize(MIN_WIDTH, MIN_HEIGHT);

    // A project that vanished since its row was listed leaves the fields as for a new project;
    // saving then reports that it no longer exists.
    const std::optional<ProjectRow> project = project_id ? db.get_project(*project_id) : std::nullopt;
    if (project) shown_version = version_of(*project);

    name = new QLineEdit;
    reference = new QLineEdit;
    rate = new QLineEdit;
    currency = new QLineEdit;
    take_whole_texts({name, reference, rate, currency});
    active = new QCheckBox(QStringLiteral("Active project"));
    notes = new NotesEdit;
    notes->setObjectName(QStringLiteral("project_notes"));
    notes->setFont(ui_font(9));
    notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    notes->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    notes->setStyleSheet(QStringLiteral("QPlainTextEdit#project_notes { background-color: %1; border: 1px "
                                        "solid %2; }")
                             .arg(QLatin1String(WHITE), QLatin1String(MUTED)));

    if (project) {
        name->setText(qs(project->name));
        reference->setText(qs(project->reference));
        rate->setText(rate_text(project->billing_rate));
        currency->setText(qs(project->currency));
        active->setChecked(project->active != 0);
        notes->setPlainText(qs(project->notes));
    } else {
        // The defaults exactly as typed in the settings (80 stays 80); the store cleans them on save.
        rate->setText(qs(db.get_setting("default_rate", "75.00")));
        currency->setText(qs(db.get_setting("default_currency", "USD")));
        active->setChecked(true);
    }
    // A long name or reference shows its beginning, not its end.
    for (QLineEdit* field : {name, reference, rate, currency})
        field->setCursorPosition(0);

    cancel_button = new QPushButton(QStringLiteral("Cancel"));
    save_button = new QPushButton(QStringLiteral("Save project"));
    set_style_class(save_button, "Accent.TButton");
    // Escape is the only key binding: Enter in a field must not press a button.
    for (QPushButton* button : {cancel_button, save_button}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_button, &QPushButton::clicked, this, &ProjectDialog::save);

    // The body: the dialog's own layout, padded on every side (no frame of its own, which screen
    // readers would announce as an unnamed window).
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(BODY_PADDING, BODY_PADDING + ROW_PADDING, BODY_PADDING, BODY_PADDING);
    grid->setHorizontalSpacing(LABEL_GAP);
    grid->setVerticalSpacing(2 * ROW_PADDING);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    grid->addWidget(label_for(QStringLiteral("Client / project name"), name), 0, 0, left);
    grid->addWidget(name, 0, 1);
    grid->addWidget(label_for(QStringLiteral("Matter / reference"), reference), 1, 0, left);
    grid->addWidget(reference, 1, 1);
    grid->addWidget(label_for(QStringLiteral("Billing rate"), rate), 2, 0, left);
    grid->addWidget(rate, 2, 1);
    grid->addWidget(label_for(QStringLiteral("Currency"), currency), 3, 0, left);
    grid->addWidget(currency, 3, 1);
    grid->addWidget(active, 4, 1, left);
    grid->addWidget(label_for(QStringLiteral("Project notes"), notes), 5, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(notes, 5, 1);

    auto* buttons = new QHBoxLayout;
    // The notes row keeps its 7 px below; the buttons sit 15 px below that (the grid gives 14).
    buttons->setContentsMargins(0, BUTTON_ROW_GAP - ROW_PADDING, 0, 0);
    buttons->setSpacing(0);
    buttons->addStretch(1);
    buttons->addWidget(cancel_button);
    buttons->addSpacing(5);
    buttons->addWidget(save_button);
    grid->addLayout(buttons, 6, 0, 1, 2);

    grid->setColumnStretch(1, 1);
    grid->setRowStretch(5, 1);

    name->setFocus();
}

void ProjectDialog::save() {
    const std::string typed_name = utf8(name->text());
    const std::string typed_reference = utf8(reference->text());
    const std::string typed_rate = utf8(rate->text());
    const std::string typed_currency = utf8(currency->text());
    const bool is_active = active->isChecked();
    const std::string typed_notes = trim(utf8(notes->toPlainText()));
    try {
        if (project_id) {
            saved_id = project_id;
            // Only the project the dialog showed; one that vanished has no version to match.
            db.update_project(shown_version.value_or(RowVersion{.id = *project_id}),
                              ProjectChanges{.name = typed_name,
                                             .reference = typed_reference,
                                             .billing_rate = NumberValue(typed_rate),
                                             .currency = typed_currency,
                                             .active = is_active,
                                             .notes = typed_notes});
        } else {
            saved_id = db.add_project(NewProject{.name = typed_name,
                                                 .reference = typed_reference,
                                                 .billing_rate = NumberValue(typed_rate),
                                                 .currency = typed_currency,
                                                 .active = is_active,
                                                 .notes = typed_notes});
        }
    } catch (const ValidationError& error) {
        dialogs_.error(this, QStringLiteral("Could not save project"), qs(error.what()));
        focus_field(field_of(error.what(), {{name, field_messages::NAME},
                                            {rate, field_messages::RATE},
                                            {currency, field_messages::CURRENCY}}));
        return;
    } catch (const DatabaseError& error) {
        dialogs_.error(this, QStringLiteral("Could not save project"), qs(error.what()));
        return;
    }
    saved = true;
    accept();
}

}  // namespace quorvin
