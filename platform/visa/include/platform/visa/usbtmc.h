// USBTMC message framing over a pair of bulk endpoints. The framing is kept
// apart from libusb so that it can be exercised against a fake device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/visa/visa.h"

namespace brisolt::usbtmc {

inline constexpr uint8_t kDevDepMsgOut = 1;
inline constexpr uint8_t kRequestDevDepMsgIn = 2;
inline constexpr uint8_t kDevDepMsgIn = 2;
inline constexpr size_t kHeaderSize = 12;
// Largest payload asked for or sent in one transfer.
inline constexpr uint32_t kMaxTransferSize = 64 * 1024;

// Class requests on the control endpoint (bRequest).
inline constexpr uint8_t kInitiateAbortBulkOut = 1;
inline constexpr uint8_t kCheckAbortBulkOutStatus = 2;
inline constexpr uint8_t kInitiateAbortBulkIn = 3;
inline constexpr uint8_t kCheckAbortBulkInStatus = 4;
inline constexpr uint8_t kInitiateClear = 5;
inline constexpr uint8_t kCheckClearStatus = 6;
inline constexpr uint8_t kGetCapabilities = 7;
// bmRequestType of those requests: device to host, class, to the interface
// (clear, capabilities) or to an endpoint (the aborts).
inline constexpr uint8_t kToInterface = 0xA1;
inline constexpr uint8_t kToEndpoint = 0xA2;
// The first byte of every answer.
inline constexpr uint8_t kStatusSuccess = 0x01;
inline constexpr uint8_t kStatusPending = 0x02;
inline constexpr uint8_t kStatusFailed = 0x80;
inline constexpr uint8_t kStatusTransferNotInProgress = 0x81;
inline constexpr uint16_t kCapabilitiesLength = 0x18;

// Recovery bounds: status checks while the device says "pending" (with a
// pause between them), and bytes read out of the bulk-in endpoint.
inline constexpr int kMaxStatusChecks = 50;
inline constexpr unsigned kStatusPauseMs = 10;
inline constexpr size_t kMaxReadOut = 1u << 20;
inline constexpr unsigned kControlTimeoutMs = 1000;
inline constexpr unsigned kReadOutTimeoutMs = 100;

// The tag after `tag`: 1..255, wrapping from 255 to 1 (0 is never used).
uint8_t NextTag(uint8_t tag);

// n rounded up to a multiple of 4 (bulk-out transfers are padded to it).
size_t PaddedLength(size_t n);

// A DEV_DEP_MSG_OUT transfer: header, data, zero padding to 4 bytes.
std::vector<uint8_t> BuildDevDepMsgOut(uint8_t tag, const uint8_t* data, size_t length, bool eom);

// A REQUEST_DEV_DEP_MSG_IN transfer asking for at most maxSize bytes.
std::array<uint8_t, kHeaderSize> BuildRequestDevDepMsgIn(uint8_t tag, uint32_t maxSize, bool termCharEnabled,
                                                         uint8_t termChar);

struct InHeader {
  uint32_t transferSize = 0;
  bool eom = false;
  bool termChar = false;
};

// Parses a DEV_DEP_MSG_IN header; nothing when it is short, carries another
// message id, another tag or a wrong inverted tag.
std::optional<InHeader> ParseDevDepMsgIn(const uint8_t* data, size_t length, uint8_t expectedTag);

// The bulk endpoints of one USBTMC interface. Both calls return the number of
// bytes transferred, or one of the negative codes below. In() completes after
// a short packet or when maxLength bytes have arrived (as a USB bulk transfer
// does); maxLength is a multiple of MaxPacketSize().
class BulkEndpoints {
 public:
  static constexpr int kTimeout = -1;
  static constexpr int kIoError = -2;
  static constexpr int kGone = -3;
  static constexpr int kInterrupted = -4;  // the session is being closed
  virtual ~BulkEndpoints() = default;
  virtual int Out(const uint8_t* data, size_t length, unsigned timeoutMs) = 0;
  virtual int In(uint8_t* data, size_t maxLength, unsigned timeoutMs) = 0;
  virtual size_t MaxPacketSize() const = 0;
  // A class request, device to host, answered with at most `length` bytes
  // into `data`: the number of bytes answered or a negative code. Without a
  // control endpoint (the base) every request fails.
  virtual int Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                      uint16_t length, unsigned timeoutMs);
  // CLEAR_FEATURE(ENDPOINT_HALT) of the bulk-in or the bulk-out endpoint.
  virtual int ClearHalt(bool in);
  virtual uint8_t InEndpoint() const { return 0x81; }
  virtual uint8_t OutEndpoint() const { return 0x01; }
  virtual uint16_t InterfaceNumber() const { return 0; }
  // The pause between two status checks.
  virtual void Pause(unsigned ms);
};

