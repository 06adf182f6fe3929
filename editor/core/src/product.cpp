/*
 * Builds the built-in waveform shapes and keeps CProduct's sample record in step with its shape
 * settings. ShapeValue gives a value from -1 to 1 for sample i of n, repeating over a whole number
 * of cycles, and Generate scales it by the minimum and maximum percentages into samples_. Each
 * shape setter clamps its input, stores it and regenerates the record. SetSampleCount also resets
 * the view window and calls onSampleCountChanged, but only when the count really changes.
 */
#include "editor/core/product.h"

#include "editor/core/curve_picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quennet {
namespace {

// Position inside the current cycle: x = i / n, P = 1 / c, p = x - trunc(x / P) * P.
double Phase(int i, int n, int cycles) {
  // For example, i = 700, n = 1000, cycles = 2 gives x = 0.7, period 0.5 and phase 0.7 - 1 * 0.5 =
  // 0.2.
  double x = static_cast<double>(i) / n;
  double period = 1.0 / cycles;
  return x - std::trunc(x / period) * period;
}

}  // namespace

double ShapeValue(int type, int i, int n, int cycles, int duty) {
  // Returns 0 before Phase or any shape divides by n or cycles.
  if (n <= 0 || cycles <= 0) return 0.0;
  const double c = cycles;
  const double p = Phase(i, n, cycles);
  const double period = 1.0 / c;
  switch (type) {
    case kWaveSine:
      // Makes c full turns across the n samples.
      return std::sin(((static_cast<double>(i + i)) * std::numbers::pi * c) / n);
    case kWaveSquare:
      if (duty <= 0) return -1.0;
      if (duty >= 100) return 1.0;
      // High while the phase is within the duty's share of a period: duty 25 with 2 cycles is high
      // for p <= 0.125.
      return p <= (duty / 100.0) / c ? 1.0 : -1.0;
    case kWaveTriangle: {
      double d = duty / 100.0;
      double rise = d / c;
      // With duty 0, rise is 0, so the whole cycle is the falling ramp.
      if (p < rise) return (2.0 / rise) * p - 1.0;
      double fall = (1.0 - d) / c;
      if (fall <= 0.0) return 1.0;  // duty 100: the rising ramp fills the cycle
      return (-2.0 / fall) * (p - rise) + 1.0;
    }
    case kWaveRampUp:
      return (2.0 / period) * p - 1.0;
    case kWaveRampDown:
      return -((2.0 / period) * p - 1.0);
    case kWaveExpRise: {
      // Falls off with 0.1 of a cycle as its time constant, so each cycle runs from -1 to nearly
      // +1.
      double e = std::exp(c * (-1.0) * p / 0.1);
      return ((1.0 - e) - 0.5) * 2.0;
    }
    case kWaveExpFall: {
      double e = std::exp(c * (-1.0) * p / 0.1);
      return (e - 0.5) * 2.0;
    }
    default:
      return 0.0;
  }
}

CProduct::CProduct() : CProduct(brisolt::link::DefaultLinkClock()) {}

CProduct::CProduct(brisolt::link::LinkClock& clock)
    : device_(std::make_unique<brisolt::link::CDeviceVisaDSO>(brisolt::link::TransportVariant::Editor(), &clock)),
      clock_(&clock),
      samples_(kMaxSamples, 0.0) {
  SetScreen(std::make_unique<CScreen>(CScreen::Variant::Editor));
  Generate(kWaveSine);
}

void CProduct::SetScreen(std::unique_ptr<CScreen> screen) {
  screen_ = std::move(screen);
  if (screen_) screen_->CreateGrids();
}

void CProduct::Layout(const RECT& rect) {
  if (screen_) screen_->SetRect(rect);
}

CProduct::~CProduct() = default;

void CProduct::Generate(int type) {
  // Other types leave the samples as they are.
  if (type < kWaveSine || type > kWaveExpFall) return;
  const double span = maximum_ - minimum_;
  const double mid = maximum_ + minimum_;
  for (int i = 0; i < count_; ++i) {
    double v = ShapeValue(type, i, count_, cycles_, duty_);
    // Maps -1 to minimum_ / 100 and +1 to maximum_ / 100: -50 and 50 give -0.5 and 0.5.
    samples_[static_cast<std::size_t>(i)] = v * span / 200.0 + mid / 200.0;
  }
}

void CProduct::SetSampleCount(int n) {
  n = std::clamp(n, 1, kMaxSamples);
  if (n == count_) return;
  count_ = n;
  ResetView();
  Generate(waveType_);
  if (onSampleCountChanged) onSampleCountChanged();
}

void CProduct::ResetView() {
  const int n = count_;
  lastIndex = viewEnd = n - 1;
  firstIndex = viewStart = anchorIndex = cursorIndex = 0;
  zoomLevel = 0;
  // A record of fewer than 8 samples still zooms to a window of one sample.
  zoomWidths = {n, std::max(1, n / 2), std::max(1, n / 4), std::max(1, n / 8)};
}

void CProduct::ResetDefaults() {
  drawMode = 0;
  waveType_ = kWaveSine;
  cycles_ = 2;
  minimum_ = -50;
  maximum_ = 50;
  duty_ = 50;
  Generate(waveType_);
  ShowWholeRecord();
}

void CProduct::ShowWholeRecord() {
  ResetView();
  if (onSampleCountChanged) onSampleCountChanged();
}

bool CProduct::ChooseShape(int type) {
  drawMode = 0;
  // drawMode is cleared even when the shape is refused or unchanged.
  if (type < kWaveSine || type > kWaveExpFall || type == waveType_) return false;
  waveType_ = type;
  Generate(waveType_);
  return true;
}

void CProduct::SetCycles(int cycles) {
  cycles_ = std::clamp(cycles, kMinCycles, kMaxCycles);
  Generate(waveType_);
}

void CProduct::SetMinimum(int minimum) {
  // Held at maximum_ at most, so the span never goes negative.
  minimum_ = std::min(std::clamp(minimum, -100, 100), maximum_);
  Generate(waveType_);
}

void CProduct::SetMaximum(int maximum) {
  maximum_ = std::max(std::clamp(maximum, -100, 100), minimum_);
  Generate(waveType_);
}

void CProduct::SetRange(int minimum, int maximum) {
  minimum = std::clamp(minimum, -100, 100);
  maximum = std::clamp(maximum, -100, 100);
  // Both ends are set before one regeneration, so neither is pinned by the other's old value, as
  // it would be with SetMinimum then SetMaximum.
  if (minimum > maximum) std::swap(minimum, maximum);
  minimum_ = minimum;
  maximum_ = maximum;
  Generate(waveType_);
}

void CProduct::SetDuty(int duty) {
  duty_ = std::clamp(duty, 0, 100);
  Generate(waveType_);
}

void CProduct::SetWaveType(int type) {
  // Any type out of range becomes sine.
  waveType_ = (type >= kWaveCustom && type <= kWaveExpFall) ? type : kWaveSine;
  Generate(waveType_);
}

}  // namespace quennet
