// The timer bar and the idle watch of the main window.
#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>
#include <vector>

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "database/errors.h"
#include "database/validation.h"
#include "paths/paths.h"
#include "platform/platform.h"
#include "quick_actions/timer_actions.h"
#include "ui/accessibility.h"
#include "ui/choice_list.h"
#include "ui/field_focus.h"
#include "ui/keyboard.h"
#include "ui/qt_text.h"
#include "ui/status_icon.h"
#include "ui/style.h"
#include "ui/text_fields.h"
#include "ui/time_tracker_app.h"
#include "ui/timer_choice.h"

namespace quorvin {

namespace {

// "&&" shows one ampersand; a single one would mark a mnemonic.
constexpr char STOP_TEXT[] = "Stop && save";
constexpr char START_TEXT[] = "Start timer";

// The gaps around the bar's widgets, in pixels.
constexpr int GAP = 12;            // between the fields, and on each side of the check box
constexpr int CAPTION_GAP = 4;     // between a caption and its field
constexpr int ELAPSED_LEFT = 8;    // before the elapsed time
constexpr int ELAPSED_RIGHT = 16;  // between the elapsed time and the button

// Places a widget in a grid cell with space around it that belongs to the cell, as a padded cell
// of a grid does: the widget fills what is left of the cell.
void place(QGridLayout* grid, QWidget* widget, int row, int column, int row_span, QMargins space) {
    auto* cell = new QVBoxLayout;
    cell->setContentsMargins(space);
    cell->setSpacing(0);
    cell->addWidget(widget);
    grid->addLayout(cell, row, column, row_span, 1);
}

QLabel* caption(const char* text, QWidget* buddy, const char* accessible_name) {
    auto* label = new QLabel(QLatin1String(text));
    set_style_class(label, "MetricName.TLabel");
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setBuddy(buddy);
    buddy->setAccessibleName(QLatin1String(accessible_name));
    return label;
}

// The width of `chars` digits of a font, as a grid measures a field given in characters.
int chars_width(const QFont& font, int chars) {
    return QFontMetrics(font).horizontalAdvance(QString(chars, QLatin1Char('0')));
}

// A one-line field that asks for room for a number of characters.
class CharsWideEdit : public QLineEdit {
public:
    CharsWideEdit(const QString& text, int chars) : QLineEdit(text), chars_(chars) {}

    QSize sizeHint() const override {
        // QLineEdit asks for 17 'x'; trade them for the wished number of digits.
        QSize hint = QLineEdit::sizeHint();
        const QFontMetrics metrics = fontMetrics();
        hint.rwidth() += chars_width(font(), chars_) - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
        return hint;
    }

private:
    int chars_;
};

// A grid whose first columns get the width their cells ask for, then share the width left over,
// or give up the width missing, in the ratio of their weights. QGridLayout on its own shares a
// stretching column's whole width by its factor and ignores what the cells ask for; so at every
// layout pass the factors are set to the widths wished for, which the grid then hands out as such.
class WeightedGrid : public QGridLayout {
public:
    WeightedGrid(QWidget* parent, std::vector<int> weights)
        : QGridLayout(parent), weights_(std::move(weights)) {}

    void setGeometry(const QRect& rect) override {
        share(rect.width());
        QGridLayout::setGeometry(rect);
    }

private:
    // The widest wish, or the largest least width, of the cells in a column.
    int column_width(int column, bool least) const {
        int width = 0;
        for (int row = 0; row < rowCount(); ++row) {
            if (QLayoutItem* item = itemAtPosition(row, column))
                width = std::max(width, least ? item->minimumSize().width() : item->sizeHint().width());
        }
        return width;
    }

