#include "common/blit/blit.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gdi/gdi_bits.h"

namespace {

// A memory DC with a bitmap of its own selected; both go when it does.
class MemoryBitmap {
 public:
  explicit MemoryBitmap(HDC compatibleWith) : dc_(CreateCompatibleDC(compatibleWith)) {}
  ~MemoryBitmap() { Release(); }
  MemoryBitmap(const MemoryBitmap&) = delete;
  MemoryBitmap& operator=(const MemoryBitmap&) = delete;

  HDC dc() const { return dc_; }
  int BitsPerPixel() const { return GetDeviceCaps(dc_, BITSPIXEL); }

  // Creates and selects a bitmap; false when either step fails.
  bool Select(int width, int height, UINT bitsPerPixel) {
    if (dc_ == nullptr) return false;
    bitmap_ = CreateBitmap(width, height, 1, bitsPerPixel, nullptr);
    if (bitmap_ == nullptr) return false;
    old_ = SelectObject(dc_, bitmap_);
    return old_ != nullptr;
  }

  void Release() {
    if (dc_ != nullptr && old_ != nullptr) SelectObject(dc_, old_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (dc_ != nullptr) DeleteDC(dc_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    old_ = nullptr;
  }

 private:
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// The 32-bit colour pixels of the bitmap selected into a DC, or false.
bool ColourPixels(HDC dc, GdiPixels* px) {
  HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
  return bitmap != nullptr && GdiGetBitmapBitsPerPixel(bitmap) == 32 && GdiGetBitmapPixels(bitmap, px);
}

bool PlainDeviceMapping(HDC dc) {
  POINT window{}, viewport{};
  return GetMapMode(dc) == MM_TEXT && GetWindowOrgEx(dc, &window) && GetViewportOrgEx(dc, &viewport) && window.x == 0 &&
         window.y == 0 && viewport.x == 0 && viewport.y == 0;
}

// The composition below, done in one pass when source and destination are
// 32-bit colour bitmaps of plain pixel mapping and the sizes are equal: the
// result is the same (a black source pixel keeps the destination, any other
// replaces it) without the four intermediate bitmaps. False when the fast
// case does not apply; the caller then composes step by step.
bool TransparentBltSameSize(HDC dest, int x, int y, int width, int height, HDC source) {
  if (GdiGetRecorder(dest) != nullptr || GdiGetRecorder(source) != nullptr) return false;
  GdiConstPixels size{};
  GdiPixels d{}, s{};
  const auto destBitmap = static_cast<HBITMAP>(GetCurrentObject(dest, OBJ_BITMAP));
  if (destBitmap == nullptr || GdiGetBitmapBitsPerPixel(destBitmap) != 32 || !GdiReadDCPixels(dest, &size))
    return false;
  if (!ColourPixels(source, &s) || size.bits == s.bits) return false;
  if (s.width < width || s.height < height) return false;
  if (!PlainDeviceMapping(dest)) return false;
  RECT clip{};
  if (GetClipBox(dest, &clip) == ERROR) return false;
  const int64_t left = std::max<int64_t>({x, clip.left, 0});
  const int64_t top = std::max<int64_t>({y, clip.top, 0});
  const int64_t right = std::min<int64_t>({static_cast<int64_t>(x) + width, clip.right, size.width});
  const int64_t bottom = std::min<int64_t>({static_cast<int64_t>(y) + height, clip.bottom, size.height});
  if (left >= right) return true;
  // Only the box is written: what the destination keeps of its damage
  // (GdiBeginDamage) grows by that box alone.
  const RECT box{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
                 static_cast<LONG>(std::max(top, bottom))};
  if (!GdiGetBitmapPixelsInBox(destBitmap, box, &d)) return false;
  const int64_t n = right - left;
  for (int64_t row = top; row < bottom; ++row) {
    uint32_t* __restrict out = d.bits + row * (d.stride / 4) + left;
    const uint32_t* __restrict in = s.bits + (row - y) * (s.stride / 4) + (left - x);
    int64_t k = 0;
#if defined(__SSE2__)
    // Four pixels at a time: all black leaves the destination alone, none
    // black is a plain copy; only a mix reads the destination.
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    for (; k + 4 <= n; k += 4) {
      const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
      const __m128i black = _mm_cmpeq_epi32(_mm_and_si128(sp, rgb), _mm_setzero_si128());
      const int which = _mm_movemask_epi8(black);
      if (which == 0xFFFF) continue;
      __m128i* const o = reinterpret_cast<__m128i*>(out + k);
      if (which == 0) {
        _mm_storeu_si128(o, sp);
        continue;
      }
      const __m128i dp = _mm_loadu_si128(o);
      _mm_storeu_si128(o, _mm_or_si128(_mm_and_si128(black, dp), _mm_andnot_si128(black, sp)));
    }
#endif
    for (; k < n; ++k) {
      const uint32_t sp = in[k];
      const uint32_t keep = (sp & 0x00FFFFFFu) == 0 ? 0xFFFFFFFFu : 0u;
      out[k] = (out[k] & keep) | (sp & ~keep);
    }
  }
  return true;
}

}  // namespace

int TransparentStretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceWidth,
                          int sourceHeight) {
  if (width < 1 || height < 1 || sourceWidth < 1 || sourceHeight < 1) return 0;
  if (width == sourceWidth && height == sourceHeight && TransparentBltSameSize(dest, x, y, width, height, source))
    return 1;

  // Colour copy of the source.
  MemoryBitmap copy(dest);
  if (!copy.Select(sourceWidth, sourceHeight, static_cast<UINT>(copy.BitsPerPixel()))) return 0;
  if (!BitBlt(copy.dc(), 0, 0, sourceWidth, sourceHeight, source, 0, 0, SRCCOPY)) return 0;

  // Monochrome mask: 1 exactly where the source is black.
  MemoryBitmap mask(dest);
  if (!mask.Select(sourceWidth, sourceHeight, 1)) return 0;
  SetBkColor(mask.dc(), RGB(0, 0, 0));
  SetTextColor(mask.dc(), RGB(255, 255, 255));
  if (!BitBlt(mask.dc(), 0, 0, sourceWidth, sourceHeight, nullptr, 0, 0, BLACKNESS)) return 0;
  SetBkColor(copy.dc(), RGB(0, 0, 0));
  BitBlt(mask.dc(), 0, 0, sourceWidth, sourceHeight, copy.dc(), 0, 0, SRCINVERT);

  // Every transparent pixel of the copy black.
  SetBkColor(copy.dc(), RGB(0, 0, 0));
  SetTextColor(copy.dc(), RGB(255, 255, 255));
  BitBlt(copy.dc(), 0, 0, sourceWidth, sourceHeight, mask.dc(), 0, 0, SRCAND);

  // Stretched mask: with the default colours (black text, white background)
  // the transparent area turns white and the image area black.
  MemoryBitmap stretchedMask(dest);
  if (!stretchedMask.Select(width, height, static_cast<UINT>(stretchedMask.BitsPerPixel()))) return 0;
  SetStretchBltMode(stretchedMask.dc(), COLORONCOLOR);
  StretchBlt(stretchedMask.dc(), 0, 0, width, height, mask.dc(), 0, 0, sourceWidth, sourceHeight, SRCCOPY);
  mask.Release();

  // Stretched image, in the default stretch mode.
  MemoryBitmap stretchedImage(dest);
  if (!stretchedImage.Select(width, height, static_cast<UINT>(stretchedMask.BitsPerPixel()))) return 0;
  StretchBlt(stretchedImage.dc(), 0, 0, width, height, copy.dc(), 0, 0, sourceWidth, sourceHeight, SRCCOPY);
  copy.Release();

  // The destination shows through wherever the source was black.
  BOOL masked = BitBlt(dest, x, y, width, height, stretchedMask.dc(), 0, 0, SRCAND);
  BOOL painted = BitBlt(dest, x, y, width, height, stretchedImage.dc(), 0, 0, SRCPAINT);
  // A destination that took neither blit (a null context) is a failure.
  return masked && painted ? 1 : 0;
}

void DrawTranslucentRect(CDC* dc, int left, int top, int right, int bottom) {
  HDC target = dc != nullptr ? dc->m_hDC : nullptr;
  if (target == nullptr) return;
  const int64_t w64 = static_cast<int64_t>(right) - left;
  const int64_t h64 = static_cast<int64_t>(bottom) - top;
  // Nothing to shade, or more than a bitmap can hold.
  if (w64 < 1 || h64 < 1 || w64 > INT32_MAX || h64 > INT32_MAX || left == INT32_MAX || top == INT32_MAX) return;
  const int w = static_cast<int>(w64);
  const int h = static_cast<int>(h64);
  HDC memory = CreateCompatibleDC(target);
  if (memory == nullptr) return;
  HBITMAP bitmap = CreateCompatibleBitmap(target, w, h);
  HGDIOBJ old = bitmap != nullptr ? SelectObject(memory, bitmap) : nullptr;
  if (old != nullptr) {
    HBRUSH grey = CreateSolidBrush(RGB(0x96, 0x96, 0x96));
    RECT all{0, 0, w, h};
    FillRect(memory, &all, grey);
    DeleteObject(grey);
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 128, 0};
    AlphaBlend(target, left + 1, top + 1, w - 1, h - 1, memory, 0, 0, w, h, blend);
    SelectObject(memory, old);
  }
  DeleteDC(memory);
  if (bitmap != nullptr) DeleteObject(bitmap);
}
