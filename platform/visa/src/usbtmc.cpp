#include "platform/visa/usbtmc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/trace/trace.h"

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
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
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
  if (code == BulkEndpoints::kInterrupted) return VI_ERROR_ABORT;
  return VI_ERROR_IO;
}

const char* CodeName(int code) {
  switch (code) {
    case BulkEndpoints::kTimeout:
      return "time-out";
    case BulkEndpoints::kGone:
      return "device gone";
    case BulkEndpoints::kInterrupted:
      return "interrupted";
    default:
      return "I/O error";
  }
}

// A failure that an abort can mend: the device is there, the transfer hangs.
bool Recoverable(ViStatus st) { return st == VI_ERROR_TMO || st == VI_ERROR_IO; }

std::string Hex(uint8_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "0x%02X", v);
  return b;
}

}  // namespace

void Link::Trace(const std::string& line) { plat::DebugTrace(line); }

int BulkEndpoints::Control(uint8_t, uint8_t, uint16_t, uint16_t, uint8_t*, uint16_t, unsigned) { return kIoError; }
int BulkEndpoints::ClearHalt(bool) { return kIoError; }
void BulkEndpoints::Pause(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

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

std::array<uint8_t, kHeaderSize> BuildRequestDevDepMsgIn(uint8_t tag, uint32_t maxSize, bool termCharEnabled,
                                                         uint8_t termChar) {
  std::array<uint8_t, kHeaderSize> h{};
  PutTag(h.data(), kRequestDevDepMsgIn, tag);
  PutLe32(h.data() + 4, maxSize);
  h[8] = termCharEnabled ? 2 : 0;
  h[9] = termCharEnabled ? termChar : 0;
  return h;
}

std::optional<InHeader> ParseDevDepMsgIn(const uint8_t* data, size_t length, uint8_t expectedTag) {
  if (length < kHeaderSize) return std::nullopt;
  if (data[0] != kDevDepMsgIn || data[1] != expectedTag || data[2] != static_cast<uint8_t>(~expectedTag))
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
    ViStatus st = VI_SUCCESS;
    if (left == 0) {
      st = VI_ERROR_TMO;
    } else {
      int r = endpoints_.Out(transfer.data(), transfer.size(), left);
      if (r < 0) {
        st = EndpointError(r);
      } else if (static_cast<size_t>(r) != transfer.size()) {
        st = VI_ERROR_IO;
      }
    }
    if (st != VI_SUCCESS) {
      Trace("USBTMC: write failed (tag " + std::to_string(tag_) + ", " + std::to_string(done) + " of " +
            std::to_string(length) + " bytes sent)\n");
      // The device holds the start of a message: abort it, so that the next
      // command is a message of its own and not the rest of this one.
      if (Recoverable(st) && (done > 0 || left > 0)) AbortBulkOut(tag_);
      return st;
    }
    done += chunk;
    *written = done;
  } while (done < length);
  return VI_SUCCESS;
}

