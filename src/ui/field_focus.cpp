// Focus back on the field an error box was about.
#include "ui/field_focus.h"

#include <algorithm>

#include <QComboBox>
#include <QLineEdit>
#include <QToolTip>

#include "database/errors.h"
#include "database/validation.h"
#include "ui/date_field.h"
#include "ui/qt_text.h"

namespace quorvin {

QWidget* field_of(std::string_view message, std::initializer_list<FieldMessages> fields) {
    // Fields are checked in the order given, so the first field listing a message wins.
    for (const FieldMessages& field : fields) {
        if (std::find(field.messages.begin(), field.messages.end(), message) != field.messages.end())
            return field.field;
    }
    return nullptr;
}

QWidget* date_range_field(std::string_view message, QLineEdit* from, QLineEdit* to) {
    if (message == field_messages::DATE_ORDER[0]) return from;
    // Besides the order message, only the invalid-date message names a field.
    if (message != field_messages::DATE[0]) return nullptr;
    // The store's own reading of a date, so the field blamed is the one it refused.
    const auto refused = [](QLineEdit* field) {
        const std::string text = utf8(field->text());
        // An empty field is not counted as refused.
        if (text.empty()) return false;
        try {
            parse_date(text);
            return false;
        } catch (const ValidationError&) {
            return true;
        }
    };
    // To is blamed only when From parses and To does not. In every other case, including neither
    // being refused, From is blamed.
    return refused(from) || !refused(to) ? static_cast<QWidget*>(from) : to;
}

void focus_field(QWidget* field) {
    if (field == nullptr) return;
    field->setFocus(Qt::OtherFocusReason);
    QLineEdit* edit = qobject_cast<QLineEdit*>(field);
    // For an editable combo, its line edit is the one whose text gets selected.
    if (auto* box = qobject_cast<QComboBox*>(field); box != nullptr && box->isEditable())
        edit = box->lineEdit();
    if (edit != nullptr && !edit->isReadOnly()) edit->selectAll();
    if (auto* date = qobject_cast<DateField*>(field)) {
        const QString problem = date->date_problem();
        // The reason is shown only when the field reports a problem and is on screen, placed just
        // below its bottom-left corner.
        if (!problem.isEmpty() && date->isVisible())
            QToolTip::showText(date->mapToGlobal(QPoint(0, date->height())), problem, date);
    }
}

}  // namespace quorvin
