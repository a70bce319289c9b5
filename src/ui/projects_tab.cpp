// The Projects tab: the projects table and its actions.
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/keyboard.h"
#include "ui/project_dialog.h"
#include "ui/qt_text.h"
#include "ui/style.h"
#include "ui/time_tracker_app.h"

namespace quorvin {

namespace {

// Layout spacing between the action buttons, and between the button row and the table.
constexpr int BUTTON_GAP = 6;
constexpr int BUTTONS_ABOVE_TABLE = 8;

QPushButton* add_button(QHBoxLayout* row, const QString& text, const char* style_class_name) {
    // The button has no parent yet; it gets one when the row's layout is installed on a widget.
    auto* button = new QPushButton(text);
    if (style_class_name != nullptr) set_style_class(button, style_class_name);
    row->addWidget(button);
    return button;
}

}  // namespace

void TimeTrackerApp::_build_projects() {
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(BUTTON_GAP);
    new_project_button = add_button(buttons, QStringLiteral("New project"), "Accent.TButton");
    // A local copy so the connect calls below read like the other buttons.
    QPushButton* new_project = new_project_button;
    QPushButton* edit = add_button(buttons, QStringLiteral("Edit"), nullptr);
    QPushButton* archive = add_button(buttons, QStringLiteral("Archive / activate"), nullptr);
    QPushButton* remove = add_button(buttons, QStringLiteral("Delete unused"), "Danger.TButton");
    buttons->addStretch(1);
    connect(new_project, &QPushButton::clicked, this, &TimeTrackerApp::add_project);
    connect(edit, &QPushButton::clicked, this, &TimeTrackerApp::edit_project);
    connect(archive, &QPushButton::clicked, this, &TimeTrackerApp::toggle_project_archive);
    connect(remove, &QPushButton::clicked, this, &TimeTrackerApp::delete_project);

    projects_tree = _make_tree(projects_page, {
                                                  {"name", "Client / project", 270},
                                                  {"reference", "Matter / reference", 220},
                                                  {"rate", "Rate", 90},
                                                  {"currency", "Currency", 75},
                                                  {"status", "Status", 85},
                                                  {"notes", "Notes", 390},
                                              });
    projects_tree->view()->setAccessibleName(QStringLiteral("Projects"));
    // Anywhere in the table: the first click of a double-click has selected the row under the pointer,
    // if any, and edit_project works on the selection.
    connect(projects_tree, &TableView::double_clicked, this, &TimeTrackerApp::edit_project);
    // The row keys run the same actions as the Edit and Delete buttons.
    bind_row_keys(
        projects_tree, [this] { edit_project(); }, [this] { delete_project(); });

    // Expects projects_page to already hold a QVBoxLayout; the button row, a gap and then the
    // table are appended to it.
    auto* column = qobject_cast<QVBoxLayout*>(projects_page->layout());
    column->addLayout(buttons);
    column->addSpacing(BUTTONS_ABOVE_TABLE);
    // Stretch 1 gives the table all spare height below the buttons.
    column->addWidget(projects_tree, 1);
}

void TimeTrackerApp::refresh_projects() {
    if (!tab_built(projects_page)) return;  // it reads when it is built
    std::vector<TableRow> rows;
    // Each row's key is the project id as decimal text, which open_project_dialog passes to
    // select_key. The third field flags every row whose active is not 1, and version_of is what
    // _selected_version later hands back for archive and delete.
    for (const ProjectRow& project : db.list_projects(true)) {
        rows.push_back(
            {QString::number(project.id),
             {qs(project.name), qs(project.reference), rate_text(project.billing_rate), qs(project.currency),
              project.active == 1 ? QStringLiteral("Active") : QStringLiteral("Archived"), qs(project.notes)},
             project.active != 1,
             version_of(project)});
    }
    // One model reset; the selected project stays selected if it is still listed.
    projects_tree->set_rows(std::move(rows));
}

namespace {

// The project dialog; after a save everything reloads and the saved project's row is selected.
void open_project_dialog(TimeTrackerApp& app, std::optional<std::int64_t> id) {
    // exec blocks until the dialog closes; nothing reloads when it was cancelled.
    ProjectDialog dialog(&app, app.db, id, app.dialogs);
    dialog.exec();
    if (!dialog.saved) return;
    // If the reload fails there is nothing fresh to select, so the selection step is skipped.
    if (!app._refresh_after_change(QStringLiteral("The project was saved"))) return;
    // The projects tab is built before selecting, so a save made while the tab is unbuilt still
    // has a table to select in.
    app.build_tab(app.projects_page);
    // Scrolls only when a saved id exists and its row was found, e.g. id 42 selects the row keyed
    // "42".
    if (dialog.saved_id && app.projects_tree->select_key(QString::number(*dialog.saved_id)))
        app.projects_tree->view()->scrollTo(app.projects_tree->view()->currentIndex());
}

}  // namespace

void TimeTrackerApp::add_project() {
    // No id: the dialog creates a new project.
    open_project_dialog(*this, std::nullopt);
}

void TimeTrackerApp::edit_project() {
    // With no selection nothing happens.
    const std::optional<std::int64_t> id = _selected_id(projects_tree, QStringLiteral("project"));
    if (!id) return;
    open_project_dialog(*this, id);
}

void TimeTrackerApp::toggle_project_archive() {
    const std::optional<RowVersion> shown = _selected_version(projects_tree, QStringLiteral("project"));
    if (!shown) return;
    const auto fail = [this](const char* message) {
        dialogs.error(this, QStringLiteral("Could not update project"), qs(message));
    };
    // archived is read only after update_project returns; every failure path returns first.
    bool archived = false;
    try {
        // A project deleted meanwhile by another process: nothing to do, nothing to say.
        const std::optional<ProjectRow> project = db.get_project(shown->id);
        if (!project) return;
        // Any nonzero active counts as active, so the toggle archives it: active 1 gives archived
        // true, the update writes active false, and the message says "archived".
        archived = project->active != 0;
        // Only the project the table showed: another one may have taken its id since.
        db.update_project(*shown, ProjectChanges{.active = !archived});
    } catch (const ValidationError& error) {
        // Both error kinds are reported the same way and skip the reload, so the table keeps
        // showing the old state; other exceptions propagate.
        fail(error.what());
        return;
    } catch (const DatabaseError& error) {
        fail(error.what());
        return;
    }
    // The result of the reload is not needed here, unlike in open_project_dialog.
    _refresh_after_change(archived ? QStringLiteral("The project was archived")
                                   : QStringLiteral("The project was activated"));
}

void TimeTrackerApp::delete_project() {
    const std::optional<RowVersion> shown = _selected_version(projects_tree, QStringLiteral("project"));
    if (!shown) return;
    // Always asked: the store refuses a project with time records, so this is the only question.
    if (!dialogs.ask_yes_no(
            this, QStringLiteral("Delete project"),
            QStringLiteral(
                "Delete this unused project? Projects with time records must be archived instead."),
            {.default_answer = QuestionOptions::Answer::no}))
        return;
    const auto fail = [this](const char* message) {
        dialogs.error(this, QStringLiteral("Could not delete project"), qs(message));
    };
    try {
        // Passing the shown version, not just the id, deletes only the row the table listed.
        db.delete_project(*shown);
    } catch (const ValidationError& error) {
        // A refusal, such as a project with time records, ends here with an error box and no
        // reload.
        fail(error.what());
        return;
    } catch (const DatabaseError& error) {
        fail(error.what());
        return;
    }
    _refresh_after_change(QStringLiteral("The project was deleted"));
}

}  // namespace quorvin
