// Cycle RMS, delays, cursor readouts, raw extremes and the automotive
// analyses.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "fixtures.h"
#include "tolvarin/tolvarin.h"

using tolvarin_test::Exact;
using tolvarin_test::Levels;
using tolvarin_test::MakeLevels;
using tolvarin_test::Samples;

namespace {

using tolvarin_test::PrintTo;

TEST(CycleRMS, OverOnePeriodBothEndsIncluded) {
  // Samples 1 .. 3 at 25 mV/div (one count = 1 mV): sqrt((9 + 16 + 1) / 3);
  // the 100s outside the period would show.
  const Samples s{100, 3, -4, 1};
  const uint32_t idx[3] = {1, 2, 3};
  EXPECT_EQ(CalCRMS(idx, s.data(), 25, 200), std::sqrt(26.0 / 3.0));
  // Voltages before squaring, as for CalRMS: 0.030897680603350585.
  const Samples t{3, -7, 11};
  const uint32_t all[3] = {0, 1, 2};
  EXPECT_EQ(CalCRMS(all, t.data(), 0.1, 200), 0.030897680603350585);
}

TEST(CycleRMS, NoPeriodIsZeroAndABackwardTripleInvalid) {
  const Samples s{5, 5, 5, 5, 5, 5};
  const uint32_t none[3] = {0, 0, 0};
  EXPECT_EQ(CalCRMS(none, s.data(), 500, 200), 0.0);
  const uint32_t backward[3] = {5, 5, 2};
  EXPECT_EQ(CalCRMS(backward, s.data(), 500, 200), -1.0);
}

// ---- Delays -----------------------------------------------------------------------

TEST(Delays, RisingDelayFromTheTriples) {
  const uint32_t a[3] = {100, 0, 0};
  const uint32_t b[3] = {150, 0, 0};
  EXPECT_EQ(CalPDelay12(a, b, 1e-6, 1e-6), 150 * 1e-6 - 100 * 1e-6);
  EXPECT_EQ(CalPDelay12(b, a, 1e-6, 1e-6), 100 * 1e-6 - 150 * 1e-6);  // may be negative
  EXPECT_EQ(CalPDelay12(a, b, 1.0, 2.0), 200.0);                      // each its own interval
}

struct FallCase {
  std::string name;
  Levels levels;
  std::vector<int16_t> samples;
  int crossing;  // -1: none
};

using tolvarin_test::kMid0;

class FallingCrossing : public ::testing::TestWithParam<FallCase> {};

// The crossing shows through CalNDelay12 against a reference channel whose
// crossing is at 2 with an interval of 1: delay = c * 4 - 2 (or -1.0).
TEST_P(FallingCrossing, ThroughTheDelay) {
  const FallCase& c = GetParam();
  const Samples ref{50, 20, 0, -50};  // starts above 0: first <= 0 at 2
  const Samples s(c.samples);
  const double want = c.crossing < 0 ? -1.0 : c.crossing * 4.0 - 2.0;
  EXPECT_EQ(CalNDelay12(kMid0.max, kMid0.min, c.levels.max, c.levels.min, ref.data(), ref.size(), s.data(), s.size(),
                        1.0, 4.0),
            want);
  // Swapped channels: the other sign (or still invalid).
  const double swapped = c.crossing < 0 ? -1.0 : 2.0 - c.crossing * 4.0;
  EXPECT_EQ(CalNDelay12(c.levels.max, c.levels.min, kMid0.max, kMid0.min, s.data(), s.size(), ref.data(), ref.size(),
                        4.0, 1.0),
            swapped);
}

INSTANTIATE_TEST_SUITE_P(Cases, FallingCrossing,
                         ::testing::Values(
                             // Starting at or above the level: the first later sample at or below it.
                             FallCase{"StartsAbove", kMid0, {50, 20, 10, 0, -50}, 3},
                             FallCase{"StartsOnLevel", kMid0, {0, 5, 0}, 2},
                             FallCase{"AboveNeverBelow", kMid0, {50, 40, 1}, -1},
                             // Starting below: rise first (to >= 0), then strictly below.
                             FallCase{"StartsBelow", kMid0, {-50, -50, 50, 0, -1}, 4},
                             FallCase{"BelowOnlyFalls", kMid0, {-50, -60, -70}, -1},
                             FallCase{"BelowRisesNeverFalls", kMid0, {-50, 50, 0}, -1},
                             // Middle level (3 + -6) / 2 = -1 (towards zero): -1 is at the level.
                             FallCase{"MiddleTruncates", MakeLevels(3, 3, -6, -6), {5, -1, -2}, 1},
                             FallCase{"Empty", kMid0, {}, -1}, FallCase{"OneSample", kMid0, {50}, -1}),
                         [](const auto& i) { return i.param.name; });

// ---- Cursors ------------------------------------------------------------------------

TEST(Cursors, Readouts) {
  EXPECT_EQ(CursorTime(10, 4, 0.5), 3.0);
  EXPECT_EQ(CursorTime(4, 10, 0.5), 3.0);
  EXPECT_EQ(CursorFrequency(10, 4, 0.5), 1.0 / 3.0);
  EXPECT_EQ(CursorFrequency(5, 5, 0.5), 0.0);  // coincident cursors
  EXPECT_EQ(CursorFFTFrequency(10, 4, 2.0), 12.0);
  EXPECT_EQ(CursorVoltage(10, 4, 0.5), -3.0);  // signed
  EXPECT_EQ(CursorVoltage(4, 10, 0.5), 3.0);
  EXPECT_EQ(CursorTraceVoltage(-7, 0.5), -3.5);
}

TEST(Cursors, ExtremePositionsDoNotOverflow) {
  EXPECT_EQ(CursorTime(INT_MIN, INT_MAX, 1.0), 4294967295.0);
  EXPECT_EQ(CursorFFTFrequency(INT_MAX, INT_MIN, 1.0), 4294967295.0);
  EXPECT_EQ(CursorVoltage(INT_MAX, INT_MIN, 1.0), -4294967295.0);
  EXPECT_EQ(CursorFrequency(INT_MIN, INT_MAX, 1.0), 1.0 / 4294967295.0);
}

// ---- Raw extremes -----------------------------------------------------------------------

struct RawCase {
  std::string name;
  std::vector<int16_t> samples;
  int16_t max, min, result;  // GetMaxMinData
  int32_t amp;               // GetAmpData
};

std::vector<int16_t> Place(size_t n, std::initializer_list<std::pair<size_t, int16_t>> at) {
  std::vector<int16_t> s(n, 0);
  for (auto [i, v] : at) s[i] = v;
  return s;
}

class RawTable : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawTable, Extremes) {
  const RawCase& c = GetParam();
  const Samples s(c.samples);
  int16_t mx = 1;
  int16_t mn = 1;
  EXPECT_EQ(GetMaxMinData(&mx, &mn, s.data(), s.size()), c.result);
  EXPECT_EQ(mx, c.max);
  EXPECT_EQ(mn, c.min);
  EXPECT_EQ(GetAmpData(s.data(), s.size()), c.amp);
}

