// The quick-start window, its context cleaning and the elapsed text.
#include "quick_actions/quick_start.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

#include "database/errors.h"
#include "database/validation.h"
#include "paths/paths.h"
#include "ui/accessibility.h"
#include "ui/category_completion.h"
#include "ui/field_focus.h"
#include "ui/notes_edit.h"
#include "ui/qt_text.h"
#include "ui/style.h"
#include "ui/text_fields.h"
#include "ui/timer_choice.h"

namespace quorvin {

namespace {

// Between "Cancel" and "Start timer", as in the main window's dialogs.
constexpr int BUTTON_GAP = 5;

}  // namespace

std::string normalize_context(const std::optional<std::string>& value) {
    std::string text = trim(value.value_or(""));
    const std::size_t first = text.find_first_not_of('"');
    if (first == std::string::npos) return {};
    text = text.substr(first, text.find_last_not_of('"') - first + 1);
    if (text.empty() || text == "%1" || text == "%V" || text == "%v") return {};

    // Through char8_t so that the UTF-8 text means the same path on every platform.
    std::error_code error;
    const std::filesystem::path given(std::u8string(text.begin(), text.end()));
    const std::filesystem::path absolute = std::filesystem::absolute(given, error);
    if (error) return text;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    if (error) return text;
    const std::u8string utf8_path = resolved.u8string();
    return std::string(utf8_path.begin(), utf8_path.end());
}

QuickStartDialog::QuickStartDialog(TimeTrackerDB& store, const std::string& context_path,
                                   Dialogs& box_dialogs)
    : QDialog(nullptr), db(store), dialogs(box_dialogs) {
    install_accessible_names();
    setWindowTitle(QStringLiteral("Start timer - %1").arg(qs(APP_NAME)));
    resize(560, 365);
    // Resizable in width only.
    setMinimumWidth(520);
    setFixedHeight(365);

    project_map = project_choices(db.list_projects(false)).map;
    active = db.active_timer();

    build_content(context_path);
    show();
    check_opening_conditions();

    // Escape is the dialog's own key (QDialog::keyPressEvent, then reject): it reaches the dialog only
    // when nothing inside wants it, so with the project list open it closes just the list.

    // A window shortcut fires wherever the focus is, and also while the button is disabled.
    auto* start = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(start, &QShortcut::activated, this, &QuickStartDialog::start_timer);

    QTimer::singleShot(BRING_TO_FRONT_MS, this, &QuickStartDialog::_bring_to_front);
}

void QuickStartDialog::build_content(const std::string& context_path) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(22, 22, 22, 22);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);

    int row = 0;
    const auto gap = [&](int pixels) {
        grid->addItem(new QSpacerItem(0, pixels, QSizePolicy::Minimum, QSizePolicy::Fixed), row++, 0);
    };
    const auto field_row = [&](const QString& caption, QWidget* field, Qt::Alignment caption_alignment) {
        gap(7);
        if (!caption.isEmpty()) {
            auto* label = new QLabel(caption);
            label_field(label, field);
            grid->addWidget(label, row, 0, caption_alignment);
        }
        grid->addWidget(field, row++, 1);
        gap(7);
    };

    auto* heading = new QLabel(QStringLiteral("Start a timer"));
    heading->setFont(semibold_font(16));
    grid->addWidget(heading, row++, 0, 1, 2);
    gap(6);

    auto* subtitle =
        new QLabel(QStringLiteral("Choose the project and describe the work before the timer starts."));
    QPalette palette = subtitle->palette();
    palette.setColor(QPalette::WindowText, QColor(QLatin1String(MUTED)));
    subtitle->setPalette(palette);
    subtitle->setWordWrap(true);
    grid->addWidget(subtitle, row++, 0, 1, 2);
    // The space under the subtitle and above the buttons comes on top of the field rows' own.
    gap(18);

    project = new QComboBox;
    for (const auto& [label, id] : project_map.items())
        project->addItem(qs(label));
    if (project->count() > 0) project->setCurrentIndex(0);
    field_row(QStringLiteral("Project"), project, Qt::AlignLeft | Qt::AlignVCenter);

    category = new QLineEdit(QStringLiteral("General"));
    take_whole_texts({category});
    offer_categories(category, qs_list(db.categories()));
    field_row(QStringLiteral("Category"), category, Qt::AlignLeft | Qt::AlignVCenter);

    notes = new NotesEdit;
    notes->setFont(ui_font(9));
    notes->setWordWrapMode(QTextOption::WordWrap);
    const int frame = notes->frameWidth() * 2 + static_cast<int>(notes->document()->documentMargin() * 2);
    // Five lines at least; the notes take whatever height the fixed-height window has left over, so
    // that no empty band stays at the bottom.
    notes->setMinimumHeight(notes->fontMetrics().lineSpacing() * 5 + frame);
    notes->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (!context_path.empty()) {
        context_notes_ = "Working on: " + context_path;
        notes->setPlainText(qs(context_notes_));
        shown_context_notes_ = notes->toPlainText();
    }
    const int notes_row = row + 1;  // after the space above it
    field_row(QStringLiteral("Notes"), notes, Qt::AlignLeft | Qt::AlignTop);
    grid->setRowStretch(notes_row, 1);

    billable = new QCheckBox(QStringLiteral("Billable"));
    billable->setChecked(true);
    field_row(QString(), billable, Qt::AlignLeft);

    gap(16);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(BUTTON_GAP);
    buttons->addStretch(1);
    cancel_button = new QPushButton(QStringLiteral("Cancel"));
    start_button = new QPushButton(QStringLiteral("Start timer"));
    cancel_button->setAutoDefault(false);
    start_button->setAutoDefault(false);
    buttons->addWidget(cancel_button);
    buttons->addWidget(start_button);
    grid->addLayout(buttons, row++, 0, 1, 2);

    connect(cancel_button, &QPushButton::clicked, this, &QWidget::close);
    connect(start_button, &QPushButton::clicked, this, &QuickStartDialog::start_timer);
}

