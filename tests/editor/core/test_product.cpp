/*
 * Tests CProduct's waveform model: the default two-cycle sine, the shapes ShapeValue makes
 * (checked against formulas written out here), scaling into the band SetRange sets, custom samples
 * kept across setting changes, and how the setters limit stored settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "editor/core/product.h"

namespace {

using quennet::CProduct;

// Independent forms of the shapes: the phase from the sample's position
// within its cycle, computed with integers where that is exact.
double RefPhase(int i, int n, int c) {
  // x = i/n; cycles of length n/c samples. Use long double for the reference.
  long double x = static_cast<long double>(i) / n;
  // P is one cycle as a fraction of the whole, and the result is the position within the current
  // cycle. Example: i = 5000, n = 8192, c = 2 gives x ≈ 0.6104 and floor(1.2207) = 1, so the phase
  // is about 0.1104.
  long double P = 1.0L / c;
  return static_cast<double>(x - std::floor(x / P) * P);
}

TEST(EditorProduct, NewProductHoldsATwoCycleSineOfHalfAmplitude) {
  CProduct p;
  EXPECT_EQ(p.SampleCount(), 8192);
  EXPECT_EQ(p.Cycles(), 2);
  EXPECT_EQ(p.WaveTypeCode(), 0);
  EXPECT_DOUBLE_EQ(p.Samples()[0], 0.0);
  // With 8192 samples and two cycles, sample 1024 is a quarter cycle in, at the peak, and sample
  // 3072 is at the trough.
  EXPECT_DOUBLE_EQ(p.Samples()[1024], 0.5);
  EXPECT_DOUBLE_EQ(p.Samples()[3072], -0.5);
  EXPECT_EQ(p.viewStart, 0);
  EXPECT_EQ(p.viewEnd, 8191);
  EXPECT_EQ(p.zoomWidths, (std::array<int, 4>{8192, 4096, 2048, 1024}));
}

TEST(EditorProduct, SquareSwitchesAfterTheDutyPoint) {
  CProduct p;
  p.SetRange(-100, 100);
  p.SetCycles(1);
  p.SetDuty(50);
  p.SetWaveType(quennet::kWaveSquare);
  EXPECT_EQ(p.Samples()[0], 1.0);
  EXPECT_EQ(p.Samples()[4096], 1.0) << "p <= 0.5 holds at i = 4096";
  EXPECT_EQ(p.Samples()[4097], -1.0);
  EXPECT_EQ(p.Samples()[8191], -1.0);
}

TEST(EditorProduct, SquareDutyExtremes) {
  for (int cycles : {1, 3, 200}) {
    CProduct p;
    p.SetRange(-100, 100);
    p.SetCycles(cycles);
    p.SetWaveType(quennet::kWaveSquare);
    p.SetDuty(0);
    // Duty 0 must hold low and duty 100 must hold high at every 97th sample, for 1, 3 and 200
    // cycles.
    for (int i = 0; i < 8192; i += 97) ASSERT_EQ(p.Samples()[i], -1.0);
    p.SetDuty(100);
    for (int i = 0; i < 8192; i += 97) ASSERT_EQ(p.Samples()[i], 1.0);
  }
}

TEST(EditorProduct, ShapesAgainstIndependentFormulas) {
  struct Setting {
    int cycles, duty, n;
  } settings[] = {{1, 50, 8192}, {2, 25, 8192}, {7, 80, 1000}, {200, 50, 8192}, {3, 0, 4096}, {3, 100, 4096}};
  for (const auto& s : settings) {
    for (int i = 0; i < s.n; i += 13) {
      double p = RefPhase(i, s.n, s.cycles);
      double P = 1.0 / s.cycles;
      double d = s.duty / 100.0;
      double sine = std::sin(2.0 * std::numbers::pi * s.cycles * i / s.n);
      // The ramp maps a phase from 0 to P onto -1 to 1. Type 4 is checked as its negation.
      double rampUp = 2.0 * p / P - 1.0;
      // cycles * p is the fraction through the cycle, so an exponential shape decays by a factor
      // of e^-10 by the end of each cycle.
      double expRise = 1.0 - 2.0 * std::exp(-10.0 * s.cycles * p);
      double expFall = 2.0 * std::exp(-10.0 * s.cycles * p) - 1.0;
      double tri;
      // The triangle rises from -1 to 1 over the first d * P of the cycle, then falls back over
      // the rest.
      if (p < d * P)
        tri = 2.0 * p / (d * P) - 1.0;
      else
        tri = 1.0 - 2.0 * (p - d * P) / ((1.0 - d) * P);
      const double tol = 1e-9;
      EXPECT_NEAR(quennet::ShapeValue(0, i, s.n, s.cycles, s.duty), sine, tol) << i;
      EXPECT_NEAR(quennet::ShapeValue(3, i, s.n, s.cycles, s.duty), rampUp, tol) << i;
      EXPECT_NEAR(quennet::ShapeValue(4, i, s.n, s.cycles, s.duty), -rampUp, tol) << i;
      EXPECT_NEAR(quennet::ShapeValue(5, i, s.n, s.cycles, s.duty), expRise, tol) << i;
      EXPECT_NEAR(quennet::ShapeValue(6, i, s.n, s.cycles, s.duty), expFall, tol) << i;
      // At duty 0 or 100 the formula above divides by zero. Those cases are checked in the next
      // test instead.
      if (s.duty > 0 && s.duty < 100) {
        EXPECT_NEAR(quennet::ShapeValue(2, i, s.n, s.cycles, s.duty), tri, 1e-7) << i;
      }
    }
  }
}

TEST(EditorProduct, TriangleDutyExtremesArePureRamps) {
  // Duty 0: a falling ramp from +1; duty 100: a rising ramp from -1; never NaN.
  for (int i = 0; i < 8192; i += 101) {
    double fall = quennet::ShapeValue(2, i, 8192, 2, 0);
    double rise = quennet::ShapeValue(2, i, 8192, 2, 100);
    ASSERT_TRUE(std::isfinite(fall) && std::isfinite(rise)) << i;
    EXPECT_NEAR(rise, quennet::ShapeValue(3, i, 8192, 2, 0), 1e-12);
    EXPECT_NEAR(fall, quennet::ShapeValue(4, i, 8192, 2, 0), 1e-12);
  }
}

TEST(EditorProduct, ScalingIntoTheBand) {
  CProduct p;
  p.SetRange(-100, 100);
  EXPECT_DOUBLE_EQ(p.Samples()[1024], 1.0) << "the full band leaves values unchanged";
  // A band with equal ends gives the flat value 0.3 everywhere.
  p.SetRange(30, 30);
  for (int i = 0; i < 8192; i += 511) EXPECT_DOUBLE_EQ(p.Samples()[i], 0.3);
  p.SetRange(0, 100);
  // The band 0..100 maps the sine's peak to 1 and its trough to 0.
  EXPECT_DOUBLE_EQ(p.Samples()[1024], 1.0);
  EXPECT_DOUBLE_EQ(p.Samples()[3072], 0.0);
}

TEST(EditorProduct, CustomDataSurvivesParameterChanges) {
  CProduct p;
  p.SetWaveType(quennet::kWaveCustom);
  p.MutableSamples()[5] = 0.123;
  p.SetCycles(9);
  p.SetRange(-10, 10);
  p.SetDuty(3);
  // Regeneration leaves custom samples as they are.
  p.Generate(-1);
  EXPECT_EQ(p.Samples()[5], 0.123);
}

TEST(EditorProduct, SetSampleCount) {
  CProduct p;
  int resets = 0;
  p.onSampleCountChanged = [&] { ++resets; };
  p.viewStart = 100;
  p.zoomLevel = 2;
  // Setting the count it already has neither resets the view nor calls the callback.
  p.SetSampleCount(8192);
  EXPECT_EQ(p.viewStart, 100) << "the current count changes nothing";
  EXPECT_EQ(resets, 0);
  p.SetSampleCount(2048);
  EXPECT_EQ(p.SampleCount(), 2048);
  EXPECT_EQ(p.viewStart, 0);
  EXPECT_EQ(p.viewEnd, 2047);
  EXPECT_EQ(p.lastIndex, 2047);
  EXPECT_EQ(p.zoomLevel, 0);
  EXPECT_EQ(p.zoomWidths, (std::array<int, 4>{2048, 1024, 512, 256}));
  EXPECT_EQ(resets, 1);
  // With 2048 samples and two cycles, sample 256 is a quarter cycle in, at the peak.
  EXPECT_DOUBLE_EQ(p.Samples()[256], 0.5) << "regenerated over the new count";
}

TEST(EditorProduct, StoredSettingsAreValidated) {
  CProduct p;
  // Counts are limited to 1..8192, cycles to 1..200 and duty to 0..100. A range past ±100 is
  // limited, and its ends are put in order.
  p.SetSampleCount(100000);
  EXPECT_EQ(p.SampleCount(), 8192);
  p.SetSampleCount(0);
  EXPECT_EQ(p.SampleCount(), 1);
  p.SetSampleCount(-5);
  EXPECT_EQ(p.SampleCount(), 1);
  p.SetSampleCount(8192);
  p.SetCycles(0);
  EXPECT_EQ(p.Cycles(), 1);
  p.SetCycles(1000);
  EXPECT_EQ(p.Cycles(), 200);
  p.SetDuty(-1);
  EXPECT_EQ(p.Duty(), 0);
  p.SetDuty(101);
  EXPECT_EQ(p.Duty(), 100);
  p.SetRange(500, -500);
  EXPECT_EQ(p.Minimum(), -100);
  EXPECT_EQ(p.Maximum(), 100);
  p.SetRange(0, 0);
  // A minimum above the current maximum must still leave minimum <= maximum.
  p.SetMinimum(40);
  EXPECT_LE(p.Minimum(), p.Maximum());
  p.SetWaveType(42);
  EXPECT_EQ(p.WaveTypeCode(), 0) << "an unknown stored type falls back to the sine";
  for (double v : p.Samples()) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
