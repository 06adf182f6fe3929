// The settings push: one command line per queued record, written by the
// command of its row (scope/instrument/settings_table.h), then what follows
// the line.
#include <cstdint>
#include <optional>
#include <string>

#include "common/transport/device.h"
#include "platform/trace/trace.h"
#include "scope/instrument/product_klx300.h"
#include "scope/instrument/protocol.h"
#include "scope/instrument/settings_table.h"
#include "scope/model/core/dds.h"

namespace brisolt::link {

void TagGeneratorChannel(plat::Message& record, int channel) {
  record.lParam = kGeneratorChannelTag | (static_cast<int64_t>(channel) & 0xFFFF);
}

std::optional<std::string> FormatCommandLine(const CProduct& product, const plat::Message& record,
                                             int generatorChannel) {
  const SettingCommand* command = FindSettingCommand(record.id);
  if (command == nullptr || !command->Writes()) return std::nullopt;
  return command->write(SettingLine{product, record, generatorChannel, *command});
}

}  // namespace brisolt::link

using brisolt::link::FormatCommandLine;

bool CProductKLX300::LinkTakesNoMore() const {
  const brisolt::link::CDevice* device = GetDevice();
  if (device == nullptr || !device->LinkLost()) return false;
  plat::DebugTrace("Push: link lost; the queued commands are kept for the next connect\n");
  return true;
}

void CProductKLX300::SendQueuedSettings() {
  auto& queue = GetCommandQueue();
  std::string text;  // kept from record to record, as the trace shows
  while (!queue.empty()) {
    if (LinkTakesNoMore()) return;
    plat::Message record = std::move(queue.front());
    queue.pop_front();
    CDDS* dds = GetDDS();
    const int generator = dds ? dds->GetCurrentChannel() : 0;

    const SettingCommand* command = FindSettingCommand(record.id);
    if (command != nullptr && command->instead != nullptr) {
      // Its text goes to the trace only, and stays the drain's text.
      text = command->instead(*this, record);
      plat::DebugTrace(text);
      continue;
    }
    if (auto line = FormatCommandLine(*this, record, generator)) {
      text = *line;
      if (auto* device = GetDevice()) (void)device->Write(text);  // LinkTakesNoMore tells
      if (LinkTakesNoMore()) {
        // The line did not reach the instrument: the record stays first in
        // the queue, with those after it, for the next connect to send.
        queue.push_front(std::move(record));
        return;
      }
      // The record, with its heap value, is released when it leaves scope.
      if (command != nullptr && command->sent != nullptr) command->sent(*this, record);
    }
    plat::DebugTrace(text);
  }
}
