// The screen lays on again only what the last frame drew over: every frame
// drawn onto the one memory bitmap, through changing records, markers,
// cursors, measurements, math and the XY layout, is pixel for pixel the
// frame drawn onto a fresh bitmap.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <scope/instrument/math_calculate.h>
#include <scope/instrument/measure.h>
#include <scope/model/trigger/cursor_meas.h>

#include "product_fixture.h"

namespace {

using product_test::Bitmap;
using product_test::Install;
using product_test::kScreen;
using product_test::MakeProduct;
using product_test::Record;

std::vector<uint32_t> PixelsOf(HDC dc) {
  GdiConstPixels px{};
  EXPECT_TRUE(GdiReadDCPixels(dc, &px));
  return std::vector<uint32_t>(px.bits, px.bits + static_cast<size_t>(px.width) * static_cast<size_t>(px.height));
}

// A sine of the amplitude (screen units) and phase, 2000 samples.
std::unique_ptr<CDataDSO> Sine(CHorizontal* h, double amplitude, double phase) {
  std::vector<int16_t> s(2000);
  for (size_t i = 0; i < s.size(); ++i)
    s[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(phase + 6.283185307179586 * 3.0 * i / 2000.0)));
  return Record(h, std::move(s));
}

struct Step {
  const char* what;
  std::function<void(CProductKLX300&)> apply;
};

const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      {"two traces",
       [](CProductKLX300& p) {
         Install(p, 0, Sine(p.GetHorizontal(), 40, 0));
         Install(p, 1, Sine(p.GetHorizontal(), 15, 1));
       }},
      {"the same again", [](CProductKLX300&) {}},
      {"new records",
       [](CProductKLX300& p) {
         Install(p, 0, Sine(p.GetHorizontal(), 70, 2));
         Install(p, 1, Sine(p.GetHorizontal(), 5, 0.5));
       }},
      {"a channel moved", [](CProductKLX300& p) { p.SetChannelPosition(1, -60); }},
      {"cursors",
       [](CProductKLX300& p) {
         CCursorMeas& c = *p.GetCursorMeas();
         c.SetMode(1);
         c.SetCursor(0, 100, 80);
         c.SetCursor(1, 300, 250);
       }},
      {"cursors moved",
       [](CProductKLX300& p) {
         p.GetCursorMeas()->SetCursor(0, 180, 40);
         p.GetCursorMeas()->SetCursor(1, 420, 390);
       }},
      {"measurements",
       [](CProductKLX300& p) {
         for (int i = 0; i < 6; ++i) p.GetMeasure()->SetItem(i, i);
       }},
      {"math", [](CProductKLX300& p) { p.GetMath()->SetOperator(CMathCalculate::kSum); }},
      {"FFT", [](CProductKLX300& p) { p.GetMath()->SetOperator(CMathCalculate::kFFT); }},
      {"math off, a channel off",
       [](CProductKLX300& p) {
         p.GetMath()->SetOperator(0);
         p.GetChannel(1)->SetEnabled(0);
       }},
      {"XY",
       [](CProductKLX300& p) {
         p.GetHorizontal()->SetTimeMode(TimebaseMode::XY);
         p.SetScreenMode(1);
         p.GetChannel(1)->SetEnabled(1);
       }},
      {"XY, new records",
       [](CProductKLX300& p) {
         Install(p, 0, Sine(p.GetHorizontal(), 30, 0.3));
         Install(p, 1, Sine(p.GetHorizontal(), 60, 1.3));
       }},
      {"back to YT",
       [](CProductKLX300& p) {
         p.GetHorizontal()->SetTimeMode(TimebaseMode::Main);
         p.SetScreenMode(0);
       }},
      {"cursors off, records gone",
       [](CProductKLX300& p) {
         p.GetCursorMeas()->SetMode(0);
         Install(p, 0, Sine(p.GetHorizontal(), 0, 0));
       }},
  };
  return steps;
}

TEST(PartialRedraw, EveryFrameIsTheFrameDrawnAfresh) {
  auto mine = MakeProduct();
  auto theirs = MakeProduct();
  Bitmap target(kScreen.right, kScreen.bottom);
  for (const Step& step : Steps()) {
    SCOPED_TRACE(step.what);
    step.apply(*mine);
    step.apply(*theirs);
    for (int frame = 0; frame < 2; ++frame) {
      mine->Draw(target.dc());
      Bitmap fresh(kScreen.right, kScreen.bottom);
      theirs->Draw(fresh.dc());
      ASSERT_EQ(PixelsOf(target.hdc()), PixelsOf(fresh.hdc())) << "frame " << frame;
    }
  }
}

// The second frame restores only what the first drew over: a pixel far
// from every trace, marker and text, changed behind the drawing layer's
// back, stays as it was left; everything else is the frame drawn afresh.
TEST(PartialRedraw, AFrameLaysOnOnlyWhatTheLastOneDrewOver) {
  auto p = MakeProduct();
  Install(*p, 0, Sine(p->GetHorizontal(), 20, 0));
  Bitmap target(kScreen.right, kScreen.bottom);
  p->Draw(target.dc());
  p->Draw(target.dc());
  const std::vector<uint32_t> frame = PixelsOf(target.hdc());
  // Inside the grid (20..520 x 15..415), below the trace (which lies in
  // the upper quarter) and away from the markers at the edges.
  const size_t far = static_cast<size_t>(136) * kScreen.right + 400;
  GdiConstPixels px{};
  ASSERT_TRUE(GdiReadDCPixels(target.hdc(), &px));
  auto* bits = const_cast<uint32_t*>(px.bits);
  bits[far] = 0xFF123456u;
  p->Draw(target.dc());
  EXPECT_EQ(bits[far], 0xFF123456u) << "the whole background was laid on again";
  bits[far] = frame[far];
  EXPECT_EQ(PixelsOf(target.hdc()), frame);

  // Pixels handed out for writing: the layer cannot say what changed, so
  // the next frame lays on the whole background.
  GdiPixels out{};
  ASSERT_TRUE(GdiGetDCPixels(target.hdc(), &out));
  p->Draw(target.dc());
  bits[far] = 0xFF123456u;
  p->Draw(target.dc());  // the frame before this one did not know its boxes
  EXPECT_EQ(bits[far], 0xFF123456u) << "known again after one whole frame";
  ASSERT_TRUE(GdiGetDCPixels(target.hdc(), &out));
  bits[far] = 0xFF654321u;
  p->Draw(target.dc());
  EXPECT_EQ(bits[far], frame[far]) << "an unknown write brings the whole background back";
}

}  // namespace
