// Graticules, their frames and the logic-lane rasters.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "draw_common.h"

namespace dravelin {
namespace {

void FillSolid(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color) {
  Owned brush(CreateSolidBrush(color));
  RECT rc{left, top, right, bottom};
  FillRect(hdc, &rc, static_cast<HBRUSH>(brush.get()));
}

// Bump edge on the top and left, etched edge on the bottom and right.
BOOL Frame3D(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  RECT a{left, top, right, bottom};
  DrawEdge(hdc, &a, EDGE_BUMP, BF_TOPLEFT);
  RECT b{left, top, right, bottom};
  return DrawEdge(hdc, &b, EDGE_ETCHED, BF_BOTTOMRIGHT);
}

// The closed outline one pixel outside on the left and top, two on the right
// and bottom.
BOOL PrintOutline(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color) {
  ScopedPen pen(hdc, PS_SOLID, color);
  const int32_t l = Add(left, -1), t = Add(top, -1), r = Add(right, 2), b = Add(bottom, 2);
  const POINT p[5] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
  Polyline(hdc, p, 5);
  return pen.Release();
}

// Running positions trunc(start + k * step) for k = 1 .. n-1, accumulated,
// without consecutive repeats (a repeat would set the same pixels again).
std::vector<int32_t> DistinctSteps(int32_t start, double step, int n) {
  std::vector<int32_t> out;
  double acc = start;
  for (int k = 1; k < n; ++k) {
    acc += step;
    int32_t v = TruncSat(acc);
    if (out.empty() || out.back() != v) out.push_back(v);
  }
  return out;
}

// Division lines, ticks and dots of the screen and print graticules.  Many
// divisions on a narrow area put several steps on one pixel; drawing the same
// kind of stroke twice at a pixel changes nothing, so each kind is drawn once
// per pixel column (row), which bounds the work by the area's size.
void DivisionLines(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, unsigned hdivs, unsigned vdivs,
                   COLORREF grey, bool dots, bool capTicks) {
  // Without divisions the steps would be infinite: there is nothing to draw.
  if (hdivs == 0 || vdivs == 0) return;
  const int nx = 5 * static_cast<int>(hdivs);
  const int ny = 5 * static_cast<int>(vdivs);
  const double dx = (static_cast<double>(right) - left) / nx;
  const double dy = (static_cast<double>(bottom) - top) / ny;
  int32_t minor = TruncSat(dx / 3);
  int32_t major = TruncSat(dx / 2);
  if (capTicks) {
    if (minor > 5) minor = 5;
    if (major > 8) major = 8;
  }
  double acc = top;
  for (int k = 0; k < ny / 2; ++k) acc += dy;
  const int32_t centreRow = TruncSat(acc);

  ScopedPen pen(hdc, PS_SOLID, grey);
  const std::vector<int32_t> dotRows = dots ? DistinctSteps(top, dy, ny) : std::vector<int32_t>{};
  const std::vector<int32_t> dotCols = dots ? DistinctSteps(left, dx, nx) : std::vector<int32_t>{};

  enum : unsigned { kCentre = 1, kMajor = 2, kMinor = 4, kCross = 8 };

  // Columns.
  int32_t centreCol = left;
  {
    double run = left;
    int32_t lastX = 0;
    unsigned drawn = 0;
    for (int j = 1; j < nx; ++j) {
      run += dx;
      const int32_t x = TruncSat(run);
      if (j == 1 || x != lastX) {
        lastX = x;
        drawn = 0;
      }
      const unsigned kind = j == nx / 2 ? kCentre : (j % 5 == 0 ? kMajor : kMinor);
      if (kind == kCentre) centreCol = x;
      if ((drawn & kind) == 0) {
        drawn |= kind;
        if (kind == kCentre) {
          Line(hdc, x, top, x, bottom);
        } else {
          const int32_t len = kind == kMajor ? major : minor;
          Line(hdc, x, top, x, Add(top, len));
          Line(hdc, x, bottom, x, Add(bottom, -len));
          if (kind == kMajor)
            for (int32_t row : dotRows) SetPixel(hdc, x, row, grey);
        }
      }
      if ((drawn & kCross) == 0) {
        drawn |= kCross;
        Line(hdc, x, centreRow, x, Add(centreRow, minor));
        Line(hdc, x, centreRow, x, Add(centreRow, -minor));
      }
    }
  }
  // Rows.
  {
    double run = top;
    int32_t lastY = 0;
    unsigned drawn = 0;
    for (int j = 1; j < ny; ++j) {
      run += dy;
      const int32_t y = TruncSat(run);
      if (j == 1 || y != lastY) {
        lastY = y;
        drawn = 0;
      }
      const unsigned kind = j == ny / 2 ? kCentre : (j % 5 == 0 ? kMajor : kMinor);
      if ((drawn & kind) == 0) {
        drawn |= kind;
        if (kind == kCentre) {
          Line(hdc, left, y, right, y);
        } else {
          const int32_t len = kind == kMajor ? major : minor;
          Line(hdc, left, y, Add(left, len), y);
          Line(hdc, right, y, Add(right, -len), y);
          if (kind == kMajor)
            for (int32_t col : dotCols) SetPixel(hdc, col, y, grey);
        }
      }
      if ((drawn & kCross) == 0) {
        drawn |= kCross;
        Line(hdc, centreCol, y, Add(centreCol, minor), y);
        Line(hdc, centreCol, y, Add(centreCol, -minor), y);
      }
    }
  }
  pen.Release();
}

BOOL ScreenGrid(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t hdivs, uint16_t vdivs,
                uint16_t grey, int16_t dots, bool fill) {
  if (!DcIsValid(hdc)) return FALSE;
  if (fill) FillSolid(hdc, left, top, right, bottom, RGB(0, 0, 0));
  DivisionLines(hdc, left, top, right, bottom, hdivs, vdivs, Grey(grey), dots == 1, true);
  return Frame3D(hdc, Add(left, -1), Add(top, -1), Add(right, 2), Add(bottom, 2));
}

// The level-aligned graticule: 100 steps across (10 divisions of 10 steps,
// whatever the caller's horizontal count), 255 steps down to match the trace
// levels.
void LevelAlignedLines(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, unsigned vdivs,
                       COLORREF dotColor, bool dots) {
  const double dx = (static_cast<double>(right) - left) / 100.0;
  const double dy = (static_cast<double>(bottom) - top) / 255.0;
  int32_t minor = RoundHalfAway(dx / 3);
  if (minor > 5) minor = 5;
  int32_t major = RoundHalfAway(dx / 2);
  if (major > 8) major = 8;
  // Rows of a vertical division.  No divisions, or so many that a division is
  // less than half a level high, leave only the fixed lines (the spacing would
  // be infinite or zero).
  const int32_t spacing = vdivs == 0 ? 0 : RoundHalfAway(255.0 / vdivs);
  const bool divisionRows = spacing >= 1;
  const int32_t centreRow = RoundHalfAway(127.5);

  auto X = [&](int j) { return RoundHalfAway(left + j * dx); };

  ScopedPen pen(hdc, PS_SOLID, RGB(200, 200, 200));
  for (int i = 0; i <= 255; ++i) {
    const int32_t y = RoundHalfAway(top + i * dy);
    if (i == 0) {
      for (int j = 0; j <= 100; ++j) {
        const int32_t x = X(j);
        if (j == 50)
          Line(hdc, x, top, x, bottom);
        else if (j % 10 == 0)
          Line(hdc, x, y, x, Add(y, major));
        else if (j % 2 == 0)
          Line(hdc, x, y, x, Add(y, minor));
      }
    } else if (i == 255) {
      for (int j = 0; j <= 100; ++j) {
        const int32_t x = X(j);
        if (j % 10 == 0)
          Line(hdc, x, y, x, Add(y, -major));
        else if (j % 2 == 0)
          Line(hdc, x, y, x, Add(y, -minor));
      }
    } else if (i == centreRow) {
      Line(hdc, left, y, right, y);
      for (int j = 0; j <= 100; j += 2) {
        const int32_t x = X(j);
        Line(hdc, x, Add(y, minor), x, Add(y, -(minor + 1)));
      }
    } else if (dots && divisionRows && i % spacing == 0) {
      for (int j = 0; j <= 100; j += 2) SetPixel(hdc, X(j), y, dotColor);
    }
  }
  if (divisionRows) {
    const int rows = 5 * static_cast<int>(vdivs);
    const double rowStep = spacing / 5.0 * dy;
    for (int j = 0; j <= 100; j += 10) {
      const int32_t x = X(j);
      for (int k = 0; k < rows; ++k) {
        const int32_t y = RoundHalfAway(top + k * rowStep);
        if (j == 0) {
          Line(hdc, x, y, int64_t{x} + (k % 5 == 0 ? major : minor), y);
        } else if (j == 50) {
          Line(hdc, Add(x, minor), y, Add(x, -(minor + 1)), y);
        } else if (j == 100) {
          Line(hdc, x, y, int64_t{x} - (k % 5 == 0 ? major : minor), y);
        } else if (dots) {
          SetPixel(hdc, x, y, dotColor);
        }
      }
    }
  }
  pen.Release();
}

// The logical span (x or y) that can reach the bitmap, widened by a few
// device pixels so that rounding in the mapping never drops a visible line.
// Loops over an area's extent start and stop inside it, so an enormous
// rectangle costs no more than the visible part.
struct Span {
  int64_t lo = INT64_MIN / 4, hi = INT64_MAX / 4;
};

Span VisibleSpan(HDC hdc, bool horizontal) {
  Span span;
  RECT box{};
  if (GetClipBox(hdc, &box) == ERROR) return span;
  POINT unit[2] = {{0, 0}, {1, 1}};
  DPtoLP(hdc, unit, 2);
  const int64_t perPixel = horizontal ? std::abs(static_cast<int64_t>(unit[1].x) - unit[0].x)
                                      : std::abs(static_cast<int64_t>(unit[1].y) - unit[0].y);
  const int64_t margin = 4 * perPixel + 4;
  const int64_t a = horizontal ? box.left : box.top;
  const int64_t b = horizontal ? box.right : box.bottom;
  span.lo = std::min(a, b) - margin;
  span.hi = std::max(a, b) + margin;
  return span;
}

// The first k >= k0 with start + step * k >= bound (step > 0).
int64_t FirstStepFrom(int64_t start, int64_t step, int64_t bound, int64_t k0) {
  if (start + step * k0 >= bound) return k0;
  return (bound - start + step - 1) / step;
}

}  // namespace
}  // namespace dravelin

