// The product root and the instrument product: construction, default setup,
// record installation and ownership, mouse conversions, drawing order.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <scope/instrument/math_calculate.h>
#include <scope/instrument/measure.h>
#include <scope/model/core/dds.h>
#include <scope/model/trigger/trigger.h>

#include "product_fixture.h"

using namespace product_test;

// Checks the instrument MakeProduct builds: eight channels, all of the instrument's channel class,
// sharing the product's horizontal object, with per-index name, position, colour and logic flag
// taken from the table below.
TEST(Product, InitBuildsTheInstrumentWithItsDefaultSetup) {
  auto p = MakeProduct();
  ASSERT_EQ(p->GetChannelCount(), 8);
  struct Row {
    const char* name;
    int position;
    COLORREF color;
    bool logic;
  };
  // Rows are indexed by channel index: the four logic channels share colour 0x0080FF and repeat
  // the analog positions 75, 25, -25 and -75.
  const Row rows[] = {{"CH1", 75, 0x00FFFF, false},  {"CH2", 25, 0xFFFF00, false}, {"CH3", -25, 0x0000FF, false},
                      {"CH4", -75, 0x00FF00, false}, {"L1", 75, 0x0080FF, true},   {"L2", 25, 0x0080FF, true},
                      {"L3", -25, 0x0080FF, true},   {"L4", -75, 0x0080FF, true}};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const CChannel* c = p->GetChannel(i);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(dynamic_cast<const CChannelKLX300*>(c), nullptr);
    EXPECT_EQ(c->GetIndex(), i);
    EXPECT_EQ(c->GetName(), rows[i].name);
    EXPECT_EQ(c->GetPosition(), rows[i].position);
    EXPECT_EQ(c->GetPenColor(), rows[i].color);
    EXPECT_EQ(c->GetBrushColor(), rows[i].color);
    EXPECT_EQ(c->IsLogic(), rows[i].logic);
    EXPECT_EQ(c->GetHorizontal(), p->GetHorizontal());
    EXPECT_EQ(c->GetEnabled(), 1);
    // Logic channels start at volt index 6 and analog ones at 9, which a later test shows reads
    // "500mV".
    EXPECT_EQ(c->GetVoltIndex(), rows[i].logic ? 6 : 9);
    EXPECT_EQ(c->GetVoltScaleCount(), 14);
    EXPECT_EQ(c->GetVoltsPerDiv(0), 0.5);
    EXPECT_EQ(c->GetProbeText(3), "x 1000");
    EXPECT_EQ(c->GetProbeFactor(1), 10.0);
    EXPECT_EQ(c->GetCouplingText(2), "GND");
    EXPECT_EQ(c->GetBandwidthText(1), "20M");
    EXPECT_EQ(c->GetFineCoarseText(1), "Fine");
    // The cast result is dereferenced unchecked, so the test relies on every one of the eight
    // channels also being a CChannelDSO.
    EXPECT_EQ(dynamic_cast<const CChannelDSO*>(c)->GetState(), 3);
  }
  // Out-of-range indices, above or below, give null rather than failing.
  EXPECT_EQ(p->GetChannel(8), nullptr);
  EXPECT_EQ(p->GetChannel(-1), nullptr);

  const CHorizontal* h = p->GetHorizontal();
  // The texts show timebase values count nanoseconds: index 8's 1000 reads "1.00us" and index 32's
  // 100000000000 reads "100s"; index 33, one past the end, gives an empty text.
  ASSERT_EQ(h->GetTimebaseCount(), 33);
  EXPECT_EQ(h->GetTimebaseValue(0), 2);
  EXPECT_EQ(h->GetTimebaseValue(8), 1000);
  EXPECT_EQ(h->GetTimebaseValue(17), 1000000);
  EXPECT_EQ(h->GetTimebaseValue(26), 1000000000);
  EXPECT_EQ(h->GetTimebaseValue(32), 100000000000);
  EXPECT_EQ(p->GetTimebaseText(8), "1.00us");
  EXPECT_EQ(p->GetTimebaseText(32), "100s");
  EXPECT_EQ(p->GetTimebaseText(33), "");
  EXPECT_EQ(h->GetTimebaseIndex(), 15);

  // Fourteen trigger modes with edge current; the edge mode points at the product's own channel
  // list, not a copy.
  ASSERT_EQ(p->GetTrigger()->GetModeCount(), 14);
  EXPECT_EQ(p->GetTrigger()->GetCurrentMode(), 0);
  auto* edge = p->GetTrigger()->ModeAs<CTriggerModeEdge>(0);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->GetSource(), 0);
  EXPECT_EQ(edge->GetValue(TriggerField::Slope), 0);
  EXPECT_EQ(edge->GetLevel(0), 0.0);
  EXPECT_EQ(p->GetTriggerValue(CTrigger::kPulse, TriggerField::Time), 8);
  EXPECT_EQ(edge->GetChannelList(), &p->GetChannelList());

  EXPECT_FALSE(p->GetMath()->IsOn());
  EXPECT_EQ(p->GetMath()->GetLineColor(), 0xCCA0FFu);
  EXPECT_EQ(p->GetMath()->GetFillColor(), 0xCCA0FFu);
  EXPECT_NE(p->GetMeasure(), nullptr);
  EXPECT_NE(p->GetDDS(), nullptr);
  EXPECT_NE(p->GetDevice(), nullptr);
  // The atomics start at run state 1, not connected, no single capture pending and bandwidth -1.
  EXPECT_EQ(p->m_nRunState.load(), 1);
  EXPECT_EQ(p->m_bConnected.load(), 0);
  EXPECT_EQ(p->m_nSinglePending.load(), SingleCapture::None);
  EXPECT_EQ(p->m_nBandwidth.load(), -1);
}

