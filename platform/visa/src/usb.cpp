// USBTMC devices over libusb-1.0.
#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <mutex>

#include "internal.h"
#include "platform/trace/trace.h"
#include "platform/visa/usbtmc.h"

namespace brisolt::visa {
namespace {

constexpr uint8_t kClassApplication = 0xFE;
constexpr uint8_t kSubclassUsbtmc = 0x03;

libusb_context* Context() {
  static std::once_flag once;
  static libusb_context* context = nullptr;
  std::call_once(once, [] {
    if (libusb_init(&context) != 0) context = nullptr;
  });
  return context;
}

struct TmcInterface {
  int number = -1;
  int configuration = 0;
  uint8_t in = 0, out = 0;
  size_t maxPacket = 64;
};

// The first USBTMC interface of the active (else the first) configuration,
// or the one numbered `wanted`.
bool FindInterface(libusb_device* dev, int wanted, TmcInterface* found) {
  libusb_config_descriptor* config = nullptr;
  // Falls back to configuration index 0 when the active one cannot be read. Either way the
  // descriptor is freed before returning.
  if (libusb_get_active_config_descriptor(dev, &config) != 0 && libusb_get_config_descriptor(dev, 0, &config) != 0)
    return false;
  bool ok = false;
  // The !ok test stops both loops at the first match, so the lowest-numbered matching interface
  // and alternate setting win. Only class and subclass are compared; the protocol byte is not
  // checked.
  for (int i = 0; i < config->bNumInterfaces && !ok; ++i) {
    const libusb_interface& intf = config->interface[i];
    for (int a = 0; a < intf.num_altsetting && !ok; ++a) {
      const libusb_interface_descriptor& d = intf.altsetting[a];
      if (d.bInterfaceClass != kClassApplication || d.bInterfaceSubClass != kSubclassUsbtmc) continue;
      if (wanted >= 0 && d.bInterfaceNumber != wanted) continue;
      TmcInterface t;
      t.number = d.bInterfaceNumber;
      t.configuration = config->bConfigurationValue;
      for (int e = 0; e < d.bNumEndpoints; ++e) {
        const libusb_endpoint_descriptor& ep = d.endpoint[e];
        // The low two bits of bmAttributes give the transfer type, so interrupt and isochronous
        // endpoints are skipped. When several bulk endpoints share a direction, the last one
        // listed is kept.
        if ((ep.bmAttributes & 3) != LIBUSB_TRANSFER_TYPE_BULK) continue;
        if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
          t.in = ep.bEndpointAddress;
          t.maxPacket = ep.wMaxPacketSize ? ep.wMaxPacketSize : 64;
        } else {
          t.out = ep.bEndpointAddress;
        }
      }
      // An interface that lacks either a bulk-in or a bulk-out endpoint is passed over, and the
      // search goes on.
      if (t.in && t.out) {
        *found = t;
        ok = true;
      }
    }
  }
  libusb_free_config_descriptor(config);
  return ok;
}

std::string SerialOf(libusb_device_handle* h, const libusb_device_descriptor& d) {
  // Returns empty when the device declares no serial string or the read fails. Only the n bytes
  // written are used, so no terminator is relied on.
  if (!d.iSerialNumber) return {};
  unsigned char text[256];
  int n = libusb_get_string_descriptor_ascii(h, d.iSerialNumber, text, sizeof text);
  if (n <= 0) return {};
  return std::string(reinterpret_cast<char*>(text), static_cast<size_t>(n));
}

// The serial field of the device's resource string: its serial number, or
// its bus and port path when it has none.
std::string SerialFieldOf(libusb_device* dev, libusb_device_handle* h, const libusb_device_descriptor& d) {
  uint8_t ports[8];
  // A negative result, such as an error for a path deeper than 8 ports, gives an empty path.
  int depth = libusb_get_port_numbers(dev, ports, sizeof ports);
  std::vector<uint8_t> path(ports, ports + (depth > 0 ? depth : 0));
  return UsbSerialField(SerialOf(h, d), libusb_get_bus_number(dev), path);
}

std::string Ids(uint16_t vid, uint16_t pid) {
  char b[16];
  // Two four-digit lower-case hex fields, e.g. vid 0x0abc and pid 0x0012 give "0abc:0012". Used
  // only in trace text.
  std::snprintf(b, sizeof b, "%04x:%04x", vid, pid);
  return b;
}

// A bulk transfer is made in slices of this length, so that an interrupt
// ends a wait within one slice.
constexpr unsigned kSliceMs = 100;

// Owns one claimed interface and its handle. It is also the BulkEndpoints that its own link_
// drives: Write and Read go to the link, which calls back into Out, In, Control and ClearHalt
// here. interrupted_ is never reset, so after Interrupt every later transfer fails with
// kInterrupted.
class UsbChannel : public Channel, private usbtmc::BulkEndpoints {
 public:
  UsbChannel(libusb_device_handle* h, const TmcInterface& t) : handle_(h), tmc_(t), link_(*this) {}
  ~UsbChannel() override {
    // Releasing hands the interface back to the kernel driver (auto-detach).
    libusb_release_interface(handle_, tmc_.number);
    // The interface is released before the handle it was claimed on is closed.
    libusb_close(handle_);
  }

