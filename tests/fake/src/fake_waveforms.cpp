/*
 * Produces the byte packets a fake instrument returns for two waveform queries, a screen read and
 * a memory read, from a FakeWaveConfig that lists up to eight present channels (0 to 3 analog, 4
 * to 7 logic pods). Screen packets are built whole and cached in screen_, while memory packets are
 * built on demand, one per index, from memoryConfig_. Serve walks each transfer one packet per
 * query under mutex_, keeping a next index and an active flag for each kind; the first query of a
 * transfer may take a new config from the acquire callback. One armed fault can replace, delay or
 * insert a packet at a chosen position, and repeatEvery_ replays the last packet on every Nth
 * query.
 */
#include "fake/fake_waveforms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace brisolt::fake {
namespace {

// Zero-padded to nine characters, e.g. 128 gives "000000128"; a wider value keeps only its first
// nine characters.
std::string Digits9(int64_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%09lld", static_cast<long long>(v));
  return std::string(b, 9);
}

// Writes exactly width characters starting at at, padded with spaces or cut short; the caller
// keeps at + width within p.
void PutText(std::string& p, size_t at, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) p[at + i] = i < text.size() ? text[i] : ' ';
}

// Least significant byte first: 0x0102 over two bytes writes 0x02 then 0x01.
void PutLittle(std::string& p, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Ascending channel order, which is also the order channel data follows inside each packet.
std::vector<int> PresentList(const FakeWaveConfig& c) {
  std::vector<int> out;
  for (int k = 0; k < 8; ++k)
    if (c.present[k]) out.push_back(k);
  return out;
}

// Custom bytes repeat cyclically by index. Analog values get the channel's zero offset; screen
// bytes are then shifted by 128, while memory bytes are two's complement, so a value of -20
// becomes 108 on screen and 0xEC in memory.
uint8_t WireByte(const FakeWaveConfig& c, int channel, int64_t index, bool screen) {
  const auto& custom = screen ? c.screenBytes[channel] : c.memoryBytes[channel];
  if (!custom.empty()) return custom[static_cast<size_t>(index) % custom.size()];
  if (channel >= 4) return SyntheticLogic(channel - 4, index);
  int v = SyntheticAnalog(channel, index) + c.zeroOffset[channel];
  return screen ? static_cast<uint8_t>(v + 128) : static_cast<uint8_t>(static_cast<int8_t>(v));
}

}  // namespace

// Channel 0 is a sine of amplitude 100 over 100 samples (index 25 gives 100), channel 1 a square
// of plus and minus 50 over 64 samples, channel 2 a ramp from -100 to 99 over 200 samples, and any
// other channel a constant -20.
int16_t SyntheticAnalog(int channel, int64_t index) {
  switch (channel) {
    case 0:
      return static_cast<int16_t>(
          std::lround(100.0 * std::sin(6.283185307179586 * static_cast<double>(index % 100) / 100.0)));
    case 1:
      return (index % 64) < 32 ? 50 : -50;
    case 2:
      return static_cast<int16_t>(index % 200 - 100);
    default:
      return -20;
  }
}

// Counts up one per sample and wraps at 256, each pod shifted by its number: pod 1 at index 255
// gives 0.
uint8_t SyntheticLogic(int pod, int64_t index) { return static_cast<uint8_t>((index + pod) % 256); }

// Fills a fixed 128-byte header: "#9", three nine-digit fields (packet size, target, already
// sent), then settings at fixed offsets; bytes 102 to 117 stay zero.
std::string FakeWaveforms::HeaderPacket(const FakeWaveConfig& c, int64_t packetSize, int64_t target, int64_t already) {
  std::string p(128, '\0');
  p[0] = '#';
  p[1] = '9';
  PutText(p, 2, Digits9(packetSize), 9);
  PutText(p, 11, Digits9(target), 9);
  PutText(p, 20, Digits9(already), 9);
  p[29] = c.runState;
  p[30] = '0';
  PutLittle(p, 31, static_cast<uint64_t>(c.timePerDivision), 8);
  for (int k = 0; k < 4; ++k) {
    PutLittle(p, 39 + 2 * k, static_cast<uint16_t>(c.zeroOffset[k]), 2);
    PutText(p, 47 + 7 * k, c.voltsPerDiv[k], 7);
    // Each byte packs a channel pair, bit 1 for the even channel and bit 0 for the odd one:
    // present[0] alone gives 2.
    p[75 + k] = static_cast<char>((c.present[2 * k] ? 2 : 0) | (c.present[2 * k + 1] ? 1 : 0));
  }
  PutText(p, 79, c.sampleRate, 9);
  PutText(p, 88, c.decimation, 6);
  PutLittle(p, 94, static_cast<uint64_t>(c.centreTime), 8);
  for (int k = 0; k < 9; ++k) p[118 + k] = static_cast<char>(c.triggerSnapshot[k]);
  p[127] = static_cast<char>(c.format);
  return p;
}