    void share(int width) {
        const int weighted = static_cast<int>(weights_.size());
        int space = width - contentsMargins().left() - contentsMargins().right();
        for (int column = weighted; column < columnCount(); ++column)
            space -= column_width(column, false);
        int asked = 0;
        int total_weight = 0;
        for (int column = 0; column < weighted; ++column) {
            asked += column_width(column, false);
            total_weight += weights_[static_cast<std::size_t>(column)];
        }
        const int spare = space - asked;  // negative when the columns must give up width
        for (int column = 0; column < weighted; ++column) {
            const int wished = column_width(column, false) +
                               spare * weights_[static_cast<std::size_t>(column)] / total_weight;
            const int stretch = std::max({1, column_width(column, true), wished});
            // Only a change re-runs the layout, so the passes settle at once.
            if (columnStretch(column) != stretch) setColumnStretch(column, stretch);
        }
    }

    std::vector<int> weights_;
};

// Runs a timer action of the user's; a refusal or a storage failure is shown in the "Timer" box.
template <typename Action>
void with_timer_box(TimeTrackerApp& app, Action&& action) {
    try {
        action();
    } catch (const ValidationError& error) {
        app.dialogs.error(&app, QStringLiteral("Timer"), qs(error.what()));
        focus_field(field_of(error.what(), {{app.timer_project_combo, field_messages::PROJECT}}));
    } catch (const DatabaseError& error) {
        app.dialogs.error(&app, QStringLiteral("Timer"), qs(error.what()));
    }
}

// After this window stopped the timer: the status line names the new entry, the bar's notes are
// emptied for the next timer, and the tick knows that no timer runs.
void after_stop(TimeTrackerApp& app, std::int64_t entry_id) {
    app.set_status(QStringLiteral("Timer saved as entry %1").arg(entry_id));
    app.timer_notes->clear();
    app.tick_watch.timer_seen(std::nullopt);
}

// "No input since 14:05 (20 minutes)."; the date comes first when the last input was on another day.
QString idle_question(Instant now, std::int64_t idle_seconds) {
    const QDateTime last_input = local_date_time(now - std::chrono::seconds(idle_seconds));
    const QString since = last_input.date() == local_date_time(now).date()
                              ? last_input.toString(QStringLiteral("HH:mm"))
                              : last_input.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    const std::int64_t minutes = idle_seconds / 60;
    return QStringLiteral("No input since %1 (%2 %3).")
        .arg(since, QString::number(minutes),
             minutes == 1 ? QStringLiteral("minute") : QStringLiteral("minutes"));
}

// The answers of the idle question, left to right; Escape keeps the idle time.
enum IdleAnswer { KEEP_IDLE_TIME = 0, DISCARD_IDLE_TIME = 1, STOP_AND_SAVE = 2 };

// Asks what to do with the idle time of this run of the timer. The figures are those of the moment the
// question opens: discarding ends the entry at the last input even when the user answers much later.
void ask_about_idle_time(TimeTrackerApp& app, const TimerRecord& timer, std::int64_t idle_seconds) {
    const Instant opened = app.clock();
    const Instant last_input = opened - std::chrono::seconds(idle_seconds);
    // The question waits for the user: a window behind others or minimised draws attention to it.
    QApplication::alert(&app);
    const int answer =
        app.dialogs.choose(&app, QStringLiteral("Idle timer"), idle_question(opened, idle_seconds),
                           {QStringLiteral("&Keep idle time"), QStringLiteral("&Discard idle time"),
                            QStringLiteral("&Stop && save")},
                           KEEP_IDLE_TIME, KEEP_IDLE_TIME);
    if (answer != DISCARD_IDLE_TIME && answer != STOP_AND_SAVE) return;
    with_timer_box(app, [&] {
        // Only the run the question was about: one stopped or replaced elsewhere meanwhile is left alone.
        const std::int64_t entry_id =
            app.db.stop_timer(answer == DISCARD_IDLE_TIME ? last_input : app.clock(), timer.started_at);
        after_stop(app, entry_id);
        app.refresh_entries();
        app.refresh_dashboard();
    });
}

// One idle check; any failure leaves by an exception, which the caller swallows.
void run_idle_check(TimeTrackerApp& app) {
    const std::optional<TimerRecord> timer = app.db.active_timer();
    // Read with the rule the settings check uses, so every stored form it let through counts.
    const std::optional<std::int64_t> minutes = parse_whole_number(app.db.get_setting("idle_minutes", "0"));
    if (!minutes) return;  // not a whole number: this check ends, the next one reads again
    const std::string action = app.db.get_setting("idle_action", "notify");
    constexpr std::int64_t MAX_MINUTES = std::numeric_limits<std::int64_t>::max() / 60;
    const std::int64_t threshold =
        *minutes > MAX_MINUTES ? std::numeric_limits<std::int64_t>::max() : *minutes * 60;

    // The idle time is asked for only when it could matter.
    if (!timer || threshold <= 0 || action == "ignore") return;
    const std::int64_t idle_seconds = app.get_idle_seconds();
    if (idle_seconds < threshold) return;

    // started_at identifies one run of the timer: each run is acted on once.
    if (app.idle_notified_for == timer->started_at) return;
    app.idle_notified_for = timer->started_at;

    if (action == "stop") {
        // Stopped now, so the saved time runs up to this check, idle time included.
        after_stop(app, app.db.stop_timer(std::nullopt, timer->started_at));
        app.refresh_entries();
        app.refresh_dashboard();
        app.dialogs.information(
            &app, QStringLiteral("Timer stopped"),
            QStringLiteral("The timer was stopped and saved after the configured idle period."));
    } else if (action == "ask") {
        ask_about_idle_time(app, *timer, idle_seconds);
    } else {
        app.dialogs.warning(&app, QStringLiteral("Idle timer"),
                            QStringLiteral("The timer is still running, but this computer has been idle past "
                                           "the configured threshold."));
    }
}

// The views that show a date move on to the new day: the Overview, the Time entries tab in its Today
// and Week views, and the Reports' range where it still ends on the old day or starts on the first of
// the old month. Dates the user typed stay.
void roll_over_day(TimeTrackerApp& app, const QDate& old_day, const QDate& new_day) {
    const QString old_to = old_day.toString(Qt::ISODate);
    const QString old_from = QDate(old_day.year(), old_day.month(), 1).toString(Qt::ISODate);
    bool report_moved = false;
    // Reports, when not built yet, takes the new day's dates when it is built.
    const bool report_built = app.tab_built(app.reports_page);
    if (report_built && app.report_to_edit->text() == old_to) {
        app.report_to_edit->setText(new_day.toString(Qt::ISODate));
        report_moved = true;
    }
    const QDate new_first(new_day.year(), new_day.month(), 1);
    if (report_built && app.report_from_edit->text() == old_from &&
        new_first.toString(Qt::ISODate) != old_from) {
        app.report_from_edit->setText(new_first.toString(Qt::ISODate));
        report_moved = true;
    }
    app._set_entry_dates();  // reloads the entries, except in the Custom view
    app.refresh_dashboard();
    if (report_moved) app.run_report(true);
}

}  // namespace

void TimeTrackerApp::_build_timer_bar() {
    idle_source = &platform::idle_seconds;

    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("timer_bar"));
    // Placed first, so that the window's style sheet reaches every widget created below.
    timer_bar_area->addWidget(bar);
    set_style_class(bar, "White.TFrame");

