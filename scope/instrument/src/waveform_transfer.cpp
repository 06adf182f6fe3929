// The waveform block transfer: "#9" packets of the screen data or of the
// full memory into one sample buffer per channel, then one record per
// channel carried, handed to the data thread.
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/format/numtext.h"
#include "common/transport/device.h"
#include "common/transport/link_clock.h"
#include "platform/trace/trace.h"
#include "scope/instrument/product_klx300.h"
#include "scope/instrument/protocol.h"
#include "scope/messages/frame_link.h"
#include "scope/messages/message_ids.h"
#include "scope/model/core/channel.h"
#include "scope/model/core/data_dso.h"
#include "scope/model/core/horizontal.h"

namespace brisolt::link {

namespace {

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

// A decimal number in a fixed-width text field (up to its first NUL, after
// leading blanks); 0 when it holds none.
double NumberField(const char* p, int width) {
  const void* nul = std::memchr(p, '\0', static_cast<size_t>(width));
  std::string_view text(p, nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : static_cast<size_t>(width));
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0.0;
  double v = 0.0;
  if (numtext::ParseDoublePrefix(text.substr(start), &v) == 0 || !std::isfinite(v)) return 0.0;
  return v;
}

int64_t LittleInt64(const char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return static_cast<int64_t>(v);
}

int16_t LittleInt16(const char* p) {
  return static_cast<int16_t>(
      static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8)));
}

// Samples from packet bytes: dst[i] = (src[i] ^ flip) - bias. A flip of
// 0x80 reads the bytes as signed (a signed byte b is (b ^ 0x80) - 128).
// Blocks of 16 with no overlap between the two arrays let the compiler
// write vector code at the build's optimisation level.
void BytesToSamples(int16_t* __restrict dst, const unsigned char* __restrict src, int64_t n, unsigned flip, int bias) {
  constexpr int kBlock = 16;
  int64_t i = 0;
  for (; i + kBlock <= n; i += kBlock)
    for (int k = 0; k < kBlock; ++k) dst[i + k] = static_cast<int16_t>(static_cast<int>(src[i + k] ^ flip) - bias);
  for (; i < n; ++i) dst[i] = static_cast<int16_t>(static_cast<int>(src[i] ^ flip) - bias);
}

// The same into a destination far larger than the caches: the samples go
// straight to memory, without first reading the lines they replace.
void BytesToSamplesStreaming(int16_t* dst, const unsigned char* src, int64_t n, unsigned flip, int bias) {
#if defined(__SSE2__)
  int64_t i = 0;
  for (; i < n && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0; ++i)
    dst[i] = static_cast<int16_t>(static_cast<int>(src[i] ^ flip) - bias);
  const __m128i flips = _mm_set1_epi8(static_cast<char>(flip));
  const __m128i biases = _mm_set1_epi16(static_cast<int16_t>(bias));  // modulo 2^16, as the 16-bit result
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), flips);
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), _mm_sub_epi16(_mm_unpacklo_epi8(bytes, zero), biases));
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_sub_epi16(_mm_unpackhi_epi8(bytes, zero), biases));
  }
  _mm_sfence();  // the streamed stores are in memory before anything later
  BytesToSamples(dst + i, src + i, n - i, flip, bias);
#else
  BytesToSamples(dst, src, n, flip, bias);
#endif
}

// The fields of a packet header, in the order they lie: offset and width
// of one element, and how many elements follow each other. The data
// packet's header is the first four.
enum class PacketFieldId {
  Mark,
  PacketSize,
  Target,
  AlreadySent,
  RunState,
  TimePerDivision,
  ZeroOffset,
  VoltsPerDivision,
  ChannelFlags,
  SampleRate,
  Decimation,
  CentreTime,
  TriggerSnapshot,
  Format,
};

struct PacketField {
  PacketFieldId id;
  int offset;
  int width;  // bytes of one element
  int count = 1;
  constexpr int End() const { return offset + width * count; }
};

