// Names that screen readers announce: fields named by their visible labels.
#pragma once

class QLabel;
class QWidget;

namespace quorvin {

// Links a field to its visible label: the label's buddy (its mnemonic and the "labelled by"
// relation) and the field's accessible name, equal to the label's text without mnemonic marks.
void label_field(QLabel* label, QWidget* field);

// Makes choice lists (combo boxes) with an accessible name announce that name, with their current
// choice as the value; Qt's own interface on Linux announces the current choice as the name.
// Idempotent; call it before the first combo box is made (every ChoiceList and each window's
// constructor do).
void install_accessible_names();

}  // namespace quorvin
