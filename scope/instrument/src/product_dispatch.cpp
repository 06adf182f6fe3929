// The model's dispatcher: every request that reaches the device-communication
// thread is applied to the model at once and a copy is queued for the
// settings push. Actions (connect, disconnect, setup re-read) act directly.
// What a request means is its row: the settings table
// (scope/instrument/settings_table.h) or the trigger table
// (scope/model/trigger/trigger_params.h).
//
// A request that carries an index the model does not hold (channel, trigger
// mode, pattern slot, data byte, source, line, generator channel, connection
// type) or lacks the heap value its identifier needs is ignored and not
// queued, so the push never formats a command from it.
#include <cstdint>
#include <string>

#include <platform/trace/trace.h>
#include <scope/instrument/settings_table.h>
#include <scope/messages/message_args.h>
#include <scope/messages/message_ids.h>
#include <scope/model/trigger/trigger_params.h>

#include "scope/instrument/product.h"

using scope::LValue;
using scope::WValue;

namespace {

void Ignored(const char* why) { plat::DebugTrace(std::string("Dispatch: request ignored, ") + why + "\n"); }

// --- Trigger parameters ----------------------------------------------------------

int64_t Int64(const plat::Message& m) {
  const int64_t* v = m.PayloadAs<int64_t>();
  return v ? *v : 0;
}

// Whether the request carries what its row says, with an index the model holds.
bool Valid(const CProduct& p, const TriggerParam& row, const plat::Message& m) {
  const int v = WValue(m);
  switch (row.request.arg) {
    case TriggerArg::None:
      return false;
    case TriggerArg::Value:
      return true;
    case TriggerArg::Source:
      return v >= 0 && v < p.GetChannelCount();
    case TriggerArg::SourceExt:
      return v >= 0 && (v < p.GetChannelCount() || v == 4);
    case TriggerArg::Line:
      return v == 0 || v == 1;
    case TriggerArg::Int64:
      return m.PayloadAs<int64_t>() != nullptr;
    case TriggerArg::Indexed:
      return m.wParam < static_cast<uint64_t>(row.count);
    case TriggerArg::Level:
      return m.PayloadAs<double>() != nullptr && m.wParam < static_cast<uint64_t>(row.count);
  }
  return false;
}

// The model update of a checked request; a level has been applied by the
// data thread already.
void Apply(CProduct& p, const TriggerParam& row, const plat::Message& m) {
  switch (row.request.arg) {
    case TriggerArg::Int64:
      p.SetTriggerValue(row.mode, row.field, Int64(m));
      break;
    case TriggerArg::Indexed:
      p.SetTriggerValue(row.mode, row.field, LValue(m), static_cast<int>(m.wParam));
      break;
    case TriggerArg::Level:
    case TriggerArg::None:
      break;
    default:
      p.SetTriggerValue(row.mode, row.field, WValue(m));
      break;
  }
}

}  // namespace

// --- Routing ---------------------------------------------------------------------

void CProduct::DispatchUserMessage(plat::Message msg) {
  const uint32_t id = msg.id;
  if (const SettingRow* row = FindSettingRow(id)) {
    OnSettingMessage(*row, msg);
    return;
  }
  if (scope::kTriggerRequests.Holds(id)) {
    // A parameter of a mode; move-level identifiers and gaps have no row.
    if (const TriggerParam* row = FindTriggerParam(id)) OnTriggerParamMessage(*row, msg);
    return;
  }
  // Spare numbers and data-thread identifiers inside the blocks are silent.
  if (scope::kChannelRequests.Holds(id) || scope::kProductRequests.Holds(id)) return;
  plat::DebugTrace("Warning:User Message Dispatch Default Process!\n");
}

void CProduct::OnSettingMessage(const SettingRow& row, plat::Message& msg) {
  if (row.trace != nullptr) plat::DebugTrace(row.trace);
  if (const char* why = row.check != nullptr ? row.check(*this, msg) : nullptr) {
    Ignored(why);
    return;
  }
  if (const char* why = row.update != nullptr ? row.update(*this, msg) : nullptr) {
    Ignored(why);
    return;
  }
  if (!row.queued) return;
  const plat::Message request(msg.id, msg.wParam, msg.lParam);
  QueueCommand(std::move(msg));
  if (row.afterQueue != nullptr) row.afterQueue(*this, request);
}

void CProduct::OnTriggerParamMessage(const TriggerParam& row, plat::Message& msg) {
  plat::DebugTrace(row.request.trace);
  if (!Valid(*this, row, msg)) {
    Ignored("bad index or value");
    return;
  }
  Apply(*this, row, msg);
  QueueCommand(std::move(msg));
}
