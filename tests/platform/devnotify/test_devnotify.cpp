// The USB device records and the device table behind the hot-plug handling,
// without hardware; the libusb watcher only has to fail or run cleanly.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/devnotify/devnotify.h"

namespace plat {
namespace {

// Builds a device record; the defaults make a USBTMC device at location "1-2" with no product
// name.
UsbDeviceInfo Device(std::uint16_t vid, std::uint16_t pid, std::string serial, std::string location = "1-2",
                     bool usbtmc = true, std::string product = "") {
  UsbDeviceInfo d;
  d.vendor_id = vid;
  d.product_id = pid;
  d.serial = std::move(serial);
  d.location = std::move(location);
  d.usbtmc = usbtmc;
  d.product = std::move(product);
  return d;
}

// Per the cases, the serial is used only when it is plain ASCII, has no '#', '\', ',' or space,
// and is at most 126 characters long. Otherwise the location is used. A root hub "usbN" becomes
// "N", and a location unfit for an identifier becomes "0".
TEST(UsbRecords, InstancePartIsTheSerialOnlyWhenFitForAnIdentifier) {
  struct Case {
    std::string serial, location, part;
  };
  const std::vector<Case> cases = {
      {"SN12ab", "1-2", "SN12ab"},
      {"", "1-2.4", "1-2.4"},
      {"A#B", "3-1", "3-1"},   // would split the device path
      {"A\\B", "3-1", "3-1"},  // would split the instance id
      {"A,B", "3-1", "3-1"},
      {"A B", "3-1", "3-1"},
      {"caf\xc3\xa9", "3-1", "3-1"},  // not plain ASCII
      {std::string(127, 'x'), "2-1", "2-1"},
      {std::string(126, 'x'), "2-1", std::string(126, 'x')},
      {"", "usb2", "2"},  // a root hub
      {"", "#\\", "0"},   // a location is never trusted blindly
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UsbInstancePart(Device(0x1209, 0x0002, c.serial, c.location)), c.part) << c.serial << " " << c.location;
  }
}

TEST(UsbRecords, InterfaceNameAndInstanceIdHaveTheWindowsShape) {
  const UsbDeviceInfo d = Device(0xab, 0x2, "sn12ab");
  // VID and PID become four uppercase hex digits. The interface name keeps the serial's case,
  // while the instance id is uppercased.
  EXPECT_EQ(UsbInterfaceName(d), "\\\\?\\USB#VID_00AB&PID_0002#sn12ab#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
  EXPECT_EQ(UsbInstanceId(d), "USB\\VID_00AB&PID_0002\\SN12AB");
  const DeviceInterfaceBroadcast r = MakeUsbInterfaceRecord(d);
  EXPECT_EQ(r.dbcc_devicetype, DBT_DEVTYP_DEVICEINTERFACE);
  EXPECT_EQ(r.dbcc_name, UsbInterfaceName(d));
  EXPECT_EQ(r.dbcc_classguid, kUsbDeviceInterfaceClass);
  // The size is 28 plus two bytes for each name character and one more pair for the terminator.
  EXPECT_EQ(r.dbcc_size, 28u + 2u * (r.dbcc_name.size() + 1));
}

TEST(UsbRecords, DescriptionIsTheProductElseTheClassName) {
  EXPECT_EQ(UsbDeviceDescription(Device(1, 2, "", "1-1", true, "Scope X")), "Scope X");
  EXPECT_EQ(UsbDeviceDescription(Device(1, 2, "", "1-1", true)), "USB Test and Measurement Device");
  EXPECT_EQ(UsbDeviceDescription(Device(1, 2, "", "1-1", false)), "USB Device");
}

// Collects the instance ids of one enumeration, with "?" for an entry without one; a failed
// enumeration is flagged and gives an empty list.
std::vector<std::string> Ids(UsbDeviceTable& t, unsigned flags) {
  std::string error;
  auto set = t.GetClassDevs("USB", flags, &error);
  EXPECT_TRUE(set.has_value()) << error;
  std::vector<std::string> out;
  if (set)
    for (const DeviceInfo& e : *set) out.push_back(e.instance_id.value_or("?"));
  return out;
}

// With DIGCF_PRESENT only attached devices are listed; without it, absent devices remembered by
// the table are listed too.
constexpr unsigned kPresent = DIGCF_PRESENT | DIGCF_ALLCLASSES;
constexpr unsigned kAll = DIGCF_ALLCLASSES;

TEST(UsbDeviceTable, RemovedDevicesStayAbsentAndComeBackPresent) {
  UsbDeviceTable t;
  const UsbDeviceInfo scope = Device(0x1209, 0x0002, "SN1");
  const UsbDeviceInfo mouse = Device(0x046d, 0xc077, "", "1-3", false);
  EXPECT_EQ(t.Arrived(7, scope).dbcc_name, UsbInterfaceName(scope));
  t.Arrived(8, mouse);
  const std::string scopeId = "USB\\VID_1209&PID_0002\\SN1";
  const std::string mouseId = "USB\\VID_046D&PID_C077\\1-3";
  // The mouse is listed first although the scope arrived first, so the listing does not follow
  // arrival order.
  EXPECT_EQ(Ids(t, kPresent), (std::vector<std::string>{mouseId, scopeId}));

  // Left takes the address given to Arrived and returns the removal record only while that address
  // is present.
  const auto left = t.Left(7);
  ASSERT_TRUE(left.has_value());
  EXPECT_EQ(left->dbcc_name, UsbInterfaceName(scope));
  EXPECT_EQ(Ids(t, kPresent), (std::vector<std::string>{mouseId}));
  EXPECT_EQ(Ids(t, kAll), (std::vector<std::string>{mouseId, scopeId}));
  EXPECT_FALSE(t.Left(7).has_value());   // already gone
  EXPECT_FALSE(t.Left(99).has_value());  // never seen

  // The same identity at a new address makes the remembered entry present again, with no
  // duplicate.
  t.Arrived(9, scope);  // plugged in again, at another address
  EXPECT_EQ(Ids(t, kPresent), (std::vector<std::string>{mouseId, scopeId}));
}

TEST(UsbDeviceTable, PropertiesFollowTheTestAndMeasurementChoice) {
  UsbDeviceTable t;
  t.Arrived(1, Device(0x1209, 0x0002, "SN1"));
  std::string error;
  auto set = t.GetClassDevs("USB", kPresent, &error);
  ASSERT_TRUE(set && set->size() == 1);
  EXPECT_FALSE((*set)[0].friendly_name.has_value());
  EXPECT_EQ((*set)[0].device_description, "USB Test and Measurement Device");
}

TEST(UsbDeviceTable, EnumeratorIsUsbOrEmpty) {
  UsbDeviceTable t;
  t.Arrived(1, Device(0x1209, 0x0002, "SN1"));
  std::string error;
  // The enumerator is matched without regard to case, and an empty one is accepted.
  EXPECT_EQ(t.GetClassDevs("usb", kPresent, &error)->size(), 1u);
  EXPECT_EQ(t.GetClassDevs("", kPresent, &error)->size(), 1u);
  EXPECT_FALSE(t.GetClassDevs("HID", kPresent, &error).has_value());
  // Any other enumerator gives no set and this error text. Passing nullptr for the error still
  // fails without writing it.
  EXPECT_EQ(error, "The data is invalid.");
  EXPECT_FALSE(t.GetClassDevs("HID", kPresent, nullptr).has_value());
}

TEST(UsbDeviceTable, AbsentDevicesAreBounded) {
  UsbDeviceTable t;
  // Each of the kMaxAbsent + 40 devices arrives and leaves at once, so the absent list overflows
  // by 40.
  const int n = static_cast<int>(UsbDeviceTable::kMaxAbsent) + 40;
  for (int i = 0; i < n; ++i) {
    t.Arrived(static_cast<std::uint64_t>(i), Device(0x1209, 0x0002, "S" + std::to_string(i)));
    t.Left(static_cast<std::uint64_t>(i));
  }
  t.Arrived(100000, Device(0x1209, 0x0003, "P"));
  const std::vector<std::string> all = Ids(t, kAll);
  EXPECT_EQ(all.size(), UsbDeviceTable::kMaxAbsent + 1);
  // The newest absent device and the present one are kept; the oldest went.
  const auto has = [&](const std::string& id) { return std::find(all.begin(), all.end(), id) != all.end(); };
  EXPECT_TRUE(has("USB\\VID_1209&PID_0002\\S" + std::to_string(n - 1)));
  EXPECT_TRUE(has("USB\\VID_1209&PID_0003\\P"));
  EXPECT_FALSE(has("USB\\VID_1209&PID_0002\\S0"));
}

// The watcher thread records and removes while the main thread enumerates. The serials i % 7 give
// only seven identities, so no enumeration may ever list more than seven entries, whatever the
// five addresses do.
TEST(UsbDeviceTable, RecordingAndAskingFromTwoThreads) {
  UsbDeviceTable t;
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    for (int i = 0; i < 2000; ++i) {
      t.Arrived(static_cast<std::uint64_t>(i % 5), Device(0x1209, 0x0002, "S" + std::to_string(i % 7)));
      t.Left(static_cast<std::uint64_t>((i + 2) % 5));
    }
    done.store(true);
  });
  std::size_t seen = 0;
  while (!done.load()) {
    std::string error;
    auto set = t.GetClassDevs("USB", kAll, &error);
    ASSERT_TRUE(set.has_value());
    seen = std::max(seen, set->size());
  }
  watcher.join();
  EXPECT_LE(seen, 7u);
}

