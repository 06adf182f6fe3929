/*
 * Lists each message a test may see, with the thread or window it goes to, how its lParam carries
 * the payload and which senders may post it, and checks a posted message against that list. Rows
 * are looked up by id and target together, so one id can have rows for several targets, as
 * SetTimebase has for the communication thread, the data thread and the main frame. PayloadMatches
 * uses the found row's kind to decide what payload and lParam the message must carry.
 */
#include "testsupport/message_table.h"

#include <string>

namespace scope {
namespace {

using Id = ScopeMessageId;
using K = LParamKind;
constexpr MessageTarget kComm = MessageTarget::CommThread;
constexpr MessageTarget kData = MessageTarget::DataThread;
constexpr MessageTarget kFrame = MessageTarget::MainFrame;
constexpr MessageTarget kPanel = MessageTarget::Panel;
// Sender flags; a row may combine them, as UpdateCursor does with UI | COMM.
constexpr std::uint8_t UI = kFromUserInterface, COMM = kFromCommThread, DATA = kFromDataThread;

// Builds a row with its last field false; the one row that needs true, DeviceNotConnected, is
// written out in full.
constexpr MessageUse Req(Id id, MessageTarget t, K k, std::uint8_t from) { return MessageUse{id, t, k, from, false}; }

// Trigger parameter requests to the communication thread: the value rides
// in wParam unless the row says otherwise.
#define TRIG(id) Req(Id::id, kComm, K::Zero, UI)
// The value rides in a heap payload of std::int64_t.
#define TRIG64(id) Req(Id::id, kComm, K::HeapInt64, UI)
// The value rides in lParam itself, with no heap payload.
#define INDEXED(id) Req(Id::id, kComm, K::Value, UI)
// A level pair: both to the data thread with the screen level; the set one
// forwarded to the communication thread with the millivolts.
#define LEVEL_PAIR(move, set) \
  Req(Id::move, kData, K::Value, UI), Req(Id::set, kData, K::Value, UI), Req(Id::set, kComm, K::HeapDouble, DATA)

// Order matters only among rows with the same id and target, where FindMessageUse takes the first.
// For example, LEVEL_PAIR(MoveEdgeLevel, SetEdgeLevel) adds three rows: MoveEdgeLevel and
// SetEdgeLevel to the data thread from the user interface, and SetEdgeLevel to the communication
// thread from the data thread as a heap double.
constexpr MessageUse kUses[] = {
    // Communication thread: channel requests.
    Req(Id::SetChannelEnable, kComm, K::Value, UI),
    Req(Id::SetVoltDiv, kComm, K::Value, UI),
    Req(Id::SetChannelOffset, kComm, K::Value, DATA),
    Req(Id::SetCoupling, kComm, K::Value, UI),
    Req(Id::SetProbe, kComm, K::Value, UI),
    Req(Id::SetBandwidthLimit, kComm, K::Value, UI),
    Req(Id::SetVoltDivAdjustType, kComm, K::Value, UI),
    Req(Id::SetInvert, kComm, K::Value, UI),
    // Trigger container.
    TRIG(SetTrigMode),
    TRIG(SetTrigSweep),
    TRIG(SetTrigSweepSingle),
    // Edge.
    TRIG(SetTrigEdgeSource),
    TRIG(SetTrigEdgeSlope),
    LEVEL_PAIR(MoveEdgeLevel, SetEdgeLevel),
    // Pulse.
    TRIG(SetTrigPulseSource),
    TRIG(SetTrigPulsePolarity),
    TRIG(SetTrigPulseCondition),
    TRIG64(SetTrigPulseWidth),
    LEVEL_PAIR(MovePulseLevel, SetPulseLevel),
    // Video.
    TRIG(SetTrigVideoSource),
    TRIG(SetTrigVideoPolarity),
    TRIG(SetTrigVideoStandard),
    TRIG(SetTrigVideoSync),
    TRIG(SetTrigVideoLineNum),
    LEVEL_PAIR(MoveVideoLevel, SetVideoLevel),
    // Slope.
    TRIG(SetTrigSlopeSource),
    TRIG(SetTrigSlopePolarity),
    TRIG(SetTrigSlopeCondition),
    TRIG64(SetTrigSlopeTime),
    LEVEL_PAIR(MoveSlopeLevel, SetSlopeLevel),
    // Overtime.
    TRIG(SetTrigOvertimeSource),
    TRIG(SetTrigOvertimePolarity),
    TRIG64(SetTrigOvertimeTime),
    LEVEL_PAIR(MoveOvertimeLevel, SetOvertimeLevel),
    // Window.
    TRIG(SetTrigWindowSource),
    LEVEL_PAIR(MoveWindowLevel, SetWindowLevel),
    // Pattern.
    TRIG(SetTrigPatternLogic),
    TRIG(SetTrigPatternLevelSrc),
    INDEXED(SetTrigPatternPattern),
    LEVEL_PAIR(MovePatternLevel, SetPatternLevel),
    // Interval.
    TRIG(SetTrigIntervalSource),
    TRIG(SetTrigIntervalSlope),
    TRIG(SetTrigIntervalCondition),
    TRIG64(SetTrigIntervalTime),
    LEVEL_PAIR(MoveIntervalLevel, SetIntervalLevel),
    // Under amplitude.
    TRIG(SetTrigUnderAmplitudeSource),
    TRIG(SetTrigUnderAmplitudePolarity),
    TRIG(SetTrigUnderAmplitudeCondition),
    TRIG64(SetTrigUnderAmplitudeTime),
    LEVEL_PAIR(MoveUnderAmpLevel, SetUnderAmpLevel),
    // UART.
    TRIG(SetTrigBusUARTSource),
    TRIG(SetTrigBusUARTIdleLevel),
    TRIG(SetTrigBusUARTCondition),
    TRIG64(SetTrigBusUARTBaudRate),
    TRIG(SetTrigBusUARTParity),
    TRIG(SetTrigBusUARTDataBits),
    TRIG(SetTrigBusUARTData),
    TRIG(SetTrigBusUARTLogic),
    LEVEL_PAIR(MoveBusUARTLevel, SetBusUARTLevel),
    // LIN.
    TRIG(SetTrigBusLINSource),
    TRIG(SetTrigBusLINIdleLevel),
    INDEXED(SetTrigBusLINData),
    TRIG64(SetTrigBusLINBaudRate),
    INDEXED(SetTrigBusLINDataMask),
    TRIG(SetTrigBusLINID),
    TRIG(SetTrigBusLINCondition),
    LEVEL_PAIR(MoveBusLINLevel, SetBusLINLevel),
    // CAN.
    TRIG(SetTrigBusCANSource),
    TRIG(SetTrigBusCANIdleLevel),
    INDEXED(SetTrigBusCANData),
    TRIG64(SetTrigBusCANBaudRate),
    INDEXED(SetTrigBusCANDataMask),
    TRIG64(SetTrigBusCANID),
    TRIG(SetTrigBusCANCondition),
    LEVEL_PAIR(MoveBusCANLevel, SetBusCANLevel),
    // SPI.
    TRIG(SetTrigBusSPISclSource),
    TRIG(SetTrigBusSPISdaSource),
    TRIG(SetTrigSPISlope),
    TRIG64(SetTrigSPIOvertime),
    TRIG(SetTrigBusSPILevelSrc),
    TRIG64(SetTrigBusSPIDataMask),
    TRIG64(SetTrigBusSPIData),
    TRIG(SetTrigBusSPIDataWidth),
    LEVEL_PAIR(MoveBusSPILevel, SetBusSPILevel),
    // IIC.
    TRIG(SetTrigBusIICSclSource),
    TRIG(SetTrigBusIICSdaSource),
    INDEXED(SetTrigIICDataMask),
    TRIG(SetTrigBusIICLevelSrc),
    INDEXED(SetTrigBusIICData),
    TRIG(SetTrigIICAddress),
    TRIG(SetTrigBusIICCondition),
    LEVEL_PAIR(MoveBusIICLevel, SetBusIICLevel),
    // Communication thread: product requests.
    Req(Id::SetTimebase, kComm, K::Value, UI),
    Req(Id::SetDelayTime, kComm, K::HeapInt64, DATA),
    Req(Id::ConnectDevice, kComm, K::HeapTextOrNone, UI),
    Req(Id::DisconnectDevice, kComm, K::Zero, UI),
    Req(Id::ReadSetup, kComm, K::Zero, COMM),
    Req(Id::SetRunState, kComm, K::Zero, UI),
    Req(Id::SetDisplayType, kComm, K::Zero, DATA),
    Req(Id::SetTimeMode, kComm, K::Zero, UI),
    Req(Id::SetAcquireType, kComm, K::Zero, UI),
    Req(Id::SetXYSource, kComm, K::Value, UI),
    Req(Id::SetAverages, kComm, K::Zero, UI),
    Req(Id::AutoScale, kComm, K::Zero, UI),
    Req(Id::SetMemoryDepth, kComm, K::Zero, UI),
    Req(Id::SetMemoryDepthValue, kComm, K::Zero, UI),
    Req(Id::SetDDSOutput, kComm, K::Zero, UI),
    Req(Id::SetDDSFunction, kComm, K::Zero, UI),
    Req(Id::SetDDSFrequency, kComm, K::HeapDouble, UI),
    Req(Id::SetDDSAmplitude, kComm, K::HeapDouble, UI),
    Req(Id::SetDDSOffset, kComm, K::HeapDouble, UI),
    Req(Id::SetDDSChannel, kComm, K::Zero, UI),
    Req(Id::SetLAPodEnable, kComm, K::Zero, UI),
    Req(Id::SetLAThreshold, kComm, K::Value, UI),

    // Data thread (the level pairs are above).
    Req(Id::MoveChannelOffset, kData, K::Value, UI),
    Req(Id::SetChannelOffset, kData, K::Value, UI),
    Req(Id::SetTimebase, kData, K::Value, COMM),
    Req(Id::SetDelayTime, kData, K::HeapInt64, UI),
    Req(Id::MoveHorizontalLever, kData, K::HeapInt64, UI),
    Req(Id::NewWaveformData, kData, K::HeapWaveforms, COMM),
    Req(Id::SetDisplayType, kData, K::Zero, UI),
    Req(Id::UpdateCursor, kData, K::Zero, UI | COMM),
    Req(Id::RequestExport, kData, K::Zero, UI),
    Req(Id::ClearWaveforms, kData, K::Zero, COMM),
    Req(Id::RedrawView, kData, K::Zero, COMM),
    Req(Id::SetMathOperator, kData, K::Zero, UI),
    Req(Id::SetMathSource, kData, K::Value, UI),
    Req(Id::SetMathScale, kData, K::Zero, UI),
    Req(Id::MoveMathOffset, kData, K::Value, UI),
    Req(Id::SetMathOffset, kData, K::Value, UI),
    Req(Id::SetFFTSource, kData, K::Zero, UI),
    Req(Id::SetFFTWindow, kData, K::Zero, UI),
    Req(Id::SetFFTUnits, kData, K::Window, UI),
    Req(Id::SetFFTSpan, kData, K::Zero, UI),
    Req(Id::SetFFTCenter, kData, K::HeapInt64, UI),
    Req(Id::FFTAutoSetup, kData, K::Zero, UI),
    Req(Id::SetMeasureSource, kData, K::Zero, UI),
    Req(Id::SetMeasureItem, kData, K::Value, UI),
    Req(Id::SetMeasureAll, kData, K::Window, UI),

    // Notifications.
    Req(Id::SetVoltDiv, kFrame, K::Value, COMM),
    Req(Id::SetCoupling, kFrame, K::Zero, COMM),
    Req(Id::SetProbe, kFrame, K::Zero, COMM),
    Req(Id::SetTrigSweep, kFrame, K::Zero, COMM),
    Req(Id::SetTrigEdgeSource, kFrame, K::Zero, COMM),
    Req(Id::SetTimebase, kFrame, K::Zero, COMM),
    MessageUse{Id::DeviceNotConnected, kFrame, K::HeapTextOrNone, COMM, true},
    Req(Id::SetRunState, kFrame, K::Zero, COMM),
    Req(Id::ShowMessageText, kFrame, K::HeapText, DATA),
    Req(Id::SetFFTUnits, kPanel, K::Zero, DATA),
    Req(Id::SetMeasureAll, kPanel, K::Zero, DATA),
};

#undef TRIG
#undef TRIG64
#undef INDEXED
#undef LEVEL_PAIR

}  // namespace

// The whole table in its written order, for tests that walk every row.
std::span<const MessageUse> MessageUses() { return kUses; }

const MessageUse* FindMessageUse(std::uint32_t id, MessageTarget target) {
  // Linear search. The first row whose id and target both match wins, so an id listed only for
  // another target gives null.
  for (const MessageUse& u : kUses)
    if (ToUint(u.id) == id && u.target == target) return &u;
  return nullptr;
}

bool PayloadMatches(const plat::Message& msg, MessageTarget target) {
  // An id with no row for this target fails at once, whatever its payload.
  const MessageUse* use = FindMessageUse(msg.id, target);
  if (use == nullptr) return false;
  switch (use->lParam) {
    // Zero needs both no payload and lParam 0; Value and Window allow any lParam but no payload.
    case K::Zero:
      return !msg.payload && msg.lParam == 0;
    case K::Value:
    case K::Window:
      return !msg.payload;
    // Each heap kind accepts the message only when PayloadAs for the row's type returns a pointer.
    case K::HeapInt64:
      return msg.PayloadAs<std::int64_t>() != nullptr;
    case K::HeapDouble:
      return msg.PayloadAs<double>() != nullptr;
    case K::HeapText:
      return msg.PayloadAs<std::string>() != nullptr;
    // Either no payload with lParam 0, for the case without text, or a string payload; no payload
    // with a nonzero lParam fails.
    case K::HeapTextOrNone:
      return !msg.payload ? msg.lParam == 0 : msg.PayloadAs<std::string>() != nullptr;
    // Any payload passes here; its type is not checked.
    case K::HeapWaveforms:
      return msg.payload != nullptr;
  }
  // Reached only for a kind value outside the cases above.
  return false;
}

}  // namespace scope
