// The multi-line notes field of the dialogs: Tab moves on as in every other field.
#pragma once

#include <QPlainTextEdit>

namespace quorvin {

// Tab and Shift+Tab move the focus to the next or previous field; Ctrl+Tab writes a tab character
// for whoever needs one.
class NotesEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NotesEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quorvin
