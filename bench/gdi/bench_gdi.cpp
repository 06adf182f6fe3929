// Device-context layer speed against a frame memcpy measured in the same run:
// a 64000-point polyline across a 1920x1080 bitmap, and the four-DC
// transparent composition (BitBlt/StretchBlt SRCCOPY, SRCINVERT, SRCAND,
// SRCPAINT) of an equal-size 1920x1080 picture.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bits.h"

namespace {

// Frame size for every case: one frame is 1920 x 1080 32-bit pixels, so the memcpy reference moves
// 8294400 bytes per iteration.
constexpr int W = 1920, H = 1080;
// Stays 0 if BM_FrameMemcpy is filtered out of the run, and SetRatio then reports no ratio.
double g_memcpyNs = 0;  // per frame, set by the first benchmark

// Averages wall time over the whole state loop, including the loop's own overhead; it returns 0
// when no iteration ran, which avoids dividing by zero.
template <class F>
double TimeLoop(benchmark::State& state, F&& body) {
  auto t0 = std::chrono::steady_clock::now();
  int64_t n = 0;
  for (auto _ : state) {
    body();
    ++n;
  }
  auto t1 = std::chrono::steady_clock::now();
  return n ? std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(n) : 0;
}

void SetRatio(benchmark::State& state, double ns) {
  // For example, a 2 ms call against a 1 ms frame copy gives x_memcpy 2.
  if (g_memcpyNs > 0) state.counters["x_memcpy"] = ns / g_memcpyNs;
}

void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<uint32_t> a(static_cast<size_t>(W) * H, 0xFF123456u), b(a.size());
  double ns = TimeLoop(state, [&] {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    // Keeps the compiler from dropping a copy whose result is never read.
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  });
  g_memcpyNs = ns;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(a.size() * 4));
}
BENCHMARK(BM_FrameMemcpy)->UseRealTime();

void BM_Polyline64k(benchmark::State& state) {
  HDC dc = GdiCreateMemoryDC(W, H);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  std::vector<POINT> pts(64000);
  for (size_t i = 0; i < pts.size(); ++i) {
    double t = static_cast<double>(i) / static_cast<double>(pts.size());
    // x climbs from 0 to 1918 over the 64000 points, so many neighbouring points share one column.
    pts[i].x = static_cast<LONG>(t * (W - 1));
    // The sine has 20 periods with amplitude 486 around row 540, plus jitter in [-30, 30], so y
    // stays within rows 24 to 1056 inside the bitmap.
    pts[i].y = static_cast<LONG>(H / 2 + 0.45 * H * std::sin(t * 40 * 3.14159265) + ((i * 7919) % 61) - 30);
  }
  double ns = TimeLoop(state, [&] { Polyline(dc, pts.data(), static_cast<int>(pts.size())); });
  // kIsRate divides the total points drawn by the elapsed time.
  state.counters["points_per_s"] = benchmark::Counter(
      static_cast<double>(pts.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  SetRatio(state, ns);
  // The pen is deselected before it is deleted, because it is still selected into the DC.
  SelectObject(dc, old);
  DeleteObject(pen);
  DeleteDC(dc);
}
BENCHMARK(BM_Polyline64k)->UseRealTime();

// The model's transparent copy with black as the transparent colour.
void Compose(HDC dst, HDC src, int w, int h) {
  HDC copy = CreateCompatibleDC(dst);
  HBITMAP copyBmp = CreateBitmap(w, h, 1, GetDeviceCaps(copy, BITSPIXEL), nullptr);
  HGDIOBJ oc = SelectObject(copy, copyBmp);
  BitBlt(copy, 0, 0, w, h, src, 0, 0, SRCCOPY);
  HDC mask = CreateCompatibleDC(dst);
  HBITMAP maskBmp = CreateBitmap(w, h, 1, 1, nullptr);
  HGDIOBJ om = SelectObject(mask, maskBmp);
  SetBkColor(mask, 0);
  SetTextColor(mask, 0xFFFFFF);
  // BLACKNESS needs no source and clears every mask bit.
  BitBlt(mask, 0, 0, w, h, nullptr, 0, 0, BLACKNESS);
  SetBkColor(copy, 0);
  // The copy's black background sets the colour-to-monochrome mask bits, which are XORed into the
  // cleared mask.
  BitBlt(mask, 0, 0, w, h, copy, 0, 0, SRCINVERT);
  SetTextColor(copy, 0xFFFFFF);
  // The mask's bits are widened through the copy's text and background colours, then ANDed into
  // the copy.
  BitBlt(copy, 0, 0, w, h, mask, 0, 0, SRCAND);
  HDC bigMask = CreateCompatibleDC(dst);
  HBITMAP bigMaskBmp = CreateBitmap(w, h, 1, 32, nullptr);
  HGDIOBJ obm = SelectObject(bigMask, bigMaskBmp);
  SetStretchBltMode(bigMask, COLORONCOLOR);
  StretchBlt(bigMask, 0, 0, w, h, mask, 0, 0, w, h, SRCCOPY);
  // The mask is freed as soon as it is widened. Its bitmap is deselected first, as for every DC
  // below.
  SelectObject(mask, om);
  DeleteObject(maskBmp);
  DeleteDC(mask);
  HDC bigImg = CreateCompatibleDC(dst);
  HBITMAP bigImgBmp = CreateBitmap(w, h, 1, 32, nullptr);
  HGDIOBJ obi = SelectObject(bigImg, bigImgBmp);
  StretchBlt(bigImg, 0, 0, w, h, copy, 0, 0, w, h, SRCCOPY);
  SelectObject(copy, oc);
  DeleteObject(copyBmp);
  DeleteDC(copy);
  // The wide mask is ANDed into the destination, then the masked image is ORed in on top.
  BitBlt(dst, 0, 0, w, h, bigMask, 0, 0, SRCAND);
  BitBlt(dst, 0, 0, w, h, bigImg, 0, 0, SRCPAINT);
  SelectObject(bigMask, obm);
  DeleteObject(bigMaskBmp);
  DeleteDC(bigMask);
  SelectObject(bigImg, obi);
  DeleteObject(bigImgBmp);
  DeleteDC(bigImg);
}

void BM_TransparentComposition(benchmark::State& state) {
  HDC dst = GdiCreateMemoryDC(W, H), src = GdiCreateMemoryDC(W, H);
  GdiPixels p{};
  GdiGetDCPixels(src, &p);
  // Pixels where i % 7 is 0 are green and all others are black, so about one pixel in seven is
  // opaque.
  for (int i = 0; i < W * H; ++i) p.bits[i] = (i % 7) ? 0xFF000000u : 0xFF00FF00u;
  // Every DC and bitmap is created and freed inside the timed call.
  double ns = TimeLoop(state, [&] { Compose(dst, src, W, H); });
  SetRatio(state, ns);
  DeleteDC(dst);
  DeleteDC(src);
}
BENCHMARK(BM_TransparentComposition)->UseRealTime();

void BM_BitBltSrcCopy(benchmark::State& state) {
  HDC dst = GdiCreateMemoryDC(W, H), src = GdiCreateMemoryDC(W, H);
  // A single same-size SRCCOPY gives the cost of one blit without the composition's extra passes.
  double ns = TimeLoop(state, [&] { BitBlt(dst, 0, 0, W, H, src, 0, 0, SRCCOPY); });
  SetRatio(state, ns);
  DeleteDC(dst);
  DeleteDC(src);
}
BENCHMARK(BM_BitBltSrcCopy)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