// Without USB (CI, containers) or without hot-plug support the watcher
// reports failure and nothing else; with it, it runs and stops cleanly.
TEST(UsbDeviceWatcher, RegistersOrFailsCleanly) {
  // Counts callbacks, which must stay zero because devices already attached are not reported.
  std::atomic<int> calls{0};
  {
    auto w = CreateUsbDeviceWatcher();
    const bool ok = w->Register([&](std::uint32_t, const DeviceInterfaceBroadcast&) { ++calls; });
    // A second Register must fail whether or not the first one worked.
    EXPECT_FALSE(w->Register([](std::uint32_t, const DeviceInterfaceBroadcast&) {}));  // once only, or fails again
    std::string error;
    auto set = w->Database().GetClassDevs("USB", kAll, &error);
    EXPECT_TRUE(set.has_value());
    // Calling Unregister twice must be harmless, and after it a watcher that had started can
    // register again.
    w->Unregister();
    w->Unregister();
    if (ok) {
      EXPECT_TRUE(w->Register([](std::uint32_t, const DeviceInterfaceBroadcast&) {}));
    }
  }
  { auto unused = CreateUsbDeviceWatcher(); }
  EXPECT_EQ(calls.load(), 0);  // attached devices are not reported as arrivals
}

}  // namespace
}  // namespace plat
