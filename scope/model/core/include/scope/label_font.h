// The label font of the model's screen texts: the channel and horizontal
// labels, the product's readouts, the measurement and math texts.
#pragma once

#include <platform/cdc.h>

namespace model_draw {

// "Arial" of the given cell height, normal weight, default character set,
// swiss family, selected into the DC with its text colour and background
// mode saved; all three are restored, and then the font is deleted, when it
// goes out of scope.
class LabelFont : public CSelectedFont {
 public:
  LabelFont(CDC* dc, int height) : CSelectedFont(dc, CFont::MakeLogFont(height, L"Arial")) {}
};

}  // namespace model_draw
