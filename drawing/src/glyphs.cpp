// Cursor and measurement lines, trigger and acquisition icons, and the
// protocol decoder bus.
#include <algorithm>
#include <vector>

#include "draw_common.h"

namespace dravelin {
namespace {

constexpr COLORREF kCursorColor = 0xFFC800;

// Validates the context, then draws the N points as one open polyline with a 1-pixel solid pen.
// The result is that of deleting the pen, and FALSE if the pen never got selected.
template <size_t N>
BOOL PolylineIcon(HDC hdc, COLORREF color, const POINT (&points)[N]) {
  if (!DcIsValid(hdc)) return FALSE;
  ScopedPen pen(hdc, PS_SOLID, color);
  Polyline(hdc, points, static_cast<int>(N));
  return pen.Release();
}

}  // namespace
}  // namespace dravelin

using namespace dravelin;

extern "C" DRAVELIN_API BOOL WINAPI VXDrawCursorLine(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                     int32_t x1, int32_t y1, int32_t x2, int32_t y2, int16_t type) {
  // Types 0 and 2 return the type value itself before any check, so 0 gives FALSE and 2 a nonzero
  // result, even for an invalid context.
  if (type == 0 || type == 2) return type;
  if (!DcIsValid(hdc)) return FALSE;
  // Limit lets left/top win when the rectangle is inverted, so both points land inside it or on
  // its first edge.
  x1 = Limit(x1, left, right);
  x2 = Limit(x2, left, right);
  y1 = Limit(y1, top, bottom);
  y2 = Limit(y2, top, bottom);
  ScopedPen solid(hdc, PS_SOLID, kCursorColor);
  // Not wrapped in a scope: it is selected only inside the block below, and deleted explicitly at
  // the end.
  HPEN dotted = CreatePen(PS_DOT, 1, kCursorColor);
  // Type 1 draws both lines, 4 only horizontal, 3 only vertical; any other type draws nothing but
  // still returns the deletion result.
  const bool horizontal = type == 1 || type == 4;
  const bool vertical = type == 1 || type == 3;
  if (horizontal || vertical) {
    // The second cursor (x2, y2) is drawn dotted. The solid pen is then selected back before the
    // first cursor (x1, y1) is drawn.
    HGDIOBJ previous = SelectObject(hdc, dotted);
    if (horizontal) Line(hdc, int64_t{left} + 1, y2, right, y2);
    if (vertical) Line(hdc, x2, int64_t{top} + 1, x2, bottom);
    if (previous != nullptr) SelectObject(hdc, previous);
    if (horizontal) Line(hdc, int64_t{left} + 1, y1, right, y1);
    if (vertical) Line(hdc, x1, int64_t{top} + 1, x1, bottom);
  }
  solid.Release();
  // The solid pen's release result is discarded; only the dotted pen's deletion decides the return
  // value.
  return DeleteObject(dotted);
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawCursorTraceLine(HDC hdc, int32_t left, int32_t top, int32_t right,
                                                          int32_t bottom, int32_t x, int32_t y) {
  if (!DcIsValid(hdc)) return FALSE;
  x = Limit(x, left, right);
  y = Limit(y, top, bottom);
  // Offsets are clamped back into the rectangle, so the marker is cut at the edges; with x = left
  // + 3, both xm10 and xm5 become left.
  auto col = [&](int64_t v) { return Limit(Sat32(v), left, right); };
  auto row = [&](int64_t v) { return Limit(Sat32(v), top, bottom); };
  const int32_t xm10 = col(int64_t{x} - 10), xm5 = col(int64_t{x} - 5), xp5 = col(int64_t{x} + 5),
                xp10 = col(int64_t{x} + 10);
  const int32_t ym5 = row(int64_t{y} - 5), yp5 = row(int64_t{y} + 5);
  ScopedPen pen(hdc, PS_SOLID, kCursorColor);
  // The vertical hairline runs from the square's edges out to the top and bottom, leaving the
  // square's interior open.
  Line(hdc, x, ym5, x, top);
  Line(hdc, x, yp5, x, bottom);
  const POINT square[5] = {{xm5, ym5}, {xp5, ym5}, {xp5, yp5}, {xm5, yp5}, {xm5, ym5}};
  Polyline(hdc, square, 5);
  Line(hdc, xm5, y, xm10, y);
  Line(hdc, xp5, y, xp10, y);
  return pen.Release();
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawMeasLine(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                   int32_t x, int32_t y, int16_t white) {
  if (!DcIsValid(hdc)) return FALSE;
  const COLORREF color = white == 1 ? 0xFFFFFF : 0x0000FF;
  x = Limit(x, left, right);
  y = Limit(y, top, bottom);
  {
    // Scoped so the pen is released before the regions are filled.
    ScopedPen pen(hdc, PS_DASHDOTDOT, color);
    Line(hdc, x, y, x, bottom);
  }
  // The upper triangle has its apex at (x, top) and its base 8 pixels above top, from x-7 to x+8,
  // outside the rectangle.
  const POINT above[3] = {P(x, top, -7, -8), P(x, top, 8, -8), P(x, top)};
  // The lower triangle's base is cut to left..right; its apex sits 5 pixels above bottom.
  const POINT below[3] = {
      {std::max(Add(x, -4), left), bottom}, {std::min(Add(x, 5), right), bottom}, P(x, bottom, 0, -5)};
  Owned brush(CreateSolidBrush(color));
  Owned first(CreatePolygonRgn(above, 3, ALTERNATE));
  FillRgn(hdc, static_cast<HRGN>(first.get()), static_cast<HBRUSH>(brush.get()));
  // Each region is deleted right after its fill; the result is that of deleting the brush.
  first.Release();
  Owned second(CreatePolygonRgn(below, 3, ALTERNATE));
  FillRgn(hdc, static_cast<HRGN>(second.get()), static_cast<HBRUSH>(brush.get()));
  second.Release();
  return brush.Release();
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawLevel(HDC hdc, int32_t x, int32_t y, COLORREF color, int16_t up) {
  // Any value other than 1 draws the mirrored step; the right end reaches x+11 in both shapes.
  if (up == 1) {
    const POINT p[6] = {P(x, y, -10, 5), P(x, y, -5, 5), P(x, y, -5, -5),
                        P(x, y, 5, -5),  P(x, y, 5, 5),  P(x, y, 11, 5)};
    return PolylineIcon(hdc, color, p);
  }
  const POINT p[6] = {P(x, y, -10, -5), P(x, y, -5, -5), P(x, y, -5, 5),
                      P(x, y, 5, 5),    P(x, y, 5, -5),  P(x, y, 11, -5)};
  return PolylineIcon(hdc, color, p);
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawPulseWidth(HDC hdc, int32_t x, int32_t y, COLORREF color, int16_t positive) {
  if (positive == 1) {
    const POINT p[6] = {P(x, y, -7, 8), P(x, y, -3, 8), P(x, y, -3, -6), P(x, y, 3, -6), P(x, y, 3, 8), P(x, y, 8, 8)};
    return PolylineIcon(hdc, color, p);
  }
  const POINT p[6] = {P(x, y, -7, -6), P(x, y, -3, -6), P(x, y, -3, 8), P(x, y, 3, 8), P(x, y, 3, -6), P(x, y, 8, -6)};
  return PolylineIcon(hdc, color, p);
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawEdgeSlope(HDC hdc, int32_t x, int32_t y, COLORREF color, int16_t falling) {
  if (!DcIsValid(hdc)) return FALSE;
  {
    ScopedPen pen(hdc, PS_SOLID, color);
    if (falling != 0) {
      const POINT p[4] = {P(x, y, -5, -8), P(x, y, 0, -8), P(x, y, 0, 8), P(x, y, 5, 8)};
      Polyline(hdc, p, 4);
    } else {
      const POINT p[4] = {P(x, y, -5, 8), P(x, y, 0, 8), P(x, y, 0, -8), P(x, y, 5, -8)};
      Polyline(hdc, p, 4);
    }
  }
  // The stroke's pen is already released here. The filled arrow points down for falling and up
  // otherwise, and the result is that of deleting the region.
  if (falling != 0) {
    const POINT arrow[3] = {P(x, y, 0, 3), P(x, y, -3, -1), P(x, y, 4, -1)};
    return FillPolygonRegion(hdc, arrow, 3, color);
  }
  const POINT arrow[3] = {P(x, y, 0, -3), P(x, y, -4, 2), P(x, y, 4, 2)};
  return FillPolygonRegion(hdc, arrow, 3, color);
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawCouplingImage(HDC hdc, int32_t x, int32_t y, COLORREF color, int16_t kind) {
  if (!DcIsValid(hdc)) return FALSE;
  ScopedPen pen(hdc, PS_SOLID, color);
  // Kind 0 draws four pixels 3 apart above a line; kind 1 a zigzag polyline; any other kind draws
  // a line with a stem rising from x+5 and a shorter line below.
  if (kind == 0) {
    for (int i = 0; i < 4; ++i) SetPixel(hdc, Add(x, 3 * i), y, color);
    Line(hdc, x, int64_t{y} + 4, int64_t{x} + 10, int64_t{y} + 4);
  } else if (kind == 1) {
    const POINT p[8] = {P(x, y, 0, 2), P(x, y),       P(x, y, 2, -2), P(x, y, 4),
                        P(x, y, 4, 2), P(x, y, 6, 4), P(x, y, 8, 2),  P(x, y, 8, -1)};
    Polyline(hdc, p, 8);
  } else {
    const int64_t X = x, Y = y;
    Line(hdc, X, Y + 1, X + 11, Y + 1);
    Line(hdc, X + 5, Y + 1, X + 5, Y - 4);
    Line(hdc, X + 2, Y + 4, X + 9, Y + 4);
  }
  return pen.Release();
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawAcquireMode(HDC hdc, int32_t x, int32_t y, COLORREF color, int16_t mode) {
  if (!DcIsValid(hdc)) return FALSE;
  ScopedPen pen(hdc, PS_SOLID, color);
  // Mode 3 is a clean pulse 15 high; modes 0 and 1 a noisy one; other modes draw nothing and
  // return the pen's deletion result.
  if (mode == 3) {
    const POINT p[6] = {P(x, y), P(x, y, 8), P(x, y, 8, -15), P(x, y, 16, -15), P(x, y, 16), P(x, y, 30)};
    Polyline(hdc, p, 6);
  } else if (mode == 0 || mode == 1) {
    // A pulse with one pixel of noise toggling on every column.
    std::vector<POINT> p{P(x, y)};
    int t = 0;
    for (int i = 1; i <= 29; ++i) {
      // t alternates each column: i=1 gives y-1, i=8 gives y, then a rise to y-16. Inside the
      // pulse, i=9 gives y-15 and i=16 gives y-16 before the fall.
      t ^= 1;
      if (i < 9 || i > 16) {
        p.push_back(P(x, y, i, -t));
        if (i == 8) {
          p.push_back(P(x, y, 8, -16));
          t = 1;
        }
      } else {
        p.push_back(P(x, y, i, -(t + 15)));
        if (i == 16) {
          p.push_back(P(x, y, 16));
          t = 0;
        }
      }
    }
    Polyline(hdc, p.data(), static_cast<int>(p.size()));
    // Mode 1 adds a vertical mark at column x+23.
    if (mode == 1) Line(hdc, int64_t{x} + 23, int64_t{y} - 1, int64_t{x} + 23, int64_t{y} - 10);
  }
  return pen.Release();
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawDecode(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                 const VXDecodeItem* items, uint16_t itemCount, COLORREF color,
                                                 uint32_t sampleCount, uint32_t window, int64_t position,
                                                 uint16_t level, uint16_t /*ignored*/) {
  if (!DcIsValid(hdc)) return FALSE;
  if (right < left || bottom < top) return FALSE;
  // An empty record or window has no samples to place.
  if (sampleCount == 0 || window == 0) return FALSE;
  // The window is centred on position: with 1000 samples, window 100 and position 500, first is
  // 450 and last is 549. With position 20, first clamps to 0 and last to 69.
  const int64_t half = window / 2;
  const int64_t last0 = static_cast<int64_t>(sampleCount) - 1;
  // Saturating: positions far outside the record clamp to its ends.
  const int64_t first = position < INT64_MIN + half ? 0 : Clamp64(position - half, 0, last0);
  const int64_t rest = static_cast<int64_t>(window) - half;
  const int64_t last = position > INT64_MAX - rest ? last0 : Clamp64(position + rest - 1, 0, last0);
  // A window that clamps to a single sample draws nothing.
  if (first == last) return FALSE;
  // Pixels per sample over the inclusive width: left 0, right 499 and window 100 give 5.
  const double dx = (static_cast<double>(right) - left + 1) / window;
  // Level 255 maps to top; level 0 maps to top plus the full inclusive height, one row below
  // bottom.
  const int64_t yc64 = top + ((255 - static_cast<int64_t>(level)) * (static_cast<int64_t>(bottom) - top + 1)) / 255;
  const int32_t yc = Sat32(yc64);
  const int32_t cellTop = Sat32(yc64 - 10), cellBottom = Sat32(yc64 + 10);
  // x0 equals left unless the window is clamped; position 20 with half 50 gives first 0 and x0 =
  // left + 30*dx.
  const double x0 = left + (static_cast<double>(first) - static_cast<double>(position) + half) * dx;
  constexpr int32_t h = 20;

  ScopedPen pen(hdc, PS_SOLID, color);
  int32_t busFrom = left;
  for (uint16_t i = 0; items != nullptr && i < itemCount; ++i) {
    const VXDecodeItem& item = items[i];
    // Only items strictly inside (first, last) are drawn; items touching the window's ends are
    // skipped entirely.
    if (!(item.first > first && item.last < last)) continue;
    const int32_t x1 = TruncSat(x0 + (static_cast<double>(item.first) - first) * dx);
    const int32_t x2 = TruncSat(x0 + (static_cast<double>(item.last) - first) * dx);
    // An item 10 pixels wide or less becomes a single vertical tick at its middle, with no text.
    if (h / 2 >= static_cast<int64_t>(x2) - x1) {
      const int32_t mid = Sat32((static_cast<int64_t>(x1) + x2) / 2);
      Line(hdc, mid, cellTop, mid, cellBottom);
    } else {
      // The hexagon's corners are inset by 5 pixels, and its side points sit at the centre row, 10
      // below cellTop.
      const POINT hex[7] = {P(x1, cellTop, h / 4),     P(x1, cellTop, 0, h / 2), P(x1, cellBottom, h / 4),
                            P(x2, cellBottom, -h / 4), P(x2, cellTop, 0, h / 2), P(x2, cellTop, -h / 4),
                            P(x1, cellTop, h / 4)};
      Polyline(hdc, hex, 7);
      // Bit 0 picks 0x0000FF for erroneous items; others use 0xFFFFFF.
      SetTextColor(hdc, (item.flags & 1) != 0 ? 0x0000FF : 0xFFFFFF);
      const wchar_t text[1] = {static_cast<wchar_t>(item.character & 0xFF)};
      RECT cell{x1, cellTop, x2, cellBottom};
      DrawTextW(hdc, text, 1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // Bus segments join items in array order, from the previous item's end to this one's start.
    Line(hdc, busFrom, yc, x1, yc);
    busFrom = x2;
  }
  Line(hdc, busFrom, yc, right, yc);
  // Text colour is left black, not restored to the caller's value.
  SetTextColor(hdc, 0x000000);
  return pen.Release();
}
