// Renders the Projects tab and the project dialog (new and edit) at the window's initial and minimum
// sizes into PNG files, on a fresh data file with a few projects, so the layout can be looked at.
// Usage: projects_screens OUTPUT_FOLDER   (run under an X server, for example xvfb-run)
#include <cstdio>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <QTest>

#include "database/time_tracker_db.h"
#include "ui/project_dialog.h"
#include "ui/time_tracker_app.h"

namespace {

using namespace quorvin;

// Adds six projects covering what the layout must cope with: a long name, long and two-line notes,
// an empty reference, a non-ASCII name and two projects with active set to false.
void seed(TimeTrackerDB& db) {
    const NewProject projects[] = {
        {.name = "Acme Ltd",
         .reference = "M-1042",
         .billing_rate = "150",
         .currency = "USD",
         .notes = "Retainer, billed monthly"},
        {.name = "Birch & Partners", .reference = "", .billing_rate = "95.5", .currency = "EUR"},
        {.name = "Cobalt Mining (Pty) Ltd",
         .reference = "CM-7 / due diligence",
         .billing_rate = "1200",
         .currency = "ZAR",
         .notes = "Mineral rights review\nSecond line of notes"},
        {.name = "Delta Shipping International Holdings",
         .reference = "DSI-2024-0031",
         .billing_rate = "12500.75",
         .currency = "GBP",
         .notes = "A long note that is wider than the column so that it has to be cut off at the right edge"},
        {.name = "Old Client", .reference = "OC-1", .billing_rate = "50", .currency = "USD", .active = false},
        {.name = "Émile Dupont",
         .reference = "ED-3",
         .billing_rate = "80",
         .currency = "CHF",
         .active = false,
         .notes = "Archived after the matter closed"},
    };
    for (const NewProject& project : projects)
        db.add_project(project);
}

void save(QWidget& widget, const QString& path) {
    // The wait runs the event loop so that the layout and paint events are handled before the
    // grab.
    QTest::qWait(400);  // let it lay out and paint
    // A file that cannot be written ends the program with status 1, so a failed run never looks
    // complete.
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        std::exit(1);
    }
    std::printf("wrote %s (%dx%d)\n", qPrintable(path), widget.width(), widget.height());
}

}  // namespace

int main(int argc, char** argv) {
    // The QApplication constructor takes out the options Qt knows, so the count checked next is
    // that of the remaining arguments.
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: projects_screens OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The data folder is named after the process id and removed first, so each run starts from an
    // empty file.
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() /
        ("projects_screens_" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::remove_all(data);
    {
        // The store and window live in this block so that they are gone before the folder is
        // removed.
        TimeTrackerDB db(data / "screens.db");
        seed(db);
        TimeTrackerApp app(db);
        app.notebook->setCurrentWidget(app.projects_page);
        app.show();
        // Selects the row keyed 3 so that the first picture shows a selected project.
        app.projects_tree->select_key(QStringLiteral("3"));
        save(app, out.filePath(QStringLiteral("projects_tab.png")));
        app.resize(app.minimumSize());
        save(app, out.filePath(QStringLiteral("projects_tab_min.png")));

        for (const bool edit : {false, true}) {
            // The first pass opens the dialog for a new project, the second opens it to edit the
            // project with id 3, each saved at its first and minimum size.
            ProjectDialog dialog(&app, db, edit ? std::optional<std::int64_t>(3) : std::nullopt);
            dialog.show();
            const QString name =
                edit ? QStringLiteral("project_dialog_edit") : QStringLiteral("project_dialog_new");
            save(dialog, out.filePath(name + QStringLiteral(".png")));
            dialog.resize(dialog.minimumSize());
            save(dialog, out.filePath(name + QStringLiteral("_min.png")));
        }
        app.on_close();
    }
    std::filesystem::remove_all(data);
    return 0;
}