INSTANTIATE_TEST_SUITE_P(Cases, RawTable,
                         ::testing::Values(
                             // -255 / 255 act as floor and ceiling: 300s raise the maximum only.
                             RawCase{"All300", std::vector<int16_t>(10, 300), 300, 255, 45, 45},
                             RawCase{"AllMinus300", std::vector<int16_t>(10, -300), -255, -300, 45, 45},
                             // The first 0 raises the maximum, the second lowers the minimum.
                             RawCase{"TwoZeros", {0, 0}, 0, 0, 0, 0},
                             // A single 0 only raises the maximum: 0 - 255 = -255, and the
                             // max/min export reports 0 when the maximum is not above the minimum.
                             RawCase{"OneZero", {0}, 0, 255, 0, -255}, RawCase{"Empty", {}, -255, 255, 0, -510},
                             // A sample that raises the maximum is not compared with the minimum.
                             RawCase{"RisingOnly", {-10, 0, 10}, 10, 255, 0, -245},
                             // Up to 2048 samples every one counts.
                             RawCase{"Scan2048", Place(2048, {{0, 100}, {2047, -100}}), 100, -100, 200, 200},
                             // From 2049 on, indexes 512 .. n-513 only (here 512 .. 1536).
                             RawCase{"Scan2049", Place(2049, {{511, 100}, {512, 7}, {1536, -7}, {1537, -100}}), 7, -7,
                                     14, 200},
                             // The max/min result is 16 bits: 32767 - -32768 wraps to -1; the
                             // amplitude export has 32 bits.
                             RawCase{"SixteenBitSpread", {32767, -32768}, 32767, -32768, -1, 65535}),
                         [](const auto& i) { return i.param.name; });

