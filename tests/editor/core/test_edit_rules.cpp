/*
 * Checks the editor's rules for its four spin fields and its stored settings: how typed text
 * becomes a value inside each field's range, where arrow steps stop, which fields a wave type
 * enables, and when applying a value, settings or a shape regenerates the samples. Each case
 * builds a fresh CProduct, sets what it needs, and compares the corrected value and text or the
 * product's resulting fields and samples.
 */
#include <gtest/gtest.h>

#include "editor/core/edit_rules.h"

namespace {

using quennet::CProduct;
using quennet::SpinField;

// One typed entry: the field, the band set on the product first, the text entered, and the value
// and text expected after correction.
struct TypedCase {
  SpinField field;
  int minimum, maximum;  // the band before the entry
  const char* typed;
  int value;
  const char* shown;
};

TEST(EditorSpinRules, TypedValuesAreCorrectedNeverRefused) {
  // The rows give the ranges: Cycles 1..200, Minimum from -100 up to the band's maximum, Maximum
  // from the band's minimum up to 100, Duty 0..100. Surrounding spaces and trailing characters are
  // ignored; text with no number and nan read as 0 before clamping, so "abc" in Cycles gives 1.
  const TypedCase cases[] = {
      {SpinField::Cycles, -50, 50, "0", 1, "1"},
      {SpinField::Cycles, -50, 50, "500", 200, "200"},
      {SpinField::Cycles, -50, 50, "-7", 1, "1"},
      {SpinField::Cycles, -50, 50, "12", 12, "12"},
      {SpinField::Cycles, -50, 50, "2.9", 2, "2"},
      {SpinField::Cycles, -50, 50, "abc", 1, "1"},
      {SpinField::Cycles, -50, 50, "99999999999999999999", 200, "200"},
      {SpinField::Minimum, -50, 20, "30", 20, "20"},  // limited by the maximum
      {SpinField::Minimum, -50, 50, "-150", -100, "-100"},
      {SpinField::Minimum, -50, 50, "-12.7", -12, "-12"},  // truncated toward zero
      {SpinField::Minimum, -50, 50, "1e1", 10, "10"},
      {SpinField::Maximum, -50, 50, "101", 100, "100"},
      {SpinField::Maximum, -30, 50, "-40", -30, "-30"},  // limited by the minimum
      {SpinField::Maximum, -50, 50, " 40", 40, "40"},
      {SpinField::Duty, -50, 50, "101", 100, "100"},
      {SpinField::Duty, -50, 50, "-1", 0, "0"},
      {SpinField::Duty, -50, 50, "nan", 0, "0"},
      {SpinField::Duty, -50, 50, "inf", 0, "0"},  // no decimal number: 0
      {SpinField::Duty, -50, 50, "", 0, "0"},
      // Beyond a double: the range's end of the number's sign, as a
      // number beyond the range is.
      {SpinField::Minimum, -50, 50, "-999999999999", -100, "-100"},
      {SpinField::Minimum, -50, 50, "-1e400", -100, "-100"},
      {SpinField::Minimum, -50, 30, "1e400", 30, "30"},
      {SpinField::Maximum, -50, 50, "1e400", 100, "100"},
      {SpinField::Maximum, -20, 50, " -1E999 ", -20, "-20"},
      {SpinField::Maximum, -50, 50, "+.5e400", 100, "100"},
      {SpinField::Maximum, -50, 50, "1e-400", 0, "0"},  // too small: 0
      {SpinField::Cycles, -50, 50, "1e400", 200, "200"},
      {SpinField::Duty, -50, 50, "1e400%", 100, "100"},
  };
  for (const auto& c : cases) {
    CProduct p;
    p.SetRange(c.minimum, c.maximum);
    auto t = quennet::CorrectTyped(c.field, c.typed, p);
    EXPECT_EQ(t.value, c.value) << c.typed;
    EXPECT_EQ(t.text, c.shown) << c.typed;
    // rewrite is set exactly when the shown text differs from the typed one: " 40" is rewritten,
    // "12" is not.
    EXPECT_EQ(t.rewrite, std::string(c.typed) != c.shown) << c.typed;
  }
}

TEST(EditorSpinRules, StepsStopAtTheLimits) {
  CProduct p;
  p.SetRange(-50, 20);
  // The step result is current plus delta clamped to the same ranges, the band bounding Minimum
  // and Maximum: Duty 100 + 10 stays 100, 50 + 1 gives 51.
  EXPECT_EQ(quennet::CorrectStep(SpinField::Cycles, 200, 1, p), 200);
  EXPECT_EQ(quennet::CorrectStep(SpinField::Cycles, 1, -1, p), 1);
  EXPECT_EQ(quennet::CorrectStep(SpinField::Minimum, 20, 1, p), 20) << "cannot pass the maximum";
  EXPECT_EQ(quennet::CorrectStep(SpinField::Minimum, -100, -1, p), -100);
  EXPECT_EQ(quennet::CorrectStep(SpinField::Maximum, -50, -1, p), -50) << "cannot pass the minimum";
  EXPECT_EQ(quennet::CorrectStep(SpinField::Duty, 100, 10, p), 100);
  EXPECT_EQ(quennet::CorrectStep(SpinField::Duty, 50, 1, p), 51);
}

TEST(EditorSpinRules, EnableRules) {
  // Type -1 disables all four fields; types 0 to 6 enable Cycles, Minimum and Maximum, and only 1
  // and 2 also enable Duty.
  struct {
    int type;
    bool levels, duty;
  } const cases[] = {{-1, false, false}, {0, true, false}, {1, true, true},  {2, true, true},
                     {3, true, false},   {4, true, false}, {5, true, false}, {6, true, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(quennet::SpinEnabled(SpinField::Cycles, c.type), c.levels) << c.type;
    EXPECT_EQ(quennet::SpinEnabled(SpinField::Minimum, c.type), c.levels) << c.type;
    EXPECT_EQ(quennet::SpinEnabled(SpinField::Maximum, c.type), c.levels) << c.type;
    EXPECT_EQ(quennet::SpinEnabled(SpinField::Duty, c.type), c.duty) << c.type;
  }
}

TEST(EditorSpinRules, ApplyRegeneratesOnlyOnAChange) {
  CProduct p;
  p.MutableSamples()[0] = 0.25;  // not the sine's value
  // A new product already has 2 cycles, so nothing changes and false comes back.
  EXPECT_FALSE(quennet::ApplySpinValue(SpinField::Cycles, 2, p));
  EXPECT_EQ(p.Samples()[0], 0.25) << "an unchanged value generates nothing";
  EXPECT_TRUE(quennet::ApplySpinValue(SpinField::Maximum, 100, p));
  EXPECT_EQ(p.Maximum(), 100);
  // Two cycles over 8192 samples put the sine's peak at index 1024, a quarter period, and a
  // maximum of 100 makes it 1.0.
  EXPECT_DOUBLE_EQ(p.Samples()[1024], 1.0);
}

TEST(EditorSettings, StoredValuesAreValidated) {
  struct Case {
    quennet::StoredSettings in;
    quennet::EditorSettings out;
  };
  // Per the expected rows: duty ends in 0..100, the band in -100..100, cycles in 1..200, an
  // unknown type as 0 while -1 is kept, and the sample count as 8192.
  const Case cases[] = {
      {{}, {50, 50, -50, 2, 0, 8192}},
      {{30, -80, -90, 5, 3, 8192}, {30, -80, -90, 5, 3, 8192}},  // -90..-80 stays as it is
      {{-5, 500, -500, 0, 9, 1}, {0, 100, -100, 1, 0, 8192}},
      {{101, 10, 40, 999, -2, 4096}, {100, 40, 10, 200, 0, 8192}},  // reversed band swapped
      {{50, 50, -50, 2, -1, 0}, {50, 50, -50, 2, -1, 8192}},
  };
  for (const auto& c : cases) {
    auto s = quennet::ValidateSettings(c.in);
    EXPECT_EQ(s.duty, c.out.duty);
    EXPECT_EQ(s.maximum, c.out.maximum);
    EXPECT_EQ(s.minimum, c.out.minimum);
    EXPECT_EQ(s.cycles, c.out.cycles);
    EXPECT_EQ(s.waveType, c.out.waveType);
    EXPECT_EQ(s.samples, c.out.samples);
  }
}

TEST(EditorSettings, ApplyKeepsTheBandAndGeneratesOnce) {
  CProduct p;
  quennet::EditorSettings s;
  s.minimum = -90;
  s.maximum = -80;
  s.waveType = quennet::kWaveRampUp;
  s.cycles = 1;
  int resets = 0;
  p.onSampleCountChanged = [&] { ++resets; };
  p.zoomLevel = 2;
  p.viewStart = 100;
  quennet::ApplySettings(s, p);
  EXPECT_EQ(p.Minimum(), -90);
  EXPECT_EQ(p.Maximum(), -80);
  // A rising ramp starts at the band's minimum: -90 per cent of full scale is -0.9.
  EXPECT_DOUBLE_EQ(p.Samples()[0], -0.9);
  EXPECT_EQ(p.zoomLevel, 0);
  EXPECT_EQ(p.viewStart, 0);
  EXPECT_EQ(p.viewEnd, 8191);
  EXPECT_EQ(resets, 1);
}

TEST(EditorSettings, CustomTypeKeepsTheConstructionSamples) {
  CProduct p;
  const std::vector<double> built = p.Samples();
  quennet::EditorSettings s;
  s.waveType = quennet::kWaveCustom;
  s.maximum = 100;
  s.minimum = -10;
  s.cycles = 7;
  quennet::ApplySettings(s, p);
  // Custom is type code -1; its samples stay as built, but the cycle count is still stored.
  EXPECT_EQ(p.WaveTypeCode(), -1);
  EXPECT_EQ(p.Samples(), built);
  EXPECT_EQ(p.Cycles(), 7);
}

TEST(EditorProductReset, DefaultSetupResetsOnceAtEveryCount) {
  for (int count : {1, 2048, 8192}) {
    CProduct p;
    p.SetSampleCount(count);
    p.SetWaveType(quennet::kWaveSquare);
    p.SetCycles(9);
    p.SetRange(-10, 10);
    p.drawMode = 2;
    p.zoomLevel = 1;
    p.viewStart = 0;
    p.viewEnd = count / 2;
    int resets = 0;
    p.onSampleCountChanged = [&] { ++resets; };
    // Every setting but the sample count returns to its default, and onSampleCountChanged fires
    // once.
    p.ResetDefaults();
    EXPECT_EQ(resets, 1) << count;
    EXPECT_EQ(p.SampleCount(), count);
    EXPECT_EQ(p.WaveTypeCode(), 0);
    EXPECT_EQ(p.drawMode, 0);
    EXPECT_EQ(p.Cycles(), 2);
    EXPECT_EQ(p.Minimum(), -50);
    EXPECT_EQ(p.Maximum(), 50);
    EXPECT_EQ(p.Duty(), 50);
    EXPECT_EQ(p.zoomLevel, 0);
    EXPECT_EQ(p.viewEnd, count - 1);
    CProduct fresh;
    fresh.SetSampleCount(count);
    // Every seventh sample must match a new product of the same count, so the reset regenerates
    // the same default wave.
    for (int i = 0; i < count; i += 7) ASSERT_EQ(p.Samples()[i], fresh.Samples()[i]) << i;
  }
}

TEST(EditorProductReset, ShapeRegeneratesOnlyWhenTheTypeChanges) {
  CProduct p;
  p.drawMode = 1;
  p.MutableSamples()[5] = 0.75;
  // ChooseShape returns false for the current type yet still ends drawing.
  EXPECT_FALSE(p.ChooseShape(quennet::kWaveSine)) << "already the sine";
  EXPECT_EQ(p.drawMode, 0);
  EXPECT_EQ(p.Samples()[5], 0.75);
  EXPECT_TRUE(p.ChooseShape(quennet::kWaveSquare));
  EXPECT_EQ(p.WaveTypeCode(), 1);
  // A square at the default maximum of 50 gives 0.5 at index 5.
  EXPECT_EQ(p.Samples()[5], 0.5);
  p.SetDrawMode(1);  // drawing makes the wave custom
  p.MutableSamples()[5] = 0.1;
  EXPECT_TRUE(p.ChooseShape(quennet::kWaveSquare)) << "custom -> square regenerates";
  EXPECT_EQ(p.Samples()[5], 0.5);
  // Codes outside the known types are refused and leave the type as it was.
  EXPECT_FALSE(p.ChooseShape(7));
  EXPECT_FALSE(p.ChooseShape(-1));
  EXPECT_EQ(p.WaveTypeCode(), 1);
}

}  // namespace
