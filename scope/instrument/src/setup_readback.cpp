#include "scope/instrument/setup_readback.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/lang/added_texts.h"
#include "common/transport/device.h"
#include "common/transport/link_clock.h"
#include "platform/trace/trace.h"
#include "scope/instrument/product_klx300.h"
#include "scope/instrument/reply_fields.h"
#include "scope/messages/frame_link.h"
#include "scope/model/core/channel.h"
#include "scope/model/core/dds.h"
#include "scope/model/core/horizontal.h"
#include "scope/model/trigger/trigger.h"
#include "scope/model/trigger/trigger_params.h"

namespace brisolt::link {

std::string SetupNotSentText() { return GetLanguageStringOr(kSetupNotSentText, kSetupNotSentEnglish); }

using scope::ScopeMessageId;

namespace {

void Notify(CProduct& product, ScopeMessageId id, uint64_t wParam, int64_t lParam) {
  scope::IFrameLink* link = scope::AppFrameLink();
  if (link == nullptr) return;
  plat::Message msg(static_cast<uint32_t>(id), wParam, lParam);
  msg.window = product.m_notifyWindow.load();
  link->PostToFrame(std::move(msg));
}

void Trace(const std::string& line) { plat::DebugTrace("Readback: " + line + "\n"); }

// One query and one read into a cleared buffer; a failed read leaves an
// empty reply. Returns the reply text; `came` (when given) tells whether a
// reply came (an empty one too), false when the read failed.
std::string Query(CDevice& device, const std::string& command, LinkClock* pause = nullptr, int pauseMs = 0,
                  bool* came = nullptr) {
  std::vector<char> buffer(static_cast<size_t>(kReplyBufferSize) + 1, 0);
  int length = 0;
  (void)device.Write(command);  // a command that did not go out fails the read
  if (pause) pause->SleepMs(pauseMs);
  const bool read = device.Read(buffer.data(), &length);
  if (!read) length = 0;
  buffer[static_cast<size_t>(kReplyBufferSize)] = 0;
  if (came) *came = read;
  return std::string(ReplyText(buffer.data(), length, kReplyBufferSize));
}

bool Connected(CProduct& product) { return product.GetDevice() != nullptr && product.m_bConnected.load() == 1; }

double Millivolts(std::string_view f) { return FieldNumber(f) * 1000.0; }

// The setup reply, as a list of field steps applied in order.
class SetupApplier {
 public:
  explicit SetupApplier(CProductKLX300& p) : p_(p) { Build(); }

  int Apply(std::string_view reply) {
    ReplyFieldReader reader(reply);
    for (const auto& step : steps_) {
      std::string_view field;
      if (!reader.Next(&field)) break;
      step(field);
    }
    return reader.Taken();
  }

 private:
  using Step = std::function<void(std::string_view)>;
  void Add(Step s) { steps_.push_back(std::move(s)); }
  void Skip() {
    Add([](std::string_view) {});
  }

  // A source that names a channel (0-3), or also the external input (4)
  // where the mode has one; anything else keeps the old source.
  bool Source(std::string_view f, bool allowExternal, const char* what, int* out) {
    const int s = SourceNameToIndex(f);
    if (s >= 0 && (s < 4 || (allowExternal && s == 4))) {
      *out = s;
      return true;
    }
    Trace(std::string(what) + " source \"" + std::string(TrimSpace(f)) + "\" is no channel; kept");
    return false;
  }
  void BuildChannel(int i);
  void BuildGeneral();
  void BuildTrigger();
  void AddTriggerRow(const TriggerParam& row);
  void Build() {
    for (int i = 0; i < 4; ++i) BuildChannel(i);
    BuildGeneral();
    BuildTrigger();
  }

