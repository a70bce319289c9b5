// A read-only choice list: the user picks one of its choices, while the program may show any text.
#pragma once

#include <QComboBox>
#include <QStringList>

namespace quorvin {

// An editable combo box whose line edit is read-only: typing is impossible, a click opens the
// list, and set_text() can show a text that is not among the choices (a bare project name, or
// the empty text of an empty list), which a plain read-only QComboBox cannot.
class ChoiceList : public QComboBox {
    Q_OBJECT
public:
    explicit ChoiceList(QWidget* parent = nullptr);

    // Replaces the choices (repeats allowed) and keeps the shown text, whatever it is.
    void set_choices(const QStringList& choices);
    QStringList choices() const;

    QString text() const { return currentText(); }
    void set_text(const QString& text);

    // Width for this many average characters of the list's font, as a minimum.
    void set_width_chars(int chars);
    // In a narrow window the list may give up width down to room for this many digits; the text
    // then shows its beginning.
    void set_least_width_chars(int chars);

    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int least_chars_ = 0;
};

}  // namespace quorvin
