// Voltage, aberration, period-based and edge-time measurements.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fixtures.h"
#include "tolvarin/tolvarin.h"

using tolvarin_test::Levels;
using tolvarin_test::MakeLevels;
using tolvarin_test::Samples;

namespace {

using tolvarin_test::PrintTo;

// ---- Voltages -----------------------------------------------------------------

// Top 75, base -70, extremes 120 and -130; 500 mV/div and full scale 200
// make one sample count 500 * 8 / 200 = 20 mV.
const Levels kLv = MakeLevels(120, 75, -130, -70);

struct VoltCase {
  std::string name;
  std::function<double()> call;
  double want;  // compared bit for bit
};

class VoltTable : public ::testing::TestWithParam<VoltCase> {};

TEST_P(VoltTable, GivesTheExactValue) {
  const VoltCase& c = GetParam();
  EXPECT_EQ(c.call(), c.want);
}

// With factor 0.1 and full scale 200 the operation order shows in the last
// bit: 3 * 0.1 * 8 / 200 = 0.012000000000000002, while (0.1 * 8 / 200) * 3
// = 0.012.
const Levels kThree = MakeLevels(3, 3, 0, 0);

INSTANTIATE_TEST_SUITE_P(
    Cases, VoltTable,
    ::testing::Values(
        VoltCase{"Max", [] { return CalMaxVolt(kLv.max, 500, 200); }, 2400.0},   // 120 * 20
        VoltCase{"Min", [] { return CalMinVolt(kLv.min, 500, 200); }, -2600.0},  // -130 * 20
        VoltCase{"Top", [] { return CalTopVolt(kLv.max, 500, 200); }, 1500.0},   // 75 * 20
        VoltCase{"TopOfMinArray", [] { return CalTopVolt(kLv.min, 500, 200); }, -1400.0},
        VoltCase{"Base", [] { return CalBaseVolt(kLv.min, 500, 200); }, -1400.0},    // -70 * 20
        VoltCase{"Vpp", [] { return CalVpp(kLv.max, kLv.min, 500, 200); }, 5000.0},  // 20 * 250
        VoltCase{"Amplitude", [] { return CalAmplitude(kLv.max, kLv.min, 500, 200); }, 2900.0},
        // (-70 + 145 / 2.0) * 20 = 2.5 * 20: the halving is not an integer one.
        VoltCase{"Mid", [] { return CalMidVolt(kLv.max, kLv.min, 500, 200); }, 50.0},
        // (0 + 3 / 2.0) * 1 * 8 / 200 = 12 / 200.
        VoltCase{"MidHalfCount", [] { return CalMidVolt(kThree.max, kThree.min, 1, 200); }, 0.06},
        VoltCase{"MaxOrder", [] { return CalMaxVolt(kThree.max, 0.1, 200); }, 0.012000000000000002},
        VoltCase{"AmplitudeOrder", [] { return CalAmplitude(kThree.max, kThree.min, 0.1, 200); }, 0.012000000000000002},
        VoltCase{"VppOrder", [] { return CalVpp(kThree.max, kThree.min, 0.1, 200); }, 0.012},
        // 1.5 * 0.1 * 8 / 200 (not (0.1 * 8 / 200) * 1.5 = 0.006).
        VoltCase{"MidOrder", [] { return CalMidVolt(kThree.max, kThree.min, 0.1, 200); }, 0.006000000000000001},
        VoltCase{"NegativeFullScale", [] { return CalMaxVolt(kLv.max, 500, -200); }, -2400.0}),
    [](const auto& i) { return i.param.name; });

TEST(Voltages, ZeroFullScaleIsInvalid) {
  const Samples s{1, 2, 3};
  const uint32_t idx[3] = {0, 1, 2};
  EXPECT_EQ(CalMaxVolt(kLv.max, 500, 0), -1.0);
  EXPECT_EQ(CalMinVolt(kLv.min, 500, 0), -1.0);
  EXPECT_EQ(CalTopVolt(kLv.max, 500, 0), -1.0);
  EXPECT_EQ(CalBaseVolt(kLv.min, 500, 0), -1.0);
  EXPECT_EQ(CalVpp(kLv.max, kLv.min, 500, 0), -1.0);
  EXPECT_EQ(CalAmplitude(kLv.max, kLv.min, 500, 0), -1.0);
  EXPECT_EQ(CalMidVolt(kLv.max, kLv.min, 500, 0), -1.0);
  EXPECT_EQ(CalRMS(s.data(), s.size(), 500, 0), -1.0);
  EXPECT_EQ(CalMean(s.data(), s.size(), 500, 0), -1.0);
  EXPECT_EQ(CalCMean(idx, s.data(), 500, 0), -1.0);
  EXPECT_EQ(CalCRMS(idx, s.data(), 500, 0), -1.0);
}

TEST(Voltages, FlatSignalHasZeroAmplitude) {
  const Levels flat = MakeLevels(40, 40, 40, 40);
  EXPECT_EQ(CalAmplitude(flat.max, flat.min, 500, 200), 0.0);
  EXPECT_EQ(CalPreShoot(flat.max, flat.min), -1.0);
  EXPECT_EQ(CalOverShoot(flat.max, flat.min), -1.0);
}

// ---- RMS, means ------------------------------------------------------------------

TEST(RMS, ConvertsEverySampleBeforeSquaring) {
  // Each sample becomes a voltage first: 0.012000000000000002,
  // -0.028000000000000004, 0.044000000000000004; their mean square's root
  // is 0.030897680603350585. Converting the sample RMS afterwards would give
  // 0.03089768060335058.
  const Samples s{3, -7, 11};
  EXPECT_EQ(CalRMS(s.data(), s.size(), 0.1, 200), 0.030897680603350585);
}

TEST(RMS, SquareWaveAndRamp) {
  const Samples square(tolvarin_test::SquareWave500());
  EXPECT_EQ(CalRMS(square.data(), square.size(), 500, 200), 1000.0);  // +-50 * 20 mV
  // 25 mV/div makes one count 1 mV: sqrt((0 + 1 + 4 + 9) / 4).
  const Samples ramp{0, 1, 2, 3};
  EXPECT_EQ(CalRMS(ramp.data(), ramp.size(), 25, 200), std::sqrt(3.5));
}

TEST(RMS, EmptyRecordIsInvalid) {
  const Samples none{};
  EXPECT_EQ(CalRMS(none.data(), 0, 500, 200), -1.0);
}

struct AverageCase {
  std::string name;
  std::vector<int16_t> samples;
  double want;
};

// n samples, the first and last 16 set to `end`, the others to `mid`.
std::vector<int16_t> Ends(size_t n, int16_t end, int16_t mid) {
  std::vector<int16_t> s(n, mid);
  for (size_t i = 0; i < 16; ++i) s[i] = s[n - 1 - i] = end;
  return s;
}

class AverageTable : public ::testing::TestWithParam<AverageCase> {};

TEST_P(AverageTable, AveragesTheRawSamples) {
  const AverageCase& c = GetParam();
  const Samples s(c.samples);
  EXPECT_EQ(CalAverage(s.data(), s.size()), c.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, AverageTable,
                         ::testing::Values(AverageCase{"One", {-9}, -9.0}, AverageCase{"Negative", {-3, -4}, -3.5},
                                           // Up to 500 samples all count: (32 * 10 + 468 * 2) / 500.
                                           AverageCase{"FiveHundred", Ends(500, 10, 2), 1256.0 / 500.0},
                                           // From 501 on, 16 are skipped at each end: indexes 16 .. 484, 469
                                           // samples of 2.
                                           AverageCase{"FiveHundredOne", Ends(501, 10, 2), 2.0},
                                           AverageCase{"Extremes", {32767, 32767, -32768}, 32766.0 / 3.0}),
                         [](const auto& i) { return i.param.name; });

TEST(Average, EmptyRecordIsInvalid) {
  const Samples none{};
  EXPECT_EQ(CalAverage(none.data(), 0), -1.0);
  EXPECT_EQ(CalMean(none.data(), 0, 500, 200), -1.0);
}

TEST(Mean, ScalesTheSampleMean) {
  // (3 - 7 + 11) / 3 = 2.3333333333333335, * 0.1 * 8 / 200.
  const Samples s{3, -7, 11};
  EXPECT_EQ(CalMean(s.data(), s.size(), 0.1, 200), 0.009333333333333334);
}

TEST(CycleMean, AveragesOnePeriodBothEndsIncluded) {
  // Samples 1 .. 3 only; the 100s outside the period would show.
  const Samples s{100, 3, -7, 11};
  const uint32_t idx[3] = {1, 2, 3};
  EXPECT_EQ(CalCMean(idx, s.data(), 0.1, 200), 0.009333333333333334);
}

TEST(CycleMean, NoPeriodIsZeroAndABackwardTripleInvalid) {
  const Samples s{5, 5, 5, 5, 5, 5};
  const uint32_t none[3] = {0, 0, 0};
  EXPECT_EQ(CalCMean(none, s.data(), 500, 200), 0.0);
  const uint32_t backward[3] = {5, 5, 2};
  EXPECT_EQ(CalCMean(backward, s.data(), 500, 200), -1.0);
}

// ---- Aberrations ---------------------------------------------------------------

TEST(Aberrations, FractionsOfTheAmplitude) {
  // Amplitude 75 - -70 = 145; the base is undershot by -70 - -130 = 60 and
  // the top overshot by 120 - 75 = 45.
  EXPECT_EQ(CalPreShoot(kLv.max, kLv.min), 60.0 / 145.0);
  EXPECT_EQ(CalOverShoot(kLv.max, kLv.min), 45.0 / 145.0);
  const Levels clean = MakeLevels(75, 75, -70, -70);
  EXPECT_EQ(CalPreShoot(clean.max, clean.min), 0.0);
  EXPECT_EQ(CalOverShoot(clean.max, clean.min), 0.0);
}

// ---- Period-based -----------------------------------------------------------------

struct PeriodResults {
  std::string name;
  std::array<uint32_t, 3> idx;
  double dt;
  double period, frequency, pWidth, nWidth, pDuty, nDuty;
};

class PeriodTable : public ::testing::TestWithParam<PeriodResults> {};

TEST_P(PeriodTable, AllSixMeasurements) {
  const PeriodResults& c = GetParam();
  const uint32_t* idx = c.idx.data();
  EXPECT_EQ(CalPeriod(idx, c.dt), c.period);
  EXPECT_EQ(CalFrequency(idx, c.dt), c.frequency);
  EXPECT_EQ(CalPPulseWidth(idx, c.dt), c.pWidth);
  EXPECT_EQ(CalNPulseWidth(idx, c.dt), c.nWidth);
  EXPECT_EQ(CalPDutyCycle(idx), c.pDuty);
  EXPECT_EQ(CalNDutyCycle(idx), c.nDuty);
}

INSTANTIATE_TEST_SUITE_P(Cases, PeriodTable,
                         ::testing::Values(
                             // 200 * 1e-6 = 0.00019999999999999998; 1 / that = 5000.
                             PeriodResults{"Symmetric",
                                           {101, 201, 301},
                                           1e-6,
                                           0.00019999999999999998,
                                           5000.0,
                                           9.999999999999999e-05,
                                           9.999999999999999e-05,
                                           0.5,
                                           0.5},
                             PeriodResults{"Asymmetric", {10, 40, 110}, 0.5, 50.0, 0.02, 15.0, 35.0, 0.3, 0.7},
                             PeriodResults{"NoPeriod", {0, 0, 0}, 1e-6, -1, -1, -1, -1, -1, -1},
                             // dt = 0 makes every time invalid; the ratios need no dt.
                             PeriodResults{"ZeroInterval", {101, 201, 301}, 0.0, -1, -1, -1, -1, 0.5, 0.5},
                             // A negative interval gives no positive time.
                             PeriodResults{"NegativeInterval", {101, 201, 301}, -1e-6, -1, -1, -1, -1, 0.5, 0.5},
                             // An empty positive part: width and duty invalid.
                             PeriodResults{"EmptyPositivePart", {5, 5, 9}, 1.0, 4.0, 0.25, -1, 4.0, -1, 1.0}),
                         [](const auto& i) { return i.param.name; });

// ---- Edge times ---------------------------------------------------------------------

struct EdgeCase {
  std::string name;
  Levels levels;
  std::vector<int16_t> samples;
  double rise;
  double fall;
};

// Top 100, base 0: with 0.9f (0.89999997...) and 0.1f (0.10000000149...)
// the levels truncate to 89 and 10.
const Levels k0to100 = MakeLevels(100, 100, 0, 0);
// Top 0, base -100: -100 + 89.99999761 = -10.0000024 -> -10 and
// -100 + 10.00000015 = -89.99999985 -> -89 (towards zero).
const Levels kMinus100to0 = MakeLevels(0, 0, -100, -100);

constexpr double kDt = 0.5;

class EdgeTable : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeTable, RiseAndFall) {
  const EdgeCase& c = GetParam();
  const Samples s(c.samples);
  EXPECT_EQ(CalRiseTime(c.levels.max, c.levels.min, s.data(), s.size(), kDt, 0.9f, 0.1f), c.rise);
  EXPECT_EQ(CalFallTime(c.levels.max, c.levels.min, s.data(), s.size(), kDt, 0.9f, 0.1f), c.fall);
}

INSTANTIATE_TEST_SUITE_P(Cases, EdgeTable,
                         ::testing::Values(
                             // Starts at index 2 (first >= 10), ends at 4 (first >= 89): a level
                             // of 9, 11, 88 or 90 would move one end.
                             EdgeCase{"RiseLevels10And89", k0to100, {0, 9, 10, 88, 89}, 2 * kDt, 0.0},
                             EdgeCase{"RiseNegativeLevels", kMinus100to0, {-100, -90, -89, -11, -10}, 2 * kDt, 0.0},
                             // From below 10 to at or above 89 between two samples.
                             EdgeCase{"RiseStep", k0to100, {0, 0, 95, 95}, 0.0, 0.0},
                             // A start without an end.
                             EdgeCase{"RiseNeverTop", k0to100, {0, 20, 50, 60}, -1.0, 0.0},
                             EdgeCase{"NeverRises", k0to100, {0, 0, 5, 9}, 0.0, 0.0},
                             // Dropping back after the start does not restart the edge.
                             EdgeCase{"RiseDipsBack", k0to100, {0, 20, 5, 95}, 2 * kDt, 0.0},
                             // Sample 0 counts as high only when strictly above the level: 10 is
                             // low there, so the rise starts at 1.
                             EdgeCase{"FirstSampleStrict", k0to100, {10, 10, 89}, kDt, 0.0},
                             // Falls through 89 at 3 (89 still counts as high); the later end
                             // needs a sample strictly below 10.
                             EdgeCase{"FallLevels", k0to100, {100, 90, 89, 11, 10, 9}, 0.0, 2 * kDt},
                             EdgeCase{"FallNegativeLevels", kMinus100to0, {0, -10, -11, -89, -90}, 0.0, 2 * kDt},
                             // The immediate end of a fall accepts a sample equal to 10.
                             EdgeCase{"FallStepToLowLevel", k0to100, {100, 10}, 0.0, 0.0},
                             EdgeCase{"FallNeverBase", k0to100, {100, 50, 40}, 0.0, -1.0},
                             EdgeCase{"FallFirstSampleStrict", k0to100, {89, 50, 0}, 0.0, 0.0},
                             EdgeCase{"OneSample", k0to100, {50}, 0.0, 0.0},
                             // A full pulse: rise from 1 to 3, fall from 5 to 7.
                             EdgeCase{"Pulse", k0to100, {0, 50, 80, 100, 100, 50, 20, 0}, 2 * kDt, 2 * kDt}),
                         [](const auto& i) { return i.param.name; });

TEST(EdgeTimes, EmptyRecordOrNaNFractionIsInvalid) {
  const Samples none{};
  const Samples s{0, 50, 100};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(CalRiseTime(k0to100.max, k0to100.min, none.data(), 0, kDt, 0.9f, 0.1f), -1.0);
  EXPECT_EQ(CalFallTime(k0to100.max, k0to100.min, none.data(), 0, kDt, 0.9f, 0.1f), -1.0);
  EXPECT_EQ(CalRiseTime(k0to100.max, k0to100.min, s.data(), s.size(), kDt, nan, 0.1f), -1.0);
  EXPECT_EQ(CalFallTime(k0to100.max, k0to100.min, s.data(), s.size(), kDt, 0.9f, nan), -1.0);
}

TEST(EdgeTimes, FractionsBeyondTheRangeSaturateTheLevel) {
  // 30000 * 2 and 30000 * -2 leave the 16-bit range: the levels become
  // 32767 and -32768. Sample 0 is already above -32768, so no edge starts;
  // with an infinite top fraction the edge starts at 30 and never ends.
  const Levels wide = MakeLevels(30000, 30000, 0, 0);
  const Samples s{0, 100, 30000};
  EXPECT_EQ(CalRiseTime(wide.max, wide.min, s.data(), s.size(), kDt, 2.0f, -2.0f), 0.0);
  EXPECT_EQ(CalRiseTime(wide.max, wide.min, s.data(), s.size(), kDt, std::numeric_limits<float>::infinity(), 0.001f),
            -1.0);
}

}  // namespace