void QuickStartDialog::check_opening_conditions() {
    if (active) {
        start_button->setEnabled(false);
        dialogs.information(this, QStringLiteral("Timer already running"), qs(timer_running_text(*active)));
    } else if (project_map.empty()) {
        start_button->setEnabled(false);
        dialogs.warning(this, QStringLiteral("No active projects"), qs(NO_ACTIVE_PROJECT_TEXT));
    }
}

void QuickStartDialog::start_timer() {
    const std::string label = utf8(project->currentText());
    try {
        const std::optional<std::int64_t> project_id = project_map.find(label);
        if (!project_id) throw ValidationError("Select a project.");
        db.start_timer({.project_id = *project_id,
                        .category = utf8(category->text()),
                        .notes = trim(_typed_notes()),
                        .billable = billable->isChecked()});
        // The main window's timer bar offers these choices at its next start.
        remember_timer_choice(db, *project_id, utf8(category->text()), billable->isChecked());
    } catch (const ValidationError& error) {
        dialogs.error(this, QStringLiteral("Could not start timer"), qs(error.what()));
        focus_field(field_of(error.what(), {{project, field_messages::PROJECT}}));
        return;
    } catch (const DatabaseError& error) {
        dialogs.error(this, QStringLiteral("Could not start timer"), qs(error.what()));
        return;
    }
    dialogs.information(this, QStringLiteral("Timer started"),
                        QStringLiteral("Timer started for %1.").arg(qs(project_name_from_label(label))));
    close();
}

std::string QuickStartDialog::_typed_notes() const {
    const QString typed = notes->toPlainText();
    // The field shows a carriage return in the path as a line break (and a no-break space as a space):
    // notes left as they were put in are the path as it came.
    if (!context_notes_.empty() && typed == shown_context_notes_) return context_notes_;
    return utf8(typed);
}

void QuickStartDialog::_bring_to_front() {
    // The flag goes to the native window directly: QWidget::setWindowFlag would re-create and
    // briefly hide the window, which is exactly the flicker this is meant to avoid.
    const auto stay_on_top = [this](bool on) {
        if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowStaysOnTopHint, on);
    };
    stay_on_top(true);
    raise();
    activateWindow();
    QTimer::singleShot(STAY_ON_TOP_MS, this, [stay_on_top] { stay_on_top(false); });
}

void QuickStartDialog::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

int run_quick_start(TimeTrackerDB& db, const std::optional<std::string>& context, Dialogs& dialogs) {
    QuickStartDialog dialog(db, normalize_context(context), dialogs);
    if (dialog.isVisible()) {
        QEventLoop loop;
        QObject::connect(&dialog, &QuickStartDialog::closed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return 0;
}

}  // namespace quorvin
