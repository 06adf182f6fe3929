// The settings push: one command line per queued record, built from one
// table per command family, then the follow-up actions of a few commands.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/format/numtext.h"
#include "common/transport/device.h"
#include "common/transport/link_clock.h"
#include "platform/trace/trace.h"
#include "scope/instrument/product_klx300.h"
#include "scope/instrument/protocol.h"
#include "scope/messages/frame_link.h"
#include "scope/messages/message_ids.h"
#include "scope/model/core/channel.h"
#include "scope/model/core/dds.h"
#include "scope/model/core/horizontal.h"
#include "scope/model/trigger/trigger_params.h"

namespace brisolt::link {
namespace {

using Arg = std::variant<int64_t, double, std::string>;
using scope::ScopeMessageId;
using Id = scope::ScopeMessageId;

// Expands the C directives of a command format (%d %ld %I64d %s %e %.3e
// %.12e %f) with the arguments in order, every number in the C locale.
// Nullopt when the arguments do not fit the format.
std::optional<std::string> Expand(const char* format, const std::vector<Arg>& args) {
  std::string out;
  size_t next = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out.push_back(*p);
      continue;
    }
    std::string conversion;
    ++p;
    while (*p && std::string("0123456789.I").find(*p) != std::string::npos) conversion.push_back(*p++);
    if (*p == 'l') ++p;
    char conv = *p;
    if (!conv || next >= args.size()) return std::nullopt;
    const Arg& a = args[next++];
    if (conv == 'd') {
      if (!std::holds_alternative<int64_t>(a)) return std::nullopt;
      out += numtext::Printf("%lld", static_cast<long long>(std::get<int64_t>(a)));
    } else if (conv == 's') {
      if (!std::holds_alternative<std::string>(a)) return std::nullopt;
      out += std::get<std::string>(a);
    } else if (conv == 'e' || conv == 'f') {
      if (!std::holds_alternative<double>(a)) return std::nullopt;
      double v = std::get<double>(a);
      if (conv == 'f')
        out += numtext::Printf("%f", v);
      else if (conversion == ".3")
        out += numtext::Printf("%.3e", v);
      else if (conversion == ".12")
        out += numtext::Printf("%.12e", v);
      else
        out += numtext::Printf("%e", v);
    } else {
      return std::nullopt;
    }
  }
  return next == args.size() ? std::optional<std::string>(out) : std::nullopt;
}

// How a row takes its arguments from the record and the model.
enum class Kind {
  ChannelOnOff,      // n; "ON"/"OFF" from the channel's on flag
  ChannelInvert,     // n; "ON"/"OFF" from the invert flag
  ChannelVolt,       // n; volts/div at lParam / 1000
  ChannelOffset,     // n; lParam x mV/div / 25
  ChannelProbe,      // n; probe factor of the channel's probe index
  ChannelCoupling,   // n; word at the channel's coupling index
  ChannelBandwidth,  // n; word at the bandwidth-limit index
  ChannelVernier,    // n; word at the coarse/fine index
  Word,              // word at wParam
  None,              // the text itself
  Timebase,          // seconds per division of the current timebase
  DelayTime,         // heap int64 ps -> s
  XYSource,          // word at wParam; lParam + 1
  PlainInt,          // wParam
  RunState,          // "RUN"/"STOP"
  DdsOutput,         // g; 1/0
  DdsWord,           // g; word at wParam
  DdsDouble,         // g; heap double
  PodEnable,         // wParam >> 8; wParam & 1
  PodThreshold,      // wParam; lParam uV -> V
  Level,             // heap double mV -> V
  LevelAB,           // "A"/"B"; heap double mV -> V
  LevelCD,           // "C"/"D"; heap double mV -> V
  TimeNs,            // heap int64 ns -> s
  Wide,              // heap int64 as is
  BytePair,          // wParam, lParam
  Pattern,           // "X," x wParam, then the word at lParam
  PatternLevel,      // wParam + 1; heap double mV -> V
};