// A plain CProduct after Init has only four channels, 13 volt scales instead of 14 and a trigger
// with no modes.
TEST(Product, BaseProductHasFourChannelsAndAnEmptyTrigger) {
  CProduct p;
  p.Init();
  ASSERT_EQ(p.GetChannelCount(), 4);
  EXPECT_EQ(p.GetChannel(0)->GetVoltScaleCount(), 13);
  EXPECT_EQ(p.GetChannelProbeText(0, 0), "1.00 : 1");
  EXPECT_EQ(p.GetTrigger()->GetModeCount(), 0);
  EXPECT_EQ(dynamic_cast<CChannelKLX300*>(p.GetChannel(0)), nullptr);
}

// Which records are installed, and that every other one is freed (the
// leak-checked build reports a record that is neither).
TEST(Product, SetWaveformsInstallsMaskedRecordsAndFreesTheRest) {
  // mask is what the set asks for, present which records are built, result the expected return and
  // installed the channels left holding a record.
  struct Case {
    uint32_t mask;
    uint32_t present;
    int result;
    uint32_t installed;
  };
  // In every row installed equals mask & present within the low eight bits, and result is 1
  // exactly when that is non-zero: 0xF0 & 0x30 gives 0x30 and 1, while 0x300 & 0xFF gives 0 and 0.
  const Case cases[] = {
      {0x00, 0x03, 0, 0x00},                          // zero mask: nothing installed, records freed
      {0x01, 0x03, 1, 0x01},                          // CH2's record is not asked for
      {0x01, 0x02, 0, 0x00},                          // the masked record is missing
      {0xFF, 0xFF, 1, 0xFF}, {0x300, 0xFF, 0, 0x00},  // bits beyond the eight channels
      {0xF0, 0x30, 1, 0x30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    auto p = MakeProduct();
    // Records not asked for travel in the set too, so the product owns and must free them; raw
    // keeps non-owning pointers to compare after the move.
    std::array<std::unique_ptr<CDataDSO>, WaveformSet::kChannels> records;
    std::array<const CDataDSO*, 8> raw{};
    for (int i = 0; i < 8; ++i)
      if (c.present & (1u << i)) {
        records[i] = Constant(p->GetHorizontal(), static_cast<int16_t>(i));
        raw[i] = records[i].get();
      }
    auto set = std::make_unique<WaveformSet>();
    set->mask = c.mask;
    set->records = std::move(records);
    EXPECT_EQ(p->SetWaveforms(std::move(set)), c.result);
    for (int i = 0; i < 8; ++i) {
      const bool want = (c.installed & (1u << i)) != 0;
      EXPECT_EQ(p->GetChannel(i)->GetSampleRecord(), want ? raw[i] : nullptr) << i;
    }
  }
  auto p = MakeProduct();
  // A null set is refused with 0.
  EXPECT_EQ(p->SetWaveforms(nullptr), 0);
}

// Installing a second record on channel 0 replaces the first, and a positive GetDisplayCount(1)
// shows the view is computed on install, without a refresh call.
TEST(Product, SetWaveformsReplacesTheOldRecordAndComputesItsView) {
  auto p = MakeProduct();
  ASSERT_EQ(Install(*p, 0, Constant(p->GetHorizontal(), 1)), 1);
  auto next = Constant(p->GetHorizontal(), 2);
  const CDataDSO* raw = next.get();
  ASSERT_EQ(Install(*p, 0, std::move(next)), 1);
  ASSERT_EQ(p->GetChannel(0)->GetSampleRecord(), raw);
  EXPECT_GT(raw->GetDisplayCount(1), 0);
}

// After ClearWaveforms channels 0 to 3 lose their records while the logic channels 4 to 7 keep
// theirs, and the measurement enabled beforehand falls back to the no-value text.
TEST(Product, ClearWaveformsRemovesOnlyTheAnalogRecords) {
  auto p = MakeProduct();
  for (int i = 0; i < 8; ++i) Install(*p, i, Constant(p->GetHorizontal(), 3));
  p->GetMeasure()->SetItem(CMeasure::kMaximum, CMeasure::kMaximum);
  p->ClearWaveforms();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p->GetChannel(i)->GetSampleRecord() != nullptr, i >= 4) << i;
  EXPECT_EQ(p->GetMeasure()->GetItemText(0, 0), "*****");
}

