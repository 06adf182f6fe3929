#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "model_fixture.h"
#include "scope/model/core/horizontal.h"

using model_test::Model;

TEST(ModelHorizontal, TimebaseTableLookups) {
  Model m;
  CHorizontal& h = m.horizontal;
  EXPECT_EQ(h.GetTimebaseCount(), 33);
  EXPECT_EQ(h.GetTimebaseValue(8), 1000);
  EXPECT_EQ(h.GetTimebaseValue(32), 100000000000LL);
  EXPECT_EQ(h.GetTimebaseText(17), "1.00ms");
  EXPECT_EQ(h.GetTimebaseValue(33), 2);
  EXPECT_EQ(h.GetTimebaseValue(-1), 2);
  EXPECT_EQ(h.GetTimebaseText(99), "");
  EXPECT_EQ(h.FindTimebaseIndex(1000), 8);
  EXPECT_EQ(h.FindTimebaseIndex(3), -1);
  h.SetTimebaseIndex(8);
  EXPECT_EQ(h.GetTimePerPoint(), 20000);
  h.SetTimebaseIndex(99);  // absent: 2 ns
  EXPECT_EQ(h.GetTimePerPoint(), 40);
  EXPECT_FALSE(h.SetMemoryDepthIndex(4));
  EXPECT_TRUE(h.SetMemoryDepthIndex(3));
  EXPECT_EQ(h.GetMemoryDepth(), 64000);
}

// Grid (15, 15, 515, 415): W = 500, centre 265; T = 1 us, D = 10.
TEST(ModelHorizontal, MarkerClipsAtTheGridEdges) {
  Model m;
  m.horizontal.SetTimebaseIndex(8);
  struct Case {
    int64_t position;
    int x;
    int state;
  };
  const Case cases[] = {
      {0, 265, CHorizontal::kMarkerInside},
      {5000000, 15, CHorizontal::kMarkerInside},  // exactly the left edge
      {5020000, 15, CHorizontal::kMarkerLeft},    // one step further
      {-5000000, 515, CHorizontal::kMarkerInside},
      {-5020000, 515, CHorizontal::kMarkerRight},
      {20000, 264, CHorizontal::kMarkerInside},  // one step = one pixel here
      {10000, 264, CHorizontal::kMarkerInside},  // half a pixel rounds away from zero
      {std::numeric_limits<int64_t>::max(), 15, CHorizontal::kMarkerLeft},
      {std::numeric_limits<int64_t>::min(), 515, CHorizontal::kMarkerRight},
  };
  for (const Case& c : cases) {
    m.horizontal.SetPosition(c.position);
    EXPECT_EQ(m.horizontal.GetMarkerPoint().x, c.x) << c.position;
    EXPECT_EQ(m.horizontal.GetMarkerPoint().y, 5) << c.position;
    EXPECT_EQ(m.horizontal.GetMarkerState(), c.state) << c.position;
  }
  EXPECT_EQ(m.horizontal.GetPosition(), -CHorizontal::kMaxPosition);
}

TEST(ModelHorizontal, PositionFromXIsContinuousAcrossTheEdges) {
  Model m;
  m.horizontal.SetTimebaseIndex(8);
  struct Case {
    int x;
    int64_t position;
  };
  const Case cases[] = {
      {265, 0},        {16, 4980000},   {15, 5000000},    {-400, 5000000},
      {514, -4980000}, {515, -5000000}, {9000, -5000000}, {264, 20000},
  };
  for (const Case& c : cases) EXPECT_EQ(m.horizontal.PositionFromX(POINT{c.x, 200}), c.position) << c.x;
  // The marker placed from that position lands back on the mouse.
  m.horizontal.SetPosition(m.horizontal.PositionFromX(POINT{100, 200}));
  EXPECT_EQ(m.horizontal.GetMarkerPoint().x, 100);
}

TEST(ModelHorizontal, DragByOneDivisionAndBySubUnits) {
  Model m;
  CHorizontal& h = m.horizontal;
  h.SetTimebaseIndex(8);  // T = 1000 ns
  h.SetDragAnchor(POINT{100, 50});
  EXPECT_EQ(h.DragPosition(POINT{150, 50}), -1000000);  // one division right
  EXPECT_EQ(h.GetDragAnchor().x, 150);
  EXPECT_EQ(h.DragPosition(POINT{100, 50}), 1000000);  // back to the left
  EXPECT_EQ(h.GetDragAnchor().x, 100);

  // W = 1000: one pixel is half a position step.
  Model wide(RECT{15, 15, 1015, 415});
  CHorizontal& w = wide.horizontal;
  w.SetTimebaseIndex(8);
  w.SetPosition(60000);
  w.SetDragAnchor(POINT{300, 0});
  EXPECT_EQ(w.DragPosition(POINT{301, 0}), 60000);  // less than a step: nothing consumed
  EXPECT_EQ(w.GetDragAnchor().x, 300);
  EXPECT_EQ(w.DragPosition(POINT{303, 0}), 40000);  // one whole step
  EXPECT_EQ(w.GetDragAnchor().x, 302);              // anchor moved by exactly that step
  EXPECT_EQ(w.DragPosition(POINT{303, 0}), 60000);  // remaining half step is kept, not lost
  EXPECT_EQ(w.GetPosition(), 60000);                // the model itself is untouched
}