struct Words {
  const char* const* list;
  int count;
};
template <size_t N>
constexpr Words W(const char* const (&list)[N]) {
  return {list, static_cast<int>(N)};
}

struct Row {
  ScopeMessageId id;
  const char* format;
  Kind kind;
  Words words;
};

constexpr const char* kOffOn[] = {"OFF", "ON"};
constexpr const char* kCoupling[] = {"DC", "AC", "GND"};
constexpr const char* kTrigModes[] = {"EDGE",     "PULSe",      "TV",   "SLOPe", "TIMeout", "WINdow", "PATTern",
                                      "INTerval", "UNDerthrow", "UART", "LIN",   "CAN",     "SPI",    "IIC"};
constexpr const char* kSweep[] = {"AUTO", "NORMal", "SINGle"};
constexpr const char* kDisplayType[] = {"DOTS", "VECTors"};
constexpr const char* kTimeMode[] = {"MAIN", "XY", "ROLL"};
constexpr const char* kAcquire[] = {"NORMal", "AVERage", "PEAK", "HRESolution"};
constexpr const char* kXY[] = {"X", "Y"};
constexpr const char* kAverages[] = {"4", "8", "16", "32", "64", "128"};
constexpr const char* kDepths[] = {"8000", "16000", "32000", "64000"};
constexpr const char* kDdsFunctions[] = {"SIN", "SQU", "RAMP", "EXP", "NOIS", "DC", "ARB1", "ARB2", "ARB3", "ARB4"};

constexpr Words kNoWords{nullptr, 0};

// Channels, trigger mode and sweep, horizontal, acquisition, display, run
// control, generator and logic pods. The trigger parameters' rows come from
// the trigger table (scope/model/trigger/trigger_params.h).
constexpr Row kSettingsRows[] = {
    {Id::SetChannelEnable, "CHANnel%d:DISPlay %s", Kind::ChannelOnOff, kNoWords},
    {Id::SetVoltDiv, "CHANnel%d:SCALe %.3eV", Kind::ChannelVolt, kNoWords},
    {Id::SetChannelOffset, "CHANnel%d:OFFSet %emV", Kind::ChannelOffset, kNoWords},
    {Id::SetCoupling, "CHANnel%d:COUPling %s", Kind::ChannelCoupling, W(kCoupling)},
    {Id::SetProbe, "CHANnel%d:PROBe %.3e", Kind::ChannelProbe, kNoWords},
    {Id::SetBandwidthLimit, "CHANnel%d:BWLimit %s", Kind::ChannelBandwidth, W(kOffOn)},
    {Id::SetVoltDivAdjustType, "CHANnel%d:VERNier %s", Kind::ChannelVernier, W(kOffOn)},
    {Id::SetInvert, "CHANnel%d:INVert %s", Kind::ChannelInvert, kNoWords},
    {Id::SetTrigMode, "TRIGger:MODE %s", Kind::Word, W(kTrigModes)},
    {Id::SetTrigSweep, "TRIGger:SWEep %s", Kind::Word, W(kSweep)},
    {Id::SetTrigSweepSingle, "TRIGger:SWEep SINGle", Kind::None, kNoWords},
    {Id::SetTimebase, "TIMebase:SCALe %.12e", Kind::Timebase, kNoWords},
    {Id::SetDelayTime, "TIMebase:POSition %e", Kind::DelayTime, kNoWords},
    {Id::SetDisplayType, "DISPlay:TYPE %s", Kind::Word, W(kDisplayType)},
    {Id::SetTimeMode, "TIMebase:MODE %s", Kind::Word, W(kTimeMode)},
    {Id::SetAcquireType, "ACQuire:TYPE %s", Kind::Word, W(kAcquire)},
    {Id::SetXYSource, "TIMebase:XY:%sSOUrce CHANnel%ld", Kind::XYSource, W(kXY)},
    {Id::SetAverages, "ACQuire:AVERages %s", Kind::Word, W(kAverages)},
    {Id::SetMemoryDepth, ":ACQuire:MDEPth %s", Kind::Word, W(kDepths)},
    {Id::SetMemoryDepthValue, ":ACQuire:MDEPth %d", Kind::PlainInt, kNoWords},
    {Id::SetRunState, "%s", Kind::RunState, kNoWords},
    {Id::AutoScale, "AUToscale", Kind::None, kNoWords},
    {Id::SetDDSOutput, ":SOURce%d:OUTPut %d", Kind::DdsOutput, kNoWords},
    {Id::SetDDSFunction, ":SOURce%d:FUNCtion %s", Kind::DdsWord, W(kDdsFunctions)},
    {Id::SetDDSFrequency, ":SOURce%d:FREQuency %e", Kind::DdsDouble, kNoWords},
    {Id::SetDDSAmplitude, ":SOURce%d:VOLTage %e", Kind::DdsDouble, kNoWords},
    {Id::SetLAPodEnable, ":LA:POD%d:DISPlay %d", Kind::PodEnable, kNoWords},
    {Id::SetLAThreshold, ":LA:POD%d:THReshold %f", Kind::PodThreshold, kNoWords},
};

