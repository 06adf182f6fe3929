// The data thread's handling of each request: the model effect, whether the
// view is redrawn, and what is forwarded, in order.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <scope/engine/device_threads.h>
#include <scope/instrument/math_calculate.h>
#include <scope/instrument/measure.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/data_dso.h>
#include <scope/model/core/display_type.h>
#include <scope/model/core/horizontal.h>
#include <scope/model/trigger/trigger.h>

#include "engine_fixture.h"

using namespace engine_test;
using brisolt::link::HandleDataMessage;
using scope::ScopeMessageId;
using scope::ToUint;

namespace {

// Fixture that drives HandleDataMessage directly on the test thread, with a fresh ProbeProduct
// logging into the shared EventLog. TearDown puts the display type back to vectors because the
// display type is read and set through free functions rather than through the product. Without the
// reset, the "display dots" row would leave dots set for every later test.
class DataThread : public ::testing::Test {
 protected:
  void SetUp() override { product = ProbeProduct::Make(log); }
  void TearDown() override { SetDisplayType(kDisplayVectors); }

  // Returns HandleDataMessage's result, which every test here reads as "the view must be redrawn".
  // The message is moved in, so any heap payload it owns is handed over with it.
  bool Handle(plat::Message m) { return HandleDataMessage(*product, frame, std::move(m)); }
  // Builds a message whose lParam is a plain integer with no payload. Handlers that expect a heap
  // payload refuse messages made this way.
  bool Handle(ScopeMessageId id, uint64_t w, int64_t l) { return Handle(plat::Message(ToUint(id), w, l)); }

