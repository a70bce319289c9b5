// ImportDialog: the preview of an import, where the user checks and corrects how another tracker's file
// becomes projects and entries before anything is written.
#pragma once

#include <array>
#include <vector>

#include <QDialog>

#include "database/time_tracker_db.h"
#include "import/import_plan.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvin {

class ChoiceList;
class TableView;

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int PREVIEW_ROWS = 50;

    // Plans the import of `file` with its default mapping; the store is only read.
    ImportDialog(QWidget* parent, TimeTrackerDB& db, ImportFile file);

    // Plans again after a change of the mapping or, for a CSV file, of its columns.
    void replan();

    TimeTrackerDB& db;
    ImportFile file;
    ImportMapping mapping;
    ImportPlan plan;

    QLabel* source_label = nullptr;
    ChoiceList* project_field_combo = nullptr;
    ChoiceList* category_field_combo = nullptr;
    QLineEdit* fallback_project_edit = nullptr;
    // A web tracker's CSV file: the column of each role, and how slashed dates are written.
    std::array<ChoiceList*, CSV_ROLE_COUNT> column_combos{};
    ChoiceList* date_order_combo = nullptr;
    QLabel* notices_label = nullptr;
    QLabel* counts_label = nullptr;
    QLabel* projects_label = nullptr;
    TableView* problems_table = nullptr;
    TableView* preview_table = nullptr;
    QPushButton* cancel_button = nullptr;
    QPushButton* import_button = nullptr;

private:
    void apply_columns();
    void show_plan();
};

}  // namespace quorvin