using namespace dravelin;

extern "C" DRAVELIN_API BOOL WINAPI VXDrawGrid(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                               uint16_t hdivs, uint16_t vdivs, uint16_t grey, int16_t dots) {
  return ScreenGrid(hdc, left, top, right, bottom, hdivs, vdivs, grey, dots, true);
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawGridARB(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                  uint16_t hdivs, uint16_t vdivs, uint16_t grey, int16_t dots) {
  return ScreenGrid(hdc, left, top, right, bottom, hdivs, vdivs, grey, dots, false);
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawPrintGrid(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                    uint16_t hdivs, uint16_t vdivs, uint16_t grey, int16_t dots) {
  if (!DcIsValid(hdc)) return FALSE;
  FillSolid(hdc, left, top, right, bottom, RGB(255, 255, 255));
  DivisionLines(hdc, left, top, right, bottom, hdivs, vdivs, Grey(grey), dots == 1, false);
  return PrintOutline(hdc, left, top, right, bottom, Grey(grey));
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawGridNew(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                  uint16_t /*hdivs*/, uint16_t vdivs, uint16_t greyPercent,
                                                  int16_t dots) {
  if (!DcIsValid(hdc)) return FALSE;
  const unsigned percent = greyPercent > 100 ? 100u : greyPercent;
  FillSolid(hdc, left, top, right, bottom, RGB(0, 0, 0));
  LevelAlignedLines(hdc, left, top, right, bottom, vdivs, Grey(percent * 255 / 100), dots == 1);
  return Frame3D(hdc, Add(left, -1), Add(top, -1), Add(right, 2), Add(bottom, 2));
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawGridBorder(HDC hdc, int32_t left, int32_t top, int32_t right,
                                                     int32_t bottom) {
  if (!DcIsValid(hdc)) return FALSE;
  return Frame3D(hdc, left, top, Add(right, 1), Add(bottom, 1));
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawPrintGridBorder(HDC hdc, int32_t left, int32_t top, int32_t right,
                                                          int32_t bottom, uint8_t grey) {
  if (!DcIsValid(hdc)) return FALSE;
  return PrintOutline(hdc, left, top, right, bottom, Grey(grey));
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawGeneratorRect(HDC hdc, int32_t left, int32_t top, int32_t right,
                                                        int32_t bottom) {
  if (!DcIsValid(hdc)) return FALSE;
  FillSolid(hdc, left, top, right, bottom, RGB(0, 0, 0));
  return Frame3D(hdc, Add(left, -1), Add(top, -1), Add(right, 2), Add(bottom, 2));
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawGridLA(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                 uint16_t, uint16_t, uint16_t grey, uint16_t) {
  if (!DcIsValid(hdc)) return FALSE;
  const COLORREF color = Grey(grey);
  ScopedPen solid(hdc, PS_SOLID, color);
  HPEN dotted = CreatePen(PS_DOT, 1, color);
  const int oldMode = SetBkMode(hdc, TRANSPARENT);
  const int64_t c = static_cast<int64_t>(left) + (static_cast<int64_t>(right) - left) / 2;

  const Span visible = VisibleSpan(hdc, true);
  // Rightward loops stop at the right edge, leftward ones at the left edge.
  const int64_t hi = std::min<int64_t>(right, visible.hi);
  const int64_t lo = std::max<int64_t>(left, visible.lo);

  // Dotted time lines every 100 pixels from the centre outward.
  HGDIOBJ previous = SelectObject(hdc, dotted);
  for (int64_t x = c + 100 * FirstStepFrom(c, 100, visible.lo, 0); x <= hi; x += 100)
    Line(hdc, Sat32(x), Add(top, 15), Sat32(x), bottom);
  for (int64_t x = c - 100 * FirstStepFrom(-c, 100, -visible.hi, 1); x >= lo; x -= 100)
    Line(hdc, Sat32(x), Add(top, 15), Sat32(x), bottom);
  if (previous != nullptr) SelectObject(hdc, previous);
  DeleteObject(dotted);

  // Ticks every 20 pixels along the top, long every fifth; the centre tick is
  // drawn even on an area narrower than one step.
  auto tick = [&](int64_t x, int64_t k) {
    Line(hdc, Sat32(x), Add(top, 10), Sat32(x), k % 5 == 0 ? top : Add(top, 7));
  };
  tick(c, 0);
  for (int64_t k = FirstStepFrom(c, 20, visible.lo, 1); c + 20 * k <= hi; ++k) tick(c + 20 * k, k);
  for (int64_t n = FirstStepFrom(-c, 20, -visible.hi, 1); c - 20 * n >= lo; ++n) tick(c - 20 * n, n);
  if (oldMode != 0) SetBkMode(hdc, oldMode);
  return solid.Release();
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawGroupGridLA(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                      uint16_t, uint16_t, uint16_t grey, uint16_t) {
  if (!DcIsValid(hdc)) return FALSE;
  ScopedPen pen(hdc, PS_SOLID, Grey(grey));
  const Span visible = VisibleSpan(hdc, false);
  const int64_t last = std::min<int64_t>(bottom, visible.hi);
  for (int64_t y = top + 20 * FirstStepFrom(top, 20, visible.lo, 0); y <= last; y += 20)
    Line(hdc, left, Sat32(y), right, Sat32(y));
  return pen.Release();
}