  CProductKLX300& p_;
  std::vector<Step> steps_;
};

void SetupApplier::BuildChannel(int i) {
  const auto index = static_cast<uint64_t>(i);
  // 1 display
  Add([this, i, index](std::string_view f) {
    const int on = f == "ON" ? 1 : 0;
    if (CChannel* c = p_.GetChannel(i)) c->SetEnabled(on);
    Notify(p_, ScopeMessageId::SetCoupling, index, on);
  });
  // 2 coupling
  Add([this, i, index](std::string_view f) {
    CChannel* c = p_.GetChannel(i);
    if (c == nullptr || f == c->GetCouplingText(c->GetCoupling())) return;
    c->SetCoupling(WordCode(f, {{"DC", 0}, {"AC", 1}}, 2));
    Notify(p_, ScopeMessageId::SetCoupling, index, 0);
  });
  // 3 bandwidth limit
  Add([this, i](std::string_view f) {
    if (CChannel* c = p_.GetChannel(i)) c->SetBandwidthLimit(f == "OFF" ? 0 : 1);
  });
  // 4 probe
  Add([this, i, index](std::string_view f) {
    CChannel* c = p_.GetChannel(i);
    if (c == nullptr || FieldNumber(f) == c->GetProbeFactor(c->GetProbe())) return;
    int probe = 0;
    if (!FindWordCode(f, {{"1", 0}, {"10", 1}, {"100", 2}, {"1000", 3}}, &probe)) {
      // A probe without a factor would leave the channel with no scale.
      Trace("CH" + std::to_string(i + 1) + " probe \"" + std::string(f) + "\" has no entry; kept");
      return;
    }
    c->SetProbe(probe);
    p_.PlaceTriggerLevels(i);
    Notify(p_, ScopeMessageId::SetProbe, index, 0);
    Notify(p_, ScopeMessageId::SetVoltDiv, index, 1);
  });
  // 5 scale: tenths of volts per division including the probe.
  Add([this, i, index](std::string_view f) {
    CChannel* c = p_.GetChannel(i);
    if (c == nullptr) return;
    const double factor = c->GetProbeFactor(c->GetProbe());
    if (factor == 0.0) return;
    const double mv = FieldNumber(f) / 10.0 * 1000.0 / factor;
    // The decimal reply rarely lands on the table value to the last bit:
    // take the entry it names to nine significant digits.
    int found = c->FindVoltIndex(mv);
    if (found < 0) {
      auto tables = c->GetTables();
      for (const auto& [key, value] : tables->voltValues) {
        if (std::fabs(value - mv) <= 1e-9 * std::max(std::fabs(value), std::fabs(mv)) && value != 0.0) {
          found = c->FindVoltIndex(value);
          break;
        }
      }
    }
    if (found >= 0 && found != p_.GetChannelScaleIndex(i)) {
      c->SetVoltIndex(found);
      p_.PlaceTriggerLevels(i);
      Notify(p_, ScopeMessageId::SetVoltDiv, index, 0);
    }
  });
  // 6 offset in 1/25 division
  Add([this, i](std::string_view f) {
    const int32_t v = FieldInt32(f);
    if (v < INT16_MIN || v > INT16_MAX) {
      Trace("CH" + std::to_string(i + 1) + " offset " + std::to_string(v) + " out of range; kept");
      return;
    }
    p_.SetChannelPosition(i, v);
  });
  // 7 invert
  Add([this, i](std::string_view f) {
    if (CChannel* c = p_.GetChannel(i)) c->SetInvert(f == "ON" ? 1 : 0);
  });
}

void SetupApplier::BuildGeneral() {
  // 1 run state
  Add([this](std::string_view f) {
    const int16_t run = f == "OFF" ? 0 : 1;
    p_.m_nRunState.store(run);
    Notify(p_, ScopeMessageId::SetRunState, static_cast<uint64_t>(run), 0);
  });
  // 2 horizontal position (s -> ps)
  Add([this](std::string_view f) { p_.SetHorizontalPosition(FieldTime(f, 1e12)); });
  // 3 acquisition type
  Add([this](std::string_view f) {
    if (CHorizontal* h = p_.GetHorizontal())
      h->SetAcquireType(WordCode(f, {{"PEAK", 2}, {"AVERage", 1}, {"HRESolution", 3}}, 0));
  });
  // 4 sweep
  Add([this](std::string_view f) {
    if (CTrigger* t = p_.GetTrigger()) t->SetSweep(WordCode(f, {{"SINGle", 2}, {"NORMal", 1}}, 0));
    Notify(p_, ScopeMessageId::SetTrigSweep, 0, 0);
  });
  // 5 timebase (s/div -> ns/div)
  Add([this](std::string_view f) {
    CHorizontal* h = p_.GetHorizontal();
    if (h == nullptr) return;
    const int index = h->FindTimebaseIndex(FieldTime(f, 1e9));
    if (index < 0) return;
    h->SetTimebaseIndex(index);
    Notify(p_, ScopeMessageId::SetTimebase, 0, 0);
  });
  // 6 time mode
  Add([this](std::string_view f) {
    const int mode = WordCode(TrimSpace(f), {{"ROLL", 2}, {"XY", 1}}, 0);
    if (CHorizontal* h = p_.GetHorizontal()) h->SetTimeMode(TimebaseModeFromNumber(mode));
    p_.SetScreenMode(mode);
  });
  // 7, 8 XY sources
  for (int which = 0; which < 2; ++which)
    Add([this, which](std::string_view f) {
      CHorizontal* h = p_.GetHorizontal();
      int s = 0;
      if (h == nullptr || !Source(f, false, which == 0 ? "XY X" : "XY Y", &s)) return;
      if (which == 0)
        h->SetXYSources(static_cast<int16_t>(s), h->GetXYSourceY());
      else
        h->SetXYSources(h->GetXYSourceX(), static_cast<int16_t>(s));
    });
  // 9 not used
  Skip();
  // 10 text kept for the horizontal
  Add([this](std::string_view f) { p_.SetHorizontalAuxText(std::string(f)); });
  // 11 memory depth: a depth of the table sets its index; any other keeps
  // index 0 and the number read as the depth, so full-memory reads and
  // exports take every sample. A depth the instrument cannot have (below 1,
  // above kMaxMemoryDepth) keeps the old one.
  Add([this](std::string_view f) {
    CHorizontal* h = p_.GetHorizontal();
    if (h == nullptr) return;
    const int64_t wide = FieldInt64(f);
    const int32_t depth = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));  // low 32 bits
    if (depth < 1 || depth > kMaxMemoryDepth) {
      Trace("memory depth \"" + std::string(f) + "\" not held by the model; kept");
      return;
    }
    int index = 0;
    if (!FindWordCode(std::to_string(depth), {{"4000", 0}, {"16000", 1}, {"32000", 2}, {"64000", 3}}, &index)) {
      h->SetMemoryDepthIndex(0);
      h->SetMemoryDepth(depth);
      return;
    }
    h->SetMemoryDepthIndex(index);
  });
  // 12 trigger mode
  Add([this](std::string_view f) {
    CTrigger* t = p_.GetTrigger();
    if (t == nullptr) return;
    const int mode = WordCode(f,
                              {{"EDGE", 0},
                               {"PULSe", 1},
                               {"TV", 2},
                               {"SLOPe", 3},
                               {"TIMeout", 4},
                               {"WINdow", 5},
                               {"PATTern", 6},
                               {"INTerval", 7},
                               {"UNDerthrow", 8},
                               {"UART", 9},
                               {"LIN", 10},
                               {"CAN", 11},
                               {"SPI", 12},
                               {"IIC", 13}},
                              0);
    if (mode != t->GetCurrentMode() && mode < t->GetModeCount()) t->SetCurrentMode(mode);
  });
}