  // Open runs through these endpoints. OpenUsb keeps the channel even when this returns false.
  bool Start() { return link_.Open(); }
  // May be called from another thread. A running Transfer sees the flag at its next slice, within
  // about kSliceMs; Control checks it only before starting.
  void Interrupt() override { interrupted_.store(true); }

  ViStatus Write(const uint8_t* data, size_t length, uint32_t timeoutMs, size_t* written) override {
    return link_.Write(data, length, timeoutMs, written);
  }
  ViStatus Read(uint8_t* buffer, size_t count, bool termCharEnabled, uint8_t termChar, uint32_t timeoutMs,
                size_t* received) override {
    return link_.Read(buffer, count, termCharEnabled, termChar, timeoutMs, received);
  }

 private:
  int Transfer(uint8_t endpoint, uint8_t* data, size_t length, unsigned timeoutMs) {
    // libusb takes an int length, so a longer buffer is refused before any transfer.
    if (length > INT_MAX) return kIoError;
    const bool in = (endpoint & LIBUSB_ENDPOINT_IN) != 0;
    // A zero timeout becomes 1 ms, so the wait still has a bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs ? timeoutMs : 1);
    size_t total = 0;
    for (;;) {
      if (interrupted_.load()) return kInterrupted;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // Each slice is the time left, clamped to 1..100 ms. For example, 250 ms left gives slices
      // of 100, 100, then about 50.
      unsigned slice = static_cast<unsigned>(std::clamp<int64_t>(left.count(), 1, kSliceMs));
      int done = 0;
      int r = libusb_bulk_transfer(handle_, endpoint, data + total, static_cast<int>(length - total), &done, slice);
      // done counts bytes moved even in a slice that timed out, so the next slice resumes at data
      // + total.
      total += static_cast<size_t>(done > 0 ? done : 0);
      if (r == 0) return static_cast<int>(total);
      if (r == LIBUSB_ERROR_TIMEOUT) {
        // Bulk-in: what has come is handed on (the link knows a transfer ends
        // with a short packet); bulk-out goes on from where the slice ended.
        if ((in && total > 0) || total == length) return static_cast<int>(total);
        // This slice used all the remaining time, so a partial count is returned if there is one,
        // otherwise kTimeout.
        if (left.count() <= static_cast<int64_t>(slice)) return total > 0 ? static_cast<int>(total) : kTimeout;
        continue;
      }
      plat::DebugTrace(std::string("USB: bulk ") + (in ? "in" : "out") + " transfer failed: " + libusb_error_name(r) +
                       "\n");
      // A stalled endpoint is cleared for the next transfer, but this one still reports an I/O
      // error.
      if (r == LIBUSB_ERROR_PIPE) libusb_clear_halt(handle_, endpoint);
      if (r == LIBUSB_ERROR_NO_DEVICE) return kGone;
      return kIoError;
    }
  }
  // One libusb call with the full timeout, not sliced, so an interrupt during it does not cut it
  // short. Returns the byte count or a BulkEndpoints code.
  int Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data, uint16_t length,
              unsigned timeoutMs) override {
    if (interrupted_.load()) return kInterrupted;
    int r = libusb_control_transfer(handle_, requestType, request, value, index, data, length, timeoutMs);
    if (r >= 0) return r;
    if (r == LIBUSB_ERROR_NO_DEVICE) return kGone;
    return r == LIBUSB_ERROR_TIMEOUT ? kTimeout : kIoError;
  }
  int ClearHalt(bool in) override {
    int r = libusb_clear_halt(handle_, in ? tmc_.in : tmc_.out);
    if (r != 0) plat::DebugTrace(std::string("USB: clear halt failed: ") + libusb_error_name(r) + "\n");
    return r == 0 ? 0 : kIoError;
  }
  uint8_t InEndpoint() const override { return tmc_.in; }
  uint8_t OutEndpoint() const override { return tmc_.out; }
  uint16_t InterfaceNumber() const override { return static_cast<uint16_t>(tmc_.number); }
  int Out(const uint8_t* data, size_t length, unsigned timeoutMs) override {
    // The out direction only reads from data. The cast lets both directions share Transfer.
    return Transfer(tmc_.out, const_cast<uint8_t*>(data), length, timeoutMs);
  }
  int In(uint8_t* data, size_t maxLength, unsigned timeoutMs) override {
    return Transfer(tmc_.in, data, maxLength, timeoutMs);
  }
  size_t MaxPacketSize() const override { return tmc_.maxPacket; }

