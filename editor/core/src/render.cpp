// Drawing of the editor screen: background and graticule, the anti-aliased
// curve of the view window, and the level and index labels.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/blit/blit.h"
#include "common/format/numtext.h"
#include "editor/core/curve_picture.h"
#include "editor/core/product.h"
#include "platform/aa/aa_graphics.h"
#include "platform/gdi/gdi_bits.h"

namespace quennet {
namespace {

// Largest curve picture drawn (pixels a side): far beyond any screen or
// printed page, small enough that no size computation overflows.
constexpr std::int64_t kMaxCurveSide = 1 << 15;

// The curve's row for a value, relative to the grid's top: +1 the top edge,
// -1 the bottom edge. Values far outside saturate instead of overflowing.
int CurveRow(int gridHeight, double value) {
  return numtext::SaturateToInt32(static_cast<double>(gridHeight) * (1.0 - value) * 0.5);
}

// How far a stroke of the pen reaches beyond its points. Along y, the mitre
// of a sharp join (10 half widths) and a pixel for the rounding. Along x,
// on a curve whose x never decreases, half the width and the rounding: a
// join that turns back sharply does so up or down, so its mitre points up
// or down too.
int RowReach(float penWidth) { return static_cast<int>(std::ceil(std::max(1.0f, penWidth) * 5.0f)) + 2; }
int ColumnReach(float penWidth) { return static_cast<int>(std::ceil(std::max(1.0f, penWidth) * 0.5f)) + 2; }

// True when the context draws onto a 32-bit colour bitmap one to one, with
// nothing recording its calls: the picture may then be laid on in place.
bool PlainColourTarget(HDC dc, GdiPixels* px, RECT* clip) {
  if (GdiGetRecorder(dc) != nullptr || !GdiGetDCPixels(dc, px) || px->bits == nullptr) return false;
  const auto bitmap = static_cast<HBITMAP>(::GetCurrentObject(dc, OBJ_BITMAP));
  if (GdiGetBitmapBitsPerPixel(bitmap) != 32) return false;
  POINT window{}, viewport{};
  if (::GetMapMode(dc) != MM_TEXT || !::GetWindowOrgEx(dc, &window) || !::GetViewportOrgEx(dc, &viewport) ||
      window.x != 0 || window.y != 0 || viewport.x != 0 || viewport.y != 0)
    return false;
  return ::GetClipBox(dc, clip) != ERROR;
}

constexpr std::int64_t kTileColumns = 16;

// The kept picture laid onto the target at (left, top) with black
// transparent, as TransparentStretchBlt lays it at its own size, visiting
// only the marked rows (the rest of the picture is black).
void LayOnMarked(const CurvePicture& pic, const GdiPixels& px, const RECT& clip, int left, int top,
                 std::vector<RECT>* drawn) {
  const std::int64_t x0 = std::max<std::int64_t>({left, clip.left, 0});
  const std::int64_t x1 = std::min<std::int64_t>({static_cast<std::int64_t>(left) + pic.width, clip.right, px.width});
  const std::int64_t y0 = std::max<std::int64_t>({top, clip.top, 0});
  const std::int64_t y1 = std::min<std::int64_t>({static_cast<std::int64_t>(top) + pic.height, clip.bottom, px.height});
  const std::int64_t stride = px.stride / 4;
  // Row by row through tiles of a few columns: each row of a tile is one
  // cache line, where a column at a time would touch a line per pixel.
  for (std::int64_t tx = x0; tx < x1; tx += kTileColumns) {
    const std::int64_t tx1 = std::min(x1, tx + kTileColumns);
    std::int64_t r0 = INT64_MAX, r1 = INT64_MIN;
    for (std::int64_t x = tx; x < tx1; ++x) {
      const auto c = static_cast<std::size_t>(x - left);
      if (pic.top[c] >= pic.bottom[c]) continue;
      r0 = std::min<std::int64_t>(r0, pic.top[c]);
      r1 = std::max<std::int64_t>(r1, pic.bottom[c]);
    }
    if (r0 >= r1) continue;  // no ink in these columns
    r0 = std::max<std::int64_t>(y0, top + r0);
    r1 = std::min<std::int64_t>(y1, top + r1);
    if (r0 >= r1) continue;
    drawn->push_back(RECT{static_cast<LONG>(tx), static_cast<LONG>(r0), static_cast<LONG>(tx1), static_cast<LONG>(r1)});
    for (std::int64_t y = r0; y < r1; ++y) {
      const std::uint32_t* in = pic.pixels.data() + (y - top) * pic.width;
      std::uint32_t* out = px.bits + y * stride;
      for (std::int64_t x = tx; x < tx1; ++x) {
        const std::uint32_t sp = in[x - left];
        const std::uint32_t keep = (sp & 0x00FFFFFFu) == 0 ? 0xFFFFFFFFu : 0u;
        out[x] = (out[x] & keep) | (sp & ~keep);
      }
    }
  }
}

// Brings the kept picture up to the points. When only some points moved
// since the last repaint (a freehand stroke), only the columns their
// segments reach are cleared and stroked again, from the points whose
// pieces can reach them; otherwise the whole curve is.
void DrawOnKeptPicture(CurvePicture& kept, const std::vector<plat::aa::PointF>& points, const plat::aa::Pen& pen, int w,
                       int h) {
  const std::size_t n = points.size();
  const float width = pen.GetWidth();
  int x0 = 0, x1 = w - 1;  // the columns stroked again
  bool whole = true;
  if (kept.width == w && kept.height == h && kept.drawn.size() == n && kept.drawnWidth == width && n > 1) {
    auto same = [&](std::size_t i) { return kept.drawn[i].X == points[i].X && kept.drawn[i].Y == points[i].Y; };
    std::size_t first = 0;
    while (first < n && same(first)) ++first;
    if (first == n) return;  // the picture shows these points already
    std::size_t last = n - 1;
    while (same(last)) --last;
    // The changed segments run from the point before the first change to
    // the point after the last; their pieces reach `reach` columns further.
    const int reach = ColumnReach(width);
    const float from = points[first > 0 ? first - 1 : 0].X, to = points[std::min(n - 1, last + 1)].X;
    x0 = std::max(0, static_cast<int>(std::floor(from)) - reach);
    x1 = std::min(w - 1, static_cast<int>(std::ceil(to)) + reach);
    whole = (x1 - x0 + 1) * 2 > w;
  }
  if (whole && (kept.width != w || kept.height != h)) {
    if (!kept.Reset(w, h)) return;
  }
  if (whole) {
    x0 = 0;
    x1 = w - 1;
  }
  kept.ClearColumns(x0, x1);
  // The points of every segment and join that can reach columns x0..x1 (x
  // never decreases along the curve), moved so that x0 is column 0.
  const int reach = ColumnReach(width);
  const auto begin = std::lower_bound(points.begin(), points.end(), static_cast<float>(x0 - reach - 1),
                                      [](const plat::aa::PointF& p, float x) { return p.X < x; });
  const auto end = std::upper_bound(points.begin(), points.end(), static_cast<float>(x1 + reach + 1),
                                    [](float x, const plat::aa::PointF& p) { return x < p.X; });
  const std::size_t j0 = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, begin - points.begin() - 2));
  const std::size_t j1 = std::min(n, static_cast<std::size_t>(end - points.begin()) + 2);
  std::vector<plat::aa::PointF> part(points.begin() + static_cast<std::ptrdiff_t>(j0),
                                     points.begin() + static_cast<std::ptrdiff_t>(j1));
  for (plat::aa::PointF& p : part) p.X -= static_cast<float>(x0);
  MergeVerticalRuns(part);
  plat::aa::Graphics graphics(GdiPixels{kept.pixels.data() + x0, x1 - x0 + 1, h, w * 4});
  graphics.SetSmoothingMode(plat::aa::SmoothingModeAntiAlias);
  graphics.DrawLines(pen, part.data(), static_cast<int>(part.size()));
  kept.Mark(points, width, x0, x1);
  kept.drawn = points;
  kept.drawnWidth = width;
}

