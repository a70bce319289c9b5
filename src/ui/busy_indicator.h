// The sign on a tab that a long read is running: a moving bar and a short text.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace quorvin {

// Hidden until set_busy(true); the bar moves without a figure, as the length of a read is unknown.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(const QString& text, QWidget* parent = nullptr);

    void set_busy(bool busy);
    bool busy() const { return !isHidden(); }
    QString text() const;

private:
    QProgressBar* bar_;
    QLabel* label_;
};

}  // namespace quorvin