Kind KindOf(TriggerCommand command) {
  switch (command) {
    case TriggerCommand::Word:
      return Kind::Word;
    case TriggerCommand::PlainInt:
      return Kind::PlainInt;
    case TriggerCommand::Wide:
      return Kind::Wide;
    case TriggerCommand::TimeNs:
      return Kind::TimeNs;
    case TriggerCommand::BytePair:
      return Kind::BytePair;
    case TriggerCommand::Pattern:
      return Kind::Pattern;
    case TriggerCommand::Level:
      return Kind::Level;
    case TriggerCommand::LevelAB:
      return Kind::LevelAB;
    case TriggerCommand::LevelCD:
      return Kind::LevelCD;
    case TriggerCommand::PatternLevel:
      return Kind::PatternLevel;
    case TriggerCommand::None:
      break;
  }
  return Kind::None;
}

// The command rows of the trigger parameters, made once from the trigger
// table.
std::vector<Row> BuildTriggerRows() {
  std::vector<Row> rows;
  for (const TriggerParam& p : TriggerParams()) {
    if (!p.HasRequest()) continue;
    rows.push_back(
        Row{p.request.id, p.push.format, KindOf(p.push.command), Words{p.push.words.list, p.push.words.count}});
  }
  return rows;
}

const Row* FindRow(uint32_t id) {
  for (const Row& r : kSettingsRows)
    if (scope::ToUint(r.id) == id) return &r;
  static const std::vector<Row> trigger = BuildTriggerRows();
  for (const Row& r : trigger)
    if (scope::ToUint(r.id) == id) return &r;
  return nullptr;
}

void Skip(const plat::Message& record, const char* why) {
  plat::DebugTrace(numtext::Printf("Command %u skipped: %s", record.id, why));
}

// The word at `index`, or nullopt (with a trace line) outside the table.
std::optional<std::string> WordAt(const Row& row, const plat::Message& record, int64_t index) {
  if (index < 0 || index >= row.words.count) {
    Skip(record, "code outside its word table");
    return std::nullopt;
  }
  return std::string(row.words.list[index]);
}

int GeneratorChannelOf(const plat::Message& record, int current) {
  if ((record.lParam & ~int64_t{0xFFFF}) == kGeneratorChannelTag) return static_cast<int>(record.lParam & 0xFFFF);
  return current;
}

}  // namespace

void TagGeneratorChannel(plat::Message& record, int channel) {
  record.lParam = kGeneratorChannelTag | (static_cast<int64_t>(channel) & 0xFFFF);
}

