// The date fields of the main window and the entry dialog: typed text, and a calendar to pick from.
#pragma once

#include <QDate>
#include <QLineEdit>
#include <QString>

class QAction;
class QCalendarWidget;

namespace quorvin {

// A one-line field that keeps the date as the user typed it (the store reads and checks it) and
// offers a calendar: its button at the right end, or Alt+Down / F4. A picked date is written
// YYYY-MM-DD. A text in the form of a date that names no real day (2024-02-30) says why in the
// field's tooltip and marks the field, while the store's own message stays as it is.
class DateField : public QLineEdit {
    Q_OBJECT
public:
    // The room the calendar button takes at the right end of the field (a 16 px icon, its margins
    // and the gap before the text).
    static constexpr int BUTTON_WIDTH = 26;

    explicit DateField(const QString& text = {}, QWidget* parent = nullptr);

    // Why the text names no real day ("2024-02-30 does not exist: February 2024 has 29 days."), or
    // the empty text when it does or when the text is not in the form of a calendar date at all.
    static QString date_problem(const QString& text);
    QString date_problem() const { return date_problem(text()); }

    // Opens the calendar under the field at the field's date (today when the text names none).
    void open_calendar();
    QCalendarWidget* calendar() const { return calendar_; }
    QAction* calendar_action() const { return calendar_action_; }

    // The tooltip of a field whose text is fine.
    static QString usual_tip();

signals:
    // The user changed the date: typed in the field or picked one from the calendar.
    void changed_by_user();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void pick(const QDate& day);
    void show_problem();

    QAction* calendar_action_ = nullptr;
    QCalendarWidget* calendar_ = nullptr;
};

// A date field of a filter row: fixed at the width of a date and the calendar button.
DateField* make_date_filter_field(const QString& text = {});

}  // namespace quorvin
