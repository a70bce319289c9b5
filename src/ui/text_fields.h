// One-line fields that take a typed or pasted text whole.
#pragma once

#include <initializer_list>
#include <limits>

#include <QLineEdit>

namespace quorvin {

// A QLineEdit cuts what is typed or pasted into it at 32767 characters without a word. The store refuses,
// with a message, a text that it cannot keep, so these fields hand it every text whole.
inline void take_whole_texts(std::initializer_list<QLineEdit*> fields) {
    for (QLineEdit* field : fields)
        field->setMaxLength(std::numeric_limits<int>::max());
}

}  // namespace quorvin