// A header-only packet comes first, then data packets of at most screenPacketBytes samples, each
// with a 29-byte prefix, counts offset by 99 and channels laid end to end. With 1000 samples, two
// channels and 600 per packet, total is 2000 and the packet at 600 holds samples 600 to 999 of the
// first channel and 0 to 199 of the second.
std::vector<std::string> FakeWaveforms::BuildScreen(const FakeWaveConfig& c) const {
  std::vector<std::string> out;
  const auto list = PresentList(c);
  const int64_t total = c.screenSamples * static_cast<int64_t>(list.size());
  out.push_back(HeaderPacket(c, 128, total + 99, 0) + "\n");
  // A zero or negative packet size is treated as 1, so the loop always advances.
  const int64_t step = std::max<int64_t>(c.screenPacketBytes, 1);
  for (int64_t already = 0; already < total; already += step) {
    const int64_t n = std::min(step, total - already);
    std::string p = "#9" + Digits9(29 + n) + Digits9(total + 99) + Digits9(already + 99);
    for (int64_t j = 0; j < n; ++j) {
      const int64_t g = already + j;
      p.push_back(static_cast<char>(WireByte(c, list[g / c.screenSamples], g % c.screenSamples, true)));
    }
    out.push_back(p + "\n");
  }
  return out;
}

// Rounds up: 2500 samples in blocks of 1000 give 3 packets, and no samples still gives one
// header-only packet.
size_t FakeWaveforms::MemoryCount(const FakeWaveConfig& c) {
  const int64_t step = std::max<int64_t>(c.memoryBlock, 1);
  return c.memorySamples > 0 ? static_cast<size_t>((c.memorySamples + step - 1) / step) : 1;
}

// An out-of-range index gives an empty string. For 2500 samples in blocks of 1000, index 2 has
// sent 2000 and a block of 500, so the size field is 128 plus 500 per channel.
std::string FakeWaveforms::BuildMemoryPacket(const FakeWaveConfig& c, size_t index) {
  if (index >= MemoryCount(c)) return {};
  const auto list = PresentList(c);
  const int64_t ch = static_cast<int64_t>(list.size());
  const int64_t step = std::max<int64_t>(c.memoryBlock, 1);
  const int64_t sent = static_cast<int64_t>(index) * step;
  const int64_t block = std::min(step, c.memorySamples - sent);
  std::string p = HeaderPacket(c, 128 + block * ch, c.memorySamples * ch, sent * ch);
  if (block > 0) {
    // One buffer serves all channels, so memorySource has to fill all block bytes or the previous
    // channel's bytes remain.
    std::vector<uint8_t> bytes(static_cast<size_t>(block));
    for (int k : list) {
      // memorySource is used only for channels without custom memory bytes, and only when it is
      // set.
      if (c.memoryBytes[static_cast<size_t>(k)].empty() && c.memorySource) {
        c.memorySource(k, sent, block, bytes.data());
      } else {
        for (int64_t j = 0; j < block; ++j) bytes[static_cast<size_t>(j)] = WireByte(c, k, sent + j, false);
      }
      p.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
  }
  return p + "\n";
}

// The config is set before the handlers are registered, so the screen packets exist from the first
// query.
FakeWaveforms::FakeWaveforms(FakeInstrument& fake) {
  SetConfig(FakeWaveConfig{});
  fake.On("PRIVate:WAVeform:DATA:DISP?", [this](const std::string&) { return Serve(false); });
  fake.On("PRIVate:WAVeform:DATA:ALL?", [this](const std::string&) { return Serve(true); });
}

// The screen packets are built before taking the lock, since BuildScreen reads only its argument.
// Both transfers restart with the next query, while the fault and repeat settings stay.
void FakeWaveforms::SetConfig(const FakeWaveConfig& config) {
  auto screen = BuildScreen(config);
  std::lock_guard<std::mutex> lock(mutex_);
  config_ = config;
  memoryConfig_ = config;
  screen_ = std::move(screen);
  screenNext_ = memoryNext_ = 0;
  screenActive_ = memoryActive_ = false;
}

FakeWaveConfig FakeWaveforms::Config() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return config_;
}

// The packet number counts from the start of a transfer; the fault fires once and then disarms.
void FakeWaveforms::SetFault(WaveFault fault, int packet, int stallMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = fault;
  faultPacket_ = packet;
  stallMs_ = stallMs;
  faultArmed_ = fault != WaveFault::None;
  packetInTransfer_ = 0;
}

// Negative n is stored as 0, which turns replays off; with n = 3 the 3rd, 6th and 9th queries
// replay.
void FakeWaveforms::SetRepeatEvery(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  repeatEvery_ = std::max(n, 0);
  queries_ = 0;
}

