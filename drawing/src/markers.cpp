// Pentagon markers, marker text and the rounding rule.
#include "draw_common.h"
#include "platform/gdi/cdc.h"
#include "platform/gdi/gdi_bits.h"

namespace dravelin {

BOOL FillPolygonRegion(HDC hdc, const POINT* points, int n, COLORREF color) {
  Owned region(CreatePolygonRgn(points, n, ALTERNATE));
  Owned brush(CreateSolidBrush(color));
  BOOL filled = FillRgn(hdc, static_cast<HRGN>(region.get()), static_cast<HBRUSH>(brush.get()));
  brush.Release();
  BOOL deleted = region.Release();
  return filled ? deleted : FALSE;
}

namespace {

BOOL Pentagon(HDC hdc, const POINT (&points)[5], COLORREF color) {
  if (!DcIsValid(hdc)) return FALSE;
  return FillPolygonRegion(hdc, points, 5, color);
}

}  // namespace
}  // namespace dravelin

using namespace dravelin;

// The shapes are not mirror images of one another: callers place their labels
// inside them at fixed offsets, so every vertex stays as it is.
extern "C" DRAVELIN_API BOOL WINAPI VXDrawLeftPentagon(HDC hdc, int32_t x, int32_t y, COLORREF color) {
  const POINT p[5] = {P(x, y, -8), P(x, y, -3, -5), P(x, y, 9, -5), P(x, y, 9, 6), P(x, y, -3, 6)};
  return Pentagon(hdc, p, color);
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawRightPentagon(HDC hdc, int32_t x, int32_t y, COLORREF color) {
  const POINT p[5] = {P(x, y, 8), P(x, y, 1, 6), P(x, y, -9, 6), P(x, y, -9, -5), P(x, y, 1, -6)};
  return Pentagon(hdc, p, color);
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawTopPentagon(HDC hdc, int32_t x, int32_t y, COLORREF color) {
  const POINT p[5] = {P(x, y, 0, -9), P(x, y, 6, -3), P(x, y, 6, 8), P(x, y, -5, 8), P(x, y, -5, -3)};
  return Pentagon(hdc, p, color);
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawBottomPentagon(HDC hdc, int32_t x, int32_t y, COLORREF color) {
  const POINT p[5] = {P(x, y, 0, 9), P(x, y, -5, 3), P(x, y, -5, -6), P(x, y, 6, -6), P(x, y, 6, 3)};
  return Pentagon(hdc, p, color);
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawDefineText(HDC hdc, int16_t height, const wchar_t* face, int32_t bkMode,
                                                     const wchar_t* text, int32_t length, int32_t x, int32_t y) {
  if (!DcIsValid(hdc)) return FALSE;
  // Default precisions and quality (all 0), ANSI characters, swiss family.
  const LOGFONTW lf = CFont::MakeLogFont(height, face, ANSI_CHARSET);
  // The same few labels on every frame: their font is made once.
  HFONT font = GdiSharedFont(&lf);
  if (font == nullptr) font = CreateFontIndirectW(&lf);
  Selected selected(hdc, font);
  int oldMode = SetBkMode(hdc, bkMode);
  // Never read past the string's terminator, whatever length the caller gives.
  if (text != nullptr && length > 0) {
    int n = 0;
    while (n < length && text[n] != L'\0') ++n;
    if (n > 0) TextOutW(hdc, x, y, text, n);
  }
  if (oldMode != 0) SetBkMode(hdc, oldMode);
  return selected.Release();
}

extern "C" DRAVELIN_API int32_t WINAPI UserRound(double x) { return RoundHalfAway(x); }
