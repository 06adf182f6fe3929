// Repainting the whole screen and printing a page leave no device-context
// object behind and no refused delete in the trace.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <scope/instrument/math_calculate.h>
#include <scope/instrument/measure.h>
#include <scope/model/core/display_type.h>
#include <scope/model/trigger/cursor_meas.h>

#include "platform/trace/trace.h"
#include "product_fixture.h"

using namespace product_test;

namespace {

std::vector<std::string>& TraceLines() {
  static std::vector<std::string> lines;
  return lines;
}
void CollectTrace(std::string_view line) { TraceLines().emplace_back(line); }

class LiveObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    TraceLines().clear();
    previous_ = plat::SetDebugTraceSink(&CollectTrace);
    p = MakeProduct();
    // Everything the screen can show at once: four traces, the math
    // channel, all measurements of a source and the cursors.
    for (int ch = 0; ch < 4; ++ch) {
      std::vector<int16_t> s(4000);
      for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(std::lround(40 * std::sin(static_cast<double>(i) / (60.0 + 20 * ch))));
      Install(*p, ch, Record(p->GetHorizontal(), std::move(s)));
    }
    p->GetMath()->SetOperator(CMathCalculate::kSum);
    CMeasure& m = *p->GetMeasure();
    m.SetSource(0);
    m.SetAll(true);
    m.MeasureAll();
    CCursorMeas& c = *p->GetCursorMeas();
    c.SetMode(1);
    c.FormatReadout();
    TraceLines().clear();  // the set-up's own model lines ("CH1:Set Probe"): the drawing's are checked
  }
  void TearDown() override { plat::SetDebugTraceSink(previous_); }

  std::unique_ptr<CProductKLX300> p;

 private:
  plat::DebugTraceSink previous_ = nullptr;
};

TEST_F(LiveObjects, RepaintingTheWholeScreenLeavesTheCountWhereItStarted) {
  Bitmap screen(kScreen.right, kScreen.bottom, 0);
  for (int type : {kDisplayVectors, kDisplayDots}) {
    SetDisplayType(type);
    p->Draw(screen.dc());  // anything made once on the first paint
    const size_t live = GdiLiveObjectCount();
    for (int i = 0; i < 300; ++i) p->Draw(screen.dc());
    EXPECT_EQ(GdiLiveObjectCount(), live) << "display type " << type;
  }
  SetDisplayType(kDisplayVectors);
  // The math channel as a spectrum, and the XY view, the same.
  p->GetMath()->SetOperator(CMathCalculate::kFFT);
  p->GetHorizontal()->SetTimeMode(TimebaseMode::XY);
  p->GetScreen()->SetXYFlag(1);
  p->Layout(kScreen);
  p->Draw(screen.dc());
  const size_t live = GdiLiveObjectCount();
  for (int i = 0; i < 300; ++i) p->Draw(screen.dc());
  EXPECT_EQ(GdiLiveObjectCount(), live);
  EXPECT_TRUE(TraceLines().empty()) << TraceLines().front();
}

TEST_F(LiveObjects, PrintingAPageLeavesTheCountWhereItStarted) {
  // A page mapped as the view maps a printer page: one logical unit is one
  // screen pixel (96 dpi) at 300 dpi.
  const int w = kScreen.right * 300 / 96, h = kScreen.bottom * 300 / 96;
  Bitmap page(w, h, 0xFFFFFF);
  CDC* dc = page.dc();
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetWindowExt(96, 96);
  dc->SetViewportExt(300, 300);
  p->DrawForPrint(dc);
  const size_t live = GdiLiveObjectCount();
  for (int i = 0; i < 200; ++i) p->DrawForPrint(dc);
  EXPECT_EQ(GdiLiveObjectCount(), live);
  EXPECT_FALSE(dc->IsPrinting());  // the page's own flag is given back
  EXPECT_TRUE(TraceLines().empty()) << TraceLines().front();
}

}  // namespace
