// Block transfers: BitBlt, StretchBlt and AlphaBlend, with the monochrome <->
// colour conversions of GDI.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gdi_internal.h"

using namespace gdi;

namespace {

// Bit i of the raster code, with i = 4·P + 2·S + D, is the result for that combination of pattern,
// source and destination bits; each set bit ORs in the mask of bit positions where P, S and D
// match it, across all 32 bits at once. For example, 0xCC sets bits 2, 3, 6 and 7, exactly those
// with S = 1, so the result is S. The alpha byte is then forced opaque.
inline uint32_t Rop3(uint8_t code, uint32_t P, uint32_t S, uint32_t D) {
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if ((code >> i) & 1) r |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
  return r | 0xFF000000u;
}

// Flipping S moves i by 2, so bits 0, 1, 4 and 5 (mask 0x33) are compared with the bits two above
// them; any difference means S changes the result. For PATCOPY 0xF0, (0x3C ^ 0xF0) & 0x33 = 0, so
// no source; for SRCCOPY 0xCC it is 0x33.
inline bool NeedsSource(uint8_t code) { return (((code >> 2) ^ code) & 0x33) != 0; }

// Applies a raster operation to a run of destination pixels from a run of
// (already converted) source pixels.
void RopRow(uint8_t code, uint32_t P, const uint32_t* src, uint32_t* dst, size_t n) {
  // The common codes get direct loops; any other code goes through Rop3 per pixel, with source 0
  // where no source run is passed.
  switch (code) {
    case 0xCC:
      std::memcpy(dst, src, n * 4);
      return;  // SRCCOPY
    case 0x88:
      for (size_t i = 0; i < n; ++i) dst[i] &= src[i];
      return;  // SRCAND
    case 0xEE:
      for (size_t i = 0; i < n; ++i) dst[i] |= src[i];
      return;  // SRCPAINT
    case 0x66:
      for (size_t i = 0; i < n; ++i) dst[i] = (dst[i] ^ src[i]) | 0xFF000000u;
      return;  // SRCINVERT
    case 0x33:
      for (size_t i = 0; i < n; ++i) dst[i] = ~src[i] | 0xFF000000u;
      return;  // NOTSRCCOPY
    case 0x00:
      std::fill(dst, dst + n, 0xFF000000u);
      return;  // BLACKNESS
    case 0xFF:
      std::fill(dst, dst + n, 0xFFFFFFFFu);
      return;  // WHITENESS
    case 0xF0:
      std::fill(dst, dst + n, P);
      return;  // PATCOPY
    case 0x55:
      for (size_t i = 0; i < n; ++i) dst[i] = ~dst[i] | 0xFF000000u;
      return;  // DSTINVERT
    case 0xAA:
      return;  // NOP
    default:
      for (size_t i = 0; i < n; ++i) dst[i] = Rop3(code, P, src ? src[i] : 0, dst[i]);
  }
}

// Holds the source bitmap by shared_ptr, so its pixels stay alive for the whole blit.
struct SrcInfo {
  std::shared_ptr<BitmapObj> bmp;
  bool mono = false;
  COLORREF bk = 0xFFFFFF;  // source DC's background colour
};

// Converts source pixels into the destination's format: a colour source onto
// a monochrome destination gives 1 (white) where the pixel equals the source
// DC's background colour and 0 elsewhere; a monochrome source onto a colour
// destination gives the destination DC's text colour for 0 bits and its
// background colour for 1 bits.
struct Converter {
  int mode = 0;  // 0 none, 1 colour->mono, 2 mono->colour
  uint32_t srcBk = 0, fg = 0, bg = 0;
  uint32_t operator()(uint32_t p) const {
    switch (mode) {
      case 1:
        return (p & 0xFFFFFF) == srcBk ? 0xFFFFFFFFu : 0xFF000000u;
      case 2:
        return (p & 0xFFFFFF) ? bg : fg;
      default:
        return p;
    }
  }
};

BOOL Blit(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs, DWORD rop,
          const char* fn, bool stretch) {
  auto dst = LookupDC(hdcDest);
  if (!dst) return FALSE;
  // The raster code is the byte above the low word; SRCCOPY 0x00CC0020 gives 0xCC.
  uint8_t code = static_cast<uint8_t>((rop >> 16) & 0xFF);
  bool needSrc = NeedsSource(code);
  std::shared_ptr<DCObj> src;
  if (needSrc) {
    src = LookupDC(hdcSrc);
    if (!src) return FALSE;
  }
  // The record is made before any size or clip check, so a call that ends up drawing nothing is
  // still recorded.
  if (Recording(*dst)) {
    GdiRecord r = MakeRecord(*dst, fn);
    r.rect = RECT{xd, yd, xd + wd, yd + hd};
    r.hasRect = true;
    r.points = {POINT{xs, ys}, POINT{ws, hs}};
    r.rop = rop;
    Emit(*dst, r);
  }
  const DCState& ds = dst->st;
  Surface sf = MakeSurface(*dst);
  // Destination rectangle in device pixels; a negative extent mirrors.
  int64_t dx0 = MapX(ds, xd), dx1 = MapX(ds, static_cast<int64_t>(xd) + wd);
  int64_t dy0 = MapY(ds, yd), dy1 = MapY(ds, static_cast<int64_t>(yd) + hd);
  bool mirX = dx1 < dx0, mirY = dy1 < dy0;
  if (mirX) std::swap(dx0, dx1);
  if (mirY) std::swap(dy0, dy1);
  int64_t DW = dx1 - dx0, DH = dy1 - dy0;
  // A zero destination extent succeeds without looking at the source at all.
  if (DW == 0 || DH == 0) return TRUE;
  if (sf.Empty()) return TRUE;

  SrcInfo si;
  int64_t sx0 = 0, sy0 = 0, SW = DW, SH = DH;
  if (needSrc) {
    const DCState& ss = src->st;
    {
      // Copies the selected bitmap's shared_ptr under the table lock; the copy keeps the bitmap
      // alive for the rest of the call.
      std::lock_guard<std::mutex> g(TableLock());
      si.bmp = ss.bitmap;
    }
    // A source DC with no bitmap selected fails the call, unlike an empty destination.
    if (!si.bmp) return FALSE;
    si.mono = si.bmp->bpp == 1;
    si.bk = ss.bk;
    sx0 = MapX(ss, xs);
    sy0 = MapY(ss, ys);
    if (!stretch) {
      // BitBlt's source rectangle has the destination's extent in the
      // source's logical units: when the two mappings scale differently (a
      // printer page mapped at its resolution, a bitmap at one unit a pixel)
      // GDI stretches, as StretchBlt would.
      int64_t sx1 = MapX(ss, static_cast<int64_t>(xs) + ws), sy1 = MapY(ss, static_cast<int64_t>(ys) + hs);
      // (Equal sizes copy one to one, as before, whatever the orientation.)
      const int64_t w = sx1 < sx0 ? sx0 - sx1 : sx1 - sx0, h = sy1 < sy0 ? sy0 - sy1 : sy1 - sy0;
      // For example, a destination mapped one unit a pixel with wd = 100, and a source whose
      // mapping doubles, gives a source width of 200 ≠ 100, so the copy stretches.
      stretch = w != DW || h != DH;
    }
    if (stretch) {
      int64_t sx1 = MapX(ss, static_cast<int64_t>(xs) + ws), sy1 = MapY(ss, static_cast<int64_t>(ys) + hs);
      // A reversed source extent flips the mirror flag, so a mirrored source onto a mirrored
      // destination copies the right way round.
      if (sx1 < sx0) std::swap(sx0, sx1), mirX = !mirX;
      if (sy1 < sy0) std::swap(sy0, sy1), mirY = !mirY;
      SW = sx1 - sx0;
      SH = sy1 - sy0;
      if (SW == 0 || SH == 0) return TRUE;
    }
  }
  Converter cv;
  if (needSrc) {
    if (!si.mono && sf.mono) {
      cv.mode = 1;
      cv.srcBk = si.bk & 0xFFFFFF;
      // COLORREF 0x00BBGGRR becomes pixel order 0xRRGGBB; red 0x0000FF becomes 0xFF0000.
      cv.srcBk = ((cv.srcBk & 0xFF) << 16) | (cv.srcBk & 0xFF00) | ((cv.srcBk >> 16) & 0xFF);
    } else if (si.mono && !sf.mono) {
      cv.mode = 2;
      cv.fg = ColorrefToPixel(ds.text);
      cv.bg = ColorrefToPixel(ds.bk);
    }
  }
  // The pattern colour is in the destination's format; a null or missing brush gives white.
  uint32_t P = ds.brush && ds.brush->style != BS_NULL ? DevColor(sf, ds.brush->color) : 0xFFFFFFFFu;

  // Visible destination columns and rows.
  int64_t vx0 = std::max<int64_t>(dx0, sf.cx0), vx1 = std::min<int64_t>(dx1, sf.cx1);
  int64_t vy0 = std::max<int64_t>(dy0, sf.cy0), vy1 = std::min<int64_t>(dy1, sf.cy1);
  if (vx0 >= vx1 || vy0 >= vy1) return TRUE;
  // The whole visible destination box is marked as damage, even the parts where the source falls
  // outside its bitmap and nothing is written.
  Damage(sf, vx0, vy0, vx1, vy1);

  // Source column for each destination column: nearest neighbour, the
  // destination pixel centre mapped back, floor((d + 0.5) * SW / DW).
  auto mapIdx = [](int64_t d, int64_t D, int64_t S, bool mir) {
    // The __int128 keeps (2d + 1)·S from overflowing. For example, with D = 4, S = 2 and d = 3,
    // the result is (7·2)/8 = 1.
    int64_t s = static_cast<int64_t>((static_cast<__int128>(2 * d + 1) * S) / (2 * D));
    return mir ? S - 1 - s : s;
  };
  std::vector<int64_t> colMap;
  // With no stretch, or an equal width and no mirroring, a column maps by offset alone and needs
  // no table.
  bool identityX = (!stretch || (SW == DW && !mirX));
  if (needSrc && !identityX) {
    colMap.resize(static_cast<size_t>(vx1 - vx0));
    for (int64_t x = vx0; x < vx1; ++x) colMap[static_cast<size_t>(x - vx0)] = sx0 + mapIdx(x - dx0, DW, SW, mirX);
  }
  const int shrinkMode =
      (stretch && needSrc && ds.stretch != COLORONCOLOR && ds.stretch != HALFTONE && (SW > DW || SH > DH)) ? ds.stretch
                                                                                                           : 0;

  // Rows read from the same bitmap that is written are copied first.
  const bool same = needSrc && si.bmp.get() == dst->st.bitmap.get();
  std::vector<uint32_t> srcCopy;
  const uint32_t* spx = needSrc ? si.bmp->pixels.data() : nullptr;
  int sw = needSrc ? si.bmp->width : 0, sh = needSrc ? si.bmp->height : 0;
  // When source and destination are one bitmap, the whole pixel vector is copied first, so
  // overlapping reads see the pixels as they were before the call.
  if (same) {
    srcCopy = si.bmp->pixels;
    spx = srcCopy.data();
  }

  std::vector<uint32_t> row(static_cast<size_t>(vx1 - vx0));
  std::vector<uint8_t> valid;
  for (int64_t y = vy0; y < vy1; ++y) {
    uint32_t* drow = sf.px + static_cast<size_t>(y) * static_cast<size_t>(sf.width);
    if (!needSrc) {
      RopRow(code, P, nullptr, drow + vx0, static_cast<size_t>(vx1 - vx0));
      continue;
    }
    int64_t srcY = stretch ? sy0 + mapIdx(y - dy0, DH, SH, mirY) : sy0 + (y - dy0);
    int64_t srcYEnd = srcY + 1;
    if (shrinkMode && SH > DH) {
      int64_t d = mirY ? DH - 1 - (y - dy0) : y - dy0;
      // When shrinking, destination row d covers source rows [d·SH/DH, (d+1)·SH/DH), at least one.
      // For example, SH = 10, DH = 4 and d = 1 give rows 2 to 4.
      srcY = sy0 + d * SH / DH;
      srcYEnd = std::max(srcY + 1, sy0 + (d + 1) * SH / DH);
    }
    // Pixels outside the source bitmap leave the destination as it was.
    int64_t a = vx0, b = vx1;
    bool rowOk = srcY >= 0 && srcYEnd <= sh;
    // A source row outside the bitmap leaves this destination row untouched.
    if (!rowOk) continue;
    if (identityX && !shrinkMode) {
      // s0 is the source column under vx0; a and b narrow the run so that s0 + (a − vx0) stays
      // within [0, sw).
      int64_t s0 = sx0 + (vx0 - dx0);
      a = std::max(vx0, vx0 + (0 - s0));
      b = std::min(vx1, vx0 + (sw - s0));
      if (a >= b) continue;
      const uint32_t* srow =
          spx + static_cast<size_t>(srcY) * static_cast<size_t>(sw) + static_cast<size_t>(s0 + (a - vx0));
      if (cv.mode == 0) {
        RopRow(code, P, srow, drow + a, static_cast<size_t>(b - a));
      } else {
        size_t n = static_cast<size_t>(b - a);
        if (cv.mode == 1) {
          // This is the Converter's work done inline over a contiguous run, then handed to RopRow
          // in one call.
          for (size_t i = 0; i < n; ++i) row[i] = (srow[i] & 0xFFFFFF) == cv.srcBk ? 0xFFFFFFFFu : 0xFF000000u;
        } else {
          for (size_t i = 0; i < n; ++i) row[i] = (srow[i] & 0xFFFFFF) ? cv.bg : cv.fg;
        }
        RopRow(code, P, row.data(), drow + a, n);
      }
      continue;
    }
    // Stretched row: gather, then apply the raster operation to runs of
    // valid source columns.
    valid.assign(static_cast<size_t>(vx1 - vx0), 0);
    for (int64_t x = vx0; x < vx1; ++x) {
      size_t i = static_cast<size_t>(x - vx0);
      int64_t c0 = identityX ? sx0 + (x - dx0) : colMap[i];
      int64_t c1 = c0 + 1;
      if (shrinkMode && SW > DW) {
        int64_t d = mirX ? DW - 1 - (x - dx0) : x - dx0;
        c0 = sx0 + d * SW / DW;
        c1 = std::max(c0 + 1, sx0 + (d + 1) * SW / DW);
      }
      if (c0 < 0 || c1 > sw) continue;
      uint32_t v;
      if (shrinkMode) {
        // The start value is the identity of the combine: all ones for AND, opaque black for OR.
        v = shrinkMode == BLACKONWHITE ? 0xFFFFFFFFu : 0xFF000000u;
        for (int64_t yy = srcY; yy < srcYEnd; ++yy)
          for (int64_t xx = c0; xx < c1; ++xx) {
            uint32_t p = spx[static_cast<size_t>(yy) * static_cast<size_t>(sw) + static_cast<size_t>(xx)];
            v = shrinkMode == BLACKONWHITE ? (v & p) : (v | p);
          }
      } else {
        v = spx[static_cast<size_t>(srcY) * static_cast<size_t>(sw) + static_cast<size_t>(c0)];
      }
      row[i] = cv(v);
      valid[i] = 1;
    }
    // Each maximal run of valid columns goes to RopRow as one contiguous source and destination
    // span.
    for (int64_t x = vx0; x < vx1;) {
      size_t i = static_cast<size_t>(x - vx0);
      if (!valid[i]) {
        ++x;
        continue;
      }
      int64_t e = x;
      while (e < vx1 && valid[static_cast<size_t>(e - vx0)]) ++e;
      RopRow(code, P, row.data() + i, drow + x, static_cast<size_t>(e - x));
      x = e;
    }
  }
  return TRUE;
}

}  // namespace

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  // BitBlt passes the destination extent as the source extent too; Blit then compares the mapped
  // sizes.
  return Blit(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop, "BitBlt", false);
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc,
                       int wSrc, int hSrc, DWORD rop) {
  return Blit(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc, rop, "StretchBlt", true);
}