TEST(ModelHorizontal, DegenerateGridKeepsEverythingDefined) {
  CScreen screen;
  screen.CreateGrids();
  screen.SetRect(RECT{0, 0, 20, 20});  // main grid snaps to zero size
  CHorizontal h;
  model_test::FillTimebases(h);
  h.SetScreen(&screen);
  h.SetTimebaseIndex(8);
  h.SetPosition(5000000);
  EXPECT_EQ(h.GetMarkerPoint().x, 10);
  h.SetDragAnchor(POINT{0, 0});
  EXPECT_EQ(h.DragPosition(POINT{400, 0}), 5000000);
  EXPECT_EQ(h.PositionFromX(POINT{10, 0}), 5000000);
  EXPECT_EQ(h.PositionFromX(POINT{11, 0}), -5000000);

  CHorizontal lone;  // no screen: D = 10, empty grid
  lone.SetPosition(123);
  EXPECT_EQ(lone.DragPosition(POINT{50, 0}), 123);
}

TEST(ModelHorizontal, InterpolationRowsSumToOneAndMirror) {
  CHorizontal h;
  for (int row = 0; row < 999; ++row) {
    const auto& c = h.GetInterpolationRow(row);
    double sum = 0.0;
    for (double v : c) sum += v;
    ASSERT_NEAR(sum, 1.0, 1e-12) << row;
    // Phase p and 1000 - p are mirror images.
    const auto& mirror = h.GetInterpolationRow(998 - row);
    for (int t = 0; t < CHorizontal::kTaps; ++t) ASSERT_NEAR(c[t], mirror[7 - t], 1e-12) << row;
  }
  // Phase 500 is symmetric around the middle of taps 0 and 1, which carry
  // the most weight.
  const auto& half = h.GetInterpolationRow(499);
  EXPECT_NEAR(half[3], half[4], 1e-15);
  EXPECT_GT(half[3], 0.5);
  // The last row is unused and stays zero.
  for (double v : h.GetInterpolationRow(999)) EXPECT_EQ(v, 0.0);
}

TEST(ModelHorizontal, ResampleKeepsConstantsAndStaysInsideTheBuffer) {
  CHorizontal h;
  std::vector<int16_t> flat(10, 1234);
  std::vector<int16_t> out(40, 0);
  // From the first sample: taps before it take the first sample.
  h.Resample(flat, 0, out.data(), 40, 250);
  for (int16_t v : out) EXPECT_EQ(v, 1234);
  // Beyond the last sample the last one repeats.
  h.Resample(flat, 9, out.data(), 8, 333);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(out[k], 1234);

  // Full-scale alternation overshoots; the result saturates instead of wrapping.
  std::vector<int16_t> edge = {32767, -32768, 32767, -32768, 32767, -32768, 32767, -32768, 32767, -32768};
  h.Resample(edge, 2, out.data(), 40, 125);
  for (int k = 0; k < 40; k += 8) EXPECT_EQ(out[k], edge[2 + k / 8]);

  // A start outside the buffer, or no buffer, gives zeros.
  h.Resample(flat, 10, out.data(), 4, 500);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], 0);
  h.Resample(std::span<const int16_t>(), 0, out.data(), 4, 500);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], 0);
}