using F = PacketFieldId;
constexpr PacketField kPacketFields[] = {
    {F::Mark, 0, 2},                  // "#9"
    {F::PacketSize, 2, 9},            // decimal digits
    {F::Target, 11, 9},               // decimal digits
    {F::AlreadySent, 20, 9},          // decimal digits
    {F::RunState, 29, 1},             // a digit
    {F::TimePerDivision, 31, 8},      // ps, little-endian
    {F::ZeroOffset, 39, 2, 4},        // CH1-CH4, little-endian
    {F::VoltsPerDivision, 47, 7, 4},  // CH1-CH4, decimal text
    {F::ChannelFlags, 75, 1, 4},      // bit 1: CHk present, bit 0: Lk
    {F::SampleRate, 79, 9},           // decimal text
    {F::Decimation, 88, 6},           // decimal text
    {F::CentreTime, 94, 8},           // ps, little-endian
    {F::TriggerSnapshot, 118, 1, 9},  // signed bytes
    {F::Format, 127, 1},
};

// Every row in the order of its identifier, each inside the header and
// after the one before it.
constexpr bool PacketFieldsInOrder(int size) {
  int end = 0;
  for (size_t i = 0; i < std::size(kPacketFields); ++i) {
    const PacketField& f = kPacketFields[i];
    if (static_cast<size_t>(f.id) != i || f.width <= 0 || f.count <= 0 || f.offset < end) return false;
    end = f.End();
  }
  return end <= size;
}
static_assert(PacketFieldsInOrder(kPacketHeaderSize), "packet fields overlap or pass the 128-byte header");

constexpr const PacketField& Field(PacketFieldId id) { return kPacketFields[static_cast<size_t>(id)]; }
static_assert(Field(F::AlreadySent).End() == kDataPacketHeaderSize, "the data packet's header is its first fields");
static_assert(Field(F::ZeroOffset).count == std::tuple_size_v<decltype(PacketHeader::zeroOffset)>);
static_assert(Field(F::VoltsPerDivision).count == std::tuple_size_v<decltype(PacketHeader::voltsPerDivision)>);
static_assert(2 * Field(F::ChannelFlags).count == std::tuple_size_v<decltype(PacketHeader::present)>);
static_assert(Field(F::TriggerSnapshot).count == std::tuple_size_v<decltype(PacketHeader::triggerSnapshot)>);
static_assert(Field(F::TimePerDivision).width == 8 && Field(F::CentreTime).width == 8 &&
                  Field(F::ZeroOffset).width == 2,
              "the little-endian fields' widths are those of their readers");

// Element k of a field.
const char* FieldAt(const char* data, PacketFieldId id, int k = 0) {
  return data + Field(id).offset + Field(id).width * k;
}

const char kNotReady[] = "数据没有准备好！！！！！！！！！！！！！";

}  // namespace

int PacketHeader::Channels() const {
  int n = 0;
  for (int16_t p : present) n += p ? 1 : 0;
  return n;
}

bool ParseDataPacketHeader(const char* data, size_t length, int64_t* packetSize, int64_t* target,
                           int64_t* alreadySent) {
  if (!data || length < static_cast<size_t>(kDataPacketHeaderSize) || data[0] != '#' || data[1] != '9') return false;
  return DigitField(FieldAt(data, F::PacketSize), Field(F::PacketSize).width, packetSize) &&
         DigitField(FieldAt(data, F::Target), Field(F::Target).width, target) &&
         DigitField(FieldAt(data, F::AlreadySent), Field(F::AlreadySent).width, alreadySent);
}

namespace {

// The text fields of the last header parsed, as they came and as numbers:
// every packet of a transfer repeats them, so only a change is parsed.
struct HeaderTextCache {
  static constexpr int kVoltsAt = Field(F::VoltsPerDivision).offset;
  static constexpr int kVoltsBytes = Field(F::VoltsPerDivision).End() - kVoltsAt;
  static constexpr int kRateAt = Field(F::SampleRate).offset;
  static constexpr int kRateBytes = Field(F::Decimation).End() - kRateAt;  // sample rate and decimation
  static_assert(Field(F::Decimation).offset == Field(F::SampleRate).End(), "one run of bytes");

  bool valid = false;
  std::array<char, kVoltsBytes> volts{};
  std::array<char, kRateBytes> rate{};
  std::array<double, 4> voltsPerDivision{};
  double sampleRate = 0.0;
  double decimation = 0.0;

