// The device-data thread's handling of its requests: sample records, drags
// of positions and trigger levels, math and FFT settings, measurements.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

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

namespace brisolt::link {
namespace {

using scope::ScopeMessageId;
using scope::ChannelOf;
using scope::LValue;
using scope::ToUint;
using scope::WValue;

struct LevelTexts {
  const char* move;
  const char* set;
};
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
  CTriggerMode* mode = product.GetTrigger() ? product.GetTrigger()->GetMode(pair.mode) : nullptr;
  const int64_t element =
      msg.wParam > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? -1 : static_cast<int64_t>(msg.wParam);
  bool applied = true;
  if (mode != nullptr) {
    if (pair.mode == CTrigger::kVideo) {
      applied = element >= 0 && element < CTriggerMode::kAnalogChannels;
      if (applied) product.SetVideoScreenLevel(static_cast<int>(element), LValue(msg));
    } else {
      applied = mode->ApplyScreenLevel(element, msg.lParam);
    }
  }
  if (!applied) {
    plat::DebugTrace("Level request ignored: no such element\n");
    return;
  }
  if (!set) return;
  const double millivolts = mode ? mode->GetElementMillivolts(element) : 0.0;
  link.PostToCommThread(plat::Message(ToUint(pair.set), msg.wParam, plat::MakePayload<double>(millivolts)));
}

}  // namespace

