// The main frame's USB hot-plug handling: the device watcher registered at
// creation, and the arrival and removal of the instrument, which ask the
// communication thread to connect over USB or to drop a USB link.
#include <QPointer>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <common/appui/ui_thread_calls.h>
#include <platform/devnotify/devnotify.h>
#include <scope/messages/message_ids.h>

#include "common/appui/qt_lang.h"
#include "scope/ui/main_frame.h"
#include "scope/ui/model_access.h"

namespace scope::ui {

void CMainFrame::RegisterDeviceNotification() {
  if (!options_.watch_usb_devices) return;
  std::unique_ptr<plat::IDeviceWatcher> watcher =
      options_.device_watcher ? options_.device_watcher() : plat::CreateUsbDeviceWatcher();
  if (!watcher) return;
  // The watcher reports on its own thread; the handling runs here. The
  // watcher is stopped before the frame goes, so `this` outlives the posts.
  const QPointer<CMainFrame> self(this);
  const bool ok = watcher->Register([self](std::uint32_t event, const plat::DeviceInterfaceBroadcast& record) {
    auto held = std::make_shared<plat::DeviceInterfaceBroadcast>(record);
    appui::PostToUiThread([self, event, held] {
      if (self) self->OnDeviceChange(event, held.get());
    });
  });
  // A failed registration is not reported; hot-plug then never happens.
  if (ok) device_watcher_ = std::move(watcher);
}

bool CMainFrame::OnDeviceChange(std::uint32_t event, const plat::DeviceInterfaceBroadcast* record) {
  if (event != plat::DBT_DEVICEARRIVAL && event != plat::DBT_DEVICEREMOVECOMPLETE) return true;
  if (record == nullptr || record->dbcc_devicetype != plat::DBT_DEVTYP_DEVICEINTERFACE) return true;
  const std::string& name = record->dbcc_name;
  const std::size_t at = hotplug_id_.empty() ? std::string::npos : name.find(hotplug_id_);
  if (at != std::string::npos && at > 0) HandleUsbDeviceEvent(*record, event);
  return true;
}

void CMainFrame::HandleUsbDeviceEvent(const plat::DeviceInterfaceBroadcast& record, std::uint32_t event) {
  // The device path without its "\\?\" prefix and its class identifier,
  // '#' -> '\', upper case: the device instance identifier.
  std::string id = record.dbcc_name.size() > 4 ? record.dbcc_name.substr(4) : std::string();
  const std::size_t last = id.rfind('#');
  if (last == std::string::npos) return;  // not a device path
  id.resize(last);
  std::replace(id.begin(), id.end(), '#', '\\');
  for (char& c : id) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::size_t slash = id.find('\\');
  const std::string enumerator = slash == std::string::npos ? std::string() : id.substr(0, slash);

  if (!device_watcher_) return;
  const bool arrival = event == plat::DBT_DEVICEARRIVAL;
  std::string error;
  const std::optional<plat::DeviceInfoSet> set = device_watcher_->Database().GetClassDevs(
      enumerator, arrival ? plat::DIGCF_PRESENT | plat::DIGCF_ALLCLASSES : plat::DIGCF_ALLCLASSES, &error);
  if (!set) {
    Warn(QStringLiteral("SetupDiGetClassDevs(): ") + appui::ToQ(error));
    return;
  }
  for (const plat::DeviceInfo& device : *set) {
    if (!device.instance_id) {
      Warn(QStringLiteral("SetupDiGetDeviceInstanceId(): ") + appui::ToQ(device.instance_id_error));
      return;
    }
    if (*device.instance_id != id) continue;
    // A device with a friendly name is not the instrument; one with neither
    // name nor description ("Unknown") is not asked for either.
    if (device.friendly_name || !device.device_description) return;
    if (arrival) {
      // The instrument needs a moment before it answers. The conditions are
      // looked at when the wait is over; meanwhile the frame runs on.
      QTimer::singleShot(std::max(0, options_.hotplug_connect_delay_ms), this, [this] {
        if (model_ == nullptr || workers_ == nullptr) return;
        if (model_->Connected() || model_->ConnectionType() != 0) return;
        PostToCommThread(plat::Message(ToUint(ScopeMessageId::ConnectDevice), 0, 0));
      });
    } else if (event == plat::DBT_DEVICEREMOVECOMPLETE) {
      // A link the engine already found broken is closed by then; the
      // request then only resets the run state, and the status bar shows it.
      if (model_ != nullptr && workers_ != nullptr && model_->ConnectionType() == 0)
        PostToCommThread(plat::Message(ToUint(ScopeMessageId::DisconnectDevice), 0, 0));
    }
    return;
  }
}

}  // namespace scope::ui