// Draws the samples viewStart..viewEnd as one open anti-aliased polyline on
// a black picture of the grid's size, then lays it onto the context with
// black transparent. Under a scaled mapping (a printer page) the picture is
// made in device pixels, the points and the pen scaled with the mapping, and
// laid on one to one, so the curve spans the grid at the page's resolution;
// with `onPage` the picture starts as a copy of the page under it and goes
// back as a plain copy.
// The screen keeps its picture (`kept`) between repaints: only the rows the
// last curve touched are cleared and only those of the new one laid on, and
// the boxes laid on go to `drawn`. False when the curve went onto the
// target some other way (a fresh picture and the keyed blit).
bool DrawCurve(CDC* dc, const RECT& g, const std::vector<double>& samples, int viewStart, int viewEnd,
               CurvePicture* kept, std::vector<RECT>* drawn, bool onPage) {
  const int n = viewEnd - viewStart;
  if (n < 1) return true;
  const std::int64_t gw = static_cast<std::int64_t>(g.right) - g.left;
  const std::int64_t gh = static_cast<std::int64_t>(g.bottom) - g.top;
  if (gw < 1 || gh < 1 || gw >= kMaxCurveSide || gh >= kMaxCurveSide) return true;

  // The grid in device pixels.
  POINT corners[2] = {{g.left, g.top}, {g.right, g.bottom}};
  if (!::LPtoDP(dc->GetSafeHdc(), corners, 2)) return true;
  const std::int64_t dw = static_cast<std::int64_t>(corners[1].x) - corners[0].x;
  const std::int64_t dh = static_cast<std::int64_t>(corners[1].y) - corners[0].y;
  if (dw < 1 || dh < 1 || dw >= kMaxCurveSide || dh >= kMaxCurveSide) return true;
  const bool scaled = dw != gw || dh != gh;
  const double sx = static_cast<double>(dw) / static_cast<double>(gw);
  const double sy = static_cast<double>(dh) / static_cast<double>(gh);
  const int w = static_cast<int>(dw) + 1;
  const int h = static_cast<int>(dh) + 1;

  const auto count = static_cast<std::size_t>(n) + 1;
  const double* from = samples.data() + viewStart;
  auto point = [&](std::size_t i) {
    const auto x = static_cast<int>(gw * static_cast<std::int64_t>(i) / n);
    const int y = CurveRow(static_cast<int>(gh), from[i]);
    return scaled ? plat::aa::PointF(static_cast<float>(x * sx), static_cast<float>(y * sy))
                  : plat::aa::PointF(static_cast<float>(x), static_cast<float>(y));
  };
  std::vector<plat::aa::PointF> fresh;
  std::vector<plat::aa::PointF>& points = kept != nullptr ? kept->curvePoints : fresh;
  const std::int64_t grid[4] = {gw, gh, dw, dh};
  if (kept != nullptr && std::equal(grid, grid + 4, kept->curveGrid) && kept->curvePoints.size() == count &&
      kept->curveSamples.size() == count) {
    // Only the points whose sample changed (bit for bit: a NaN too).
    for (std::size_t i = 0; i < count; ++i) {
      if (std::bit_cast<std::uint64_t>(from[i]) == std::bit_cast<std::uint64_t>(kept->curveSamples[i])) continue;
      kept->curveSamples[i] = from[i];
      points[i] = point(i);
    }
  } else {
    points.resize(count);
    for (std::size_t i = 0; i < count; ++i) points[i] = point(i);
    if (kept != nullptr) {
      kept->curveSamples.assign(from, from + count);
      std::copy(grid, grid + 4, kept->curveGrid);
    }
  }
  const float width = scaled ? static_cast<float>(std::max(1.0, std::min(sx, sy))) : 1.0f;
  const plat::aa::Pen pen(plat::aa::Color(kCurveArgb), width);

  GdiPixels target{};
  RECT clip{};
  if (kept != nullptr && !scaled && PlainColourTarget(dc->GetSafeHdc(), &target, &clip)) {
    DrawOnKeptPicture(*kept, points, pen, w, h);
    LayOnMarked(*kept, target, clip, corners[0].x, corners[0].y, drawn);
    return true;
  }

  CDC mem;
  if (!mem.CreateCompatibleDC(dc)) return false;
  CBitmap bitmap;
  if (!bitmap.CreateCompatibleBitmap(dc, w, h)) return false;
  HGDIOBJ old = mem.SelectObject(bitmap.GetSafeHandle());
  if (old == nullptr) return false;
  // The target in device pixels, for the copies between it and the picture.
  const int saved = scaled ? ::SaveDC(dc->GetSafeHdc()) : 0;
  if (scaled) {
    ::SetMapMode(dc->GetSafeHdc(), MM_TEXT);
    ::SetViewportOrgEx(dc->GetSafeHdc(), 0, 0, nullptr);
    ::SetWindowOrgEx(dc->GetSafeHdc(), 0, 0, nullptr);
  }
  const int x = scaled ? corners[0].x : g.left;
  const int y = scaled ? corners[0].y : g.top;
  // On a page the curve is drawn onto a copy of the page under it, so its
  // anti-aliased edges blend with the page's own colours (a keyed black
  // picture would leave them with a dark fringe on white); elsewhere onto
  // black, laid on with black transparent.
  const bool onCopy = onPage && mem.BitBlt(0, 0, w, h, dc, x, y, SRCCOPY);
  if (!onCopy) mem.FillSolidRect(0, 0, w, h, RGB(0, 0, 0));
  if (auto graphics = plat::aa::Graphics::FromHDC(mem.GetSafeHdc())) {
    graphics->SetSmoothingMode(plat::aa::SmoothingModeAntiAlias);
    graphics->DrawLines(pen, points.data(), static_cast<int>(points.size()));
  }
  if (onCopy)
    dc->BitBlt(x, y, w, h, &mem, 0, 0, SRCCOPY);
  else
    TransparentStretchBlt(dc->GetSafeHdc(), x, y, w, h, mem.GetSafeHdc(), w, h);
  if (saved != 0) ::RestoreDC(dc->GetSafeHdc(), saved);
  mem.SelectObject(old);
  return false;
}

