// The Time entries tab: filters, the entries table and its actions.
#include "ui/time_tracker_app.h"

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <utility>

#include <QButtonGroup>
#include <QDate>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "database/validation.h"
#include "ui/accessibility.h"
#include "ui/background_reads.h"
#include "ui/busy_indicator.h"
#include "ui/choice_list.h"
#include "ui/date_field.h"
#include "ui/date_presets.h"
#include "ui/entry_dialog.h"
#include "ui/entry_table_model.h"
#include "ui/entry_table_text.h"
#include "ui/field_focus.h"
#include "ui/fitted_label.h"
#include "ui/keyboard.h"
#include "ui/qt_text.h"
#include "ui/style.h"

namespace quorvin {

namespace {

// What the billable list keeps in the smallest window: room for "Non-billable". The project and
// category lists give up more: their names show their beginning.
constexpr int LEAST_FILTER_CHARS = 9;
constexpr int LEAST_NAME_FILTER_CHARS = 7;
// The table's cell padding on both sides and a little air, so that a fitted text is not elided.
constexpr int SOURCE_TEXT_PADDING = 14;

// Says once when a view is chosen, however it is chosen: a click (also on the view already chosen, to
// go back to its dates), the arrow keys, or a screen reader's toggle action, which ticks the button
// without clicking it. A click that ticks a button reports both, one after the other; only the first
// counts.
class ViewChoice : public QObject {
    Q_OBJECT
public:
    explicit ViewChoice(QButtonGroup* group) : QObject(group) {
        connect(group, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool checked) {
            if (!checked) return;
            just_ticked_ = button;
            // The click that ticked it, if any, comes before the event loop runs again.
            QTimer::singleShot(0, this, [this] { just_ticked_ = nullptr; });
            emit chosen();
        });
        connect(group, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
            if (std::exchange(just_ticked_, nullptr) != button) emit chosen();
        });
    }

signals:
    void chosen();

private:
    QAbstractButton* just_ticked_ = nullptr;
};

// The entry rows of a filter and their totals, read together.
struct EntryList {
    std::vector<EntryRow> rows;
    TotalsRecord totals;
};

EntryList read_entry_list(TimeTrackerDB& store, const EntryFilter& filter) {
    EntryList list;
    list.rows = store.query_entries(filter);
    // The same record the store's totals give for this filter, without reading the rows twice.
    list.totals = totals_of(list.rows);
    return list;
}

// Selects the saved entry's row and scrolls to it; an entry the filters leave out is named in the
// status line instead, so a save never seems to have vanished.
void show_saved_entry(TimeTrackerApp& app, std::int64_t id) {
    app.build_tab(app.entries_page);
    const QString key = QString::number(id);
    if (app.recent_tree->select_key(key))
        app.recent_tree->view()->scrollTo(app.recent_tree->view()->currentIndex());
    if (app.entries_tree->select_key(key)) {
        app.entries_tree->view()->scrollTo(app.entries_tree->view()->currentIndex());
        return;
    }
    const std::optional<EntryRecord> entry = app.db.get_entry(id);
    if (!entry) return;
    const auto bound = [](const QLineEdit* field) -> std::optional<std::string> {
        if (field->text().trimmed().isEmpty()) return std::nullopt;
        try {
            return parse_date(utf8(field->text()));
        } catch (const ValidationError&) {
            return std::nullopt;
        }
    };
    const std::optional<std::string> from = bound(app.entry_from_edit);
    const std::optional<std::string> to = bound(app.entry_to_edit);
    if ((from && entry->entry_date < *from) || (to && entry->entry_date > *to)) {
        app.set_status(QStringLiteral("Entry %1 saved for %2, outside the dates shown")
                           .arg(QString::number(id), qs(entry->entry_date)));
    } else if (!app.background_reads->busy(BackgroundReads::Kind::entries)) {
        // (A large file's entries are still being read: the row may yet come.)
        app.set_status(QStringLiteral("Entry %1 saved; the filters shown leave it out").arg(id));
    }
}

}  // namespace

