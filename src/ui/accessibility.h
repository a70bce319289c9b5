// Names that screen readers announce: fields named by their visible labels.
#pragma once

class QLabel;
class QString;
class QWidget;

namespace quorvin {

// Links a field to its visible label: the label's buddy (its mnemonic and the "labelled by"
// relation) and the field's accessible name, equal to the label's text without mnemonic marks.
void label_field(QLabel* label, QWidget* field);
// A new label showing `text`, linked to `field` as label_field links them.
QLabel* label_for(const QString& text, QWidget* field);

// Makes choice lists (combo boxes) with an accessible name announce that name, with their current
// choice as the value and as their text (Qt's own interface on Linux announces the current choice as
// the name, and nothing once a name is set); and makes the labels of announce_value announce their
// text. Idempotent; call it before the first combo box is made (every ChoiceList and each window's
// constructor do).
void install_accessible_names();

// A label that shows a changing value (the elapsed time): screen readers hear it by `name`, with the
// text it shows as its description and text, and are not told of every change of that text.
void announce_value(QLabel* label, const QString& name);

}  // namespace quorvin
