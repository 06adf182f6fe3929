// CDDS: the settings of the instrument's built-in signal generator.
//
// Three generator channels, each with an output switch, a waveform, a
// frequency (Hz), an amplitude (V) and an offset (V); plus the channel that
// the generator page currently edits and the number of generator channels the
// instrument reported.
//
// The user-interface thread (generator page) and the device-communication
// thread (message handlers, readback) write these fields without a common
// lock, so every field is an atomic scalar. Values that arrive from the
// instrument are checked here: an index outside its table or a number that is
// not finite is refused and the old value stays.
#pragma once

#include <atomic>
#include <cstdint>

class CDDS {
 public:
  static constexpr int kChannels = 3;
  // A channel argument with this bit set stands for the current channel.
  static constexpr int kCurrentChannelFlag = 0x8000;
  // Waveform indexes: 0 Sine, 1 Square, 2 Ramp, 3 Exp, 4 Noise, 5 DC, 6-9 Arb1-Arb4.
  static constexpr int kWaveformCount = 10;

  CDDS();
  CDDS(const CDDS&) = delete;
  CDDS& operator=(const CDDS&) = delete;

  // The channel (0-2) that the generator page edits.
  int16_t GetCurrentChannel() const { return m_nCurrentChannel.load(); }
  bool SetCurrentChannel(int channel);

  // Generator channels the instrument reported: -1 when that readback failed,
  // 0 before it; larger reports are limited to kChannels.
  int16_t GetChannelCount() const { return m_nChannelCount.load(); }
  void SetChannelCount(int count);

  // The channel an argument names: the current channel when the flag bit is
  // set, else the argument itself; -1 when that is not a generator channel.
  int ResolveChannel(int channel) const;

  // Per-channel values. Getters give the start value for a channel outside
  // 0-2; setters refuse it (false).
  int32_t GetOutput(int channel) const;
  bool SetOutput(int channel, int32_t on);
  int32_t GetWaveform(int channel) const;
  bool SetWaveform(int channel, int32_t waveform);
  double GetFrequency(int channel) const;
  bool SetFrequency(int channel, double hertz);
  double GetAmplitude(int channel) const;
  bool SetAmplitude(int channel, double volts);
  double GetOffset(int channel) const;
  bool SetOffset(int channel, double volts);

  // The product's setters: the channel argument may carry the flag bit.
  // Return the channel written, or -1 (nothing written) for a channel that
  // does not exist or a value that is not finite.
  int SetFrequencyFor(double hertz, int channel);
  int SetAmplitudeFor(double volts, int channel);
  int SetOffsetFor(double volts, int channel);

 private:
  static bool Valid(int channel) { return channel >= 0 && channel < kChannels; }

  std::atomic<int16_t> m_nCurrentChannel{0};
  std::atomic<int16_t> m_nChannelCount{0};
  std::atomic<int32_t> m_nOutput[kChannels];
  std::atomic<int32_t> m_nWaveform[kChannels];
  std::atomic<double> m_dFrequency[kChannels];
  std::atomic<double> m_dAmplitude[kChannels];
  std::atomic<double> m_dOffset[kChannels];
};