namespace {

// The RMS passes work several samples at a time; every result must still be
// the scalar one: each sample converted as s * factor * 8 / fullScale,
// squared, and the squares added in index order.
double ScalarSumOfSquares(const std::vector<int16_t>& v, size_t first, size_t last, double factor, int16_t fullScale) {
  double sum = 0.0;
  for (size_t i = first; i < last; ++i) {
    const double volt = static_cast<double>(v[i]) * factor * 8.0 / static_cast<double>(fullScale);
    sum += volt * volt;
  }
  return sum;
}

TEST(RMS, EveryLengthAndScaleGivesTheScalarBits) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> d(-32768, 32767);
  const double factors[] = {0.1, 1.0 / 3.0, 123.456, -7.25, 5e-300};
  const int16_t scales[] = {200, 7, -3, 32767};
  for (size_t n = 1; n <= 40; ++n) {
    std::vector<int16_t> v(n);
    for (auto& x : v) x = static_cast<int16_t>(d(rng));
    const Samples s(v);
    for (double factor : factors) {
      for (int16_t fs : scales) {
        const double want = std::sqrt(ScalarSumOfSquares(v, 0, n, factor, fs) / static_cast<double>(n));
        ASSERT_EQ(CalRMS(s.data(), s.size(), factor, fs), want) << n << " " << factor << " " << fs;
        // One period inside the record, starting off any block boundary.
        const uint32_t idx[3] = {static_cast<uint32_t>(n / 3), 0, static_cast<uint32_t>(n - 1)};
        if (idx[2] == 0) continue;
        const double cwant =
            std::sqrt(ScalarSumOfSquares(v, idx[0], n, factor, fs) / (static_cast<double>(idx[2] - idx[0]) + 1.0));
        ASSERT_EQ(CalCRMS(idx, s.data(), factor, fs), cwant) << n << " " << factor << " " << fs;
      }
    }
  }
}

}  // namespace