  EventLog log;
  LoggingFrame frame{log};
  std::unique_ptr<ProbeProduct> product;
};

// One request in the table. make is a function, so each row builds its own message when it runs,
// and a payload-owning message can be moved into Handle. forwards lists the expected log entries
// in order. check is optional; when it is null, only the return value and the forwards are
// compared.
struct Row {
  const char* name;
  std::function<plat::Message()> make;
  bool redraw;
  std::vector<std::string> forwards;
  std::function<bool(CProductKLX300&)> check;
};

// M puts a plain integer in lParam. MP wraps the value in a heap payload of type T through
// plat::MakePayload.
plat::Message M(ScopeMessageId id, uint64_t w, int64_t l) { return plat::Message(ToUint(id), w, l); }
template <class T>
plat::Message MP(ScopeMessageId id, uint64_t w, T v) {
  return plat::Message(ToUint(id), w, plat::MakePayload<T>(v));
}

TEST_F(DataThread, HandlersChangeTheModelRedrawAndForward) {
  using I = ScopeMessageId;
  // Rows worth noting. Channel 9 still redraws but forwards nothing. A delay sent as a plain
  // integer instead of an int64 payload is refused: no redraw, and the position stays 0. FFT
  // window 7 falls back to 0, and span 1000 falls back to kDefaultSpanIndex. The FFT units and
  // measure-all rows answer the window named by lParam (77 and 55). Identifier 1400 and a
  // communication-thread request both return false.
  const std::vector<Row> rows = {
      {"move channel",
       [] { return M(I::MoveChannelOffset, 0, 40); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetChannel(0)->GetPosition() == 40; }},
      {"set channel",
       [] { return M(I::SetChannelOffset, 1, -20); },
       true,
       {"comm:1130(1,-20)"},
       [](CProductKLX300& p) { return p.GetChannel(1)->GetPosition() == -20; }},
      {"set channel 9", [] { return M(I::SetChannelOffset, 9, 5); }, true, {}, nullptr},
      {"timebase", [] { return M(I::SetTimebase, 0, 3); }, true, {}, nullptr},
      {"delay",
       [] { return MP<int64_t>(I::SetDelayTime, 0, 123456); },
       true,
       {"comm:1270(0,0)"},
       [](CProductKLX300& p) { return p.GetHorizontal()->GetPosition() == 123456; }},
      {"delay without block",
       [] { return M(I::SetDelayTime, 0, 5); },
       false,
       {},
       [](CProductKLX300& p) { return p.GetHorizontal()->GetPosition() == 0; }},
      {"lever",
       [] { return MP<int64_t>(I::MoveHorizontalLever, 0, -999); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetHorizontal()->GetPosition() == -999; }},
      {"display dots",
       [] { return M(I::SetDisplayType, 0, 0); },
       true,
       {"comm:1279(0,0)"},
       [](CProductKLX300&) { return GetDisplayType() == kDisplayDots; }},
      {"cursor", [] { return M(I::UpdateCursor, 0, 0); }, true, {}, nullptr},
      {"export",
       [] { return M(I::RequestExport, 1, 0); },
       false,
       {},
       [](CProductKLX300& p) { return p.m_nExportState.load() == ExportState::Requested; }},
      {"export with its path",
       [] { return MP<std::string>(I::RequestExport, 1, "/tmp/w.txt"); },
       false,
       {},
       [](CProductKLX300& p) {
         // Both conditions must hold: the export state moves to Requested, and the path is taken
         // from the string payload.
         return p.m_nExportState.load() == ExportState::Requested && p.GetExportPath() == "/tmp/w.txt";
       }},
      {"clear", [] { return M(I::ClearWaveforms, 0, 0); }, true, {}, nullptr},
      {"redraw", [] { return M(I::RedrawView, 0, 0); }, true, {}, nullptr},
      {"math operator",
       [] { return M(I::SetMathOperator, 2, 0); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetMath()->GetOperator() == 2; }},
      {"math source 2",
       [] { return M(I::SetMathSource, 1, 3); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetMath()->GetSource2() == 3; }},
      {"math source number 2 is not the FFT source",
       [] { return M(I::SetMathSource, 2, 3); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetMath()->GetFFTSource() == 0; }},
      {"math offset",
       [] { return M(I::SetMathOffset, 0, -60); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetMath()->GetOffset() == -60; }},
      {"fft source",
       [] { return M(I::SetFFTSource, 2, 0); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetMath()->GetFFTSource() == 2; }},
      {"fft window",
       [] { return M(I::SetFFTWindow, 3, 0); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetMath()->GetFFTWindow() == 3; }},
      {"fft window 7",
       [] { return M(I::SetFFTWindow, 7, 0); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetMath()->GetFFTWindow() == 0; }},
      {"fft units answer the panel",
       [] { return M(I::SetFFTUnits, 1, 77); },
       true,
       {"window77:1317(0,0)"},
       [](CProductKLX300& p) { return p.GetMath()->GetFFTUnits() == 1; }},
      {"fft span",
       [] { return M(I::SetFFTSpan, 3, 0); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetMath()->GetSpanIndex() == 3; }},
      {"fft span beyond the table",
       [] { return M(I::SetFFTSpan, 1000, 0); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetMath()->GetSpanIndex() == CMathCalculate::kDefaultSpanIndex; }},
      {"fft centre",
       [] { return MP<int64_t>(I::SetFFTCenter, 0, 5000000); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetMath()->GetCentre() == 5000000; }},
      {"fft auto setup without FFT",
       [] { return M(I::FFTAutoSetup, 0, 0); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetMath()->GetSpanIndex() == CMathCalculate::kDefaultSpanIndex; }},
      {"measure source",
       [] { return M(I::SetMeasureSource, 2, 0); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetMeasure()->GetSource() == 2; }},
      {"measure item",
       [] { return M(I::SetMeasureItem, 5, 5); },
       true,
       {},
       [](CProductKLX300& p) { return p.GetMeasure()->GetItemState(0, 5) == 5; }},
      {"measure all answers the panel",
       [] { return M(I::SetMeasureAll, 1, 55); },
       true,
       {"window55:1323(0,0)"},
       [](CProductKLX300& p) { return p.GetMeasure()->GetDisplayList().size() == 20; }},
      {"unknown", [] { return M(static_cast<ScopeMessageId>(1400), 0, 0); }, false, {}, nullptr},
      {"a communication request", [] { return M(I::SetVoltDiv, 0, 3); }, false, {}, nullptr},
  };
  // Each row runs on a brand-new product, so one row's model changes cannot satisfy or spoil a
  // later row's check. The swapped-out product is destroyed when fresh leaves scope at the end of
  // the iteration.
  for (const Row& r : rows) {
    auto fresh = ProbeProduct::Make(log);
    product.swap(fresh);
    // Drops the events logged while the product was built, so the next comparison sees only what
    // this one message produced.
    log.Take();
    // The row name is streamed into every expectation so that a failure identifies its row.
    EXPECT_EQ(Handle(r.make()), r.redraw) << r.name;
    EXPECT_EQ(log.Take(), r.forwards) << r.name;
    if (r.check) {
      EXPECT_TRUE(r.check(*product)) << r.name;
    }
  }
}

// A delay carrying an int64 payload is passed on as exactly one posted message. That message
// carries the same value, so 42 in gives 42 out.
TEST_F(DataThread, DelayBlockPassesOnToTheCommunicationThread) {
  Handle(MP<int64_t>(ScopeMessageId::SetDelayTime, 0, 42));
  auto posted = frame.TakeMessages();
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_NE(posted[0].PayloadAs<int64_t>(), nullptr);
  if (const auto* v = posted[0].PayloadAs<int64_t>()) {
    EXPECT_EQ(*v, 42);
  }
}

// The set marks only bit 0 in its mask but holds records at slots 0 and 5. With wParam 1, only
// slot 0 is installed on channel 0, and the call reports a redraw. The next calls show that a set
// installing nothing, an int64 payload, or no payload at all each return false.
TEST_F(DataThread, WaveformSetRedrawsOnlyWhenARecordWasInstalled) {
  auto set = std::make_unique<WaveformSet>();
  set->mask = 1;
  // Builds a record of 4000 samples, each of value 10, against the product's horizontal settings.
  // The assertion below makes sure creation succeeded before the set is handed over.
  set->records[0] = CDataDSO::Create(product->GetHorizontal(), 2, std::vector<int16_t>(4000, 10), 4000, 1e6, 500.0, 0,
                                     CDataDSO::Snapshot{}, 1.0, 0);
  set->records[5] = CDataDSO::Create(product->GetHorizontal(), 2, std::vector<int16_t>(4000, 1), 4000, 1e6, 500.0, 0,
                                     CDataDSO::Snapshot{}, 1.0, 0);
  ASSERT_NE(set->records[0], nullptr);
  EXPECT_TRUE(Handle(plat::Message(ToUint(ScopeMessageId::NewWaveformData), 1, std::move(set))));
  EXPECT_NE(product->GetChannel(0)->GetSampleRecord(), nullptr);
  EXPECT_EQ(product->GetChannel(5)->GetSampleRecord(), nullptr);  // not in the mask: freed

  auto none = std::make_unique<WaveformSet>();
  none->records[1] = CDataDSO::Create(product->GetHorizontal(), 2, std::vector<int16_t>(100, 0), 100, 1e6, 500.0, 0,
                                      CDataDSO::Snapshot{}, 1.0, 0);
  // The mask is never set on this set and wParam is 0, so the record at slot 1 is not installed
  // and no redraw is asked for.
  EXPECT_FALSE(Handle(plat::Message(ToUint(ScopeMessageId::NewWaveformData), 0, std::move(none))));
  // A set of another type, or none, is refused without a redraw.
  EXPECT_FALSE(Handle(MP<int64_t>(ScopeMessageId::NewWaveformData, 1, 5)));
  EXPECT_FALSE(Handle(ScopeMessageId::NewWaveformData, 1, 0));
}

// Every level pair: a move applies the level and forwards nothing; a set
// forwards the element's millivolts with the same element.
TEST_F(DataThread, LevelPairsApplyAndForwardTheMillivolts) {
  // For each pair, the move and the set use element 1 on a fresh product. The move must log
  // nothing. Its millivolts are kept so the test can show that the later set posted its own level
  // and not the moved one.
  for (const scope::LevelPair& pair : scope::kLevelPairs) {
    auto fresh = ProbeProduct::Make(log);
    product.swap(fresh);
    CTriggerMode* mode = product->GetTrigger()->GetMode(pair.mode);
    ASSERT_NE(mode, nullptr);
    log.Take();
    // Clears posts left from earlier iterations so that the size check below counts only the set's
    // post.
    frame.TakeMessages();
    // Move with lParam 25, then set with lParam 50. Both calls must report a redraw.
    EXPECT_TRUE(Handle(M(pair.move, 1, 25))) << pair.mode;
    EXPECT_TRUE(log.Take().empty()) << pair.mode;
    const double moved = mode->GetElementMillivolts(1);

    EXPECT_TRUE(Handle(pair.set, 1, 50)) << pair.mode;
    auto posted = frame.TakeMessages();
    ASSERT_EQ(posted.size(), 1u) << pair.mode;
    // The forward keeps the set's own identifier and element, and carries the level as a double
    // payload read back from the mode after the set.
    EXPECT_EQ(posted[0].id, ToUint(pair.set));
    EXPECT_EQ(posted[0].wParam, 1u);
    ASSERT_NE(posted[0].PayloadAs<double>(), nullptr);
    if (const auto* v = posted[0].PayloadAs<double>()) {
      EXPECT_EQ(*v, mode->GetElementMillivolts(1)) << pair.mode;
    }
    if (const auto* v = posted[0].PayloadAs<double>()) {
      EXPECT_NE(*v, moved) << pair.mode;
    }  // the set level, not the moved one
  }
}

// An element the mode has no level for changes nothing, still redraws and
// is not forwarded.
TEST_F(DataThread, LevelForAnElementBeyondTheModeIsNotForwarded) {
  struct Case {
    ScopeMessageId id;
    uint64_t element;
  };
  // Edge and video are given element 4; slope and SPI are given element 8; a final edge case uses
  // an all-ones wParam. Each call returns true and posts nothing.
  for (const Case& c : {Case{ScopeMessageId::SetEdgeLevel, 4}, Case{ScopeMessageId::SetVideoLevel, 4},
                        Case{ScopeMessageId::SetSlopeLevel, 8}, Case{ScopeMessageId::SetBusSPILevel, 8},
                        Case{ScopeMessageId::SetEdgeLevel, ~0ull}}) {
    EXPECT_TRUE(Handle(c.id, c.element, 30)) << ToUint(c.id);
    EXPECT_TRUE(frame.TakeMessages().empty()) << ToUint(c.id);
  }
}

// Slope is a two-level mode. Element 5 lands on channel 2, level index 1, and level index 0 of
// that channel stays 0, which shows the element picks both a channel and one of its two levels.
TEST_F(DataThread, TwoLevelElementIsChannelAndLevel) {
  auto* slope = product->GetTrigger()->ModeAs<CTriggerModeTwoLevel>(CTrigger::kSlope);
  Handle(ScopeMessageId::MoveSlopeLevel, 5, -40);  // channel 2, lower level
  EXPECT_EQ(slope->GetScreenLevel(2, 1), -40);
  EXPECT_EQ(slope->GetScreenLevel(2, 0), 0);
}

}  // namespace
