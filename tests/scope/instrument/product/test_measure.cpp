// Automatic measurements: the display list, Measure All, the texts through
// the measurement library, and the layout of the shown entries.
#include <gtest/gtest.h>

#include <scope/instrument/measure.h>

#include "product_fixture.h"

using namespace product_test;

namespace {
using Entry = std::pair<int, int>;
}

// Entries are (source, item) pairs. Twenty items on source 0 fill the list, so adding (1, 4) drops
// the front entry (0, 0): its state falls to -1, (0, 1) becomes the front and (1, 4) is appended
// last.
TEST(Measure, TwentyFirstItemDisplacesTheOldest) {
  auto p = MakeProduct();
  CMeasure& m = *p->GetMeasure();
  // A state equal to the item number turns the item on under that number.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(m.SetItem(i, i));
  ASSERT_TRUE(m.SetSource(1));
  ASSERT_TRUE(m.SetItem(4, 4));
  const auto list = m.GetDisplayList();
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front(), Entry(0, 1));
  EXPECT_EQ(list.back(), Entry(1, 4));
  EXPECT_EQ(m.GetItemState(0, 0), -1);
  EXPECT_EQ(m.GetItemState(0, 1), 1);
  EXPECT_EQ(m.GetItemState(1, 4), 4);
}

// Setting an item that is already on does not move it or add it again, and list order stays the
// order of first insertion.
TEST(Measure, AnItemIsNeverListedTwice) {
  auto p = MakeProduct();
  CMeasure& m = *p->GetMeasure();
  m.SetItem(5, 5);
  m.SetItem(6, 6);
  m.SetItem(5, 5);
  EXPECT_EQ(m.GetDisplayList(), (std::vector<Entry>{{0, 5}, {0, 6}}));
  // Any state but -1 turns the item on under its own number.
  m.SetItem(7, 3);
  EXPECT_EQ(m.GetItemState(0, 7), 7);
  m.SetItem(5, -1);
  // The second turn-off finds nothing to remove, so 6 and 7 keep their order.
  m.SetItem(5, -1);
  EXPECT_EQ(m.GetDisplayList(), (std::vector<Entry>{{0, 6}, {0, 7}}));
}

// Only items 0..19 and sources 0..3 are accepted. A refused call leaves the source at 0 and the
// list empty, and out-of-range queries give state -1 or an empty text.
TEST(Measure, BadItemsAndSourcesAreRefused) {
  auto p = MakeProduct();
  CMeasure& m = *p->GetMeasure();
  for (int bad : {-1, 20, 1 << 20}) EXPECT_FALSE(m.SetItem(bad, bad));
  for (int bad : {-1, 4, 8}) EXPECT_FALSE(m.SetSource(bad));
  EXPECT_EQ(m.GetSource(), 0);
  EXPECT_TRUE(m.GetDisplayList().empty());
  EXPECT_EQ(m.GetItemState(4, 0), -1);
  EXPECT_EQ(m.GetItemText(0, 20), "");
}

TEST(Measure, MeasureAllReplacesTheListWithTheSourceChannel) {
  auto p = MakeProduct();
  CMeasure& m = *p->GetMeasure();
  m.SetSource(1);
  for (int i = 0; i < 5; ++i) m.SetItem(i, i);
  m.SetSource(2);
  // SetAll(true) rebuilds the list as the 20 items of the current source in item order and clears
  // the states of items shown for other channels.
  m.SetAll(true);
  const auto list = m.GetDisplayList();
  ASSERT_EQ(list.size(), 20u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(list[i], Entry(2, i));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(m.GetItemState(1, i), -1);
  // Turning off a channel-1 item while the source is channel 2.
  m.SetSource(1);
  m.SetItem(7, 7);
  m.SetSource(2);
  // Under source 2 this turns off (2, 7), which SetAll put on, so (1, 7) keeps state 7 and stays
  // last in the list.
  m.SetItem(7, -1);
  EXPECT_EQ(m.GetItemState(1, 7), 7);
  EXPECT_EQ(m.GetItemState(2, 7), -1);
  EXPECT_EQ(m.GetDisplayList().back(), Entry(1, 7));
  // SetAll(false) clears every channel, including channel 1, which is not the source.
  m.SetAll(false);
  EXPECT_TRUE(m.GetDisplayList().empty());
  EXPECT_EQ(m.GetItemState(1, 7), -1);
}

TEST(Measure, ChannelWithoutRecordShowsInvalidTexts) {
  auto p = MakeProduct();
  CMeasure& m = *p->GetMeasure();
  m.SetAll(true);
  m.MeasureAll();
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 20; ++i) EXPECT_EQ(m.GetItemText(c, i), "*****");
  // An off channel too, even with a record.
  Install(*p, 0, Constant(p->GetHorizontal(), 10));
  // Installing a record measures it at once, with no MeasureAll call: the constant 10 counts reads
  // 200 mV.
  EXPECT_EQ(m.GetItemText(0, CMeasure::kMaximum), "Vmax = 200 mV");
  p->GetChannel(0)->SetEnabled(0);
  m.MeasureAll();
  EXPECT_EQ(m.GetItemText(0, CMeasure::kMaximum), "*****");
}