    // Spare width goes to the project list, the category and the notes as 2 : 1 : 3.
    auto* grid = new WeightedGrid(bar, {2, 1, 3});
    grid->setContentsMargins(20, 13, 20, 13);
    grid->setSpacing(0);

    // The project list asks for 34 characters but may give up some of them in a narrow window.
    timer_project_combo->set_width_chars(34);
    timer_project_combo->setMinimumWidth(chars_width(ui_font(9), 16));
    timer_category = new CharsWideEdit(QStringLiteral("General"), 20);
    timer_notes = new QLineEdit;
    take_whole_texts({timer_category, timer_notes});
    timer_billable = new QCheckBox(QStringLiteral("Billable"));
    timer_billable->setChecked(true);

    timer_elapsed = new QLabel(format_duration(0));
    // Heard as "Elapsed time" with the time as its text; not read out at every tick.
    announce_value(timer_elapsed, QStringLiteral("Elapsed time"));
    set_style_class(timer_elapsed, "Timer.TLabel");
    timer_elapsed->setAlignment(Qt::AlignCenter);
    timer_elapsed->setMinimumWidth(chars_width(mono_font(20, true), 10));

    // Made inside the bar, so that it is measured below in the window's style.
    timer_button = new QPushButton(bar);
    timer_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // As wide as the wider of its two faces, so the bar does not shift when the timer starts or stops.
    set_style_class(timer_button, "Danger.TButton");
    timer_button->setText(QLatin1String(STOP_TEXT));
    const int stop_width = timer_button->sizeHint().width();
    set_style_class(timer_button, "Accent.TButton");
    timer_button->setText(QLatin1String(START_TEXT));
    timer_button->setMinimumWidth(std::max(stop_width, timer_button->sizeHint().width()));
    connect(timer_button, &QPushButton::clicked, this, &TimeTrackerApp::toggle_timer);

