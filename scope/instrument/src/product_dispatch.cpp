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

#include <scope/channel.h>
#include <scope/dds.h>
#include <scope/frame_link.h>
#include <scope/horizontal.h>
#include <scope/link/device.h>
#include <scope/link/protocol.h>
#include <scope/message_ids.h>
#include <scope/model_trace.h>
#include <scope/trigger.h>

#include "scope/product.h"

using scope::ScopeMessageId;
using scope::ToUint;

namespace {

// wParam as the 32-bit value the sender put there.
int WValue(const plat::Message& m) { return static_cast<int32_t>(static_cast<uint32_t>(m.wParam)); }
// lParam as a 32-bit value (saturating).
int LValue(const plat::Message& m) {
  return static_cast<int>(
      std::clamp<int64_t>(m.lParam, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
// The channel of a channel request: the signed low 16 bits of wParam.
int ChannelOf(const plat::Message& m) { return static_cast<int16_t>(static_cast<uint16_t>(m.wParam & 0xFFFFu)); }

void PostData(ScopeMessageId id, std::uint64_t w, std::int64_t l) { scope::PostToDataThread(id, w, l); }

void PostFrame(ScopeMessageId id, std::uint64_t w, std::int64_t l) {
  if (scope::IFrameLink* frame = scope::AppFrameLink()) frame->PostToFrame(plat::Message(ToUint(id), w, l));
}

void Ignored(const char* why) { ModelTrace(std::string("Dispatch: request ignored, ") + why + "\n"); }

// --- Trigger rows -----------------------------------------------------------

// What a trigger request carries, and how it is checked.
enum class Arg : uint8_t {
  Value,      // wParam is the value
  Source,     // wParam is a channel of the list
  SourceExt,  // as Source, or 4 (the external input)
  Line,       // wParam 0 or 1
  Int64,      // lParam is a heap 64-bit value
  Byte4,      // wParam an element 0-3, lParam its value
  Byte8,      // wParam an element 0-7, lParam its value
  Level,      // the set-level record: an element of the mode, a heap double
};

using Apply = void (*)(CProduct&, const plat::Message&);

struct TriggerRow {
  ScopeMessageId id;
  const char* text;
  Arg arg;
  Apply apply;  // null: no model update
};

int64_t Int64(const plat::Message& m) {
  const int64_t* v = m.PayloadAs<int64_t>();
  return v ? *v : 0;
}

template <class T>
T* Mode(CProduct& p, int index) {
  return p.GetTrigger() ? p.GetTrigger()->ModeAs<T>(index) : nullptr;
}

// Elements of a mode's level messages: one per analog channel for the
// single-level modes, two per channel for the others.
int LevelElements(int mode) {
  switch (mode) {
    case CTrigger::kSlope:
    case CTrigger::kWindow:
    case CTrigger::kUnderAmplitude:
    case CTrigger::kSPI:
    case CTrigger::kIIC:
      return 2 * CTriggerMode::kAnalogChannels;
    default:
      return CTriggerMode::kAnalogChannels;
  }
}

bool Valid(const CProduct& p, int mode, Arg arg, const plat::Message& m) {
  const int v = WValue(m);
  switch (arg) {
    case Arg::Value:
      return true;
    case Arg::Source:
      return v >= 0 && v < p.GetChannelCount();
    case Arg::SourceExt:
      return v >= 0 && (v < p.GetChannelCount() || v == 4);
    case Arg::Line:
      return v == 0 || v == 1;
    case Arg::Int64:
      return m.PayloadAs<int64_t>() != nullptr;
    case Arg::Byte4:
      return m.wParam < 4;
    case Arg::Byte8:
      return m.wParam < 8;
    case Arg::Level:
      return m.PayloadAs<double>() != nullptr && m.wParam < static_cast<uint64_t>(LevelElements(mode));
  }
  return false;
}

#define ROW_V(id, text, call)                                                               \
  TriggerRow {                                                                              \
    ScopeMessageId::id, text, Arg::Value, [](CProduct& p, const plat::Message& m) { call; } \
  }
#define ROW(id, text, arg, call)                                                          \
  TriggerRow {                                                                            \
    ScopeMessageId::id, text, Arg::arg, [](CProduct& p, const plat::Message& m) { call; } \
  }
#define ROW_LEVEL(id, text) \
  TriggerRow { ScopeMessageId::id, text, Arg::Level, nullptr }

// Silences unused-parameter warnings in rows that use only one of p and m.
#define USE(x) static_cast<void>(x)

const TriggerRow kEdge[] = {
    ROW(SetTrigEdgeSource, "Set Trig Edge Source!\n", SourceExt, p.SetEdgeSource(WValue(m))),
    ROW_V(SetTrigEdgeSlope, "Set Trig Edge Slope!\n",
          if (auto* e = Mode<CTriggerModeEdge>(p, CTrigger::kEdge)) e->SetSlope(WValue(m))),
    ROW_LEVEL(SetEdgeLevel, "Set Edge Level!\n"),
};
const TriggerRow kPulse[] = {
    ROW(SetTrigPulseSource, "Set Trig Pulse Source!\n", Source, p.SetPulseSource(WValue(m))),
    ROW_V(SetTrigPulsePolarity, "Set Trig Pulse Polarity!\n", p.SetPulsePolarity(WValue(m))),
    ROW_V(SetTrigPulseCondition, "Set Trig Pulse Condition!\n", p.SetPulseCondition(WValue(m))),
    ROW(SetTrigPulseWidth, "Set Trig Pulse Width\n", Int64,
        if (p.GetTrigger()) p.GetTrigger()->SetPulseWidth(Int64(m))),
    ROW_LEVEL(SetPulseLevel, "Set Pulse Level!\n"),
};
const TriggerRow kVideo[] = {
    ROW(SetTrigVideoSource, "Set Trig Video Source\n", Source, p.SetVideoSource(WValue(m))),
    ROW_V(SetTrigVideoPolarity, "Set Trig Video Polarity!\n", p.SetVideoPolarity(WValue(m))),
    ROW_V(SetTrigVideoStandard, "Set Trig Video Standard!\n", p.SetVideoStandard(WValue(m))),
    ROW_V(SetTrigVideoSync, "Set Trig Video Sync!\n", p.SetVideoSync(WValue(m))),
    ROW_V(SetTrigVideoLineNum, "Set Trig Video Line Num\n", p.SetVideoLineNumber(WValue(m))),
    ROW_LEVEL(SetVideoLevel, "Set Video Level!\n"),
};
const TriggerRow kSlope[] = {
    ROW(SetTrigSlopeSource, "Set Trig Slope Source!\n", Source, p.SetSlopeSource(WValue(m))),
    ROW_V(SetTrigSlopePolarity, "Set Trig Slope Polarity!\n", p.SetSlopePolarity(WValue(m))),
    ROW_V(SetTrigSlopeCondition, "Set Trig Slope Condition!\n", p.SetSlopeCondition(WValue(m))),
    ROW(SetTrigSlopeTime, "Set Trig Slope Time!\n", Int64, if (p.GetTrigger()) p.GetTrigger()->SetSlopeTime(Int64(m))),
    ROW_LEVEL(SetSlopeLevel, "Set Slope Level!\n"),
};
const TriggerRow kOvertime[] = {
    ROW(SetTrigOvertimeSource, "Set Trig Overtime Source!\n", Source, p.SetOvertimeSource(WValue(m))),
    ROW_V(SetTrigOvertimePolarity, "Set Trig Overtime Polarity!\n", p.SetOvertimePolarity(WValue(m))),
    ROW(SetTrigOvertimeTime, "Set Trig Overtime Time!\n", Int64,
        if (p.GetTrigger()) p.GetTrigger()->SetOvertimeTime(Int64(m))),
    ROW_LEVEL(SetOvertimeLevel, "Set Overtime Level!\n"),
};
const TriggerRow kPattern[] = {
    ROW_V(SetTrigPatternLogic, "Set Trig Pattern Logic!\n", p.SetPatternLogic(WValue(m))),
    ROW(SetTrigPatternLevelSrc, "Set Trig Pattern Level Src!\n", Source, p.SetPatternLevelSource(WValue(m))),
    // The page offers more slots than the mode's four codes: others are dropped.
    ROW(SetTrigPatternPattern, "Set Trig Pattern Pattern!\n", Byte4,
        if (auto* pm = Mode<CTriggerModePattern>(p, CTrigger::kPattern))
            pm->SetCode(static_cast<int>(m.wParam), LValue(m))),
    ROW_LEVEL(SetPatternLevel, "Set Pattern Level!\n"),
};
const TriggerRow kInterval[] = {
    ROW(SetTrigIntervalSource, "Set Trig Interval Source!\n", Source, p.SetIntervalSource(WValue(m))),
    ROW_V(SetTrigIntervalSlope, "Set Trig Interval Slope!\n", p.SetIntervalSlope(WValue(m))),
    ROW_V(SetTrigIntervalCondition, "Set Trig Interval Condition!\n", p.SetIntervalCondition(WValue(m))),
    ROW(SetTrigIntervalTime, "Set Trig Interval Time!\n", Int64,
        if (p.GetTrigger()) p.GetTrigger()->SetIntervalTime(Int64(m))),
    ROW_LEVEL(SetIntervalLevel, "Set Interval Level!\n"),
};
const TriggerRow kUnderAmplitude[] = {
    ROW(SetTrigUnderAmplitudeSource, "Set Trig Under Amplitude Source!\n", Source,
        p.SetUnderAmplitudeSource(WValue(m))),
    ROW_V(SetTrigUnderAmplitudePolarity, "Set Trig Under Amplitude Polarity!\n",
          p.SetUnderAmplitudePolarity(WValue(m))),
    ROW_V(SetTrigUnderAmplitudeCondition, "Set Trig Under Amplitude Condition!\n",
          p.SetUnderAmplitudeCondition(WValue(m))),
    ROW(SetTrigUnderAmplitudeTime, "Set Trig Under Amplitude Time!\n", Int64,
        if (p.GetTrigger()) p.GetTrigger()->SetUnderAmplitudeTime(Int64(m))),
    ROW_LEVEL(SetUnderAmpLevel, "Set Under Amp Level!\n"),
};
const TriggerRow kUART[] = {
    ROW(SetTrigBusUARTSource, "Set Trig Bus Uart Source!\n", Source, p.SetUARTSource(WValue(m))),
    ROW_V(SetTrigBusUARTIdleLevel, "Set Trig Bus Uart Idle Level!\n", p.SetUARTIdleLevel(WValue(m))),
    ROW_V(SetTrigBusUARTCondition, "Set Trig Bus Uart Condition!\n", p.SetUARTCondition(WValue(m))),
    ROW(SetTrigBusUARTBaudRate, "Set Trig Bus Uart Baud Rate!\n", Int64, p.SetUARTBaudRate(Int64(m))),
    ROW_V(SetTrigBusUARTParity, "Set Trig Bus Uart Parity!\n", p.SetUARTParity(WValue(m))),
    ROW_V(SetTrigBusUARTDataBits, "Set Trig Bus Uart Data Bits!\n", p.SetUARTDataBits(WValue(m))),
    ROW_V(SetTrigBusUARTData, "Set Trig Bus Uart Data!\n", p.SetUARTData(WValue(m))),
    ROW_V(SetTrigBusUARTLogic, "Set Trig Bus Uart Logic!\n", p.SetUARTWhen(WValue(m))),
    ROW_LEVEL(SetBusUARTLevel, "Set Bus Uart Level!\n"),
};
const TriggerRow kLIN[] = {
    ROW(SetTrigBusLINSource, "Set Trig Bus Lin Source!\n", Source, p.SetLINSource(WValue(m))),
    ROW_V(SetTrigBusLINIdleLevel, "Set Trig Bus Lin Idle Level!\n", p.SetLINIdleLevel(WValue(m))),
    ROW(SetTrigBusLINData, "Set Trig Bus Lin Data!\n", Byte4,
        if (auto* l = Mode<CTriggerModeLIN>(p, CTrigger::kLIN)) l->SetData(static_cast<int>(m.wParam), LValue(m))),
    ROW(SetTrigBusLINBaudRate, "Set Trig Bus Lin Baud Rate!\n", Int64, p.SetLINBaudRate(Int64(m))),
    ROW(SetTrigBusLINDataMask, "Set Trig Bus Lin Data Mask!\n", Byte4,
        if (auto* l = Mode<CTriggerModeLIN>(p, CTrigger::kLIN)) l->SetDataMask(static_cast<int>(m.wParam), LValue(m))),
    ROW_V(SetTrigBusLINID, "Set Trig Bus Lin ID!\n", p.SetLINID(WValue(m))),
    ROW_V(SetTrigBusLINCondition, "Set Trig Bus Lin Condition!\n", p.SetLINCondition(WValue(m))),
    ROW_LEVEL(SetBusLINLevel, "Set Bus LIN Level!\n"),
};
const TriggerRow kCAN[] = {
    ROW(SetTrigBusCANSource, "Set Trig Bus Can Source!\n", Source, p.SetCANSource(WValue(m))),
    ROW_V(SetTrigBusCANIdleLevel, "Set Trig Bus Can Idle Level!\n", p.SetCANIdleLevel(WValue(m))),
    ROW(SetTrigBusCANData, "Set Trig Bus Can Data!\n", Byte4,
        if (auto* c = Mode<CTriggerModeCAN>(p, CTrigger::kCAN)) c->SetData(static_cast<int>(m.wParam), LValue(m))),
    ROW(SetTrigBusCANBaudRate, "Set Trig Bus Can Baud Rate!\n", Int64, p.SetCANBaudRate(Int64(m))),
    ROW(SetTrigBusCANDataMask, "Set Trig Bus Can Data Mask!\n", Byte4,
        if (auto* c = Mode<CTriggerModeCAN>(p, CTrigger::kCAN)) c->SetDataMask(static_cast<int>(m.wParam), LValue(m))),
    ROW(SetTrigBusCANID, "Set Trig Bus Can ID!\n", Int64, p.SetCANID(Int64(m))),
    ROW_V(SetTrigBusCANCondition, "Set Trig Bus Can Condition!\n", p.SetCANCondition(WValue(m))),
    ROW_LEVEL(SetBusCANLevel, "Set Bus CAN Level!\n"),
};
const TriggerRow kSPI[] = {
    ROW(SetTrigBusSPISclSource, "Set Trig Bus SPI SCL Source!\n", Source, p.SetSPISclSource(WValue(m))),
    ROW(SetTrigBusSPISdaSource, "Set Trig Bus SPI SDA Source!\n", Source, p.SetSPISdaSource(WValue(m))),
    ROW_V(SetTrigSPISlope, "Set Trig SPI Slope!\n", p.SetSPISlope(WValue(m))),
    ROW(SetTrigSPIOvertime, "Set Trig SPI Overtime!\n", Int64,
        if (p.GetTrigger()) p.GetTrigger()->SetSPITimeout(Int64(m))),
    ROW(SetTrigBusSPILevelSrc, "Set Trig Bus SPI Level Src!\n", Line, p.SetSPIActiveLine(WValue(m))),
    ROW(SetTrigBusSPIDataMask, "Set Trig Bus SPI Data Mask!\n", Int64, p.SetSPIDataMask(Int64(m))),
    ROW(SetTrigBusSPIData, "Set Trig Bus SPI Data!\n", Int64, p.SetSPIData(Int64(m))),
    ROW_V(SetTrigBusSPIDataWidth, "Set Trig Bus SPI Data Width!\n", p.SetSPIDataWidth(WValue(m))),
    ROW_LEVEL(SetBusSPILevel, "Set Bus SPI Level!\n"),
};
const TriggerRow kIIC[] = {
    ROW(SetTrigBusIICSclSource, "Set Trig Bus IIC SCL Source!\n", Source, p.SetIICSclSource(WValue(m))),
    ROW(SetTrigBusIICSdaSource, "Set Trig Bus IIC SDA Source!\n", Source, p.SetIICSdaSource(WValue(m))),
    ROW(SetTrigIICDataMask, "Set Trig IIC Data Mask!\n", Byte8,
        if (auto* i = Mode<CTriggerModeIIC>(p, CTrigger::kIIC)) i->SetDataMask(static_cast<int>(m.wParam), LValue(m))),
    ROW(SetTrigBusIICLevelSrc, "Set Trig Bus IIC Level Src!\n", Line, p.SetIICActiveLine(WValue(m))),
    ROW(SetTrigBusIICData, "Set Trig Bus IIC Data!\n", Byte8,
        if (auto* i = Mode<CTriggerModeIIC>(p, CTrigger::kIIC)) i->SetData(static_cast<int>(m.wParam), LValue(m))),
    ROW_V(SetTrigIICAddress, "Set Trig IIC Address!\n", p.SetIICAddress(WValue(m))),
    ROW_V(SetTrigBusIICCondition, "Set Trig Bus IIC Condition!\n", p.SetIICCondition(WValue(m))),
    ROW_LEVEL(SetBusIICLevel, "Set Bus IIC Level!\n"),
};

#undef ROW_V
#undef ROW
#undef ROW_LEVEL
#undef USE

// The row of the identifier; the move identifiers and gaps have none.
void RunTriggerRows(CProduct& product, int mode, std::span<const TriggerRow> rows, plat::Message& msg) {
  for (const TriggerRow& row : rows) {
    if (ToUint(row.id) != msg.id) continue;
    ModelTrace(row.text);
    if (!Valid(product, mode, row.arg, msg)) {
      Ignored("bad index or value");
      return;
    }
    if (row.apply) row.apply(product, msg);
    product.QueueCommand(std::move(msg));
    return;
  }
}

bool In(uint32_t id, uint32_t first, uint32_t last) { return id >= first && id <= last; }

}  // namespace

// --- Routing ---------------------------------------------------------------------

void CProduct::DispatchUserMessage(plat::Message msg) {
  const uint32_t id = msg.id;
  if (In(id, 1126, 1136)) {
    OnChannelMessage(msg);
    return;
  }
  if (In(id, 1139, 1266)) {
    switch (static_cast<ScopeMessageId>(id)) {
      case ScopeMessageId::SetTrigMode:
        ModelTrace("Set Trig Mode!\n");
        // A mode the trigger has no index for is not sent either.
        if (msg.wParam >= static_cast<uint64_t>(CTrigger::kModeCount)) {
          Ignored("no such trigger mode");
          return;
        }
        if (m_pTrigger) m_pTrigger->SetCurrentMode(static_cast<int>(msg.wParam));
        QueueCommand(std::move(msg));
        return;
      case ScopeMessageId::SetTrigSweep:
        ModelTrace("Set Trig Sweep!\n");
        if (m_pTrigger) m_pTrigger->SetSweep(WValue(msg));
        QueueCommand(std::move(msg));
        return;
      case ScopeMessageId::SetTrigSweepSingle:
        ModelTrace("Set Trig Sweep Single!\n");
        QueueCommand(std::move(msg));
        return;
      case ScopeMessageId::SetTrigWindowSource:
        ModelTrace("Set Trig Window Source!\n");
        if (!Valid(*this, CTrigger::kWindow, Arg::Source, msg)) {
          Ignored("no such source");
          return;
        }
        SetWindowSource(WValue(msg));
        QueueCommand(std::move(msg));
        return;
      case ScopeMessageId::SetWindowLevel:
        ModelTrace("Set Window Level!\n");
        if (!Valid(*this, CTrigger::kWindow, Arg::Level, msg)) {
          Ignored("bad level element");
          return;
        }
        QueueCommand(std::move(msg));
        return;
      default:
        break;
    }
    if (In(id, 1143, 1146))
      OnEdgeMessage(msg);
    else if (In(id, 1149, 1154))
      OnPulseMessage(msg);
    else if (In(id, 1157, 1163))
      OnVideoMessage(msg);
    else if (In(id, 1166, 1171))
      OnSlopeMessage(msg);
    else if (In(id, 1174, 1178))
      OnOvertimeMessage(msg);
    else if (In(id, 1186, 1190))
      OnPatternMessage(msg);
    else if (In(id, 1193, 1198))
      OnIntervalMessage(msg);
    else if (In(id, 1201, 1206))
      OnUnderAmplitudeMessage(msg);
    else if (In(id, 1210, 1219))
      OnUARTMessage(msg);
    else if (In(id, 1222, 1230))
      OnLINMessage(msg);
    else if (In(id, 1233, 1241))
      OnCANMessage(msg);
    else if (In(id, 1244, 1253))
      OnSPIMessage(msg);
    else if (In(id, 1256, 1264))
      OnIICMessage(msg);
    return;
  }
  if (In(id, 1269, 1294)) {
    OnProductMessage(msg);
    return;
  }
  ModelTrace("Warning:User Message Dispatch Default Process!\n");
}

void CProduct::OnEdgeMessage(plat::Message& msg) { RunTriggerRows(*this, CTrigger::kEdge, kEdge, msg); }
void CProduct::OnPulseMessage(plat::Message& msg) { RunTriggerRows(*this, CTrigger::kPulse, kPulse, msg); }
void CProduct::OnVideoMessage(plat::Message& msg) { RunTriggerRows(*this, CTrigger::kVideo, kVideo, msg); }
void CProduct::OnSlopeMessage(plat::Message& msg) { RunTriggerRows(*this, CTrigger::kSlope, kSlope, msg); }
void CProduct::OnOvertimeMessage(plat::Message& msg) { RunTriggerRows(*this, CTrigger::kOvertime, kOvertime, msg); }
void CProduct::OnPatternMessage(plat::Message& msg) { RunTriggerRows(*this, CTrigger::kPattern, kPattern, msg); }
void CProduct::OnIntervalMessage(plat::Message& msg) { RunTriggerRows(*this, CTrigger::kInterval, kInterval, msg); }
void CProduct::OnUnderAmplitudeMessage(plat::Message& msg) {
  RunTriggerRows(*this, CTrigger::kUnderAmplitude, kUnderAmplitude, msg);
}
void CProduct::OnUARTMessage(plat::Message& msg) { RunTriggerRows(*this, CTrigger::kUART, kUART, msg); }
void CProduct::OnLINMessage(plat::Message& msg) { RunTriggerRows(*this, CTrigger::kLIN, kLIN, msg); }
void CProduct::OnCANMessage(plat::Message& msg) { RunTriggerRows(*this, CTrigger::kCAN, kCAN, msg); }
void CProduct::OnSPIMessage(plat::Message& msg) { RunTriggerRows(*this, CTrigger::kSPI, kSPI, msg); }
void CProduct::OnIICMessage(plat::Message& msg) { RunTriggerRows(*this, CTrigger::kIIC, kIIC, msg); }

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
  ModelTrace(text);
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
      ModelTrace("Set Timebase!\n");
      const int index = LValue(msg);
      if (h) h->SetTimebaseIndex(index);
      PostData(ScopeMessageId::SetTimebase, 0, index);
      PostData(ScopeMessageId::UpdateCursor, 0, 0);
      break;
    }
    case ScopeMessageId::SetDelayTime:
      ModelTrace("Set Delay Time!\n");
      if (msg.PayloadAs<int64_t>() == nullptr) {
        Ignored("no position");
        return;
      }
      break;
    case ScopeMessageId::ConnectDevice: {
      ModelTrace("Connect to device!\n");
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
      if (h) h->SetTimeMode(w);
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
      ModelTrace("Auto Scale!\n");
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
