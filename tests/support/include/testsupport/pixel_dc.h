// A memory DC on a bitmap of its own whose pixels a test reads back: the one
// helper of the drawing tests (platform, model, editor).
//
// Pixels are read from the bitmap itself, in device coordinates, whatever
// mapping mode or clip region the DC has; a point outside the bitmap reads
// as CLR_INVALID. Header only: a test that uses it links platform_gdi.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/cdc.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bits.h"

namespace testsupport {

class PixelDC {
 public:
  // A fresh memory DC is white; with `fill`, every pixel has that colour.
  PixelDC(int width, int height, std::optional<COLORREF> fill = std::nullopt)
      : hdc_(GdiCreateMemoryDC(width, height)), width_(width), height_(height) {
    cdc_.Attach(hdc_);
    if (fill) Fill(*fill);
  }
  ~PixelDC() {
    cdc_.Detach();
    DeleteDC(hdc_);
  }
  PixelDC(const PixelDC&) = delete;
  PixelDC& operator=(const PixelDC&) = delete;

  HDC hdc() const { return hdc_; }
  // The class-library wrapper of the same DC, for CDC-taking code.
  CDC* dc() { return &cdc_; }
  int width() const { return width_; }
  int height() const { return height_; }

  COLORREF At(int x, int y) const {
    GdiPixels px{};
    if (!GdiGetDCPixels(hdc_, &px) || x < 0 || y < 0 || x >= px.width || y >= px.height) return CLR_INVALID;
    return PixelToColorref(px.bits[Index(px, x, y)]);
  }
  void Fill(COLORREF c) {
    GdiPixels px{};
    if (!GdiGetDCPixels(hdc_, &px)) return;
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x) px.bits[Index(px, x, y)] = ColorrefToPixel(c);
  }
  // Every pixel, row by row, in the bitmap's format.
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> out;
    GdiPixels px{};
    if (!GdiGetDCPixels(hdc_, &px)) return out;
    for (int y = 0; y < px.height; ++y)
      for (int x = 0; x < px.width; ++x) out.push_back(px.bits[Index(px, x, y)]);
    return out;
  }
  // The pixels of one colour inside [l, r) x [t, b) (the whole bitmap unless
  // given).
  std::set<std::pair<int, int>> PixelsOf(COLORREF color, RECT area = RECT{0, 0, 1 << 20, 1 << 20}) const {
    std::set<std::pair<int, int>> out;
    GdiPixels px{};
    if (!GdiGetDCPixels(hdc_, &px)) return out;
    const uint32_t want = ColorrefToPixel(color);
    for (int y = std::max<int>(0, area.top); y < std::min<int>(px.height, area.bottom); ++y)
      for (int x = std::max<int>(0, area.left); x < std::min<int>(px.width, area.right); ++x)
        if (px.bits[Index(px, x, y)] == want) out.insert({x, y});
    return out;
  }
  // One character per pixel of [x0, x0 + w) x [y0, y0 + h): '.' for white,
  // '#' for black, otherwise the key's character for the colour ('?' if none).
  std::vector<std::string> Picture(int x0, int y0, int w, int h,
                                   const std::vector<std::pair<char, COLORREF>>& key = {}) const {
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + h; ++y) {
      std::string r;
      for (int x = x0; x < x0 + w; ++x) {
        const COLORREF c = At(x, y);
        char ch = '?';
        if (c == 0xFFFFFF)
          ch = '.';
        else if (c == 0)
          ch = '#';
        for (const auto& [k, v] : key)
          if (v == c) ch = k;
        r.push_back(ch);
      }
      rows.push_back(r);
    }
    return rows;
  }
  std::vector<std::string> Picture() const { return Picture(0, 0, width_, height_); }
  // Pixels that are not white.
  std::vector<POINT> Lit() const {
    std::vector<POINT> out;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (At(x, y) != 0xFFFFFF) out.push_back(POINT{x, y});
    return out;
  }

 private:
  static std::size_t Index(const GdiPixels& px, int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(px.stride / 4) + static_cast<std::size_t>(x);
  }

  HDC hdc_;
  CDC cdc_;
  int width_, height_;
};

}  // namespace testsupport
