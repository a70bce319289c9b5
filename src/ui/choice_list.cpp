// The read-only choice list.
#include "ui/choice_list.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>

#include "ui/accessibility.h"

namespace quorvin {

ChoiceList::ChoiceList(QWidget* parent) : QComboBox(parent) {
    install_accessible_names();
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->setReadOnly(true);
    lineEdit()->installEventFilter(this);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

void ChoiceList::set_choices(const QStringList& choices) {
    const QString shown = text();
    const QSignalBlocker blocker(this);
    clear();
    addItems(choices);
    set_text(shown);
}

QStringList ChoiceList::choices() const {
    QStringList list;
    list.reserve(count());
    for (int i = 0; i < count(); ++i)
        list << itemText(i);
    return list;
}

void ChoiceList::set_text(const QString& text) {
    setCurrentIndex(findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    setEditText(text);
}

void ChoiceList::set_width_chars(int chars) {
    setMinimumContentsLength(chars);
}

bool ChoiceList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress && isEnabled()) {
        showPopup();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

}  // namespace quorvin