// A square wave through the real measurement library: +-50 counts (+-1 V at
// 500 mV/div), period 100 samples at 1.25 MHz (80 us), on the screen's 2 ms.
TEST(Measure, SquareWaveTexts) {
  auto p = MakeProduct();
  std::vector<int16_t> s(2500);
  // Each sample i lies high when i / 50 is even, so there are 50 samples high and 50 low. The
  // 100-sample period at 1.25 MHz is 80 us, or 12.5 kHz, and one sample is 800 ns, the bound shown
  // for Rise.
  for (size_t i = 0; i < s.size(); ++i) s[i] = (i / 50) % 2 == 0 ? 50 : -50;
  CMeasure& m = *p->GetMeasure();
  m.SetAll(true);
  Install(*p, 0, Record(p->GetHorizontal(), s, 1.25e6));
  const std::pair<int, const char*> expected[] = {
      {CMeasure::kMaximum, "Vmax = 1.00 V"},
      {CMeasure::kMinimum, "Vmin = -1.00 V"},
      {CMeasure::kPeakPeak, "Vpp = 2.00 V"},
      {CMeasure::kTop, "Vtop = 1.00 V"},
      {CMeasure::kBase, "Vbas = -1.00 V"},
      {CMeasure::kAmplitude, "Vamp = 2.00 V"},
      {CMeasure::kRMS, "Vrms = 1.00 V"},
      {CMeasure::kPreshoot, "Preshoot = 0.00%"},
      {CMeasure::kOvershoot, "Overshoot = 0.00%"},
      {CMeasure::kPeriod, "Period = 80.0uS"},
      {CMeasure::kFrequency, "Freq = 12.50 kHz"},
      {CMeasure::kPositiveDuty, "+Duty = 50.0%"},
      {CMeasure::kNegativeDuty, "-Duty = 50.0%"},
      {CMeasure::kPositiveWidth, "+Width = 40.0uS"},
      {CMeasure::kNegativeWidth, "-Width = 40.0uS"},
      {CMeasure::kRise, "Rise < 800nS"},
  };
  for (const auto& [item, text] : expected) EXPECT_EQ(m.GetItemText(0, item), text) << item;
  // Items that are off keep their old text.
  m.SetItem(CMeasure::kMaximum, -1);
  Install(*p, 0, Constant(p->GetHorizontal(), 0));
  EXPECT_EQ(m.GetItemText(0, CMeasure::kMaximum), "Vmax = 1.00 V");
  // A flat trace has no period.
  EXPECT_EQ(m.GetItemText(0, CMeasure::kPeriod), "Period = *****");
  EXPECT_EQ(m.GetItemText(0, CMeasure::kFrequency), "Freq = *****");
  // With no period, the cycle mean reads 0.00 V rather than the invalid text.
  EXPECT_EQ(m.GetItemText(0, CMeasure::kCycleMean), "Vcavg = 0.00 V");
  EXPECT_EQ(m.GetItemText(0, CMeasure::kPositiveDuty), "+Duty = *****");
}

TEST(Measure, LayoutOfElevenEntries) {
  const RECT g{20, 15, 520, 415};  // mid 270
  const int xs[4] = {10, 160, 290, 450};
  for (int i = 0; i < 11; ++i) {
    // Entry i sits in column i % 4 and row i / 4, rows being 20 apart from y 315. For example,
    // entry 9 lands at (160, 335) and entry 10 at (290, 355).
    const POINT o = CMeasure::EntryOrigin(i, g);
    EXPECT_EQ(o.x, xs[i % 4]) << i;
    EXPECT_EQ(o.y, 315 + 20 * (i / 4)) << i;
  }
  auto p = MakeProduct();
  CMeasure& m = *p->GetMeasure();
  // Eleven source-0 items fill rows 0 and 1 and three columns of row 2. They are drawn in channel
  // 1's pen colour.
  for (int i = 0; i < 11; ++i) m.SetItem(i, i);
  Bitmap bmp(540, 440);
  m.Draw(bmp.dc(), g);
  const COLORREF ch1 = p->GetChannel(0)->GetPenColor();
  // Row 2 holds three texts: columns 0-2 have ink, column 3 none; row 3 none.
  for (int col = 0; col < 4; ++col) {
    const bool ink = !bmp.PixelsOf(ch1, RECT{xs[col], 355, xs[col] + 100, 372}).empty();
    EXPECT_EQ(ink, col < 3) << col;
  }
  EXPECT_TRUE(bmp.PixelsOf(ch1, RECT{0, 375, 540, 440}).empty());
  // Draw puts back the background mode it changed while writing the texts.
  EXPECT_EQ(bmp.dc()->GetBkMode(), OPAQUE);  // restored
}
