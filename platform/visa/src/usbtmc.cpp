#include "platform/usbtmc.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace brisolt::usbtmc {
namespace {

using Clock = std::chrono::steady_clock;

void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutTag(uint8_t* p, uint8_t msgId, uint8_t tag) {
  p[0] = msgId;
  p[1] = tag;
  p[2] = static_cast<uint8_t>(~tag);
  p[3] = 0;
}

// Milliseconds left until the deadline, at least 1 while time remains, 0 after.
unsigned Remaining(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<unsigned>(std::min<int64_t>(left.count(), 0x7FFFFFFF));
}

ViStatus EndpointError(int code) {
  if (code == BulkEndpoints::kTimeout) return VI_ERROR_TMO;
  if (code == BulkEndpoints::kGone) return VI_ERROR_CONN_LOST;
  return VI_ERROR_IO;
}

}  // namespace

uint8_t NextTag(uint8_t tag) { return tag == 255 ? 1 : static_cast<uint8_t>(tag + 1); }

size_t PaddedLength(size_t n) { return (n + 3) & ~static_cast<size_t>(3); }

std::vector<uint8_t> BuildDevDepMsgOut(uint8_t tag, const uint8_t* data, size_t length, bool eom) {
  std::vector<uint8_t> out(std::max(PaddedLength(kHeaderSize + length), kHeaderSize), 0);
  PutTag(out.data(), kDevDepMsgOut, tag);
  PutLe32(out.data() + 4, static_cast<uint32_t>(length));
  out[8] = eom ? 1 : 0;
  if (length) std::memcpy(out.data() + kHeaderSize, data, length);
  return out;
}

std::array<uint8_t, kHeaderSize> BuildRequestDevDepMsgIn(uint8_t tag, uint32_t maxSize,
                                                         bool termCharEnabled, uint8_t termChar) {
  std::array<uint8_t, kHeaderSize> h{};
  PutTag(h.data(), kRequestDevDepMsgIn, tag);
  PutLe32(h.data() + 4, maxSize);
  h[8] = termCharEnabled ? 2 : 0;
  h[9] = termCharEnabled ? termChar : 0;
  return h;
}

std::optional<InHeader> ParseDevDepMsgIn(const uint8_t* data, size_t length, uint8_t expectedTag) {
  if (length < kHeaderSize) return std::nullopt;
  if (data[0] != kDevDepMsgIn || data[1] != expectedTag ||
      data[2] != static_cast<uint8_t>(~expectedTag))
    return std::nullopt;
  InHeader h;
  h.transferSize = GetLe32(data + 4);
  h.eom = (data[8] & 1) != 0;
  h.termChar = (data[8] & 2) != 0;
  return h;
}

uint8_t Link::TakeTag() {
  tag_ = NextTag(tag_);
  return tag_;
}

ViStatus Link::Write(const uint8_t* data, size_t length, unsigned timeoutMs, size_t* written) {
  *written = 0;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t done = 0;
  do {
    size_t chunk = std::min<size_t>(length - done, kMaxTransferSize);
    bool last = done + chunk == length;
    auto transfer = BuildDevDepMsgOut(TakeTag(), data + done, chunk, last);
    unsigned left = Remaining(deadline);
    if (left == 0) return VI_ERROR_TMO;
    int r = endpoints_.Out(transfer.data(), transfer.size(), left);
    if (r < 0) return EndpointError(r);
    if (static_cast<size_t>(r) != transfer.size()) return VI_ERROR_IO;
    done += chunk;
    *written = done;
  } while (done < length);
  return VI_SUCCESS;
}

ViStatus Link::Read(uint8_t* buffer, size_t count, bool termCharEnabled, uint8_t termChar,
                    unsigned timeoutMs, size_t* received) {
  *received = 0;
  if (count == 0) return VI_SUCCESS_MAX_CNT;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const size_t packet = std::max<size_t>(endpoints_.MaxPacketSize(), 4);
  size_t got = 0;
  while (got < count) {
    uint32_t ask = static_cast<uint32_t>(std::min<size_t>(count - got, kMaxTransferSize));
    uint8_t tag = TakeTag();
    auto request = BuildRequestDevDepMsgIn(tag, ask, termCharEnabled, termChar);
    unsigned left = Remaining(deadline);
    if (left == 0) return VI_ERROR_TMO;
    int r = endpoints_.Out(request.data(), request.size(), left);
    if (r < 0) return EndpointError(r);
    if (static_cast<size_t>(r) != request.size()) return VI_ERROR_IO;

    // Room for the header, the data and its alignment, in whole packets.
    auto wholePackets = [packet](size_t n) { return (n + packet - 1) / packet * packet; };
    size_t room = wholePackets(kHeaderSize + PaddedLength(ask));
    // After a short packet the next transfer again takes whole packets.
    if (inBuffer_.size() < room + packet) inBuffer_.resize(room + packet);
    // A reply left over from an earlier read that timed out (another tag)
    // is dropped whole; only this request's reply is taken.
    size_t have = 0;  // bytes of the expected transfer so far
    size_t skip = 0;  // bytes of a stale transfer still to drop
    std::optional<InHeader> header;
    size_t need = kHeaderSize;
    while (!header || have < need) {
      left = Remaining(deadline);
      if (left == 0) return VI_ERROR_TMO;
      size_t want = wholePackets(room - have);
      int n = endpoints_.In(inBuffer_.data() + have, want, left);
      if (n < 0) return EndpointError(n);
      if (n == 0) {
        // A zero-length packet ends a transfer: harmless before this reply starts.
        if (have == 0 && !header) continue;
        return VI_ERROR_IO;
      }
      size_t fresh = static_cast<size_t>(n);
      const bool shortEnd = fresh % packet != 0;  // this chunk ends its transfer
      uint8_t* chunk = inBuffer_.data() + have;
      if (skip) {
        size_t drop = std::min(skip, fresh);
        skip -= drop;
        if (skip == 0 && shortEnd) drop = fresh;  // alignment bytes of the stale transfer
        std::memmove(chunk, chunk + drop, fresh - drop);
        fresh -= drop;
      }
      have += fresh;
      while (!header && have >= kHeaderSize) {
        const uint8_t* h = inBuffer_.data();
        header = ParseDevDepMsgIn(h, have, tag);
        if (header) {
          // The device may never send more than was asked for.
          if (header->transferSize > ask) return VI_ERROR_IO;
          need = kHeaderSize + header->transferSize;
          break;
        }
        if (h[0] != kDevDepMsgIn || h[2] != static_cast<uint8_t>(~h[1])) return VI_ERROR_IO;
        uint32_t staleSize = GetLe32(h + 4);
        if (staleSize > kMaxTransferSize) return VI_ERROR_IO;
        size_t staleLength = kHeaderSize + staleSize;
        size_t drop = std::min(staleLength, have);
        if (staleLength <= have && shortEnd) drop = have;  // with its alignment bytes
        skip = staleLength > have ? staleLength - have : 0;
        std::memmove(inBuffer_.data(), inBuffer_.data() + drop, have - drop);
        have -= drop;
      }
    }
    if (!header || have < need) return VI_ERROR_IO;
    std::memcpy(buffer + got, inBuffer_.data() + kHeaderSize, header->transferSize);
    got += header->transferSize;
    *received = got;
    if (header->eom) return VI_SUCCESS;
    if (termCharEnabled && header->termChar) return VI_SUCCESS_TERM_CHAR;
    if (header->transferSize == 0) return VI_ERROR_IO;  // no progress and no end
  }
  return VI_SUCCESS_MAX_CNT;
}

}  // namespace brisolt::usbtmc
