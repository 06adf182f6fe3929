// The model's dispatcher: every request that reaches the device-communication
// thread is applied to the model at once and a copy is queued for the
// settings push. Actions (connect, disconnect, setup re-read) act directly.
//
// A request that carries an index the model does not hold (channel, trigger
// mode, pattern slot, data byte, source, line, generator channel, connection
// type) or lacks the heap value its identifier needs is ignored and not
// queued, so the push never formats a command from it.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include <common/transport/device.h>
#include <platform/trace/trace.h>
#include <scope/instrument/protocol.h>
#include <scope/messages/frame_link.h>
#include <scope/messages/message_args.h>
#include <scope/messages/message_ids.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/dds.h>
#include <scope/model/core/horizontal.h>
#include <scope/model/trigger/trigger.h>
#include <scope/model/trigger/trigger_params.h>

#include "scope/instrument/product.h"

using scope::ScopeMessageId;
using scope::ChannelOf;
using scope::LValue;
using scope::ToUint;
using scope::WValue;

namespace {

void PostData(ScopeMessageId id, std::uint64_t w, std::int64_t l) { scope::PostToDataThread(id, w, l); }

void PostFrame(ScopeMessageId id, std::uint64_t w, std::int64_t l) {
  if (scope::IFrameLink* frame = scope::AppFrameLink()) frame->PostToFrame(plat::Message(ToUint(id), w, l));
}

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
  if (scope::kChannelRequests.Holds(id)) {
    OnChannelMessage(msg);
    return;
  }
  if (scope::kTriggerRequests.Holds(id)) {
    switch (static_cast<ScopeMessageId>(id)) {
      case ScopeMessageId::SetTrigMode:
        plat::DebugTrace("Set Trig Mode!\n");
        // A mode the trigger has no index for is not sent either.
        if (msg.wParam >= static_cast<uint64_t>(CTrigger::kModeCount)) {
          Ignored("no such trigger mode");
          return;
        }
        if (m_pTrigger) m_pTrigger->SetCurrentMode(static_cast<int>(msg.wParam));
        QueueCommand(std::move(msg));
        return;
      case ScopeMessageId::SetTrigSweep:
        plat::DebugTrace("Set Trig Sweep!\n");
        if (m_pTrigger) m_pTrigger->SetSweep(WValue(msg));
        QueueCommand(std::move(msg));
        return;
      case ScopeMessageId::SetTrigSweepSingle:
        plat::DebugTrace("Set Trig Sweep Single!\n");
        QueueCommand(std::move(msg));
        return;
      default:
        break;
    }
    // A parameter of a mode; move-level identifiers and gaps have no row.
    if (const TriggerParam* row = FindTriggerParam(id)) OnTriggerParamMessage(*row, msg);
    return;
  }
  if (scope::kProductRequests.Holds(id)) {
    OnProductMessage(msg);
    return;
  }
  plat::DebugTrace("Warning:User Message Dispatch Default Process!\n");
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

// --- Channels ----------------------------------------------------------------------

void CProduct::OnChannelMessage(plat::Message& msg) {
  const char* text = nullptr;
  switch (static_cast<ScopeMessageId>(msg.id)) {
    case ScopeMessageId::SetChannelEnable:
      text = "Set Enable!\n";
      break;
    case ScopeMessageId::SetVoltDiv:
      text = "Set VoltDIV!\n";
      break;
    case ScopeMessageId::SetChannelOffset:
      text = "Set Channel Offset!\n";
      break;
    case ScopeMessageId::SetCoupling:
      text = "Set Coupling!\n";
      break;
    case ScopeMessageId::SetProbe:
      text = "Set Probe!\n";
      break;
    case ScopeMessageId::SetBandwidthLimit:
      text = "Set BandWidth Limit!\n";
      break;
    case ScopeMessageId::SetVoltDivAdjustType:
      text = "Set VoltDIV Adjust Type!\n";
      break;
    case ScopeMessageId::SetInvert:
      text = "Set Invert!\n";
      break;
    default:
      return;  // 1128, 1129, 1133
  }
  plat::DebugTrace(text);
  const int index = ChannelOf(msg);
  CChannel* channel = GetChannel(index);
  if (channel == nullptr) {
    Ignored("no such channel");
    return;
  }
  const int value = LValue(msg);
  switch (static_cast<ScopeMessageId>(msg.id)) {
    case ScopeMessageId::SetChannelEnable:
      channel->SetEnabled(value);
      break;
    case ScopeMessageId::SetVoltDiv:
      channel->SetVoltIndex(value);
      PostData(ScopeMessageId::UpdateCursor, 0, 0);
      break;
    case ScopeMessageId::SetChannelOffset:
      break;  // the data thread has set it
    case ScopeMessageId::SetCoupling:
      channel->SetCoupling(value);
      break;
    case ScopeMessageId::SetProbe:
      channel->SetProbe(value);
      PostData(ScopeMessageId::UpdateCursor, 0, 0);
      QueueCommand(std::move(msg));
      // The frame rebuilds the channel's volts/div list for the new factor.
      PostFrame(ScopeMessageId::SetVoltDiv, static_cast<uint64_t>(index), 1);
      return;
    case ScopeMessageId::SetBandwidthLimit:
      channel->SetBandwidthLimit(value);
      break;
    case ScopeMessageId::SetVoltDivAdjustType:
      channel->SetFineCoarse(value);
      break;
    case ScopeMessageId::SetInvert:
      channel->SetInvert(value);
      break;
    default:
      return;
  }
  QueueCommand(std::move(msg));
}

// --- Product requests -----------------------------------------------------------------

void CProduct::OnProductMessage(plat::Message& msg) {
  const int w = WValue(msg);
  CHorizontal* h = GetHorizontal();
  switch (static_cast<ScopeMessageId>(msg.id)) {
    case ScopeMessageId::SetTimebase: {
      plat::DebugTrace("Set Timebase!\n");
      const int index = LValue(msg);
      if (h) h->SetTimebaseIndex(index);
      PostData(ScopeMessageId::SetTimebase, 0, index);
      PostData(ScopeMessageId::UpdateCursor, 0, 0);
      break;
    }
    case ScopeMessageId::SetDelayTime:
      plat::DebugTrace("Set Delay Time!\n");
      if (msg.PayloadAs<int64_t>() == nullptr) {
        Ignored("no position");
        return;
      }
      break;
    case ScopeMessageId::ConnectDevice: {
      plat::DebugTrace("Connect to device!\n");
      if (msg.wParam > static_cast<uint64_t>(brisolt::link::kConnectCom)) {
        Ignored("no such connection type");
        return;  // the text goes with the message
      }
      if (brisolt::link::CDevice* device = GetDevice()) {
        device->m_connectionType = w;
        const std::string* text = msg.PayloadAs<std::string>();
        if (w == brisolt::link::kConnectLan && text != nullptr) device->SetIPAddress(*text);
      }
      msg.payload.reset();
      if (Connect() == 1) {
        // The setup readback has just stored the instrument's run state;
        // the frame is told that state rather than a forced "running".
        PostFrame(ScopeMessageId::SetRunState, static_cast<uint64_t>(m_nRunState.load() == 1 ? 1 : 0), 0);
      }
      return;
    }
    case ScopeMessageId::DisconnectDevice: {
      brisolt::link::CDevice* device = GetDevice();
      if (device == nullptr || device->m_connectionType != brisolt::link::kConnectUsb) return;
      if (m_bConnected.load() == 1) CloseDevice();
      m_nRunState.store(0);
      PostFrame(ScopeMessageId::SetRunState, 0, 0);
      return;
    }
    case ScopeMessageId::ReadSetup:
      ReadSetupAll();
      return;
    case ScopeMessageId::SetRunState: {
      const uint64_t wp = msg.wParam;
      const int64_t lp = msg.lParam;
      QueueCommand(std::move(msg));
      m_nRunState.store(static_cast<int16_t>(w));
      PostFrame(ScopeMessageId::SetRunState, wp, lp);
      return;
    }
    case ScopeMessageId::SetDisplayType:
      break;  // the data thread has set it
    case ScopeMessageId::SetTimeMode:
      if (h) h->SetTimeMode(TimebaseModeFromNumber(w));
      SetScreenMode(w);
      break;
    case ScopeMessageId::SetAcquireType:
      if (h) h->SetAcquireType(w);
      break;
    case ScopeMessageId::SetXYSource: {
      const int channel = LValue(msg);
      if (channel < 0 || channel >= std::min(GetChannelCount(), kAnalogChannels)) {
        Ignored("no such XY source");
        return;
      }
      if (h) {
        if (msg.wParam == 0)
          h->SetXYSources(static_cast<int16_t>(channel), h->GetXYSourceY());
        else
          h->SetXYSources(h->GetXYSourceX(), static_cast<int16_t>(channel));
      }
      QueueCommand(std::move(msg));
      PostData(ScopeMessageId::RedrawView, 0, 0);
      return;
    }
    case ScopeMessageId::SetAverages:
      if (h) h->SetAverages(w);
      break;
    case ScopeMessageId::AutoScale:
      plat::DebugTrace("Auto Scale!\n");
      break;
    case ScopeMessageId::SetMemoryDepth:
      if (h && !h->SetMemoryDepthIndex(w)) {
        Ignored("no such memory depth");
        return;
      }
      break;
    case ScopeMessageId::SetMemoryDepthValue:
      if (h && !h->SetMemoryDepth(w)) {
        Ignored("no such memory depth");
        return;
      }
      break;
    case ScopeMessageId::SetDDSOutput:
      if (CDDS* dds = GetDDS()) dds->SetOutput(dds->GetCurrentChannel(), w);
      break;
    case ScopeMessageId::SetDDSFunction:
      if (CDDS* dds = GetDDS(); dds && !dds->SetWaveform(dds->GetCurrentChannel(), w)) {
        Ignored("no such generator waveform");
        return;
      }
      break;
    case ScopeMessageId::SetDDSFrequency:
    case ScopeMessageId::SetDDSAmplitude:
    case ScopeMessageId::SetDDSOffset: {
      const double* v = msg.PayloadAs<double>();
      if (v == nullptr) {
        Ignored("no generator value");
        return;
      }
      if (msg.id == ToUint(ScopeMessageId::SetDDSFrequency))
        SetDDSFrequency(*v, CDDS::kCurrentChannelFlag);
      else if (msg.id == ToUint(ScopeMessageId::SetDDSAmplitude))
        SetDDSAmplitude(*v, CDDS::kCurrentChannelFlag);
      else
        SetDDSOffset(*v, CDDS::kCurrentChannelFlag);
      break;
    }
    case ScopeMessageId::SetDDSChannel:
      if (msg.wParam >= static_cast<uint64_t>(CDDS::kChannels)) {
        Ignored("no such generator channel");
        return;
      }
      break;
    case ScopeMessageId::SetLAPodEnable:
    case ScopeMessageId::SetLAThreshold:
      break;
    default:
      return;  // 1271, 1272, 1275, 1276
  }
  // A generator command goes to the channel that was current when it was
  // posted, whatever the generator page selects before the push sends it.
  if (msg.id >= ToUint(ScopeMessageId::SetDDSOutput) && msg.id <= ToUint(ScopeMessageId::SetDDSAmplitude))
    if (CDDS* dds = GetDDS()) brisolt::link::TagGeneratorChannel(msg, dds->GetCurrentChannel());
  QueueCommand(std::move(msg));
}
