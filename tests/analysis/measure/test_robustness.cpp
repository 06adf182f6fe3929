// Every export over short and random records held in exact-size heap
// arrays: under the address sanitizer any read outside 0 .. count-1 fails.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "fixtures.h"
#include "tolvarin/tolvarin.h"

using tolvarin_test::Exact;
using tolvarin_test::Samples;

namespace {

// Runs the whole chain the scope runs, plus the exports it does not import.
void RunAll(const Samples& s, const Exact<float>& f, double factor, int16_t fullScale) {
  // These start uninitialized because PreMeas writes all five slots, even for an empty record.
  int16_t mx[5];
  int16_t mn[5];
  uint32_t idx[3];
  PreMeas(mx, mn, s.data(), s.size());
  FindPeriod(idx, mx, mn, s.data(), s.size());
  // FindPeriod either leaves all three indexes at zero or keeps them inside the record and in
  // order. The later calls that index the record with idx rely on this.
  ASSERT_TRUE(idx[2] == 0 || idx[2] < s.size());
  ASSERT_LE(idx[0], idx[1]);
  ASSERT_LE(idx[1], idx[2]);

  const double dt = 1e-6;
  // The results go into sink only so the calls are made. No value is checked, so only sanitizer
  // reports or crashes make this fail.
  double sink = 0;
  sink += CalMaxVolt(mx, factor, fullScale) + CalMinVolt(mn, factor, fullScale);
  sink += CalTopVolt(mx, factor, fullScale) + CalBaseVolt(mn, factor, fullScale);
  sink += CalVpp(mx, mn, factor, fullScale) + CalAmplitude(mx, mn, factor, fullScale);
  sink += CalMidVolt(mx, mn, factor, fullScale);
  sink += CalRMS(s.data(), s.size(), factor, fullScale);
  sink += CalMean(s.data(), s.size(), factor, fullScale) + CalAverage(s.data(), s.size());
  sink += CalCMean(idx, s.data(), factor, fullScale) + CalCRMS(idx, s.data(), factor, fullScale);
  sink += CalPreShoot(mx, mn) + CalOverShoot(mx, mn);
  sink += CalPeriod(idx, dt) + CalFrequency(idx, dt) + CalPPulseWidth(idx, dt) + CalNPulseWidth(idx, dt) +
          CalPDutyCycle(idx) + CalNDutyCycle(idx);
  sink += CalRiseTime(mx, mn, s.data(), s.size(), dt, 0.9f, 0.1f);
  sink += CalFallTime(mx, mn, s.data(), s.size(), dt, 0.9f, 0.1f);
  // Both channels share one index triple and one interval.
  sink += CalPDelay12(idx, idx, dt, dt);
  // The same record serves as both channels, which exercises the two-record path without a second
  // buffer.
  sink += CalNDelay12(mx, mn, mx, mn, s.data(), s.size(), s.data(), s.size(), dt, dt);
  int16_t rmx = 0;
  int16_t rmn = 0;
  sink += GetMaxMinData(&rmx, &rmn, s.data(), s.size()) + GetAmpData(s.data(), s.size());
  float fmx = 0;
  float fmn = 0;
  sink += GetAutoMotiveMaxMinData(&fmx, &fmn, f.data(), f.size());
  double t1 = 0;
  double t2 = 0;
  int16_t amp = 0;
  int16_t mean = 0;
  sink += AMCalSecondaryIgnitionPlugLead(s.data(), s.size(), dt, &t1, &amp, &t2, &mean);
  (void)sink;
}

TEST(Robustness, EmptyAndTinyRecords) {
  // Lengths 0 to 4 filled with one constant, including both 16-bit extremes. The second run, with
  // full scale 0, takes the invalid-scale path.
  for (uint32_t n = 0; n <= 4; ++n) {
    for (int16_t v : {int16_t{-32768}, int16_t{-1}, int16_t{0}, int16_t{5}, int16_t{32767}}) {
      const Samples s(std::vector<int16_t>(n, v));
      const Exact<float> f(std::vector<float>(n, static_cast<float>(v)));
      RunAll(s, f, 500.0, 200);
      RunAll(s, f, 500.0, 0);
    }
  }
}

TEST(Robustness, EmptyRecordResults) {
  const Samples none{};
  int16_t mx[5];
  int16_t mn[5];
  // The indexes start at 9 so the test shows that FindPeriod overwrites them on an empty record.
  uint32_t idx[3] = {9, 9, 9};
  PreMeas(mx, mn, none.data(), 0);
  FindPeriod(idx, mx, mn, none.data(), 0);
  EXPECT_EQ(idx[0] + idx[1] + idx[2], 0u);
  EXPECT_EQ(CalRMS(none.data(), 0, 500, 200), -1.0);
  EXPECT_EQ(CalMean(none.data(), 0, 500, 200), -1.0);
  EXPECT_EQ(CalNDelay12(mx, mn, mx, mn, none.data(), 0, none.data(), 0, 1, 1), -1.0);
}

TEST(Robustness, RandomRecordsOfEveryLengthClass) {
  std::mt19937 rng(777);
  // Lengths around every boundary the exports have.
  const std::vector<uint32_t> lengths = {5,    31,   32,   33,   499,  500,  501,  502, 1025,
                                         2047, 2048, 2049, 2050, 2499, 2500, 2501, 5000};
  for (uint32_t n : lengths) {
    for (int trial = 0; trial < 4; ++trial) {
      std::vector<int16_t> v(n);
      std::vector<float> fv(n);
      // Trials 0, 1 and 2 give spans of 60, 120 and 240 counts; trial 3 covers the full 16-bit
      // range.
      const int span = trial == 3 ? 32767 : 60 << trial;
      std::uniform_int_distribution<int> d(-span, span);
      for (uint32_t i = 0; i < n; ++i) {
        // A square wave of random period plus noise, so periods are found.
        const int square = ((i / (7 + trial * 13)) % 2) ? span / 2 : -span / 2;
        // The clamp keeps the square plus noise inside the int16_t range before the narrowing
        // cast.
        v[i] = static_cast<int16_t>(std::clamp(square + d(rng) / 4, -32768, 32767));
        // A float copy scaled by 1.5 feeds GetAutoMotiveMaxMinData.
        fv[i] = static_cast<float>(v[i]) * 1.5f;
      }
      RunAll(Samples(v), Exact<float>(fv), 500.0, 200);
    }
  }
}

TEST(Robustness, OddScaleArguments) {
  const Samples s{0, 100, -100, 100, -100, 0};
  const Exact<float> f{0.0f,
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN(),
                       1e30f,
                       -1e30f};
  // Factor values of zero, negative, huge and NaN are paired with a full scale of 1, the most
  // negative int16_t value, and zero.
  for (double factor : {0.0, -1.0, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    for (int16_t fs : {int16_t{1}, int16_t{-32768}, int16_t{0}}) RunAll(s, f, factor, fs);
  }
  int16_t mx[5];
  int16_t mn[5];
  PreMeas(mx, mn, s.data(), s.size());
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(),
                       1e30f,
                       -1e30f,
                       0.0f,
                       1.0f};
  // Every pairing of NaN, infinities, huge values, 0 and 1 as top and base fractions must give a
  // number, never NaN.
  for (float hi : odd) {
    for (float lo : odd) {
      const double r = CalRiseTime(mx, mn, s.data(), s.size(), 1.0, hi, lo);
      const double f2 = CalFallTime(mx, mn, s.data(), s.size(), 1.0, hi, lo);
      EXPECT_FALSE(std::isnan(r));
      EXPECT_FALSE(std::isnan(f2));
    }
  }
}

}  // namespace