ViStatus Link::Read(uint8_t* buffer, size_t count, bool termCharEnabled, uint8_t termChar, unsigned timeoutMs,
                    size_t* received) {
  *received = 0;
  if (count == 0) return VI_SUCCESS_MAX_CNT;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const size_t packet = std::max<size_t>(endpoints_.MaxPacketSize(), 4);
  size_t got = 0;
  while (got < count) {
    uint32_t ask = static_cast<uint32_t>(std::min<size_t>(count - got, kMaxTransferSize));
    uint8_t tag = TakeTag();
    // A device that cannot stop at a termination character is not asked to.
    const bool deviceTerm = termCharEnabled && (!capabilities_.known || capabilities_.termChar);
    auto request = BuildRequestDevDepMsgIn(tag, ask, deviceTerm, termChar);
    unsigned left = Remaining(deadline);
    if (left == 0) return VI_ERROR_TMO;
    int r = endpoints_.Out(request.data(), request.size(), left);
    if (r < 0) {
      Trace(std::string("USBTMC: REQUEST_DEV_DEP_MSG_IN not sent (") + CodeName(r) + ")\n");
      if (Recoverable(EndpointError(r))) AbortBulkOut(tag);
      return EndpointError(r);
    }
    if (static_cast<size_t>(r) != request.size()) {
      AbortBulkOut(tag);
      return VI_ERROR_IO;
    }
    // From here the device owes a response with this tag: a failure aborts it.
    auto fail = [this, tag, &got](ViStatus st, const char* why) {
      Trace("USBTMC: read failed (tag " + std::to_string(tag) + ", " + why + ", " + std::to_string(got) +
            " bytes taken)\n");
      if (Recoverable(st)) AbortBulkIn(tag);
      return st;
    };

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
      if (left == 0) return fail(VI_ERROR_TMO, "time-out");
      size_t want = wholePackets(room - have);
      int n = endpoints_.In(inBuffer_.data() + have, want, left);
      if (n < 0) return fail(EndpointError(n), CodeName(n));
      if (n == 0) {
        // A zero-length packet ends a transfer: harmless before this reply starts.
        if (have == 0 && !header) continue;
        return fail(VI_ERROR_IO, "transfer ended early");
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
          if (header->transferSize > ask) return fail(VI_ERROR_IO, "more than asked for");
          need = kHeaderSize + header->transferSize;
          break;
        }
        if (h[0] != kDevDepMsgIn || h[2] != static_cast<uint8_t>(~h[1])) return fail(VI_ERROR_IO, "no message header");
        uint32_t staleSize = GetLe32(h + 4);
        if (staleSize > kMaxTransferSize) return fail(VI_ERROR_IO, "stale transfer too long");
        size_t staleLength = kHeaderSize + staleSize;
        size_t drop = std::min(staleLength, have);
        if (staleLength <= have && shortEnd) drop = have;  // with its alignment bytes
        skip = staleLength > have ? staleLength - have : 0;
        std::memmove(inBuffer_.data(), inBuffer_.data() + drop, have - drop);
        have -= drop;
      }
    }
    if (!header || have < need) return fail(VI_ERROR_IO, "short transfer");
    std::memcpy(buffer + got, inBuffer_.data() + kHeaderSize, header->transferSize);
    got += header->transferSize;
    *received = got;
    if (header->eom) return VI_SUCCESS;
    if (termCharEnabled && header->termChar) return VI_SUCCESS_TERM_CHAR;
    if (header->transferSize == 0) {  // no progress and no end
      Trace("USBTMC: empty transfer without end of message\n");
      return VI_ERROR_IO;
    }
  }
  return VI_SUCCESS_MAX_CNT;
}

size_t Link::ReadOut() {
  const size_t packet = std::max<size_t>(endpoints_.MaxPacketSize(), 4);
  std::vector<uint8_t> scratch(std::max<size_t>(packet * 16, 1024) / packet * packet);
  size_t total = 0;
  bool haltCleared = false;
  while (total < kMaxReadOut) {
    int n = endpoints_.In(scratch.data(), scratch.size(), kReadOutTimeoutMs);
    if (n == BulkEndpoints::kIoError && !haltCleared) {
      // A halted bulk-in endpoint (left so by a program before) cannot be
      // read out until its halt is cleared.
      haltCleared = true;
      Trace("USBTMC: bulk-in halted, clearing the halt\n");
      if (endpoints_.ClearHalt(true) >= 0) continue;
    }
    if (n < 0) break;  // nothing more within the time (or the device failed)
    total += static_cast<size_t>(n);
    if (static_cast<size_t>(n) % packet != 0 || n == 0) break;  // a short packet ends the transfer
  }
  return total;
}

int Link::Initiate(uint8_t type, uint8_t request, const char* name, uint16_t value, uint16_t index, uint16_t length) {
  uint8_t r[2] = {0, 0};
  int n = endpoints_.Control(type, request, value, index, r, length, kControlTimeoutMs);
  if (n < 1) {
    Trace(std::string("USBTMC: ") + name + " failed (" + CodeName(n) + ")\n");
    return -1;
  }
  if (r[0] == kStatusFailed && request != kInitiateClear) {
    // No transfer in progress: the device had nothing left of it.
    Trace(std::string("USBTMC: ") + name + ": nothing to abort\n");
  } else if (r[0] != kStatusSuccess) {
    Trace(std::string("USBTMC: ") + name + " refused (status " + Hex(r[0]) + ")\n");
  }
  return r[0];
}

bool Link::AwaitStatus(uint8_t type, uint8_t request, const char* name, uint16_t index, uint16_t length,
                       size_t* dropped) {
  for (int check = 0; check < kMaxStatusChecks; ++check) {
    uint8_t st[8] = {};
    int n = endpoints_.Control(type, request, 0, index, st, length, kControlTimeoutMs);
    if (n < 1) {
      Trace(std::string("USBTMC: ") + name + " failed (" + CodeName(n) + ")\n");
      return false;
    }
    if (st[0] == kStatusSuccess) return true;
    if (st[0] != kStatusPending) {
      Trace(std::string("USBTMC: ") + name + " status " + Hex(st[0]) + "\n");
      return false;
    }
    // Pending: read out what the device says it still queues (bit 0 of the
    // second byte), or wait for it.
    if (dropped && n >= 2 && (st[1] & 1)) {
      *dropped += ReadOut();
    } else {
      endpoints_.Pause(kStatusPauseMs);
    }
  }
  Trace(std::string("USBTMC: ") + name + " still pending, given up\n");
  return false;
}

