// Focus back on the field an error box was about.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "database/validation.h"

class QLineEdit;
class QWidget;

namespace quorvin {

// The store's messages about one field of a form, by kind of value.
namespace field_messages {
inline constexpr std::string_view DATE[] = {"Enter a valid date in YYYY-MM-DD format."};
inline constexpr std::string_view DATE_ORDER[] = {"The start date must not be after the end date."};
inline constexpr std::string_view HOURS[] = {"Hours must be a valid number.", HOURS_NOT_POSITIVE_MESSAGE};
inline constexpr std::string_view RATE[] = {"Billing rate must be a valid number.",
                                            "Billing rate cannot be negative."};
inline constexpr std::string_view CURRENCY[] = {"Currency must be a three-letter code such as USD or ZAR."};
inline constexpr std::string_view NAME[] = {"Project/client name is required."};
inline constexpr std::string_view IDLE_MINUTES[] = {"Idle minutes must be a whole number.",
                                                    "Idle minutes must be between 0 and 1440."};
inline constexpr std::string_view PROJECT[] = {"Select a project.", "Select a valid project.",
                                               "Create or activate a project before starting a timer."};
}  // namespace field_messages

// A field of a form and the messages that are about it.
struct FieldMessages {
    QWidget* field;
    std::span<const std::string_view> messages;
};

// The field that `message` is about, or nullptr when it concerns none of them.
QWidget* field_of(std::string_view message, std::initializer_list<FieldMessages> fields);

// Which of a From and a To field a date-range message is about: From for a range that ends before
// it starts, else the first one whose text is no date; nullptr for other messages.
QWidget* date_range_field(std::string_view message, QLineEdit* from, QLineEdit* to);

// Gives the field the focus with its whole text selected, so the user can type the value anew; a
// date field that names no real day also shows why, under the field. Nothing for nullptr.
void focus_field(QWidget* field);

}  // namespace quorvin
