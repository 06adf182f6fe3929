// The waveform block transfer: "#9" packets of the screen data or of the
// full memory into one sample buffer per channel, then one record per
// channel carried, handed to the data thread.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scope/channel.h"
#include "scope/data_dso.h"
#include "scope/frame_link.h"
#include "scope/horizontal.h"
#include "scope/link/device.h"
#include "scope/link/link_clock.h"
#include "scope/link/protocol.h"
#include "scope/message_ids.h"
#include "scope/model_trace.h"
#include "scope/numtext.h"
#include "scope/product_klx300.h"

namespace brisolt::link {

namespace {
// The clock used for the protocol's sleeps. Null means DefaultLinkClock(). It is swapped
// atomically so readers on other threads see either the old clock or the new one.
std::atomic<LinkClock*> g_clock{nullptr};

// Decimal digits without sign; at least one digit, then only blanks or NULs.
bool DigitField(const char* p, int width, int64_t* out) {
  int64_t v = 0;
  int i = 0;
  for (; i < width && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
  if (i == 0) return false;
  for (int k = i; k < width; ++k)
    if (p[k] != ' ' && p[k] != '\0') return false;
  *out = v;
  return true;
}

// A decimal number in a fixed-width text field; 0 when it holds none.
double NumberField(const char* p, int width) {
  // Cuts at the first NUL, skips leading blanks and parses the leading number. Example: " 2.00"
  // followed by NULs gives 2.0. A blank, unparsable or non-finite field gives 0.
  std::string text(p, static_cast<size_t>(width));
  text = text.substr(0, text.find('\0'));
  size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return 0.0;
  double v = 0.0;
  if (numtext::ParseDoublePrefix(std::string_view(text).substr(start), &v) == 0 || !std::isfinite(v)) return 0.0;
  return v;
}

// Byte 0 is the least significant; the loop starts at byte 7 and shifts each lower byte in.
int64_t LittleInt64(const char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return static_cast<int64_t>(v);
}

// Byte 0 is low, byte 1 high. Example: bytes 0x38, 0xFF give 0xFF38, which is -200.
int16_t LittleInt16(const char* p) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned char>(p[0]) |
                                                    (static_cast<unsigned char>(p[1]) << 8)));
}

// The text traced when a "#9" reply is shorter than a full header.
const char kNotReady[] = "数据没有准备好！！！！！！！！！！！！！";

}  // namespace

// Returns the clock it replaces; passing null restores the default.
LinkClock* SetProtocolClock(LinkClock* clock) { return g_clock.exchange(clock); }
LinkClock& ProtocolClock() {
  LinkClock* c = g_clock.load();
  return c ? *c : DefaultLinkClock();
}

// Counts the nonzero flags across all eight slots, both analog and logic.
int PacketHeader::Channels() const {
  int n = 0;
  for (int16_t p : present) n += p ? 1 : 0;
  return n;
}

// Needs "#9" followed by three 9-wide digit fields at offsets 2, 11 and 20: packet size, target
// total and amount already sent. A null, short or malformed header gives false.
bool ParseDataPacketHeader(const char* data, size_t length, int64_t* packetSize, int64_t* target,
                           int64_t* alreadySent) {
  if (!data || length < static_cast<size_t>(kDataPacketHeaderSize) || data[0] != '#' || data[1] != '9') return false;
  return DigitField(data + 2, 9, packetSize) && DigitField(data + 11, 9, target) &&
         DigitField(data + 20, 9, alreadySent);
}

