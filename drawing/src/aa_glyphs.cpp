// The knob and the shaded ellipse, drawn anti-aliased on the caller's bitmap.
#include <cmath>

#include "draw_common.h"
#include "platform/aa/aa_graphics.h"

namespace dravelin {
namespace {

namespace aa = plat::aa;

// The colour with red, green and blue at 60 %, truncated.
aa::Color Shade(COLORREF c) {
  auto part = [](BYTE v) { return static_cast<uint8_t>(v * 0.6); };
  return aa::Color(part(GetRValue(c)), part(GetGValue(c)), part(GetBValue(c)));
}

// Outline first, then the fill, as the glyphs are specified.
void OutlineAndFill(aa::Graphics& g, const aa::Pen& pen, const aa::Brush& brush, const aa::RectF& r) {
  g.DrawEllipse(pen, r);
  g.FillEllipse(brush, r);
}

}  // namespace
}  // namespace dravelin

using namespace dravelin;

extern "C" DRAVELIN_API int32_t WINAPI VXDrawKnob(HDC hdc, uint16_t steps, COLORREF color, uint16_t position) {
  if (hdc == nullptr) return aa::InvalidParameter;
  std::unique_ptr<aa::Graphics> g = aa::Graphics::FromHDC(hdc);
  if (!g) return aa::InvalidParameter;
  g->SetSmoothingMode(aa::SmoothingModeAntiAlias);
  const aa::Color c = aa::Color::FromCOLORREF(color);
  const aa::Color dark = Shade(color);
  const aa::RectF ring(6, 6, 75, 75), body(9, 9, 69, 69), inner(15, 15, 57, 57), disc(18, 18, 51, 51),
      cap(37, 37, 13, 13);
  const aa::LinearGradientBrush gradient(body, aa::Color(255, 220, 220, 220), aa::Color(255, 110, 110, 110),
                                         aa::LinearGradientModeForwardDiagonal);

  // The two ends of the scale, in the caller's own pen and brush.
  Pie(hdc, -1, -1, 88, 88, 0, 87, 1, 87);
  Pie(hdc, -1, -1, 88, 88, 87, 88, 87, 87);

  const aa::Pen black(aa::Color(255, 0, 0, 0), 1.0f);
  g->DrawArc(black, ring.X, ring.Y, ring.Width, ring.Height, 135.0f, 270.0f);
  OutlineAndFill(*g, black, gradient, body);
  OutlineAndFill(*g, black, aa::SolidBrush(dark), inner);
  OutlineAndFill(*g, aa::Pen(c, 1.0f), aa::SolidBrush(c), disc);

  // Position 0 points to the lower right, the last position to the lower
  // left; one step makes every position but 0 the last.
  double w = static_cast<double>(position) / (static_cast<int>(steps) - 1);
  if (!(w > 0.0)) w = 0.0;
  if (w > 1.0) w = 1.0;
  const double theta = (1.5 * w + 0.25) * M_PI;
  const double radius = std::trunc(87 / 3.5);
  const aa::Pen pointer(
      aa::Color(200, static_cast<uint8_t>(255 - GetRValue(color)), static_cast<uint8_t>(255 - GetGValue(color)),
                static_cast<uint8_t>(255 - GetBValue(color))),
      2.0f);
  g->DrawLine(pointer, 43.5f, 43.5f, static_cast<float>(43.5 + radius * std::sin(theta)),
              static_cast<float>(43.5 + radius * std::cos(theta)));
  OutlineAndFill(*g, aa::Pen(c, 1.0f), aa::SolidBrush(c), cap);
  return aa::Ok;
}

extern "C" DRAVELIN_API int32_t WINAPI VXDrawEllipse(HDC hdc, int32_t x, int32_t y, int32_t width, int32_t height,
                                                     COLORREF color) {
  if (hdc == nullptr) return aa::InvalidParameter;
  std::unique_ptr<aa::Graphics> g = aa::Graphics::FromHDC(hdc);
  if (!g) return aa::InvalidParameter;
  g->SetSmoothingMode(aa::SmoothingModeAntiAlias);
  const aa::Color c = aa::Color::FromCOLORREF(color);
  const aa::Color dark = Shade(color);
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float fw = static_cast<float>(width), fh = static_cast<float>(height);
  OutlineAndFill(*g, aa::Pen(dark, 1.0f), aa::SolidBrush(dark), aa::RectF(fx, fy, fw, fh));
  OutlineAndFill(*g, aa::Pen(c, 1.0f), aa::SolidBrush(c), aa::RectF(fx + 1, fy + 1, fw - 2, fh - 2));
  return aa::Ok;
}
