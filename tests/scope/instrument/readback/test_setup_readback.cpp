/*
 * Tests the setup readback two ways: directly, by feeding ApplySetupReply a reply joined from
 * Sentinel(), and end to end, through a Bench whose fake instrument keeps a settings state and
 * answers "SETUp:ALL?". Sentinel lists each field of the setup reply in reply order, with the text
 * sent, a getter into the CProductKLX300 model and the text that getter must return afterwards.
 * Trips lists set commands whose effect must survive a readback from the instrument. Further tests
 * check the frame notifications by id and order, torn and faulty replies, the system-information
 * and generator replies, and what a connect reports when the setup reply is late, partial or
 * missing.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake/fake_waveforms.h"
#include "readback_fixture.h"
#include "scope/model/core/channel.h"
#include "scope/model/core/dds.h"
#include "scope/model/core/horizontal.h"
#include "scope/model/trigger/trigger.h"
#include "testsupport/main_language.h"

namespace {

using namespace readback_test;
using brisolt::fake::FakeSetup;
using brisolt::link::ApplySetupReply;
using brisolt::link::kSetupFieldCount;

using Getter = std::function<std::string(CProductKLX300&)>;

// Three decimals let levels in mV compare as text: a level of 4.0 gives "4.000", and a getter
// returning 3.9996 also gives "4.000".
std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}
// Writes a level in mV as the reply's volts text: 4.0 mV becomes "4.000000e-03".
std::string Volts(double mv) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6e", mv / 1000.0);
  return buf;
}

// Mode numbers follow the TRIGger:MODE word list in Trips: 0 EDGE, 1 PULSe, 2 TV, 3 SLOPe, 4
// TIMeout, 5 WINdow, 6 PATTern, 7 INTerval, 8 UNDerthrow, 9 UART, 10 LIN, 11 CAN, 12 SPI, 13 IIC.
template <class T>
T* Mode(CProductKLX300& p, int i) {
  return p.GetTrigger()->ModeAs<T>(i);
}

// One field of the setup reply: the text sent, what reads the model's value
// (null for the fields that change nothing) and the value it must read then.
struct Field {
  std::string text;
  // Both get and expect work on strings, so integer codes, formatted levels and text fields are
  // all compared the same way.
  Getter get;
  std::string expect;
};

// Volts/div steps (mV per 1/25 division) of CH1-CH4 once the sentinel's
// probes and scales are in: 50, 2000, 100000 and 20 mV/div.
constexpr double kStep[4] = {2.0, 80.0, 4000.0, 0.8};

// A reply with a value in every field (mask flags: the opposite of their
// defaults) that differs from the default setup
// and, where the type allows it, from the neighbouring fields.
std::vector<Field> Sentinel() {
  // The order of the add calls is the field order of the reply, and the first test checks that the
  // count equals kSetupFieldCount.
  std::vector<Field> f;
  auto add = [&](std::string text, Getter g, std::string expect) { f.push_back({text, g, expect}); };
  // Wraps an integer getter and its expected code as decimal strings. For example, coupling "GND"
  // on CH2 must then read "2".
  auto code = [&](std::string text, std::function<int64_t(CProductKLX300&)> g, int64_t expect) {
    add(
        text, [g](CProductKLX300& p) { return std::to_string(g(p)); }, std::to_string(expect));
  };
  // Per-channel sentinel texts and the model codes they must become. The probe words "10", "100"
  // and "1000" read back as probe indexes 1, 2 and 3. Each scale text must land on the given
  // volts/div index.
  const char* coupling[4] = {"AC", "GND", "AC", "GND"};
  const char* probe[4] = {"10", "100", "1000", "10"};
  const int probeIndex[4] = {1, 2, 3, 1};
  const char* scale[4] = {"5.0e-01", "2.0e+01", "1.0e+03", "2.0e-01"};
  const int voltIndex[4] = {3, 5, 7, 2};
  // Each channel adds seven fields in this order: display, coupling, bandwidth limit, probe,
  // scale, offset, invert.
  for (int c = 0; c < 4; ++c) {
    auto ch = [c](CProductKLX300& p) { return p.GetChannel(c); };
    code(
        "OFF", [ch](CProductKLX300& p) { return ch(p)->GetEnabled(); }, 0);
    code(
        coupling[c], [ch](CProductKLX300& p) { return ch(p)->GetCoupling(); }, c % 2 ? 2 : 1);
    code(
        "ON", [ch](CProductKLX300& p) { return ch(p)->GetBandwidthLimit(); }, 1);
    code(
        probe[c], [ch](CProductKLX300& p) { return ch(p)->GetProbe(); }, probeIndex[c]);
    code(
        scale[c], [ch](CProductKLX300& p) { return ch(p)->GetVoltIndex(); }, voltIndex[c]);
    // The offset alternates in sign and grows with the channel (11, -22, 33, -44), so no two
    // neighbours share a value.
    code(
        std::to_string((c % 2 ? -11 : 11) * (c + 1)), [ch](CProductKLX300& p) { return ch(p)->GetPosition(); },
        (c % 2 ? -11 : 11) * (c + 1));
    code(
        "ON", [ch](CProductKLX300& p) { return ch(p)->GetInvert(); }, 1);
  }
  // General fields. The horizontal position reads back at 1e12 per second (1.5e-06 gives 1500000),
  // while the timebase and the trigger times below read back at 1e9 per second (2.0e-05 gives
  // 20000).
  auto hz = [](CProductKLX300& p) { return p.GetHorizontal(); };
  code(
      "OFF", [](CProductKLX300& p) { return p.m_nRunState.load(); }, 0);
  code(
      "1.5e-06", [hz](CProductKLX300& p) { return hz(p)->GetPosition(); }, 1500000);
  code(
      "PEAK", [hz](CProductKLX300& p) { return hz(p)->GetAcquireType(); }, 2);
  code(
      "SINGle", [](CProductKLX300& p) { return p.GetTrigger()->GetSweep(); }, 2);
  code(
      "2.0e-05", [hz](CProductKLX300& p) { return hz(p)->GetTimebase(); }, 20000);
  code(
      " XY ", [hz](CProductKLX300& p) { return TimebaseModeNumber(hz(p)->GetTimeMode()); }, 1);
  code(
      "CHANnel3", [hz](CProductKLX300& p) { return hz(p)->GetXYSourceX(); }, 2);
  code(
      "CHANnel4", [hz](CProductKLX300& p) { return hz(p)->GetXYSourceY(); }, 3);
  // The sentinel's null-getter fields still take up a place in the reply, so every field after
  // them keeps its index.
  add("unused", nullptr, "");
  add(
      "AUX", [hz](CProductKLX300& p) { return hz(p)->GetAuxText(); }, "AUX");
  // The depth table is 4000, 16000, 32000 and 64000 (see the MDEPth words in Trips), so "32000" is
  // index 2.
  code(
      "32000", [hz](CProductKLX300& p) { return hz(p)->GetMemoryDepthIndex(); }, 2);
  code(
      "CAN", [](CProductKLX300& p) { return p.GetTrigger()->GetCurrentMode(); }, 11);

  // Single-level blocks: levels of CH1-CH4 in order, distinct per mode.
  auto levels = [&](auto* tag, int mode, int salt) {
    using T = std::remove_pointer_t<decltype(tag)>;
    // The level of channel c in a block is kStep[c]*(salt+c+1). For Edge (salt 1), CH1 is 2.0*2 =
    // 4 mV, sent as "4.000000e-03" and expected as "4.000". A different salt per block keeps the
    // blocks apart. The null pointer of type T* only carries the mode class into the lambda.
    for (int c = 0; c < 4; ++c) {
      const double mv = kStep[c] * (salt + c + 1);
      add(
          Volts(mv), [mode, c](CProductKLX300& p) { return Num(Mode<T>(p, mode)->GetLevel(c)); }, Num(mv));
    }
  };
  auto twoLevels = [&](auto* tag, int mode, int salt, int level) {
    using T = std::remove_pointer_t<decltype(tag)>;
    for (int c = 0; c < 4; ++c) {
      // The second level of a two-level block is negated, so level 0 and level 1 of the same
      // channel never match.
      const double mv = kStep[c] * (salt + c + 1) * (level ? -1 : 1);
      add(
          Volts(mv), [mode, c, level](CProductKLX300& p) { return Num(Mode<T>(p, mode)->GetLevel(c, level)); },
          Num(mv));
    }
  };
  // Two-line blocks: only the line's source channel carries the level.
  auto lineLevels = [&](auto* tag, int mode, int salt, int line, int source) {
    using T = std::remove_pointer_t<decltype(tag)>;
    // The three channels that are not the line's source still send a level field, but it gets a
    // null getter.
    for (int c = 0; c < 4; ++c) {
      const double mv = kStep[c] * (salt + c + 1);
      if (c == source)
        add(
            Volts(mv), [mode, c, line](CProductKLX300& p) { return Num(Mode<T>(p, mode)->GetLevel(c, line)); },
            Num(mv));
      else
        add(Volts(mv), nullptr, "");
    }
  };
  auto src = [&](auto* tag, int mode, const char* text, int expect) {
    using T = std::remove_pointer_t<decltype(tag)>;
    code(
        text, [mode](CProductKLX300& p) { return Mode<T>(p, mode)->GetSource(); }, expect);
  };
// Builds an int64 getter for one accessor of trigger mode `mode`, seen as class T.
#define FIELD_OF(T, mode, getter) [](CProductKLX300& p) -> int64_t { return Mode<T>(p, mode)->getter; }
  // Edge
  src(static_cast<CTriggerModeEdge*>(nullptr), 0, "CHANnel2", 1);
  levels(static_cast<CTriggerModeEdge*>(nullptr), 0, 1);
  // The Edge block's field after the levels is sent but is given no getter.
  add("1.0e+00", nullptr, "");
  code("EITHer", FIELD_OF(CTriggerModeEdge, 0, GetValue(TriggerField::Slope)), 2);
  // Pulse
  src(static_cast<CTriggerModePulse*>(nullptr), 1, "CHANnel3", 2);
  levels(static_cast<CTriggerModePulse*>(nullptr), 1, 2);
  code("NEGAtive", FIELD_OF(CTriggerModePulse, 1, GetValue(TriggerField::Polarity)), 1);
  code("GREAt", FIELD_OF(CTriggerModePulse, 1, GetValue(TriggerField::Condition)), 2);
  code("2.5e-07", FIELD_OF(CTriggerModePulse, 1, GetValue(TriggerField::Time)), 250);
  // Overtime
  src(static_cast<CTriggerModeOvertime*>(nullptr), 4, "CHANnel4", 3);
  levels(static_cast<CTriggerModeOvertime*>(nullptr), 4, 3);
  code("NEGAtive", FIELD_OF(CTriggerModeOvertime, 4, GetValue(TriggerField::Polarity)), 1);
  code("3.0e-08", FIELD_OF(CTriggerModeOvertime, 4, GetValue(TriggerField::Time)), 30);
  // Slope
  src(static_cast<CTriggerModeSlope*>(nullptr), 3, "CHANnel2", 1);
  twoLevels(static_cast<CTriggerModeSlope*>(nullptr), 3, 4, 0);
  twoLevels(static_cast<CTriggerModeSlope*>(nullptr), 3, 5, 1);
  code("NEGAtive", FIELD_OF(CTriggerModeSlope, 3, GetValue(TriggerField::Polarity)), 1);
  code("LESS", FIELD_OF(CTriggerModeSlope, 3, GetValue(TriggerField::Condition)), 3);
  code("7.0e-06", FIELD_OF(CTriggerModeSlope, 3, GetValue(TriggerField::Time)), 7000);
  // Video
  src(static_cast<CTriggerModeVideo*>(nullptr), 2, "CHANnel3", 2);
  levels(static_cast<CTriggerModeVideo*>(nullptr), 2, 6);
  code("NEGAtive", FIELD_OF(CTriggerModeVideo, 2, GetValue(TriggerField::Polarity)), 1);
  code("PAL", FIELD_OF(CTriggerModeVideo, 2, GetValue(TriggerField::Standard)), 1);
  code("EVEN_FIELD", FIELD_OF(CTriggerModeVideo, 2, GetValue(TriggerField::Sync)), 3);
  code("123", FIELD_OF(CTriggerModeVideo, 2, GetValue(TriggerField::LineNumber)), 123);
  // Window
  src(static_cast<CTriggerModeWindow*>(nullptr), 5, "CHANnel4", 3);
  twoLevels(static_cast<CTriggerModeWindow*>(nullptr), 5, 7, 0);
  twoLevels(static_cast<CTriggerModeWindow*>(nullptr), 5, 8, 1);
  // Interval
  src(static_cast<CTriggerModeInterval*>(nullptr), 7, "CHANnel2", 1);
  code("FALLing", FIELD_OF(CTriggerModeInterval, 7, GetValue(TriggerField::Slope)), 1);
  code("NEQUal", FIELD_OF(CTriggerModeInterval, 7, GetValue(TriggerField::Condition)), 1);
  code("1.1e-05", FIELD_OF(CTriggerModeInterval, 7, GetValue(TriggerField::Time)), 11000);
  levels(static_cast<CTriggerModeInterval*>(nullptr), 7, 9);
  // Under Amp
  src(static_cast<CTriggerModeUnderAmplitude*>(nullptr), 8, "CHANnel3", 2);
  code("NEGAtive", FIELD_OF(CTriggerModeUnderAmplitude, 8, GetValue(TriggerField::Polarity)), 1);
  code("GREAt", FIELD_OF(CTriggerModeUnderAmplitude, 8, GetValue(TriggerField::Condition)), 2);
  code("9.0e-08", FIELD_OF(CTriggerModeUnderAmplitude, 8, GetValue(TriggerField::Time)), 90);
  twoLevels(static_cast<CTriggerModeUnderAmplitude*>(nullptr), 8, 10, 0);
  twoLevels(static_cast<CTriggerModeUnderAmplitude*>(nullptr), 8, 11, 1);
  // UART
  src(static_cast<CTriggerModeUART*>(nullptr), 9, "CHANnel4", 3);
  code("PARITY_ERR", FIELD_OF(CTriggerModeUART, 9, GetValue(TriggerField::Condition)), 3);
  code("57600", FIELD_OF(CTriggerModeUART, 9, GetValue(TriggerField::BaudRate)), 57600);
  levels(static_cast<CTriggerModeUART*>(nullptr), 9, 12);
  code("77", FIELD_OF(CTriggerModeUART, 9, GetValue(TriggerField::Data)), 77);
  // UART widths map to positions in the list 5, 6, 7, 8, so "7" reads back as 2.
  code("7", FIELD_OF(CTriggerModeUART, 9, GetValue(TriggerField::DataBits)), 2);
  code("5", FIELD_OF(CTriggerModeUART, 9, GetValue(TriggerField::AuxValue)), 5);
  code("ODD", FIELD_OF(CTriggerModeUART, 9, GetValue(TriggerField::Parity)), 1);
  code("LESS", FIELD_OF(CTriggerModeUART, 9, GetValue(TriggerField::When)), 3);
  code("LOW", FIELD_OF(CTriggerModeUART, 9, GetValue(TriggerField::IdleLevel)), 1);
  // CAN
  src(static_cast<CTriggerModeCAN*>(nullptr), 11, "CHANnel2", 1);
  code("HIGH", FIELD_OF(CTriggerModeCAN, 11, GetValue(TriggerField::IdleLevel)), 1);
  code("250000", FIELD_OF(CTriggerModeCAN, 11, GetValue(TriggerField::BaudRate)), 250000);
  code("ACK_ERR", FIELD_OF(CTriggerModeCAN, 11, GetValue(TriggerField::Condition)), 7);
  for (int i = 0; i < 4; ++i)
    code(
        std::to_string(11 + i),
        [i](CProductKLX300& p) -> int64_t { return Mode<CTriggerModeCAN>(p, 11)->GetValue(TriggerField::Data, i); },
        11 + i);
  code("291", FIELD_OF(CTriggerModeCAN, 11, GetValue(TriggerField::Identifier)), 291);
  code("9", FIELD_OF(CTriggerModeCAN, 11, GetValue(TriggerField::AuxValue)), 9);
  levels(static_cast<CTriggerModeCAN*>(nullptr), 11, 13);
  // The CAN masks are sent as "0" then "1"s, the opposite of the IIC masks below, so each differs
  // from the default as the sentinel requires.
  for (int i = 0; i < 4; ++i)
    code(
        i == 0 ? "0" : "1",
        [i](CProductKLX300& p) -> int64_t { return Mode<CTriggerModeCAN>(p, 11)->GetValue(TriggerField::DataMask, i); },
        i != 0);
  // LIN
  src(static_cast<CTriggerModeLIN*>(nullptr), 10, "CHANnel3", 2);
  code("LOW", FIELD_OF(CTriggerModeLIN, 10, GetValue(TriggerField::IdleLevel)), 1);
  code("10400", FIELD_OF(CTriggerModeLIN, 10, GetValue(TriggerField::BaudRate)), 10400);
  code("IDENTIFIER", FIELD_OF(CTriggerModeLIN, 10, GetValue(TriggerField::Condition)), 4);
  code("42", FIELD_OF(CTriggerModeLIN, 10, GetValue(TriggerField::Identifier)), 42);
  for (int i = 0; i < 4; ++i)
    code(
        std::to_string(21 + i),
        [i](CProductKLX300& p) -> int64_t { return Mode<CTriggerModeLIN>(p, 10)->GetValue(TriggerField::Data, i); },
        21 + i);
  levels(static_cast<CTriggerModeLIN*>(nullptr), 10, 14);
  for (int i = 0; i < 4; ++i)
    code(
        i == 0 ? "0" : "1",
        [i](CProductKLX300& p) -> int64_t { return Mode<CTriggerModeLIN>(p, 10)->GetValue(TriggerField::DataMask, i); },
        i != 0);
  // IIC: SDA on CH4, SCL on CH3
  code("CHANnel4", FIELD_OF(CTriggerModeIIC, 13, GetSdaSource()), 3);
  code("CHANnel3", FIELD_OF(CTriggerModeIIC, 13, GetSclSource()), 2);
  code("ADDR_NO_ACK", FIELD_OF(CTriggerModeIIC, 13, GetValue(TriggerField::Condition)), 3);
  code("80", FIELD_OF(CTriggerModeIIC, 13, GetValue(TriggerField::Address)), 80);
  for (int i = 0; i < 8; ++i)
    code(
        std::to_string(31 + i),
        [i](CProductKLX300& p) -> int64_t { return Mode<CTriggerModeIIC>(p, 13)->GetValue(TriggerField::Data, i); },
        31 + i);
  lineLevels(static_cast<CTriggerModeIIC*>(nullptr), 13, 15, 0, 2);
  lineLevels(static_cast<CTriggerModeIIC*>(nullptr), 13, 16, 1, 3);
  for (int i = 0; i < 8; ++i)
    code(
        i == 0 ? "1" : "0",
        [i](CProductKLX300& p) -> int64_t { return Mode<CTriggerModeIIC>(p, 13)->GetValue(TriggerField::DataMask, i); },
        i == 0);
  code("SDA", FIELD_OF(CTriggerModeIIC, 13, GetActiveLine()), 1);
  // SPI: SDA on CH3, SCL on CH4
  code("CHANnel3", FIELD_OF(CTriggerModeSPI, 12, GetSdaSource()), 2);
  code("CHANnel4", FIELD_OF(CTriggerModeSPI, 12, GetSclSource()), 3);
  code("Falling", FIELD_OF(CTriggerModeSPI, 12, GetValue(TriggerField::Slope)), 1);
  // SPI widths map to positions in the list 4, 8, 16, 24, 32, so "24" reads back as 3.
  code("24", FIELD_OF(CTriggerModeSPI, 12, GetValue(TriggerField::DataWidth)), 3);
  code("4660", FIELD_OF(CTriggerModeSPI, 12, GetValue(TriggerField::Data)), 4660);
  code("65535", FIELD_OF(CTriggerModeSPI, 12, GetValue(TriggerField::DataMask)), 65535);
  lineLevels(static_cast<CTriggerModeSPI*>(nullptr), 12, 17, 0, 3);
  lineLevels(static_cast<CTriggerModeSPI*>(nullptr), 12, 18, 1, 2);
  code("3.3e-06", FIELD_OF(CTriggerModeSPI, 12, GetValue(TriggerField::Time)), 3300);
  code("SDA", FIELD_OF(CTriggerModeSPI, 12, GetActiveLine()), 1);
  // Pattern
  const int codes[4] = {5, 4, 3, 0};
  for (int i = 0; i < 4; ++i)
    code(
        std::to_string(codes[i]),
        [i](CProductKLX300& p) -> int64_t { return Mode<CTriggerModePattern>(p, 6)->GetValue(TriggerField::Code, i); },
        codes[i]);
  // The pattern's logic and source are read through the product's GetTriggerValue, not through the
  // mode object.
  code(
      "OR", [](CProductKLX300& p) -> int64_t { return p.GetTriggerValue(CTrigger::kPattern, TriggerField::Logic); }, 1);
  levels(static_cast<CTriggerModePattern*>(nullptr), 6, 19);
  code(
      "CHANnel4",
      [](CProductKLX300& p) -> int64_t { return p.GetTriggerValue(CTrigger::kPattern, TriggerField::Source); }, 3);
#undef FIELD_OF
  return f;
}

// Each field is followed by ';'. A count above the field count is capped, and a count of 0 gives
// "".
std::string Join(const std::vector<Field>& fields, size_t count) {
  std::string s;
  for (size_t i = 0; i < count && i < fields.size(); ++i) s += fields[i].text + ";";
  return s;
}

// A default product is compared first, so a field the readback skipped would fail here instead of
// passing by accident.
TEST(SetupReadback, SentinelReplyReachesEveryFieldOfTheModel) {
  const auto fields = Sentinel();
  ASSERT_EQ(static_cast<int>(fields.size()), kSetupFieldCount);
  auto before = MakeProduct();
  auto p = MakeProduct();
  // The return value is the number of fields applied. The trailing "\n" after the last ';' does
  // not reduce it.
  EXPECT_EQ(ApplySetupReply(*p, Join(fields, fields.size()) + "\n"), kSetupFieldCount);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i].get) continue;
    SCOPED_TRACE("field " + std::to_string(i + 1) + " \"" + fields[i].text + "\"");
    EXPECT_NE(fields[i].get(*before), fields[i].expect) << "the sentinel must differ from the default";
    EXPECT_EQ(fields[i].get(*p), fields[i].expect);
  }
}

// For each k from 0 through all fields, exactly k fields must take their sentinel values, and the
// rest must keep what a fresh product holds.
TEST(SetupReadback, ReplyCutAfterEveryFieldAppliesOnlyTheFieldsBeforeTheCut) {
  const auto fields = Sentinel();
  auto defaults = MakeProduct();
  std::vector<std::string> initial;
  for (const auto& f : fields) initial.push_back(f.get ? f.get(*defaults) : "");
  for (size_t k = 0; k <= fields.size(); ++k) {
    SCOPED_TRACE("cut after " + std::to_string(k) + " fields");
    auto p = MakeProduct();
    // The cut field's text without its ";" still arrives, as a torn reply would.
    const std::string reply = Join(fields, k) + (k < fields.size() ? fields[k].text : "");
    // The unterminated text of field k must not be applied, so the count equals k.
    ASSERT_EQ(ApplySetupReply(*p, reply), static_cast<int>(k));
    for (size_t i = 0; i < fields.size(); ++i) {
      if (!fields[i].get) continue;
      const std::string got = fields[i].get(*p);
      if (i < k) {
        ASSERT_EQ(got, fields[i].expect) << "field " << i + 1;
      } else {
        ASSERT_EQ(got, initial[i]) << "field " << i + 1;
      }
    }
  }
}

// Bench(1) listens on 127.0.42.1. The cuts are 0, 27, 40, one short, and whole.
TEST(SetupReadback, GeneratorQueryFollowsOnlyACompleteReply) {
  Bench b(1);
  const auto fields = Sentinel();
  for (size_t k : {size_t{0}, size_t{27}, size_t{40}, fields.size() - 1, fields.size()}) {
    SCOPED_TRACE(k);
    const std::string reply = Join(fields, k);
    // Replaces the fake's setup answer with the cut reply, sent as one line.
    b.fake.On("SETUp:ALL?", [reply](const std::string&) { return std::optional(brisolt::fake::Line(reply)); });
    // Clears the fake's record and the readback clock's pauses, so each round's checks see only
    // that round.
    b.fake.ClearRecord();
    b.readbackClock.ClearSleeps();
    b.product->ReadSetupAll();
    if (k == fields.size()) {
      // Only a whole reply is followed by the system-information and generator queries, and the
      // readback clock records a single pause of 200 between them.
      EXPECT_EQ(b.Queries(), (std::vector<std::string>{"SETUp:ALL?", ":PRIVate:GET:SYSTem:INFO?", "DDS:SETUp:ALL?"}));
      EXPECT_EQ(b.readbackClock.Sleeps(), std::vector<int>{200});
    } else {
      EXPECT_EQ(b.Queries(), std::vector<std::string>{"SETUp:ALL?"});
    }
  }
}

// Frames.Take keeps only messages aimed at the frame, as (id, wParam, lParam).
TEST(SetupReadback, NotificationsFollowTheFieldsInOrder) {
  Frames frames;
  auto p = MakeProduct();
  const auto fields = Sentinel();
  ApplySetupReply(*p, Join(fields, fields.size()));
  std::vector<std::array<int64_t, 3>> expect;
  // Per channel there are five notifications: display, coupling, probe, and two volts/div ones.
  // Bandwidth limit, offset and invert post none to the frame here.
  for (int c = 0; c < 4; ++c) {
    expect.push_back({1131, c, 0});  // switched off
    expect.push_back({1131, c, 0});  // coupling changed
    expect.push_back({1132, c, 0});  // probe changed
    expect.push_back({1127, c, 1});  // the volts/div list follows the probe
    expect.push_back({1127, c, 0});  // scale changed
  }
  expect.push_back({1278, 0, 0});
  expect.push_back({1140, 0, 0});
  expect.push_back({1269, 0, 0});
  expect.push_back({1143, 0, 0});
  EXPECT_EQ(frames.Take(), expect);

  // The same reply again changes nothing that is compared first.
  ApplySetupReply(*p, Join(fields, fields.size()));
  // On the second pass probe, coupling and scale match and post nothing. The display notification
  // of each channel and the four general ones come again.
  expect = {{1131, 0, 0}, {1131, 1, 0}, {1131, 2, 0}, {1131, 3, 0},
            {1278, 0, 0}, {1140, 0, 0}, {1269, 0, 0}, {1143, 0, 0}};
  EXPECT_EQ(frames.Take(), expect);
}

// CH1 is preset so that only display and scale change: coupling 0 matches "DC" and probe 1 matches
// "10".
TEST(SetupReadback, FirstChannelBlockWithProbeAlreadyInPlace) {
  Frames frames;
  auto p = MakeProduct();
  CChannel* ch1 = p->GetChannel(0);
  ch1->SetEnabled(0);
  ch1->SetProbe(1);
  ch1->SetCoupling(0);
  ch1->SetVoltIndex(6);
  ApplySetupReply(*p, "ON;DC;OFF;10;5.0e-01;0;OFF;");
  EXPECT_EQ(ch1->GetEnabled(), 1);
  EXPECT_EQ(ch1->GetProbe(), 1);
  EXPECT_DOUBLE_EQ(ch1->GetTables()->voltValues.at(ch1->GetVoltIndex()), 5.0);
  // With the probe unchanged there is no probe notification and no list notification (lParam 1).
  // The scale notification comes alone after the display one.
  EXPECT_EQ(frames.Take(), (std::vector<std::array<int64_t, 3>>{{1131, 0, 1}, {1127, 0, 0}}));
}

// Values the model cannot hold keep the old ones.
TEST(SetupReadback, ValuesOutsideTheModelKeepTheOldValue) {
  // Field 3 is the CH1 probe and field 5 the CH1 offset, given display, coupling and bandwidth
  // before them. The FakeSetup constants give the indexes of the other fields.
  auto p = MakeProduct();
  const auto fields = Sentinel();
  auto reply = [&](std::vector<std::pair<int, std::string>> changes) {
    std::vector<Field> f = fields;
    for (auto& [i, text] : changes) f[static_cast<size_t>(i)].text = text;
    return Join(f, f.size());
  };
  ApplySetupReply(*p, Join(fields, fields.size()));
  // Probe "10.0" is no probe word; offset beyond 16 bits; depth 0; XY
  // source -1; a Pulse source EXT; a generator-style bad pattern code; UART
  // bits 9; SPI width 40; a CAN condition the model has no code for.
  ApplySetupReply(*p, reply({{3, "10.0"},
                             {5, "70000"},
                             {FakeSetup::kMemoryDepth, "0"},
                             {FakeSetup::kXYX, "CHANnel9"},
                             {FakeSetup::kPulse, "EXT"},
                             {FakeSetup::kPattern, "6"},
                             {FakeSetup::kUART + 8, "9"},
                             {FakeSetup::kSPI + 3, "40"},
                             {FakeSetup::kCAN + 3, "BOGUS"},
                             {FakeSetup::kCAN + 4, "256"},
                             {FakeSetup::kIIC + 20, "2"}}));
  // After the bad values each getter still reads its sentinel value, so every rejected field kept
  // what the first apply set.
  for (const auto& f : fields) {
    if (!f.get) continue;
    EXPECT_EQ(f.get(*p), f.expect) << "\"" << f.text << "\"";
  }
  // The extended-identifier CAN words take their base codes.
  ApplySetupReply(*p, reply({{FakeSetup::kCAN + 3, "DATA_ID/DATA_EXT"}}));
  EXPECT_EQ(p->GetTriggerValue(CTrigger::kCAN, TriggerField::Condition), 4);
}

// A depth outside the four of the table keeps index 0 and the number read,
// so full-memory reads take every sample; one the instrument cannot have
// keeps the old depth.
TEST(SetupReadback, MemoryDepthOutsideTheTableIsKept) {
  struct Case {
    const char* text;
    int index;
    int depth;
  };
  // Table depths take their index (64000 is 3). Other plausible depths keep index 0 with the
  // number read. Zero, negative, oversize and non-numeric text leave the sentinel's index 2 and
  // 32000.
  const Case cases[] = {
      {"8000", 0, 8000},      {"80000", 0, 80000},     {"16000000", 0, 16000000}, {"64000000", 0, 64000000},
      {"4000", 0, 4000},      {"64000", 3, 64000},     {"0", 2, 32000},           {"-8000", 2, 32000},
      {"64000001", 2, 32000}, {"4294975296", 0, 8000},  // low 32 bits: 8000
      {"many", 2, 32000},
  };
  auto p = MakeProduct();
  const auto fields = Sentinel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Re-applying the sentinel before each case makes every case start from index 2 and depth
    // 32000.
    ApplySetupReply(*p, Join(fields, fields.size()));  // index 2, 32000
    ASSERT_EQ(p->GetHorizontal()->GetMemoryDepth(), 32000);
    std::vector<Field> f = fields;
    f[static_cast<size_t>(FakeSetup::kMemoryDepth)].text = c.text;
    ApplySetupReply(*p, Join(f, f.size()));
    EXPECT_EQ(p->GetHorizontal()->GetMemoryDepthIndex(), c.index);
    EXPECT_EQ(p->GetHorizontal()->GetMemoryDepth(), c.depth);
  }
}

// Neither reply has a terminated field, so zero fields apply and the frame hears nothing.
TEST(SetupReadback, EmptyOrUnterminatedReplyChangesNothing) {
  Frames frames;
  auto p = MakeProduct();
  EXPECT_EQ(ApplySetupReply(*p, ""), 0);
  EXPECT_EQ(ApplySetupReply(*p, "ON"), 0);
  EXPECT_TRUE(frames.Take().empty());
}

// --- Through the fake instrument ------------------------------------------

// A set command line, then the readback: the model holds the value.
struct Trip {
  std::string command;
  Getter get;
  std::string expect;
};

// The commands run in this order against one instrument, so later entries rely on earlier ones.
// For example, a SCALe is read back under the probe the previous PROBe left.
std::vector<Trip> Trips() {
  std::vector<Trip> t;
  auto add = [&](std::string cmd, std::function<int64_t(CProductKLX300&)> g, int64_t v) {
    t.push_back({cmd, [g](CProductKLX300& p) { return std::to_string(g(p)); }, std::to_string(v)});
  };
  // Each word of the list must read back as its position in the list. For example, "COUPling GND"
  // must give 2.
  auto words = [&](std::string head, std::vector<std::string> list, std::function<int64_t(CProductKLX300&)> g) {
    for (size_t i = 0; i < list.size(); ++i) add(head + " " + list[i], g, static_cast<int64_t>(i));
  };
  const std::vector<std::string> sources = {"CHANnel1", "CHANnel2", "CHANnel3", "CHANnel4"};
  const std::vector<std::string> polarity = {"POSItive", "NEGAtive"};
  const std::vector<std::string> relation = {"EQUAl", "NEQUal", "GREAt", "LESS"};
  for (int c = 0; c < 4; ++c) {
    const std::string ch = "CHANnel" + std::to_string(c + 1) + ":";
    auto C = [c](CProductKLX300& p) { return p.GetChannel(c); };
    words(ch + "DISPlay", {"OFF", "ON"}, [C](CProductKLX300& p) { return C(p)->GetEnabled(); });
    words(ch + "COUPling", {"DC", "AC", "GND"}, [C](CProductKLX300& p) { return C(p)->GetCoupling(); });
    words(ch + "BWLimit", {"OFF", "ON"}, [C](CProductKLX300& p) { return C(p)->GetBandwidthLimit(); });
    words(ch + "INVert", {"OFF", "ON"}, [C](CProductKLX300& p) { return C(p)->GetInvert(); });
    // The probe list ends on x1000, which the next SCALe command uses.
    words(ch + "PROBe", {"1.000e+00", "1.000e+01", "1.000e+02", "1.000e+03"},
          [C](CProductKLX300& p) { return C(p)->GetProbe(); });
    // Probe x1000 now: 1000 V/div is 1 V/div (index 10) on the table.
    add(
        ch + "SCALe 1.000e+03V", [C](CProductKLX300& p) { return C(p)->GetVoltIndex(); }, 10);
    // 0.5 V/div at probe x1000 reads back as index 0.
    add(
        ch + "SCALe 5.000e-01V", [C](CProductKLX300& p) { return C(p)->GetVoltIndex(); }, 0);
    // The probe goes back to x1 before 2 mV/div, which is index 2. The offset below is then
    // reckoned at that scale.
    add(
        ch + "PROBe 1.000e+00", [C](CProductKLX300& p) { return C(p)->GetProbe(); }, 0);
    add(
        ch + "SCALe 2.000e-03V", [C](CProductKLX300& p) { return C(p)->GetVoltIndex(); }, 2);
    // At 2 mV/div a step is 2/25 = 0.08 mV, so 4 mV is position 50.
    add(
        ch + "OFFSet 4.000000e+00mV", [C](CProductKLX300& p) { return C(p)->GetPosition(); }, 50);
  }
  auto H = [](CProductKLX300& p) { return p.GetHorizontal(); };
  add(
      "STOP", [](CProductKLX300& p) { return p.m_nRunState.load(); }, 0);
  add(
      "RUN", [](CProductKLX300& p) { return p.m_nRunState.load(); }, 1);
  // 2.5e-05 s reads back as 25000000, a factor of 1e12. The timebase below uses 1e9, so 5e-08
  // reads back as 50.
  add(
      "TIMebase:POSition 2.500000e-05", [H](CProductKLX300& p) { return H(p)->GetPosition(); }, 25000000);
  words("ACQuire:TYPE", {"NORMal", "AVERage", "PEAK", "HRESolution"},
        [H](CProductKLX300& p) { return H(p)->GetAcquireType(); });
  words("TRIGger:SWEep", {"AUTO", "NORMal", "SINGle"}, [](CProductKLX300& p) { return p.GetTrigger()->GetSweep(); });
  add(
      "TIMebase:SCALe 5.000000000000e-08", [H](CProductKLX300& p) { return H(p)->GetTimebase(); }, 50);
  words("TIMebase:MODE", {"MAIN", "XY", "ROLL"},
        [H](CProductKLX300& p) { return TimebaseModeNumber(H(p)->GetTimeMode()); });
  // The mode list ended on ROLL, and this returns it to MAIN (0).
  add(
      "TIMebase:MODE MAIN", [H](CProductKLX300& p) { return TimebaseModeNumber(H(p)->GetTimeMode()); }, 0);
  // Sources go from CH4 down to CH1, so each command changes the value, and the loop ends on CH1.
  for (int s = 3; s >= 0; --s) {
    add(
        "TIMebase:XY:XSOUrce CHANnel" + std::to_string(s + 1), [H](CProductKLX300& p) { return H(p)->GetXYSourceX(); },
        s);
    add(
        "TIMebase:XY:YSOUrce CHANnel" + std::to_string(s + 1), [H](CProductKLX300& p) { return H(p)->GetXYSourceY(); },
        s);
  }
  words(":ACQuire:MDEPth", {"4000", "16000", "32000", "64000"},
        [H](CProductKLX300& p) { return H(p)->GetMemoryDepthIndex(); });
  words("TRIGger:MODE",
        {"EDGE", "PULSe", "TV", "SLOPe", "TIMeout", "WINdow", "PATTern", "INTerval", "UNDerthrow", "UART", "LIN", "CAN",
         "SPI", "IIC"},
        [](CProductKLX300& p) { return p.GetTrigger()->GetCurrentMode(); });
  // The mode list ended on IIC, and this returns it to EDGE (0).
  add(
      "TRIGger:MODE EDGE", [](CProductKLX300& p) { return p.GetTrigger()->GetCurrentMode(); }, 0);

  // Every code of every mode.
  struct Family {
    std::string head;
    std::vector<std::string> list;
    std::function<int64_t(CProductKLX300&)> get;
  };
// Same getter builder as FIELD_OF in Sentinel.
#define G(T, mode, getter) [](CProductKLX300& p) -> int64_t { return Mode<T>(p, mode)->getter; }
  std::vector<Family> families = {
      {"TRIGger:EDGe:SOURce",
       {"CHANnel1", "CHANnel2", "CHANnel3", "CHANnel4", "EXT"},
       G(CTriggerModeEdge, 0, GetSource())},
      {"TRIGger:EDGe:SLOPe", {"RISIng", "FALLing ", "EITHer"}, G(CTriggerModeEdge, 0, GetValue(TriggerField::Slope))},
      {"TRIGger:PULSe:POLarity", polarity, G(CTriggerModePulse, 1, GetValue(TriggerField::Polarity))},
      {"TRIGger:PULSe:WHEN", relation, G(CTriggerModePulse, 1, GetValue(TriggerField::Condition))},
      {"TRIGger:VIDeo:POLarity", polarity, G(CTriggerModeVideo, 2, GetValue(TriggerField::Polarity))},
      {"TRIGger:VIDeo:STANdard", {"NTSC", "PAL"}, G(CTriggerModeVideo, 2, GetValue(TriggerField::Standard))},
      {"TRIGger:VIDeo:MODE",
       {"ScanLine", "LineNum", "OddField", "EvenField", "AllFileds"},
       G(CTriggerModeVideo, 2, GetValue(TriggerField::Sync))},
      {"TRIGger:SLOPe:POLarity", polarity, G(CTriggerModeSlope, 3, GetValue(TriggerField::Polarity))},
      {"TRIGger:SLOPe:WHEN", relation, G(CTriggerModeSlope, 3, GetValue(TriggerField::Condition))},
      {":TRIGger:TIMeout:SLOPe", polarity, G(CTriggerModeOvertime, 4, GetValue(TriggerField::Polarity))},
      {"TRIGger:LOGIc:WHEN",
       {"AND", "OR"},
       [](CProductKLX300& p) -> int64_t { return p.GetTriggerValue(CTrigger::kPattern, TriggerField::Logic); }},
      {"TRIGger:INTERVAl:SLOp", {"RISIng", "FALLing"}, G(CTriggerModeInterval, 7, GetValue(TriggerField::Slope))},
      {"TRIGger:INTERVAl:WHEN", relation, G(CTriggerModeInterval, 7, GetValue(TriggerField::Condition))},
      {"TRIGger:RUNT:POLarity", polarity, G(CTriggerModeUnderAmplitude, 8, GetValue(TriggerField::Polarity))},
      {"TRIGger:RUNT:WHEN", relation, G(CTriggerModeUnderAmplitude, 8, GetValue(TriggerField::Condition))},
      {"TRIGger:UART:IDLe", {"High", "Low"}, G(CTriggerModeUART, 9, GetValue(TriggerField::IdleLevel))},
      {"TRIGger:UART:CONdition",
       {"START", "STOP", "READ_DATA", "PARITY_ERR", "COM_ERR"},
       G(CTriggerModeUART, 9, GetValue(TriggerField::Condition))},
      {"TRIGger:UART:PARIty", {"NONE", "ODD", "EVEN"}, G(CTriggerModeUART, 9, GetValue(TriggerField::Parity))},
      {"TRIGger:UART:WIDTh", {"5", "6", "7", "8"}, G(CTriggerModeUART, 9, GetValue(TriggerField::DataBits))},
      {"TRIGger:UART:WHEN", relation, G(CTriggerModeUART, 9, GetValue(TriggerField::When))},
      {"TRIGger:LIN:IDLe", {"HIGH", "LOW"}, G(CTriggerModeLIN, 10, GetValue(TriggerField::IdleLevel))},
      {"TRIGger:LIN:CONdition",
       {"INTERVAL_FIELD", "SYNC_FIELD", "ID_FIELD", "DATA", "IDENTIFIER", "ID_DATA"},
       G(CTriggerModeLIN, 10, GetValue(TriggerField::Condition))},
      {"TRIGger:CAN:IDLe", {"LOW", "HIGH"}, G(CTriggerModeCAN, 11, GetValue(TriggerField::IdleLevel))},
      {"TRIGger:CAN:CONdition",
       {"FRAM_STARE", "FRAM_REMO_ID", "FRAM_DATA_ID", "REMO/DATA_ID", "DATA_ID/DATA", "FRAM_REE", "ERR_ALL", "ACK_ERR",
        "FRAM_OVERLOAD"},
       G(CTriggerModeCAN, 11, GetValue(TriggerField::Condition))},
      {":TRIGger:SPI:SLOPe ", {"POSitive", "NEGative"}, G(CTriggerModeSPI, 12, GetValue(TriggerField::Slope))},
      {"TRIGger:SPI:WIDth", {"4", "8", "16", "24", "32"}, G(CTriggerModeSPI, 12, GetValue(TriggerField::DataWidth))},
      {"TRIGger:SPI:ACT:LEVEl", {"SCL", "SDA"}, G(CTriggerModeSPI, 12, GetActiveLine())},
      {"TRIGger:IIC:WHEN",
       {"START", "STOP", "ACK_LOST", "ADDR_NO_ACK", "READ_DATA", "RESTART"},
       G(CTriggerModeIIC, 13, GetValue(TriggerField::Condition))},
      {"TRIGger:IIC:ACT:LEVEl", {"SCL", "SDA"}, G(CTriggerModeIIC, 13, GetActiveLine())},
  };
  const std::vector<std::pair<std::string, std::function<int64_t(CProductKLX300&)>>> sourceFamilies = {
      {"TRIGger:PULSe:SOURce", G(CTriggerModePulse, 1, GetSource())},
      {"TRIGger:VIDeo:SOURce", G(CTriggerModeVideo, 2, GetSource())},
      {"TRIGger:SLOPe:SOURce", G(CTriggerModeSlope, 3, GetSource())},
      {"TRIGger:TIMeout:SOURce", G(CTriggerModeOvertime, 4, GetSource())},
      {"TRIGger:WINDOw:SOURce", G(CTriggerModeWindow, 5, GetSource())},
      {"TRIGger:LOGIC:ACT:LEVEl",
       [](CProductKLX300& p) -> int64_t { return p.GetTriggerValue(CTrigger::kPattern, TriggerField::Source); }},
      {"TRIGger:INTERVAl:SOURce", G(CTriggerModeInterval, 7, GetSource())},
      {"TRIGger:RUNT:SOURce", G(CTriggerModeUnderAmplitude, 8, GetSource())},
      {"TRIGger:UART:SOURce", G(CTriggerModeUART, 9, GetSource())},
      {"TRIGger:LIN:SOURce", G(CTriggerModeLIN, 10, GetSource())},
      {"TRIGger:CAN:SOURce", G(CTriggerModeCAN, 11, GetSource())},
      {"TRIGger:SPI:SCL:SOURce", G(CTriggerModeSPI, 12, GetSclSource())},
      {"TRIGger:SPI:SDA:SOURce", G(CTriggerModeSPI, 12, GetSdaSource())},
      {"TRIGger:IIC:SCL:SOURce", G(CTriggerModeIIC, 13, GetSclSource())},
      {"TRIGger:IIC:SDA:SOURce", G(CTriggerModeIIC, 13, GetSdaSource())},
  };
  // The source families all share the four channel words, so they read back as 0 to 3. Only the
  // Edge source list also has EXT, as 4.
  for (auto& s : sourceFamilies) families.push_back({s.first, sources, s.second});
  for (auto& f : families) words(f.head, f.list, f.get);
  // Pattern codes: the list names the channels before the changed one "X".
  for (int c = 0; c < 4; ++c) {
    std::string prefix;
    for (int k = 0; k < c; ++k) prefix += "X,";
    const char* w[] = {"H", "L", "X", "R", "F", "D"};
    for (int code = 5; code >= 0; --code)
      add(
          ":TRIGger:PATTern:PATTern " + prefix + w[code],
          [c](CProductKLX300& p) -> int64_t {
            return Mode<CTriggerModePattern>(p, 6)->GetValue(TriggerField::Code, c);
          },
          code);
  }
  // Times, integers and wide integers.
  add("TRIGger:PULSe:WIDth 2.500000e-07", G(CTriggerModePulse, 1, GetValue(TriggerField::Time)), 250);
  add(":TRIGger:TIMeout:TIMe 3.000000e-08", G(CTriggerModeOvertime, 4, GetValue(TriggerField::Time)), 30);
  add("TRIGger:SLOPe:TIME 1.500000e-05", G(CTriggerModeSlope, 3, GetValue(TriggerField::Time)), 15000);
  add("TRIGger:INTERVAl:TIME 7.000000e-09", G(CTriggerModeInterval, 7, GetValue(TriggerField::Time)), 8);  // clamped up
  // 10 s is 10000000000 ns, which is beyond 32 bits, so this trip needs the 64-bit read.
  add("TRIGger:RUNT:TIME 1.000000e+01", G(CTriggerModeUnderAmplitude, 8, GetValue(TriggerField::Time)), 10000000000);
  add(":TRIGger:SPI:TIMeout  2.900000e-07", G(CTriggerModeSPI, 12, GetValue(TriggerField::Time)), 290);
  add(":TRIGger:VIDeo:LINE 262", G(CTriggerModeVideo, 2, GetValue(TriggerField::LineNumber)), 262);
  add("TRIGger:UART:BAUd 115200", G(CTriggerModeUART, 9, GetValue(TriggerField::BaudRate)), 115200);
  add("TRIGger:UART:DATA 85", G(CTriggerModeUART, 9, GetValue(TriggerField::Data)), 85);
  add("TRIGger:LIN:BAUd 19200", G(CTriggerModeLIN, 10, GetValue(TriggerField::BaudRate)), 19200);
  add("TRIGger:LIN:ID 51", G(CTriggerModeLIN, 10, GetValue(TriggerField::Identifier)), 51);
  add("TRIGger:CAN:BAUd 1000000", G(CTriggerModeCAN, 11, GetValue(TriggerField::BaudRate)), 1000000);
  add("TRIGger:CAN:ID 291", G(CTriggerModeCAN, 11, GetValue(TriggerField::Identifier)), 291);
  add("TRIGger:SPI:DATA 48879", G(CTriggerModeSPI, 12, GetValue(TriggerField::Data)), 48879);
  add("TRIGger:SPI:MASK 65280", G(CTriggerModeSPI, 12, GetValue(TriggerField::DataMask)), 65280);
  add("TRIGger:IIC:ADDRess 80", G(CTriggerModeIIC, 13, GetValue(TriggerField::Address)), 80);
  // The CAN and LIN data bytes and their valid flags are indexed 0 to 3. IIC below has eight,
  // indexed 0 to 7.
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    add(
        "TRIGger:CAN:DATA " + n + " " + std::to_string(170 + i),
        [i](CProductKLX300& p) -> int64_t { return Mode<CTriggerModeCAN>(p, 11)->GetValue(TriggerField::Data, i); },
        170 + i);
    add(
        "TRIGger:CAN:VALId " + n + " 1",
        [i](CProductKLX300& p) -> int64_t { return Mode<CTriggerModeCAN>(p, 11)->GetValue(TriggerField::DataMask, i); },
        1);
    add(
        "TRIGger:LIN:DATA " + n + " " + std::to_string(200 + i),
        [i](CProductKLX300& p) -> int64_t { return Mode<CTriggerModeLIN>(p, 10)->GetValue(TriggerField::Data, i); },
        200 + i);
    add(
        "TRIGger:LIN:VALId " + n + " 1",
        [i](CProductKLX300& p) -> int64_t { return Mode<CTriggerModeLIN>(p, 10)->GetValue(TriggerField::DataMask, i); },
        1);
  }
  for (int i = 0; i < 8; ++i) {
    const std::string n = std::to_string(i);
    add(
        "TRIGger:IIC:DATA " + n + " " + std::to_string(240 + i),
        [i](CProductKLX300& p) -> int64_t { return Mode<CTriggerModeIIC>(p, 13)->GetValue(TriggerField::Data, i); },
        240 + i);
    add(
        "TRIGger:IIC:VALId " + n + " 1",
        [i](CProductKLX300& p) -> int64_t { return Mode<CTriggerModeIIC>(p, 13)->GetValue(TriggerField::DataMask, i); },
        1);
  }
  // Levels reach the current source's channel; CH3 is at 2 mV/div x 1 here,
  // 0.08 mV a step, and 4 mV = 50 steps.
  auto level = [&](std::string source, std::string cmd, std::function<double(CProductKLX300&)> g) {
    // The source command has no getter, so no readback follows it. It only moves the level to CH3
    // for the next command.
    t.push_back({source, nullptr, ""});
    t.push_back({cmd + " 4.000000e-03", [g](CProductKLX300& p) { return Num(g(p)); }, Num(4.0)});
  };
#define L(T, mode, getter) [](CProductKLX300& p) { return Mode<T>(p, mode)->getter; }
  level("TRIGger:EDGe:SOURce CHANnel3", "TRIGger:EDGe:LEVel", L(CTriggerModeEdge, 0, GetLevel(2)));
  level("TRIGger:PULSe:SOURce CHANnel3", "TRIGger:PULSe:LEVel", L(CTriggerModePulse, 1, GetLevel(2)));
  level("TRIGger:VIDeo:SOURce CHANnel3", "TRIGger:VIDeo:LEVel", L(CTriggerModeVideo, 2, GetLevel(2)));
  level("TRIGger:SLOPe:SOURce CHANnel3", "TRIGger:SLOPe:ALEVel", L(CTriggerModeSlope, 3, GetLevel(2, 0)));
  level("TRIGger:SLOPe:SOURce CHANnel3", "TRIGger:SLOPe:BLEVel", L(CTriggerModeSlope, 3, GetLevel(2, 1)));
  level("TRIGger:TIMeout:SOURce CHANnel3", "TRIGger:TIMeout:LEVel", L(CTriggerModeOvertime, 4, GetLevel(2)));
  level("TRIGger:WINDOw:SOURce CHANnel3", "TRIGger:WINDOw:ALEVel", L(CTriggerModeWindow, 5, GetLevel(2, 0)));
  level("TRIGger:WINDOw:SOURce CHANnel3", "TRIGger:WINDOw:BLEVel", L(CTriggerModeWindow, 5, GetLevel(2, 1)));
  level("TRIGger:INTERVAl:SOURce CHANnel3", "TRIGger:INTERVAl:ALEVel", L(CTriggerModeInterval, 7, GetLevel(2)));
  level("TRIGger:RUNT:SOURce CHANnel3", "TRIGger:RUNT:ALEVel", L(CTriggerModeUnderAmplitude, 8, GetLevel(2, 0)));
  level("TRIGger:RUNT:SOURce CHANnel3", "TRIGger:RUNT:BLEVel", L(CTriggerModeUnderAmplitude, 8, GetLevel(2, 1)));
  level("TRIGger:UART:SOURce CHANnel3", "TRIGger:UART:LEVel", L(CTriggerModeUART, 9, GetLevel(2)));
  level("TRIGger:LIN:SOURce CHANnel3", "TRIGger:LIN:ALEVel", L(CTriggerModeLIN, 10, GetLevel(2)));
  level("TRIGger:CAN:SOURce CHANnel3", "TRIGger:CAN:ALEVel", L(CTriggerModeCAN, 11, GetLevel(2)));
  level("TRIGger:SPI:SCL:SOURce CHANnel3", "TRIGger:SPI:CLEVel", L(CTriggerModeSPI, 12, GetLevel(2, 0)));
  level("TRIGger:SPI:SDA:SOURce CHANnel3", "TRIGger:SPI:DLEVel", L(CTriggerModeSPI, 12, GetLevel(2, 1)));
  level("TRIGger:IIC:SCL:SOURce CHANnel3", "TRIGger:IIC:CLEVel", L(CTriggerModeIIC, 13, GetLevel(2, 0)));
  level("TRIGger:IIC:SDA:SOURce CHANnel3", "TRIGger:IIC:DLEVel", L(CTriggerModeIIC, 13, GetLevel(2, 1)));
  // The pattern level names its channel inside the command, so it needs no separate source
  // command. Its getter is attached afterwards.
  t.push_back({":TRIGger:PATTern:LEVel CHANnel3, 4.000000e-03", nullptr, ""});
  t.back().get = [](CProductKLX300& p) { return Num(Mode<CTriggerModePattern>(p, 6)->GetLevel(2)); };
  t.back().expect = Num(4.0);
#undef L
#undef G
  return t;
}

// The first readback syncs the model with the fake. Then each trip is sent, and read back only
// when it has a getter. Bench::Send drops the Write result.
TEST(SetupReadback, EverySetCommandRoundTripsThroughTheInstrument) {
  Bench b(2);
  b.product->ReadSetupAll();
  for (const Trip& trip : Trips()) {
    b.Send(trip.command);
    if (!trip.get) continue;
    b.product->ReadSetupAll();
    EXPECT_EQ(trip.get(*b.product), trip.expect) << trip.command;
  }
}

// After the first readback the notifications are drained, so only those caused by the five
// commands remain.
TEST(SetupReadback, RoundTripPostsTheFrameNotificationsInOrder) {
  Bench b(3);
  b.product->ReadSetupAll();
  b.frames.Take();
  b.Send("CHANnel2:PROBe 1.000e+01");
  b.Send("CHANnel2:SCALe 1.000e-01V");  // 10 mV/div x 10
  b.Send("CHANnel3:COUPling AC");
  b.Send("STOP");
  b.Send("TIMebase:SCALe 2.000000000000e-07");
  b.product->ReadSetupAll();
  // CH2 gets the probe and both volts/div notifications. CH3's coupling adds a second display-id
  // notice with lParam 0. CH1, CH2, CH3 and CH4 each post the display id with lParam 1, and the
  // four general ids follow.
  const std::vector<std::array<int64_t, 3>> expect = {{1131, 0, 1}, {1131, 1, 1}, {1132, 1, 0}, {1127, 1, 1},
                                                      {1127, 1, 0}, {1131, 2, 1}, {1131, 2, 0}, {1131, 3, 1},
                                                      {1278, 0, 0}, {1140, 0, 0}, {1269, 0, 0}, {1143, 0, 0}};
  EXPECT_EQ(b.frames.Take(), expect);
  EXPECT_EQ(b.product->GetChannel(1)->GetTables()->voltValues.at(b.product->GetChannel(1)->GetVoltIndex()), 10.0);
}

// With m_bConnected cleared, neither readback sends a query, and ReadSetupNormal still returns 1.
TEST(SetupReadback, DisconnectedSendsNothing) {
  Bench b(4);
  b.product->m_bConnected.store(0);
  b.fake.ClearRecord();
  b.product->ReadSetupAll();
  EXPECT_EQ(b.product->ReadSetupNormal(), 1);
  EXPECT_TRUE(b.Queries().empty());
}

TEST(SetupReadback, SetupNormalTestsTheSecondField) {
  Bench b(5);
  // Only a second field that is exactly "6" and ends with ';' gives 1. The first field's content
  // does not matter ("x;6;y;"), "60" is not 6, and "0;6" lacks the ';'.
  const std::pair<const char*, int> cases[] = {{"1;6;", 1}, {"1;60;", 0}, {"", 0}, {"1", 0}, {"0;6", 0}, {"x;6;y;", 1}};
  for (auto [reply, expect] : cases) {
    b.setup->SetNormalReply(reply);
    EXPECT_EQ(b.product->ReadSetupNormal(), expect) << reply;
  }
}

// --- System information and generator --------------------------------------

TEST(SystemInfo, KeysValuesAndSeparators) {
  struct Case {
    const char* reply;
    int bw, hd, dds, la;
  };
  // Keys are matched case-insensitively, with blanks around the commas allowed. A missing key or
  // an empty value leaves -1, while "abc" reads 0. Values clamp to 16 bits: 99999 gives 32767, and
  // -99999 gives -32768. "12x" reads 12.
  const Case cases[] = {
      {"BW:200, HD:1, DDS:1, LA:1", 200, 1, 1, 1},          {"bw:100,dds:2", 100, -1, 2, -1},
      {"Bw:70,   hD:2,dDs:3 ,La:0", 70, 2, 3, 0},           {"BW:abc,HD:,DDS", 0, -1, -1, -1},
      {"BW:99999,HD:-99999,LA:12x", 32767, -32768, -1, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    auto p = MakeProduct();
    ASSERT_TRUE(brisolt::link::ApplySystemInfoReply(*p, c.reply));
    EXPECT_EQ(p->m_nBandwidth.load(), c.bw);
    EXPECT_EQ(p->m_nHD.load(), c.hd);
    EXPECT_EQ(p->m_nHasGenerator.load(), c.dds);
    EXPECT_EQ(p->m_nHasLogicAnalyzer.load(), c.la);
  }
}

TEST(SystemInfo, GeneratorReadbackFollowsTheReportedCount) {
  Bench b(6);
  struct Case {
    const char* info;
    const char* generator;
    int count;     // CDDS channel count afterwards
    int complete;  // channels read
    bool queried;
  };
  // The channel count follows DDS but stops at 3, so "DDS:5" gives 3. A count of 0, or an info
  // reply without DDS, sends no generator query. Channel blocks are split by blanks, so a reply
  // without a blank fills only one channel.
  const Case cases[] = {
      {"bw:100,dds:2", "ON;ARB3;1e3;1;0;   OFF;SQU;5000;2.5;0.5;", 2, 2, true},
      {"dds:0", "ON;SIN;1;1;1;", 0, 0, false},
      {"BW:", "ON;SIN;1;1;1;", -1, 0, false},  // 3 bytes
      {"DDS:5", "ON;SIN;1;1;1; ON;SQU;2;2;2; ON;RAMP;3;3;3; ON;EXP;4;4;4;", 3, 3, true},
      {"DDS:2", "ON;ARB4;7;1;0;OFF;SQU;5000;2.5;0.5;", 2, 1, true},  // no blank: one channel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    auto& dds = *b.product->GetDDS();
    // Setting every frequency to 42 first means that any frequency which changed shows that its
    // channel was read.
    for (int k = 0; k < 3; ++k) dds.SetFrequency(k, 42.0);
    b.setup->SetSystemInfo(c.info);
    b.setup->SetGeneratorReply(c.generator);
    b.fake.ClearRecord();
    b.product->ReadDDSSetup();
    EXPECT_EQ(dds.GetChannelCount(), c.count);
    // A query count of 2 means that both the system-information query and the generator query were
    // sent.
    const bool queried = b.Queries().size() == 2;
    EXPECT_EQ(queried, c.queried);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(dds.GetFrequency(k) != 42.0, k < c.complete) << k;
  }
  // The first case in detail.
  b.setup->SetSystemInfo("bw:100,dds:2");
  b.setup->SetGeneratorReply("ON;ARB3;1e3;1;0;   OFF;SQU;5000;2.5;0.5;");
  b.product->ReadDDSSetup();
  auto& dds = *b.product->GetDDS();
  EXPECT_EQ(dds.GetOutput(0), 1);
  EXPECT_EQ(dds.GetWaveform(0), 8);
  // "1e3" reads back as 1000.0. The second channel's frequency is checked only as changed, in the
  // loop above.
  EXPECT_EQ(dds.GetFrequency(0), 1000.0);
  EXPECT_EQ(dds.GetAmplitude(0), 1.0);
  EXPECT_EQ(dds.GetOffset(0), 0.0);
  EXPECT_EQ(dds.GetOutput(1), 0);
  EXPECT_EQ(dds.GetWaveform(1), 1);
  EXPECT_EQ(dds.GetAmplitude(1), 2.5);
  EXPECT_EQ(dds.GetOffset(1), 0.5);
}

TEST(SystemInfo, ShortReplyKeepsTheFields) {
  auto p = MakeProduct();
  ASSERT_TRUE(brisolt::link::ApplySystemInfoReply(*p, "BW:200,HD:1,DDS:1,LA:1"));
  // A reply too short to hold a key/value, or an empty one, returns false and keeps the values
  // from the first reply.
  EXPECT_FALSE(brisolt::link::ApplySystemInfoReply(*p, "BW:"));
  EXPECT_FALSE(brisolt::link::ApplySystemInfoReply(*p, ""));
  EXPECT_EQ(p->m_nBandwidth.load(), 200);
  EXPECT_EQ(p->m_nHasLogicAnalyzer.load(), 1);
}

TEST(SystemInfo, GeneratorReplyEndingEarlyKeepsWhatArrived) {
  auto p = MakeProduct();
  auto& dds = *p->GetDDS();
  dds.SetAmplitude(0, 9.0);
  // Only three fields arrive for the one channel, so no channel counts as complete. The waveform
  // and frequency still apply, and the amplitude stays 9.0.
  EXPECT_EQ(brisolt::link::ApplyGeneratorReply(*p, "ON;NOIS;123;", 1), 0);
  EXPECT_EQ(dds.GetWaveform(0), 4);
  EXPECT_EQ(dds.GetFrequency(0), 123.0);
  EXPECT_EQ(dds.GetAmplitude(0), 9.0);
}

// A setup reply that does not come in time. The bench's reads time out after
// 400 ms. A late rest (it comes 600 ms after the first half) is dropped by
// the transport before the next command, and the readback asks again, up to
// three times; a rest that never comes leaves the session out of step, and
// the readback stops asking. Only a reply that came counts as read.
TEST(SetupReadback, ALateReplyIsAskedForAgainWithinItsBounds) {
  struct LateCase {
    const char* name;
    int host;
    int lateReplies;  // how many replies come late (the rest after the time-out)
    bool restNever;   // the first reply's rest never comes
    size_t asks;
    bool whole;
  };
  const LateCase cases[] = {
      {"the first reply late", 20, 1, false, 2, true},
      {"every reply late", 21, 99, false, 3, false},
      {"the rest never comes", 22, 0, true, 1, false},
  };
  for (const LateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b(c.host);
    b.setup->Apply("CHANnel1:SCALe 1.000e-01V");  // the instrument is at 100 mV/div
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto setup = b.setup;
    // The handler counts its calls across the retries. When restNever is set, the first call sends
    // half the reply and never the rest. A late reply comes in chunks of half the reply plus one
    // byte, 600 ms apart, so its second chunk arrives after the 400 ms time-out.
    b.fake.On("SETUp:ALL?", [setup, calls, c](const std::string&) {
      const std::string reply = setup->SetupReply();
      brisolt::fake::FakeReply r;
      const int call = (*calls)++;
      if (c.restNever && call == 0) {
        r.bytes = reply.substr(0, reply.size() / 2);
      } else {
        r.bytes = reply;
        if (call < c.lateReplies) {
          r.chunkSize = reply.size() / 2 + 1;
          r.chunkPauseMs = 600;
        }
      }
      return std::optional(r);
    });
    CChannel* ch1 = b.product->GetChannel(0);
    const int before = ch1->GetVoltIndex();
    b.product->ReadSetupAll();
    std::vector<std::string> setupAsks;
    for (const auto& q : b.Queries())
      if (q == "SETUp:ALL?") setupAsks.push_back(q);
    EXPECT_EQ(setupAsks.size(), c.asks);
    EXPECT_EQ(b.product->SetupReplyCame(), c.whole);
    if (c.whole) {
      // A whole reply sets CH1 to the 100 mV/div the fake was given through Apply.
      EXPECT_EQ(ch1->GetVoltIndex(), ch1->FindVoltIndex(100.0));
      EXPECT_EQ(b.Queries().back(), "DDS:SETUp:ALL?");  // the generator readback followed
    } else {
      EXPECT_EQ(ch1->GetVoltIndex(), before);
      EXPECT_EQ(b.Queries().back(), "SETUp:ALL?");  // no generator readback
    }
  }
}

// Setup replies that come but are not whole, at a connect against the fake
// instrument (127.0.101.10-19): the fields before the fault are applied, the
// rest keep their values, the connect goes on (connected, no generator
// readback), and the connect's waveform read gets its own reply, not what
// was left of the setup reply.
TEST(SetupReadback, AConnectAppliesAReplyThatCameAsFarAsItGoes) {
  using brisolt::fake::SetupReplyFault;
  struct Case {
    const char* name;
    int host;
    SetupReplyFault fault;
    int fields;   // the fault's count or index
    int applied;  // fields the model takes
  };
  // Four channel blocks come first, so this is the index just past the fifth general field.
  constexpr int kGeneral5 = 4 * brisolt::link::kSetupChannelFields + 5;
  const Case cases[] = {
      {"cut after general field 5", 10, SetupReplyFault::CutAfter, kGeneral5, kGeneral5},
      {"no semicolon", 11, SetupReplyFault::NoSemicolon, 0, 0},
      {"empty", 12, SetupReplyFault::Empty, 0, 0},
      // The read keeps the first 10240 bytes: the long field is cut.
      {"longer than the reply buffer", 13, SetupReplyFault::OverLong, FakeSetup::kAuxText, FakeSetup::kAuxText},
      {"one field short", 14, SetupReplyFault::OneFieldShort, 0, kSetupFieldCount - 1},
  };
  const auto fields = Sentinel();
  ASSERT_EQ(fields.size(), static_cast<size_t>(kSetupFieldCount));
  auto defaults = MakeProduct();
  std::vector<std::string> initial;
  for (const auto& f : fields) initial.push_back(f.get ? f.get(*defaults) : "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b("127.0.101." + std::to_string(c.host));
    brisolt::fake::FakeWaveforms waves(b.fake);
    // The fake's setup is loaded with the sentinel texts, so any field that was applied differs
    // from the defaults.
    for (size_t i = 0; i < fields.size(); ++i) b.setup->SetField(static_cast<int>(i), fields[i].text);
    b.setup->SetSetupReplyFault(c.fault, c.fields);
    b.fake.ClearRecord();
    b.frames.link.Take();

    EXPECT_EQ(b.product->Connect(), 1);
    for (size_t i = 0; i < fields.size(); ++i) {
      if (!fields[i].get) continue;
      // Fields before c.applied must hold their sentinel values. The rest must match a fresh
      // product.
      const std::string want = static_cast<int>(i) < c.applied ? fields[i].expect : initial[i];
      ASSERT_EQ(fields[i].get(*b.product), want) << "field " << i + 1;
    }
    // The setup once, then only the waveform read's packets: no generator
    // readback.
    const std::vector<std::string> queries = b.Queries();
    ASSERT_GE(queries.size(), 3u);
    // One "SETUp:ALL?" after "*IDN?": the faulty reply is not asked for again. Every later query
    // is a waveform-data read.
    EXPECT_EQ(std::vector<std::string>(queries.begin(), queries.begin() + 2),
              (std::vector<std::string>{"*IDN?", "SETUp:ALL?"}));
    for (size_t i = 2; i < queries.size(); ++i) EXPECT_EQ(queries[i], "PRIVate:WAVeform:DATA:DISP?") << i;
    // The wParam of the last NewWaveformData message sent to Data must be 0xF. A
    // DeviceNotConnected message, or a lost link, fails the case.
    uint64_t mask = 0;
    bool notConnected = false;
    for (const auto& e : b.frames.link.Take()) {
      if (e.target == scope::RecordingFrameLink::Target::Data &&
          e.msg.id == scope::ToUint(scope::ScopeMessageId::NewWaveformData))
        mask = e.msg.wParam;
      notConnected = notConnected || e.msg.id == scope::ToUint(scope::ScopeMessageId::DeviceNotConnected);
    }
    EXPECT_EQ(mask, 0xFu) << "the waveform read did not get its own reply";
    EXPECT_FALSE(notConnected);
    EXPECT_FALSE(b.product->GetDevice()->LinkLost());
  }
}

// A setup reply that never comes: not connected, and the frame is told that
// the instrument answered but sent no setup. (The reply the transport still
// owes never comes either, so the session is out of step and not asked
// again; a late reply is, ALateReplyIsAskedForAgainWithinItsBounds.)
TEST(SetupReadback, AConnectWithoutASetupReplySaysSo) {
  // The Silent fault gives no setup reply: Connect returns 0 and sends only "*IDN?" and one
  // "SETUp:ALL?".
  Bench b("127.0.101.20");
  b.setup->SetSetupReplyFault(brisolt::fake::SetupReplyFault::Silent);
  b.fake.ClearRecord();
  b.frames.link.Take();
  EXPECT_EQ(b.product->Connect(), 0);
  EXPECT_EQ(b.Queries(), (std::vector<std::string>{"*IDN?", "SETUp:ALL?"}));
  std::vector<std::string> said;
  // Only DeviceNotConnected messages sent to the frame are collected, with "(none)" when there is
  // no string payload.
  for (const auto& e : b.frames.link.Take())
    if (e.target == scope::RecordingFrameLink::Target::FrameSent &&
        e.msg.id == scope::ToUint(scope::ScopeMessageId::DeviceNotConnected))
      said.push_back(e.msg.PayloadAs<std::string>() ? *e.msg.PayloadAs<std::string>() : "(none)");
  EXPECT_EQ(said, std::vector<std::string>{brisolt::link::kSetupNotSentEnglish});
}

// The words are the chosen language's (key kSetupNotSentText); a language
// without them gives the built-in English text.
TEST(SetupReadback, TheWordsForAMissingSetupAreTheChosenLanguages) {
  // The first language carries entry 10151, and its text is what is said. The second carries only
  // 10096, so the built-in English text is said.
  const struct {
    testsupport::MainLanguage::Entries entries;
    const char* shown;
  } cases[] = {
      {{{"10151", "Das Ger\xC3\xA4t hat keine Einstellungen gesendet."}},
       "Das Ger\xC3\xA4t hat keine Einstellungen gesendet."},
      {{{"10096", "Nicht verbunden!"}}, brisolt::link::kSetupNotSentEnglish},
  };
  int host = 21;
  for (const auto& c : cases) {
    Bench b("127.0.101." + std::to_string(host++));
    b.setup->SetSetupReplyFault(brisolt::fake::SetupReplyFault::Silent);
    b.frames.link.Take();
    // The language is installed after the Bench and before Connect, so the message text is chosen
    // from it.
    testsupport::MainLanguage language(c.entries, BRISOLT_DEFAULT_LUG);
    ASSERT_TRUE(language.Ok());
    EXPECT_EQ(b.product->Connect(), 0);
    std::vector<std::string> said;
    for (const auto& e : b.frames.link.Take())
      if (e.msg.id == scope::ToUint(scope::ScopeMessageId::DeviceNotConnected))
        said.push_back(e.msg.PayloadAs<std::string>() ? *e.msg.PayloadAs<std::string>() : "(none)");
    EXPECT_EQ(said, std::vector<std::string>{c.shown});
  }
}

}  // namespace
