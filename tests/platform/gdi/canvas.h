// A memory DC on a white bitmap, and pixel pictures for comparisons.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/gdi_bits.h"

class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h) { dc = GdiCreateMemoryDC(w, h); }
  ~Canvas() { DeleteDC(dc); }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  COLORREF At(int x, int y) const {
    GdiPixels p{};
    GdiGetDCPixels(dc, &p);
    return PixelToColorref(p.bits[y * p.width + x]);
  }
  void Clear(COLORREF c = 0xFFFFFF) {
    GdiPixels p{};
    GdiGetDCPixels(dc, &p);
    for (int i = 0; i < p.width * p.height; ++i) p.bits[i] = ColorrefToPixel(c);
  }
  // One character per pixel of [x0, x0 + w) x [y0, y0 + h): '.' for white,
  // '#' for black, otherwise the key's character for the colour ('?' if none).
  std::vector<std::string> Picture(int x0, int y0, int w, int h,
                                   const std::vector<std::pair<char, COLORREF>>& key = {}) const {
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + h; ++y) {
      std::string r;
      for (int x = x0; x < x0 + w; ++x) {
        COLORREF c = At(x, y);
        char ch = '?';
        if (c == 0xFFFFFF)
          ch = '.';
        else if (c == 0)
          ch = '#';
        for (auto& [k, v] : key)
          if (v == c) ch = k;
        r.push_back(ch);
      }
      rows.push_back(r);
    }
    return rows;
  }
  std::vector<std::string> Picture() const { return Picture(0, 0, w_, h_); }
  // Pixels that are not white.
  std::vector<POINT> Lit() const {
    std::vector<POINT> out;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (At(x, y) != 0xFFFFFF) out.push_back(POINT{x, y});
    return out;
  }
  int width() const { return w_; }
  int height() const { return h_; }

  HDC dc = nullptr;

 private:
  int w_, h_;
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