void SetupApplier::AddTriggerRow(const TriggerParam& row) {
  const TriggerReply& r = row.reply;
  const int mode = row.mode;
  const TriggerField field = row.field;
  auto set = [this, mode, field](int64_t v, int index = 0) { p_.SetTriggerValue(mode, field, v, index); };
  switch (r.kind) {
    case TriggerReadback::Source:
    case TriggerReadback::EdgeSource: {
      const bool edge = r.kind == TriggerReadback::EdgeSource;
      Add([this, set, edge, what = r.what](std::string_view f) {
        int s = 0;
        if (Source(f, edge, what, &s)) set(s);
        if (edge) Notify(p_, ScopeMessageId::SetTrigEdgeSource, 0, 0);
      });
      break;
    }
    case TriggerReadback::Word:
      Add([set, r](std::string_view f) {
        int code = r.other;
        for (int i = 0; i < r.words.count; ++i)
          if (f == r.words.list[i].word) {
            code = r.words.list[i].code;
            break;
          }
        set(code);
      });
      break;
    case TriggerReadback::WordOrKeep:
      Add([set, r](std::string_view f) {
        for (int i = 0; i < r.words.count; ++i)
          if (f == r.words.list[i].word) {
            set(r.words.list[i].code);
            return;
          }
        Trace(std::string(r.what) + " \"" + std::string(f) + "\" has no code; kept");
      });
      break;
    case TriggerReadback::Int:
      Add([set](std::string_view f) { set(FieldInt32(f)); });
      break;
    case TriggerReadback::Wide:
      Add([set](std::string_view f) { set(FieldInt64(f)); });
      break;
    case TriggerReadback::TimeNs:
      Add([set](std::string_view f) { set(FieldTime(f, 1e9)); });
      break;
    case TriggerReadback::Ranged:
      Add([set, r](std::string_view f) {
        const int64_t v = (static_cast<int64_t>(FieldInt32(f)) - r.other) / r.divisor;
        if (v < r.lo || v > r.hi) {
          Trace(std::string(r.what) + " \"" + std::string(f) + "\" has no code; kept");
          return;
        }
        set(v);
      });
      break;
    case TriggerReadback::Table:
      for (int i = 0; i < row.count; ++i)
        Add([this, set, r, mode, i](std::string_view f) {
          const int32_t v = FieldInt32(f);
          if (p_.GetTrigger() == nullptr || p_.GetTrigger()->GetMode(mode) == nullptr) return;
          if (v < r.lo || v > r.hi) {
            Trace(std::string(r.what) + " " + std::to_string(v) + " out of range; kept");
            return;
          }
          set(v, i);
        });
      break;
    case TriggerReadback::Levels:
    case TriggerReadback::LevelsAndExternal:
      for (int k = 0; k < row.count; ++k) {
        const int element = LevelFieldElement(row.count, k);
        Add([this, mode, element](std::string_view f) {
          const CTriggerMode* m = p_.GetTrigger() ? p_.GetTrigger()->GetMode(mode) : nullptr;
          if (m == nullptr) return;
          // SPI and IIC keep one screen level per line for all channels; only
          // the level of the line's own source channel is taken, so the other
          // channels' fields cannot overwrite it.
          if (const auto* lines = dynamic_cast<const CTriggerModeTwoLine*>(m);
              lines != nullptr && lines->GetLineSource(element % 2) != element / 2)
            return;
          p_.SetTriggerLevelValue(mode, element, Millivolts(f));
        });
      }
      if (r.kind == TriggerReadback::LevelsAndExternal) Skip();  // the external input's level: the model keeps none
      break;
  }
}