// Fills a local header and copies it out only at the end, so *out is untouched when parsing fails.
bool ParsePacketHeader(const char* data, size_t length, PacketHeader* out) {
  if (length < static_cast<size_t>(kPacketHeaderSize)) return false;
  PacketHeader h;
  if (!ParseDataPacketHeader(data, length, &h.packetSize, &h.target, &h.alreadySent)) return false;
  // A non-digit run state reads as 0.
  h.runState = (data[29] >= '0' && data[29] <= '9') ? data[29] - '0' : 0;
  h.timePerDivision = LittleInt64(data + 31);
  // Offsets 39, 47 and 75 hold four 2-byte zero offsets, four 7-wide volts/div fields and four
  // flag bytes. Flag byte k marks slot 2k with bit value 2 and slot 2k+1 with bit value 1. For
  // example, 3 in byte 75 marks slots 0 and 1.
  for (int k = 0; k < 4; ++k) {
    h.zeroOffset[k] = LittleInt16(data + 39 + 2 * k);
    h.voltsPerDivision[k] = NumberField(data + 47 + 7 * k, 7);
    unsigned char flags = static_cast<unsigned char>(data[75 + k]);
    h.present[2 * k] = (flags & 2) ? 1 : 0;
    h.present[2 * k + 1] = (flags & 1) ? 1 : 0;
  }
  h.sampleRate = NumberField(data + 79, 9);
  h.decimation = NumberField(data + 88, 6);
  h.centreTime = LittleInt64(data + 94);
  // The nine trigger bytes at 118 are kept signed and passed on to the record builder.
  for (int k = 0; k < 9; ++k) h.triggerSnapshot[k] = static_cast<int8_t>(data[118 + k]);
  h.format = static_cast<unsigned char>(data[127]);
  *out = h;
  return true;
}

namespace {

using Buffers = std::vector<std::vector<int16_t>>;

// Pulls "#9" packets into the caller's buffers. The header field holds the last header accepted.
// Each reply buffer has one extra byte beyond kReplyBufferSize.
struct Fetcher {
  Fetcher(CDevice& d, Buffers& b, int64_t memoryDepth) : device(d), buffers(b), depth(memoryDepth) {}
  CDevice& device;
  Buffers& buffers;  // one per channel of the list; empty: none yet
  int64_t depth;
  std::vector<char> reply = std::vector<char>(kReplyBufferSize + 1, 0);
  std::vector<char> scratch = std::vector<char>(kReplyBufferSize + 1, 0);
  PacketHeader header;
  int length = 0;

  // True for the two connection types on which ConsumeLineEnd does its extra read.
  bool LineEndedByTransport() const {
    return device.m_connectionType == kConnectLan || device.m_connectionType == kConnectCom;
  }

  // Query and read; false when the reply is no usable packet.
  bool Query(const char* command) {
    // The length is clamped to the buffer before any index uses it. A reply under two bytes or not
    // starting with "#9" gives false at once. A "#9" reply shorter than a header is traced and
    // followed by a 100 ms wait.
    device.Write(command);
    length = 0;
    reply[0] = 0;
    device.Read(reply.data(), &length);  // a failed read leaves the length at 0
    length = std::clamp(length, 0, kReplyBufferSize);
    if (length < 2 || reply[0] != '#' || reply[1] != '9') return false;
    if (length < kPacketHeaderSize) {
      ModelTrace(kNotReady);
      ProtocolClock().SleepMs(100);
      return false;
    }
    return true;
  }

  // Reads the line end the packet came without, into its own buffer so the
  // packet being parsed stays intact.
  void ConsumeLineEnd() {
    if (!LineEndedByTransport() || length <= 0 || reply[length - 1] == '\n') return;
    int extra = 0;
    device.Read(scratch.data(), &extra);
  }

  // Gives 0 for a channel past the list or one with no buffer yet, so Store drops its samples.
  int64_t Capacity(int channel) const {
    return channel < static_cast<int>(buffers.size()) ? static_cast<int64_t>(buffers[channel].size()) : 0;
  }

  // The zero-filled buffers of the channels a header names, made once per
  // read (a channel's buffer becomes its record's sample array).
  void Allocate(const PacketHeader& h) {
    // Only empty buffers are filled, so a later header does not wipe samples already stored.
    for (int k = 0; k < 8 && k < static_cast<int>(buffers.size()); ++k)
      if (h.present[k] && buffers[k].empty()) buffers[k].assign(static_cast<size_t>(depth), 0);
  }
  // Requires channel < buffers.size().
  int16_t* Buffer(int channel) { return buffers[channel].data(); }
  // The channel at position `slot` among the present ones.
  int PresentAt(int slot) const {
    // Example: with slots 0 and 2 present, slot 1 gives 2. A slot past the present count gives 7.
    for (int k = 0, position = 0; k < 8; ++k)
      if (header.present[k] && position++ == slot) return k;
    return 7;
  }

