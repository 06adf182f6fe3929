// USBTMC devices over libusb-1.0.
#include <libusb.h>

#include <climits>
#include <mutex>

#include "internal.h"
#include "platform/usbtmc.h"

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
  if (libusb_get_active_config_descriptor(dev, &config) != 0 &&
      libusb_get_config_descriptor(dev, 0, &config) != 0)
    return false;
  bool ok = false;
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
        if ((ep.bmAttributes & 3) != LIBUSB_TRANSFER_TYPE_BULK) continue;
        if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
          t.in = ep.bEndpointAddress;
          t.maxPacket = ep.wMaxPacketSize ? ep.wMaxPacketSize : 64;
        } else {
          t.out = ep.bEndpointAddress;
        }
      }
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
  if (!d.iSerialNumber) return {};
  unsigned char text[256];
  int n = libusb_get_string_descriptor_ascii(h, d.iSerialNumber, text, sizeof text);
  if (n <= 0) return {};
  return std::string(reinterpret_cast<char*>(text), static_cast<size_t>(n));
}

class UsbChannel : public Channel, private usbtmc::BulkEndpoints {
 public:
  UsbChannel(libusb_device_handle* h, const TmcInterface& t) : handle_(h), tmc_(t), link_(*this) {}
  ~UsbChannel() override {
    // Releasing hands the interface back to the kernel driver (auto-detach).
    libusb_release_interface(handle_, tmc_.number);
    libusb_close(handle_);
  }

  ViStatus Write(const uint8_t* data, size_t length, uint32_t timeoutMs,
                 size_t* written) override {
    return link_.Write(data, length, timeoutMs, written);
  }
  ViStatus Read(uint8_t* buffer, size_t count, bool termCharEnabled, uint8_t termChar,
                uint32_t timeoutMs, size_t* received) override {
    return link_.Read(buffer, count, termCharEnabled, termChar, timeoutMs, received);
  }

 private:
  int Transfer(uint8_t endpoint, uint8_t* data, size_t length, unsigned timeoutMs) {
    if (length > INT_MAX) return kIoError;
    int done = 0;
    int r = libusb_bulk_transfer(handle_, endpoint, data, static_cast<int>(length), &done,
                                 timeoutMs ? timeoutMs : 1);
    if (r == 0) return done;
    if (r == LIBUSB_ERROR_TIMEOUT) {
      if (done > 0) return done;
      return kTimeout;
    }
    if (r == LIBUSB_ERROR_PIPE) libusb_clear_halt(handle_, endpoint);
    if (r == LIBUSB_ERROR_NO_DEVICE) return kGone;
    return kIoError;
  }
  int Out(const uint8_t* data, size_t length, unsigned timeoutMs) override {
    return Transfer(tmc_.out, const_cast<uint8_t*>(data), length, timeoutMs);
  }
  int In(uint8_t* data, size_t maxLength, unsigned timeoutMs) override {
    return Transfer(tmc_.in, data, maxLength, timeoutMs);
  }
  size_t MaxPacketSize() const override { return tmc_.maxPacket; }

  libusb_device_handle* handle_;
  TmcInterface tmc_;
  usbtmc::Link link_;
};

}  // namespace

ViStatus OpenUsb(const ResourceName& name, std::unique_ptr<Channel>* out) {
  libusb_context* ctx = Context();
  if (!ctx) return VI_ERROR_SYSTEM_ERROR;
  libusb_device** list = nullptr;
  ssize_t count = libusb_get_device_list(ctx, &list);
  if (count < 0) return VI_ERROR_SYSTEM_ERROR;
  ViStatus result = VI_ERROR_RSRC_NFOUND;
  for (ssize_t i = 0; i < count; ++i) {
    libusb_device_descriptor d;
    if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
    if (d.idVendor != name.vendorId || d.idProduct != name.productId) continue;
    TmcInterface tmc;
    if (!FindInterface(list[i], name.interfaceNumber, &tmc)) continue;
    libusb_device_handle* h = nullptr;
    if (libusb_open(list[i], &h) != 0) {
      result = VI_ERROR_RSRC_LOCKED;  // present but not ours to open (permissions)
      continue;
    }
    if (SerialOf(h, d) != name.serial) {
      libusb_close(h);
      continue;
    }
    // The kernel's usbtmc driver lets go of the interface while we hold it.
    libusb_set_auto_detach_kernel_driver(h, 1);
    if (libusb_claim_interface(h, tmc.number) != 0) {
      libusb_close(h);
      result = VI_ERROR_RSRC_LOCKED;
      continue;
    }
    *out = std::make_unique<UsbChannel>(h, tmc);
    result = VI_SUCCESS;
    break;
  }
  libusb_free_device_list(list, 1);
  return result;
}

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
    if (libusb_open(list[i], &h) != 0) continue;  // no access: it could not be opened either
    std::string serial = SerialOf(h, d);
    libusb_close(h);
    if (serial.empty() || serial.find("::") != std::string::npos) continue;
    found.push_back(UsbResourceString(0, d.idVendor, d.idProduct, serial, -1));
  }
  libusb_free_device_list(list, 1);
  return found;
}

}  // namespace brisolt::visa
