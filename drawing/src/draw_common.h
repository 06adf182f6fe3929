// Helpers shared by the drawing routines (internal to the library).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "dravelin/dravelin.h"

namespace dravelin {

// A device context the layer knows: every valid DC has a background mode.
inline bool DcIsValid(HDC hdc) { return hdc != nullptr && GetBkMode(hdc) != 0; }

// Truncation toward zero that saturates at the 32-bit range; NaN gives 0.
inline int32_t TruncSat(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Rounding half away from zero (the library's UserRound rule).
inline int32_t RoundHalfAway(double x) {
  if (std::isnan(x)) return 0;
  return x >= 0.0 ? TruncSat(std::trunc(x + 0.5)) : TruncSat(std::trunc(x - 0.5));
}

inline int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// 64-bit to int, saturating (coordinates computed from wide arithmetic).
inline int32_t Sat32(int64_t v) {
  return static_cast<int32_t>(Clamp64(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// a + d, saturating at the 32-bit range (offsets from caller coordinates).
inline int32_t Add(int64_t a, int64_t d) { return Sat32(a + d); }

// The point (x + dx, y + dy), saturating.
inline POINT P(int64_t x, int64_t y, int64_t dx = 0, int64_t dy = 0) { return POINT{Add(x, dx), Add(y, dy)}; }

// Clamps to lo..hi, lo winning when the range is empty (as min(max()) does).
inline int32_t Limit(int32_t v, int32_t lo, int32_t hi) {
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return v;
}

inline COLORREF Grey(unsigned level) {
  BYTE g = static_cast<BYTE>(level > 255 ? 255 : level);
  return RGB(g, g, g);
}

// An object of the library's own, selected into the caller's DC.  Release()
// selects the caller's object back and deletes ours; its result is that of
// the deletion, FALSE when the object never made it into the DC.
class Selected {
 public:
  Selected(HDC hdc, HGDIOBJ object) : hdc_(hdc), object_(object) {
    if (object_ != nullptr) old_ = SelectObject(hdc_, object_);
  }
  ~Selected() { Release(); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

  BOOL Release() {
    if (object_ == nullptr) return FALSE;
    if (old_ != nullptr) SelectObject(hdc_, old_);
    BOOL deleted = DeleteObject(object_);
    object_ = nullptr;
    bool wasSelected = old_ != nullptr;
    old_ = nullptr;
    return wasSelected ? deleted : FALSE;
  }

 private:
  HDC hdc_;
  HGDIOBJ object_;
  HGDIOBJ old_ = nullptr;
};

// A solid pen selected for the duration of a drawing.
class ScopedPen : public Selected {
 public:
  ScopedPen(HDC hdc, int style, COLORREF color) : Selected(hdc, CreatePen(style, 1, color)) {}
};

// An owned GDI object that is never selected (brushes for FillRgn/FillRect,
// regions).
class Owned {
 public:
  explicit Owned(HGDIOBJ object) : object_(object) {}
  ~Owned() { Release(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  HGDIOBJ get() const { return object_; }
  BOOL Release() {
    if (object_ == nullptr) return FALSE;
    BOOL r = DeleteObject(object_);
    object_ = nullptr;
    return r;
  }

 private:
  HGDIOBJ object_;
};

// A line from (x1, y1) to (x2, y2); coordinates beyond 32 bits saturate.
inline void Line(HDC hdc, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  MoveToEx(hdc, Sat32(x1), Sat32(y1), nullptr);
  LineTo(hdc, Sat32(x2), Sat32(y2));
}

// Fills a polygon region of n points (alternate fill) in the colour, without
// outline.  The result is that of deleting the region.
BOOL FillPolygonRegion(HDC hdc, const POINT* points, int n, COLORREF color);

}  // namespace dravelin
