// The label font of the model's screen texts: the channel and horizontal
// labels, the product's readouts, the measurement and math texts.
#pragma once

#include <platform/gdi/cdc.h>

namespace model_draw {

// "Arial" of the given cell height, normal weight, default character set,
// swiss family, selected into the DC with its text colour and background
// mode saved; all three are restored when it goes out of scope. The labels
// are drawn on every frame with a handful of sizes, so the font is the
// process-wide one of its description (a font of its own only past that
// table's bound, deleted when it goes).
class LabelFont : public CSelectedFont {
 public:
  LabelFont(CDC* dc, int height) : CSelectedFont(dc, CFont::MakeLogFont(height, L"Arial"), CSelectedFont::kShared) {}
};

}  // namespace model_draw
