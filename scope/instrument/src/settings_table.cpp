#include "scope/instrument/settings_table.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

#include "command_text.h"
#include "common/format/numtext.h"
#include "common/transport/device.h"
#include "common/transport/link_clock.h"
#include "scope/instrument/product.h"
#include "scope/instrument/protocol.h"
#include "scope/messages/frame_link.h"
#include "scope/messages/message_args.h"
#include "scope/model/core/channel.h"
#include "scope/model/core/dds.h"
#include "scope/model/core/horizontal.h"
#include "scope/model/trigger/trigger.h"
#include "scope/model/trigger/trigger_params.h"

namespace {

using brisolt::link::CommandText;
using brisolt::link::SkipRecord;
using scope::ChannelOf;
using scope::LValue;
using scope::WValue;
using Id = scope::ScopeMessageId;
using Line = std::optional<std::string>;

using brisolt::link::kAutoScaleSettleMs;

void PostToData(Id id, std::uint64_t w, std::int64_t l) { scope::PostToDataThread(id, w, l); }

void PostToFrame(Id id, std::uint64_t w, std::int64_t l) {
  if (scope::IFrameLink* frame = scope::AppFrameLink()) frame->PostToFrame(plat::Message(scope::ToUint(id), w, l));
}

void ReadSetupAgain() { scope::PostToCommThread(Id::ReadSetup, 0, std::int64_t{0}); }

// --- Checks -------------------------------------------------------------------------

const char* HasChannel(const CProduct& p, const plat::Message& m) {
  return p.GetChannel(ChannelOf(m)) == nullptr ? "no such channel" : nullptr;
}

const char* HasTriggerMode(const CProduct&, const plat::Message& m) {
  return m.wParam >= static_cast<std::uint64_t>(CTrigger::kModeCount) ? "no such trigger mode" : nullptr;
}

const char* HasPosition(const CProduct&, const plat::Message& m) {
  return m.PayloadAs<std::int64_t>() == nullptr ? "no position" : nullptr;
}

const char* HasConnectionType(const CProduct&, const plat::Message& m) {
  return m.wParam > static_cast<std::uint64_t>(brisolt::link::kConnectCom) ? "no such connection type" : nullptr;
}

const char* HasXYSource(const CProduct& p, const plat::Message& m) {
  const int channel = LValue(m);
  return channel < 0 || channel >= std::min(p.GetChannelCount(), CProduct::kAnalogChannels) ? "no such XY source"
                                                                                            : nullptr;
}

const char* HasGeneratorValue(const CProduct&, const plat::Message& m) {
  return m.PayloadAs<double>() == nullptr ? "no generator value" : nullptr;
}

const char* HasGeneratorChannel(const CProduct&, const plat::Message& m) {
  return m.wParam >= static_cast<std::uint64_t>(CDDS::kChannels) ? "no such generator channel" : nullptr;
}

// --- Model updates ---------------------------------------------------------------------

// The channel's setter with lParam (the channel has been checked).
template <void (CChannel::*Set)(int)>
const char* ChannelSet(CProduct& p, plat::Message& m) {
  if (CChannel* channel = p.GetChannel(ChannelOf(m))) (channel->*Set)(LValue(m));
  return nullptr;
}

// As ChannelSet; the trigger levels on the channel keep their millivolts
// and move to where they stand on the new scale, and the cursors follow.
template <void (CChannel::*Set)(int)>
const char* ChannelScaleSet(CProduct& p, plat::Message& m) {
  ChannelSet<Set>(p, m);
  p.PlaceTriggerLevels(ChannelOf(m));
  PostToData(Id::UpdateCursor, 0, 0);
  return nullptr;
}

const char* SetTriggerMode(CProduct& p, plat::Message& m) {
  if (CTrigger* trigger = p.GetTrigger()) trigger->SetCurrentMode(static_cast<int>(m.wParam));
  return nullptr;
}

const char* SetTriggerSweep(CProduct& p, plat::Message& m) {
  if (CTrigger* trigger = p.GetTrigger()) trigger->SetSweep(WValue(m));
  return nullptr;
}

const char* SetTimebase(CProduct& p, plat::Message& m) {
  const int index = LValue(m);
  if (CHorizontal* h = p.GetHorizontal()) h->SetTimebaseIndex(index);
  PostToData(Id::SetTimebase, 0, index);
  PostToData(Id::UpdateCursor, 0, 0);
  return nullptr;
}

const char* ConnectToDevice(CProduct& p, plat::Message& m) {
  const int type = WValue(m);
  if (brisolt::link::CDevice* device = p.GetDevice()) {
    device->m_connectionType = type;
    const std::string* text = m.PayloadAs<std::string>();
    if (type == brisolt::link::kConnectLan && text != nullptr) device->SetIPAddress(*text);
  }
  m.payload.reset();
  if (p.Connect() == 1) {
    // The setup readback has just stored the instrument's run state; the
    // frame is told that state rather than a forced "running".
    PostToFrame(Id::SetRunState, static_cast<std::uint64_t>(p.m_nRunState.load() == 1 ? 1 : 0), 0);
  }
  return nullptr;
}

// Only a USB link is closed on request.
const char* DisconnectDevice(CProduct& p, plat::Message&) {
  brisolt::link::CDevice* device = p.GetDevice();
  if (device == nullptr || device->m_connectionType != brisolt::link::kConnectUsb) return nullptr;
  if (p.m_bConnected.load() == 1) p.CloseDevice();
  p.m_nRunState.store(0);
  PostToFrame(Id::SetRunState, 0, 0);
  return nullptr;
}

const char* ReadSetup(CProduct& p, plat::Message&) {
  p.ReadSetupAll();
  return nullptr;
}

// The horizontal's setter with wParam.
template <void (CHorizontal::*Set)(int)>
const char* HorizontalSet(CProduct& p, plat::Message& m) {
  if (CHorizontal* h = p.GetHorizontal()) (h->*Set)(WValue(m));
  return nullptr;
}

// The horizontal's setter with wParam, refused when it takes no such value.
template <bool (CHorizontal::*Set)(int)>
const char* MemoryDepthSet(CProduct& p, plat::Message& m) {
  CHorizontal* h = p.GetHorizontal();
  return h && !(h->*Set)(WValue(m)) ? "no such memory depth" : nullptr;
}

// The screen shows the XY grid in the XY mode.
const char* SetTimeMode(CProduct& p, plat::Message& m) {
  if (CHorizontal* h = p.GetHorizontal()) h->SetTimeMode(TimebaseModeFromNumber(WValue(m)));
  p.SetScreenMode(WValue(m));
  return nullptr;
}

// wParam 0 sets the X source, any other the Y source.
const char* SetXYSource(CProduct& p, plat::Message& m) {
  CHorizontal* h = p.GetHorizontal();
  if (h == nullptr) return nullptr;
  const auto channel = static_cast<std::int16_t>(LValue(m));
  if (m.wParam == 0)
    h->SetXYSources(channel, h->GetXYSourceY());
  else
    h->SetXYSources(h->GetXYSourceX(), channel);
  return nullptr;
}

// A generator record goes to the channel that was current when it was
// posted, whatever the generator page selects before the push sends it.
void TagCurrentGenerator(CProduct& p, plat::Message& m) {
  if (CDDS* dds = p.GetDDS()) brisolt::link::TagGeneratorChannel(m, dds->GetCurrentChannel());
}

const char* SetGeneratorOutput(CProduct& p, plat::Message& m) {
  if (CDDS* dds = p.GetDDS()) dds->SetOutput(dds->GetCurrentChannel(), WValue(m));
  TagCurrentGenerator(p, m);
  return nullptr;
}

const char* SetGeneratorWaveform(CProduct& p, plat::Message& m) {
  if (CDDS* dds = p.GetDDS(); dds && !dds->SetWaveform(dds->GetCurrentChannel(), WValue(m)))
    return "no such generator waveform";
  TagCurrentGenerator(p, m);
  return nullptr;
}

// A generator value of the current channel (the value has been checked);
// `tag` records the channel with it.
template <std::int16_t (CProduct::*Set)(double, int), bool tag>
const char* SetGeneratorValue(CProduct& p, plat::Message& m) {
  if (const double* v = m.PayloadAs<double>()) (p.*Set)(*v, CDDS::kCurrentChannelFlag);
  if constexpr (tag) TagCurrentGenerator(p, m);
  return nullptr;
}

// --- After the queuing ---------------------------------------------------------------------

// The frame rebuilds the channel's volts/div list for the new probe factor.
void RebuildScaleList(CProduct&, const plat::Message& m) {
  PostToFrame(Id::SetVoltDiv, static_cast<std::uint64_t>(ChannelOf(m)), 1);
}

// Stopped or running once queued; then the frame is told.
void StoreRunState(CProduct& p, const plat::Message& m) {
  p.m_nRunState.store(static_cast<std::int16_t>(WValue(m)));
  PostToFrame(Id::SetRunState, m.wParam, m.lParam);
}

void RedrawView(CProduct&, const plat::Message&) { PostToData(Id::RedrawView, 0, 0); }

// --- Command writers ------------------------------------------------------------------------
// Each fills the directives `kFills` names (checked against its rows'
// formats); `kTakesWords` when it takes a word of the row's list.

std::int64_t WOf(const SettingLine& s) { return static_cast<std::int64_t>(s.record.wParam); }

CChannel* PushChannel(const SettingLine& s) {
  const std::int64_t w = WOf(s);
  CChannel* c = (w >= 0 && w < CProduct::kAnalogChannels) ? s.product.GetChannel(static_cast<int>(w)) : nullptr;
  if (c == nullptr) SkipRecord(s.record, "no such channel");
  return c;
}

Line RowWord(const SettingLine& s, std::int64_t index) {
  return brisolt::link::WordAt(s.command.words.list, s.command.words.count, s.record, index);
}

CommandText Fill(const SettingLine& s) { return CommandText(s.command.format, s.record); }

int PushGenerator(const SettingLine& s) { return brisolt::link::GeneratorChannelOf(s.record, s.generatorChannel) + 1; }

template <bool words = false>
struct WriterOf {
  static constexpr bool kTakesWords = words;
};

// n; "ON"/"OFF" from the channel's flag.
template <int (CChannel::*Get)() const>
struct ChannelFlag : WriterOf<> {
  static constexpr const char* kFills = "ds";
  static Line Write(const SettingLine& s) {
    const CChannel* c = PushChannel(s);
    if (c == nullptr) return std::nullopt;
    return Fill(s).Int(WOf(s) + 1).Text((c->*Get)() ? "ON" : "OFF").Done();
  }
};

// n; the word at the channel's index.
template <int (CChannel::*Get)() const>
struct ChannelWord : WriterOf<true> {
  static constexpr const char* kFills = "ds";
  static Line Write(const SettingLine& s) {
    const CChannel* c = PushChannel(s);
    if (c == nullptr) return std::nullopt;
    const Line word = RowWord(s, (c->*Get)());
    if (!word) return std::nullopt;
    return Fill(s).Int(WOf(s) + 1).Text(*word).Done();
  }
};

// n; the volts/div at lParam, in volts.
struct ChannelVolts : WriterOf<> {
  static constexpr const char* kFills = "de";
  static Line Write(const SettingLine& s) {
    const CChannel* c = PushChannel(s);
    if (c == nullptr) return std::nullopt;
    const std::int64_t l = s.record.lParam;
    int index = static_cast<int>(l);
    if (l != index) index = -1;
    return Fill(s).Int(WOf(s) + 1).Real(c->GetVoltsPerDiv(index) / 1000.0).Done();
  }
};

// n; lParam (1/25 division) at the channel's volts/div, in millivolts.
struct ChannelOffset : WriterOf<> {
  static constexpr const char* kFills = "de";
  static Line Write(const SettingLine& s) {
    const CChannel* c = PushChannel(s);
    if (c == nullptr) return std::nullopt;
    const double perDivision = c->GetVoltsPerDiv(c->GetVoltIndex());
    return Fill(s).Int(WOf(s) + 1).Real(static_cast<double>(s.record.lParam) * perDivision / 25.0).Done();
  }
};

// n; the factor of the channel's probe.
struct ChannelProbe : WriterOf<> {
  static constexpr const char* kFills = "de";
  static Line Write(const SettingLine& s) {
    const CChannel* c = PushChannel(s);
    if (c == nullptr) return std::nullopt;
    return Fill(s).Int(WOf(s) + 1).Real(c->GetProbeFactor(c->GetProbe())).Done();
  }
};

// The word at wParam.
struct WordOfW : WriterOf<true> {
  static constexpr const char* kFills = "s";
  static Line Write(const SettingLine& s) {
    const Line word = RowWord(s, WOf(s));
    if (!word) return std::nullopt;
    return Fill(s).Text(*word).Done();
  }
};

// The format as it stands.
struct Fixed : WriterOf<> {
  static constexpr const char* kFills = "";
  static Line Write(const SettingLine& s) { return Fill(s).Done(); }
};

// wParam.
struct PlainW : WriterOf<> {
  static constexpr const char* kFills = "d";
  static Line Write(const SettingLine& s) { return Fill(s).Int(WOf(s)).Done(); }
};

// Seconds per division of the current timebase.
struct Timebase : WriterOf<> {
  static constexpr const char* kFills = "e";
  static Line Write(const SettingLine& s) {
    const CHorizontal* h = s.product.GetHorizontal();
    if (h == nullptr) {
      SkipRecord(s.record, "no horizontal");
      return std::nullopt;
    }
    return Fill(s).Real(static_cast<double>(h->GetTimebase()) / 1e9).Done();
  }
};

// The units of heap times.
struct Picoseconds {
  static constexpr double kSeconds = 1e-12;
};
struct Nanoseconds {
  static constexpr double kSeconds = 1e-9;
};

// The heap time in `Unit`, in seconds.
template <class Unit>
struct HeapSeconds : WriterOf<> {
  static constexpr const char* kFills = "e";
  static Line Write(const SettingLine& s) {
    const std::int64_t* v = brisolt::link::HeapValue<std::int64_t>(s.record);
    if (v == nullptr) return std::nullopt;
    return Fill(s).Real(static_cast<double>(*v) * Unit::kSeconds).Done();
  }
};

// The axis word at wParam; channel lParam + 1.
struct XYSource : WriterOf<true> {
  static constexpr const char* kFills = "sd";
  static Line Write(const SettingLine& s) {
    const Line axis = RowWord(s, WOf(s));
    if (!axis) return std::nullopt;
    return Fill(s).Text(*axis).Int(s.record.lParam + 1).Done();
  }
};

// "RUN" for any wParam but 0, "STOP" for 0.
struct RunState : WriterOf<> {
  static constexpr const char* kFills = "s";
  static Line Write(const SettingLine& s) { return Fill(s).Text(s.record.wParam != 0 ? "RUN" : "STOP").Done(); }
};

// g; 1 for any wParam but 0.
struct GeneratorOutput : WriterOf<> {
  static constexpr const char* kFills = "dd";
  static Line Write(const SettingLine& s) {
    return Fill(s).Int(PushGenerator(s)).Int(s.record.wParam != 0 ? 1 : 0).Done();
  }
};

// g; the word at wParam.
struct GeneratorWord : WriterOf<true> {
  static constexpr const char* kFills = "ds";
  static Line Write(const SettingLine& s) {
    const int generator = PushGenerator(s);
    const Line word = RowWord(s, WOf(s));
    if (!word) return std::nullopt;
    return Fill(s).Int(generator).Text(*word).Done();
  }
};

// g; the heap value.
struct GeneratorValue : WriterOf<> {
  static constexpr const char* kFills = "de";
  static Line Write(const SettingLine& s) {
    const double* v = brisolt::link::HeapValue<double>(s.record);
    if (v == nullptr) return std::nullopt;
    return Fill(s).Int(PushGenerator(s)).Real(*v).Done();
  }
};

// The pod in wParam's high byte, on/off in its low bit.
struct PodEnable : WriterOf<> {
  static constexpr const char* kFills = "dd";
  static Line Write(const SettingLine& s) { return Fill(s).Int(WOf(s) >> 8).Int(WOf(s) & 1).Done(); }
};

// The pod in wParam; lParam microvolts, in volts.
struct PodThreshold : WriterOf<> {
  static constexpr const char* kFills = "de";
  static Line Write(const SettingLine& s) {
    return Fill(s).Int(WOf(s)).Real(static_cast<double>(s.record.lParam) * 1e-6).Done();
  }
};

// --- Instead of a line, and after it ------------------------------------------------------

// Changes the current generator channel for the records after it.
std::string SelectGenerator(CProduct& p, const plat::Message& m) {
  if (CDDS* dds = p.GetDDS()) dds->SetCurrentChannel(static_cast<std::int16_t>(m.wParam));
  return numtext::Printf("SOURce CHANnel%lld", static_cast<long long>(m.wParam) + 1);
}

// A start reads the setup back.
void ReadSetupAfterStart(CProduct&, const plat::Message& m) {
  if (m.wParam == 1) ReadSetupAgain();
}

void ReadSetupAfterTimeMode(CProduct&, const plat::Message&) { ReadSetupAgain(); }

void ReadSetupAfterAutoScale(CProduct& p, const plat::Message&) {
  p.Clock().SleepMs(kAutoScaleSettleMs);
  ReadSetupAgain();
}

// A single capture stops a running scope (the frame is told), waits for
// its full-memory read and clears the shown waveforms.
void StartSingleCapture(CProduct& p, const plat::Message&) {
  if (p.m_nRunState.load() == 1) {
    p.m_nRunState.store(0);
    if (scope::IFrameLink* frame = scope::AppFrameLink()) {
      plat::Message note(scope::ToUint(Id::SetRunState), 0, std::int64_t{0});
      note.window = p.m_notifyWindow.load();
      frame->PostToFrame(std::move(note));
    }
  }
  p.m_nSinglePending.store(SingleCapture::Pending);
  scope::PostToDataThread(Id::ClearWaveforms, 0, std::int64_t{0});
}

// --- Row builders ------------------------------------------------------------------------------

template <std::size_t N>
constexpr SettingWords Words(const char* const (&list)[N]) {
  return SettingWords{list, static_cast<int>(N)};
}

template <class Writer>
constexpr SettingCommand Cmd(const char* format, SettingWords words = {},
                             void (*sent)(CProduct&, const plat::Message&) = nullptr) {
  return SettingCommand{&Writer::Write, format, words, Writer::kFills, Writer::kTakesWords, false, nullptr, sent};
}

constexpr SettingCommand WritesNothing() {
  SettingCommand c;
  c.writesNothing = true;
  return c;
}

constexpr SettingCommand Instead(std::string (*instead)(CProduct&, const plat::Message&)) {
  SettingCommand c;
  c.instead = instead;
  return c;
}

using Check = const char* (*)(const CProduct&, const plat::Message&);
using Update = const char* (*)(CProduct&, plat::Message&);
using After = void (*)(CProduct&, const plat::Message&);

// A request that is applied and queued for the push.
constexpr SettingRow Setting(Id id, const char* trace, Check check, Update update, SettingCommand command,
                             After afterQueue = nullptr) {
  return SettingRow{id, trace, check, update, true, afterQueue, command};
}

// A request that acts at once and is never queued.
constexpr SettingRow Action(Id id, const char* trace, Check check, Update act) {
  return SettingRow{id, trace, check, act, false, nullptr, SettingCommand{}};
}

// --- Writers of the trigger parameters' commands --------------------------------------------

// The heap 64-bit value as it is.
struct HeapWide : WriterOf<> {
  static constexpr const char* kFills = "d";
  static Line Write(const SettingLine& s) {
    const std::int64_t* v = brisolt::link::HeapValue<std::int64_t>(s.record);
    if (v == nullptr) return std::nullopt;
    return Fill(s).Int(*v).Done();
  }
};

// wParam, lParam.
struct BytePair : WriterOf<> {
  static constexpr const char* kFills = "dd";
  static Line Write(const SettingLine& s) { return Fill(s).Int(WOf(s)).Int(s.record.lParam).Done(); }
};

// Only the channels up to the changed one (wParam), those before it as "X",
// then the word at lParam.
struct PatternCodes : WriterOf<true> {
  static constexpr const char* kFills = "s";
  static Line Write(const SettingLine& s) {
    const std::int64_t w = WOf(s);
    if (w < 0 || w >= CProduct::kAnalogChannels) {
      SkipRecord(s.record, "no such channel");
      return std::nullopt;
    }
    const Line code = RowWord(s, s.record.lParam);
    if (!code) return std::nullopt;
    std::string list;
    for (std::int64_t i = 0; i < w; ++i) list += "X,";
    return Fill(s).Text(list + *code).Done();
  }
};

// The heap millivolts in volts, after the level's letter (`low` for an even
// element, `high` for an odd one) when the format names one.
template <char low = 0, char high = 0>
struct HeapLevel : WriterOf<> {
  static constexpr const char* kFills = low ? "se" : "e";
  static Line Write(const SettingLine& s) {
    const double* v = brisolt::link::HeapValue<double>(s.record);
    if (v == nullptr) return std::nullopt;
    CommandText text = Fill(s);
    if constexpr (low != 0) text.Text(std::string(1, (s.record.wParam & 1) ? high : low));
    return text.Real(*v * 0.001).Done();
  }
};

// Channel wParam + 1; the heap millivolts in volts.
struct PatternLevel : WriterOf<> {
  static constexpr const char* kFills = "de";
  static Line Write(const SettingLine& s) {
    const double* v = brisolt::link::HeapValue<double>(s.record);
    if (v == nullptr) return std::nullopt;
    return Fill(s).Int(WOf(s) + 1).Real(*v * 0.001).Done();
  }
};

// The writer of each kind of trigger command, in the order of TriggerCommand.
struct TriggerWriter {
  TriggerCommand command;
  SettingCommand writer;
};
constexpr TriggerWriter kTriggerWriters[] = {
    {TriggerCommand::None, SettingCommand{}},
    {TriggerCommand::Word, Cmd<WordOfW>(nullptr)},
    {TriggerCommand::PlainInt, Cmd<PlainW>(nullptr)},
    {TriggerCommand::Wide, Cmd<HeapWide>(nullptr)},
    {TriggerCommand::TimeNs, Cmd<HeapSeconds<Nanoseconds>>(nullptr)},
    {TriggerCommand::BytePair, Cmd<BytePair>(nullptr)},
    {TriggerCommand::Pattern, Cmd<PatternCodes>(nullptr)},
    {TriggerCommand::Level, Cmd<HeapLevel<>>(nullptr)},
    {TriggerCommand::LevelAB, Cmd<HeapLevel<'A', 'B'>>(nullptr)},
    {TriggerCommand::LevelCD, Cmd<HeapLevel<'C', 'D'>>(nullptr)},
    {TriggerCommand::PatternLevel, Cmd<PatternLevel>(nullptr)},
};

constexpr bool TriggerWritersInOrder() {
  for (std::size_t i = 0; i < std::size(kTriggerWriters); ++i)
    if (static_cast<std::size_t>(kTriggerWriters[i].command) != i) return false;
  return static_cast<std::size_t>(TriggerCommand::PatternLevel) + 1 == std::size(kTriggerWriters);
}
static_assert(TriggerWritersInOrder(), "one trigger writer per TriggerCommand, in its order");

struct TriggerCommandRow {
  std::uint32_t id;
  SettingCommand command;
};

// The commands of the trigger parameters' requests, made once from the
// trigger table: the writer of the row's kind with the row's format and words.
std::vector<TriggerCommandRow> BuildTriggerCommands() {
  std::vector<TriggerCommandRow> rows;
  for (const TriggerParam& p : TriggerParams()) {
    if (!p.HasRequest()) continue;
    SettingCommand command = kTriggerWriters[static_cast<std::size_t>(p.push.command)].writer;
    command.format = p.push.format;
    command.words = SettingWords{p.push.words.list, p.push.words.count};
    rows.push_back(TriggerCommandRow{scope::ToUint(p.request.id), command});
  }
  return rows;
}

// --- Command words (the code is the index) ---------------------------------------------------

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

// --- The table -----------------------------------------------------------------------------------

constexpr SettingRow kSettings[] = {
    // Channels: wParam's low 16 bits the channel, lParam the value.
    Setting(Id::SetChannelEnable, "Set Enable!\n", HasChannel, ChannelSet<&CChannel::SetEnabled>,
            Cmd<ChannelFlag<&CChannel::GetEnabled>>("CHANnel%d:DISPlay %s")),
    Setting(Id::SetVoltDiv, "Set VoltDIV!\n", HasChannel, ChannelScaleSet<&CChannel::SetVoltIndex>,
            Cmd<ChannelVolts>("CHANnel%d:SCALe %.3eV")),
    // The data thread has set the offset.
    Setting(Id::SetChannelOffset, "Set Channel Offset!\n", HasChannel, nullptr,
            Cmd<ChannelOffset>("CHANnel%d:OFFSet %emV")),
    Setting(Id::SetCoupling, "Set Coupling!\n", HasChannel, ChannelSet<&CChannel::SetCoupling>,
            Cmd<ChannelWord<&CChannel::GetCoupling>>("CHANnel%d:COUPling %s", Words(kCoupling))),
    Setting(Id::SetProbe, "Set Probe!\n", HasChannel, ChannelScaleSet<&CChannel::SetProbe>,
            Cmd<ChannelProbe>("CHANnel%d:PROBe %.3e"), RebuildScaleList),
    Setting(Id::SetBandwidthLimit, "Set BandWidth Limit!\n", HasChannel, ChannelSet<&CChannel::SetBandwidthLimit>,
            Cmd<ChannelWord<&CChannel::GetBandwidthLimit>>("CHANnel%d:BWLimit %s", Words(kOffOn))),
    Setting(Id::SetVoltDivAdjustType, "Set VoltDIV Adjust Type!\n", HasChannel, ChannelSet<&CChannel::SetFineCoarse>,
            Cmd<ChannelWord<&CChannel::GetFineCoarse>>("CHANnel%d:VERNier %s", Words(kOffOn))),
    Setting(Id::SetInvert, "Set Invert!\n", HasChannel, ChannelSet<&CChannel::SetInvert>,
            Cmd<ChannelFlag<&CChannel::GetInvert>>("CHANnel%d:INVert %s")),
    // The trigger's mode and sweep (its modes' parameters: the trigger table).
    Setting(Id::SetTrigMode, "Set Trig Mode!\n", HasTriggerMode, SetTriggerMode,
            Cmd<WordOfW>("TRIGger:MODE %s", Words(kTrigModes))),
    Setting(Id::SetTrigSweep, "Set Trig Sweep!\n", nullptr, SetTriggerSweep,
            Cmd<WordOfW>("TRIGger:SWEep %s", Words(kSweep))),
    Setting(Id::SetTrigSweepSingle, "Set Trig Sweep Single!\n", nullptr, nullptr,
            Cmd<Fixed>("TRIGger:SWEep SINGle", {}, StartSingleCapture)),
    // Horizontal, link actions, run control, acquisition, display.
    Setting(Id::SetTimebase, "Set Timebase!\n", nullptr, SetTimebase, Cmd<Timebase>("TIMebase:SCALe %.12e")),
    Setting(Id::SetDelayTime, "Set Delay Time!\n", HasPosition, nullptr,
            Cmd<HeapSeconds<Picoseconds>>("TIMebase:POSition %e")),
    Action(Id::ConnectDevice, "Connect to device!\n", HasConnectionType, ConnectToDevice),
    Action(Id::DisconnectDevice, nullptr, nullptr, DisconnectDevice),
    Action(Id::ReadSetup, nullptr, nullptr, ReadSetup),
    Setting(Id::SetRunState, nullptr, nullptr, nullptr, Cmd<RunState>("%s", {}, ReadSetupAfterStart), StoreRunState),
    // The data thread has set the display type.
    Setting(Id::SetDisplayType, nullptr, nullptr, nullptr, Cmd<WordOfW>("DISPlay:TYPE %s", Words(kDisplayType))),
    Setting(Id::SetTimeMode, nullptr, nullptr, SetTimeMode,
            Cmd<WordOfW>("TIMebase:MODE %s", Words(kTimeMode), ReadSetupAfterTimeMode)),
    Setting(Id::SetAcquireType, nullptr, nullptr, HorizontalSet<&CHorizontal::SetAcquireType>,
            Cmd<WordOfW>("ACQuire:TYPE %s", Words(kAcquire))),
    Setting(Id::SetXYSource, nullptr, HasXYSource, SetXYSource,
            Cmd<XYSource>("TIMebase:XY:%sSOUrce CHANnel%ld", Words(kXY)), RedrawView),
    Setting(Id::SetAverages, nullptr, nullptr, HorizontalSet<&CHorizontal::SetAverages>,
            Cmd<WordOfW>("ACQuire:AVERages %s", Words(kAverages))),
    Setting(Id::AutoScale, "Auto Scale!\n", nullptr, nullptr, Cmd<Fixed>("AUToscale", {}, ReadSetupAfterAutoScale)),
    Setting(Id::SetMemoryDepth, nullptr, nullptr, MemoryDepthSet<&CHorizontal::SetMemoryDepthIndex>,
            Cmd<WordOfW>(":ACQuire:MDEPth %s", Words(kDepths))),
    Setting(Id::SetMemoryDepthValue, nullptr, nullptr, MemoryDepthSet<&CHorizontal::SetMemoryDepth>,
            Cmd<PlainW>(":ACQuire:MDEPth %d")),
    // Generator: the channel current when posted, or the drain's.
    Setting(Id::SetDDSOutput, nullptr, nullptr, SetGeneratorOutput, Cmd<GeneratorOutput>(":SOURce%d:OUTPut %d")),
    Setting(Id::SetDDSFunction, nullptr, nullptr, SetGeneratorWaveform,
            Cmd<GeneratorWord>(":SOURce%d:FUNCtion %s", Words(kDdsFunctions))),
    Setting(Id::SetDDSFrequency, nullptr, HasGeneratorValue, SetGeneratorValue<&CProduct::SetDDSFrequency, true>,
            Cmd<GeneratorValue>(":SOURce%d:FREQuency %e")),
    Setting(Id::SetDDSAmplitude, nullptr, HasGeneratorValue, SetGeneratorValue<&CProduct::SetDDSAmplitude, true>,
            Cmd<GeneratorValue>(":SOURce%d:VOLTage %e")),
    Setting(Id::SetDDSOffset, nullptr, HasGeneratorValue, SetGeneratorValue<&CProduct::SetDDSOffset, false>,
            WritesNothing()),
    Setting(Id::SetDDSChannel, nullptr, HasGeneratorChannel, nullptr, Instead(SelectGenerator)),
    // Logic pods.
    Setting(Id::SetLAPodEnable, nullptr, nullptr, nullptr, Cmd<PodEnable>(":LA:POD%d:DISPlay %d")),
    Setting(Id::SetLAThreshold, nullptr, nullptr, nullptr, Cmd<PodThreshold>(":LA:POD%d:THReshold %f")),
};

constexpr std::size_t kSettingCount = std::size(kSettings);

// --- Compile-time checks --------------------------------------------------------------------

constexpr bool IdentifiersAreUnique() {
  for (std::size_t i = 0; i < kSettingCount; ++i)
    for (std::size_t j = i + 1; j < kSettingCount; ++j)
      if (kSettings[i].id == kSettings[j].id) return false;
  return true;
}
static_assert(IdentifiersAreUnique(), "two rows share a request identifier");

constexpr bool IdentifiersAreRequests() {
  for (const SettingRow& r : kSettings) {
    const std::uint32_t id = scope::ToUint(r.id);
    if (!scope::kChannelRequests.Holds(id) && !scope::kTriggerRequests.Holds(id) && !scope::kProductRequests.Holds(id))
      return false;
  }
  return true;
}
static_assert(IdentifiersAreRequests(), "a row's identifier lies outside the dispatcher's request blocks");

// A queued request has exactly one of: a command, a replacement of the line,
// the mark that it writes nothing. An action has none and nothing after
// the queuing.
#ifndef BRISOLT_NO_CONSTANT_NULL_CHECKS
constexpr bool CommandsFitQueuing() {
  for (const SettingRow& r : kSettings) {
    const SettingCommand& c = r.command;
    const int kinds = (c.Writes() ? 1 : 0) + (c.instead != nullptr ? 1 : 0) + (c.writesNothing ? 1 : 0);
    if (kinds != (r.queued ? 1 : 0)) return false;
    if (!r.queued && r.afterQueue != nullptr) return false;
    if (c.sent != nullptr && !c.Writes()) return false;
  }
  return true;
}
static_assert(CommandsFitQueuing(), "a queued request without a command, or an action with one");

constexpr bool FormatsFitWriters() {
  for (const SettingRow& r : kSettings) {
    const SettingCommand& c = r.command;
    if (!c.Writes()) continue;
    if (c.format == nullptr || !brisolt::link::FormatFills(c.format, c.fills)) return false;
  }
  return true;
}
static_assert(FormatsFitWriters(), "a command format's directives are not what its writer fills");
#endif

constexpr bool WordsFitWriters() {
  for (const SettingRow& r : kSettings)
    if (r.command.takesWords != (r.command.words.count > 0 && r.command.words.list != nullptr)) return false;
  return true;
}
static_assert(WordsFitWriters(), "a writer that takes words without them, or words no writer takes");

}  // namespace

std::span<const SettingRow> SettingRows() { return kSettings; }

const SettingRow* FindSettingRow(std::uint32_t requestId) {
  for (const SettingRow& r : kSettings)
    if (scope::ToUint(r.id) == requestId) return &r;
  return nullptr;
}

const SettingCommand* FindSettingCommand(std::uint32_t requestId) {
  if (const SettingRow* row = FindSettingRow(requestId)) return &row->command;
  static const std::vector<TriggerCommandRow> trigger = BuildTriggerCommands();
  for (const TriggerCommandRow& r : trigger)
    if (r.id == requestId) return &r.command;
  return nullptr;
}