// The callback runs on the first query of each transfer, and its config replaces the current one
// for that kind.
void FakeWaveforms::SetAcquisition(std::function<FakeWaveConfig(bool memory)> acquire) {
  std::lock_guard<std::mutex> lock(mutex_);
  acquire_ = std::move(acquire);
}

std::vector<std::string> FakeWaveforms::ScreenPackets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return screen_;
}

std::vector<std::string> FakeWaveforms::MemoryPackets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (size_t i = 0; i < MemoryCount(memoryConfig_); ++i) out.push_back(BuildMemoryPacket(memoryConfig_, i));
  return out;
}

size_t FakeWaveforms::MemoryPacketCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return MemoryCount(memoryConfig_);
}

std::string FakeWaveforms::MemoryPacket(size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return BuildMemoryPacket(memoryConfig_, index);
}

// Takes no lock, so the caller must hold mutex_, as Serve does.
size_t FakeWaveforms::PacketCount(bool memory) const { return memory ? MemoryCount(memoryConfig_) : screen_.size(); }

// Screen indexes are not range-checked here; an out-of-range memory index gives an empty string.
std::string FakeWaveforms::Packet(bool memory, size_t index) const {
  return memory ? BuildMemoryPacket(memoryConfig_, index) : screen_[index];
}

std::optional<FakeReply> FakeWaveforms::Serve(bool memory) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& next = memory ? memoryNext_ : screenNext_;
  auto& active = memory ? memoryActive_ : screenActive_;
  std::string& last = memory ? lastMemory_ : lastScreen_;
  // A single count covers both kinds of query.
  ++queries_;
  // The replay comes before any transfer state changes, so next and the packet position stay as
  // they were.
  if (repeatEvery_ > 0 && queries_ % repeatEvery_ == 0 && !last.empty()) {
    FakeReply again;
    again.bytes = last;
    return again;
  }
  // packetInTransfer_ is shared by both kinds, so a new transfer of either kind restarts the fault
  // position.
  if (!active) {
    active = true;
    next = 0;
    packetInTransfer_ = 0;
    if (acquire_) {
      config_ = acquire_(memory);
      if (memory)
        memoryConfig_ = config_;
      else
        screen_ = BuildScreen(config_);
    }
  }
  FakeReply reply;
  // This reply's position in the transfer, compared against faultPacket_.
  const int index = packetInTransfer_++;
  if (faultArmed_ && index == faultPacket_) {
    faultArmed_ = false;
    bool endsTransfer = true;
    switch (fault_) {
      case WaveFault::Drop:
        reply.closeInstead = true;
        break;
      case WaveFault::Truncate:
        // A 61-byte reply whose size field reads 60, with 49 '0' characters as its body.
        reply.bytes = "#9" + Digits9(60) + std::string(49, '0') + "\n";
        break;
      case WaveFault::Stale: {
        // An extra 200-byte packet; next is not advanced and the position is taken back, so the
        // next query gets the due packet.
        std::string p = "#9" + Digits9(29 + 200) + Digits9(99 + 200) + Digits9(99) + std::string(200, '\x7F');
        reply.bytes = p + "\n";
        endsTransfer = false;  // the transfer goes on as if nothing happened
        --packetInTransfer_;
        break;
      }
      case WaveFault::LieSize: {
        // The due packet with its size field raised by 4000; the minus one leaves out the trailing
        // newline, and min keeps next within the packet list.
        std::string p = Packet(memory, std::min(next, PacketCount(memory) - 1));
        std::string size = Digits9(static_cast<int64_t>(p.size() - 1) + 4000);
        p.replace(2, 9, size);
        reply.bytes = p;
        break;
      }
      case WaveFault::Stall:
        // The due packet with a delay added; like the other ending faults, it leaves next
        // unchanged.
        reply.bytes = Packet(memory, std::min(next, PacketCount(memory) - 1));
        reply.delayMs = stallMs_;
        break;
      case WaveFault::Repeat:
        if (last.empty()) {
          endsTransfer = false;  // nothing to repeat: the due packet
          break;
        }
        // Replays the last normal packet without advancing next, so the due packet follows on the
        // next query.
        reply.bytes = last;
        endsTransfer = false;  // the transfer goes on with the due packet
        --packetInTransfer_;
        break;
      case WaveFault::NoMark:
        reply.bytes = "ERROR\n";
        break;
      case WaveFault::None:
        endsTransfer = false;
        break;
    }
    // An ending fault updates neither next nor last, and the next query begins afresh,
    // re-acquiring if a callback is set.
    if (endsTransfer) {
      active = false;  // the next query starts a new transfer
      return reply;
    }
    if (!reply.bytes.empty()) return reply;
  }
  reply.bytes = Packet(memory, next);
  // last is updated only here, so replays never repeat a fault reply.
  last = reply.bytes;
  // After the final packet the transfer closes, so the next query starts a new one.
  if (++next >= PacketCount(memory)) active = false;
  return reply;
}

}  // namespace brisolt::fake