// The trigger fields of the reply, in the order of the table's readback slots.
void SetupApplier::BuildTrigger() {
  for (const TriggerParam* row : TriggerParamsInReplyOrder()) AddTriggerRow(*row);
}

}  // namespace

int ApplySetupReply(CProductKLX300& product, std::string_view reply) {
  SetupApplier applier(product);
  return applier.Apply(reply);
}

bool ApplySystemInfoReply(CProductKLX300& product, std::string_view reply) {
  if (reply.size() < 4) return false;
  std::string text;
  text.reserve(reply.size() + 1);
  for (char ch : reply) {
    if (ch == ' ') continue;
    const char low = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    text.push_back(low == ',' ? ':' : low);
  }
  text.push_back(':');
  struct Key {
    const char* key;
    std::atomic<int16_t>* field;
  };
  const Key keys[] = {{"bw:", &product.m_nBandwidth},
                      {"hd:", &product.m_nHD},
                      {"dds:", &product.m_nHasGenerator},
                      {"la:", &product.m_nHasLogicAnalyzer}};
  for (const Key& k : keys) k.field->store(-1);
  for (const Key& k : keys) {
    const size_t at = text.find(k.key);
    if (at == std::string::npos) continue;
    const size_t start = at + std::char_traits<char>::length(k.key);
    const size_t end = text.find(':', start);
    if (start >= text.size() || end == std::string::npos || end == start) continue;  // no value
    const int32_t v = FieldInt32(std::string_view(text).substr(start, end - start));
    k.field->store(static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)));
  }
  return true;
}

