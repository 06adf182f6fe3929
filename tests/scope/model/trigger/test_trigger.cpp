/*
 * Checks the trigger container and the fourteen modes it builds. It covers the order, names and
 * types behind each index, how index lookups and current-mode selection treat out-of-range
 * indexes, and how the container's six time setters clamp. It also covers the field values every
 * mode starts with and returns to after SetDefaults. ExpectDefaults holds the single list of
 * defaults, used both on a freshly built container and after a full SetDefaults pass. The fixture
 * from trigger_fixture.h supplies the channel list and screen that AttachModes hands to each mode.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "scope/model/trigger/trigger.h"
#include "trigger_fixture.h"

namespace {

using trigger_test::Fixture;

// Extremes of int64_t fed to the time setters to show that clamping holds at both ends of the
// range without overflowing.
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

// The index order is the contract other tests rely on: index 1 is Pulse, 3 Slope, 12 SPI and so
// on. GetMode gives nullptr outside 0..13, and a new container starts on mode 0 with sweep 0.
TEST(TriggerContainer, BuildsTheFourteenModesInOrder) {
  const std::vector<std::string> names = {"Edge",     "Pulse",     "Video", "Slope", "Overtime", "Window", "Pattern",
                                          "Interval", "Under Amp", "UART",  "LIN",   "CAN",      "SPI",    "IIC"};
  CTriggerKLX300 trigger;
  ASSERT_EQ(trigger.GetModeCount(), 14);
  for (int i = 0; i < 14; ++i) {
    ASSERT_NE(trigger.GetMode(i), nullptr);
    EXPECT_EQ(trigger.GetMode(i)->GetName(), names[static_cast<size_t>(i)]);
    EXPECT_EQ(trigger.GetMode(i)->GetMarkerColor(), CTriggerMode::kDefaultMarkerColor);
  }
  // ModeAs<T>(i) is non-null only when mode i has type T, so these checks confirm the
  // index-to-class mapping at both ends and at Under Amp.
  EXPECT_NE(trigger.ModeAs<CTriggerModeEdge>(0), nullptr);
  EXPECT_NE(trigger.ModeAs<CTriggerModeUnderAmplitude>(8), nullptr);
  EXPECT_NE(trigger.ModeAs<CTriggerModeIIC>(13), nullptr);
  EXPECT_EQ(trigger.GetMode(-1), nullptr);
  EXPECT_EQ(trigger.GetMode(14), nullptr);
  EXPECT_EQ(trigger.GetCurrentMode(), 0);
  EXPECT_EQ(trigger.GetSweep(), 0);
  // The second container variant builds the same count of modes.
  CTriggerKLX200R other;
  EXPECT_EQ(other.GetModeCount(), 14);
}

// CreateModes throws away the attached and edited modes and builds new ones. Pulse time returns to
// its default 8, the edge level to 0, and the channel list and screen to null. AttachModes
// therefore has to be called again after every rebuild.
TEST(TriggerContainer, RebuildingGivesFreshUnattachedModesFromTheirDefaults) {
  Fixture f;
  CTriggerKLX300 trigger;
  trigger.AttachModes(&f.channels, &f.screen);
  EXPECT_EQ(trigger.GetMode(5)->GetChannelList(), &f.channels);
  // Both edits are made before the rebuild so the test can show that neither survives it.
  trigger.SetPulseWidth(5000);
  trigger.ModeAs<CTriggerModeEdge>(0)->SetLevel(0, 25.0);
  // A second rebuild on top of the first must still give exactly fourteen, with no modes piling
  // up.
  for (int pass = 0; pass < 2; ++pass) {
    trigger.CreateModes();
    ASSERT_EQ(trigger.GetModeCount(), 14);
  }
  EXPECT_EQ(trigger.ModeAs<CTriggerModePulse>(1)->GetValue(TriggerField::Time), 8);
  EXPECT_EQ(trigger.ModeAs<CTriggerModeEdge>(0)->GetScreenLevel(0), 0);
  EXPECT_EQ(trigger.GetMode(0)->GetChannelList(), nullptr);
  EXPECT_EQ(trigger.GetMode(0)->GetScreen(), nullptr);
}

// The base CTrigger builds no modes, so every setter and AttachModes must tolerate an empty table.
// SetCurrentMode(0) is refused and there is no current mode object.
TEST(TriggerContainer, PlainContainerHasNoModesAndItsSettersDoNothing) {
  CTrigger trigger;
  trigger.CreateModes();
  trigger.SetPulseWidth(100);
  trigger.SetSlopeTime(100);
  trigger.SetOvertimeTime(100);
  trigger.SetIntervalTime(100);
  trigger.SetUnderAmplitudeTime(100);
  trigger.SetSPITimeout(100);
  trigger.AttachModes(nullptr, nullptr);
  EXPECT_EQ(trigger.GetModeCount(), 0);
  EXPECT_FALSE(trigger.SetCurrentMode(0));
  EXPECT_EQ(trigger.GetCurrentModeObject(), nullptr);
}

// Any index outside 0..13, including INT_MIN, is refused and leaves the current mode unchanged at
// 0. Index 13 is accepted and selects IIC.
TEST(TriggerContainer, CurrentModeOnlyForHeldIndexes) {
  CTriggerKLX300 trigger;
  for (int bad : {-1, 14, 1000, std::numeric_limits<int>::min()}) EXPECT_FALSE(trigger.SetCurrentMode(bad));
  EXPECT_EQ(trigger.GetCurrentMode(), 0);
  EXPECT_TRUE(trigger.SetCurrentMode(13));
  EXPECT_EQ(trigger.GetCurrentModeObject()->GetName(), "IIC");
}

// Each row gives an input, the expected Time of the five time-based modes, and the expected SPI
// timeout. Times clamp to 8..10000000000 and the SPI timeout to 100..1000000000. For example, 7
// gives 8 and 100, and 1000000001 passes through as a time but gives 1000000000 as the timeout.
TEST(TriggerContainer, TimeSettersClamp) {
  struct {
    int64_t in, time, timeout;
  } cases[] = {{kMin64, 8, 100},
               {-5, 8, 100},
               {0, 8, 100},
               {7, 8, 100},
               {8, 8, 100},
               {99, 99, 100},
               {100, 100, 100},
               {5000, 5000, 5000},
               {1000000000, 1000000000, 1000000000},
               {1000000001, 1000000001, 1000000000},
               {10000000000, 10000000000, 1000000000},
               {10000000001, 10000000000, 1000000000},
               {kMax64, 10000000000, 1000000000}};
  // One container serves every row; each row overwrites all six values, so nothing carries over
  // from the previous row.
  CTriggerKLX300 t;
  for (const auto& c : cases) {
    t.SetPulseWidth(c.in);
    t.SetSlopeTime(c.in);
    t.SetOvertimeTime(c.in);
    t.SetIntervalTime(c.in);
    t.SetUnderAmplitudeTime(c.in);
    t.SetSPITimeout(c.in);
    // Streaming c.in names the input of a failing row.
    EXPECT_EQ(t.ModeAs<CTriggerModePulse>(1)->GetValue(TriggerField::Time), c.time) << c.in;
    EXPECT_EQ(t.ModeAs<CTriggerModeSlope>(3)->GetValue(TriggerField::Time), c.time) << c.in;
    EXPECT_EQ(t.ModeAs<CTriggerModeOvertime>(4)->GetValue(TriggerField::Time), c.time) << c.in;
    EXPECT_EQ(t.ModeAs<CTriggerModeInterval>(7)->GetValue(TriggerField::Time), c.time) << c.in;
    EXPECT_EQ(t.ModeAs<CTriggerModeUnderAmplitude>(8)->GetValue(TriggerField::Time), c.time) << c.in;
    EXPECT_EQ(t.ModeAs<CTriggerModeSPI>(12)->GetValue(TriggerField::Time), c.timeout) << c.in;
  }
}

// The defaults of every mode, read as the accessors will read them.
void ExpectDefaults(const CTrigger& t) {
  auto* edge = t.ModeAs<CTriggerModeEdge>(0);
  EXPECT_EQ(edge->GetSource(), 0);
  EXPECT_EQ(edge->GetValue(TriggerField::Slope), 0);

  auto* pulse = t.ModeAs<CTriggerModePulse>(1);
  EXPECT_EQ(pulse->GetSource(), 0);
  EXPECT_EQ(pulse->GetValue(TriggerField::Polarity), 0);
  EXPECT_EQ(pulse->GetValue(TriggerField::Condition), 0);
  EXPECT_EQ(pulse->GetValue(TriggerField::Time), 8);

  auto* video = t.ModeAs<CTriggerModeVideo>(2);
  EXPECT_EQ(video->GetSource(), 0);
  EXPECT_EQ(video->GetValue(TriggerField::Polarity), 0);
  EXPECT_EQ(video->GetValue(TriggerField::Standard), 0);
  EXPECT_EQ(video->GetValue(TriggerField::Sync), 0);
  EXPECT_EQ(video->GetValue(TriggerField::LineNumber), 1);

  auto* slope = t.ModeAs<CTriggerModeSlope>(3);
  EXPECT_EQ(slope->GetSource(), 0);
  EXPECT_EQ(slope->GetValue(TriggerField::Polarity), 0);
  EXPECT_EQ(slope->GetValue(TriggerField::Condition), 0);
  EXPECT_EQ(slope->GetValue(TriggerField::Time), 8);
  EXPECT_EQ(slope->GetSelectedLevel(), 0);

  auto* over = t.ModeAs<CTriggerModeOvertime>(4);
  EXPECT_EQ(over->GetSource(), 0);
  EXPECT_EQ(over->GetValue(TriggerField::Polarity), 0);
  EXPECT_EQ(over->GetValue(TriggerField::Time), 8);

  auto* window = t.ModeAs<CTriggerModeWindow>(5);
  EXPECT_EQ(window->GetSource(), 0);
  EXPECT_EQ(window->GetSelectedLevel(), 0);

  auto* pattern = t.ModeAs<CTriggerModePattern>(6);
  // The pattern's four code entries all start at 1.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pattern->GetValue(TriggerField::Code, i), 1);
  EXPECT_EQ(pattern->GetValue(TriggerField::Logic), 0);
  EXPECT_EQ(pattern->GetSource(), 0);

  auto* interval = t.ModeAs<CTriggerModeInterval>(7);
  EXPECT_EQ(interval->GetSource(), 0);
  EXPECT_EQ(interval->GetValue(TriggerField::Slope), 0);
  EXPECT_EQ(interval->GetValue(TriggerField::Condition), 0);
  EXPECT_EQ(interval->GetValue(TriggerField::Time), 8);

  auto* under = t.ModeAs<CTriggerModeUnderAmplitude>(8);
  EXPECT_EQ(under->GetSource(), 0);
  EXPECT_EQ(under->GetValue(TriggerField::Polarity), 0);
  EXPECT_EQ(under->GetValue(TriggerField::Condition), 0);
  EXPECT_EQ(under->GetValue(TriggerField::Time), 8);

  auto* uart = t.ModeAs<CTriggerModeUART>(9);
  EXPECT_EQ(uart->GetSource(), 0);
  EXPECT_EQ(uart->GetValue(TriggerField::IdleLevel), 0);
  EXPECT_EQ(uart->GetValue(TriggerField::Condition), 0);
  EXPECT_EQ(uart->GetValue(TriggerField::BaudRate), 115200);
  EXPECT_EQ(uart->GetValue(TriggerField::Parity), 0);
  EXPECT_EQ(uart->GetValue(TriggerField::DataBits), 3);
  EXPECT_EQ(uart->GetValue(TriggerField::Data), 255);
  EXPECT_EQ(uart->GetValue(TriggerField::When), 0);
  EXPECT_EQ(uart->GetValue(TriggerField::AuxValue), 0);

  auto* lin = t.ModeAs<CTriggerModeLIN>(10);
  auto* can = t.ModeAs<CTriggerModeCAN>(11);
  EXPECT_EQ(lin->GetSource(), 0);
  EXPECT_EQ(lin->GetValue(TriggerField::IdleLevel), 0);
  EXPECT_EQ(lin->GetValue(TriggerField::Condition), 0);
  EXPECT_EQ(lin->GetValue(TriggerField::BaudRate), 115200);
  EXPECT_EQ(lin->GetValue(TriggerField::Identifier), 63);
  EXPECT_EQ(can->GetSource(), 0);
  EXPECT_EQ(can->GetValue(TriggerField::IdleLevel), 0);
  EXPECT_EQ(can->GetValue(TriggerField::Condition), 0);
  EXPECT_EQ(can->GetValue(TriggerField::BaudRate), 125000);
  EXPECT_EQ(can->GetValue(TriggerField::Identifier), 65535);
  EXPECT_EQ(can->GetValue(TriggerField::AuxValue), 0);
  // LIN and CAN share this mask default: entry 0 is 1 and entries 1..3 are 0.
  const int kMask4[4] = {1, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lin->GetValue(TriggerField::Data, i), 255);
    EXPECT_EQ(lin->GetValue(TriggerField::DataMask, i), kMask4[i]);
    EXPECT_EQ(can->GetValue(TriggerField::Data, i), 255);
    EXPECT_EQ(can->GetValue(TriggerField::DataMask, i), kMask4[i]);
  }

  auto* spi = t.ModeAs<CTriggerModeSPI>(12);
  EXPECT_EQ(spi->GetSclSource(), 0);
  EXPECT_EQ(spi->GetSdaSource(), 1);
  EXPECT_EQ(spi->GetActiveLine(), 0);
  EXPECT_EQ(spi->GetValue(TriggerField::Slope), 0);
  EXPECT_EQ(spi->GetValue(TriggerField::DataWidth), 1);
  EXPECT_EQ(spi->GetValue(TriggerField::DataMask), 0);
  EXPECT_EQ(spi->GetValue(TriggerField::Data), 4294967295LL);
  EXPECT_EQ(spi->GetValue(TriggerField::Time), 200);

  auto* iic = t.ModeAs<CTriggerModeIIC>(13);
  EXPECT_EQ(iic->GetSclSource(), 0);
  EXPECT_EQ(iic->GetSdaSource(), 1);
  EXPECT_EQ(iic->GetActiveLine(), 0);
  EXPECT_EQ(iic->GetValue(TriggerField::Address), 255);
  EXPECT_EQ(iic->GetValue(TriggerField::Condition), 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(iic->GetValue(TriggerField::Data, i), 255);
    // IIC's mask is the reverse of LIN and CAN: entry 0 is 0 and entries 1..7 are 1.
    EXPECT_EQ(iic->GetValue(TriggerField::DataMask, i), i == 0 ? 0 : 1);
  }

  // Every level starts at 0.
  for (int ch = 0; ch < 4; ++ch) {
    // These are the indexes of the single-level modes, matching the layout table checked in the
    // mode tests. The single-level accessors are checked by both screen level and millivolts.
    for (int m : {0, 1, 2, 4, 6, 7, 9, 10, 11}) {
      auto* single = t.ModeAs<CTriggerModeSingleLevel>(m);
      EXPECT_EQ(single->GetScreenLevel(ch), 0);
      EXPECT_EQ(single->GetLevel(ch), 0.0);
    }
    // For both levels, two-level modes (3, 5, 8) are checked by screen level and two-line modes
    // (12, 13) by millivolts.
    for (int l = 0; l < 2; ++l) {
      for (int m : {3, 5, 8}) EXPECT_EQ(t.ModeAs<CTriggerModeTwoLevel>(m)->GetScreenLevel(ch, l), 0);
      for (int m : {12, 13}) EXPECT_EQ(t.ModeAs<CTriggerModeTwoLine>(m)->GetLevel(ch, l), 0.0);
    }
  }
}

TEST(TriggerModes, DefaultsOfAllFourteen) {
  CTriggerKLX300 t;
  ExpectDefaults(t);
}

// A default-constructed mode has the generic name and marker colour 0. Container-built modes carry
// kDefaultMarkerColor instead, as the first test expects. The field defaults match the
// container-built ones.
TEST(TriggerModes, DefaultConstructorsGiveTheDefaultsUnderTheDefaultName) {
  CTriggerModeVideo video;
  EXPECT_EQ(video.GetName(), "Trigger Mode Name");
  EXPECT_EQ(video.GetValue(TriggerField::LineNumber), 1);
  EXPECT_EQ(video.GetMarkerColor(), 0u);
  CTriggerModeSPI spi;
  EXPECT_EQ(spi.GetSdaSource(), 1);
  EXPECT_EQ(spi.GetValue(TriggerField::Data), 4294967295LL);
  CTriggerModeIIC iic;
  EXPECT_EQ(iic.GetValue(TriggerField::DataMask, 0), 0);
  EXPECT_EQ(iic.GetValue(TriggerField::DataMask, 7), 1);
}

// Non-default values are put into nearly every mode, including sources, levels, the selected
// level, the SPI active line and indexed table entries. SetDefaults is then called on all fourteen
// modes.
TEST(TriggerModes, SetDefaultsRestoresEveryModeAndPatternKeepsItsLevels) {
  Fixture f;
  CTriggerKLX300 t;
  t.AttachModes(&f.channels, &f.screen);
  t.ModeAs<CTriggerModeEdge>(0)->SetValue(TriggerField::Slope, 2);
  t.ModeAs<CTriggerModeEdge>(0)->SetSource(3);
  t.ModeAs<CTriggerModeEdge>(0)->SetLevel(3, 25.0);
  t.SetPulseWidth(1000);
  t.ModeAs<CTriggerModeVideo>(2)->SetValue(TriggerField::LineNumber, 200);
  auto* slope = t.ModeAs<CTriggerModeSlope>(3);
  slope->ApplyScreenLevel(0, 30);
  slope->ApplyScreenLevel(1, -30);
  // Hitting the lower marker selects level 1, so SetDefaults has a selection to reset back to 0.
  slope->HitTest(slope->GetMarkerPoint(1));
  ASSERT_EQ(slope->GetSelectedLevel(), 1);
  auto* pattern = t.ModeAs<CTriggerModePattern>(6);
  pattern->SetValue(TriggerField::Code, 5, 2);
  pattern->SetValue(TriggerField::Logic, 1);
  pattern->SetLevel(0, 25.0);
  pattern->SetSource(2);
  t.ModeAs<CTriggerModeUART>(9)->SetValue(TriggerField::BaudRate, 9600);
  t.ModeAs<CTriggerModeLIN>(10)->SetValue(TriggerField::DataMask, 1, 3);
  t.ModeAs<CTriggerModeCAN>(11)->SetValue(TriggerField::Identifier, 7);
  auto* spi = t.ModeAs<CTriggerModeSPI>(12);
  spi->SetActiveLine(1);
  spi->SetSdaSource(3);
  spi->SetLineLevel(1, 44);
  t.ModeAs<CTriggerModeIIC>(13)->SetValue(TriggerField::Data, 1, 7);

  for (int i = 0; i < 14; ++i) t.GetMode(i)->SetDefaults();
  // SetDefaults keeps the pattern's level: 25 mV at the fixture's scale is 63 screen units. It is
  // zeroed by hand so that ExpectDefaults, which expects level 0, can run.
  EXPECT_EQ(pattern->GetScreenLevel(0), 63);
  pattern->SetLevel(0, 0.0);
  ExpectDefaults(t);
}

// SetValue takes the value before the index. The pattern codes and LIN tables hold four entries,
// so index 4 and beyond is refused: set returns false and get returns -1. The IIC tables hold
// eight, so 8 is refused and 7 accepted.
TEST(TriggerModes, IndexedTablesRefuseOutsideIndexes) {
  CTriggerKLX300 t;
  auto* pattern = t.ModeAs<CTriggerModePattern>(6);
  auto* lin = t.ModeAs<CTriggerModeLIN>(10);
  auto* iic = t.ModeAs<CTriggerModeIIC>(13);
  for (int bad : {-1, 4, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
    EXPECT_FALSE(pattern->SetValue(TriggerField::Code, 0, bad));
    EXPECT_EQ(pattern->GetValue(TriggerField::Code, bad), -1);
    EXPECT_FALSE(lin->SetValue(TriggerField::Data, 0, bad));
    EXPECT_EQ(lin->GetValue(TriggerField::DataMask, bad), -1);
  }
  EXPECT_FALSE(iic->SetValue(TriggerField::Data, 0, 8));
  EXPECT_TRUE(iic->SetValue(TriggerField::Data, 0x5A, 7));
  EXPECT_EQ(iic->GetValue(TriggerField::Data, 7), 0x5A);
  EXPECT_EQ(iic->GetValue(TriggerField::Data, -1), -1);
}

}  // namespace
