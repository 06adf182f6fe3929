// The scope application's two toolbars: their layout tables and the scope's
// rule for button faces and label swatches, on the shared toolbar base
// (common/appui/toolbars.h).
#pragma once

#include <cstdint>
#include <vector>

#include <common/appui/toolbars.h>

namespace scope::ui {

inline constexpr int kVerticalToolbarId = 185;
inline constexpr int kTriggerToolbarId = 316;
const std::vector<appui::ToolbarSlot>& VerticalToolbarLayout();
const std::vector<appui::ToolbarSlot>& TriggerToolbarLayout();

// The colour a label's swatch is drawn in, chosen by its command (the
// constructor's colour never shows); -1 for the labels drawn as plain text.
std::int64_t LabelSwatchColor(int command);

// The pictures of the plain buttons, as short texts (empty for the others).
QString ButtonFace(int command);

// The scope's rule: ButtonFace and LabelSwatchColor.
appui::ToolbarRule ScopeToolbarRule();

}  // namespace scope::ui
