// Internal pieces of the instrument I/O library shared between its sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/visa/visa.h"
#include "platform/visa/visa_detail.h"

namespace brisolt::visa {

// One open connection to an instrument.
class Channel {
 public:
  virtual ~Channel() = default;
  virtual ViStatus Write(const uint8_t* data, size_t length, uint32_t timeoutMs, size_t* written) = 0;
  // Reads until `count` bytes, the termination character (when enabled) or
  // the end of a message (message-based devices), bounded by the time-out.
  virtual ViStatus Read(uint8_t* buffer, size_t count, bool termCharEnabled, uint8_t termChar, uint32_t timeoutMs,
                        size_t* received) = 0;
  virtual ViStatus SetBaudRate(uint32_t) { return VI_ERROR_NSUP_ATTR; }
  // Called from another thread while a Read or Write may be waiting: that
  // wait, and every later one, ends with VI_ERROR_ABORT.
  virtual void Interrupt() = 0;
};

// Default bound of a TCP connect when viOpen is given no time-out.
inline constexpr uint32_t kDefaultConnectTimeoutMs = 5000;
inline constexpr uint32_t kDefaultBaudRate = 115200;

ViStatus OpenTcp(const std::string& host, uint16_t port, uint32_t connectTimeoutMs, std::unique_ptr<Channel>* out);
ViStatus OpenSerial(const std::string& path, std::unique_ptr<Channel>* out);
ViStatus OpenUsb(const ResourceName& name, std::unique_ptr<Channel>* out);

// Resources present on the system. The serial ports are those of the tty
// class directory that have a device behind them, named by their node in
// devDir.
std::vector<std::string> ListSerialPorts(const std::string& ttyClassDir = "/sys/class/tty",
                                         const std::string& devDir = "/dev");
std::vector<std::string> ListUsbInstruments();

// Test and trial resources: names listed and the target each opens.
struct ExtraResource {
  std::string name;
  std::string target;
};
struct ExtraResources {
  std::vector<ExtraResource> entries;
  bool includeSystem = true;
};
ExtraResources CurrentExtraResources();
ExtraResources ParseExtraResources(const char* list, bool includeSystem);

// Milliseconds left until an absolute steady-clock deadline (ms), clamped
// to what poll() takes.
int64_t NowMs();
int PollTimeout(int64_t deadlineMs);
int64_t DeadlineAfter(uint32_t timeoutMs);

}  // namespace brisolt::visa
