// The rules of the editor's toolbar values and stored settings, without a
// toolkit: how a typed or stepped spin-edit value is corrected, when each
// spin edit is enabled, and how stored values are validated before the
// model sees them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "editor/core/product.h"

namespace quennet {

// The four spin edits of the toolbar.
enum class SpinField { Cycles, Minimum, Maximum, Duty };

// Frame command of each spin edit, and of the labels in front of them.
inline constexpr int kCyclesSpin = 32778, kMinimumSpin = 32780, kMaximumSpin = 32782, kDutySpin = 32784;
inline constexpr int kCyclesLabel = 32777, kMinimumLabel = 32779, kMaximumLabel = 32781, kDutyLabel = 32783;

struct SpinLimits {
  int low;
  int high;
};

// The values a spin edit may take now: Cycles 1..200, Duty 0..100, Minimum
// -100..maximum, Maximum minimum..100 (the two limit each other).
SpinLimits LimitsOf(SpinField field, const CProduct& product);

// The model's value of a spin edit.
int ValueOf(SpinField field, const CProduct& product);

// A typed entry, corrected: Cycles reads an integer, the others a decimal
// number truncated toward zero (locale-free; text without a number reads
// 0); the value is then limited to LimitsOf. `text` is what the edit must
// show afterwards ("%d" of the value); `rewrite` is true when that differs
// from what was typed.
struct TypedValue {
  int value = 0;
  std::string text;
  bool rewrite = false;
};
TypedValue CorrectTyped(SpinField field, std::string_view typed, const CProduct& product);

// An up-down step from `current` by `steps`, limited to LimitsOf.
int CorrectStep(SpinField field, int current, int steps, const CProduct& product);

// Writes a (corrected) value into the model; true when it differed from the
// model's, which then regenerated the current shape.
bool ApplySpinValue(SpinField field, int value, CProduct& product);

// Cycles, Minimum and Maximum are enabled while the wave type is not custom;
// Duty only for square and triangle.
bool SpinEnabled(SpinField field, int waveType);

// The values kept across starts, as read back (nullopt: missing or not a
// number).
struct StoredSettings {
  std::optional<long long> duty, maximum, minimum, cycles, waveType, samples;
};

// The values the model gets: each in its range (Cycles 1..200, Duty 0..100,
// band -100..100 with minimum <= maximum, a missing limit taking its default,
// a reversed pair swapped), a wave type outside -1..6 the sine, any sample
// count but 8192 becomes 8192 (the Samples list's only item).
struct EditorSettings {
  int duty = 50;
  int maximum = 50;
  int minimum = -50;
  int cycles = 2;
  int waveType = kWaveSine;
  int samples = kMaxSamples;
};
EditorSettings ValidateSettings(const StoredSettings& stored);

// The set-up after the window is shown: draw mode none, the validated values
// and the whole record at zoom level 0. The band is set as one range. A wave
// type -1 keeps the samples the construction generated; any other type is
// generated once from all the values.
void ApplySettings(const EditorSettings& settings, CProduct& product);

// The values to keep (the model's).
EditorSettings SettingsOf(const CProduct& product);

}  // namespace quennet