    place(grid, caption("PROJECT", timer_project_combo, "Project"), 0, 0, 1, {});
    place(grid, caption("CATEGORY", timer_category, "Category"), 0, 1, 1, {GAP, 0, 0, 0});
    place(grid, caption("NOTES", timer_notes, "Notes"), 0, 2, 1, {GAP, 0, 0, 0});
    place(grid, timer_project_combo, 1, 0, 1, {0, CAPTION_GAP, 0, 0});
    place(grid, timer_category, 1, 1, 1, {GAP, CAPTION_GAP, 0, 0});
    place(grid, timer_notes, 1, 2, 1, {GAP, CAPTION_GAP, 0, 0});
    place(grid, timer_billable, 1, 3, 1, {GAP, CAPTION_GAP, GAP, 0});
    place(grid, timer_elapsed, 0, 4, 2, {ELAPSED_LEFT, 0, ELAPSED_RIGHT, 0});
    place(grid, timer_button, 0, 5, 2, {});

    // Return in the text fields starts a timer from the bar; it never stops a running one.
    const auto start_on_return = [this] {
        try {
            if (db.active_timer()) return;
        } catch (const DatabaseError& error) {
            dialogs.error(this, QStringLiteral("Timer"), qs(error.what()));
            return;
        }
        toggle_timer();
    };
    bind_return(timer_category, start_on_return);
    bind_return(timer_notes, start_on_return);
}

void TimeTrackerApp::toggle_timer() {
    with_timer_box(*this, [this] {
        // The store decides, not the button: another process may have started or stopped the timer.
        if (db.active_timer()) {
            after_stop(*this, db.stop_timer());
        } else {
            const std::optional<std::int64_t> project_id = _filter_project_id(timer_project_combo->text());
            if (!project_id) throw ValidationError("Create or activate a project before starting a timer.");
            const std::string category = utf8(timer_category->text());
            db.start_timer({.project_id = *project_id,
                            .category = category,
                            .notes = utf8(timer_notes->text()),
                            .billable = timer_billable->isChecked()});
            remember_timer_choice(db, *project_id, category, timer_billable->isChecked());
            set_status(QStringLiteral("Timer running"));
            idle_notified_for.reset();
            // The bar already shows what it started with; the tick need not reload for it.
            tick_watch.timer_seen(db.active_timer());
        }
        refresh_dashboard();
        refresh_entries();
    });
}

void TimeTrackerApp::save_running_timer() {
    with_timer_box(*this, [this] {
        after_stop(*this, db.stop_timer());
        refresh_dashboard();
        refresh_entries();
    });
}