// The grid is 400 px tall and maps +100 at top to -100 at bottom, 2 px per unit: mid - 2 gives 1
// and mid + 3, 1.5 units down, gives -2.
TEST(Product, ScreenYToPositionAndLevel) {
  auto p = MakeProduct();
  const RECT g = p->GetScreen()->GetGridRect();
  ASSERT_EQ(g.bottom - g.top, 400);
  const int mid = (g.top + g.bottom) / 2;
  struct Case {
    int y;
    int position;
    int level;
  };
  // Outside the grid the position clamps at ±100 while the level saturates at 127 above and -128
  // below, even for a y of minus a million.
  const Case cases[] = {
      {g.top - 1, 100, 127},  {g.top, 100, 100},          {mid, 0, 0},         {mid - 2, 1, 1}, {mid + 3, -2, -2},
      {g.bottom, -100, -100}, {g.bottom + 1, -100, -128}, {-1000000, 100, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(p->ScreenYToPosition(0, POINT{100, c.y}), c.position);
    EXPECT_EQ(p->ScreenYToLevel(POINT{100, c.y}), c.level);
  }
  EXPECT_EQ(p->ScreenYToPosition(8, POINT{100, g.top - 1}), 0);  // no such channel
}

// Both modes take a level of 500.0 on channel 1, so their markers start level and must move
// together.
TEST(Product, ChannelPositionMovesTheLevelsOfEveryMode) {
  auto p = MakeProduct();
  auto* edge = p->GetTrigger()->ModeAs<CTriggerModeEdge>(0);
  auto* pulse = p->GetTrigger()->ModeAs<CTriggerModePulse>(1);
  pulse->SetSource(1);
  p->SetTriggerLevelValue(CTrigger::kEdge, 1, 500.0);  // one division above CH2's position
  p->SetTriggerLevelValue(CTrigger::kPulse, 1, 500.0);
  const POINT before = edge->GetMarkerPoint(1);
  EXPECT_EQ(pulse->GetMarkerPoint(1).y, before.y);
  p->SetChannelPosition(1, -25);
  EXPECT_EQ(p->GetChannel(1)->GetPosition(), -25);
  const POINT moved = edge->GetMarkerPoint(1);
  // Moving CH2 from 25 to -25 is 50 units at 2 px each, hence 100 px down.
  EXPECT_EQ(moved.y - before.y, 100);  // 50 units down = 2 divisions of 50 px
  EXPECT_EQ(pulse->GetMarkerPoint(1).y, moved.y);

  // Whichever mode is current, every mode's marker follows the channel.
  p->GetTrigger()->SetCurrentMode(1);  // Pulse
  // With pulse current, moving CH2 back to 25 returns both markers to their first height, so the
  // update does not depend on the current mode.
  p->SetChannelPosition(1, 25);
  EXPECT_EQ(edge->GetMarkerPoint(1).y, before.y);
  EXPECT_EQ(pulse->GetMarkerPoint(1).y, before.y);
  p->SetChannelPosition(9, 0);  // no such channel: nothing
}

// The channel argument 0x8000 resolves to the generator's current channel, here 2, and the setters
// return the channel they used; amplitude on 7 and offset on 3 return -1.
TEST(Product, GeneratorSettersResolveTheChannel) {
  auto p = MakeProduct();
  p->GetDDS()->SetCurrentChannel(2);
  EXPECT_EQ(p->SetDDSFrequency(2.5e6, 0x8000), 2);
  EXPECT_EQ(p->GetDDS()->GetFrequency(2), 2.5e6);
  EXPECT_EQ(p->SetDDSFrequency(2.5e6, 1), 1);
  EXPECT_EQ(p->GetDDS()->GetFrequency(1), 2.5e6);
  EXPECT_EQ(p->SetDDSAmplitude(1.5, 7), -1);
  EXPECT_EQ(p->SetDDSOffset(0.5, 3), -1);
}

// Overridden texts ("Aus", "Fein") replace the defaults; for bad indices the getters give "" or -1
// and the setters must simply do nothing.
TEST(Product, AccessorsGiveSafeValuesForAbsentChannels) {
  auto p = MakeProduct();
  EXPECT_EQ(p->GetChannelName(3), "CH4");
  EXPECT_EQ(p->GetChannelScaleText(0, 9), "500mV");
  EXPECT_EQ(p->GetChannelScaleIndex(0), 9);
  p->SetChannelBandwidthOffText(0, "Aus");
  EXPECT_EQ(p->GetChannelBandwidthText(0, 0), "Aus");
  p->SetChannelFineCoarseText(0, 1, "Fein");
  EXPECT_EQ(p->GetChannelFineCoarseText(0, 1), "Fein");
  for (int bad : {-1, 8, 1000}) {
    EXPECT_EQ(p->GetChannelName(bad), "");
    EXPECT_EQ(p->GetChannelScaleText(bad, 0), "");
    EXPECT_EQ(p->GetChannelScaleIndex(bad), -1);
    EXPECT_EQ(p->GetChannelProbeText(bad, 0), "");
    EXPECT_EQ(p->GetChannelCouplingText(bad, 0), "");
    EXPECT_EQ(p->GetChannelBandwidthText(bad, 0), "");
    p->SetChannelBandwidthOffText(bad, "x");
    p->SetChannelFineCoarseText(bad, 0, "x");
  }
  EXPECT_FALSE(p->GetDeviceIPAddress().empty());
}

namespace {
// The square grid lies below the main one in XY mode.
RECT SquareGrid(CProduct& p) { return p.GetScreen()->GetSecondGrid()->GetRect(); }
}  // namespace

// Constant records of 20 on CH1 and -10 on CH2 give a single XY point in the math colour 0xCCA0FF,
// drawn only when time mode 1 is selected.
TEST(Product, DrawShowsTheXYPlotOnlyInTimeMode1) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    auto p = MakeProduct(RECT{0, 0, 540, 700});
    p->GetHorizontal()->SetTimeMode(TimebaseModeFromNumber(mode));
    p->SetScreenMode(1);  // the square grid is laid out either way
    Install(*p, 0, Constant(p->GetHorizontal(), 20));
    Install(*p, 1, Constant(p->GetHorizontal(), -10));
    Bitmap bmp(540, 700);
    p->Draw(bmp.dc());
    const RECT g = SquareGrid(*p);
    const auto pixels = bmp.PixelsOf(0xCCA0FF, RECT{g.left, g.top, g.right + 1, g.bottom + 1});
    if (mode == 1) {
      // One point: (centre + 20, centre + 10).
      const int cx = g.left + (g.left + g.right) / 2 - g.left + 20;
      const int cy = g.top + (g.top + g.bottom) / 2 - g.top + 10;
      EXPECT_EQ(pixels, (std::set<std::pair<int, int>>{{cx, cy}}));
      EXPECT_FALSE(bmp.PixelsOf(0xCCA0FF, RECT{g.left, g.bottom + 2, g.right, g.bottom + 30}).empty());  // title
    } else {
      EXPECT_TRUE(pixels.empty());
    }
  }
}