  // The smallest buffer among present channels. With none present, -1 is clamped to 0.
  int64_t SmallestCapacity() const {
    int64_t c = -1;
    for (int k = 0; k < 8; ++k)
      if (header.present[k] && (c < 0 || Capacity(k) < c)) c = Capacity(k);
    return std::max<int64_t>(c, 0);
  }

  // Out-of-range indices are dropped, never written.
  void Store(int channel, int64_t index, int16_t value) {
    if (index >= 0 && index < Capacity(channel)) buffers[channel][static_cast<size_t>(index)] = value;
  }

  // Queries the full memory until the per-channel total reaches the target or fills the smallest
  // buffer. It returns the per-channel count, or 0 or 1 when a packet ends or breaks the fetch.
  // Both of those are below the caller's threshold of 2.
  int Memory() {
    int64_t total = 0;
    for (;;) {
      if (!Query("PRIVate:WAVeform:DATA:ALL?")) return 1;
      PacketHeader h;
      if (!ParsePacketHeader(reply.data(), static_cast<size_t>(length), &h)) return 1;
      if (h.packetSize < kPacketHeaderSize) return 0;
      header = h;
      const int channels = h.Channels();
      if (channels == 0) return 0;
      Allocate(h);
      ConsumeLineEnd();
      // Example: target 4000 with 2 channels gives 2000 per channel. A packet of header + 1000
      // bytes gives a block of 500. alreadySent 1000 gives a start of 500.
      const int64_t targetPer = h.target / channels;
      const int64_t alreadyPer = h.alreadySent / channels;
      const int64_t block = (h.packetSize - kPacketHeaderSize) / channels;
      if (alreadyPer >= targetPer || block == 0) return 0;
      // A packet shorter than it claims, or one that goes back over samples
      // already taken (a repeated packet), ends the fetch.
      if (h.packetSize > length) {
        ModelTrace("Waveform packet shorter than its size");
        return 1;
      }
      if (alreadyPer < total) {
        ModelTrace("Waveform packet repeated");
        return 1;
      }
      // The payload holds one block per present channel in slot order. Analog bytes are read
      // signed minus the zero offset: 0xF6 (-10) with offset 5 stores -15. Logic bytes are stored
      // unchanged.
      int position = 0;
      for (int k = 0; k < 8; ++k) {
        if (!h.present[k]) continue;
        const unsigned char* src =
            reinterpret_cast<const unsigned char*>(reply.data()) + kPacketHeaderSize + position * block;
        ++position;
        if (k < 4) {
          const int64_t count = std::min(block, targetPer);
          for (int64_t j = 0; j < count; ++j)
            Store(k, alreadyPer + j, static_cast<int16_t>(static_cast<int8_t>(src[j]) - h.zeroOffset[k]));
        } else {
          for (int64_t j = 0; j < block; ++j) Store(k, alreadyPer + j, src[j]);
        }
      }
      total += block;
      if (total >= targetPer || total >= SmallestCapacity()) break;
    }
    // The count reported is capped by the smallest buffer.
    return static_cast<int>(std::min(total, SmallestCapacity()));
  }

