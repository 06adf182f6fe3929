/*
 * Checks the scope message identifiers and the frame link that posts them to the comm thread, data
 * thread or a window. Counted payloads change the shared g_live counter, so a test can prove that
 * a dropped post destroyed its payload. Posting goes through the global link installed by
 * SetAppFrameLink. Tests that install a local RecordingFrameLink must reset the link to nullptr
 * before the frame goes out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>

#include "scope/messages/frame_link.h"
#include "scope/messages/message_ids.h"

namespace {

using scope::ScopeMessageId;

// Live Counted instances. Every test that drops a Counted payload expects this to return to 0.
std::atomic<int> g_live{0};
struct Counted : plat::MessagePayload {
  Counted() { ++g_live; }
  ~Counted() override { --g_live; }
};

TEST(ScopeMessageIds, LevelPairsAreAdjacentAndInsideTheirModesRange) {
  // Every mode's move identifier directly precedes its set identifier, and the
  // pairs climb with the mode index.
  std::uint32_t last = 0;
  // There are fourteen pairs, modes 0 through 13. Mode 0 starts at 1145/1146 and mode 13 ends at
  // 1264, as the lookup cases below confirm.
  for (int i = 0; i < 14; ++i) {
    const auto& p = scope::kLevelPairs[i];
    EXPECT_EQ(p.mode, i);
    EXPECT_EQ(scope::ToUint(p.set), scope::ToUint(p.move) + 1);
    EXPECT_GT(scope::ToUint(p.move), last);
    EXPECT_GE(scope::ToUint(p.move), 1145u);
    EXPECT_LE(scope::ToUint(p.set), 1264u);
    last = scope::ToUint(p.set);
  }
}

// Identifiers just outside the pairs (1143, 1265) and 0 must return nullptr. In those cases the
// out flag is not checked.
TEST(ScopeMessageIds, FindLevelPair) {
  struct Case {
    std::uint32_t id;
    int mode;
    bool isSet;
  } cases[] = {{1145, 0, false}, {1146, 0, true},   {1183, 5, true},   {1182, 5, false}, {1252, 12, false},
               {1264, 13, true}, {1143, -1, false}, {1265, -1, false}, {0, -1, false}};
  for (const auto& c : cases) {
    // The flag is seeded with the opposite of the expected value, so the check below proves that
    // FindLevelPair wrote it.
    bool isSet = !c.isSet;
    const auto* p = scope::FindLevelPair(c.id, &isSet);
    if (c.mode < 0) {
      EXPECT_EQ(p, nullptr) << c.id;
    } else {
      ASSERT_NE(p, nullptr) << c.id;
      EXPECT_EQ(p->mode, c.mode) << c.id;
      EXPECT_EQ(isSet, c.isSet) << c.id;
    }
  }
}

TEST(ScopeMessageIds, AllInThePrivateRange) {
  for (auto id : {ScopeMessageId::SetChannelEnable, ScopeMessageId::SetMeasureAll, ScopeMessageId::DeviceNotConnected})
    EXPECT_TRUE(scope::ToUint(id) >= scope::kFirstScopeMessage && scope::ToUint(id) <= scope::kLastScopeMessage);
  // The private range spans kWmUser+102 through kWmUser+299.
  EXPECT_EQ(scope::kFirstScopeMessage, scope::kWmUser + 102);
  EXPECT_EQ(scope::kLastScopeMessage, scope::kWmUser + 299);
}

TEST(FrameLink, PostsWithoutAFrameAreDroppedAndFreed) {
  // With no link bound, every post returns false. The Counted payloads handed over must still be
  // destroyed, which the g_live check confirms.
  scope::SetAppFrameLink(nullptr);
  EXPECT_FALSE(scope::PostToCommThread(ScopeMessageId::SetDDSFrequency, 0, std::make_unique<Counted>()));
  EXPECT_FALSE(scope::PostToDataThread(ScopeMessageId::SetDelayTime, 0, std::make_unique<Counted>()));
  EXPECT_FALSE(scope::PostToDataThread(ScopeMessageId::RedrawView, 0, 0));
  EXPECT_EQ(g_live, 0);
}

TEST(FrameLink, PostsReachTheBoundFrameAndAStoppedThreadDropsThem) {
  // SetVoltDiv with wParam 2 and lParam 7 arrives as identifier 1127. Clearing dataRunning makes
  // the third post fail and free its payload, so only two posts are recorded.
  scope::RecordingFrameLink frame;
  scope::SetAppFrameLink(&frame);
  EXPECT_TRUE(scope::PostToCommThread(ScopeMessageId::SetVoltDiv, 2, 7));
  EXPECT_TRUE(scope::PostToDataThread(ScopeMessageId::SetDelayTime, 0, plat::MakePayload<std::int64_t>(-5)));
  frame.dataRunning = false;
  EXPECT_FALSE(scope::PostToDataThread(ScopeMessageId::SetFFTCenter, 0, std::make_unique<Counted>()));
  EXPECT_EQ(g_live, 0);

  auto got = frame.Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].target, scope::RecordingFrameLink::Target::Comm);
  EXPECT_EQ(got[0].msg.id, 1127u);
  EXPECT_EQ(got[0].msg.wParam, 2u);
  EXPECT_EQ(got[0].msg.lParam, 7);
  EXPECT_EQ(got[1].target, scope::RecordingFrameLink::Target::Data);
  ASSERT_NE(got[1].msg.PayloadAs<std::int64_t>(), nullptr);
  if (const auto* v = got[1].msg.PayloadAs<std::int64_t>()) {
    EXPECT_EQ(*v, -5);
  }
  // The link must be cleared because frame is local; otherwise later posts would reach a destroyed
  // object.
  scope::SetAppFrameLink(nullptr);
}

TEST(FrameLink, WindowPostsNeedAWindow) {
  scope::RecordingFrameLink frame;
  plat::Message m(scope::ToUint(ScopeMessageId::SetFFTUnits), 0, std::make_unique<Counted>());
  // Window 0 is refused, and the moved-in payload is freed rather than kept; a nonzero window such
  // as 42 is recorded in the window field.
  EXPECT_FALSE(frame.PostToWindow(0, std::move(m)));
  EXPECT_EQ(g_live, 0);
  EXPECT_TRUE(frame.PostToWindow(42, plat::Message(scope::ToUint(ScopeMessageId::SetFFTUnits), 0, 0)));
  auto got = frame.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].window, 42u);
}

}  // namespace
