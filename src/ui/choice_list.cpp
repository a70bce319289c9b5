// The read-only choice list.
#include "ui/choice_list.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include "ui/accessibility.h"

namespace quorvin {

ChoiceList::ChoiceList(QWidget* parent) : QComboBox(parent) {
    install_accessible_names();
    // Editable so that setEditText() can show a text that is none of the choices. The read-only
    // line edit and the event filter installed on it turn a press into opening the pop-up instead
    // of typing.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->setReadOnly(true);
    lineEdit()->installEventFilter(this);
    // The width follows the minimum contents length that set_width_chars() sets, not the longest
    // choice.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The pop-up's rows are drawn by the window's style sheet (row height, selected-row colour),
    // which the combo box's own menu-like delegate ignores.
    setItemDelegate(new QStyledItemDelegate(this));
    // A long label shows its beginning, the project's name, however it was chosen.
    connect(this, &QComboBox::currentTextChanged, this, [this] { lineEdit()->setCursorPosition(0); });
}

void ChoiceList::set_choices(const QStringList& choices) {
    // The shown text is read before clear() empties it. Signals stay blocked while the list is
    // rebuilt, so listeners never see the passing empty text, and set_text() then puts the old
    // text back.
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
    // findText() gives -1 for a text that is not among the choices, which leaves no item selected,
    // while setEditText() still shows the text. With repeated choices the first match is selected.
    setCurrentIndex(findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    setEditText(text);
    lineEdit()->setCursorPosition(0);
}

void ChoiceList::set_width_chars(int chars) {
    setMinimumContentsLength(chars);
}

void ChoiceList::set_least_width_chars(int chars) {
    least_chars_ = chars;
    updateGeometry();
}

QSize ChoiceList::minimumSizeHint() const {
    // Past the width of `least_chars_` zeros, the style adds the frame and the arrow. Taking the
    // smaller width lets the list shrink below its usual hint but never grow past it, and the
    // height stays as it was.
    const QSize hint = QComboBox::minimumSizeHint();
    if (least_chars_ <= 0) return hint;
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QSize text(fontMetrics().horizontalAdvance(QString(least_chars_, QLatin1Char('0'))),
                     fontMetrics().height());
    const QSize least = style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
    return {std::min(hint.width(), least.width()), hint.height()};
}

bool ChoiceList::eventFilter(QObject* watched, QEvent* event) {
    // While the list is disabled, the press goes to the line edit as usual and opens nothing.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress && isEnabled()) {
        showPopup();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

}  // namespace quorvin