// ---- Automotive extremes ---------------------------------------------------------------

using Floats = Exact<float>;

struct AutoCase {
  std::string name;
  std::vector<float> samples;
  float max, min, result;
};

std::vector<float> PlaceF(size_t n, std::initializer_list<std::pair<size_t, float>> at) {
  std::vector<float> s(n, 0.0f);
  for (auto [i, v] : at) s[i] = v;
  return s;
}

class AutoTable : public ::testing::TestWithParam<AutoCase> {};

TEST_P(AutoTable, SmoothedExtremes) {
  const AutoCase& c = GetParam();
  const Floats s(c.samples);
  float mx = 1234.0f;
  float mn = 1234.0f;
  EXPECT_EQ(GetAutoMotiveMaxMinData(&mx, &mn, s.data(), s.size()), c.result);
  EXPECT_EQ(mx, c.max);
  EXPECT_EQ(mn, c.min);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoTable,
    ::testing::Values(
        AutoCase{"Small", {1, 50, -20, 3, 0}, 50, -20, 70},
        // A positive minimum and a negative maximum are clamped to 0.
        AutoCase{"AllPositive", {10, 20, 30}, 30, 0, 30}, AutoCase{"AllNegative", {-10, -20}, 0, -20, 20},
        // Below 2500 samples the neighbour distance is 0: never smoothed.
        AutoCase{"NoSmoothingAt2499", PlaceF(2499, {{1000, 100}, {990, 20}, {1010, 50}, {1500, -100}}), 100, -100, 200},
        // From 2500 on the neighbours are 10 away. 0.7 * 100 + 0.3 * 50 = 85
        // (the larger neighbour); 0.3 * -100 + 0.7 * -60 = -72 (the smaller
        // one, the heavier weight on the neighbour).
        AutoCase{"SmoothsAt2500",
                 PlaceF(2500, {{1000, 100}, {990, 20}, {1010, 50}, {1500, -100}, {1490, -30}, {1510, -60}}), 85, -72,
                 157},
        // 100 - 83.1f = 16.9000015 truncates to 16, not more than 16: the
        // maximum stays. -100 against -83 on both sides (17) smooths the
        // minimum: 0.3 * -100 + 0.7 * -83 = -88.1 -> -88.1f.
        AutoCase{"ThresholdIsSixteen",
                 PlaceF(2500, {{1000, 100}, {990, 83.1f}, {1010, 20}, {1500, -100}, {1490, -83}, {1510, -83}}), 100,
                 -88.1f, 100.0f + 88.1f},
        // 5000 samples: k = 20.
        AutoCase{"DistanceTwenty", PlaceF(5000, {{2000, 100}, {1990, 90}, {2010, 90}, {1980, 0}, {2020, 40}}), 82, 0,
                 82}),
    [](const auto& i) { return i.param.name; });

TEST(AutoMotive, EmptyRecordWritesNothing) {
  const Floats none(std::vector<float>{});
  float mx = 1234.0f;
  float mn = 1234.0f;
  EXPECT_EQ(GetAutoMotiveMaxMinData(&mx, &mn, none.data(), 0), 0.0f);
  EXPECT_EQ(mx, 1234.0f);
  EXPECT_EQ(mn, 1234.0f);
}

TEST(AutoMotive, NeighbourOutsideTheRecordIsNotRead) {
  // 150000 samples: k = 60 * 0.2f * 50.0f = 600, more than the 512 skipped.
  // A maximum at 520 has no left neighbour, so it stays although its right
  // neighbour (1120) is far below it. The minimum there has the neighbours
  // 100 (far) and 0 at 1720 (within 16): not smoothed either.
  const Floats s(PlaceF(150000, {{520, 100}, {1120, -10}}));
  float mx = 0;
  float mn = 0;
  EXPECT_EQ(GetAutoMotiveMaxMinData(&mx, &mn, s.data(), s.size()), 110.0f);
  EXPECT_EQ(mx, 100.0f);
  EXPECT_EQ(mn, -10.0f);
}

// ---- Secondary ignition ---------------------------------------------------------------

struct IgnitionCase {
  std::string name;
  std::vector<int16_t> samples;
  double t1;
  int16_t amp;
  double t2;
  int16_t mean;
};

class IgnitionTable : public ::testing::TestWithParam<IgnitionCase> {};

