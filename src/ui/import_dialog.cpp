// The preview of an import: what the file is, how its records become projects and entries, what cannot
// be imported and why, and the first entries as they will be saved.
#include "ui/import_dialog.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "import/import_texts.h"
#include "import/readers.h"
#include "ui/accessibility.h"
#include "ui/choice_list.h"
#include "ui/qt_text.h"
#include "ui/style.h"
#include "ui/table_view.h"
#include "ui/text_fields.h"

namespace quorvin {

namespace {

// This text heads the category list; replan looks each choice up in file.fields, where
// QStringList::indexOf gives -1 for it unless a field has that very name, and -1 means no
// category.
const QString NO_CATEGORY = QStringLiteral("None (General)");
// This text heads each column list, so a heading's list index is its column index plus one;
// apply_columns undoes that offset and turns this text into -1.
const QString NO_COLUMN = QStringLiteral("(none)");
// The order matters: apply_columns maps index 1 to day-first, index 2 to month-first, and anything
// else, including a text not found, to automatic.
const QStringList DATE_ORDERS = {QStringLiteral("Automatic"), QStringLiteral("Day first (31/12/2024)"),
                                 QStringLiteral("Month first (12/31/2024)")};

// Used for the source path, notices and counts: wrapping keeps a long text from widening the
// dialog, and selection lets the user copy it.
QLabel* wrapping_label() {
    auto* label = new QLabel;
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

ChoiceList* choice_list(const QStringList& choices, const QString& shown) {
    auto* list = new ChoiceList;
    list->set_choices(choices);
    list->set_text(shown);
    return list;
}

}  // namespace

// mapping's initializer reads `file`, which has been moved in by then only because the header
// declares file before mapping; members are initialized in declaration order, not in the order of
// this list.
ImportDialog::ImportDialog(QWidget* parent, TimeTrackerDB& store, ImportFile read)
    : QDialog(parent), db(store), file(std::move(read)), mapping(ImportMapping::defaults_for(file)) {
    install_accessible_names();
    setWindowTitle(QStringLiteral("Import time entries"));
    resize(900, 680);
    setMinimumSize(720, 560);
    setWindowModality(Qt::ApplicationModal);

    source_label = wrapping_label();
    source_label->setText(QStringLiteral("%1\n%2").arg(qs(source_title(file.source)), qs_path(file.path)));

    const QStringList fields = qs_list(file.fields);
    // QList::value gives an empty string for an index out of range, so a mapping with no project
    // field (-1) shows an empty choice rather than failing.
    project_field_combo = choice_list(fields, fields.value(mapping.project_field));
    // The prepended NO_CATEGORY shifts every field one place down in this list; a negative
    // category_field shows that first choice.
    category_field_combo =
        choice_list(QStringList{NO_CATEGORY} + fields,
                    mapping.category_field < 0 ? NO_CATEGORY : fields.value(mapping.category_field));
    fallback_project_edit = new QLineEdit;
    fallback_project_edit->setPlaceholderText(QStringLiteral("Such records are not imported"));
    take_whole_texts({fallback_project_edit});

    auto* mapping_form = new QFormLayout;
    mapping_form->setHorizontalSpacing(14);
    mapping_form->addRow(label_for(QStringLiteral("Project from"), project_field_combo), project_field_combo);
    mapping_form->addRow(label_for(QStringLiteral("Category from"), category_field_combo),
                         category_field_combo);
    mapping_form->addRow(label_for(QStringLiteral("Project for records without one"), fallback_project_edit),
                         fallback_project_edit);

    auto* top = new QHBoxLayout;
    top->setSpacing(18);
    auto* mapping_box = new QGroupBox(QStringLiteral("Projects and categories"));
    mapping_box->setLayout(mapping_form);
    top->addWidget(mapping_box, 1);

    if (file.csv_mapping) {
        // The columns take most of the width: here each label stands above its field, so that the
        // fields keep a readable width down to the dialog's smallest size.
        mapping_form->setRowWrapPolicy(QFormLayout::WrapAllRows);
        // Each field's minimum width is the width of "Second tag" in the dialog's font plus 48 px.
        for (QWidget* field :
             {static_cast<QWidget*>(project_field_combo), static_cast<QWidget*>(category_field_combo),
              static_cast<QWidget*>(fallback_project_edit)})
            field->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Second tag")) + 48);
        auto* columns_box = new QGroupBox(QStringLiteral("Columns"));
        auto* columns = new QGridLayout(columns_box);
        columns->setHorizontalSpacing(10);
        const QStringList headings = QStringList{NO_COLUMN} + qs_list(file.table->header);
        // Roles fill two pairs of label and list columns, six rows each: role 7, for example, goes
        // to row 1 in columns 2 and 3. The date order then takes row 5 of the second pair.
        for (std::size_t role = 0; role < CSV_ROLE_COUNT; ++role) {
            const int column = file.csv_mapping->columns[role];
            ChoiceList*& combo = column_combos[role];
            // Column 2 of the file, for example, is shown as headings[3], one place past its index
            // because of the leading NO_COLUMN.
            combo = choice_list(headings, column < 0 ? NO_COLUMN : headings.value(column + 1));
            QLabel* label = label_for(qs(csv_role_title(static_cast<CsvRole>(role))), combo);
            const int row = static_cast<int>(role % 6);
            const int pair = static_cast<int>(role / 6) * 2;
            columns->addWidget(label, row, pair);
            columns->addWidget(combo, row, pair + 1);
            // Any one column change rebuilds the whole CSV mapping from every list, so the lists
            // never disagree with the file.
            connect(combo, &QComboBox::currentTextChanged, this, [this] { apply_columns(); });
        }
        date_order_combo = choice_list(DATE_ORDERS, DATE_ORDERS.first());
        columns->addWidget(label_for(QStringLiteral("Dates"), date_order_combo), 5, 2);
        columns->addWidget(date_order_combo, 5, 3);
        connect(date_order_combo, &QComboBox::currentTextChanged, this, [this] { apply_columns(); });
        top->addWidget(columns_box, 2);
    }

    notices_label = wrapping_label();
    set_style_class(notices_label, "Muted.TLabel");
    counts_label = wrapping_label();
    projects_label = wrapping_label();

    problems_table =
        new TableView({{QStringLiteral("place"), QStringLiteral("Record"), 110},
                       {QStringLiteral("notes"), QStringLiteral("Why it cannot be imported"), 600}});
    problems_table->setAccessibleName(QStringLiteral("Records that cannot be imported"));
    preview_table = new TableView({{QStringLiteral("date"), QStringLiteral("Date"), 90},
                                   {QStringLiteral("project"), QStringLiteral("Project"), 170},
                                   {QStringLiteral("category"), QStringLiteral("Category"), 120},
                                   {QStringLiteral("duration"), QStringLiteral("Duration"), 80},
                                   {QStringLiteral("billable"), QStringLiteral("Billable"), 65},
                                   {QStringLiteral("notes"), QStringLiteral("Notes"), 250}});
    preview_table->setAccessibleName(QStringLiteral("First entries to import"));

    cancel_button = new QPushButton(QStringLiteral("Cancel"));
    import_button = new QPushButton(QStringLiteral("Import"));
    set_style_class(import_button, "Accent.TButton");
    // With autoDefault off, Return in the fallback project field only ends its editing (and
    // replans) instead of pressing Import and accepting the dialog.
    for (QPushButton* button : {cancel_button, import_button})
        button->setAutoDefault(false);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    connect(import_button, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_button);
    buttons->addWidget(import_button);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(10);
    layout->addWidget(source_label);
    layout->addLayout(top);
    layout->addWidget(notices_label);
    layout->addWidget(counts_label);
    layout->addWidget(projects_label);
    layout->addWidget(new QLabel(QStringLiteral("Records that cannot be imported")));
    // Stretch 1 against 2: spare height goes twice as much to the preview as to the problems.
    layout->addWidget(problems_table, 1);
    layout->addWidget(new QLabel(QStringLiteral("First new entries, as they will be saved")));
    layout->addWidget(preview_table, 2);
    layout->addLayout(buttons);

    // These are connected only now, after every widget that show_plan touches exists; the first
    // plan is made by the explicit replan below.
    connect(project_field_combo, &QComboBox::currentTextChanged, this, [this] { replan(); });
    connect(category_field_combo, &QComboBox::currentTextChanged, this, [this] { replan(); });
    // editingFinished, not textChanged: the import is planned again once the user leaves the field
    // or presses Return, not on every keystroke.
    connect(fallback_project_edit, &QLineEdit::editingFinished, this, [this] { replan(); });
    replan();
}

// Reads each role's column back from its list: NO_COLUMN gives -1, any other heading its index
// minus one (the fourth entry, index 3, gives column 2). It passes that mapping to
// apply_csv_mapping together with the file, then plans again.
void ImportDialog::apply_columns() {
    CsvMapping columns;
    for (std::size_t role = 0; role < CSV_ROLE_COUNT; ++role) {
        const int index = column_combos[role]->currentIndex();
        columns.columns[role] = column_combos[role]->text() == NO_COLUMN ? -1 : index - 1;
    }
    // indexOf gives -1 for a text not in DATE_ORDERS, which falls to automatic below.
    const int order = static_cast<int>(DATE_ORDERS.indexOf(date_order_combo->text()));
    columns.date_order = order == 1   ? DateOrder::day_month_year
                         : order == 2 ? DateOrder::month_day_year
                                      : DateOrder::automatic;
    apply_csv_mapping(file, columns);
    replan();
}

void ImportDialog::replan() {
    // The mapping is read back by text, not by list index. The project text is looked up in
    // file.fields afresh each time, since applying CSV columns may have changed the fields.
    mapping.project_field = static_cast<int>(qs_list(file.fields).indexOf(project_field_combo->text()));
    mapping.category_field = static_cast<int>(qs_list(file.fields).indexOf(category_field_combo->text()));
    mapping.fallback_project = utf8(fallback_project_edit->text());
    // The store is passed only for reading; nothing is written until the caller acts on an
    // accepted dialog.
    plan = plan_import(file, mapping, db);
    show_plan();
}

void ImportDialog::show_plan() {
    QStringList notices = qs_list(plan.notices);
    // The previous-import text is added only when there is one. The label is hidden when there are
    // no notices, so it leaves no blank gap in the layout.
    if (const std::string previous = previous_import_text(plan); !previous.empty()) notices << qs(previous);
    notices_label->setText(notices.join(QLatin1Char('\n')));
    notices_label->setVisible(!notices.isEmpty());
    counts_label->setText(qs(plan_counts_text(plan)));
    projects_label->setText(qs(new_projects_text(plan)));

    std::vector<TableRow> problems;
    for (const ImportProblem& problem : plan.problems)
        problems.push_back({qs(problem.position), {qs(problem.position), qs(problem.reason)}});
    problems_table->set_rows(std::move(problems));

    std::vector<TableRow> preview;
    // Only the first PREVIEW_ROWS (50) entries are shown; the counts label reports the whole plan.
    for (const PreviewRow& row : preview_rows(plan, PREVIEW_ROWS)) {
        QStringList cells;
        for (const std::string& cell : row.cells)
            cells << qs(cell);
        preview.push_back({qs(row.position), cells});
    }
    preview_table->set_rows(std::move(preview));
    // Import is possible only when the plan has at least one new entry.
    import_button->setEnabled(plan.new_count > 0);
}

}  // namespace quorvin
