// The busy indicator of the Time entries and Reports tabs.
#include "ui/busy_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include "ui/style.h"

namespace quorvin {

BusyIndicator::BusyIndicator(const QString& text, QWidget* parent)
    : QWidget(parent), bar_(new QProgressBar), label_(new QLabel(text)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    bar_->setRange(0, 0);  // no figure: the bar moves to and fro
    bar_->setTextVisible(false);
    bar_->setFixedSize(72, 8);
    bar_->setAccessibleName(text);
    set_style_class(label_, "Muted.TLabel");
    layout->addWidget(bar_, 0, Qt::AlignVCenter);
    layout->addWidget(label_, 0, Qt::AlignVCenter);
    setHidden(true);
}

void BusyIndicator::set_busy(bool busy) {
    setHidden(!busy);
}

QString BusyIndicator::text() const {
    return label_->text();
}

}  // namespace quorvin