TEST(ModelHorizontal, TriggerSubStepOnARamp) {
  CHorizontal h;
  // Level, then 8 samples with the trigger sample 4th.
  const int16_t rising[9] = {430, 100, 200, 300, 400, 500, 600, 700, 800};
  const int16_t falling[9] = {470, 800, 700, 600, 500, 400, 300, 200, 100};
  const int16_t atLevel[9] = {400, 100, 200, 300, 400, 500, 600, 700, 800};
  const int16_t farAway[9] = {-30000, 100, 200, 300, 400, 500, 600, 700, 800};
  EXPECT_EQ(h.FindTriggerOffset(10.0, rising), 3);
  EXPECT_EQ(h.FindTriggerOffset(10.0, falling), 3);
  EXPECT_EQ(h.FindTriggerOffset(20.0, rising), 6);
  EXPECT_EQ(h.FindTriggerOffset(0.5, rising), 0);
  EXPECT_EQ(h.FindTriggerOffset(1.0, rising), 0);
  EXPECT_EQ(h.FindTriggerOffset(std::numeric_limits<double>::quiet_NaN(), rising), 0);
  EXPECT_EQ(h.FindTriggerOffset(10.0, atLevel), 0);
  EXPECT_EQ(h.FindTriggerOffset(10.0, farAway), 0);
  EXPECT_EQ(h.FindTriggerOffset(10.0, nullptr), 0);
  // Huge factors: the step is 0, every point is the trigger sample.
  EXPECT_EQ(h.FindTriggerOffset(1e9, rising), 1);
  EXPECT_EQ(h.FindTriggerOffset(std::numeric_limits<double>::infinity(), rising), 1);
}

namespace {

std::vector<GdiRecord> Recorded(model_test::Bitmap& bmp, const std::function<void()>& draw) {
  GdiRecordLog log;
  GdiSetRecorder(bmp.hdc(), &log);
  draw();
  GdiSetRecorder(bmp.hdc(), nullptr);
  return log.records;
}

const GdiRecord* FindText(const std::vector<GdiRecord>& records, const char* function, const std::wstring& text) {
  for (const GdiRecord& r : records)
    if (r.function == function && r.text == text) return &r;
  return nullptr;
}

}  // namespace

TEST(ModelHorizontalDraw, MarkerLetterAndTimebaseLabel) {
  Model m;
  m.horizontal.SetTimebaseIndex(8);
  model_test::Bitmap bmp(600, 500, 0);
  const COLORREF colorBefore = bmp.dc()->GetTextColor();
  const int modeBefore = bmp.dc()->GetBkMode();
  struct Case {
    int64_t position;
    int textX;
  };
  // Inside: x - 3; clamped left: x - 1; clamped right: x - 5.
  const Case cases[] = {{0, 262}, {9000000, 14}, {-9000000, 510}};
  for (const Case& c : cases) {
    m.horizontal.SetPosition(c.position);
    auto records = Recorded(bmp, [&] { m.horizontal.DrawMarker(bmp.dc()); });
    const GdiRecord* t = FindText(records, "TextOutW", L"T");
    ASSERT_NE(t, nullptr) << c.position;
    EXPECT_EQ(t->x, c.textX) << c.position;
    EXPECT_EQ(t->y, -2) << c.position;
  }
  auto records = Recorded(bmp, [&] { m.horizontal.DrawTimebaseLabel(bmp.dc()); });
  const GdiRecord* label = FindText(records, "TextOutW", L"Time: 1.00us/div");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->x, 415);
  EXPECT_EQ(label->y, 423);
  EXPECT_EQ(label->textColor, CHorizontal::kMarkerColor);
  EXPECT_EQ(label->bkMode, TRANSPARENT);
  EXPECT_EQ(bmp.dc()->GetTextColor(), colorBefore);
  EXPECT_EQ(bmp.dc()->GetBkMode(), modeBefore);
}

TEST(ModelHorizontalDraw, PositionLabelStaysInsideTheGrid) {
  Model m;
  m.horizontal.SetTimebaseIndex(8);
  model_test::Bitmap bmp(600, 500, 0);
  struct Case {
    int64_t position;
    const wchar_t* text;
    int edge;  // the box's left (> 0) or right (< 0) edge, or 0 for centred
  };
  const Case cases[] = {{-5000000, L"-5 us", -515}, {5000000, L"5 us", 15}, {0, L"0 s", 0}};
  for (const Case& c : cases) {
    m.horizontal.SetPosition(c.position);
    auto records = Recorded(bmp, [&] { m.horizontal.DrawPositionLabel(bmp.dc()); });
    const GdiRecord* t = FindText(records, "DrawTextW", c.text);
    ASSERT_NE(t, nullptr) << c.position;
    EXPECT_EQ(t->rect.top, 17);
    EXPECT_EQ(t->rect.bottom, 33);
    if (c.edge > 0) {
      EXPECT_EQ(t->rect.left, c.edge);
    } else if (c.edge < 0) {
      EXPECT_EQ(t->rect.right, -c.edge);
    } else {
      EXPECT_EQ(t->rect.left + t->rect.right, 2 * 265);
    }
    EXPECT_EQ(t->textColor, CHorizontal::kMarkerColor);
  }
}