TEST_P(IgnitionTable, Pattern) {
  const IgnitionCase& c = GetParam();
  const Samples s(c.samples);
  double t1 = 99;
  double t2 = 99;
  int16_t amp = 99;
  int16_t mean = 99;
  EXPECT_EQ(AMCalSecondaryIgnitionPlugLead(s.data(), s.size(), 0.5, &t1, &amp, &t2, &mean), 1.0);
  EXPECT_EQ(t1, c.t1);
  EXPECT_EQ(amp, c.amp);
  EXPECT_EQ(t2, c.t2);
  EXPECT_EQ(mean, c.mean);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IgnitionTable,
    ::testing::Values(
        // Minimum -3000 (index 20) outweighs maximum 400 (index 10): peak
        // -3000, amplitude 3400, t1 = (20 - 10) * 0.5. Second peak from 70:
        // -350 at 120, t2 = 100 * 0.5. Mean of 21 .. 119 = (-250 + 51) / 100
        // = -1.99 -> -1 (towards zero; the divisor is 120 - 20, not 99).
        IgnitionCase{"PeakAfterOpposite", Place(200, {{10, 400}, {20, -3000}, {30, -250}, {40, 51}, {120, -350}}), 5.0,
                     3400, 50.0, -1},
        // The peak before its opposite: t1 = 0 and the search starts at the
        // opposite (20); second peak at 100: mean (60 + 39) / 80 = 1.
        IgnitionCase{"PeakBeforeOpposite", Place(200, {{10, -3000}, {20, 400}, {60, 60}, {61, 39}, {100, 90}}), 0.0,
                     3400, 40.0, 1},
        // Peak 1000 at 20 after its opposite (0 at 1): t1 = 19 * 0.5. Nothing
        // 50 or more samples after the peak: t2 = 0, mean 0.
        IgnitionCase{"NoSecondPeak", Place(60, {{5, 100}, {20, 1000}}), 9.5, 1000, 0.0, 0},
        // A single sample: maximum 5, minimum stays 255 and outweighs it.
        IgnitionCase{"OneSample", {5}, 0.0, 250, 0.0, 0}),
    [](const auto& i) { return i.param.name; });

TEST(Ignition, LongRecordMeanDoesNotOverflow) {
  // Minimum -1000 at 0, peak 30000 at 1, 20000 elsewhere and 25000 last:
  // p = 1, the second peak at n-1. Mean of 2 .. n-2 = 20000 * (n - 3) /
  // (n - 2) = 19999.9 -> 19999; the sum (about 4e9) exceeds 32 bits.
  const uint32_t n = 200000;
  std::vector<int16_t> v(n, 20000);
  v[0] = -1000;
  v[1] = 30000;
  v[n - 1] = 25000;
  const Samples s(v);
  double t1 = 0;
  double t2 = 0;
  int16_t amp = 0;
  int16_t mean = 0;
  EXPECT_EQ(AMCalSecondaryIgnitionPlugLead(s.data(), n, 1.0, &t1, &amp, &t2, &mean), 1.0);
  EXPECT_EQ(amp, 31000);
  EXPECT_EQ(t1, 1.0);
  EXPECT_EQ(t2, n - 2.0);
  EXPECT_EQ(mean, 19999);
}

TEST(Ignition, AmplitudeIsSixteenBits) {
  // 32767 - -32768 = 65535 wraps in the 16-bit output, as it always has.
  const Samples s{32767, -32768};
  double t1 = 0;
  double t2 = 0;
  int16_t amp = 0;
  int16_t mean = 0;
  EXPECT_EQ(AMCalSecondaryIgnitionPlugLead(s.data(), s.size(), 1.0, &t1, &amp, &t2, &mean), 1.0);
  EXPECT_EQ(amp, -1);
}

TEST(Ignition, EmptyRecordIsInvalidWithZeroOutputs) {
  const Samples none{};
  double t1 = 99;
  double t2 = 99;
  int16_t amp = 99;
  int16_t mean = 99;
  EXPECT_EQ(AMCalSecondaryIgnitionPlugLead(none.data(), 0, 0.5, &t1, &amp, &t2, &mean), -1.0);
  EXPECT_EQ(t1, 0.0);
  EXPECT_EQ(amp, 0);
  EXPECT_EQ(t2, 0.0);
  EXPECT_EQ(mean, 0);
}

}  // namespace