  // Queries the screen data. A reply of header size, or one byte more, is the full header that
  // sets the target. Other replies are data packets whose payload runs channel after channel, each
  // targetPer bytes long. Up to 16 data packets before any header are skipped; the 17th gives up
  // with 1.
  int Screen() {
    bool headerSeen = false;
    int64_t target = 0, already = 0, targetPer = 0;
    int channels = 0;
    int stale = 0;
    reply[0] = 0;
    do {
      if (!Query("PRIVate:WAVeform:DATA:DISP?")) return 1;
      if (length == kPacketHeaderSize || length == kPacketHeaderSize + 1) {
        ModelTrace("数据头！！！！！！！！！！！！！");
        PacketHeader h;
        if (!ParsePacketHeader(reply.data(), static_cast<size_t>(length), &h)) return 1;
        headerSeen = true;
        header = h;
        // The target is lowered by kScreenTargetBias and floored at 0.
        target = std::max<int64_t>(h.target - kScreenTargetBias, 0);
        already = h.alreadySent;
        ModelTrace(numtext::Printf("pSampleRate=%g  choujian %g  实际 %g\n", h.sampleRate, h.decimation, h.sampleRate));
        channels = h.Channels();
        if (channels == 0) return 0;
        Allocate(h);
        targetPer = target / channels;
        continue;
      }
      if (!headerSeen) {
        ModelTrace("历史数据！！！！！！！！！！！！！");
        if (++stale > 16) return 1;  // the instrument never sends a header
        continue;
      }
      int64_t size = 0, t = 0, a = 0;
      if (!ParseDataPacketHeader(reply.data(), static_cast<size_t>(length), &size, &t, &a)) return 1;
      target = std::max<int64_t>(t - kScreenTargetBias, 0);
      // The packet's start is shifted by the same bias as the target.
      const int64_t at = a - kScreenTargetBias;
      ModelTrace(numtext::Printf(">>>>>>>>>>>>>>>>>>>>>>>>>>>nCurPackSize %lld nAreadyTotalCHLen%lld nTarTotalCHLen %lld "
                                 "nRunState %d\n",
                                 static_cast<long long>(size), static_cast<long long>(at),
                                 static_cast<long long>(target), header.runState));
      if (size < kDataPacketHeaderSize || size > length) {
        ModelTrace("Waveform packet shorter than its size");
        return 1;
      }
      ConsumeLineEnd();
      // A packet starting at or past the target ends the read with 0.
      if (at >= target) return 0;
      if (at < already) {
        ModelTrace("Waveform packet repeated");
        return 1;
      }
      already = at;
      const int64_t dataLength = size - kDataPacketHeaderSize;
      const unsigned char* src = reinterpret_cast<const unsigned char*>(reply.data()) + kDataPacketHeaderSize;
      if (targetPer > 0) {
        // Runs of bytes that belong to one channel.
        for (int64_t j = 0; j < dataLength;) {
          const int64_t g = already + j;
          const int64_t slot = g / targetPer;
          if (slot >= channels) break;
          const int64_t run = std::min(dataLength - j, targetPer - g % targetPer);
          const int k = PresentAt(static_cast<int>(slot));
          int64_t index = g % targetPer;
          // Bytes past the buffer's end are skipped, but j still advances by the whole run.
          const int64_t end = std::min(index + run, Capacity(k));
          int16_t* dst = Buffer(k);
          const unsigned char* from = src + j;
          if (k < 4) {
            // Here analog bytes are unsigned, minus 128 and minus the zero offset. Example: byte
            // 138 with offset 5 stores 5.
            const int bias = 128 + header.zeroOffset[k];
            for (; index < end; ++index) dst[index] = static_cast<int16_t>(*from++ - bias);
          } else {
            for (; index < end; ++index) dst[index] = *from++;
          }
          j += run;
        }
      }
      already += dataLength;
    } while (already < target || !headerSeen);
    // Reports the per-channel target capped by the smallest buffer.
    return static_cast<int>(std::min(targetPer, SmallestCapacity()));
  }
};

}  // namespace
}  // namespace brisolt::link

using brisolt::link::ProtocolClock;
using scope::ScopeMessageId;

