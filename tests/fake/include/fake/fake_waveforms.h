// The fake instrument's waveform packets: "PRIVate:WAVeform:DATA:DISP?" (a
// 128-byte header packet, then data packets with 29-byte headers, channel
// after channel) and "PRIVate:WAVeform:DATA:ALL?" (one full-header packet
// per query, a block per channel present), from per-channel sample bytes
// that tests know. Misbehaviour on request, applied to one packet of the
// next transfer.
//
//   FakeInstrument fake;  fake.ListenTcp("127.0.41.1");
//   FakeWaveforms waves(fake);            // installs both handlers
//   FakeWaveConfig cfg;  cfg.present = {1, 1, 0, 0, 0, 0, 0, 0};
//   waves.SetConfig(cfg);
//   fake.Start();
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake/fake_instrument.h"

namespace brisolt::fake {

struct FakeWaveConfig {
  std::array<int, 8> present{1, 1, 1, 1, 0, 0, 0, 0};  // CH1-CH4, L1-L4
  int64_t screenSamples = 500;                         // samples per channel of the screen transfer
  int64_t memorySamples = 4000;                        // samples per channel of the full memory
  int64_t screenPacketBytes = 1000;                    // data bytes per screen data packet
  int64_t memoryBlock = 1000;                          // samples per channel per memory packet
  std::array<int16_t, 4> zeroOffset{};
  std::array<std::string, 4> voltsPerDiv{"1.00000", "1.00000", "1.00000", "1.00000"};  // 7 characters
  std::string sampleRate = "1.000e+08";                                                // 9 characters
  std::string decimation = "1";                                                        // 6 characters
  int64_t timePerDivision = 1000000;                                                   // ps
  int64_t centreTime = 0;                                                              // ps
  std::array<int8_t, 9> triggerSnapshot{};
  uint8_t format = 2;
  char runState = '1';
  // Wire bytes per channel (the signed byte of the full memory, the
  // unsigned screen byte); empty: the synthetic signal of that channel.
  std::array<std::vector<uint8_t>, 8> screenBytes;
  std::array<std::vector<uint8_t>, 8> memoryBytes;
  // The full memory's wire bytes made on demand, for a channel without
  // memoryBytes: `count` bytes of channel `channel` (0-7) from sample
  // `first` on into `out`. A deep memory (up to 64M samples) is so sent one
  // packet at a time, never held whole. Empty: the synthetic signal.
  std::function<void(int channel, int64_t first, int64_t count, uint8_t* out)> memorySource;
};

// The synthetic signals: CH1 a sine of amplitude 100 and period 100 samples,
// CH2 a square of +-50 with period 64, CH3 a ramp (index mod 200 - 100), CH4
// a constant -20; pod k counts (index + k) mod 256. Values as stored by the
// client (before any zero offset).
int16_t SyntheticAnalog(int channel, int64_t index);
uint8_t SyntheticLogic(int pod, int64_t index);

enum class WaveFault {
  None,
  Drop,      // the connection drops instead of this packet
  Truncate,  // a 60-byte packet (complete on the wire, shorter than a header)
  Stale,     // a screen data packet before the header packet (screen only)
  LieSize,   // the size field claims 4000 bytes more than are sent
  Stall,     // the packet comes after stallMs
  Repeat,    // the previous packet of that transfer again, in place of this one,
             // which the next query then brings (from the second packet on)
  NoMark,    // a reply without "#9"
};

class FakeWaveforms {
 public:
  explicit FakeWaveforms(FakeInstrument& fake);
  void SetConfig(const FakeWaveConfig& config);
  FakeWaveConfig Config() const;
  // Each new transfer takes its configuration from `acquire` (true: the
  // full-memory transfer) in place of the fixed one: a new acquisition per
  // transfer. An empty function goes back to the fixed configuration.
  void SetAcquisition(std::function<FakeWaveConfig(bool memory)> acquire);
  // The fault hits packet `packet` (0 = first) of the next transfer, once.
  void SetFault(WaveFault fault, int packet = 0, int stallMs = 1500);
  // A flaky instrument: every `n`-th waveform query (both kinds counted
  // together) is answered with the previous packet sent for that kind of
  // query, and the next query brings the packet that was due. 0: never. A
  // kind that sent nothing yet is answered as due.
  void SetRepeatEvery(int n);
  // The complete wire bytes of one whole transfer (each packet followed by
  // its line end), as the handlers send them without faults.
  std::vector<std::string> ScreenPackets() const;
  std::vector<std::string> MemoryPackets() const;
  // One packet of the full-memory transfer without building the others
  // (each followed by its line end); "" past the last.
  size_t MemoryPacketCount() const;
  std::string MemoryPacket(size_t index) const;

  static std::string HeaderPacket(const FakeWaveConfig& c, int64_t packetSize, int64_t target, int64_t already);

 private:
  std::optional<FakeReply> Serve(bool memory);
  std::vector<std::string> BuildScreen(const FakeWaveConfig& c) const;
  static size_t MemoryCount(const FakeWaveConfig& c);
  static std::string BuildMemoryPacket(const FakeWaveConfig& c, size_t index);
  std::string Packet(bool memory, size_t index) const;
  size_t PacketCount(bool memory) const;

  mutable std::mutex mutex_;
  FakeWaveConfig config_;
  FakeWaveConfig memoryConfig_;  // of the full-memory transfer under way
  std::function<FakeWaveConfig(bool memory)> acquire_;
  std::vector<std::string> screen_;
  size_t screenNext_ = 0, memoryNext_ = 0;
  bool screenActive_ = false, memoryActive_ = false;
  WaveFault fault_ = WaveFault::None;
  int faultPacket_ = 0;
  int stallMs_ = 1500;
  bool faultArmed_ = false;
  int packetInTransfer_ = 0;
  std::string lastScreen_, lastMemory_;
  int repeatEvery_ = 0;
  int64_t queries_ = 0;
};

}  // namespace brisolt::fake
