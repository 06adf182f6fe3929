/*
 * Keeps each channel's generator settings (output, waveform index, frequency, amplitude, offset)
 * in separate atomics, so each field can be read and written from any thread without a lock.
 * Getters return 0 or the default values for an invalid channel. Setters refuse an invalid
 * channel, a non-finite number or an out-of-range waveform and return false. The ...For setters
 * first resolve a channel that may carry kCurrentChannelFlag to the stored current channel, then
 * return the channel actually set, or -1.
 */
#include "scope/model/core/dds.h"

#include <cmath>

#include "platform/trace/trace.h"

namespace {
constexpr double kDefaultFrequency = 1000.0;
constexpr double kDefaultAmplitude = 1.0;
constexpr double kDefaultOffset = 0.0;
}  // namespace

// Every channel starts off, on waveform 0, with the same defaults the getters return for an
// invalid channel.
CDDS::CDDS() {
  for (int i = 0; i < kChannels; ++i) {
    m_nOutput[i].store(0);
    m_nWaveform[i].store(0);
    m_dFrequency[i].store(kDefaultFrequency);
    m_dAmplitude[i].store(kDefaultAmplitude);
    m_dOffset[i].store(kDefaultOffset);
  }
}

bool CDDS::SetCurrentChannel(int channel) {
  if (!Valid(channel)) {
    plat::DebugTrace("DDS: current channel out of range\n");
    return false;
  }
  m_nCurrentChannel.store(static_cast<int16_t>(channel));
  return true;
}

// Clamped to [-1, kChannels] rather than refused: -5 stores -1.
void CDDS::SetChannelCount(int count) {
  if (count < -1) count = -1;
  if (count > kChannels) count = kChannels;
  m_nChannelCount.store(static_cast<int16_t>(count));
}

// With the flag set, the other bits are ignored and the stored current channel is used; either way
// the result goes through Valid, so an invalid one gives -1.
int CDDS::ResolveChannel(int channel) const {
  int c = (channel & kCurrentChannelFlag) != 0 ? m_nCurrentChannel.load() : channel;
  return Valid(c) ? c : -1;
}

int32_t CDDS::GetOutput(int channel) const { return Valid(channel) ? m_nOutput[channel].load() : 0; }
bool CDDS::SetOutput(int channel, int32_t on) {
  if (!Valid(channel)) return false;
  m_nOutput[channel].store(on);
  return true;
}

int32_t CDDS::GetWaveform(int channel) const { return Valid(channel) ? m_nWaveform[channel].load() : 0; }
bool CDDS::SetWaveform(int channel, int32_t waveform) {
  if (!Valid(channel) || waveform < 0 || waveform >= kWaveformCount) {
    plat::DebugTrace("DDS: waveform index out of range\n");
    return false;
  }
  m_nWaveform[channel].store(waveform);
  return true;
}

double CDDS::GetFrequency(int channel) const {
  return Valid(channel) ? m_dFrequency[channel].load() : kDefaultFrequency;
}
bool CDDS::SetFrequency(int channel, double hertz) {
  if (!Valid(channel) || !std::isfinite(hertz)) return false;
  m_dFrequency[channel].store(hertz);
  return true;
}

double CDDS::GetAmplitude(int channel) const {
  return Valid(channel) ? m_dAmplitude[channel].load() : kDefaultAmplitude;
}
bool CDDS::SetAmplitude(int channel, double volts) {
  if (!Valid(channel) || !std::isfinite(volts)) return false;
  m_dAmplitude[channel].store(volts);
  return true;
}

double CDDS::GetOffset(int channel) const { return Valid(channel) ? m_dOffset[channel].load() : kDefaultOffset; }
bool CDDS::SetOffset(int channel, double volts) {
  if (!Valid(channel) || !std::isfinite(volts)) return false;
  m_dOffset[channel].store(volts);
  return true;
}

// The && short-circuits, so an unresolvable channel never reaches the setter; a rejected value
// also returns -1, and the caller cannot tell the two apart.
int CDDS::SetFrequencyFor(double hertz, int channel) {
  int c = ResolveChannel(channel);
  return c >= 0 && SetFrequency(c, hertz) ? c : -1;
}
int CDDS::SetAmplitudeFor(double volts, int channel) {
  int c = ResolveChannel(channel);
  return c >= 0 && SetAmplitude(c, volts) ? c : -1;
}
int CDDS::SetOffsetFor(double volts, int channel) {
  int c = ResolveChannel(channel);
  return c >= 0 && SetOffset(c, volts) ? c : -1;
}
