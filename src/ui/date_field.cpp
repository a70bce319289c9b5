// The date field and its calendar.
#include "ui/date_field.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>

#include "ui/style.h"

namespace quorvin {

namespace {

// A small calendar sheet in the window's colours, drawn rather than taken from an icon theme that
// a desktop may lack.
QIcon calendar_icon() {
    QIcon icon;
    // The sheet is laid out on a 16-unit grid and drawn at 16 and 32 pixels, so `unit` is 1 or 2.
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal unit = size / 16.0;
        // The half-unit offsets centre the one-unit pen on whole pixels. At 16 px the outline
        // covers pixels 1 to 2 on the left and 14 to 15 on the right.
        const QRectF sheet(1.5 * unit, 2.5 * unit, 13 * unit, 12 * unit);
        painter.setPen(QPen(QColor(QLatin1String(NAVY)), unit));
        painter.setBrush(QColor(QLatin1String(WHITE)));
        painter.drawRoundedRect(sheet, unit, unit);
        // A teal band three units tall across the top of the sheet, painted over its outline.
        painter.fillRect(QRectF(sheet.left(), sheet.top(), sheet.width(), 3 * unit),
                         QColor(QLatin1String(TEAL)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(QLatin1String(NAVY)));
        // Two rows of three squares, each two units wide and three units apart. At 16 px they
        // start at x 4, 7 and 10 and at y 8 and 11.
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column)
                painter.drawRect(QRectF((4 + 3 * column) * unit, (8 + 3 * row) * unit, 2 * unit, 2 * unit));
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

DateField::DateField(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    calendar_action_ = addAction(calendar_icon(), QLineEdit::TrailingPosition);
    calendar_action_->setText(QStringLiteral("Choose a date"));
    calendar_action_->setToolTip(QStringLiteral("Choose a date from the calendar (Alt+Down)"));
    connect(calendar_action_, &QAction::triggered, this, &DateField::open_calendar);
    // Only typing emits textEdited, while textChanged fires on every change, so the problem mark
    // also follows texts the program sets. The call below marks the initial text.
    connect(this, &QLineEdit::textEdited, this, &DateField::changed_by_user);
    connect(this, &QLineEdit::textChanged, this, &DateField::show_problem);
    show_problem();
}

QString DateField::usual_tip() {
    return QStringLiteral("A date as YYYY-MM-DD; Alt+Down opens the calendar");
}

QString DateField::date_problem(const QString& text) {
    const QString date = text.trimmed();
    // The back-reference \2 requires both separators to match, so "2024-05-06" and "20240506" pass
    // but "2024-0506" does not. The week form accepts "2024-W19" or "2024W193" the same way.
    static const QRegularExpression calendar_form(QStringLiteral("^([0-9]{4})(-?)([0-9]{2})\\2([0-9]{2})$"));
    static const QRegularExpression week_form(QStringLiteral("^([0-9]{4})(-?)W([0-9]{2})(?:\\2([0-9]))?$"));
    const QLocale english(QLocale::English);
    if (const QRegularExpressionMatch match = calendar_form.match(date); match.hasMatch()) {
        const int year = match.captured(1).toInt();
        const int month = match.captured(3).toInt();
        const int day = match.captured(4).toInt();
        if (year == 0) return QStringLiteral("There is no year 0000: years start at 0001.");
        if (month < 1 || month > 12)
            return QStringLiteral("There is no month %1: months run from 01 to 12.").arg(match.captured(3));
        if (day < 1) return QStringLiteral("There is no day 00: days start at 01.");
        const int length = QDate(year, month, 1).daysInMonth();
        // For example, "2023-02-29" reads "2023-02-29 does not exist: February 2023 has 28 days."
        if (day > length) {
            return QStringLiteral("%1 does not exist: %2 %3 has %4 days.")
                .arg(date, english.standaloneMonthName(month), match.captured(1))
                .arg(length);
        }
        return {};
    }
    if (const QRegularExpressionMatch match = week_form.match(date); match.hasMatch()) {
        const int year = match.captured(1).toInt();
        const int week = match.captured(3).toInt();
        if (year == 0) return QStringLiteral("There is no year 0000: years start at 0001.");
        // 28 December always lies in the last ISO week of its year.
        const int weeks = QDate(year, 12, 28).weekNumber();
        if (week < 1 || week > weeks) {
            return QStringLiteral("There is no week %1 in %2: its weeks run from 01 to %3.")
                .arg(match.captured(3), match.captured(1))
                .arg(weeks);
        }
        // The weekday is one optional digit, so only 0, 8 and 9 are refused.
        const QString weekday = match.captured(4);
        if (!weekday.isEmpty() && (weekday == QLatin1String("0") || weekday.toInt() > 7)) {
            return QStringLiteral("There is no weekday %1: they run from 1 (Monday) to 7 (Sunday).")
                .arg(weekday);
        }
    }
    // A text in neither form gives no problem here.
    return {};
}

void DateField::show_problem() {
    const QString problem = date_problem();
    setToolTip(problem.isEmpty() ? usual_tip() : problem + QLatin1Char('\n') + usual_tip());
    const bool marked = !problem.isEmpty();
    // The style sheet can match on the "date_problem" property. It is re-polished only when the
    // mark changes, because the sheet does not re-apply property rules by itself.
    if (property("date_problem").toBool() != marked) {
        setProperty("date_problem", marked);
        style()->unpolish(this);
        style()->polish(this);
        update();
    }
}

void DateField::open_calendar() {
    // The calendar is built on the first opening and kept as a pop-up child of the field. A click
    // and an activation, such as Enter, both pick the date.
    if (calendar_ == nullptr) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setFirstDayOfWeek(Qt::Monday);
        calendar_->setAccessibleName(QStringLiteral("Calendar"));
        connect(calendar_, &QCalendarWidget::clicked, this, &DateField::pick);
        connect(calendar_, &QCalendarWidget::activated, this, &DateField::pick);
    }
    const QDate shown = QDate::fromString(text().trimmed(), Qt::ISODate);
    // Opens on the field's date when it reads as an ISO date, otherwise on today.
    calendar_->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    calendar_->adjustSize();
    // Under the field, kept on its screen.
    QPoint place = mapToGlobal(QPoint(0, height()));
    if (const QScreen* where = screen()) {
        const QRect room = where->availableGeometry();
        const QSize size = calendar_->sizeHint();
        // A calendar that would pass the screen's right edge is moved left to end at it. One that
        // would pass the bottom edge is placed above the field instead.
        if (place.x() + size.width() > room.right()) place.setX(room.right() - size.width());
        if (place.y() + size.height() > room.bottom())
            place.setY(mapToGlobal(QPoint(0, 0)).y() - size.height());
    }
    calendar_->move(place);
    calendar_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

void DateField::pick(const QDate& day) {
    if (calendar_ != nullptr) calendar_->hide();
    setText(day.toString(Qt::ISODate));
    setFocus(Qt::OtherFocusReason);
    // setText() does not emit textEdited, so a picked date is reported as the user's change here.
    emit changed_by_user();
}

void DateField::keyPressEvent(QKeyEvent* event) {
    const bool alt_down = event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier;
    // Only Alt+Down and F4 without modifiers open the calendar. Every other key, including F4 with
    // a modifier, goes to the line edit.
    if (alt_down || (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
        open_calendar();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

DateField* make_date_filter_field(const QString& text) {
    constexpr int EDIT_MARGINS = 12;  // the line edit's frame and text margins
    auto* field = new DateField(text);
    const QFontMetrics metrics(ui_font(9));
    // A date of the widest digits and room for the cursor, beside the button.
    field->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("0000-00-00 ")) + EDIT_MARGINS +
                         DateField::BUTTON_WIDTH);
    return field;
}

}  // namespace quorvin
