// Shared set-up for the model tests: a screen with its grids, a horizontal
// with the instrument's 33 timebases, and bitmap helpers.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <platform/gdi/cdc.h>
#include <platform/gdi/gdi_bits.h>
#include <testsupport/pixel_dc.h>

#include "common/screen/screen.h"
#include "scope/model/core/display_type.h"
#include "scope/model/core/horizontal.h"

namespace model_test {

// Restores the process-wide display type after a test.
struct DisplayTypeScope {
  explicit DisplayTypeScope(int type) : old(GetDisplayType()) { SetDisplayType(type); }
  ~DisplayTypeScope() { SetDisplayType(old); }
  int old;
};

// 2 ns .. 100 s per division in 1-2-5 steps (index 8 = 1 us, 17 = 1 ms).
inline void FillTimebases(CHorizontal& h) {
  static const char* const kTexts[] = {
      "2.00ns", "5.00ns", "10.0ns", "20.0ns", "50.0ns", "100ns", "200ns",  "500ns",  "1.00us", "2.00us", "5.00us",
      "10.0us", "20.0us", "50.0us", "100us",  "200us",  "500us", "1.00ms", "2.00ms", "5.00ms", "10.0ms", "20.0ms",
      "50.0ms", "100ms",  "200ms",  "500ms",  "1.00s",  "2.00s", "5.00s",  "10.0s",  "20.0s",  "50.0s",  "100s"};
  static const int64_t kMantissa[] = {2, 5, 10};
  int64_t decade = 1;
  for (int i = 0; i < 33; ++i) {
    h.AddTimebase(kMantissa[i % 3] * decade, kTexts[i]);
    if (i % 3 == 2) decade *= 10;
  }
}

// A screen whose main grid is exactly `grid` (which must already be a
// multiple of 50 x 40 pixels) and a horizontal bound to it.
struct Model {
  CScreen screen;
  CHorizontal horizontal;

  explicit Model(RECT grid = RECT{15, 15, 515, 415}) {
    screen.CreateGrids();
    // The grid is inset 15/15/15/25 from the screen rectangle.
    screen.SetRect(RECT{grid.left - 15, grid.top - 15, grid.right + 15, grid.bottom + 25});
    horizontal.SetScreen(&screen);
    FillTimebases(horizontal);
  }
};

// A memory DC with a w x h bitmap filled with one colour, deleted at the end.
class Bitmap : public testsupport::PixelDC {
 public:
  Bitmap(int w, int h, COLORREF fill = 0) : PixelDC(w, h, fill) {}
};

}  // namespace model_test
