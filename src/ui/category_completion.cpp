// Completion of category fields.
#include "ui/category_completion.h"

#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>

namespace quorvin {

void offer_categories(QLineEdit* field, const QStringList& categories) {
    // A field that already has a string-list completer keeps it, and its strings are replaced only
    // when the list differs, so repeated calls never stack completers.
    if (QCompleter* completer = field->completer()) {
        if (auto* model = qobject_cast<QStringListModel*>(completer->model())) {
            if (model->stringList() != categories) model->setStringList(categories);
            return;
        }
    }
    // The completer is parented to the field and the model to the completer, so both are destroyed
    // with the field.
    auto* completer = new QCompleter(new QStringListModel(categories), field);
    completer->model()->setParent(completer);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setFilterMode(Qt::MatchStartsWith);
    field->setCompleter(completer);
}

}  // namespace quorvin