// The level and index labels. Each text's box goes to `drawn`, widened by
// the text's height on every side for the glyphs' overhang and fringes (on
// a plain target, where logical units are device pixels); false when the
// text's alignment puts it elsewhere than its box.
bool DrawLabels(CDC* dc, const RECT& g, int viewStart, int viewEnd, std::vector<RECT>* drawn) {
  const CSelectedFont font(dc, CFont::MakeLogFont(15, L"Arial", ANSI_CHARSET));
  if (!font.ok()) return true;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(ColorForDC(dc, kLabelColor));
  const bool boxed = ::GetTextAlign(dc->GetSafeHdc()) == (TA_LEFT | TA_TOP | TA_NOUPDATECP);

  const std::int64_t left = g.left, top = g.top, right = g.right, bottom = g.bottom;
  auto put = [dc, drawn](std::int64_t x, std::int64_t y, const std::wstring& text) {
    const int tx = static_cast<int>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX));
    const int ty = static_cast<int>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX));
    dc->TextOut(tx, ty, text);
    const SIZE size = dc->GetTextExtent(text);
    const std::int64_t m = std::max<std::int64_t>(size.cy, 1);
    auto sat = [](std::int64_t v) { return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
    drawn->push_back(
        RECT{sat(tx - m), sat(ty - m), sat(std::int64_t{tx} + size.cx + m), sat(std::int64_t{ty} + size.cy + m)});
  };

  const std::wstring top100 = L"100%";
  const std::wstring bottom100 = L"-100%";
  const SIZE st = dc->GetTextExtent(top100);
  const SIZE sb = dc->GetTextExtent(bottom100);
  // Centred on the left edge: the top one ends a pixel above the grid, the
  // bottom one starts a pixel below it.
  put(left - st.cx / 2, top - 1 - st.cy, top100);
  put(left - sb.cx / 2, bottom + 1, bottom100);

  const std::wstring first = GdiWidenUtf8(numtext::Printf("%d", viewStart));
  const std::wstring last = GdiWidenUtf8(numtext::Printf("%d", viewEnd));
  const std::int64_t row = (top + bottom) / 2 + 1;
  put(left + 1, row, first);
  put(right - 1 - dc->GetTextExtent(last).cx, row, last);
  return boxed;
}