void TimeTrackerApp::_build_entries() {
    auto* page = static_cast<QVBoxLayout*>(entries_page->layout());

    // Toolbar.
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(0, 0, 0, 0);
    toolbar->setSpacing(0);
    auto* view_group = new QButtonGroup(entries_page);
    entry_today_radio = new QRadioButton(QStringLiteral("Today"));
    entry_week_radio = new QRadioButton(QStringLiteral("Week"));
    entry_custom_radio = new QRadioButton(QStringLiteral("Custom"));
    for (QRadioButton* radio : {entry_today_radio, entry_week_radio, entry_custom_radio}) {
        view_group->addButton(radio);
        toolbar->addWidget(radio);
        toolbar->addSpacing(8);
    }
    entry_week_radio->setChecked(true);
    connect(new ViewChoice(view_group), &ViewChoice::chosen, this, &TimeTrackerApp::_set_entry_dates);

    entry_from_edit = make_date_filter_field();
    entry_to_edit = make_date_filter_field();
    entry_presets_button =
        date_presets_button(QStringLiteral("More"),
                            {DatePreset::yesterday, DatePreset::last_week, DatePreset::this_month,
                             DatePreset::last_month, DatePreset::this_year, DatePreset::all},
                            [this](DatePreset preset) { _set_entry_preset(preset); });
    toolbar->addWidget(entry_presets_button);
    // Dates chosen by hand are the Custom view's.
    for (DateField* field : {entry_from_edit, entry_to_edit}) {
        connect(field, &DateField::changed_by_user, this, [this] { entry_custom_radio->setChecked(true); });
        bind_return(field, [this] { refresh_entries(); });
    }
    QLabel* from_label = label_for(QStringLiteral("From"), entry_from_edit);
    QLabel* to_label = label_for(QStringLiteral("To"), entry_to_edit);
    toolbar->addSpacing(8);
    toolbar->addWidget(from_label);
    toolbar->addSpacing(4);
    toolbar->addWidget(entry_from_edit);
    toolbar->addSpacing(8);
    toolbar->addWidget(to_label);
    toolbar->addSpacing(4);
    toolbar->addWidget(entry_to_edit);

    // The filters have no visible label: each is named for what it filters.
    entry_project_combo->set_width_chars(22);
    entry_project_combo->setAccessibleName(QStringLiteral("Project filter"));
    entry_category_combo->set_width_chars(16);
    entry_category_combo->setAccessibleName(QStringLiteral("Category filter"));
    entry_billable_combo = new ChoiceList;
    entry_billable_combo->set_width_chars(11);
    // The toolbar fills the page at the smallest window; there the lists give up width first.
    for (ChoiceList* filter : {entry_project_combo, entry_category_combo})
        filter->set_least_width_chars(LEAST_NAME_FILTER_CHARS);
    entry_billable_combo->set_least_width_chars(LEAST_FILTER_CHARS);
    entry_billable_combo->setAccessibleName(QStringLiteral("Billable filter"));
    entry_billable_combo->set_choices(
        {QStringLiteral("All time"), QStringLiteral("Billable"), QStringLiteral("Non-billable")});
    entry_billable_combo->set_text(QStringLiteral("All time"));
    toolbar->addSpacing(8);
    toolbar->addWidget(entry_project_combo);
    toolbar->addSpacing(6);
    toolbar->addWidget(entry_category_combo);
    toolbar->addSpacing(6);
    toolbar->addWidget(entry_billable_combo);
    toolbar->addSpacing(6);
    entry_apply_button = new QPushButton(QStringLiteral("Apply"));
    connect(entry_apply_button, &QPushButton::clicked, this, &TimeTrackerApp::refresh_entries);
    toolbar->addWidget(entry_apply_button);
    toolbar->addSpacing(6);
    toolbar->addStretch(1);
    page->addLayout(toolbar);
    page->addSpacing(10);

    // Actions row with the summary at its right end.
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(0);
    add_entry_button = new QPushButton(QStringLiteral("Add entry"));
    set_style_class(add_entry_button, "Accent.TButton");
    edit_entry_button = new QPushButton(QStringLiteral("Edit"));
    delete_entry_button = new QPushButton(QStringLiteral("Delete"));
    set_style_class(delete_entry_button, "Danger.TButton");
    connect(add_entry_button, &QPushButton::clicked, this, &TimeTrackerApp::add_entry);
    connect(edit_entry_button, &QPushButton::clicked, this, &TimeTrackerApp::edit_entry);
    connect(delete_entry_button, &QPushButton::clicked, this, &TimeTrackerApp::delete_entry);
    actions->addWidget(add_entry_button);
    actions->addSpacing(6);
    actions->addWidget(edit_entry_button);
    actions->addSpacing(6);
    actions->addWidget(delete_entry_button);
    actions->addStretch(1);
    entries_busy = new BusyIndicator(QStringLiteral("Loading entries..."));
    actions->addWidget(entries_busy);
    actions->addSpacing(10);
    // Drawn smaller rather than cut when the row is short of room (a narrow window during a long read).
    entry_summary = new FittedLabel();
    entry_summary->set_smallest_point_size(FittedLabel::SUMMARY_MIN_POINT_SIZE);
    set_style_class(entry_summary, "Muted.TLabel");
    actions->addWidget(entry_summary);
    page->addLayout(actions);
    page->addSpacing(8);

    // "Measured/manual" fits 105 px in Segoe UI; a wider fallback font widens the column to fit it.
    const int source_width =
        std::max(105, QFontMetrics(ui_font(9)).horizontalAdvance(QStringLiteral("Measured/manual")) +
                          SOURCE_TEXT_PADDING);
    entries_tree =
        _make_tree(entries_page, {{QStringLiteral("date"), QStringLiteral("Date"), 90},
                                  {QStringLiteral("project"), QStringLiteral("Project"), 220},
                                  {QStringLiteral("reference"), QStringLiteral("Reference"), 145},
                                  {QStringLiteral("category"), QStringLiteral("Category"), 130},
                                  {QStringLiteral("hours"), QStringLiteral("Hours"), 70},
                                  {QStringLiteral("billable"), QStringLiteral("Billable"), 70},
                                  {QStringLiteral("reconstructed"), QStringLiteral("Source"), source_width},
                                  {QStringLiteral("notes"), QStringLiteral("Notes"), 350}});
    entries_tree->set_model(new EntryTableModel(entries_tree->model()->columns()));
    entries_tree->view()->setAccessibleName(QStringLiteral("Time entries"));
    // Also below the last row: edit_entry works on the selected row, if any.
    connect(entries_tree, &TableView::double_clicked, this, &TimeTrackerApp::edit_entry);
    bind_row_keys(
        entries_tree, [this] { edit_entry(); }, [this] { delete_entry(); });
    page->addWidget(entries_tree, 1);

    // While a long read runs, the controls that would start another one wait for it.
    connect(background_reads, &BackgroundReads::busy_changed, this,
            [this](BackgroundReads::Kind kind, bool busy) {
                if (kind != BackgroundReads::Kind::entries) return;
                entries_busy->set_busy(busy);
                for (QWidget* control :
                     std::initializer_list<QWidget*>{entry_apply_button, entry_today_radio, entry_week_radio})
                    control->setEnabled(!busy);
            });

    _set_entry_dates();
}

