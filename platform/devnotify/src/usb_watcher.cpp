// The libusb watcher: hot-plug callbacks on an event thread of its own.
#include <libusb.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "platform/devnotify/devnotify.h"

namespace plat {
namespace {

constexpr const char* kSysfsDevices = "/sys/bus/usb/devices/";

// One line of a sysfs attribute, at most 255 bytes, without its newline.
std::string ReadAttribute(const std::string& location, const char* name) {
  // A missing or unreadable attribute gives an empty string, which makes the serial fall back to
  // the location.
  std::ifstream in(std::string(kSysfsDevices) + location + "/" + name, std::ios::binary);
  if (!in) return {};
  char buf[256] = {};
  in.read(buf, sizeof buf - 1);
  std::string s(buf, static_cast<std::size_t>(in.gcount()));
  const std::size_t end = s.find_first_of("\r\n");
  if (end != std::string::npos) s.resize(end);
  return s;
}

bool HasTestAndMeasurementInterface(libusb_device* dev) {
  libusb_config_descriptor* cfg = nullptr;
  // Only configuration index 0 is examined; a device whose descriptor cannot be read counts as
  // having no such interface.
  if (libusb_get_config_descriptor(dev, 0, &cfg) != 0 || cfg == nullptr) return false;
  bool found = false;
  for (int i = 0; i < cfg->bNumInterfaces && !found; ++i) {
    const libusb_interface& itf = cfg->interface[i];
    for (int a = 0; a < itf.num_altsetting && !found; ++a)
      found = itf.altsetting[a].bInterfaceClass == 0xFE && itf.altsetting[a].bInterfaceSubClass == 0x03;
  }
  libusb_free_config_descriptor(cfg);
  return found;
}

// The sysfs name of the device: "<bus>-<port>.<port>...", "usb<bus>" for a
// root hub.
std::string Location(libusb_device* dev) {
  const unsigned bus = libusb_get_bus_number(dev);
  std::uint8_t ports[8];
  const int n = libusb_get_port_numbers(dev, ports, static_cast<int>(sizeof ports));
  char buf[64];
  // No ports, or an error from libusb, is treated as a root hub.
  if (n <= 0) {
    std::snprintf(buf, sizeof buf, "usb%u", bus);
    return buf;
  }
  // Bus 1 with ports {2, 3} gives "1-2.3".
  std::snprintf(buf, sizeof buf, "%u-%u", bus, static_cast<unsigned>(ports[0]));
  std::string s = buf;
  for (int i = 1; i < n; ++i) {
    std::snprintf(buf, sizeof buf, ".%u", static_cast<unsigned>(ports[i]));
    s += buf;
  }
  return s;
}

std::uint64_t Key(libusb_device* dev) {
  // The address fills the low 8 bits and the bus the bits above: bus 3 and address 5 give 0x305.
  return (static_cast<std::uint64_t>(libusb_get_bus_number(dev)) << 8) | libusb_get_device_address(dev);
}

class UsbDeviceWatcher final : public IDeviceWatcher {
 public:
  ~UsbDeviceWatcher() override { Unregister(); }

  bool Register(DeviceEventCallback cb) override {
    // A second Register while registered fails and leaves the running watcher untouched.
    if (ctx_ != nullptr) return false;
    if (libusb_init(&ctx_) != 0) {
      ctx_ = nullptr;
      return false;
    }
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) {
      libusb_exit(ctx_);
      ctx_ = nullptr;
      return false;
    }
    cb_ = std::move(cb);
    // The devices already attached are recorded (so their removal can be
    // reported) but not reported as arrivals: they run synchronously here.
    enumerating_.store(true);
    const int rc = libusb_hotplug_register_callback(
        ctx_, static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        LIBUSB_HOTPLUG_ENUMERATE, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        &UsbDeviceWatcher::OnHotplug, this, &handle_);
    // Cleared once registration returns, so arrivals later handled by the event thread are
    // reported.
    enumerating_.store(false);
    if (rc != LIBUSB_SUCCESS) {
      libusb_exit(ctx_);
      ctx_ = nullptr;
      cb_ = nullptr;
      return false;
    }
    running_.store(true);
    thread_ = std::thread([this] {
      while (running_.load()) {
        // The thread wakes at least every 200 ms to check running_, so it ends even if no
        // interrupt reaches it.
        timeval tv{0, 200000};
        libusb_handle_events_timeout_completed(ctx_, &tv, nullptr);
      }
    });
    return true;
  }

  void Unregister() override {
    if (ctx_ == nullptr) return;
    running_.store(false);
    // Order matters: deregistering stops new callbacks, the interrupt wakes the thread from its
    // wait, and only after the join may the context be freed and cb_ cleared, since the thread
    // uses both.
    libusb_hotplug_deregister_callback(ctx_, handle_);
    libusb_interrupt_event_handler(ctx_);
    if (thread_.joinable()) thread_.join();
    libusb_exit(ctx_);
    ctx_ = nullptr;
    cb_ = nullptr;
  }

  IDeviceDatabase& Database() override { return table_; }

 private:
  static int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device* dev, libusb_hotplug_event event, void* user) {
    static_cast<UsbDeviceWatcher*>(user)->Handle(dev, event);
    return 0;  // stay registered
  }

  void Handle(libusb_device* dev, libusb_hotplug_event event) {
    if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) {
      libusb_device_descriptor desc{};
      // A device whose descriptor cannot be read is never recorded, so its later removal finds no
      // key and is not reported.
      if (libusb_get_device_descriptor(dev, &desc) != 0) return;
      UsbDeviceInfo d;
      d.vendor_id = desc.idVendor;
      d.product_id = desc.idProduct;
      d.location = Location(dev);
      d.serial = ReadAttribute(d.location, "serial");
      d.product = ReadAttribute(d.location, "product");
      d.usbtmc = HasTestAndMeasurementInterface(dev);
      // Recorded even during enumeration, so a device attached before Register still gets a
      // removal notice built from this stored info.
      const DeviceInterfaceBroadcast record = table_.Arrived(Key(dev), d);
      // The callback runs on the event thread, after the table's lock is released.
      if (!enumerating_.load() && cb_) cb_(DBT_DEVICEARRIVAL, record);
    } else if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT) {
      const std::optional<DeviceInterfaceBroadcast> record = table_.Left(Key(dev));
      if (record && cb_) cb_(DBT_DEVICEREMOVECOMPLETE, *record);
    }
  }

  libusb_context* ctx_ = nullptr;
  libusb_hotplug_callback_handle handle_ = 0;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> enumerating_{false};
  DeviceEventCallback cb_;
  UsbDeviceTable table_;
};

}  // namespace

// The watcher starts unregistered; nothing is watched until Register succeeds.
std::unique_ptr<IDeviceWatcher> CreateUsbDeviceWatcher() { return std::make_unique<UsbDeviceWatcher>(); }

}  // namespace plat
