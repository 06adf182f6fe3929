/*
 * Builds the identifiers and notification records of USB devices, and keeps a table of the devices
 * seen, both present and recently removed. Arrived and Left take hot-plug events under a
 * caller-chosen key, update the table under one mutex and return the record to broadcast;
 * GetClassDevs lists the entries. An entry is keyed by its instance id, so a device that returns
 * reuses its entry. Entries that went absent are queued and dropped oldest first past kMaxAbsent.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/devnotify/devnotify.h"

namespace plat {
namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string HardwarePart(const UsbDeviceInfo& d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "VID_%04X&PID_%04X", static_cast<unsigned>(d.vendor_id),
                static_cast<unsigned>(d.product_id));
  return buf;
}

bool FitForIdentifier(const std::string& s) {
  // Accepts 1 to 126 printable ASCII characters with no space, '#', '\' or ','; a serial such as
  // "AB 12" is refused for its space, and the location is used instead.
  if (s.empty() || s.size() > 126) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7F && c != '#' && c != '\\' && c != ',';
  });
}

// The header of the record (size, device type, reserved, class) is 28 bytes
// and the name follows as zero-terminated UTF-16.
constexpr std::uint32_t kRecordHeaderBytes = 28;

}  // namespace

std::string UsbInstancePart(const UsbDeviceInfo& d) {
  if (FitForIdentifier(d.serial)) return d.serial;
  // A location never carries '#' or '\' either: only digits, '-' and '.'.
  std::string loc;
  for (char c : d.location)
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') loc += c;
  // Location "1-2.3" stays as is, and a root hub's "usb1" keeps only "1"; when nothing is left,
  // "0" is used so the id never has an empty part.
  return loc.empty() ? std::string("0") : loc;
}

std::string UsbInterfaceName(const UsbDeviceInfo& d) {
  return std::string("\\\\?\\USB#") + HardwarePart(d) + "#" + UsbInstancePart(d) + "#" + kUsbDeviceInterfaceClass;
}

std::string UsbInstanceId(const UsbDeviceInfo& d) {
  return Upper(std::string("USB\\") + HardwarePart(d) + "\\" + UsbInstancePart(d));
}

std::string UsbDeviceDescription(const UsbDeviceInfo& d) {
  if (!d.product.empty()) return d.product;
  return d.usbtmc ? "USB Test and Measurement Device" : "USB Device";
}

DeviceInterfaceBroadcast MakeUsbInterfaceRecord(const UsbDeviceInfo& d) {
  DeviceInterfaceBroadcast r;
  r.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  r.dbcc_classguid = kUsbDeviceInterfaceClass;
  r.dbcc_name = UsbInterfaceName(d);
  // The header plus the name as UTF-16 with its terminator, two bytes per character: a
  // 60-character name gives 28 + 61 * 2 = 150.
  r.dbcc_size = kRecordHeaderBytes + static_cast<std::uint32_t>((r.dbcc_name.size() + 1) * 2);
  return r;
}

DeviceInterfaceBroadcast UsbDeviceTable::Arrived(std::uint64_t key, const UsbDeviceInfo& d) {
  const std::string id = UsbInstanceId(d);
  std::lock_guard<std::mutex> lock(mu_);
  // A key seen again without a removal in between: the old device is gone.
  if (auto old = attached_.find(key); old != attached_.end() && old->second != id) {
    auto e = entries_.find(old->second);
    if (e != entries_.end()) {
      e->second.present = false;
      absent_order_.push_back(old->second);
    }
  }
  attached_[key] = id;
  Entry& e = entries_[id];
  e.info = d;
  e.present = true;
  // A present id must leave the eviction queue, or TrimAbsent could drop a device that is
  // attached.
  absent_order_.erase(std::remove(absent_order_.begin(), absent_order_.end(), id), absent_order_.end());
  TrimAbsent();
  return MakeUsbInterfaceRecord(d);
}

void UsbDeviceTable::TrimAbsent() {
  while (absent_order_.size() > kMaxAbsent) {
    entries_.erase(absent_order_.front());
    absent_order_.pop_front();
  }
}

std::optional<DeviceInterfaceBroadcast> UsbDeviceTable::Left(std::uint64_t key) {
  std::lock_guard<std::mutex> lock(mu_);
  auto a = attached_.find(key);
  if (a == attached_.end()) return std::nullopt;
  const std::string id = a->second;
  attached_.erase(a);
  auto e = entries_.find(id);
  if (e == entries_.end()) return std::nullopt;
  // The same device may still be attached under another key (seen twice).
  const bool still = std::any_of(attached_.begin(), attached_.end(), [&](const auto& kv) { return kv.second == id; });
  if (!still) {
    e->second.present = false;
    absent_order_.push_back(id);
  }
  // Built from the stored info, since a removed device can no longer be asked, and before
  // TrimAbsent, which may erase the very entry `e` points to.
  DeviceInterfaceBroadcast record = MakeUsbInterfaceRecord(e->second.info);
  TrimAbsent();
  return record;
}

std::optional<DeviceInfoSet> UsbDeviceTable::GetClassDevs(const std::string& enumerator, unsigned flags,
                                                          std::string* error) {
  // An empty enumerator, or "USB" in any case, is accepted; anything else fails with the message
  // and no set.
  if (!enumerator.empty() && Upper(enumerator) != "USB") {
    if (error) *error = "The data is invalid.";
    return std::nullopt;
  }
  std::lock_guard<std::mutex> lock(mu_);
  DeviceInfoSet set;
  for (const auto& [id, e] : entries_) {
    // With DIGCF_PRESENT only attached devices are listed; without it the absent entries still
    // kept are listed too.
    if ((flags & DIGCF_PRESENT) != 0 && !e.present) continue;
    DeviceInfo info;
    info.instance_id = id;
    info.device_description = UsbDeviceDescription(e.info);
    set.push_back(std::move(info));
  }
  return set;
}

}  // namespace plat