  // The numbers of the text fields of `data` (a whole header) into `h`.
  void Numbers(const char* data, PacketHeader* h) {
    const bool same = valid && std::memcmp(volts.data(), data + kVoltsAt, volts.size()) == 0 &&
                      std::memcmp(rate.data(), data + kRateAt, rate.size()) == 0;
    if (!same) {
      std::memcpy(volts.data(), data + kVoltsAt, volts.size());
      std::memcpy(rate.data(), data + kRateAt, rate.size());
      ParseNumbers(data, voltsPerDivision.data(), &sampleRate, &decimation);
      valid = true;
    }
    std::copy(voltsPerDivision.begin(), voltsPerDivision.end(), h->voltsPerDivision.begin());
    h->sampleRate = sampleRate;
    h->decimation = decimation;
  }
  static void ParseNumbers(const char* data, double* volts, double* sampleRate, double* decimation) {
    for (int k = 0; k < Field(F::VoltsPerDivision).count; ++k)
      volts[k] = NumberField(FieldAt(data, F::VoltsPerDivision, k), Field(F::VoltsPerDivision).width);
    *sampleRate = NumberField(FieldAt(data, F::SampleRate), Field(F::SampleRate).width);
    *decimation = NumberField(FieldAt(data, F::Decimation), Field(F::Decimation).width);
  }
};

// A full header; the text fields through `cache` when there is one.
bool ParseHeader(const char* data, size_t length, PacketHeader* out, HeaderTextCache* cache) {
  if (length < static_cast<size_t>(kPacketHeaderSize)) return false;
  PacketHeader h;
  if (!ParseDataPacketHeader(data, length, &h.packetSize, &h.target, &h.alreadySent)) return false;
  const char run = *FieldAt(data, F::RunState);
  h.runState = (run >= '0' && run <= '9') ? run - '0' : 0;
  h.timePerDivision = LittleInt64(FieldAt(data, F::TimePerDivision));
  for (int k = 0; k < Field(F::ChannelFlags).count; ++k) {
    h.zeroOffset[k] = LittleInt16(FieldAt(data, F::ZeroOffset, k));
    unsigned char flags = static_cast<unsigned char>(*FieldAt(data, F::ChannelFlags, k));
    h.present[2 * k] = (flags & 2) ? 1 : 0;
    h.present[2 * k + 1] = (flags & 1) ? 1 : 0;
  }
  if (cache != nullptr)
    cache->Numbers(data, &h);
  else
    HeaderTextCache::ParseNumbers(data, h.voltsPerDivision.data(), &h.sampleRate, &h.decimation);
  h.centreTime = LittleInt64(FieldAt(data, F::CentreTime));
  for (int k = 0; k < Field(F::TriggerSnapshot).count; ++k)
    h.triggerSnapshot[k] = static_cast<int8_t>(*FieldAt(data, F::TriggerSnapshot, k));
  h.format = static_cast<unsigned char>(*FieldAt(data, F::Format));
  *out = h;
  return true;
}

}  // namespace

bool ParsePacketHeader(const char* data, size_t length, PacketHeader* out) {
  return ParseHeader(data, length, out, nullptr);
}

