// Sizes controls so that their texts fit in the font they are drawn in (the
// shared layer's rules, under the scope's names).
#pragma once

#include "appui/control_fit.h"

namespace scope::ui {

using appui::ComboWidthForTexts;
using appui::FitLabelWidth;
using appui::KeepComboWide;
using appui::LabelWidthForTexts;
using appui::WidestDigitsText;

}  // namespace scope::ui
