// USBTMC message framing over a pair of bulk endpoints. The framing is kept
// apart from libusb so that it can be exercised against a fake device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/visa.h"

namespace brisolt::usbtmc {

inline constexpr uint8_t kDevDepMsgOut = 1;
inline constexpr uint8_t kRequestDevDepMsgIn = 2;
inline constexpr uint8_t kDevDepMsgIn = 2;
inline constexpr size_t kHeaderSize = 12;
// Largest payload asked for or sent in one transfer.
inline constexpr uint32_t kMaxTransferSize = 64 * 1024;

// The tag after `tag`: 1..255, wrapping from 255 to 1 (0 is never used).
uint8_t NextTag(uint8_t tag);

// n rounded up to a multiple of 4 (bulk-out transfers are padded to it).
size_t PaddedLength(size_t n);

// A DEV_DEP_MSG_OUT transfer: header, data, zero padding to 4 bytes.
std::vector<uint8_t> BuildDevDepMsgOut(uint8_t tag, const uint8_t* data, size_t length, bool eom);

// A REQUEST_DEV_DEP_MSG_IN transfer asking for at most maxSize bytes.
std::array<uint8_t, kHeaderSize> BuildRequestDevDepMsgIn(uint8_t tag, uint32_t maxSize,
                                                         bool termCharEnabled, uint8_t termChar);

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
  virtual ~BulkEndpoints() = default;
  virtual int Out(const uint8_t* data, size_t length, unsigned timeoutMs) = 0;
  virtual int In(uint8_t* data, size_t maxLength, unsigned timeoutMs) = 0;
  virtual size_t MaxPacketSize() const = 0;
};

// Message-level reads and writes: one Write sends one message (EOM on its
// last transfer), one Read returns one whole message (until EOM, the
// termination character when enabled, or `count` bytes).
class Link {
 public:
  explicit Link(BulkEndpoints& endpoints) : endpoints_(endpoints) {}

  ViStatus Write(const uint8_t* data, size_t length, unsigned timeoutMs, size_t* written);
  ViStatus Read(uint8_t* buffer, size_t count, bool termCharEnabled, uint8_t termChar,
                unsigned timeoutMs, size_t* received);

  uint8_t lastTag() const { return tag_; }

 private:
  uint8_t TakeTag();
  BulkEndpoints& endpoints_;
  uint8_t tag_ = 0;  // the last tag used; the first transfer uses 1
  std::vector<uint8_t> inBuffer_;
};

}  // namespace brisolt::usbtmc
