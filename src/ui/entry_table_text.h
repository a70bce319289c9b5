// How an entry row's values read in the tables of the Overview and Time entries tabs.
#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "ui/qt_text.h"

namespace quorvin {

// The row's floating hours with two decimals, as the double formats (1818 s read 0.51 here, while
// the exact decimal 0.505 of a total reads 0.50).
inline QString entry_hours_text(double hours) {
    return QString::number(hours, 'f', 2);
}

inline QString billable_text(std::int64_t billable) {
    return billable == 1 ? QStringLiteral("Yes") : QStringLiteral("No");
}

// The Source column: entries whose time was reconstructed afterwards, and all others.
inline QString source_text_of(std::int64_t reconstructed) {
    return reconstructed == 1 ? QStringLiteral("Reconstructed") : QStringLiteral("Measured/manual");
}

// Notes on one table line: every line feed becomes one space.
inline QString one_line_notes(const std::string& notes) {
    QString text = qs(notes);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

}  // namespace quorvin