bool HandleDataMessage(CProduct& product, scope::IFrameLink& link, plat::Message msg) {
  CMathCalculate* math = product.GetMath();
  CMeasure* measure = product.GetMeasure();
  bool isSet = false;
  if (const scope::LevelPair* pair = scope::FindLevelPair(msg.id, &isSet)) {
    HandleLevel(product, link, *pair, isSet, msg);
    return true;
  }
  const int w = WValue(msg);
  switch (static_cast<ScopeMessageId>(msg.id)) {
    case ScopeMessageId::MoveChannelOffset:
      plat::DebugTrace("Move Channel Offset!\n");
      product.SetChannelPosition(ChannelOf(msg), LValue(msg));
      return true;
    case ScopeMessageId::SetChannelOffset:
      plat::DebugTrace("Set Channel Offset!\n");
      if (product.GetChannel(ChannelOf(msg)) == nullptr) {
        plat::DebugTrace("Channel offset ignored: no such channel\n");
        return true;
      }
      product.SetChannelPosition(ChannelOf(msg), LValue(msg));
      link.PostToCommThread(plat::Message(msg.id, msg.wParam, msg.lParam));
      return true;
    case ScopeMessageId::SetTimebase:
      product.RefreshChannelData();
      return true;
    case ScopeMessageId::SetDelayTime: {
      const int64_t* ps = msg.PayloadAs<int64_t>();
      if (ps == nullptr) return false;
      product.SetHorizontalPosition(*ps);
      // The block passes on; the settings push frees it.
      link.PostToCommThread(std::move(msg));
      product.RefreshChannelData();
      return true;
    }
    case ScopeMessageId::MoveHorizontalLever: {
      plat::DebugTrace("Move Horizontal Lever!\n");
      const int64_t* ps = msg.PayloadAs<int64_t>();
      if (ps == nullptr) return false;
      product.SetHorizontalPosition(*ps);
      return true;
    }
    case ScopeMessageId::NewWaveformData: {
      auto* set = msg.PayloadOf<WaveformSet>();
      if (set == nullptr) return false;
      std::unique_ptr<WaveformSet> owned(set);
      static_cast<void>(msg.payload.release());  // owned holds it now
      const uint32_t mask = static_cast<uint32_t>(msg.wParam & 0xFFu);
      return product.SetWaveforms(mask, std::move(owned->records)) != 0;
    }
    case ScopeMessageId::SetDisplayType:
      SetDisplayType(w);
      product.RefreshChannelData();
      link.PostToCommThread(plat::Message(msg.id, msg.wParam, msg.lParam));
      return true;
    case ScopeMessageId::UpdateCursor:
      product.GetCursorReadout();
      return true;
    case ScopeMessageId::RequestExport:
      // The path rides with the request; it is in place before the state
      // tells the communication thread to write.
      if (const std::string* path = msg.PayloadAs<std::string>()) product.SetExportPath(*path);
      product.m_nExportState.store(ExportState::Requested);
      return false;
    case ScopeMessageId::ClearWaveforms:
      product.ClearWaveforms();
      return true;
    case ScopeMessageId::RedrawView:
      return true;
    case ScopeMessageId::SetMathOperator:
      if (math) math->SetOperator(w);
      return true;
    case ScopeMessageId::SetMathSource:
      // Source 0 or 1; the FFT source has its own request.
      if (msg.wParam <= 1) product.SetMathSource(w, LValue(msg));
      return true;
    case ScopeMessageId::SetMathScale:
      if (math && w >= 0 && w < math->GetScaleCount()) {
        math->SetScaleIndex(w);
        if (math->IsOn()) math->Calculate(math->GetOperator());
      }
      return true;
    case ScopeMessageId::MoveMathOffset:
    case ScopeMessageId::SetMathOffset: {
      const bool move = msg.id == ToUint(ScopeMessageId::MoveMathOffset);
      plat::DebugTrace(move ? "Move Math Offset!\n" : "Set Math Offset!\n");
      if (math) {
        math->SetOffset(LValue(msg));
        const RECT grid = product.GetScreen() ? product.GetScreen()->GetGridRect() : RECT{0, 0, 0, 0};
        math->UpdateMarker(LValue(msg), grid);
      }
      return true;
    }
    case ScopeMessageId::SetFFTSource:
      product.SetMathSource(2, w);
      return true;
    case ScopeMessageId::SetFFTWindow:
      if (math && msg.wParam <= 3) math->SetFFTWindow(w);
      return true;
    case ScopeMessageId::SetFFTUnits:
      if (math) {
        math->SetFFTUnits(w);
        math->BuildScaleTable(math->GetOperator());
      }
      if (msg.lParam != 0)
        link.PostToWindow(static_cast<plat::WindowId>(msg.lParam),
                          plat::Message(ToUint(ScopeMessageId::SetFFTUnits), 0, 0));
      return true;
    case ScopeMessageId::SetFFTSpan:
      if (math && w >= 0 && w < math->GetSpanCount()) math->SetSpanIndex(w);
      return true;
    case ScopeMessageId::SetFFTCenter: {
      const int64_t* hz = msg.PayloadAs<int64_t>();
      if (hz == nullptr) return false;
      if (math) math->SetCentre(*hz);
      return true;
    }
    case ScopeMessageId::FFTAutoSetup:
      if (math && math->GetOperator() == CMathCalculate::kFFT) {
        math->SetSpanIndex(math->FindNearestSpanIndex(numtext::SaturateToInt64(math->GetNyquist())));
        math->SetCentre(math->GetSpan() / 2);
      }
      return true;
    case ScopeMessageId::SetMeasureSource:
      if (measure) measure->SetSource(w);
      return true;
    case ScopeMessageId::SetMeasureItem:
      if (measure) measure->SetItem(w, LValue(msg));
      return true;
    case ScopeMessageId::SetMeasureAll:
      if (measure) {
        measure->ClearAll();
        if (msg.wParam != 0)
          for (int i = 0; i < CMeasure::kItems; ++i) measure->SetItem(i, i);
      }
      if (msg.lParam != 0)
        link.PostToWindow(static_cast<plat::WindowId>(msg.lParam),
                          plat::Message(ToUint(ScopeMessageId::SetMeasureAll), 0, 0));
      return true;
    default:
      plat::DebugTrace("ThreadProcDeviceData:Default!\n");
      return false;
  }
}

}  // namespace brisolt::link