bool Link::AbortBulkIn(uint8_t tag) {
  const int status =
      Initiate(kToEndpoint, kInitiateAbortBulkIn, "INITIATE_ABORT_BULK_IN", tag, endpoints_.InEndpoint(), 2);
  if (status == kStatusFailed) return true;
  if (status != kStatusSuccess) return false;
  size_t dropped = ReadOut();
  if (!AwaitStatus(kToEndpoint, kCheckAbortBulkInStatus, "CHECK_ABORT_BULK_IN_STATUS", endpoints_.InEndpoint(), 8,
                   &dropped))
    return false;
  Trace("USBTMC: bulk-in transfer aborted (tag " + std::to_string(tag) + ", " + std::to_string(dropped) +
        " bytes dropped)\n");
  return true;
}

bool Link::AbortBulkOut(uint8_t tag) {
  const int status =
      Initiate(kToEndpoint, kInitiateAbortBulkOut, "INITIATE_ABORT_BULK_OUT", tag, endpoints_.OutEndpoint(), 2);
  if (status == kStatusFailed) return true;
  if (status != kStatusSuccess) return false;
  if (!AwaitStatus(kToEndpoint, kCheckAbortBulkOutStatus, "CHECK_ABORT_BULK_OUT_STATUS", endpoints_.OutEndpoint(), 8,
                   nullptr))
    return false;
  // The device halts its bulk-out endpoint after the abort.
  if (endpoints_.ClearHalt(false) < 0) Trace("USBTMC: clearing the bulk-out halt failed\n");
  Trace("USBTMC: bulk-out transfer aborted (tag " + std::to_string(tag) + ")\n");
  return true;
}

bool Link::Clear() {
  const uint16_t intf = endpoints_.InterfaceNumber();
  if (Initiate(kToInterface, kInitiateClear, "INITIATE_CLEAR", 0, intf, 1) != kStatusSuccess) return false;
  size_t dropped = 0;
  if (!AwaitStatus(kToInterface, kCheckClearStatus, "CHECK_CLEAR_STATUS", intf, 2, &dropped)) return false;
  // The class wants the bulk-out halt cleared after a clear; the bulk-in one
  // is cleared too, so that a halt left by a program before ends.
  bool ok = endpoints_.ClearHalt(false) >= 0;
  ok = endpoints_.ClearHalt(true) >= 0 && ok;
  if (!ok) Trace("USBTMC: clearing a bulk halt failed\n");
  Trace("USBTMC: device cleared (" + std::to_string(dropped) + " stale bytes dropped)\n");
  return ok;
}

bool Link::Open() {
  uint8_t caps[kCapabilitiesLength] = {};
  int n = endpoints_.Control(kToInterface, kGetCapabilities, 0, endpoints_.InterfaceNumber(), caps, kCapabilitiesLength,
                             kControlTimeoutMs);
  capabilities_ = Capabilities();
  if (n >= 6 && caps[0] == kStatusSuccess) {
    capabilities_.known = true;
    capabilities_.bcdUsbtmc = static_cast<uint16_t>(caps[2] | caps[3] << 8);
    capabilities_.listenOnly = (caps[4] & 1) != 0;
    capabilities_.talkOnly = (caps[4] & 2) != 0;
    capabilities_.termChar = (caps[5] & 1) != 0;
    char line[128];
    std::snprintf(line, sizeof line, "USBTMC: capabilities %X.%02X%s%s%s\n", capabilities_.bcdUsbtmc >> 8,
                  capabilities_.bcdUsbtmc & 0xFF, capabilities_.termChar ? ", termination character" : "",
                  capabilities_.listenOnly ? ", listen-only" : "", capabilities_.talkOnly ? ", talk-only" : "");
    Trace(line);
  } else {
    Trace(n < 1 ? std::string("USBTMC: GET_CAPABILITIES failed (") + CodeName(n) + ")\n"
                : "USBTMC: GET_CAPABILITIES status " + Hex(caps[0]) + "\n");
  }
  return Clear();
}

}  // namespace brisolt::usbtmc
