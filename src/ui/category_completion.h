// Completion of category fields from the categories already used.
#pragma once

#include <QStringList>

class QLineEdit;

namespace quorvin {

// Offers the categories as completions while the user types in `field`, ignoring letter case;
// called again, it replaces the list. The field still takes any text.
void offer_categories(QLineEdit* field, const QStringList& categories);

}  // namespace quorvin
