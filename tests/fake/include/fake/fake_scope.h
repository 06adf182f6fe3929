// The fake instrument as a whole oscilloscope: the settings of FakeSetup,
// signals in volts on every channel, and acquisitions made from them the way
// the instrument makes them.
//
//   FakeInstrument fake;  fake.ListenTcp("127.0.46.1");
//   FakeScope scope(fake);                  // default signals
//   scope.SetSignal(1, {SignalKind::Square, 2000.0, 0.5});
//   fake.Start();
//
// Screen records ("PRIVate:WAVeform:DATA:DISP?") hold 250 samples per
// division over the ten divisions (2500 samples), at the rate that gives,
// capped at 1 GSa/s (the record is then shorter); the record ends at the
// right edge of the screen. Full-memory records ("PRIVate:WAVeform:DATA:ALL?")
// hold the memory depth per channel (16 framing samples at each end), centred
// on the horizontal position, at depth / (10 divisions) per division, capped
// at 1 GSa/s. The depth is a whole number of samples in 100..64M; the memory
// holds 64M samples, so with two channels present a record holds at most
// 32M, with three or four 16M (the client's depth dialog offers 32K..64M,
// 16K..32M and 8K..16M). A record deeper than 64000 samples is made packet
// by packet as it is sent (FakeWaveConfig::memorySource), never held whole. Sample codes are 25 per division of the
// channel's volts/div (probe included) plus its position, clipped to the byte; the position is the header's zero
// offset. Coupling AC removes the signal's mean, GND gives 0 V; invert negates. Every acquisition is placed so that the
// current trigger mode's source crosses its level with its slope at time 0; a source that never crosses it runs free
// (sweep AUTO) or keeps the last acquisition (NORMal). While running each transfer is a new acquisition (new noise);
// while stopped the last one is kept, and the full memory holds it as it was captured (settings changed since then
// change the screen data only). "TRIGger:SWEep SINGle" takes one and
// stops. The logic pods, once switched on, show a counter that advances
// every 100 us: pod k carries its bits k .. k + 7 (line 0 of L1 toggles
// every 100 us, line 0 of L4 every 800 us).
//
// "AUToscale" chooses, for every channel with a signal, the smallest
// volts/div that holds its peak-to-peak in five divisions and the position
// that centres it (channels without a signal are switched off); the
// timebase that shows at least two periods of the first channel with a
// periodic signal, and an edge trigger on it at its middle, rising. The
// next setup reply reports it.
//
// The waveform editor's download ("TRACe<n>:DATA:DAC16 CHANnel<g>,#508192"
// + 8192 bytes, twice: samples 0..4095, then 4096..8191) is checked and
// kept per slot (1..4); with a folder set, each complete waveform is also
// written there as "arb<n>.bin" (8192 little-endian int16).
//
// Lines it does not know, and values it refuses, go to the report hook
// (the program prints them on standard error).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake/fake_instrument.h"
#include "fake/fake_setup.h"
#include "fake/fake_waveforms.h"

namespace brisolt::fake {

enum class SignalKind { Off, Sine, Square, Triangle, Dc, Noise };

// One channel's input, in volts at the channel's input (the probe factor
// multiplies what the instrument reports). Sine, square and triangle swing
// offset +- amplitude; DC is amplitude + offset; Noise is offset plus
// Gaussian noise of standard deviation amplitude. `noise` adds Gaussian
// noise of that standard deviation to any kind.
struct SignalSpec {
  SignalKind kind = SignalKind::Off;
  double frequency = 1000.0;  // Hz
  double amplitude = 1.0;     // V
  double offset = 0.0;        // V
  double noise = 0.0;         // V
};

// "KIND[,FREQUENCY[,AMPLITUDE[,OFFSET[,NOISE]]]]" with KIND one of sine,
// square, triangle, dc, noise, off; numbers in hertz and volts ("1e3",
// "0.5"). Unset numbers keep `base`'s. False with a reason in `error`.
bool ParseSignal(const std::string& text, const SignalSpec& base, SignalSpec* out, std::string* error);
std::string SignalText(const SignalSpec& s);

// A received line for a log: a block's data shown as "<N bytes>", other
// bytes outside printable ASCII as "\xNN".
std::string SummariseLine(const std::string& line);

// CH1 a 1 kHz sine of 1 V; CH2 a 1 kHz square of 0.5 V about +2.5 V; CH3 a
// 250 Hz triangle of 0.5 V about -2 V; CH4 -3.2 V DC. At the instrument's
// default 1 V/div and 1 ms/div the four lie apart on the screen.
std::array<SignalSpec, 4> DefaultSignals();

class FakeScope {
 public:
  static constexpr double kMaxSampleRate = 1e9;       // samples per second
  static constexpr int64_t kPointsPerDivision = 250;  // screen record
  static constexpr int64_t kDivisions = 10;
  static constexpr int64_t kPacketDataBytes = 8000;  // well inside the client's 10240-byte reply
  static constexpr int kArbSamples = 8192;

  explicit FakeScope(FakeInstrument& fake, const std::array<SignalSpec, 4>& inputs = DefaultSignals());
  ~FakeScope();
  FakeScope(const FakeScope&) = delete;
  FakeScope& operator=(const FakeScope&) = delete;

  FakeSetup& Setup() { return *setup_; }
  std::shared_ptr<FakeSetup> SharedSetup() { return setup_; }
  FakeWaveforms& Waveforms() { return waves_; }

  void SetSignal(int channel, const SignalSpec& s);
  SignalSpec Signal(int channel) const;
  // Seed of the noise (the same seed gives the same noise).
  void SetSeed(uint64_t seed);

  // Lines not understood, refused values, bad download blocks.
  void SetReportHook(std::function<void(const std::string&)> hook);

  // The waveform of a download slot (1..4) once both halves arrived.
  std::optional<std::vector<int16_t>> Arb(int slot) const;
  int ArbChannel(int slot) const;  // generator channel (1..3) of that download, 0 before
  // Writes each complete download to `folder`/arb<n>.bin from now on ("" stops).
  void SetArbFolder(const std::string& folder);

  // Acquisitions taken so far.
  int64_t Acquisitions() const;

  // The transfer configurations of a new acquisition (what the next
  // transfer of that kind sends); `take` false: of the current one.
  FakeWaveConfig ScreenConfig(bool take = false);
  FakeWaveConfig MemoryConfig(bool take = false);

 private:
  struct Impl;
  std::shared_ptr<FakeSetup> setup_;
  FakeWaveforms waves_;
  std::shared_ptr<Impl> impl_;
};

}  // namespace brisolt::fake
