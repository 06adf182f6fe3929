// The trigger-level markers stand where the instrument's levels are: after a
// channel's position, volts/div or probe changes, by any path (drag, double
// click, request, setup readback), every mode's marker on that channel is at
// the screen y of the level's millivolts on the channel's new scale.
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <common/screen/screen.h>
#include <scope/engine/device_threads.h>
#include <scope/instrument/product_klx300.h>
#include <scope/instrument/setup_readback.h>
#include <scope/messages/frame_link.h>
#include <scope/model/core/channel.h>
#include <scope/model/trigger/trigger.h>

namespace {

using scope::ScopeMessageId;
using scope::ToUint;

constexpr int kCh = 1;  // CH2, the source of every mode here
constexpr int kVolt1V = 10;
constexpr int kProbeX10 = 1;

// Half away from zero, as every screen coordinate is rounded.
long long RoundAway(double v) { return static_cast<long long>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

struct Bench {
  scope::RecordingFrameLink frame;
  std::unique_ptr<CProductKLX300> product = CProductKLX300::Create();
  Bench() {
    scope::SetAppFrameLink(&frame);
    product->Layout(RECT{0, 0, 540, 440});
  }
  ~Bench() { scope::SetAppFrameLink(nullptr); }
  void Data(ScopeMessageId id, uint64_t w, int64_t l) {
    brisolt::link::HandleDataMessage(*product, frame, plat::Message(ToUint(id), w, l));
  }
  void Comm(ScopeMessageId id, uint64_t w, int64_t l) { product->DispatchUserMessage(plat::Message(ToUint(id), w, l)); }
  // CH1 as the default setup has it, then CH2 with a probe factor and a
  // scale in tenths of volts per division with the probe; the reply ends
  // there, or after CH2's position and invert when a position is given.
  void Readback(const char* probe, const char* scale, const char* position = nullptr) {
    std::string reply = "ON;DC;OFF;1;5.0e+00;75;OFF;ON;DC;OFF;" + std::string(probe) + ";" + scale + ";";
    if (position != nullptr) reply += std::string(position) + ";OFF;";
    brisolt::link::ApplySetupReply(*product, reply);
  }
};

// The elements of a mode's levels on CH2: the channel, both levels, or the
// clock line (whose source CH2 is made).
std::vector<int> ElementsOnCh2(const CTriggerMode& m) {
  switch (m.GetLevelLayout()) {
    case TriggerLevelLayout::Single:
      return {kCh};
    case TriggerLevelLayout::TwoLevel:
      return {2 * kCh, 2 * kCh + 1};
    case TriggerLevelLayout::TwoLine:
      return {2 * kCh};
  }
  return {};
}

int ScreenLevelOf(const CTriggerMode& m, int element) {
  if (auto* s = dynamic_cast<const CTriggerModeSingleLevel*>(&m)) return s->GetScreenLevel(element);
  if (auto* t = dynamic_cast<const CTriggerModeTwoLevel*>(&m)) return t->GetScreenLevel(element / 2, element % 2);
  if (auto* l = dynamic_cast<const CTriggerModeTwoLine*>(&m)) return l->GetScreenLevel(element / 2, element % 2);
  return 0;
}

// A change of CH2 (from position 25, 500 mV/div, probe x1) and the
// position, volts/div index and probe index it leaves.
struct Change {
  const char* name;
  std::function<void(Bench&)> apply;
  int position;
  int voltIndex;
  int probe;
};

const std::vector<Change>& Changes() {
  static const std::vector<Change> changes = {
      {"drag", [](Bench& b) { b.Data(ScopeMessageId::MoveChannelOffset, kCh, -40); }, -40, 9, 0},
      {"drag released", [](Bench& b) { b.Data(ScopeMessageId::SetChannelOffset, kCh, 60); }, 60, 9, 0},
      {"double click", [](Bench& b) { b.Data(ScopeMessageId::SetChannelOffset, kCh, 0); }, 0, 9, 0},
      {"volts/div request", [](Bench& b) { b.Comm(ScopeMessageId::SetVoltDiv, kCh, kVolt1V); }, 25, kVolt1V, 0},
      {"probe request", [](Bench& b) { b.Comm(ScopeMessageId::SetProbe, kCh, kProbeX10); }, 25, 9, kProbeX10},
      {"volts/div then probe then back",
       [](Bench& b) {
         b.Comm(ScopeMessageId::SetVoltDiv, kCh, kVolt1V);
         b.Comm(ScopeMessageId::SetProbe, kCh, kProbeX10);
         b.Comm(ScopeMessageId::SetProbe, kCh, 0);
         b.Comm(ScopeMessageId::SetVoltDiv, kCh, 9);
       },
       25, 9, 0},
      {"readback volts/div", [](Bench& b) { b.Readback("1", "1.0e+01"); }, 25, kVolt1V, 0},
      {"readback probe", [](Bench& b) { b.Readback("10", "5.0e+01"); }, 25, 9, kProbeX10},
      {"readback probe and position", [](Bench& b) { b.Readback("10", "5.0e+01", "-5"); }, -5, 9, kProbeX10},
      {"readback position", [](Bench& b) { b.Readback("1", "5.0e+00", "-70"); }, -70, 9, 0},
  };
  return changes;
}

// Mode x change: the marker of every level on CH2 is at the y of the level's
// millivolts placed by CH2's current volts/div, probe and position; the
// millivolts are what they were (the instrument keeps its levels in volts);
// a release where the marker stands sets the level it shows.
TEST(TriggerFollow, MarkersStandAtTheLevelsAfterEveryChannelChange) {
  for (const Change& change : Changes()) {
    for (int mode = 0; mode < CTrigger::kModeCount; ++mode) {
      SCOPED_TRACE(std::string(change.name) + ", mode " + std::to_string(mode));
      Bench b;
      CProductKLX300& p = *b.product;
      CTriggerMode* m = p.GetTrigger()->GetMode(mode);
      ASSERT_NE(m, nullptr);
      p.GetTrigger()->SetCurrentMode(mode);
      ASSERT_TRUE(p.SetTriggerValue(mode, TriggerField::Source, kCh));
      // CH2 at 500 mV/div: levels that land between 1/25 divisions once the
      // scale is 1 V/div or 5 V/div.
      const std::vector<int> elements = ElementsOnCh2(*m);
      const double levels[] = {500.0, -250.0};
      for (size_t k = 0; k < elements.size(); ++k) p.SetTriggerLevelValue(mode, elements[k], levels[k]);
      // CH1 carries a level of its own (element and marker slot 0) that no
      // CH2 change may move.
      if (m->GetLevelLayout() != TriggerLevelLayout::TwoLine) p.SetTriggerLevelValue(mode, 0, 300.0);
      const POINT ch1Before = m->GetMarkerPoint(0);
      std::vector<double> mv;
      for (int e : elements) mv.push_back(m->GetElementMillivolts(e));
      b.frame.Take();

      change.apply(b);

      const CChannel* ch = p.GetChannel(kCh);
      ASSERT_EQ(ch->GetPosition(), change.position);
      ASSERT_EQ(ch->GetVoltIndex(), change.voltIndex);
      ASSERT_EQ(ch->GetProbe(), change.probe);
      const double scale = ch->GetVoltsPerDiv(ch->GetVoltIndex());
      ASSERT_GT(scale, 0.0);
      const RECT g = p.GetScreen()->GetGridRect();
      for (size_t k = 0; k < elements.size(); ++k) {
        const int e = elements[k];
        SCOPED_TRACE("element " + std::to_string(e));
        EXPECT_DOUBLE_EQ(m->GetElementMillivolts(e), mv[k]);
        const long long level = RoundAway(mv[k] * 25.0 / scale);
        EXPECT_EQ(ScreenLevelOf(*m, e), level);
        const long long y =
            g.top + RoundAway(static_cast<double>((100 - ch->GetPosition() - level) * (g.bottom - g.top)) / 200.0);
        EXPECT_EQ(m->GetMarkerPoint(e).y, y);
        EXPECT_EQ(m->GetMarkerPoint(e).x, g.right + 11);
      }
      if (m->GetLevelLayout() != TriggerLevelLayout::TwoLine) {
        EXPECT_EQ(m->GetMarkerPoint(0).y, ch1Before.y);
      }

      // Grabbing the marker where it is drawn and letting go sets the level
      // it stands for, not one some divisions away.
      const POINT at = m->GetMarkerPoint(elements[0]);
      ASSERT_TRUE(m->HitTest(at));
      m->OnDrag(at, true);
      const auto posted = b.frame.Take();
      ASSERT_FALSE(posted.empty());
      const auto& last = posted.back().msg;
      EXPECT_EQ(last.id, ToUint(m->GetLevelPair().set));
      EXPECT_EQ(last.wParam, static_cast<uint64_t>(elements[0]));
      EXPECT_EQ(last.lParam, ScreenLevelOf(*m, elements[0]));
    }
  }
}

// A scale change and back leaves the level as it was: the millivolts are not
// rounded to the coarser scale on the way.
TEST(TriggerFollow, ScaleThereAndBackKeepsTheLevel) {
  Bench b;
  CProductKLX300& p = *b.product;
  p.GetTrigger()->SetCurrentMode(CTrigger::kPulse);
  ASSERT_TRUE(p.SetTriggerValue(CTrigger::kPulse, TriggerField::Source, kCh));
  p.SetTriggerLevelValue(CTrigger::kPulse, kCh, 500.0);
  const CTriggerMode* m = p.GetTrigger()->GetMode(CTrigger::kPulse);
  const POINT before = m->GetMarkerPoint(kCh);
  b.Comm(ScopeMessageId::SetVoltDiv, kCh, kVolt1V);  // 12.5 units: drawn at 13
  EXPECT_EQ(ScreenLevelOf(*m, kCh), 13);
  b.Comm(ScopeMessageId::SetVoltDiv, kCh, 9);
  EXPECT_EQ(ScreenLevelOf(*m, kCh), 25);
  EXPECT_DOUBLE_EQ(m->GetElementMillivolts(kCh), 500.0);
  EXPECT_EQ(m->GetMarkerPoint(kCh).y, before.y);
}

// SPI and IIC keep one screen level per line: a scale change on the line's
// own channel moves the line on every channel; one on another channel moves
// nothing but that channel's millivolts.
TEST(TriggerFollow, TwoLineLevelFollowsOnlyItsOwnChannel) {
  for (int mode : {int{CTrigger::kSPI}, int{CTrigger::kIIC}}) {
    SCOPED_TRACE(mode);
    Bench b;
    CProductKLX300& p = *b.product;
    auto* m = p.GetTrigger()->ModeAs<CTriggerModeTwoLine>(mode);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(p.SetTriggerValue(mode, TriggerField::Source, kCh));  // SCL on CH2, active
    p.SetTriggerLevelValue(mode, 2 * kCh, 500.0);                     // 25 units
    ASSERT_EQ(m->GetScreenLevel(0, 0), 25);
    b.Comm(ScopeMessageId::SetVoltDiv, 0, kVolt1V);  // CH1: not the line's channel
    EXPECT_EQ(m->GetScreenLevel(kCh, 0), 25);
    EXPECT_EQ(m->GetScreenLevel(0, 0), 25);
    EXPECT_DOUBLE_EQ(m->GetLevel(0, 0), 25 * 1000.0 * 0.04);
    b.Comm(ScopeMessageId::SetProbe, kCh, kProbeX10);  // CH2: 5 V/div, 2.5 units
    for (int c = 0; c < CTriggerMode::kAnalogChannels; ++c) EXPECT_EQ(m->GetScreenLevel(c, 0), 3) << c;
    EXPECT_DOUBLE_EQ(m->GetLevel(kCh, 0), 500.0);
    EXPECT_DOUBLE_EQ(m->GetLevel(0, 0), 3 * 1000.0 * 0.04);
  }
}

}  // namespace