int ApplyGeneratorReply(CProductKLX300& product, std::string_view reply, int count) {
  CDDS* dds = product.GetDDS();
  if (count > CDDS::kChannels) {
    Trace("generator count " + std::to_string(count) + " above " + std::to_string(CDDS::kChannels) + "; cut");
    count = CDDS::kChannels;
  }
  ReplyFieldReader reader(reply);
  int complete = 0;
  for (int k = 0; k < count; ++k) {
    if (k > 0 && !reader.SkipToNextBlock()) break;
    std::string_view f;
    if (!reader.Next(&f)) break;
    if (dds) dds->SetOutput(k, f == "ON" ? 1 : 0);
    if (!reader.Next(&f)) break;
    if (dds)
      dds->SetWaveform(k, WordCode(f,
                                   {{"SIN", 0},
                                    {"SQU", 1},
                                    {"RAMP", 2},
                                    {"EXP", 3},
                                    {"NOIS", 4},
                                    {"DC", 5},
                                    {"ARB1", 6},
                                    {"ARB2", 7},
                                    {"ARB3", 8}},
                                   9));
    if (!reader.Next(&f)) break;
    product.SetDDSFrequency(FieldNumber(f), k);
    if (!reader.Next(&f)) break;
    product.SetDDSAmplitude(FieldNumber(f), k);
    if (!reader.Next(&f)) break;
    product.SetDDSOffset(FieldNumber(f), k);
    ++complete;
  }
  return complete;
}

int ParseSetupNormalReply(std::string_view reply) {
  ReplyFieldReader reader(reply);
  if (!reader.Skip()) return 0;
  std::string_view second = reader.Rest();
  const size_t end = second.find(';');
  second = end == std::string_view::npos ? std::string_view() : second.substr(0, end);
  return second == "6" ? 1 : 0;
}

int QuerySystemInfo(CProductKLX300& product) {
  CDevice* device = product.GetDevice();
  if (device == nullptr) return 0;
  const std::string reply = Query(*device, ":PRIVate:GET:SYSTem:INFO?", &product.Clock(), 200);
  return ApplySystemInfoReply(product, reply) ? 1 : 0;
}

}  // namespace brisolt::link

using brisolt::link::Connected;

void CProductKLX300::ReadSetupAll() {
  m_bSetupReplyCame.store(false);
  if (!Connected(*this)) return;
  plat::DebugTrace("Read Setup All!\n");
  for (int ask = 1;; ++ask) {
    bool came = false;
    const std::string reply = brisolt::link::Query(*GetDevice(), "SETUp:ALL?", nullptr, 0, &came);
    if (came) {
      // A reply that came is applied up to its first missing field (cut
      // short, no ";", empty, cut at the reply buffer); the fields after it
      // keep their values and the generator is not read. The link stays:
      // the instrument answers, and the transport drops what is left of an
      // over-long line before the next command.
      m_bSetupReplyCame.store(true);
      const int taken = brisolt::link::ApplySetupReply(*this, reply);
      if (taken < brisolt::link::kSetupFieldCount) {
        brisolt::link::Trace("setup reply not whole: " + std::to_string(taken) + " of " +
                             std::to_string(brisolt::link::kSetupFieldCount) + " fields applied");
        return;
      }
      break;
    }
    // Nothing came in time, or only part of it: the transport drops the late
    // rest before the next command. A late reply is no reason to give up, but
    // an instrument that stopped moving (the rest never came) is a lost link.
    if (GetDevice()->LinkLost() || ask >= brisolt::link::kSetupReadAsks) {
      brisolt::link::Trace("setup reply did not come");
      return;
    }
    brisolt::link::Trace("setup reply did not come in time; asking again");
  }
  ReadDDSSetup();
}

int CProductKLX300::ReadSetupNormal() {
  if (!Connected(*this)) return 1;
  plat::DebugTrace("Read Setup Normal!\n");
  return brisolt::link::ParseSetupNormalReply(brisolt::link::Query(*GetDevice(), "SETUp:NORMal?"));
}

void CProductKLX300::ReadDDSSetup() {
  const int count = brisolt::link::QuerySystemInfo(*this) == 1 ? m_nHasGenerator.load() : -1;
  m_nHasGenerator.store(static_cast<int16_t>(count));
  if (CDDS* dds = GetDDS()) dds->SetChannelCount(count);
  if (count <= 0 || !Connected(*this)) return;
  plat::DebugTrace("Read DDS Setup All!\n");
  brisolt::link::ApplyGeneratorReply(*this, brisolt::link::Query(*GetDevice(), "DDS:SETUp:ALL?"), count);
}