// The graticule of a printed page as the screen shows it: drawn in logical
// units (screen pixels) on white and stretched onto the page, so each line
// and dot keeps the size of a screen pixel on paper. Lines one printer dot
// wide would vanish in a preview at a small zoom.
void DrawPageGraticule(CDC* dc, const CGridDSO& grid) {
  const RECT r = grid.GetRect();
  const std::int64_t w = static_cast<std::int64_t>(r.right) - r.left + 3;
  const std::int64_t h = static_cast<std::int64_t>(r.bottom) - r.top + 3;
  if (w < 3 || h < 3 || w >= kMaxCurveSide || h >= kMaxCurveSide) return;
  CDC mem;
  if (!mem.CreateCompatibleDC(dc)) return;
  CBitmap bitmap;
  if (!bitmap.CreateCompatibleBitmap(dc, static_cast<int>(w), static_cast<int>(h))) return;
  HGDIOBJ old = mem.SelectObject(bitmap.GetSafeHandle());
  if (old == nullptr) return;
  mem.FillSolidRect(0, 0, static_cast<int>(w), static_cast<int>(h), RGB(255, 255, 255));
  const COLORREF colour = ColorForDC(dc, grid.GetColor());
  // One pixel of room on each side for the frame.
  DrawGraticule(mem.GetSafeHdc(), 1, 1, static_cast<int>(w) - 2, static_cast<int>(h) - 2, colour, colour,
                grid.GetXDivisions(), grid.GetYDivisions());
  dc->BitBlt(r.left - 1, r.top - 1, static_cast<int>(w), static_cast<int>(h), &mem, 0, 0, SRCCOPY);
  mem.SelectObject(old);
}

}  // namespace

