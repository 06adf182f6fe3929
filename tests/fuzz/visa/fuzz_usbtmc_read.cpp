// A USBTMC session against a device whose bulk-in and control answers come
// from the input: byte 0 picks the packet size and the read count, then each
// answer is a length byte followed by that many bytes. The open (capability
// and clear requests), the reads with their aborts and a write with its
// abort must stay inside the caller's buffers and end (data, error or
// time-out) in bounded steps without a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/visa/usbtmc.h"

namespace {

class ScriptedDevice : public brisolt::usbtmc::BulkEndpoints {
 public:
  ScriptedDevice(const uint8_t* data, size_t size, size_t packet) : p_(data), end_(data + size), packet_(packet) {}
  int Out(const uint8_t*, size_t length, unsigned) override { return static_cast<int>(length); }
  int In(uint8_t* data, size_t maxLength, unsigned) override {
    if (p_ >= end_) return kTimeout;
    size_t n = *p_;
    ++p_;
    n = std::min(n, static_cast<size_t>(end_ - p_));
    n = std::min(n, maxLength);
    std::memcpy(data, p_, n);
    p_ += n;
    return static_cast<int>(n);
  }
  size_t MaxPacketSize() const override { return packet_; }
  int Control(uint8_t, uint8_t, uint16_t, uint16_t, uint8_t* data, uint16_t length, unsigned) override {
    if (++controls_ > 10000) __builtin_trap();  // the recoveries are bounded
    int n = In(data, length, 0);
    return n;
  }
  int ClearHalt(bool) override { return 0; }
  void Pause(unsigned) override {}

 private:
  int controls_ = 0;
  const uint8_t* p_;
  const uint8_t* end_;
  size_t packet_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const size_t kPackets[] = {8, 16, 64, 512};
  size_t packet = kPackets[data[0] & 3];
  size_t count = 1 + (data[0] >> 2) * 9;  // 1 .. 568
  ScriptedDevice dev(data + 1, size - 1, packet);
  brisolt::usbtmc::Link link(dev);
  if (data[0] & 2) (void)link.Open();
  std::vector<uint8_t> buffer(count);
  size_t got = 0;
  for (int i = 0; i < 3; ++i) {
    (void)link.Read(buffer.data(), buffer.size(), (data[0] & 1) != 0, '\n', 1000, &got);
    if (got > buffer.size()) __builtin_trap();
  }
  size_t written = 0;
  (void)link.Write(buffer.data(), buffer.size(), 1000, &written);
  if (written > buffer.size()) __builtin_trap();
  return 0;
}
