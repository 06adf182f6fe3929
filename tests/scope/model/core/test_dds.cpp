/*
 * Unit tests for CDDS, the per-channel settings table: fresh defaults, which channel a set call
 * writes, how invalid values are refused without changing state, and how the stored channel count
 * reads back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scope/model/core/dds.h"

TEST(ModelDDS, FreshSettingsAreTheInstrumentDefaults) {
  CDDS dds;
  EXPECT_EQ(dds.GetCurrentChannel(), 0);
  EXPECT_EQ(dds.GetChannelCount(), 0);
  for (int c = 0; c < CDDS::kChannels; ++c) {
    EXPECT_EQ(dds.GetOutput(c), 0);
    EXPECT_EQ(dds.GetWaveform(c), 0);
    EXPECT_EQ(dds.GetFrequency(c), 1000.0);
    EXPECT_EQ(dds.GetAmplitude(c), 1.0);
    EXPECT_EQ(dds.GetOffset(c), 0.0);
  }
}

// With bit 0x8000 set the lower bits are ignored and the current channel is written; the call
// returns the channel it wrote, e.g. 0x8002 with current channel 1 returns 1 and leaves channel 2
// alone.
TEST(ModelDDS, FlagBitSelectsTheCurrentChannelNotTheNamedOne) {
  CDDS dds;
  ASSERT_TRUE(dds.SetCurrentChannel(1));
  EXPECT_EQ(dds.SetOffsetFor(-0.5, 0x8002), 1);
  EXPECT_EQ(dds.GetOffset(1), -0.5);
  EXPECT_EQ(dds.GetOffset(2), 0.0);

  EXPECT_EQ(dds.SetFrequencyFor(2.5e6, 0x8000), 1);
  EXPECT_EQ(dds.SetFrequencyFor(3e6, 2), 2);
  EXPECT_EQ(dds.GetFrequency(1), 2.5e6);
  EXPECT_EQ(dds.GetFrequency(2), 3e6);
  EXPECT_EQ(dds.SetAmplitudeFor(0.25, 0), 0);
  EXPECT_EQ(dds.GetAmplitude(0), 0.25);
}

// Refusals return -1 or false. 0x7FFF lacks the flag bit, so it names channel 32767 and fails;
// waveforms 0 to 9 are accepted.
TEST(ModelDDS, OutOfRangeAndNonFiniteValuesAreRefused) {
  CDDS dds;
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(dds.SetFrequencyFor(5.0, 3), -1);
  EXPECT_EQ(dds.SetFrequencyFor(5.0, 0x7FFF), -1);
  EXPECT_EQ(dds.SetFrequencyFor(kNaN, 0), -1);
  EXPECT_EQ(dds.SetAmplitudeFor(kInf, 0x8000), -1);
  EXPECT_EQ(dds.SetOffsetFor(-kInf, 1), -1);
  EXPECT_FALSE(dds.SetWaveform(0, 10));
  EXPECT_FALSE(dds.SetWaveform(0, -1));
  EXPECT_TRUE(dds.SetWaveform(0, 9));
  EXPECT_FALSE(dds.SetCurrentChannel(3));
  EXPECT_FALSE(dds.SetOutput(7, 1));
  // Nothing else moved, and reads outside the table give the defaults.
  EXPECT_EQ(dds.GetFrequency(0), 1000.0);
  EXPECT_EQ(dds.GetAmplitude(0), 1.0);
  EXPECT_EQ(dds.GetOffset(1), 0.0);
  EXPECT_EQ(dds.GetWaveform(0), 9);
  EXPECT_EQ(dds.GetCurrentChannel(), 0);
  EXPECT_EQ(dds.GetFrequency(99), 1000.0);
}

// Each pair is {set, read back}: counts above 3 read as 3 and any negative reads as -1, e.g. 32767
// gives 3 and -5 gives -1.
TEST(ModelDDS, ReportedChannelCountIsLimitedToTheTables) {
  CDDS dds;
  const int cases[][2] = {{-1, -1}, {0, 0}, {2, 2}, {3, 3}, {4, 3}, {32767, 3}, {-5, -1}};
  for (const auto& c : cases) {
    dds.SetChannelCount(c[0]);
    EXPECT_EQ(dds.GetChannelCount(), c[1]) << c[0];
  }
}
