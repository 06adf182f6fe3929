// Numbers the screen shows are measured or marked as not measured, values
// from outside are saturated where they enter, and the screen's texts do
// not cover each other.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <scope/instrument/measure.h>
#include <scope/model/trigger/cursor_meas.h>
#include <scope/model/trigger/trigger.h>
#include <scope/model/trigger/trigger_modes_analog.h>

#include "product_fixture.h"

using namespace product_test;

namespace {

std::vector<int16_t> Square(size_t n) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = (i / 50) % 2 == 0 ? 50 : -50;
  return s;
}

std::string VoltagePart(const std::string& readout) {
  const size_t at = readout.find("Voltage: ");
  return at == std::string::npos ? std::string() : readout.substr(at);
}

}  // namespace

// The horizontal position moved past the record: nothing is in the view,
// so every item shows the no-value text instead of numbers from nothing.
TEST(Unmeasured, AnEmptyViewShowsTheNoValueText) {
  auto p = MakeProduct();
  CMeasure& m = *p->GetMeasure();
  m.SetAll(true);
  Install(*p, 0, Record(p->GetHorizontal(), Square(2500), 1.25e6));
  ASSERT_EQ(m.GetItemText(0, CMeasure::kMaximum), "Vmax = 1.00 V");
  p->SetHorizontalPosition(INT64_C(1000000000000));  // 1 s later: the record is far left
  p->RefreshChannelData();
  ASSERT_EQ(p->GetChannel(0)->GetSampleRecord()->GetDisplayCount(0), 0);
  m.MeasureAll();
  for (int item = 0; item < CMeasure::kItems; ++item) EXPECT_EQ(m.GetItemText(0, item), "*****") << item;
}

// The cursors' voltage difference follows the source's volts/div as soon as
// it changes (a setup re-read), not only after the next cursor move.
TEST(Unmeasured, CursorVoltageFollowsTheVoltsPerDivision) {
  auto p = MakeProduct();
  CCursorMeas& c = *p->GetCursorMeas();
  c.SetSource(0);
  c.SetMode(1);
  const std::string before = VoltagePart(c.FormatReadout());
  CChannel* ch = p->GetChannel(0);
  const int index = ch->GetVoltIndex();
  ch->SetVoltIndex(index + 3);  // as the setup readback does
  Bitmap screen(kScreen.right, kScreen.bottom, 0);
  p->Draw(screen.dc());
  const std::string after = VoltagePart(c.GetReadout());
  EXPECT_NE(after, before);
  EXPECT_EQ(after, VoltagePart(c.FormatReadout()));
  // A stable scale leaves the readout alone.
  EXPECT_FALSE(c.ReadoutScaleChanged());
}

// An overrange trigger level (9.9E37 from the setup reply) and a file's
// INT_MAX channel position are saturated where they enter the model; the
// markers stay well inside the integer range and the screen paints.
TEST(Unmeasured, OverrangeLevelsAndPositionsAreSaturated) {
  auto p = MakeProduct();
  auto* edge = dynamic_cast<CTriggerModeEdge*>(p->GetTrigger()->GetMode(CTrigger::kEdge));
  ASSERT_NE(edge, nullptr);
  for (double mv : {9.9e37, -9.9e37}) {
    edge->SetLevel(0, mv);
    EXPECT_EQ(std::abs(edge->GetScreenLevel(0)), CChannel::kMaxScreenUnits) << mv;
  }
  edge->SetScreenLevel(1, INT_MAX);
  EXPECT_EQ(edge->GetScreenLevel(1), CChannel::kMaxScreenUnits);
  EXPECT_TRUE(edge->ApplyScreenLevel(2, INT64_MIN));
  EXPECT_EQ(edge->GetScreenLevel(2), -CChannel::kMaxScreenUnits);
  for (int position : {INT_MAX, INT_MIN}) {
    p->SetChannelPosition(0, position);
    EXPECT_EQ(std::abs(p->GetChannel(0)->GetPosition()), CChannel::kMaxScreenUnits) << position;
    edge->SetLevel(0, 9.9e37);
    const POINT m = edge->GetMarkerPoint(0);
    EXPECT_LT(std::abs(static_cast<int64_t>(m.y)), INT64_C(1) << 30);
    const POINT cm = p->GetChannel(0)->GetMarkerPoint();
    EXPECT_LT(std::abs(static_cast<int64_t>(cm.y)), INT64_C(1) << 30);
    Bitmap screen(kScreen.right, kScreen.bottom, 0);
    p->Draw(screen.dc());
  }
}

// With twenty measurements and the cursors on, the measurement block ends
// above the readout line on the grid's bottom edge.
TEST(Unmeasured, MeasurementBlockLeavesTheCursorReadoutFree) {
  for (RECT screenRect : {kScreen, RECT{0, 0, 1900, 1000}}) {
    SCOPED_TRACE(screenRect.right);
    auto p = MakeProduct(screenRect);
    Install(*p, 0, Record(p->GetHorizontal(), Square(2500), 1.25e6));
    CMeasure& m = *p->GetMeasure();
    m.SetSource(0);
    m.SetAll(true);
    m.MeasureAll();
    CCursorMeas& c = *p->GetCursorMeas();
    c.SetSource(1);  // cyan, the measurements are yellow
    c.SetMode(1);
    c.FormatReadout();
    Bitmap screen(screenRect.right, screenRect.bottom, 0);
    GdiRecordLog log;
    GdiSetRecorder(screen.dc()->GetSafeHdc(), &log);
    p->Draw(screen.dc());
    GdiSetRecorder(screen.dc()->GetSafeHdc(), nullptr);
    const RECT g = p->GetScreen()->GetGridRect();
    const COLORREF yellow = p->GetChannel(0)->GetPenColor();
    const COLORREF cyan = p->GetChannel(1)->GetPenColor();
    int readoutTop = INT_MAX;
    int measures = 0;
    for (const GdiRecord& r : log.records) {
      if (r.function != "TextOutW") continue;
      if (r.textColor == cyan && r.text.find(L"Voltage") != std::wstring::npos) readoutTop = std::min(readoutTop, r.y);
      if (r.textColor == yellow && r.y > g.top && r.y < g.bottom) ++measures;
    }
    ASSERT_NE(readoutTop, INT_MAX);
    EXPECT_EQ(measures, 20);
    // No yellow ink on the readout's rows.
    EXPECT_TRUE(screen.PixelsOf(yellow, RECT{g.left, readoutTop, g.right, g.bottom + 1}).empty());
    // The block still starts where it always did when nothing is in the way.
    c.SetMode(0);
    GdiRecordLog plain;
    GdiSetRecorder(screen.dc()->GetSafeHdc(), &plain);
    p->Draw(screen.dc());
    GdiSetRecorder(screen.dc()->GetSafeHdc(), nullptr);
    int firstRow = INT_MAX;
    for (const GdiRecord& r : plain.records)
      if (r.function == "TextOutW" && r.textColor == yellow && r.y > g.top && r.y < g.bottom)
        firstRow = std::min(firstRow, r.y);
    EXPECT_EQ(firstRow, g.bottom - 100);
  }
}
