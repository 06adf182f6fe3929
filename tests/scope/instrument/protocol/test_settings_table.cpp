// The settings table against the message table and what is made from it:
// each row is a communication-thread request that no trigger parameter
// claims, every such request has a row in one of the two tables, and a
// valid request of each row is queued by the dispatcher and writes a line.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "scope/instrument/product_klx300.h"
#include "scope/instrument/protocol.h"
#include "scope/instrument/settings_table.h"
#include "scope/messages/message_ids.h"
#include "scope/model/trigger/trigger_params.h"
#include "testsupport/message_table.h"

namespace {

using scope::ScopeMessageId;
using scope::ToUint;

// A valid request of a row: wParam 1 (channel, code, generator channel,
// pod), lParam 1 or the heap value its use carries.
plat::Message ValidRequest(const SettingRow& row) {
  const uint32_t id = ToUint(row.id);
  // The one setting whose wParam is a value in its own units.
  const uint64_t w = row.id == ScopeMessageId::SetMemoryDepthValue ? 1600000 : 1;
  const scope::MessageUse* use = scope::FindMessageUse(id, scope::MessageTarget::CommThread);
  if (use != nullptr && use->lParam == scope::LParamKind::HeapInt64)
    return plat::Message(id, w, plat::MakePayload<int64_t>(1000));
  if (use != nullptr && use->lParam == scope::LParamKind::HeapDouble)
    return plat::Message(id, w, plat::MakePayload<double>(1.0));
  return plat::Message(id, w, 1);
}

TEST(SettingsTable, EveryRowIsARequestOfTheMessageTableThatNoTriggerParameterHas) {
  ASSERT_FALSE(SettingRows().empty());
  for (const SettingRow& row : SettingRows()) {
    const uint32_t id = ToUint(row.id);
    SCOPED_TRACE(id);
    EXPECT_NE(scope::FindMessageUse(id, scope::MessageTarget::CommThread), nullptr);
    EXPECT_EQ(FindTriggerParam(id), nullptr);
    EXPECT_EQ(FindSettingRow(id), &row);
  }
}

TEST(SettingsTable, EveryRequestOfTheMessageTableHasARowInOneTable) {
  for (const scope::MessageUse& use : scope::MessageUses()) {
    if (use.target != scope::MessageTarget::CommThread) continue;
    const uint32_t id = ToUint(use.id);
    EXPECT_TRUE(FindSettingRow(id) != nullptr || FindTriggerParam(id) != nullptr) << "identifier " << id;
  }
}

// The dispatcher queues a valid request of every row that is not an action,
// and the queued record, as the dispatcher left it, writes a non-empty line
// unless its row writes none.
TEST(SettingsTable, ValidRequestIsQueuedAndWritesItsLine) {
  for (const SettingRow& row : SettingRows()) {
    SCOPED_TRACE(ToUint(row.id));
    if (!row.queued) {
      EXPECT_FALSE(row.command.Writes());
      continue;  // actions: tests/scope/engine/test_dispatch.cpp
    }
    auto product = CProductKLX300::Create();
    product->DispatchUserMessage(ValidRequest(row));
    auto& queue = product->GetCommandQueue();
    ASSERT_EQ(queue.size(), 1u);
    const auto line = brisolt::link::FormatCommandLine(*product, queue.front(), 0);
    if (row.command.Writes()) {
      ASSERT_TRUE(line.has_value());
      EXPECT_FALSE(line->empty());
    } else {
      EXPECT_FALSE(line.has_value());
    }
  }
}

}  // namespace