// Constant alpha a: dst = src * a / 255 + dst * (255 - a) / 255 per channel;
// with AC_SRC_ALPHA the source is taken as premultiplied by its own alpha.
BOOL WINAPI AlphaBlend(HDC hdcDest, int xd, int yd, int wd, int hd, HDC hdcSrc, int xs, int ys, int ws, int hs,
                       BLENDFUNCTION bf) {
  auto dst = LookupDC(hdcDest);
  auto src = LookupDC(hdcSrc);
  if (!dst || !src) return FALSE;
  // Negative extents are refused, so only a flipped mapping reverses a rectangle, and the swaps
  // below undo that, which means AlphaBlend never mirrors.
  if (bf.BlendOp != AC_SRC_OVER || wd < 0 || hd < 0 || ws < 0 || hs < 0) return FALSE;
  if (Recording(*dst)) {
    GdiRecord r = MakeRecord(*dst, "AlphaBlend");
    r.rect = RECT{xd, yd, xd + wd, yd + hd};
    r.hasRect = true;
    r.points = {POINT{xs, ys}, POINT{ws, hs}};
    r.flags = bf.SourceConstantAlpha;
    r.flags2 = bf.AlphaFormat;
    Emit(*dst, r);
  }
  std::shared_ptr<BitmapObj> sb;
  {
    std::lock_guard<std::mutex> g(TableLock());
    sb = src->st.bitmap;
  }
  if (!sb) return FALSE;
  const DCState& ds = dst->st;
  const DCState& ss = src->st;
  int64_t sx0 = MapX(ss, xs), sx1 = MapX(ss, static_cast<int64_t>(xs) + ws);
  int64_t sy0 = MapY(ss, ys), sy1 = MapY(ss, static_cast<int64_t>(ys) + hs);
  if (sx1 < sx0) std::swap(sx0, sx1);
  if (sy1 < sy0) std::swap(sy0, sy1);
  // The source rectangle must lie inside the source bitmap, as GDI requires.
  if (sx0 < 0 || sy0 < 0 || sx1 > sb->width || sy1 > sb->height) return FALSE;
  int64_t dx0 = MapX(ds, xd), dx1 = MapX(ds, static_cast<int64_t>(xd) + wd);
  int64_t dy0 = MapY(ds, yd), dy1 = MapY(ds, static_cast<int64_t>(yd) + hd);
  if (dx1 < dx0) std::swap(dx0, dx1);
  if (dy1 < dy0) std::swap(dy0, dy1);
  int64_t DW = dx1 - dx0, DH = dy1 - dy0, SW = sx1 - sx0, SH = sy1 - sy0;
  if (DW == 0 || DH == 0 || SW == 0 || SH == 0) return TRUE;
  Surface sf = MakeSurface(*dst);
  int64_t vx0 = std::max<int64_t>(dx0, sf.cx0), vx1 = std::min<int64_t>(dx1, sf.cx1);
  int64_t vy0 = std::max<int64_t>(dy0, sf.cy0), vy1 = std::min<int64_t>(dy1, sf.cy1);
  if (vx0 >= vx1 || vy0 >= vy1) return TRUE;
  Damage(sf, vx0, vy0, vx1, vy1);
  const uint32_t ca = bf.SourceConstantAlpha;
  const bool perPixel = (bf.AlphaFormat & AC_SRC_ALPHA) != 0;
  std::vector<uint32_t> copy;
  const uint32_t* spx = sb->pixels.data();
  if (sb.get() == dst->st.bitmap.get()) {
    copy = sb->pixels;
    spx = copy.data();
  }
  // Rounds to nearest: 128·255 = 32640 gives (32640 + 127)/255 = 128.
  auto div255 = [](uint32_t v) { return (v + 127) / 255; };
  for (int64_t y = vy0; y < vy1; ++y) {
    // This is the same nearest-neighbour centre mapping as mapIdx, without mirroring.
    int64_t syy = sy0 + static_cast<int64_t>((static_cast<__int128>(2 * (y - dy0) + 1) * SH) / (2 * DH));
    const uint32_t* srow = spx + static_cast<size_t>(syy) * static_cast<size_t>(sb->width);
    uint32_t* drow = sf.px + static_cast<size_t>(y) * static_cast<size_t>(sf.width);
    for (int64_t x = vx0; x < vx1; ++x) {
      int64_t sxx = sx0 + static_cast<int64_t>((static_cast<__int128>(2 * (x - dx0) + 1) * SW) / (2 * DW));
      uint32_t s = srow[sxx], d = drow[x];
      // The result is always opaque, whatever the source alpha.
      uint32_t out = 0xFF000000u;
      if (!perPixel) {
        for (int sh = 0; sh < 24; sh += 8) {
          uint32_t sc = (s >> sh) & 0xFF, dc = (d >> sh) & 0xFF;
          // For example, sc = 200, dc = 100 and ca = 128 give div255(25600 + 12700) = 150.
          out |= div255(sc * ca + dc * (255 - ca)) << sh;
        }
      } else {
        // sa is the source alpha scaled by the constant alpha. The source channels are scaled by
        // ca, the destination by 255 − sa, and the sum is clamped at 255 in case a source channel
        // exceeds its alpha.
        uint32_t sa = div255(((s >> 24) & 0xFF) * ca);
        for (int sh = 0; sh < 24; sh += 8) {
          uint32_t sc = div255(((s >> sh) & 0xFF) * ca), dc = (d >> sh) & 0xFF;
          out |= std::min<uint32_t>(255, sc + div255(dc * (255 - sa))) << sh;
        }
      }
      // On a monochrome destination the blended colour passes through DevColor so that only the
      // device's own values are stored.
      drow[x] = sf.mono ? DevColor(sf, PixelToColorref(out)) : out;
    }
  }
  return TRUE;
}