// With both sources valid, enabled and recorded there are points; an unknown index (99, -1), a
// channel with no record (2) or a disabled Y channel each leave none.
TEST(Product, XYPlotChecksItsSources) {
  auto p = MakeProduct(RECT{0, 0, 540, 700});
  p->GetHorizontal()->SetTimeMode(TimebaseMode::XY);
  p->SetScreenMode(1);
  Install(*p, 0, Constant(p->GetHorizontal(), 20));
  Install(*p, 1, Constant(p->GetHorizontal(), 20));
  EXPECT_FALSE(p->XYPoints().empty());
  for (auto [x, y] : {std::pair<int16_t, int16_t>{0, 99}, {-1, 1}, {0, 2}}) {
    p->GetHorizontal()->SetXYSources(x, y);
    EXPECT_TRUE(p->XYPoints().empty());
    Bitmap bmp(540, 700);
    p->Draw(bmp.dc());  // labels of unknown channels draw without a colour, never crash
  }
  p->GetHorizontal()->SetXYSources(0, 1);
  p->GetChannel(1)->SetEnabled(0);
  EXPECT_TRUE(p->XYPoints().empty());
}

// A CProduct never given a screen leaves the bitmap's colour untouched; a null DC and a
// handle-less CDC must return without drawing.
TEST(Product, DrawWithoutScreenOrDCDrawsNothing) {
  CProduct bare;
  Bitmap bmp(50, 50, 0x123456);
  bare.Draw(bmp.dc());
  EXPECT_EQ(bmp.At(10, 10), 0x123456u);
  auto p = MakeProduct();
  p->Draw(nullptr);
  CDC empty;
  p->Draw(&empty);
}

