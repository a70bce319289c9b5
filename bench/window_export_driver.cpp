// One export from the real main window in one process, for measuring its memory from outside
// (bench/memory.sh): the window opens a data file, runs the Detailed report of all dates on the Reports
// tab, and exports what the tab shows as the "Export CSV" and "Export PDF" buttons do (the save dialog
// answered with OUTPUT). The window runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
// Usage: window_export_driver DATA_FILE csv|pdf|none OUTPUT
// Prints the resident memory with the window shown, with the report shown (and the peak of the run), and
// the peak of the export alone with what it adds to the report shown.
#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <QApplication>

#include "database/time_tracker_db.h"
#include "measure.h"
#include "ui/choice_list.h"
#include "ui/dialogs.h"
#include "ui/time_tracker_app.h"
#include "window_support.h"

namespace {

using namespace quorvin;

// The save dialog gives the output file; the box that tells where it went is expected, any other fails.
class ExportDialogs final : public bench::NoDialogs {
public:
    explicit ExportDialogs(QString path) : path_(std::move(path)) {}
    int saved = 0;

    void information(QWidget*, const QString& title, const QString& text) override {
        if (title != QLatin1String("Report exported")) fail(text);
        ++saved;
    }
    std::optional<QString> save_file(QWidget*, const QString&, const FileDialogOptions&) override {
        return path_;
    }

private:
    QString path_;
};

// Starts a new peak: VmHWM becomes the resident size now.
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fmt::print(stderr, "usage: window_export_driver DATA_FILE csv|pdf|none OUTPUT\n");
        return 2;
    }
    const std::filesystem::path data = argv[1];
    const std::string kind = argv[2];
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The proposed export folder goes with the output, not into the user's own data folder.
    const std::filesystem::path local = std::filesystem::absolute(argv[3]).parent_path() / "local";
    setenv("LOCALAPPDATA", local.c_str(), 1);
    QApplication qapp(argc, argv);

    TimeTrackerDB db(data);
    ExportDialogs dialogs(QString::fromLocal8Bit(argv[3]));
    TimeTrackerApp app(db, dialogs);
    bench::read_at_once(app);
    app.report_from_edit->setText("");
    app.report_to_edit->setText("");
    app.report_group_combo->set_text("Detailed");
    app.notebook->setCurrentWidget(app.reports_page);
    app.show();
    QApplication::processEvents();
    const double shown = bench::resident_mb();

    reset_peak();
    app.run_report();
    QApplication::processEvents();
    const double reported = bench::resident_mb();
    const double run_peak = bench::status_mb("VmHWM");

    reset_peak();
    const double before = bench::process_cpu_ms();
    if (kind == "csv") app.export_report_csv();
    if (kind == "pdf") app.export_report_pdf();
    const double export_peak = bench::status_mb("VmHWM");
    fmt::print(
        "rows {}: window {:.1f} MB, report shown {:.1f} MB (run peak {:.1f}), export peak {:.1f} MB "
        "(+{:.1f}), {:.0f} ms",
        app.report_data.size(), shown, reported, run_peak, export_peak, export_peak - reported,
        bench::process_cpu_ms() - before);
    return kind == "none" || dialogs.saved == 1 ? 0 : 1;
}