// What GET_CAPABILITIES said.
struct Capabilities {
  bool known = false;  // the request succeeded
  uint16_t bcdUsbtmc = 0;
  bool listenOnly = false, talkOnly = false;
  bool termChar = false;  // the device can end a read at a termination character
};

// Message-level reads and writes: one Write sends one message (EOM on its
// last transfer), one Read returns one whole message (until EOM, the
// termination character when enabled, or `count` bytes).
//
// Recovery with the class requests: a read that times out (or fails) inside
// a response aborts that bulk-in transfer (INITIATE_ABORT_BULK_IN, reading
// out what the device still sends, CHECK_ABORT_BULK_IN_STATUS), so the next
// reply is the next query's; a write that fails aborts its bulk-out
// transfer (INITIATE_ABORT_BULK_OUT, CHECK_ABORT_BULK_OUT_STATUS, a clear of
// the bulk-out halt), so the next command is not appended to the cut one.
// Open() asks for the capabilities and clears the device (INITIATE_CLEAR,
// CHECK_CLEAR_STATUS, reading out what a program before left, then a clear
// of both bulk halts). Every step is traced; none is retried without bound.
class Link {
 public:
  explicit Link(BulkEndpoints& endpoints) : endpoints_(endpoints) {}

  // GET_CAPABILITIES, then the clear. False when the clear failed (the link
  // may still work: the first read drops stale replies by their tags).
  bool Open();
  ViStatus Write(const uint8_t* data, size_t length, unsigned timeoutMs, size_t* written);
  ViStatus Read(uint8_t* buffer, size_t count, bool termCharEnabled, uint8_t termChar, unsigned timeoutMs,
                size_t* received);

  uint8_t lastTag() const { return tag_; }
  const Capabilities& capabilities() const { return capabilities_; }

 private:
  uint8_t TakeTag();
  ViStatus ReadTransfer(uint8_t* buffer, size_t count, bool termCharEnabled, uint8_t termChar, unsigned timeoutMs,
                        size_t* got, bool* done, ViStatus* endStatus);
  // One INITIATE_* request: its status byte, or -1 when it could not be made.
  int Initiate(uint8_t type, uint8_t request, const char* name, uint16_t value, uint16_t index, uint16_t length);
  // Polls a CHECK_* request until it succeeds (true), fails, or the bound
  // is reached. While pending, reads out what the device flags when
  // `dropped` is given (counting the bytes), else pauses.
  bool AwaitStatus(uint8_t type, uint8_t request, const char* name, uint16_t index, uint16_t length, size_t* dropped);
  bool AbortBulkIn(uint8_t tag);
  bool AbortBulkOut(uint8_t tag);
  bool Clear();
  // Reads and drops bulk-in data until a short packet, a time-out or the bound.
  size_t ReadOut();
  // One line to the debug trace (platform/trace/trace.h).
  static void Trace(const std::string& line);

  BulkEndpoints& endpoints_;
  uint8_t tag_ = 0;  // the last tag used; the first transfer uses 1
  std::vector<uint8_t> inBuffer_;
  Capabilities capabilities_;
};

}  // namespace brisolt::usbtmc