namespace {

// The communication thread's sample buffers, one per channel: a fetch
// writes only what arrives (no zero fill of the memory depth), and each
// record then takes its channel's buffer, cut to exactly its samples. A
// buffer is taken from the memory of records that are gone, so a stream of
// records of one size writes over the same few buffers, at every memory
// depth. Buffers above kKeptSamples that no record took go back to that
// memory after the read.
struct Staging {
  static constexpr size_t kKeptSamples = CDataDSO::kRecycledSamples;
  std::array<std::vector<int16_t>, 8> samples;
  std::array<int64_t, 8> room{};  // samples usable in this fetch
  // The reply buffers of every fetch of the thread, not cleared: only the
  // bytes a read brought are looked at.
  std::unique_ptr<char[]> reply = std::make_unique_for_overwrite<char[]>(kReplyBufferSize + 1);
  std::unique_ptr<char[]> scratch = std::make_unique_for_overwrite<char[]>(kReplyBufferSize + 1);
  void Prepare(int channel, int64_t need) {
    auto& v = samples[static_cast<size_t>(channel)];
    need = std::max<int64_t>(need, 0);
    if (static_cast<int64_t>(v.size()) < need) {
      std::vector<int16_t> kept = CDataDSO::RecycledSamples(need);
      if (kept.capacity() >= static_cast<size_t>(need)) {
        v.swap(kept);
        CDataDSO::RecycleSamples(std::move(kept));
      }
      // Only the growth is cleared.
      if (static_cast<int64_t>(v.size()) < need) v.resize(static_cast<size_t>(need));
    }
    room[static_cast<size_t>(channel)] = need;
  }
  // The buffer of a channel with its first n samples, for a record.
  std::vector<int16_t> Take(int channel, int64_t n) {
    auto& v = samples[static_cast<size_t>(channel)];
    n = std::clamp<int64_t>(n, 0, room[static_cast<size_t>(channel)]);
    std::vector<int16_t> out;
    out.swap(v);
    out.resize(static_cast<size_t>(n));  // never longer than what the fetch wrote
    room[static_cast<size_t>(channel)] = 0;
    return out;
  }
  void Release() {
    for (auto& v : samples)
      if (v.size() > kKeptSamples) CDataDSO::RecycleSamples(std::exchange(v, {}));
    room.fill(0);
  }
};

Staging& ThreadStaging() {
  thread_local Staging staging;
  return staging;
}

// How a fetch ended: whether its packets came as the protocol has them,
// and the samples per channel they brought (0 when the instrument had
// none to send).
struct FetchResult {
  bool ok = false;
  int64_t samples = 0;
  static FetchResult Failed() { return {}; }
  static FetchResult Done(int64_t samples) { return {true, samples}; }
};

struct Fetcher {
  Fetcher(CDevice& d, LinkClock& c, int channelSlots, int64_t memoryDepth)
      : device(d), clock(c), slots(std::clamp(channelSlots, 0, 8)), depth(memoryDepth), staging(ThreadStaging()) {
    staging.room.fill(0);
    // Kept memory beyond what this depth needs goes: the depth went down.
    CDataDSO::TrimRecycled(std::max<int64_t>(depth, static_cast<int64_t>(CDataDSO::kRecycledSamples)));
  }
  ~Fetcher() { staging.Release(); }
  CDevice& device;
  LinkClock& clock;  // the product's
  int slots;         // channels of the product's list (at most 8)
  int64_t depth;
  Staging& staging;
  char* reply = staging.reply.get();
  char* scratch = staging.scratch.get();
  PacketHeader header;
  HeaderTextCache texts;  // of the packets read so far
  // Samples beyond what the caches hold are streamed to memory.
  static constexpr int64_t kStreamingBytes = int64_t{32} << 20;
  bool streaming = false;
  int length = 0;
  // Set when the fetch ended on one of its bounds: the instrument repeated
  // itself, went back or ran past the packets or the time its announced
  // target allows.
  bool bounded = false;
  uint64_t started = 0;
  uint64_t deadline = 0;
  int64_t packets = 0;
  int64_t packetLimit = 0;

  bool LineEndedByTransport() const {
    return device.m_connectionType == kConnectLan || device.m_connectionType == kConnectCom;
  }

  // Query and read; false when no "#9" reply arrived.
  bool Query(const char* command) {
    (void)device.Write(command);  // a command that did not go out fails the read
    // The fetch's time counts from its first query on the wire: what the
    // transport still had to drop of an earlier reply is not the fetch's.
    if (packets == 1) started = clock.NowMs();
    length = 0;
    reply[0] = 0;
    if (!device.Read(reply, &length)) return false;  // the length stays 0
    length = std::clamp(length, 0, kReplyBufferSize);
    return length >= 2 && reply[0] == '#' && reply[1] == '9';
  }
  void NotReady() {
    plat::DebugTrace(kNotReady);
    clock.SleepMs(kNotReadyPauseMs);
  }

  // Reads the line end the packet came without, into its own buffer so the
  // packet being parsed stays intact.
  void ConsumeLineEnd() {
    if (!LineEndedByTransport() || length <= 0 || reply[length - 1] == '\n') return;
    int extra = 0;
    // A line end that does not come is the transport's to drop before the
    // next command; the packet stands either way.
    (void)device.Read(scratch, &extra);
  }

