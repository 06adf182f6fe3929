// How a mouse-wheel turn over a toolbar combo may change its selection.
//
// A combo that does not have the keyboard focus ignores the wheel (and never
// takes the focus from it), so scrolling past the toolbar changes nothing;
// a combo whose setting changes only on a completed selection ignores the
// wheel altogether.
#pragma once

class QComboBox;

namespace scope::ui {

enum class ComboWheel { WhileFocused, Never };

// Installs the rule on the combo (the guard is a child of the combo).
void GuardComboWheel(QComboBox* combo, ComboWheel rule);

}  // namespace scope::ui
