// Known answers of the automatic measurements. Each record is built so that
// its levels, edges and period are known; it goes the product's way (the
// record installed in channel 1, every item on, measured when it arrives) and
// each row names the record, the item and the text the screen shows. A
// changed edge level, index, rounding or unit changes a text.
//
// Counts and volts: a sample is 1/25 division, so one count is volts/div / 25
// (20 mV at 500 mV/div). Times: the records lie inside the screen's 2 ms, so
// every sample is shown as it is and the sample period is the measuring
// interval. The period, widths and duty come from the period finder's odd
// samples: with even widths and periods they are exact.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <scope/instrument/measure.h>

#include "product_fixture.h"

using namespace product_test;

namespace measure_answers {

using Samples = std::vector<int16_t>;

// A pulse on a 0 count base: one sample of preshoot (-5) before the rise,
// a rise 0 -> 100 in 25 steps of 4 counts from `rise`, one sample of
// overshoot (115), the top at 100 and a fall 100 -> 0 in the same steps from
// `fall`. Samples at or above the 10 % and 90 % levels (10 and 90): the rise
// reaches 12 at rise+3 and 92 at rise+23, so the 10-90 % time is 20 samples
// (0.8 of the 25-sample ramp; with 20 %/80 % it would be 15).
Samples Pulse(size_t n, size_t rise, size_t fall) {
  Samples s(n, 0);
  s[rise - 1] = -5;
  for (size_t k = 0; k <= 25; ++k) {
    s[rise + k] = static_cast<int16_t>(4 * k);
    s[fall + k] = static_cast<int16_t>(100 - 4 * k);
  }
  s[rise + 26] = 115;
  for (size_t i = rise + 27; i < fall; ++i) s[i] = 100;
  return s;
}

// A square starting high: `width` samples at `high`, then low to `period`.
Samples Square(size_t n, size_t period, size_t width, int16_t high, int16_t low) {
  Samples s(n);
  for (size_t i = 0; i < n; ++i) s[i] = i % period < width ? high : low;
  return s;
}

// offset + amplitude * sin, rounded; the second half of each period is the
// first half mirrored, so a period's samples sum to exactly offset * period.
Samples Sine(size_t n, size_t period, double amplitude, int16_t offset) {
  std::vector<int16_t> wave(period);
  for (size_t k = 0; k <= period / 2; ++k)
    wave[k] = static_cast<int16_t>(
        std::lround(amplitude * std::sin(2.0 * std::numbers::pi * static_cast<double>(k) / period)));
  for (size_t k = 1; k < period / 2; ++k) wave[period - k] = static_cast<int16_t>(-wave[k]);
  Samples s(n);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>(offset + wave[i % period]);
  return s;
}

// A record and the channel scale it is measured at.
struct KnownRecord {
  const char* name;
  Samples (*samples)();
  double rate;      // samples per second
  double mvPerDiv;  // volts/div in mV
  int probe;        // 0: x 1, 1: x 10
};

// Short records (at most 500 samples, 1 or 2 MHz) and long ones (40000 and
// more at 25 MHz: 40 ns a sample).
const KnownRecord kPulseShort{"pulse, 200 at 1 MHz", [] { return Pulse(200, 40, 120); }, 1e6, 500.0, 0};
const KnownRecord kPulseLong{"pulse, 50000 at 25 MHz", [] { return Pulse(50000, 20000, 30000); }, 25e6, 500.0, 0};
// 30 % duty: 24 of 80 samples at 60 (1.20 V), 56 at -20 (-400 mV); 5 periods.
const KnownRecord kSquareShort{"square 24/80, 400 at 1 MHz", [] { return Square(400, 80, 24, 60, -20); }, 1e6, 500.0,
                               0};
// 40 % duty: 400 of 1000 samples at 60, 600 at -20; 50 periods.
const KnownRecord kSquareLong{"square 400/1000, 50000 at 25 MHz", [] { return Square(50000, 1000, 400, 60, -20); },
                              25e6, 500.0, 0};
// 100 counts (2 V) peak, 80 samples a period at 2 MHz (40 us); 5 periods.
const KnownRecord kSineShort{"sine 80, 400 at 2 MHz", [] { return Sine(400, 80, 100.0, 0); }, 2e6, 500.0, 0};
// 20 + 70 sin: 400 mV + 1.40 V peak, 800 samples a period (32 us); 60 periods.
const KnownRecord kSineLong{"sine 800 + offset, 48000 at 25 MHz", [] { return Sine(48000, 800, 70.0, 20); }, 25e6,
                            500.0, 0};
// -37 counts at 0.5 mV/div: one count is 20 uV, the record -740 uV.
const KnownRecord kDcShort{"DC, 100 at 1 MHz", [] { return Samples(100, -37); }, 1e6, 0.5, 0};
// 37 counts at 5 V/div with a x 10 probe (50 V/div): one count is 2 V, 74 V.
const KnownRecord kDcLong{"DC, 40000 at 25 MHz", [] { return Samples(40000, 37); }, 25e6, 5000.0, 1};

struct Answer {
  const KnownRecord* record;
  int item;
  const char* text;
};

// clang-format off
const Answer kAnswers[] = {
    // Pulse: extremes 115 and -5, top 100 and base 0 (the levels held for at
    // least five samples), amplitude 100 counts.
    {&kPulseShort, CMeasure::kMaximum, "Vmax = 2.30 V"},           // 115 x 20 mV
    {&kPulseShort, CMeasure::kMinimum, "Vmin = -100 mV"},          // -5 x 20 mV
    {&kPulseShort, CMeasure::kPeakPeak, "Vpp = 2.40 V"},           // (115 + 5) x 20 mV
    {&kPulseShort, CMeasure::kTop, "Vtop = 2.00 V"},               // 100 x 20 mV
    {&kPulseShort, CMeasure::kBase, "Vbas = 0.00 V"},              // 0
    {&kPulseShort, CMeasure::kAmplitude, "Vamp = 2.00 V"},         // (100 - 0) x 20 mV
    {&kPulseShort, CMeasure::kMiddle, "Vmid = 1.00 V"},            // 50 x 20 mV
    // Sum -5 + 2 x (4 x (0 + .. + 25) = 1300) + 115 + 53 x 100 = 8010 over
    // 200 samples: 40.05 counts.
    {&kPulseShort, CMeasure::kAverage, "Vavg = 801 mV"},           // 40.05 x 20 mV
    // Squares 25 + 2 x (16 x (0^2 + .. + 25^2) = 88400) + 115^2 + 53 x 100^2
    // = 720050 over 200: sqrt(3600.25) = 60.002 counts.
    {&kPulseShort, CMeasure::kRMS, "Vrms = 1.20 V"},               // 60.002 x 20 mV = 1200.04 mV
    {&kPulseShort, CMeasure::kPreshoot, "Preshoot = 5.00%"},       // (0 - -5) / 100
    {&kPulseShort, CMeasure::kOvershoot, "Overshoot = 15.00%"},    // (115 - 100) / 100
    {&kPulseShort, CMeasure::kRise, "Rise = 20.0uS"},              // 20 samples x 1 us
    // The fall passes below 90 at 88 (fall+3) and below 10 at 8 (fall+23).
    {&kPulseShort, CMeasure::kFall, "Fall = 20.0uS"},              // 20 samples x 1 us
    {&kPulseShort, CMeasure::kPeriod, "Period = *****"},           // one pulse, no second rise
    {&kPulseLong, CMeasure::kRise, "Rise = 800nS"},                // 20 samples x 40 ns
    {&kPulseLong, CMeasure::kFall, "Fall = 800nS"},                // 20 samples x 40 ns
    {&kPulseLong, CMeasure::kOvershoot, "Overshoot = 15.00%"},     // (115 - 100) / 100
    {&kPulseLong, CMeasure::kTop, "Vtop = 2.00 V"},                // 100 x 20 mV
    // Squares 25 + 2 x 88400 + 115^2 + 9973 x 100^2 = 99920050 over 50000:
    // sqrt(1998.4) = 44.704 counts.
    {&kPulseLong, CMeasure::kRMS, "Vrms = 894 mV"},                // 44.704 x 20 mV = 894.07 mV
    // Sum 8010 - 5300 + 9973 x 100 = 1000010; with or without the 16 samples
    // (all 0) left out at each end of a long record: 20.01 counts.
    {&kPulseLong, CMeasure::kAverage, "Vavg = 400 mV"},            // 20.01 x 20 mV

    // Square 24/80 at 1 us a sample: levels 60 and -20.
    {&kSquareShort, CMeasure::kMaximum, "Vmax = 1.20 V"},          // 60 x 20 mV
    {&kSquareShort, CMeasure::kMinimum, "Vmin = -400 mV"},         // -20 x 20 mV
    {&kSquareShort, CMeasure::kPeakPeak, "Vpp = 1.60 V"},          // 80 x 20 mV
    {&kSquareShort, CMeasure::kTop, "Vtop = 1.20 V"},              // 60 x 20 mV
    {&kSquareShort, CMeasure::kBase, "Vbas = -400 mV"},            // -20 x 20 mV
    {&kSquareShort, CMeasure::kMiddle, "Vmid = 400 mV"},           // (60 + -20) / 2 = 20 counts
    {&kSquareShort, CMeasure::kAmplitude, "Vamp = 1.60 V"},        // 80 x 20 mV
    {&kSquareShort, CMeasure::kAverage, "Vavg = 80.0 mV"},         // 0.3 x 60 - 0.7 x 20 = 4 counts
    {&kSquareShort, CMeasure::kRMS, "Vrms = 738 mV"},              // sqrt(0.3 x 3600 + 0.7 x 400) = 36.878 counts
    {&kSquareShort, CMeasure::kPeriod, "Period = 80.0uS"},         // 80 samples x 1 us
    {&kSquareShort, CMeasure::kFrequency, "Freq = 12.50 kHz"},     // 1 / 80 us
    {&kSquareShort, CMeasure::kPositiveWidth, "+Width = 24.0uS"},  // 24 samples x 1 us
    {&kSquareShort, CMeasure::kNegativeWidth, "-Width = 56.0uS"},  // 56 samples x 1 us
    {&kSquareShort, CMeasure::kPositiveDuty, "+Duty = 30.0%"},     // 24 / 80
    {&kSquareShort, CMeasure::kNegativeDuty, "-Duty = 70.0%"},     // 56 / 80
    {&kSquareShort, CMeasure::kRise, "Rise < 1.00uS"},             // a step: faster than one sample
    {&kSquareShort, CMeasure::kOvershoot, "Overshoot = 0.00%"},    // maximum = top
    // Square 400/1000 at 40 ns a sample.
    {&kSquareLong, CMeasure::kPeriod, "Period = 40.0uS"},          // 1000 x 40 ns
    {&kSquareLong, CMeasure::kFrequency, "Freq = 25.00 kHz"},      // 1 / 40 us
    {&kSquareLong, CMeasure::kPositiveWidth, "+Width = 16.0uS"},   // 400 x 40 ns
    {&kSquareLong, CMeasure::kNegativeWidth, "-Width = 24.0uS"},   // 600 x 40 ns
    {&kSquareLong, CMeasure::kPositiveDuty, "+Duty = 40.0%"},      // 400 / 1000
    {&kSquareLong, CMeasure::kNegativeDuty, "-Duty = 60.0%"},      // 600 / 1000
    // 0.4 x 60 - 0.6 x 20 = 12 counts; leaving out 16 samples at 60 and 16
    // at -20 at the ends gives 599360 / 49968 = 11.995 counts, the same text.
    {&kSquareLong, CMeasure::kAverage, "Vavg = 240 mV"},           // 12 x 20 mV
    {&kSquareLong, CMeasure::kRMS, "Vrms = 820 mV"},               // sqrt(0.4 x 3600 + 0.6 x 400) = 40.988 counts

    // Sine of 100 counts peak about 0, 80 samples at 500 ns.
    {&kSineShort, CMeasure::kMaximum, "Vmax = 2.00 V"},            // 100 x 20 mV
    {&kSineShort, CMeasure::kMinimum, "Vmin = -2.00 V"},           // -100 x 20 mV
    {&kSineShort, CMeasure::kPeakPeak, "Vpp = 4.00 V"},            // 200 x 20 mV
    // 100 / sqrt(2) = 70.71 counts; rounding the samples moves it by < 1 mV.
    {&kSineShort, CMeasure::kRMS, "Vrms = 1.41 V"},                // 70.71 x 20 mV = 1414 mV
    {&kSineShort, CMeasure::kAverage, "Vavg = 0.00 V"},            // whole periods of a mirrored sine
    {&kSineShort, CMeasure::kPeriod, "Period = 40.0uS"},           // 80 x 500 ns
    {&kSineShort, CMeasure::kFrequency, "Freq = 25.00 kHz"},       // 1 / 40 us
    {&kSineShort, CMeasure::kPositiveWidth, "+Width = 20.0uS"},    // half a period, 40 x 500 ns
    {&kSineShort, CMeasure::kPositiveDuty, "+Duty = 50.0%"},       // 40 / 80
    // Sine of 70 counts peak about 20 (top 90, base -50), 800 samples at 40 ns.
    {&kSineLong, CMeasure::kMaximum, "Vmax = 1.80 V"},             // 90 x 20 mV
    {&kSineLong, CMeasure::kMinimum, "Vmin = -1.00 V"},            // -50 x 20 mV
    {&kSineLong, CMeasure::kAmplitude, "Vamp = 2.80 V"},           // 140 x 20 mV
    {&kSineLong, CMeasure::kMiddle, "Vmid = 400 mV"},              // (90 + -50) / 2 = 20 counts
    {&kSineLong, CMeasure::kAverage, "Vavg = 400 mV"},             // the offset, 20 counts
    // sqrt(20^2 + 70^2 / 2) = 53.39 counts; rounding the samples moves it by
    // < 1 mV.
    {&kSineLong, CMeasure::kRMS, "Vrms = 1.07 V"},                 // 53.39 x 20 mV = 1068 mV
    {&kSineLong, CMeasure::kPeriod, "Period = 32.0uS"},            // 800 x 40 ns
    {&kSineLong, CMeasure::kFrequency, "Freq = 31.25 kHz"},        // 1 / 32 us
    {&kSineLong, CMeasure::kNegativeWidth, "-Width = 16.0uS"},     // 400 x 40 ns
    {&kSineLong, CMeasure::kNegativeDuty, "-Duty = 50.0%"},        // 400 / 800

    // DC: -37 counts of 20 uV, and 37 counts of 2 V.
    {&kDcShort, CMeasure::kMaximum, "Vmax = -740 uV"},             // -37 x 20 uV
    {&kDcShort, CMeasure::kBase, "Vbas = -740 uV"},                // -37 x 20 uV
    {&kDcShort, CMeasure::kAverage, "Vavg = -740 uV"},             // -37 x 20 uV
    {&kDcShort, CMeasure::kRMS, "Vrms = 740 uV"},                  // |-37| x 20 uV
    {&kDcShort, CMeasure::kPeakPeak, "Vpp = 0.00 V"},              // flat
    {&kDcShort, CMeasure::kPeriod, "Period = *****"},              // no edge, no period
    {&kDcShort, CMeasure::kCycleMean, "Vcavg = 0.00 V"},           // no period to average over
    {&kDcLong, CMeasure::kTop, "Vtop = 74.0 V"},                   // 37 x 2 V
    {&kDcLong, CMeasure::kMiddle, "Vmid = 74.0 V"},                // 37 x 2 V
    {&kDcLong, CMeasure::kAverage, "Vavg = 74.0 V"},               // 37 x 2 V
    {&kDcLong, CMeasure::kRMS, "Vrms = 74.0 V"},                   // 37 x 2 V
    {&kDcLong, CMeasure::kAmplitude, "Vamp = 0.00 V"},             // flat
    {&kDcLong, CMeasure::kFrequency, "Freq = *****"},              // no period
    {&kDcLong, CMeasure::kNegativeDuty, "-Duty = *****"},          // no period
};
// clang-format on

}  // namespace measure_answers

TEST(MeasureAnswers, KnownRecordsShowTheirKnownTexts) {
  using namespace measure_answers;
  auto p = MakeProduct();
  CMeasure& m = *p->GetMeasure();
  m.SetAll(true);
  CChannel* channel = p->GetChannel(0);
  for (const Answer& a : kAnswers) {
    const KnownRecord& r = *a.record;
    SCOPED_TRACE(std::string(r.name) + ", item " + std::to_string(a.item));
    const int volts = channel->FindVoltIndex(r.mvPerDiv);
    ASSERT_GE(volts, 0);
    channel->SetVoltIndex(volts);
    channel->SetProbe(r.probe);
    ASSERT_DOUBLE_EQ(channel->GetVoltsPerDiv(volts), r.mvPerDiv * (r.probe == 0 ? 1.0 : 10.0));
    Samples samples = r.samples();
    const int64_t count = static_cast<int64_t>(samples.size());
    Install(*p, 0, Record(p->GetHorizontal(), std::move(samples), r.rate));
    // Every sample is shown as it is: the measurement sees the whole record.
    const CDataDSO* shown = channel->GetSampleRecord();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->GetDisplayCount(0), count);
    EXPECT_EQ(m.GetItemText(0, a.item), a.text);
  }
}
