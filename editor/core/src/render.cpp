// Drawing of the editor screen: background and graticule, the anti-aliased
// curve of the view window, and the level and index labels.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "model/gdiops.h"
#include "platform/aa_graphics.h"
#include "platform/gdi_bits.h"
#include "quennet/product.h"
#include "scope/numtext.h"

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

// Draws the samples viewStart..viewEnd as one open anti-aliased polyline on
// a black picture of the grid's size, then lays it onto the context with
// black transparent. Under a scaled mapping (a printer page) the picture is
// made in device pixels, the points and the pen scaled with the mapping, and
// laid on one to one, so the curve spans the grid at the page's resolution.
void DrawCurve(CDC* dc, const RECT& g, const std::vector<double>& samples, int viewStart, int viewEnd) {
  const int n = viewEnd - viewStart;
  if (n < 1) return;
  const std::int64_t gw = static_cast<std::int64_t>(g.right) - g.left;
  const std::int64_t gh = static_cast<std::int64_t>(g.bottom) - g.top;
  if (gw < 1 || gh < 1 || gw >= kMaxCurveSide || gh >= kMaxCurveSide) return;

  // The grid in device pixels.
  POINT corners[2] = {{g.left, g.top}, {g.right, g.bottom}};
  if (!::LPtoDP(dc->GetSafeHdc(), corners, 2)) return;
  const std::int64_t dw = static_cast<std::int64_t>(corners[1].x) - corners[0].x;
  const std::int64_t dh = static_cast<std::int64_t>(corners[1].y) - corners[0].y;
  if (dw < 1 || dh < 1 || dw >= kMaxCurveSide || dh >= kMaxCurveSide) return;
  const bool scaled = dw != gw || dh != gh;
  const double sx = static_cast<double>(dw) / static_cast<double>(gw);
  const double sy = static_cast<double>(dh) / static_cast<double>(gh);
  const int w = static_cast<int>(dw) + 1;
  const int h = static_cast<int>(dh) + 1;

  std::vector<plat::aa::PointF> points(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const auto x = static_cast<int>(gw * i / n);
    const int y = CurveRow(static_cast<int>(gh), samples[static_cast<std::size_t>(viewStart + i)]);
    points[static_cast<std::size_t>(i)] = scaled
                                              ? plat::aa::PointF(static_cast<float>(x * sx), static_cast<float>(y * sy))
                                              : plat::aa::PointF(static_cast<float>(x), static_cast<float>(y));
  }

  CDC mem;
  if (!mem.CreateCompatibleDC(dc)) return;
  CBitmap bitmap;
  if (!bitmap.CreateCompatibleBitmap(dc, w, h)) return;
  HGDIOBJ old = mem.SelectObject(bitmap.GetSafeHandle());
  if (old == nullptr) return;
  mem.FillSolidRect(0, 0, w, h, RGB(0, 0, 0));
  if (auto graphics = plat::aa::Graphics::FromHDC(mem.GetSafeHdc())) {
    graphics->SetSmoothingMode(plat::aa::SmoothingModeAntiAlias);
    const float width = scaled ? static_cast<float>(std::max(1.0, std::min(sx, sy))) : 1.0f;
    const plat::aa::Pen pen(plat::aa::Color(kCurveArgb), width);
    graphics->DrawLines(pen, points.data(), static_cast<int>(points.size()));
  }
  if (scaled) {
    const int saved = ::SaveDC(dc->GetSafeHdc());
    ::SetMapMode(dc->GetSafeHdc(), MM_TEXT);
    POINT origin{0, 0};
    ::SetViewportOrgEx(dc->GetSafeHdc(), 0, 0, &origin);
    ::SetWindowOrgEx(dc->GetSafeHdc(), 0, 0, nullptr);
    TransparentStretchBlt(dc->GetSafeHdc(), corners[0].x, corners[0].y, w, h, mem.GetSafeHdc(), w, h);
    if (saved != 0) ::RestoreDC(dc->GetSafeHdc(), saved);
  } else {
    TransparentStretchBlt(dc->GetSafeHdc(), g.left, g.top, w, h, mem.GetSafeHdc(), w, h);
  }
  mem.SelectObject(old);
}

void DrawLabels(CDC* dc, const RECT& g, int viewStart, int viewEnd) {
  const CSelectedFont font(dc, CFont::MakeLogFont(15, L"Arial", ANSI_CHARSET));
  if (!font.ok()) return;
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(kLabelColor);

  const std::int64_t left = g.left, top = g.top, right = g.right, bottom = g.bottom;
  auto put = [dc](std::int64_t x, std::int64_t y, const std::wstring& text) {
    dc->TextOut(static_cast<int>(std::clamp<std::int64_t>(x, INT32_MIN, INT32_MAX)),
                static_cast<int>(std::clamp<std::int64_t>(y, INT32_MIN, INT32_MAX)), text);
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
}

}  // namespace

void CProduct::Draw(CDC* dc) {
  if (!drawingEnabled || !screen_ || dc == nullptr || dc->GetSafeHdc() == nullptr) return;
  screen_->Draw(dc);
  const RECT g = screen_->GetGridRect();
  // The window shown, as indexes into the valid samples.
  const int start = std::clamp(viewStart, 0, count_ - 1);
  const int end = std::clamp(viewEnd, start, count_ - 1);
  DrawCurve(dc, g, samples_, start, end);
  DrawLabels(dc, g, start, end);
}

void CProduct::DrawForPrint(CDC* dc) {
  if (!screen_ || dc == nullptr || dc->GetSafeHdc() == nullptr) return;
  // The page stays white: the graticule's lines, the curve and the labels.
  if (CGridDSO* grid = screen_->GetMainGrid()) grid->DrawLines(dc);
  const RECT g = screen_->GetGridRect();
  const int start = std::clamp(viewStart, 0, count_ - 1);
  const int end = std::clamp(viewEnd, start, count_ - 1);
  DrawCurve(dc, g, samples_, start, end);
  DrawLabels(dc, g, start, end);
}

bool CProduct::CreateScreenDC(CDC* windowDC) { return screen_ ? screen_->CreateMemoryDC(windowDC) : false; }

}  // namespace quennet
