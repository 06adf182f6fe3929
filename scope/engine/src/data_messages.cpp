// The device-data thread's handling of its requests: sample records, drags
// of positions and trigger levels, math and FFT settings, measurements.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include <common/format/numtext.h>
#include <common/screen/screen.h>
#include <platform/trace/trace.h>
#include <scope/messages/message_args.h>
#include <scope/messages/message_ids.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/display_type.h>
#include <scope/model/trigger/trigger.h>

#include "scope/engine/device_threads.h"
#include "scope/instrument/math_calculate.h"
#include "scope/instrument/measure.h"
#include "scope/instrument/product.h"
#include "scope/instrument/protocol.h"

namespace brisolt::link {
namespace {

using scope::ChannelOf;
using scope::LValue;
using scope::ScopeMessageId;
using scope::ToUint;
using scope::WValue;

// The two trace lines for one trigger mode: one for a level move and one for a level set.
struct LevelTexts {
  const char* move;
  const char* set;
};
// There is one row per trigger mode, indexed by the mode number in the level pair.
constexpr LevelTexts kLevelTexts[CTrigger::kModeCount] = {
    {"Move Edge Level!\n", "Set Trig Edge Level!\n"},         {"Move Pulse Level!\n", "Set Trig Pulse Level!\n"},
    {"Move Video Level!\n", "Set Trig Video Level!\n"},       {"Move Slope Level!\n", "Set Trig Slope Level!\n"},
    {"Move Overtime Level!\n", "Set Trig Overtime Level!\n"}, {"Move Window Level!\n", "Set Trig Window Level!\n"},
    {"Move Pattern Level!\n", "Set Trig Pattern Level!\n"},   {"Move Interval Level!\n", "Set Trig Interval Level!\n"},
    {"Move Under Amp Level!\n", "Set Under Amp Level!\n"},    {"Move Bus Uart Level!\n", "Set Trig Bus Uart Level!\n"},
    {"Move Bus LIN Level!\n", "Set Trig Bus LIN Level!\n"},   {"Move Bus CAN Level!\n", "Set Trig Bus CAN Level!\n"},
    {"Move Bus SPI Level!\n", "Set Trig Bus SPI Level!\n"},   {"Move Bus IIC Level!\n", "Set Trig Bus IIC Level!\n"},
};

// A level move or set: applies the screen level to the mode's element; the
// set forwards the element's millivolts to the communication thread. An
// element the mode has no level for changes nothing and is not forwarded.
void HandleLevel(CProduct& product, scope::IFrameLink& link, const scope::LevelPair& pair, bool set,
                 const plat::Message& msg) {
  plat::DebugTrace(set ? kLevelTexts[pair.mode].set : kLevelTexts[pair.mode].move);
  // A product without a trigger, or a trigger without this mode, leaves mode null, so no level is
  // applied.
  CTriggerMode* mode = product.GetTrigger() ? product.GetTrigger()->GetMode(pair.mode) : nullptr;
  // An element beyond the int64 range becomes -1, which both the video check and ApplyScreenLevel
  // see as out of range.
  const int64_t element =
      msg.wParam > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? -1 : static_cast<int64_t>(msg.wParam);
  // This starts true, so a request with no mode still counts as applied. A set then forwards 0.0
  // millivolts.
  bool applied = true;
  if (mode != nullptr) {
    if (pair.mode == CTrigger::kVideo) {
      // A video level applies only to an analog channel, 0 to kAnalogChannels - 1. The level
      // itself goes to the product, not to the mode.
      applied = element >= 0 && element < CTriggerMode::kAnalogChannels;
      if (applied) product.SetVideoScreenLevel(static_cast<int>(element), LValue(msg));
    } else {
      applied = mode->ApplyScreenLevel(element, msg.lParam);
    }
  }
  // HandleDataMessage still asks for a redraw after this early return.
  if (!applied) {
    plat::DebugTrace("Level request ignored: no such element\n");
    return;
  }
  if (!set) return;
  const double millivolts = mode ? mode->GetElementMillivolts(element) : 0.0;
  // The forwarded message carries the pair's set identifier and the request's raw wParam, with the
  // millivolts as a double payload.
  link.PostToCommThread(plat::Message(ToUint(pair.set), msg.wParam, plat::MakePayload<double>(millivolts)));
}

// --- Handlers, one per request ---------------------------------------------
//
// Each returns whether the view is redrawn. A request that needs a payload
// and came without one changes nothing and asks for no redraw.

struct DataContext {
  CProduct& product;
  scope::IFrameLink& link;
  // This is null when the product has no math trace. Each handler that uses it checks it first.
  CMathCalculate* math;
  // This can be null, like math, and every measure handler checks it.
  CMeasure* measure;
};

using DataHandler = bool (*)(DataContext& c, plat::Message& msg);

// A request that only runs one product operation and redraws.
template <auto Operation>
bool ProductOperation(DataContext& c, plat::Message&) {
  // Any result of the operation is discarded. The request always asks for a redraw.
  static_cast<void>((c.product.*Operation)());
  return true;
}

// A move only changes the position on screen. Nothing goes to the communication thread until the
// matching set.
bool MoveChannelOffset(DataContext& c, plat::Message& msg) {
  plat::DebugTrace("Move Channel Offset!\n");
  c.product.SetChannelPosition(ChannelOf(msg), LValue(msg));
  return true;
}

bool SetChannelOffset(DataContext& c, plat::Message& msg) {
  plat::DebugTrace("Set Channel Offset!\n");
  if (c.product.GetChannel(ChannelOf(msg)) == nullptr) {
    plat::DebugTrace("Channel offset ignored: no such channel\n");
    // An unknown channel is not forwarded, but the view is still redrawn.
    return true;
  }
  c.product.SetChannelPosition(ChannelOf(msg), LValue(msg));
  // Only id, wParam and lParam are copied, so any payload stays with this message.
  c.link.PostToCommThread(plat::Message(msg.id, msg.wParam, msg.lParam));
  return true;
}

bool SetDelayTime(DataContext& c, plat::Message& msg) {
  const int64_t* ps = msg.PayloadAs<int64_t>();
  if (ps == nullptr) return false;
  // ps points into the message's payload, so it is read before the message is moved on below.
  c.product.SetHorizontalPosition(*ps);
  // The block passes on; the settings push frees it.
  c.link.PostToCommThread(std::move(msg));
  // msg has been moved from by now and is not touched again.
  c.product.RefreshChannelData();
  return true;
}

bool MoveHorizontalLever(DataContext& c, plat::Message& msg) {
  plat::DebugTrace("Move Horizontal Lever!\n");
  const int64_t* ps = msg.PayloadAs<int64_t>();
  if (ps == nullptr) return false;
  c.product.SetHorizontalPosition(*ps);
  return true;
}

bool NewWaveformData(DataContext& c, plat::Message& msg) {
  auto* set = msg.PayloadOf<WaveformSet>();
  if (set == nullptr) return false;
  // The set is adopted before the payload lets go of it. It is freed when owned leaves scope,
  // after its records have been moved out.
  std::unique_ptr<WaveformSet> owned(set);
  static_cast<void>(msg.payload.release());  // owned holds it now
  // Only the low byte of wParam is the channel mask: a wParam of 0x105 gives mask 0x05.
  const uint32_t mask = static_cast<uint32_t>(msg.wParam & 0xFFu);
  // The view is redrawn only when SetWaveforms reports a nonzero result.
  return c.product.SetWaveforms(mask, std::move(owned->records)) != 0;
}

bool SetDisplayTypeRequest(DataContext& c, plat::Message& msg) {
  // The display type is set through a free function, not through the product. Channel data is then
  // refreshed before the request is forwarded.
  SetDisplayType(WValue(msg));
  c.product.RefreshChannelData();
  c.link.PostToCommThread(plat::Message(msg.id, msg.wParam, msg.lParam));
  return true;
}

bool RequestExport(DataContext& c, plat::Message& msg) {
  const std::string* path = msg.PayloadAs<std::string>();
  // A target that is no regular file (a FIFO nobody reads, a device, a
  // folder) is refused now, before the instrument is read; an export already
  // asked for keeps its own path.
  if (path && ExportTargetRefusal(*path) != ExportFailure::None) {
    plat::DebugTrace("Export: the target is no regular file\n");
    ReportExport(c.product, false, ExportFailure::NotRegular);
    return false;
  }
  // The path rides with the request; it is in place before the state tells
  // the communication thread to write.
  if (path) c.product.SetExportPath(*path);
  // The communication thread's loop reads this state and calls ReadWaveform while it is Requested.
  // Without a path payload, the state is still set and any path set earlier is used.
  c.product.m_nExportState.store(ExportState::Requested);
  // An export request never asks for a redraw, whether refused or not.
  return false;
}

bool RedrawView(DataContext&, plat::Message&) { return true; }

bool SetMathOperator(DataContext& c, plat::Message& msg) {
  // Without a math trace the operator is dropped, but the view is still redrawn.
  if (c.math) c.math->SetOperator(WValue(msg));
  return true;
}

bool SetMathSource(DataContext& c, plat::Message& msg) {
  // Source 0 or 1; the FFT source has its own request.
  if (msg.wParam <= 1) c.product.SetMathSource(WValue(msg), LValue(msg));
  return true;
}

bool SetMathScale(DataContext& c, plat::Message& msg) {
  const int w = WValue(msg);
  // A scale index outside the current table is ignored.
  if (c.math && w >= 0 && w < c.math->GetScaleCount()) {
    c.math->SetScaleIndex(w);
    // The new scale is recomputed at once only while the trace is on. Otherwise it takes effect at
    // the next calculation.
    if (c.math->IsOn()) c.math->Calculate(c.math->GetOperator());
  }
  return true;
}

template <bool Move>
bool MathOffset(DataContext& c, plat::Message& msg) {
  plat::DebugTrace(Move ? "Move Math Offset!\n" : "Set Math Offset!\n");
  if (c.math) {
    c.math->SetOffset(LValue(msg));
    // Without a screen, the marker is placed against an empty grid.
    const RECT grid = c.product.GetScreen() ? c.product.GetScreen()->GetGridRect() : RECT{0, 0, 0, 0};
    c.math->UpdateMarker(LValue(msg), grid);
  }
  return true;
}

bool SetFFTSource(DataContext& c, plat::Message& msg) {
  // Slot 2 is the FFT source, next to the two math sources set by SetMathSource.
  c.product.SetMathSource(2, WValue(msg));
  return true;
}

bool SetFFTWindow(DataContext& c, plat::Message& msg) {
  // Only windows 0 to 3 (rectangle, Hanning, Hamming, Blackman) are accepted. Other values are
  // ignored.
  if (c.math && msg.wParam <= 3) c.math->SetFFTWindow(WValue(msg));
  return true;
}

// A request that may name the window to tell when it is done: the window gets
// the same identifier back with no parameters.
void AnswerWindow(DataContext& c, const plat::Message& msg, ScopeMessageId answer) {
  // An lParam of 0 names no window, so nothing is posted.
  if (msg.lParam != 0)
    c.link.PostToWindow(static_cast<plat::WindowId>(msg.lParam), plat::Message(ToUint(answer), 0, 0));
}

bool SetFFTUnits(DataContext& c, plat::Message& msg) {
  if (c.math) {
    c.math->SetFFTUnits(WValue(msg));
    // Rebuilding the scale table sets the scale index back to the table's default.
    c.math->BuildScaleTable(c.math->GetOperator());
  }
  AnswerWindow(c, msg, ScopeMessageId::SetFFTUnits);
  return true;
}

bool SetFFTSpan(DataContext& c, plat::Message& msg) {
  const int w = WValue(msg);
  // A span index outside the span table is ignored, with a redraw all the same.
  if (c.math && w >= 0 && w < c.math->GetSpanCount()) c.math->SetSpanIndex(w);
  return true;
}

bool SetFFTCenter(DataContext& c, plat::Message& msg) {
  const int64_t* hz = msg.PayloadAs<int64_t>();
  // The centre comes only as an int64 payload in hertz. Without one, nothing changes.
  if (hz == nullptr) return false;
  if (c.math) c.math->SetCentre(*hz);
  return true;
}

bool FFTAutoSetup(DataContext& c, plat::Message&) {
  if (c.math && c.math->GetOperator() == CMathCalculate::kFFT) {
    // This runs only for the FFT operator. The Nyquist frequency, a double, is saturated to int64,
    // and the nearest span in the table is chosen.
    c.math->SetSpanIndex(c.math->FindNearestSpanIndex(numtext::SaturateToInt64(c.math->GetNyquist())));
    // The centre goes to half the chosen span: a 20 000 000 Hz span gives a 10 000 000 Hz centre.
    c.math->SetCentre(c.math->GetSpan() / 2);
  }
  return true;
}

bool SetMeasureSource(DataContext& c, plat::Message& msg) {
  if (c.measure) c.measure->SetSource(WValue(msg));
  return true;
}

bool SetMeasureItem(DataContext& c, plat::Message& msg) {
  if (c.measure) c.measure->SetItem(WValue(msg), LValue(msg));
  return true;
}

bool SetMeasureAll(DataContext& c, plat::Message& msg) {
  if (c.measure) {
    // All items are cleared first. A nonzero wParam then turns on each item i in slot i.
    c.measure->ClearAll();
    if (msg.wParam != 0)
      for (int i = 0; i < CMeasure::kItems; ++i) c.measure->SetItem(i, i);
  }
  // The window is answered even when there is no measure object.
  AnswerWindow(c, msg, ScopeMessageId::SetMeasureAll);
  return true;
}

// --- The table ----------------------------------------------------------------
//
// The level moves and sets are not rows: the level pairs of message_ids.h
// carry them to HandleLevel.

struct DataRow {
  ScopeMessageId id;
  DataHandler handle;
};

// Each request is looked up by a linear search in this table. The static_asserts below check its
// rows at compile time.
constexpr DataRow kDataRows[] = {
    {ScopeMessageId::MoveChannelOffset, &MoveChannelOffset},
    {ScopeMessageId::SetChannelOffset, &SetChannelOffset},
    {ScopeMessageId::SetTimebase, &ProductOperation<&CProduct::RefreshChannelData>},
    {ScopeMessageId::SetDelayTime, &SetDelayTime},
    {ScopeMessageId::MoveHorizontalLever, &MoveHorizontalLever},
    {ScopeMessageId::NewWaveformData, &NewWaveformData},
    {ScopeMessageId::SetDisplayType, &SetDisplayTypeRequest},
    {ScopeMessageId::UpdateCursor, &ProductOperation<&CProduct::GetCursorReadout>},
    {ScopeMessageId::RequestExport, &RequestExport},
    {ScopeMessageId::ClearWaveforms, &ProductOperation<&CProduct::ClearWaveforms>},
    {ScopeMessageId::RedrawView, &RedrawView},
    {ScopeMessageId::SetMathOperator, &SetMathOperator},
    {ScopeMessageId::SetMathSource, &SetMathSource},
    {ScopeMessageId::SetMathScale, &SetMathScale},
    {ScopeMessageId::MoveMathOffset, &MathOffset<true>},
    {ScopeMessageId::SetMathOffset, &MathOffset<false>},
    {ScopeMessageId::SetFFTSource, &SetFFTSource},
    {ScopeMessageId::SetFFTWindow, &SetFFTWindow},
    {ScopeMessageId::SetFFTUnits, &SetFFTUnits},
    {ScopeMessageId::SetFFTSpan, &SetFFTSpan},
    {ScopeMessageId::SetFFTCenter, &SetFFTCenter},
    {ScopeMessageId::FFTAutoSetup, &FFTAutoSetup},
    {ScopeMessageId::SetMeasureSource, &SetMeasureSource},
    {ScopeMessageId::SetMeasureItem, &SetMeasureItem},
    {ScopeMessageId::SetMeasureAll, &SetMeasureAll},
};

// This checks every pair of rows, so no identifier can reach two handlers.
constexpr bool DataRowsAreUnique() {
  for (std::size_t i = 0; i < std::size(kDataRows); ++i)
    for (std::size_t j = i + 1; j < std::size(kDataRows); ++j)
      if (kDataRows[i].id == kDataRows[j].id) return false;
  return true;
}
static_assert(DataRowsAreUnique(), "two rows share a request identifier");

#ifndef BRISOLT_NO_CONSTANT_NULL_CHECKS
constexpr bool DataRowsHaveHandlers() {
  for (const DataRow& row : kDataRows)
    if (row.handle == nullptr) return false;
  return true;
}
static_assert(DataRowsHaveHandlers(), "a row without a handler");
#endif

// A level identifier is taken by FindLevelPair before this table is searched, so a row for it
// could never run.
constexpr bool DataRowsAreNotLevels() {
  for (const DataRow& row : kDataRows)
    for (const scope::LevelPair& pair : scope::kLevelPairs)
      if (row.id == pair.move || row.id == pair.set) return false;
  return true;
}
static_assert(DataRowsAreNotLevels(), "a level move or set belongs to the level pairs, not a row");

// Row identifiers are compared as numbers, and the first match wins. The result is null for an
// identifier that is not in the table.
const DataRow* FindDataRow(uint32_t id) {
  for (const DataRow& row : kDataRows)
    if (ToUint(row.id) == id) return &row;
  return nullptr;
}

}  // namespace

bool HandleDataMessage(CProduct& product, scope::IFrameLink& link, plat::Message msg) {
  bool isSet = false;
  // Level pairs are checked first. isSet tells whether the id is the pair's set or its move.
  if (const scope::LevelPair* pair = scope::FindLevelPair(msg.id, &isSet)) {
    HandleLevel(product, link, *pair, isSet, msg);
    // A level request always asks for a redraw, even when it is ignored.
    return true;
  }
  const DataRow* row = FindDataRow(msg.id);
  // An unknown request changes nothing and asks for no redraw.
  if (row == nullptr) {
    plat::DebugTrace("ThreadProcDeviceData:Default!\n");
    return false;
  }
  // The math and measure objects are fetched for each request. Either may be null.
  DataContext context{product, link, product.GetMath(), product.GetMeasure()};
  // msg is passed by reference, so a handler may move it on (SetDelayTime) or take its payload
  // (NewWaveformData).
  return row->handle(context, msg);
}

}  // namespace brisolt::link