QString TimeTrackerApp::entry_view() const {
    if (entry_today_radio->isChecked()) return entry_today_radio->text();
    if (entry_week_radio->isChecked()) return entry_week_radio->text();
    return entry_custom_radio->text();
}

void TimeTrackerApp::_set_entry_dates() {
    if (!tab_built(entries_page)) return;  // its first view's dates are set when it is built
    const QString view = entry_view();
    if (view == QLatin1String("Today")) {
        set_date_range(entry_from_edit, entry_to_edit, DatePreset::today, today());
    } else if (view == QLatin1String("Week")) {
        set_date_range(entry_from_edit, entry_to_edit, DatePreset::week, today());
    } else {
        return;  // Custom: the typed dates stay and nothing reloads
    }
    refresh_entries();
}

void TimeTrackerApp::_set_entry_preset(DatePreset preset) {
    // A fixed range: it stays as it is when the day changes, as typed dates do.
    entry_custom_radio->setChecked(true);
    set_date_range(entry_from_edit, entry_to_edit, preset, today());
    refresh_entries();
}

void TimeTrackerApp::refresh_entries() {
    if (!tab_built(entries_page)) return;  // it reads when it is built
    EntryFilter filter;
    filter.date_from = utf8(entry_from_edit->text());
    filter.date_to = utf8(entry_to_edit->text());
    if (const std::optional<std::int64_t> project = _filter_project_id(entry_project_combo->text()))
        filter.project_id = *project;
    if (const QString category = entry_category_combo->text(); category != QLatin1String(ALL_CATEGORIES))
        filter.category = utf8(category);
    filter.billable = _filter_billable(entry_billable_combo->text());

    const auto show = [this](EntryList& list) {
        std::vector<EntryRow> shown =
            static_cast<EntryTableModel*>(entries_tree->model())->set_rows(std::move(list.rows));
        background_reads->dispose(std::move(shown));
        const TotalsRecord& totals = list.totals;
        entry_summary->setText(QStringLiteral("%1 entries | %2 h | Billable %3 h | Non-billable %4 h")
                                   .arg(QString::number(totals.entry_count),
                                        qs(totals.hours.to_fixed(2, Rounding::half_even)),
                                        qs(totals.billable_hours.to_fixed(2, Rounding::half_even)),
                                        qs(totals.non_billable_hours.to_fixed(2, Rounding::half_even))));
    };
    // The rows are read before anything changes: a failed read leaves the table and the summary.
    const auto fail = [this](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ValidationError& error) {
            dialogs.error(this, QStringLiteral("Time entry filters"), QString::fromUtf8(error.what()));
            focus_field(date_range_field(error.what(), entry_from_edit, entry_to_edit));
        } catch (const DatabaseError& error) {
            dialogs.error(this, QStringLiteral("Time entry filters"), QString::fromUtf8(error.what()));
        }
    };
    if (background_reads->wanted(db)) {
        background_reads->request<EntryList>(
            BackgroundReads::Kind::entries,
            [filter](TimeTrackerDB& reader) { return read_entry_list(reader, filter); }, show, fail);
        return;
    }
    EntryList list;
    try {
        list = read_entry_list(db, filter);
    } catch (const ValidationError&) {
        fail(std::current_exception());
        return;
    } catch (const DatabaseError&) {
        fail(std::current_exception());
        return;
    }
    show(list);
}