std::optional<std::string> FormatCommandLine(const CProduct& product, const plat::Message& record,
                                             int generatorChannel) {
  const Row* row = FindRow(record.id);
  if (!row) return std::nullopt;
  const int64_t w = static_cast<int64_t>(record.wParam);
  const int64_t l = record.lParam;
  std::vector<Arg> args;

  auto channel = [&]() -> CChannel* {
    CChannel* c = (w >= 0 && w < CProduct::kAnalogChannels) ? product.GetChannel(static_cast<int>(w)) : nullptr;
    if (!c) Skip(record, "no such channel");
    return c;
  };
  auto heapDouble = [&]() -> std::optional<double> {
    const double* v = record.PayloadAs<double>();
    if (!v) Skip(record, "no value");
    return v ? std::optional<double>(*v) : std::nullopt;
  };
  auto heapInt64 = [&]() -> std::optional<int64_t> {
    const int64_t* v = record.PayloadAs<int64_t>();
    if (!v) Skip(record, "no value");
    return v ? std::optional<int64_t>(*v) : std::nullopt;
  };
  auto word = [&](int64_t index) -> bool {
    auto s = WordAt(*row, record, index);
    if (s) args.emplace_back(*s);
    return s.has_value();
  };

  switch (row->kind) {
    case Kind::ChannelOnOff:
    case Kind::ChannelInvert: {
      CChannel* c = channel();
      if (!c) return std::nullopt;
      int flag = row->kind == Kind::ChannelOnOff ? c->GetEnabled() : c->GetInvert();
      args = {w + 1, std::string(flag ? "ON" : "OFF")};
      break;
    }
    case Kind::ChannelVolt: {
      CChannel* c = channel();
      if (!c) return std::nullopt;
      int index = static_cast<int>(l);
      if (l != index) index = -1;
      args = {w + 1, c->GetVoltsPerDiv(index) / 1000.0};
      break;
    }
    case Kind::ChannelOffset: {
      CChannel* c = channel();
      if (!c) return std::nullopt;
      double v = c->GetVoltsPerDiv(c->GetVoltIndex());
      args = {w + 1, static_cast<double>(l) * v / 25.0};
      break;
    }
    case Kind::ChannelProbe: {
      CChannel* c = channel();
      if (!c) return std::nullopt;
      args = {w + 1, c->GetProbeFactor(c->GetProbe())};
      break;
    }
    case Kind::ChannelCoupling:
    case Kind::ChannelBandwidth:
    case Kind::ChannelVernier: {
      CChannel* c = channel();
      if (!c) return std::nullopt;
      int index = row->kind == Kind::ChannelCoupling    ? c->GetCoupling()
                  : row->kind == Kind::ChannelBandwidth ? c->GetBandwidthLimit()
                                                        : c->GetFineCoarse();
      args.emplace_back(w + 1);
      if (!word(index)) return std::nullopt;
      break;
    }
    case Kind::Word:
      if (!word(w)) return std::nullopt;
      break;
    case Kind::None:
      break;
    case Kind::Timebase: {
      CHorizontal* h = product.GetHorizontal();
      if (!h) {
        Skip(record, "no horizontal");
        return std::nullopt;
      }
      args = {static_cast<double>(h->GetTimebase()) / 1e9};
      break;
    }
    case Kind::DelayTime: {
      auto v = heapInt64();
      if (!v) return std::nullopt;
      args = {static_cast<double>(*v) * 1e-12};
      break;
    }
    case Kind::XYSource:
      if (!word(w)) return std::nullopt;
      args.emplace_back(l + 1);
      break;
    case Kind::PlainInt:
      args = {w};
      break;
    case Kind::RunState:
      args = {std::string(w != 0 ? "RUN" : "STOP")};
      break;
    case Kind::DdsOutput:
      args = {int64_t{GeneratorChannelOf(record, generatorChannel)} + 1, int64_t{w != 0 ? 1 : 0}};
      break;
    case Kind::DdsWord:
      args.emplace_back(int64_t{GeneratorChannelOf(record, generatorChannel)} + 1);
      if (!word(w)) return std::nullopt;
      break;
    case Kind::DdsDouble: {
      auto v = heapDouble();
      if (!v) return std::nullopt;
      args = {int64_t{GeneratorChannelOf(record, generatorChannel)} + 1, *v};
      break;
    }
    case Kind::PodEnable:
      args = {w >> 8, w & 1};
      break;
    case Kind::PodThreshold:
      args = {w, static_cast<double>(l) * 1e-6};
      break;
    case Kind::Level:
    case Kind::LevelAB:
    case Kind::LevelCD: {
      auto v = heapDouble();
      if (!v) return std::nullopt;
      if (row->kind == Kind::LevelAB) args.emplace_back(std::string((w & 1) ? "B" : "A"));
      if (row->kind == Kind::LevelCD) args.emplace_back(std::string((w & 1) ? "D" : "C"));
      args.emplace_back(*v * 0.001);
      break;
    }
    case Kind::TimeNs: {
      auto v = heapInt64();
      if (!v) return std::nullopt;
      args = {static_cast<double>(*v) * 1e-9};
      break;
    }
    case Kind::Wide: {
      auto v = heapInt64();
      if (!v) return std::nullopt;
      args = {*v};
      break;
    }
    case Kind::BytePair:
      args = {w, l};
      break;
    case Kind::Pattern: {
      // Only the channels up to the changed one, those before it as "X".
      if (w < 0 || w >= CProduct::kAnalogChannels) {
        Skip(record, "no such channel");
        return std::nullopt;
      }
      auto code = WordAt(*row, record, l);
      if (!code) return std::nullopt;
      std::string list;
      for (int64_t i = 0; i < w; ++i) list += "X,";
      args = {list + *code};
      break;
    }
    case Kind::PatternLevel: {
      auto v = heapDouble();
      if (!v) return std::nullopt;
      args = {w + 1, *v * 0.001};
      break;
    }
  }
  auto line = Expand(row->format, args);
  if (!line) Skip(record, "arguments do not fit the command");
  return line;
}

}  // namespace brisolt::link

