// A memory DC on a white bitmap, and pixel pictures for comparisons.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bits.h"
#include "testsupport/pixel_dc.h"

// The shared pixel-reading DC under the name these tests use: `dc` is its
// handle, Clear() paints it one colour (white unless given).
class Canvas : public testsupport::PixelDC {
 public:
  Canvas(int w, int h) : PixelDC(w, h), dc(hdc()) {}
  void Clear(COLORREF c = 0xFFFFFF) { Fill(c); }

  HDC dc = nullptr;
};

inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& o, const POINT& p) { return o << '(' << p.x << ',' << p.y << ')'; }

// Checks that a test leaves no GDI object behind.
class NoLeaks : public ::testing::Test {
 protected:
  void SetUp() override { before_ = GdiLiveObjectCount(); }
  void TearDown() override { EXPECT_EQ(GdiLiveObjectCount(), before_) << "GDI objects leaked"; }

 private:
  size_t before_ = 0;
};
