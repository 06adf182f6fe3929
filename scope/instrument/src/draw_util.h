// Drawing helpers shared by the product's renderers (not installed).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <platform/gdi/cdc.h>

namespace product_draw {

// UTF-8 to the wide text of the text calls; invalid bytes become U+FFFD.
std::wstring Widen(const std::string& utf8);

// A black scratch picture to draw a trace into, then composed onto a target
// with black as the transparent colour.
class Scratch {
 public:
  Scratch(CDC* compatible, int width, int height);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  bool ok() const { return m_ok; }
  CDC& dc() { return m_dc; }
  // A solid 1-pixel polyline (vectors) or one pixel per point (dots).
  void Points(const std::vector<POINT>& points, COLORREF color, bool vectors);
  void ComposeOnto(CDC* dest, int x, int y);

 private:
  CDC m_dc;
  CBitmap m_bitmap;
  HGDIOBJ m_old = nullptr;
  int m_width;
  int m_height;
  bool m_ok = false;
};

// The points (relative to (x, y)) straight onto the target, clipped to the
// w x h rectangle at (x, y): the same pixels as drawing them into a black
// w x h picture and composing it with black transparent, without the
// picture's fill and copy.
void DrawPointsClipped(CDC* dc, int x, int y, int w, int h, const std::vector<POINT>& points, COLORREF color,
                       bool vectors);

// Scratch sides are limited to this many pixels.
inline constexpr int kMaxScratchSide = 1 << 15;

// Clamps to -1e8..1e8, NaN giving 0 (trace coordinates).
int64_t ClampCoordinate(double v);
int64_t ClampCoordinate(int64_t v);

}  // namespace product_draw