  // The bounds of a fetch, set once the announced target is known: at most
  // twice the packets that target needs at the first packet's size, plus a
  // few, and a time of 2 s plus 1 ms per 10 bytes announced (a serial line
  // at 115200 baud moves about 11 bytes per millisecond).
  void SetBounds(int64_t targetBytes, int64_t firstPacketBytes) {
    targetBytes = std::max<int64_t>(targetBytes, 0);
    const int64_t per = std::max<int64_t>(firstPacketBytes, 1);
    packetLimit = 2 * ((targetBytes + per - 1) / per) + kFetchPacketSlack;
    const int64_t ms = kFetchBaseMs + targetBytes / 10 + packetLimit * 2;
    deadline = started + static_cast<uint64_t>(std::min<int64_t>(ms, int64_t{1} << 40));
  }
  // False (with a trace line) when the next packet would pass a bound.
  bool WithinBounds() {
    ++packets;
    if (packetLimit > 0 && packets > packetLimit) return Bounded("Waveform fetch: more packets than the target needs");
    if (deadline > 0 && clock.NowMs() > deadline) return Bounded("Waveform fetch: time bound passed");
    return true;
  }
  bool Bounded(const char* why) {
    plat::DebugTrace(why);
    bounded = true;
    return false;
  }

  bool Present(int k) const { return k < slots && header.present[static_cast<size_t>(k)] != 0; }
  int64_t Room(int k) const { return staging.room[static_cast<size_t>(k)]; }
  int16_t* Samples(int k) { return staging.samples[static_cast<size_t>(k)].data(); }

  // Every present channel gets room for `need` samples (capped by the
  // memory depth).
  void Prepare(int64_t need) {
    need = std::min(need, depth);
    for (int k = 0; k < 8; ++k) staging.Prepare(k, Present(k) ? need : 0);
  }

  // The channel at position `slot` among the present ones; -1 for none.
  int PresentAt(int64_t slot) const {
    int position = 0;
    for (int k = 0; k < 8; ++k)
      if (header.present[static_cast<size_t>(k)] && position++ == slot) return k < slots ? k : -1;
    return -1;
  }

  // The bytes of the channels' buffers in this fetch.
  int64_t SampleBytes() const {
    int64_t n = 0;
    for (int k = 0; k < 8; ++k) n += Room(k) * static_cast<int64_t>(sizeof(int16_t));
    return n;
  }

  int64_t SmallestRoom() const {
    int64_t c = -1;
    for (int k = 0; k < 8; ++k)
      if (header.present[static_cast<size_t>(k)] && (c < 0 || Room(k) < c)) c = Room(k);
    return std::max<int64_t>(c, 0);
  }

  // Stores `count` samples of a full-memory block from index `at` on;
  // samples beyond the channel's room are dropped.
  void StoreBlock(int k, int64_t at, const unsigned char* src, int64_t count) {
    if (at < 0) return;
    const int64_t end = std::min(at + count, Room(k));
    if (end <= at) return;
    // Analog bytes are signed, less the zero offset; logic bytes are lines.
    const unsigned flip = k < 4 ? 0x80u : 0u;
    const int bias = k < 4 ? 128 + header.zeroOffset[static_cast<size_t>(k)] : 0;
    if (streaming)
      BytesToSamplesStreaming(Samples(k) + at, src, end - at, flip, bias);
    else
      BytesToSamples(Samples(k) + at, src, end - at, flip, bias);
  }
  FetchResult Memory() {
    int64_t total = 0;
    int stale = 0;
    bool bounds = false;
    for (;;) {
      if (!WithinBounds()) return FetchResult::Failed();
      if (!Query("PRIVate:WAVeform:DATA:ALL?")) return FetchResult::Failed();
      if (length < kPacketHeaderSize) {
        NotReady();
        return FetchResult::Failed();
      }
      PacketHeader h;
      if (!ParseHeader(reply, static_cast<size_t>(length), &h, &texts)) return FetchResult::Failed();
      if (h.packetSize < kPacketHeaderSize) return FetchResult::Done(0);
      const PacketHeader taken = header;  // of the packets taken so far
      header = h;
      const int channels = h.Channels();
      if (channels == 0) return FetchResult::Done(0);
      ConsumeLineEnd();
      const int64_t targetPer = h.target / channels;
      const int64_t alreadyPer = h.alreadySent / channels;
      const int64_t block = (h.packetSize - kPacketHeaderSize) / channels;
      if (alreadyPer >= targetPer || block == 0) return FetchResult::Done(0);
      // A packet shorter than it claims ends the fetch.
      if (h.packetSize > length) {
        plat::DebugTrace("Waveform packet shorter than its size");
        return FetchResult::Failed();
      }
      if (!bounds) {
        SetBounds(h.target, h.packetSize - kPacketHeaderSize);
        bounds = true;
      }
      // A packet that goes back over samples already taken (the instrument
      // repeated itself) is no progress, but the instrument may move on:
      // it is asked again, within the bounds of the fetch.
      if (alreadyPer < total) {
        plat::DebugTrace("Waveform packet repeated");
        header = taken;
        continue;
      }
      if (alreadyPer > total) {
        // Before the transfer's first packet: one of an earlier transfer.
        if (total == 0) {
          plat::DebugTrace("Waveform packet of an earlier transfer");
          header = taken;
          if (++stale > kMaxStalePackets) {
            Bounded("Waveform fetch: the transfer does not start");
            return FetchResult::Failed();
          }
          continue;
        }
        // Samples before this packet's were never sent: the transfer is out
        // of step and what it would give is not the capture.
        Bounded("Waveform packet skips samples");
        return FetchResult::Failed();
      }
      if (total == 0) {
        Prepare(targetPer);
        streaming = SampleBytes() > kStreamingBytes;
      }
      int position = 0;
      for (int k = 0; k < 8; ++k) {
        if (!h.present[static_cast<size_t>(k)]) continue;
        const unsigned char* src = reinterpret_cast<const unsigned char*>(reply) + kPacketHeaderSize + position * block;
        ++position;
        if (k >= slots) continue;
        StoreBlock(k, alreadyPer, src, k < 4 ? std::min(block, targetPer) : block);
      }
      total = alreadyPer + block;
      if (total >= targetPer || total >= SmallestRoom()) break;
    }
    return FetchResult::Done(std::min(total, SmallestRoom()));
  }