using brisolt::link::FormatCommandLine;
using scope::ScopeMessageId;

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

    if (record.id == static_cast<uint32_t>(ScopeMessageId::SetDDSChannel)) {
      // Changes the current generator channel for the records after it.
      // Its text goes to the trace only, and stays the drain's text.
      if (dds) dds->SetCurrentChannel(static_cast<int16_t>(record.wParam));
      text = numtext::Printf("SOURce CHANnel%lld", static_cast<long long>(record.wParam) + 1);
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
      switch (static_cast<ScopeMessageId>(record.id)) {
        case ScopeMessageId::SetRunState:
          if (record.wParam == 1) scope::PostToCommThread(ScopeMessageId::ReadSetup, 0, int64_t{0});
          break;
        case ScopeMessageId::SetTimeMode:
          scope::PostToCommThread(ScopeMessageId::ReadSetup, 0, int64_t{0});
          break;
        case ScopeMessageId::AutoScale:
          Clock().SleepMs(brisolt::link::kAutoScaleSettleMs);
          scope::PostToCommThread(ScopeMessageId::ReadSetup, 0, int64_t{0});
          break;
        case ScopeMessageId::SetTrigSweepSingle:
          if (m_nRunState.load() == 1) {
            m_nRunState.store(0);
            if (auto* frame = scope::AppFrameLink()) {
              plat::Message note(static_cast<uint32_t>(ScopeMessageId::SetRunState), 0, int64_t{0});
              note.window = m_notifyWindow.load();
              frame->PostToFrame(std::move(note));
            }
          }
          m_nSinglePending.store(SingleCapture::Pending);
          scope::PostToDataThread(ScopeMessageId::ClearWaveforms, 0, int64_t{0});
          break;
        default:
          break;
      }
    }
    plat::DebugTrace(text);
  }
}
