// The table view of the main window's tabs: a row model, and the composite widget that _make_tree gives.
#pragma once

#include <optional>
#include <vector>

#include <QFont>
#include <QFrame>
#include <QString>

#include "ui/table_model.h"

class QTableView;

namespace quorvin {

// The font in which `text` fits `width` pixels: `font` itself when it fits, else the largest size
// below it, in half-point steps, that fits, down to MIN_FIGURE_POINTS (a font already smaller stays as
// it is). A figure cut in the middle ("1234...") reads as another figure; a smaller one does not.
inline constexpr double MIN_FIGURE_POINTS = 6.0;
QFont figure_font(const QFont& font, const QString& text, int width);

// The holder frame (White.TFrame) with the table and its vertical scroll bar: placing this widget
// places all three together. No horizontal scroll bar; only the columns `name`, `notes` and `project`
// take up width gained or lost when the table is resized. It starts with a model of text rows
// (set_rows); a kind of table puts its own model in with set_model.
//
// Selection is one row, and only the user changes it: a click on a row (or the keyboard) selects that
// row; a click on empty space, a Control-click or a drag leaves the selection as it is. A reload keeps
// the selected key selected when a row with that key is still there, and otherwise selects nothing, so
// that an action never works on a row the user did not choose.
class TableView : public QFrame {
    Q_OBJECT
public:
    static constexpr int ROW_HEIGHT = 27;
    static constexpr int MIN_COLUMN_WIDTH = 55;

    explicit TableView(std::vector<TableColumn> columns, QWidget* parent = nullptr);

    QTableView* view() const noexcept { return view_; }
    TableModel* model() const noexcept { return model_; }
    // Shows this model, made for the table's columns, instead; the table takes it over.
    void set_model(TableModel* model);

    // Rows as texts; only while the table shows its model of text rows.
    void set_rows(std::vector<TableRow> rows);
    void clear() { set_rows({}); }
    int row_count() const { return model_->rowCount(); }
    // The key of the selected row, if a row is selected.
    std::optional<QString> selected_key() const;
    // The version of the selected store row, if a row is selected and the model gives versions.
    std::optional<RowVersion> selected_version() const;
    // Selects the first row with this key; false when there is none.
    bool select_key(const QString& key);

    static bool stretches(const QString& key);
    // Columns of figures (`hours`, `amount`, `rate`): a figure wider than its cell is drawn smaller
    // rather than cut (see figure_font).
    static bool holds_figures(const QString& key);

signals:
    // A double-click with the first mouse button anywhere in the table, on a row or below the last
    // one; the first click has already selected the row under the pointer, if any. The double-click
    // does nothing else, so that what its handler does (a dialog, a reload) cannot be followed by a
    // click on whatever row then lies under the pointer.
    void double_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit_columns();
    void watch_resets();

    QTableView* view_;
    TableModel* model_;
    // The selected key while the model resets.
    std::optional<QString> key_before_reset_;
};

}  // namespace quorvin