void TimeTrackerApp::add_entry() {
    _open_entry_dialog(std::nullopt);
}

void TimeTrackerApp::edit_entry() {
    const std::optional<std::int64_t> id = _selected_id(entries_tree, QStringLiteral("time entry"));
    if (!id) return;
    _open_entry_dialog(id);
}

void TimeTrackerApp::_open_entry_dialog(std::optional<std::int64_t> id) {
    EntryDialog dialog(this, db, dialogs, id);
    dialog.exec();
    if (!dialog.saved) return;
    if (!_refresh_after_change(QStringLiteral("The time entry was saved"))) return;
    if (dialog.saved_id) show_saved_entry(*this, *dialog.saved_id);
}

void TimeTrackerApp::delete_entry() {
    const std::optional<RowVersion> shown = _selected_version(entries_tree, QStringLiteral("time entry"));
    if (!shown) return;
    // Asked on every deletion: the stored confirm_delete setting does not turn the question off.
    // Return answers no: a deletion needs a deliberate yes.
    if (!dialogs.ask_yes_no(this, QStringLiteral("Delete time entry"),
                            QStringLiteral("Delete the selected time entry? This cannot be undone."),
                            {.default_answer = QuestionOptions::Answer::no})) {
        return;
    }
    try {
        // Only the entry the table showed: another process may have changed it or given its id to another.
        db.delete_entry(*shown);
    } catch (const ValidationError& error) {
        dialogs.error(this, QStringLiteral("Could not delete entry"), QString::fromUtf8(error.what()));
        return;
    } catch (const DatabaseError& error) {
        dialogs.error(this, QStringLiteral("Could not delete entry"), QString::fromUtf8(error.what()));
        return;
    }
    _refresh_after_change(QStringLiteral("The time entry was deleted"));
}

}  // namespace quorvin

#include "entries_tab.moc"