  libusb_device_handle* handle_;
  TmcInterface tmc_;
  usbtmc::Link link_;
  std::atomic<bool> interrupted_{false};
};

}  // namespace

// Opens the first device whose ids, USBTMC interface and serial field all match. result becomes
// RSRC_LOCKED once a candidate cannot be opened or claimed, and stays so unless a later device
// succeeds.
ViStatus OpenUsb(const ResourceName& name, std::unique_ptr<Channel>* out) {
  libusb_context* ctx = Context();
  if (!ctx) {
    plat::DebugTrace("USB: libusb could not be started\n");
    return VI_ERROR_SYSTEM_ERROR;
  }
  libusb_device** list = nullptr;
  ssize_t count = libusb_get_device_list(ctx, &list);
  if (count < 0) {
    plat::DebugTrace(std::string("USB: no device list: ") + libusb_error_name(static_cast<int>(count)) + "\n");
    return VI_ERROR_SYSTEM_ERROR;
  }
  const std::string ids = Ids(name.vendorId, name.productId);
  ViStatus result = VI_ERROR_RSRC_NFOUND;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor d;
    if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
    if (d.idVendor != name.vendorId || d.idProduct != name.productId) continue;
    TmcInterface tmc;
    // A negative interfaceNumber accepts the first USBTMC interface found.
    if (!FindInterface(list[i], name.interfaceNumber, &tmc)) continue;
    libusb_device_handle* h = nullptr;
    if (int r = libusb_open(list[i], &h); r != 0) {
      // Present but not ours to open: usually the permissions of the node.
      plat::DebugTrace("USB: cannot open " + ids + ": " + libusb_error_name(r) +
                       (r == LIBUSB_ERROR_ACCESS ? " (is the udev rule installed and the user in plugdev?)\n" : "\n"));
      result = VI_ERROR_RSRC_LOCKED;
      continue;
    }
    // The serial string can only be read through an open handle, so a device is opened before it
    // can be ruled out, and closed again on mismatch.
    if (SerialFieldOf(list[i], h, d) != name.serial) {
      libusb_close(h);
      continue;
    }
    // The kernel's usbtmc driver lets go of the interface while we hold it.
    libusb_set_auto_detach_kernel_driver(h, 1);
    if (int r = libusb_claim_interface(h, tmc.number); r != 0) {
      plat::DebugTrace("USB: cannot claim interface " + std::to_string(tmc.number) + " of " + ids + ": " +
                       libusb_error_name(r) + "\n");
      libusb_close(h);
      result = VI_ERROR_RSRC_LOCKED;
      continue;
    }
    // From here the channel owns h; its destructor releases the interface and closes the handle.
    auto channel = std::make_unique<UsbChannel>(h, tmc);
    // A clear at open drops what a program before left in the device.
    if (!channel->Start()) plat::DebugTrace("USB: " + ids + " opened without a clear\n");
    *out = std::move(channel);
    result = VI_SUCCESS;
    break;
  }
  // Drops the list's reference to each device; an opened handle holds its own.
  libusb_free_device_list(list, 1);
  if (result == VI_ERROR_RSRC_NFOUND)
    plat::DebugTrace("USB: no USBTMC device " + ids + " with serial " + name.serial + "\n");
  return result;
}

// Lists each USBTMC device this process can open, using the same interface search as OpenUsb with
// any interface number. A device that cannot be opened is traced and left out.
std::vector<std::string> ListUsbInstruments() {
  std::vector<std::string> found;
  libusb_context* ctx = Context();
  if (!ctx) return found;
  libusb_device** list = nullptr;
  ssize_t count = libusb_get_device_list(ctx, &list);
  if (count < 0) return found;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor d;
    if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
    TmcInterface tmc;
    if (!FindInterface(list[i], -1, &tmc)) continue;
    libusb_device_handle* h = nullptr;
    if (int r = libusb_open(list[i], &h); r != 0) {  // no access: it could not be opened either
      plat::DebugTrace("USB: USBTMC device " + Ids(d.idVendor, d.idProduct) + " not listed: " + libusb_error_name(r) +
                       "\n");
      continue;
    }
    std::string serial = SerialFieldOf(list[i], h, d);
    libusb_close(h);
    // A serial field that is empty or contains "::" is not listed.
    if (serial.empty() || serial.find("::") != std::string::npos) continue;
    found.push_back(UsbResourceString(0, d.idVendor, d.idProduct, serial, -1));
  }
  libusb_free_device_list(list, 1);
  return found;
}

}  // namespace brisolt::visa
