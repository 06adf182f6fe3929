// USB device notifications and the device database, in the shape of the
// Windows device-interface broadcast and device-installation functions.
//
// A watcher reports each USB device that arrives or leaves as a
// device-interface record: event DBT_DEVICEARRIVAL (0x8000) or
// DBT_DEVICEREMOVECOMPLETE (0x8004), device type DBT_DEVTYP_DEVICEINTERFACE
// (5) and an interface name shaped as a Windows device path,
//   "\\?\USB#VID_1209&PID_0002#<instance part>#{a5dcbf10-...}",
// whose instance part is the device's serial number, or its bus and port
// path ("1-2.4") when it has no serial fit for an identifier. The device
// database answers for the devices the watcher has seen: the present ones
// and, after a removal, the absent ones, with their instance identifiers
// "USB\VID_1209&PID_0002\<INSTANCE PART>" (upper case) and properties.
//
// Properties: no USB device has a friendly name here (on Windows a device
// bound to the test-and-measurement class has only a description); the
// description is the device's product string, else "USB Test and
// Measurement Device" for a USBTMC device and "USB Device" for any other.
//
// The libusb watcher (CreateUsbDeviceWatcher) runs its own event thread and
// calls the callback there; the receiver marshals it to its own thread.
// Without USB or without hot-plug support, Register fails and nothing is
// ever reported.
//
// Rules: stands in for the device-interface notifications and the
// device-installation database (`platform/devnotify/devnotify.h`).
// What holds:
//   - A libusb hot-plug watcher (own event thread; without USB or hot-plug
//     support it reports nothing) gives Windows-shaped records
//     (`\\?\USB#VID_xxxx&PID_yyyy#<serial or port path>#{class id}`, events
//     0x8000/0x8004, device type 5) to a callback, which the frame hands to
//     its own thread.
//   - A table of devices seen, present and absent (at most 256 absent),
//     answers the lookups.
//   - No device has a friendly name here; the description is the product
//     string, else "USB Test and Measurement Device" for USBTMC, else "USB
//     Device".
//   - Tests inject a fake through `FrameOptions::device_watcher` or switch it
//     off (`watch_usb_devices`).
//   - The hot-plug filter is the setting "HotPlugVendorId"/"HotPlugProductId"
//     (four hex digits each, default 1209/0002; discovery uses 1209/0001).
//   - The connect after arrival waits on a single-shot 2500 ms timer that
//     re-checks its conditions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plat {

inline constexpr std::uint32_t DBT_DEVICEARRIVAL = 0x8000;
inline constexpr std::uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr std::uint32_t DBT_DEVTYP_DEVICEINTERFACE = 5;

// The USB device interface class, as the interface names carry it.
inline constexpr const char* kUsbDeviceInterfaceClass = "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

// A device-interface broadcast record: header (size, device type, interface
// class) and the interface name (the device path).
struct DeviceInterfaceBroadcast {
  std::uint32_t dbcc_size = 0;
  std::uint32_t dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  std::string dbcc_classguid;
  std::string dbcc_name;
};

// Flags of GetClassDevs.
inline constexpr unsigned DIGCF_PRESENT = 0x02;
inline constexpr unsigned DIGCF_ALLCLASSES = 0x04;

// One element of a device information set. A property that the device does
// not have is empty (nullopt); a failed instance-identifier read leaves
// instance_id empty and names the reason in instance_id_error.
struct DeviceInfo {
  std::optional<std::string> instance_id;
  std::string instance_id_error;
  std::optional<std::string> friendly_name;       // SPDRP_FRIENDLYNAME
  std::optional<std::string> device_description;  // SPDRP_DEVICEDESC
};

using DeviceInfoSet = std::vector<DeviceInfo>;

class IDeviceDatabase {
 public:
  virtual ~IDeviceDatabase() = default;
  // The devices of an enumerator ("USB"; empty: every enumerator), present
  // ones only with DIGCF_PRESENT, else present and absent ones. Nullopt when
  // no set can be obtained, with the platform's text in *error.
  virtual std::optional<DeviceInfoSet> GetClassDevs(const std::string& enumerator, unsigned flags,
                                                    std::string* error) = 0;
};

using DeviceEventCallback = std::function<void(std::uint32_t event, const DeviceInterfaceBroadcast& record)>;

class IDeviceWatcher {
 public:
  virtual ~IDeviceWatcher() = default;
  // Starts reporting arrivals and removals to cb (on the watcher's thread).
  // False when notifications cannot be had; nothing is reported then.
  virtual bool Register(DeviceEventCallback cb) = 0;
  // Stops reporting; when it returns, cb is not running and is not called
  // again. Idempotent.
  virtual void Unregister() = 0;
  // The database over the devices this watcher has seen.
  virtual IDeviceDatabase& Database() = 0;
};

// The libusb watcher.
std::unique_ptr<IDeviceWatcher> CreateUsbDeviceWatcher();

// What the watcher learns of a USB device.
struct UsbDeviceInfo {
  std::uint16_t vendor_id = 0;
  std::uint16_t product_id = 0;
  std::string serial;    // iSerialNumber's text, may be empty
  std::string product;   // iProduct's text, may be empty
  std::string location;  // bus and port path, "1-2.4"
  bool usbtmc = false;   // has a test-and-measurement interface (FE/03)
};

// The instance part of the device's identifiers: the serial number when it
// is fit for one (1-126 printable characters, none of '#', '\', ','), else
// the location.
std::string UsbInstancePart(const UsbDeviceInfo& d);
// "\\?\USB#VID_%04X&PID_%04X#<instance part>#<class>".
std::string UsbInterfaceName(const UsbDeviceInfo& d);
// "USB\VID_%04X&PID_%04X\<INSTANCE PART>", upper case.
std::string UsbInstanceId(const UsbDeviceInfo& d);
// The description property (see the file comment).
std::string UsbDeviceDescription(const UsbDeviceInfo& d);

// The devices a watcher has seen, keyed by the watcher's own device key
// (e.g. bus and address). Thread-safe: the watcher's thread records, any
// thread asks. Absent devices are kept (the oldest dropped beyond
// kMaxAbsent); a device that comes back is present again.
class UsbDeviceTable final : public IDeviceDatabase {
 public:
  static constexpr std::size_t kMaxAbsent = 256;

  // Records the device as present and returns its arrival record.
  DeviceInterfaceBroadcast Arrived(std::uint64_t key, const UsbDeviceInfo& d);
  // Records the device as absent and returns its removal record; nullopt
  // for a key not present.
  std::optional<DeviceInterfaceBroadcast> Left(std::uint64_t key);

  // "USB" (any case) or empty; any other enumerator fails with
  // "The data is invalid.".
  std::optional<DeviceInfoSet> GetClassDevs(const std::string& enumerator, unsigned flags, std::string* error) override;

 private:
  struct Entry {
    UsbDeviceInfo info;
    bool present = false;
  };
  std::mutex mu_;
  std::map<std::string, Entry> entries_;           // by instance identifier
  std::map<std::uint64_t, std::string> attached_;  // key -> instance identifier
  std::deque<std::string> absent_order_;           // oldest first
  void TrimAbsent();
};

// The record a watcher reports for a device.
DeviceInterfaceBroadcast MakeUsbInterfaceRecord(const UsbDeviceInfo& d);

}  // namespace plat