bool CurvePicture::Reset(int w, int h) {
  if (w < 1 || h < 1 || static_cast<std::int64_t>(w) * h > kMaxCurveSide * kMaxCurveSide) return false;
  width = w;
  height = h;
  pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), kBlack);
  top.assign(static_cast<std::size_t>(w), 0);
  bottom.assign(static_cast<std::size_t>(w), 0);
  drawn.clear();
  return true;
}

void CurvePicture::ClearColumns(int from, int to) {
  for (int c = std::max(0, from); c <= std::min(width - 1, to); ++c) {
    const auto k = static_cast<std::size_t>(c);
    for (int r = top[k]; r < bottom[k]; ++r)
      pixels[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + k] = kBlack;
    top[k] = bottom[k] = 0;
  }
}

void CurvePicture::Mark(const std::vector<plat::aa::PointF>& points, float penWidth, int from, int to) {
  from = std::max(0, from);
  to = std::min(width - 1, to);
  for (int c = from; c <= to; ++c) top[static_cast<std::size_t>(c)] = bottom[static_cast<std::size_t>(c)] = 0;
  if (width < 1 || height < 1 || points.empty()) return;
  const int rowReach = RowReach(penWidth), columnReach = ColumnReach(penWidth);
  // Rows each column's segments span, before the reach is added.
  std::vector<int> lo(static_cast<std::size_t>(width), INT32_MAX), hi(static_cast<std::size_t>(width), INT32_MIN);
  auto column = [this](double x) {
    return static_cast<int>(std::clamp(std::floor(x), -1.0, static_cast<double>(width)));
  };
  auto row = [this](double y) { return std::clamp(y, -1.0, static_cast<double>(height) + 1.0); };
  for (std::size_t i = 0; i < points.size(); ++i) {
    const plat::aa::PointF& a = points[i];
    const plat::aa::PointF& b = points[i + 1 < points.size() ? i + 1 : i];
    const int c0 = std::max(0, column(std::min(a.X, b.X)));
    const int c1 = std::min(width - 1, column(std::max(a.X, b.X)) + 1);
    const int r0 = static_cast<int>(std::floor(row(std::min(a.Y, b.Y))));
    const int r1 = static_cast<int>(std::ceil(row(std::max(a.Y, b.Y))));
    for (int c = c0; c <= c1; ++c) {
      lo[static_cast<std::size_t>(c)] = std::min(lo[static_cast<std::size_t>(c)], r0);
      hi[static_cast<std::size_t>(c)] = std::max(hi[static_cast<std::size_t>(c)], r1);
    }
  }
  // Widened by the reach across the columns and along them, then narrowed
  // to the rows that did take ink.
  for (int c = from; c <= to; ++c) {
    int r0 = INT32_MAX, r1 = INT32_MIN;
    for (int k = std::max(0, c - columnReach); k <= std::min(width - 1, c + columnReach); ++k) {
      r0 = std::min(r0, lo[static_cast<std::size_t>(k)]);
      r1 = std::max(r1, hi[static_cast<std::size_t>(k)]);
    }
    if (r0 > r1) continue;
    r0 = std::max(0, r0 - rowReach);
    r1 = std::min(height, r1 + rowReach + 1);
    auto inked = [&](int r) {
      return pixels[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)] !=
             kBlack;
    };
    while (r0 < r1 && !inked(r0)) ++r0;
    while (r1 > r0 && !inked(r1 - 1)) --r1;
    top[static_cast<std::size_t>(c)] = r0;
    bottom[static_cast<std::size_t>(c)] = r1;
  }
}