void TimeTrackerApp::_recall_timer_fields() {
    const TimerChoice choice = recall_timer_choice(db);
    if (choice.project_id) {
        if (const std::optional<std::string> label = project_labels.first_label_for(*choice.project_id))
            timer_project_combo->set_text(qs(*label));
    }
    if (choice.category) timer_category->setText(qs(*choice.category));
    if (choice.billable) timer_billable->setChecked(*choice.billable);
}

void TimeTrackerApp::_tick() {
    try {
        const std::optional<TimerRecord> timer = db.active_timer();
        // Started, stopped or changed elsewhere (a quick action, another window, the status icon's
        // quick start): the views show what that did, once, before the bar shows the timer.
        const TickWatch::TimerChange change = tick_watch.timer_change(timer);
        if (change != TickWatch::TimerChange::none) {
            refresh_views();
            set_status(change == TickWatch::TimerChange::stopped ? QStringLiteral("Ready")
                                                                 : QStringLiteral("Timer running"));
            _follow_timer(timer);
        }

        const QString base_title = QStringLiteral("%1 - %2").arg(qs(APP_NAME), qs(PUBLISHER));
        if (timer) {
            const QString elapsed = format_duration(timer->elapsed_seconds);
            timer_elapsed->setText(elapsed);
            timer_button->setText(QLatin1String(STOP_TEXT));
            // Re-polishing costs more than the read: only on a change.
            if (style_class(timer_button) != QLatin1String("Danger.TButton"))
                set_style_class(timer_button, "Danger.TButton");
            const std::optional<std::string> label = project_labels.first_label_for(timer->project_id);
            const QString shown = qs(label ? *label : timer->project_name);
            if (timer_project_combo->text() != shown) timer_project_combo->set_text(shown);
            // Task bars and window switchers show the running timer through the title.
            const QString title = QStringLiteral("%1 %2 - %3").arg(elapsed, shown, base_title);
            if (windowTitle() != title) setWindowTitle(title);
            status_icon->show_timer(ShownTimer{shown, elapsed});
        } else {
            timer_elapsed->setText(format_duration(0));
            timer_button->setText(QLatin1String(START_TEXT));
            if (style_class(timer_button) != QLatin1String("Accent.TButton"))
                set_style_class(timer_button, "Accent.TButton");
            if (windowTitle() != base_title) setWindowTitle(base_title);
            status_icon->show_timer(std::nullopt);
        }

        const QDate day = today();
        if (day != tick_watch.day) {
            roll_over_day(*this, tick_watch.day, day);
            tick_watch.day = day;
        }
    } catch (const std::exception&) {
        // A box every second would lock the user out; the display keeps its last state and the
        // next run reads again.
    }
    tick_timer->start(TICK_EVERY_MS);
}

void TimeTrackerApp::_follow_timer(const std::optional<TimerRecord>& timer) {
    const TickWatch::TimerChange change = tick_watch.timer_change(timer);
    if (change == TickWatch::TimerChange::stopped) {
        timer_notes->clear();
    } else if (change != TickWatch::TimerChange::none) {
        timer_category->setText(qs(timer->category));
        timer_notes->setText(qs(timer->notes));
        timer_billable->setChecked(timer->billable != 0);
    }
    tick_watch.timer_seen(timer);
}

void TimeTrackerApp::_check_idle() {
    try {
        run_idle_check(*this);
    } catch (const std::exception&) {
        // An idle check that fails ends quietly: the user did not ask for it.
    }
    // Counted from the end of this check, that is after its box was closed.
    idle_timer->start(IDLE_EVERY_MS);
}

std::int64_t TimeTrackerApp::get_idle_seconds() const {
    if (!idle_source) return 0;
    const double seconds = idle_source();
    if (!(seconds > 0)) return 0;  // also NaN
    if (seconds >= 9.0e18) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(seconds);
}

QString TimeTrackerApp::format_duration(std::int64_t seconds) {
    return qs(format_elapsed(seconds));
}

}  // namespace quorvin