namespace {

// Pods are channels 4-7. A present pod gets mask 15 (four lines), an absent one 0. First rows
// stack over the present pods: with pods 0 and 2 present, they start at rows 0 and 4.
void SetLogicPods(CProductKLX300& product) {
  int row = 0;
  for (int k = 0; k < 4; ++k) {
    CChannel* pod = product.GetChannel(4 + k);
    if (!pod) continue;
    uint16_t mask = product.m_channelPresent[4 + k].load() ? 15 : 0;
    pod->SetLineMask(mask);
    if (k == 0) pod->SetFirstRow(0);
    if (mask) {
      pod->SetFirstRow(row);
      row += std::popcount(mask);
    }
  }
}

// The capture scale of a logic record: the header carries none; the records
// take 1 V/div so their values stay defined.
constexpr double kLogicCaptureScale = 1000.0;

// The present flags are cleared first, so a fetch that stops early leaves only what its last
// header set. Each created record takes its channel's buffer by move. The set is posted to the
// data thread with its mask as wParam.
void BuildChannelData(CProductKLX300& product, brisolt::link::Buffers& buffers) {
  for (auto& p : product.m_channelPresent) p.store(0);
  brisolt::link::CDevice* device = product.GetDevice();
  CHorizontal* horizontal = product.GetHorizontal();
  if (!device || !horizontal) return;
  brisolt::link::Fetcher fetch(*device, buffers, std::max(horizontal->GetMemoryDepth(), 0));
  int n = 0;
  // An export or a pending single capture reads the full memory after a 1500 ms wait; otherwise
  // only the screen data is read.
  if (product.m_nExportState.load() == 1 || product.m_nSinglePending.load() == 1) {
    ProtocolClock().SleepMs(1500);
    n = fetch.Memory();
    // Export state becomes 2 only when no single capture was pending; ReadWaveform then saves the
    // text file.
    if (product.m_nSinglePending.load() == 0) product.m_nExportState.store(2);
    product.m_nSinglePending.store(0);
  } else {
    n = fetch.Screen();
  }
  const auto& h = fetch.header;
  // The flags come from the last accepted header, even when too few samples arrived to build
  // records.
  for (int k = 0; k < 8; ++k) product.m_channelPresent[k].store(h.present[k]);
  SetLogicPods(product);
  if (n < 2) return;

  // Example: timePerDivision 1e6 and sampleRate 1e9 give 250e12 / 1e6 / 1e9 = 0.25. A zero or
  // negative input gives 0, which is refused below.
  const double factor =
      h.timePerDivision > 0 && h.sampleRate > 0.0 ? 250e12 / static_cast<double>(h.timePerDivision) / h.sampleRate : 0.0;
  if (!(factor > 0.0) || !std::isfinite(factor)) {
    ModelTrace("Waveform header refused: time per division or sample rate unusable");
    return;
  }
  CDataDSO::Snapshot snapshot = h.triggerSnapshot;
  const int subStep = horizontal->FindTriggerOffset(factor, snapshot.data());
  product.m_nChannelsPresent.store(static_cast<int16_t>(h.Channels()));

  auto set = std::make_unique<WaveformSet>();
  for (int i = 0; i < 8; ++i) {
    if (!h.present[i] || i >= static_cast<int>(buffers.size()) || buffers[i].empty()) continue;
    // Example: 2.0 volts/div gives an analog scale of 2000.
    const double scale = i < 4 ? h.voltsPerDivision[i] * 1000.0 : kLogicCaptureScale;
    auto record = CDataDSO::Create(horizontal, h.format, std::move(buffers[i]), n, h.sampleRate, scale,
                                   h.centreTime, snapshot, factor, subStep);
    buffers[i].clear();
    if (!record) continue;
    // A bit is set only for channels whose record was created.
    set->mask |= 1u << i;
    set->records[i] = std::move(record);
  }
  const uint32_t mask = set->mask;
  scope::PostToDataThread(ScopeMessageId::NewWaveformData, mask, std::move(set));
}

}  // namespace

// After the build, export state 2 means a memory read for export has finished. The method then
// waits 2000 ms, resets the state to 0 and writes the text file.
void CProductKLX300::ReadWaveform() {
  // One buffer slot per channel of the list, filled when a header names it.
  brisolt::link::Buffers buffers(static_cast<size_t>(GetChannelCount()));
  BuildChannelData(*this, buffers);
  if (m_nExportState.load() == 2) {
    ProtocolClock().SleepMs(2000);
    m_nExportState.store(0);
    SaveWaveformText();
  }
}