void MergeVerticalRuns(std::vector<plat::aa::PointF>& points) {
  std::size_t kept = 0;
  for (const plat::aa::PointF& q : points) {
    if (kept > 0 && points[kept - 1].X == q.X && points[kept - 1].Y == q.Y) continue;
    if (kept > 1) {
      const plat::aa::PointF& a = points[kept - 2];
      const plat::aa::PointF& b = points[kept - 1];
      if (a.X == b.X && b.X == q.X && (b.Y - a.Y > 0) == (q.Y - b.Y > 0)) {
        points[kept - 1] = q;  // the run goes on the same way: b is inside it
        continue;
      }
    }
    points[kept++] = q;
  }
  points.resize(kept);
}

void CProduct::Draw(CDC* dc) {
  if (!drawingEnabled || !screen_ || dc == nullptr || dc->GetSafeHdc() == nullptr) return;
  // The background and graticule: the screen lays them on from its kept
  // copy, restoring only what the last repaint drew over where it can.
  screen_->Draw(dc);
  drawn_.clear();
  std::vector<RECT>& drawn = drawn_;
  const RECT g = screen_->GetGridRect();
  // The window shown, as indexes into the valid samples.
  const int start = std::clamp(viewStart, 0, count_ - 1);
  const int end = std::clamp(viewEnd, start, count_ - 1);
  if (!curve_) curve_ = std::make_unique<CurvePicture>();
  const bool curveBoxed = DrawCurve(dc, g, samples_, start, end, curve_.get(), &drawn, false);
  const bool labelsBoxed = DrawLabels(dc, g, start, end, &drawn);
  // Only when every box drawn in is known: else the next repaint restores all.
  if (curveBoxed && labelsBoxed) screen_->KeepDrawnOver(dc, &drawn);
}

void CProduct::DrawForPrint(CDC* dc) {
  if (!screen_ || dc == nullptr || dc->GetSafeHdc() == nullptr) return;
  // The page stays white: the graticule's lines, the curve and the labels,
  // every colour in its shade for paper.
  const BOOL printing = dc->m_bPrinting;
  dc->m_bPrinting = TRUE;
  if (CGridDSO* grid = screen_->GetMainGrid()) DrawPageGraticule(dc, *grid);
  const RECT g = screen_->GetGridRect();
  const int start = std::clamp(viewStart, 0, count_ - 1);
  const int end = std::clamp(viewEnd, start, count_ - 1);
  std::vector<RECT> drawn;
  DrawCurve(dc, g, samples_, start, end, nullptr, &drawn, true);
  DrawLabels(dc, g, start, end, &drawn);
  dc->m_bPrinting = printing;
}

bool CProduct::CreateScreenDC(CDC* windowDC) { return screen_ ? screen_->CreateMemoryDC(windowDC) : false; }

}  // namespace quennet