  // Spreads screen bytes (or zeros for a null `src`) laid out channel after
  // channel from transfer position `from` on.
  void Spread(int64_t from, const unsigned char* src, int64_t count, int64_t targetPer, int channels) {
    if (targetPer <= 0 || from < 0) return;
    for (int64_t j = 0; j < count;) {
      const int64_t g = from + j;
      const int64_t slot = g / targetPer;
      if (slot >= channels) break;
      const int64_t run = std::min(count - j, targetPer - g % targetPer);
      const int k = PresentAt(slot);
      if (k >= 0) {
        int64_t index = g % targetPer;
        const int64_t end = std::min(index + run, Room(k));
        int16_t* dst = Samples(k);
        if (src == nullptr) {
          if (index < end) std::fill(dst + index, dst + end, int16_t{0});
        } else if (index < end) {
          const int bias = k < 4 ? 128 + header.zeroOffset[static_cast<size_t>(k)] : 0;
          BytesToSamples(dst + index, src + j, end - index, 0u, bias);
        }
      }
      j += run;
    }
  }

  FetchResult Screen() {
    bool headerSeen = false;
    int64_t target = 0, already = 0, targetPer = 0;
    int channels = 0;
    int stale = 0;
    int headers = 0;
    reply[0] = 0;
    do {
      if (!WithinBounds()) return FetchResult::Failed();
      if (!Query("PRIVate:WAVeform:DATA:DISP?")) return FetchResult::Failed();
      // Header or data by the packet's own fields: a data packet's
      // already-sent field carries the 99 the target carries, a header's
      // does not. Its length alone cannot tell: a data packet of 98 or 99
      // bytes is as long as a header.
      int64_t size = 0, t = 0, a = 0;
      if (!ParseDataPacketHeader(reply, static_cast<size_t>(length), &size, &t, &a)) {
        if (length < kPacketHeaderSize) NotReady();
        return FetchResult::Failed();
      }
      if (a < kScreenTargetBias) {
        if (length < kPacketHeaderSize) {
          NotReady();
          return FetchResult::Failed();
        }
        plat::DebugTrace("数据头！！！！！！！！！！！！！");
        PacketHeader h;
        if (!ParseHeader(reply, static_cast<size_t>(length), &h, &texts)) return FetchResult::Failed();
        if (++headers > kMaxScreenHeaders) {
          Bounded("Waveform fetch: the header packet keeps coming");
          return FetchResult::Failed();
        }
        headerSeen = true;
        header = h;
        target = std::max<int64_t>(h.target - kScreenTargetBias, 0);
        already = h.alreadySent;
        plat::DebugTrace(
            numtext::Printf("pSampleRate=%g  choujian %g  实际 %g\n", h.sampleRate, h.decimation, h.sampleRate));
        channels = h.Channels();
        if (channels == 0) return FetchResult::Done(0);
        targetPer = target / channels;
        Prepare(std::min<int64_t>(targetPer, kMaxScreenSamples));
        // The buffers hold earlier samples: what the packets will not bring
        // before their first byte stays 0.
        Spread(0, nullptr, already, targetPer, channels);
        SetBounds(target, kPacketHeaderSize);
        continue;
      }
      if (!headerSeen) {
        plat::DebugTrace("历史数据！！！！！！！！！！！！！");
        if (++stale > kMaxStalePackets) {
          Bounded("Waveform fetch: no header packet");
          return FetchResult::Failed();
        }
        continue;
      }
      target = std::max<int64_t>(t - kScreenTargetBias, 0);
      const int64_t at = a - kScreenTargetBias;
      plat::DebugTrace(numtext::Printf(
          ">>>>>>>>>>>>>>>>>>>>>>>>>>>nCurPackSize %lld nAreadyTotalCHLen%lld nTarTotalCHLen %lld "
          "nRunState %d\n",
          static_cast<long long>(size), static_cast<long long>(at), static_cast<long long>(target), header.runState));
      if (size <= kDataPacketHeaderSize || size > length) {
        plat::DebugTrace("Waveform packet shorter than its size");
        return FetchResult::Failed();
      }
      ConsumeLineEnd();
      if (at >= target) return FetchResult::Done(0);
      // A packet that goes back over bytes already taken (the instrument
      // repeated itself) is asked for again, within the bounds.
      if (at < already) {
        plat::DebugTrace("Waveform packet repeated");
        continue;
      }
      if (packets == headers + stale + 1) SetBounds(target, size - kDataPacketHeaderSize);
      Spread(already, nullptr, at - already, targetPer, channels);  // skipped bytes stay 0
      const int64_t dataLength = size - kDataPacketHeaderSize;
      Spread(at, reinterpret_cast<const unsigned char*>(reply) + kDataPacketHeaderSize, dataLength, targetPer,
             channels);
      already = at + dataLength;
    } while (already < target || !headerSeen);
    // Data packets that announced less than the header: the rest stays 0.
    Spread(already, nullptr, targetPer * channels - already, targetPer, channels);
    return FetchResult::Done(std::min(targetPer, SmallestRoom()));
  }

