/*
 * Checks the table in testsupport that gives, for each scope message identifier and receiving
 * target, the allowed senders, the lParam kind and whether the post is synchronous. The tests look
 * at the table from several sides: range and uniqueness of its rows, how level move/set pairs are
 * routed, the lParam kind expected for chosen identifier/target pairs, and how PayloadMatches
 * judges whole messages against those rows. FindMessageUse is the lookup that all but the first
 * test rely on; it returns nullptr when a target has no row for an identifier.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "testsupport/message_table.h"

namespace {

using scope::LParamKind;
using scope::MessageTarget;
using scope::ScopeMessageId;

// Walks every row from MessageUses. Each identifier must lie inside
// kFirstScopeMessage..kLastScopeMessage, each (identifier, target) pair may appear once, and each
// row needs a nonzero sender mask.
TEST(MessageTable, OneRowPerIdentifierAndTargetInsideTheRange) {
  std::set<std::pair<std::uint32_t, MessageTarget>> seen;
  for (const auto& u : scope::MessageUses()) {
    const std::uint32_t id = scope::ToUint(u.id);
    EXPECT_GE(id, scope::kFirstScopeMessage);
    EXPECT_LE(id, scope::kLastScopeMessage);
    // set::insert returns false in second when the pair was already seen, so a duplicate row fails
    // here and streams its identifier.
    EXPECT_TRUE(seen.insert({id, u.target}).second) << id;
    EXPECT_NE(u.senders, 0) << id;
    // The equality requires synchronous to be true for DeviceNotConnected rows and false for every
    // other identifier.
    EXPECT_EQ(u.synchronous, u.id == ScopeMessageId::DeviceNotConnected) << id;
  }
}

// For every level pair, both move and set reach the data thread as plain values, and only the user
// interface sends moves. The set identifier also reaches the comm thread as a heap double, and
// only the data thread sends it there.
TEST(MessageTable, LevelPairsGoToTheDataThreadAndTheSetOnToTheCommThread) {
  for (const auto& pair : scope::kLevelPairs) {
    const auto* move = scope::FindMessageUse(scope::ToUint(pair.move), MessageTarget::DataThread);
    const auto* set = scope::FindMessageUse(scope::ToUint(pair.set), MessageTarget::DataThread);
    const auto* forward = scope::FindMessageUse(scope::ToUint(pair.set), MessageTarget::CommThread);
    // ASSERT ends the test at the first missing row, so the dereferences below never see nullptr.
    ASSERT_NE(move, nullptr) << pair.mode;
    ASSERT_NE(set, nullptr) << pair.mode;
    ASSERT_NE(forward, nullptr) << pair.mode;
    EXPECT_EQ(move->lParam, LParamKind::Value);
    EXPECT_EQ(set->lParam, LParamKind::Value);
    EXPECT_EQ(move->senders, scope::kFromUserInterface);
    EXPECT_EQ(forward->lParam, LParamKind::HeapDouble);
    EXPECT_EQ(forward->senders, scope::kFromDataThread);
    // Moves are never queued for the instrument.
    EXPECT_EQ(scope::FindMessageUse(scope::ToUint(pair.move), MessageTarget::CommThread), nullptr);
  }
}

// One identifier may have rows for several targets with different kinds. For example, 1317 carries
// a Window to the data thread but Zero to the panel, and 1270 is a heap int64 at both threads.
TEST(MessageTable, HeapPayloadsAndSharedIdentifiers) {
  struct Case {
    std::uint32_t id;
    MessageTarget target;
    LParamKind kind;
  } cases[] = {
      {1127, MessageTarget::CommThread, LParamKind::Value},  // a volts/div request
      {1127, MessageTarget::MainFrame, LParamKind::Value},   // rebuild-the-list flag
      {1130, MessageTarget::DataThread, LParamKind::Value},
      {1130, MessageTarget::CommThread, LParamKind::Value},
      {1152, MessageTarget::CommThread, LParamKind::HeapInt64},
      {1169, MessageTarget::CommThread, LParamKind::HeapInt64},
      {1176, MessageTarget::CommThread, LParamKind::HeapInt64},
      {1196, MessageTarget::CommThread, LParamKind::HeapInt64},
      {1204, MessageTarget::CommThread, LParamKind::HeapInt64},
      {1213, MessageTarget::CommThread, LParamKind::HeapInt64},
      {1225, MessageTarget::CommThread, LParamKind::HeapInt64},
      {1236, MessageTarget::CommThread, LParamKind::HeapInt64},
      {1238, MessageTarget::CommThread, LParamKind::HeapInt64},
      {1247, MessageTarget::CommThread, LParamKind::HeapInt64},
      {1249, MessageTarget::CommThread, LParamKind::HeapInt64},
      {1250, MessageTarget::CommThread, LParamKind::HeapInt64},
      {1227, MessageTarget::CommThread, LParamKind::Zero},   // LIN identifier rides in wParam
      {1188, MessageTarget::CommThread, LParamKind::Value},  // indexed
      {1260, MessageTarget::CommThread, LParamKind::Value},
      {1270, MessageTarget::CommThread, LParamKind::HeapInt64},
      {1270, MessageTarget::DataThread, LParamKind::HeapInt64},
      {1271, MessageTarget::DataThread, LParamKind::HeapInt64},
      {1273, MessageTarget::CommThread, LParamKind::HeapTextOrNone},
      {1276, MessageTarget::DataThread, LParamKind::HeapWaveforms},
      {1289, MessageTarget::CommThread, LParamKind::HeapDouble},
      {1291, MessageTarget::CommThread, LParamKind::HeapDouble},
      {1307, MessageTarget::MainFrame, LParamKind::HeapText},
      {1317, MessageTarget::DataThread, LParamKind::Window},
      {1317, MessageTarget::Panel, LParamKind::Zero},
      {1319, MessageTarget::DataThread, LParamKind::HeapInt64},
      {1323, MessageTarget::DataThread, LParamKind::Window},
      {1323, MessageTarget::Panel, LParamKind::Zero},
  };
  for (const auto& c : cases) {
    const auto* u = scope::FindMessageUse(c.id, c.target);
    ASSERT_NE(u, nullptr) << c.id;
    EXPECT_EQ(u->lParam, c.kind) << c.id;
  }
  // Identifiers a target never receives.
  EXPECT_EQ(scope::FindMessageUse(1276, MessageTarget::CommThread), nullptr);
  // These identifiers have no row for the named target, so the lookup yields nullptr. 1276, for
  // example, has only its data-thread row.
  EXPECT_EQ(scope::FindMessageUse(1303, MessageTarget::CommThread), nullptr);
  EXPECT_EQ(scope::FindMessageUse(1126, MessageTarget::DataThread), nullptr);
  EXPECT_EQ(scope::FindMessageUse(1128, MessageTarget::CommThread), nullptr);
  EXPECT_EQ(scope::FindMessageUse(0, MessageTarget::MainFrame), nullptr);
}

// PayloadMatches compares a message's lParam with the kind its row lists at the target.
TEST(MessageTable, PayloadMatches) {
  using plat::MakePayload;
  using plat::Message;
  struct Case {
    const char* name;
    Message msg;
    MessageTarget target;
    bool ok;
  };
  // Traced cases: 1146 to the comm thread needs a heap double, so an int64 payload or a raw 63
  // fails. The same identifier to the data thread needs a plain value, so a payload fails. 1139 is
  // Zero, so 0 passes and 9 fails. 1273 accepts a string payload or nothing, but not a double.
  // With no row at the target (1276 to comm), nothing matches.
  Case cases[] = {
      {"double level to comm", Message(1146, 0, MakePayload<double>(25.2)), MessageTarget::CommThread, true},
      {"int64 for a double", Message(1146, 0, MakePayload<std::int64_t>(25)), MessageTarget::CommThread, false},
      {"no payload for a double", Message(1146, 0, 63), MessageTarget::CommThread, false},
      {"screen level to data", Message(1146, 0, 63), MessageTarget::DataThread, true},
      {"payload where a value rides", Message(1146, 0, MakePayload<double>(1)), MessageTarget::DataThread, false},
      {"width", Message(1152, 0, MakePayload<std::int64_t>(8)), MessageTarget::CommThread, true},
      {"zero lParam", Message(1139, 3, 0), MessageTarget::CommThread, true},
      {"stray lParam", Message(1139, 3, 9), MessageTarget::CommThread, false},
      {"connect with text", Message(1273, 1, MakePayload<std::string>("1.2.3.4")), MessageTarget::CommThread, true},
      {"connect without text", Message(1273, 0, 0), MessageTarget::CommThread, true},
      {"connect with a number", Message(1273, 0, MakePayload<double>(1)), MessageTarget::CommThread, false},
      {"unknown at target", Message(1276, 0, 0), MessageTarget::CommThread, false},
      {"text notification", Message(1307, 0, MakePayload<std::string>("x")), MessageTarget::MainFrame, true},
  };
  // The case name is streamed so a failure shows which row broke.
  for (const auto& c : cases) EXPECT_EQ(scope::PayloadMatches(c.msg, c.target), c.ok) << c.name;
}

}  // namespace