// Channels 0 to 3 are switched off before the refresh, yet the sum keeps its points, as the math
// recompute ignores those flags.
TEST(Product, RefreshChannelDataRecomputesOnlyWhatIsOn) {
  auto p = MakeProduct();
  Install(*p, 0, Constant(p->GetHorizontal(), 25));
  Install(*p, 1, Constant(p->GetHorizontal(), 25));
  ASSERT_TRUE(p->GetMath()->SetOperator(CMathCalculate::kSum));
  ASSERT_GT(p->GetMath()->GetPointCount(), 0);
  for (int i = 0; i < 4; ++i) p->GetChannel(i)->SetEnabled(0);
  p->GetHorizontal()->SetTimebaseIndex(10);
  p->RefreshChannelData();  // the math channel ignores the on flags
  EXPECT_GT(p->GetMath()->GetPointCount(), 0);
}

// The data thread installs records and recomputes math and measurements while
// the user-interface thread draws and reads texts (checked under TSan).
TEST(Product, DrawingWhileRecordsArriveIsRaceFree) {
  // FFT math and every measurement are on so the data thread's recompute does the most work
  // alongside the drawing.
  auto p = MakeProduct();
  p->GetMath()->SetOperator(CMathCalculate::kFFT);
  p->GetMeasure()->SetAll(true);
  std::atomic<bool> done{false};
  std::thread data([&] {
    for (int k = 0; k < 30; ++k) {
      auto set = std::make_unique<WaveformSet>();
      set->mask = 0x0F;
      for (int i = 0; i < 4; ++i) set->records[i] = Constant(p->GetHorizontal(), static_cast<int16_t>(k - i));
      p->SetWaveforms(std::move(set));
      p->SetMathSource(2, k % 4);
      // Even k passes -1 and odd k passes k % 20 as the second argument, so items toggle while
      // texts are read.
      p->GetMeasure()->SetItem(k % 20, k % 2 == 0 ? -1 : k % 20);
      p->RefreshChannelData();
    }
    done.store(true);
  });
  Bitmap bmp(540, 440);
  int frames = 0;
  // frames == 0 keeps drawing until at least one frame, even if the data thread has already
  // finished.
  while (!done.load() || frames == 0) {
    p->Draw(bmp.dc());
    EXPECT_FALSE(p->GetMeasure()->GetItemText(0, 0).empty());
    (void)p->GetMath()->GetResult();
    ++frames;
  }
  data.join();
}
