/*
 * Implements the grids: the base class keeps its rectangle behind a lock and range-checks
 * divisions, while CGridDSO snaps each axis to a whole multiple of five steps per division before
 * storing it. That snapping lets DrawGraticule divide the span by the step count with no
 * remainder. DrawGraticule selects a temporary solid pen and puts the previous one back before
 * deleting it.
 */
#include "common/screen/grid.h"

CGrid::CGrid(COLORREF color, int xDivisions, int yDivisions) {
  m_color.store(color);
  // Out-of-range divisions are refused here, so such a grid keeps the zero divisions its atomics
  // start with and draws no steps.
  SetDivisions(xDivisions, yDivisions);
}

void CGrid::Draw(CDC*) {}

void CGrid::SetRect(RECT& rect) { StoreRect(rect); }

RECT CGrid::GetRect() const {
  std::lock_guard<std::mutex> lock(m_rectLock);
  return m_rect;
}

void CGrid::StoreRect(const RECT& rect) {
  std::lock_guard<std::mutex> lock(m_rectLock);
  m_rect = rect;
}

bool CGrid::SetDivisions(int xDivisions, int yDivisions) {
  if (xDivisions < 0 || yDivisions < 0 || xDivisions > kMaxDivisions || yDivisions > kMaxDivisions) return false;
  m_nXDivisions.store(xDivisions);
  m_nYDivisions.store(yDivisions);
  return true;
}

namespace {

// Snaps [lo, hi) to a multiple of `unit` pixels, centred.
void SnapSpan(LONG& lo, LONG& hi, int unit) {
  // An inverted span, e.g. lo 40 and hi 20, becomes 30..30 before any snapping.
  if (hi < lo) {
    // Narrower than nothing: collapse at the middle.
    LONG mid = static_cast<LONG>((static_cast<int64_t>(lo) + hi) / 2);
    lo = hi = mid;
  }
  // Zero divisions give a unit of 0, which leaves the span as it is and avoids dividing by zero.
  if (unit <= 0) return;
  // Example: lo 15, hi 778, unit 50 gives a span of 763 and d = 13, so lo becomes 21 and hi
  // becomes 771, a span of 750.
  int64_t d = (static_cast<int64_t>(hi) - lo) % unit;
  if (d != 0) {
    lo = static_cast<LONG>(lo + d / 2);
    hi = static_cast<LONG>(hi - (d - d / 2));
  }
}

}  // namespace

void CGridDSO::SetRect(RECT& rect) {
  SnapSpan(rect.left, rect.right, 5 * GetXDivisions());
  SnapSpan(rect.top, rect.bottom, 5 * GetYDivisions());
  StoreRect(rect);
}

void CGridDSO::Draw(CDC* dc) {
  RECT r = GetRect();
  CBrush black(RGB(0, 0, 0));
  dc->FillRect(&r, &black);
  DrawGraticule(dc->GetSafeHdc(), r.left, r.top, r.right, r.bottom, GetColor(), GetColor(), GetXDivisions(),
                GetYDivisions());
}

void CGridDSO::DrawLines(CDC* dc) {
  const RECT r = GetRect();
  DrawGraticule(dc->GetSafeHdc(), r.left, r.top, r.right, r.bottom, GetColor(), GetColor(), GetXDivisions(),
                GetYDivisions());
}

void DrawGraticule(HDC hdc, int left, int top, int right, int bottom, COLORREF lineColor, COLORREF dotColor,
                   int xDivisions, int yDivisions) {
  HPEN pen = CreatePen(PS_SOLID, 1, lineColor);
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  auto line = [hdc](int x0, int y0, int x1, int y1) {
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
  };

  const int nx = xDivisions > 0 ? 5 * xDivisions : 0;
  const int ny = yDivisions > 0 ? 5 * yDivisions : 0;
  // After snapping, the division is exact; a span of 750 over 50 minor steps gives sx = 15.
  const int sx = nx > 0 ? (right - left) / nx : 0;
  const int sy = ny > 0 ? (bottom - top) / ny : 0;
  const int yc = ny > 0 ? top + sy * (ny / 2) : top;
  int xc = left + sx * (nx / 2);

  // Vertical pass: one step per minor tick along x.
  int x = left;
  for (int i = 1; i <= nx - 1; ++i) {
    x += sx;
    // The centre step draws a full-height line, and xc is its x position for the horizontal pass's
    // centre ticks.
    if (i == nx / 2) {
      line(x, top, x, bottom);
      xc = x;
    } else if (i % 5 != 0) {
      line(x, top, x, top + 3);
      line(x, bottom, x, bottom - 3);
    } else {
      line(x, top, x, top + 5);
      line(x, bottom, x, bottom - 5);
      if (yDivisions != 0)
        for (int k = 1; k <= ny - 1; ++k) SetPixelV(hdc, x, top + k * sy, dotColor);
    }
    // Every step, the centre one included, gets a 3-pixel tick above and below the horizontal
    // centre line.
    line(x, yc, x, yc + 3);
    line(x, yc, x, yc - 3);
  }

  // Horizontal pass: the same along y.
  int y = top;
  for (int j = 1; j <= ny - 1; ++j) {
    y += sy;
    if (j == ny / 2) {
      line(left, y, right, y);
    } else if (j % 5 != 0) {
      line(left, y, left + 3, y);
      line(right, y, right - 3, y);
    } else {
      line(left, y, left + 5, y);
      line(right, y, right - 5, y);
      if (xDivisions != 0)
        for (int k = 1; k <= nx - 1; ++k) SetPixelV(hdc, left + k * sx, y, dotColor);
    }
    line(xc, y, xc + 3, y);
    line(xc, y, xc - 3, y);
  }

  // Frame.
  MoveToEx(hdc, left, top, nullptr);
  LineTo(hdc, right, top);
  LineTo(hdc, right, bottom);
  LineTo(hdc, left, bottom);
  LineTo(hdc, left, top);

  SelectObject(hdc, oldPen);
  DeleteObject(pen);
}
