// The notes field of the dialogs.
#include "ui/notes_edit.h"

#include <QKeyEvent>

namespace quorvin {

NotesEdit::NotesEdit(QWidget* parent) : QPlainTextEdit(parent) {
    // Makes Tab and Shift+Tab move the focus instead of writing a tab.
    setTabChangesFocus(true);
}

void NotesEdit::keyPressEvent(QKeyEvent* event) {
    // Only Ctrl alone counts: Ctrl+Shift+Tab still goes to the base class.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
        insertPlainText(QStringLiteral("\t"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

}  // namespace quorvin
