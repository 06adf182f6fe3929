/*
 * Holds the GDI drawing helpers used by the renderers. Scratch owns a memory DC with a black
 * bitmap selected into it. A trace is drawn into it as a polyline or as dots, then composed onto a
 * target with black as the transparent colour. DrawPointsClipped draws the same points straight
 * onto a target inside a saved and clipped DC state. ClampCoordinate bounds trace coordinates to
 * plus or minus 1e8.
 */
#include "draw_util.h"

#include <cmath>

#include <platform/gdi/gdi_bits.h>
#include <scope/model/gdiops/gdiops.h>

namespace product_draw {

namespace {
constexpr int64_t kLimit = 100000000;
}

std::wstring Widen(const std::string& utf8) { return GdiWidenUtf8(utf8); }

// Any failed step returns with m_ok still false, so Points and ComposeOnto then do nothing. Sides
// outside 1..kMaxScratchSide are refused before any GDI object is made.
Scratch::Scratch(CDC* compatible, int width, int height) : m_width(width), m_height(height) {
  if (width < 1 || height < 1 || width > kMaxScratchSide || height > kMaxScratchSide) return;
  if (!m_dc.CreateCompatibleDC(compatible)) return;
  if (!m_bitmap.CreateCompatibleBitmap(compatible, width, height)) return;
  // m_old keeps the DC's first bitmap so that the destructor can select it back before the member
  // bitmap is destroyed.
  m_old = m_dc.SelectObject(m_bitmap.GetSafeHandle());
  if (m_old == nullptr) return;
  ::BitBlt(m_dc, 0, 0, width, height, nullptr, 0, 0, BLACKNESS);
  m_ok = true;
}

Scratch::~Scratch() {
  if (m_old != nullptr) m_dc.SelectObject(m_old);
}

void Scratch::Points(const std::vector<POINT>& points, COLORREF color, bool vectors) {
  if (!m_ok || points.empty()) return;
  if (vectors) {
    CPen pen(PS_SOLID, 1, color);
    HGDIOBJ old = m_dc.SelectObject(pen.GetSafeHandle());
    m_dc.Polyline(points.data(), static_cast<int>(points.size()));
    m_dc.SelectObject(old);
  } else {
    for (const POINT& p : points) m_dc.SetPixelV(p.x, p.y, color);
  }
}

void Scratch::ComposeOnto(CDC* dest, int x, int y) {
  if (!m_ok || dest == nullptr) return;
  TransparentStretchBlt(dest->GetSafeHdc(), x, y, m_width, m_height, m_dc.GetSafeHdc(), m_width, m_height);
}

void DrawPointsClipped(CDC* dc, int x, int y, int w, int h, const std::vector<POINT>& points, COLORREF color,
                       bool vectors) {
  if (points.empty() || w < 1 || h < 1) return;
  const HDC hdc = dc->GetSafeHdc();
  // SaveDC and RestoreDC undo the clip rectangle and the pen and ROP changes together. A zero
  // return means nothing was saved, so nothing is drawn.
  const int saved = ::SaveDC(hdc);
  if (saved == 0) return;
  ::IntersectClipRect(hdc, x, y, x + w, y + h);
  // The points are relative to (x, y), so a shifted copy is drawn and the caller's vector is left
  // unchanged.
  std::vector<POINT> moved(points);
  for (POINT& p : moved) {
    p.x += x;
    p.y += y;
  }
  if (vectors) {
    CPen pen(PS_SOLID, 1, color);
    HGDIOBJ old = dc->SelectObject(pen.GetSafeHandle());
    const int rop = dc->SetROP2(R2_COPYPEN);
    dc->Polyline(moved.data(), static_cast<int>(moved.size()));
    dc->SetROP2(rop);
    dc->SelectObject(old);
  } else {
    for (const POINT& p : moved) dc->SetPixelV(p.x, p.y, color);
  }
  ::RestoreDC(hdc, saved);
}

int64_t ClampCoordinate(double v) {
  if (std::isnan(v)) return 0;
  if (v < -static_cast<double>(kLimit)) return -kLimit;
  if (v > static_cast<double>(kLimit)) return kLimit;
  return static_cast<int64_t>(v);
}

int64_t ClampCoordinate(int64_t v) { return v < -kLimit ? -kLimit : (v > kLimit ? kLimit : v); }

}  // namespace product_draw