  // A channel's first n samples, for its record.
  std::vector<int16_t> TakeSamples(int k, int64_t n) { return staging.Take(k, n); }
};

}  // namespace
}  // namespace brisolt::link

using scope::ScopeMessageId;

namespace {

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

// What one read ended with.
enum class ReadEnd { Records, Nothing, Bounded };

// Tells the frame in the status bar how a single capture ended: an empty
// grid after a failed capture is not a flat signal. A capture that brought
// records clears the text.
void ShowSingleCaptureStatus(const CProductKLX300& product, bool failed) {
  plat::Message note(scope::ToUint(ScopeMessageId::ShowMessageText), scope::kMessageTextToStatusBar,
                     plat::MakePayload<std::string>(failed ? brisolt::link::kSingleCaptureFailedText : ""));
  note.window = product.m_notifyWindow.load();
  if (auto* frame = scope::AppFrameLink()) frame->PostToFrame(std::move(note));
}

// The records one read handed to the data thread, by channel.
using PostedRecords = std::array<const CDataDSO*, WaveformSet::kChannels>;

ReadEnd BuildChannelData(CProductKLX300& product, PostedRecords* sent) {
  for (auto& p : product.m_channelPresent) p.store(0);
  brisolt::link::CDevice* device = product.GetDevice();
  CHorizontal* horizontal = product.GetHorizontal();
  if (!device || !horizontal) return ReadEnd::Nothing;
  brisolt::link::Fetcher fetch(*device, product.Clock(), product.GetChannelCount(),
                               std::max(horizontal->GetMemoryDepth(), 0));
  const bool single = product.m_nSinglePending.load() == SingleCapture::Pending;
  const bool memory = product.m_nExportState.load() == ExportState::Requested || single;
  brisolt::link::FetchResult fetched;
  if (memory) {
    product.Clock().SleepMs(brisolt::link::kFullReadPauseMs);
    fetched = fetch.Memory();
  } else {
    fetched = fetch.Screen();
  }
  const int64_t n = fetched.samples;
  const auto& h = fetch.header;
  for (int k = 0; k < 8; ++k) product.m_channelPresent[k].store(h.present[k]);
  SetLogicPods(product);

  bool posted = false;
  if (fetched.ok && n >= 2) {  // a record holds two samples at least
    const double factor = h.timePerDivision > 0 && h.sampleRate > 0.0
                              ? 250e12 / static_cast<double>(h.timePerDivision) / h.sampleRate
                              : 0.0;
    if (!(factor > 0.0) || !std::isfinite(factor)) {
      plat::DebugTrace("Waveform header refused: time per division or sample rate unusable");
    } else {
      CDataDSO::Snapshot snapshot = h.triggerSnapshot;
      const int subStep = horizontal->FindTriggerOffset(factor, snapshot.data());
      product.m_nChannelsPresent.store(static_cast<int16_t>(h.Channels()));
      auto set = std::make_unique<WaveformSet>();
      for (int i = 0; i < 8; ++i) {
        if (!h.present[i] || !fetch.Present(i)) continue;
        const double scale = i < 4 ? h.voltsPerDivision[i] * 1000.0 : kLogicCaptureScale;
        auto record = CDataDSO::Create(horizontal, h.format, fetch.TakeSamples(i, n), n, h.sampleRate, scale,
                                       h.centreTime, snapshot, factor, subStep);
        if (!record) continue;
        set->mask |= 1u << i;
        set->records[i] = std::move(record);
      }
      const uint32_t mask = set->mask;
      for (int i = 0; i < WaveformSet::kChannels; ++i) (*sent)[static_cast<size_t>(i)] = set->records[i].get();
      posted = scope::PostToDataThread(ScopeMessageId::NewWaveformData, mask, std::move(set)) && mask != 0;
    }
  }

  if (memory) {
    if (!single) {
      // An export waits for this read: only records it brought may be
      // written; without them the export ends here, reported as failed,
      // and no file is touched.
      if (posted) {
        product.m_nExportState.store(ExportState::Ready);
      } else {
        product.m_nExportState.store(ExportState::Idle);
        plat::DebugTrace("Export: the full-memory read brought no record\n");
        brisolt::link::ReportExport(product, false);
      }
    } else {
      ShowSingleCaptureStatus(product, !posted);
    }
    product.m_nSinglePending.store(SingleCapture::None);
  }
  if (posted) return ReadEnd::Records;
  return fetch.bounded ? ReadEnd::Bounded : ReadEnd::Nothing;
}

// True once every record of `sent` is its channel's record: the data
// thread installed the set. Only this thread makes records, so none newer
// can have replaced them.
bool Installed(CProductKLX300& product, const PostedRecords& sent) {
  std::lock_guard<std::mutex> lock(product.GetMutex());
  for (int i = 0; i < WaveformSet::kChannels; ++i) {
    if (sent[static_cast<size_t>(i)] == nullptr) continue;
    const CChannel* c = product.GetChannel(i);
    if (c == nullptr || c->GetSampleRecord() != sent[static_cast<size_t>(i)]) return false;
  }
  return true;
}

// Waits, within its bound, for the records of the export's full read.
bool WaitForInstalled(CProductKLX300& product, const PostedRecords& sent) {
  for (int waited = 0; !Installed(product, sent); waited += brisolt::link::kExportInstallStepMs) {
    if (waited >= brisolt::link::kExportInstallWaitMs) return false;
    product.Clock().SleepMs(brisolt::link::kExportInstallStepMs);
  }
  return true;
}

}  // namespace

void CProductKLX300::ReadWaveform() {
  // A run of reads that each hit a bound means an instrument that repeats
  // itself; the communication thread then drops the link.
  PostedRecords sent{};
  switch (BuildChannelData(*this, &sent)) {
    case ReadEnd::Records:
      m_nBoundedFetches.store(0);
      break;
    case ReadEnd::Bounded:
      m_nBoundedFetches.fetch_add(1);
      break;
    case ReadEnd::Nothing:
      break;
  }
  if (m_nExportState.load() == ExportState::Ready) {
    Clock().SleepMs(brisolt::link::kExportInstallPauseMs);
    m_nExportState.store(ExportState::Idle);
    // The file must hold this read's records, not those the channels held
    // before: a deep record may take the data thread longer to install.
    if (!WaitForInstalled(*this, sent)) {
      plat::DebugTrace("Export: the records of the full read were not installed in time\n");
      brisolt::link::ReportExport(*this, false);
      return;
    }
    SaveWaveformText();
  }
}
