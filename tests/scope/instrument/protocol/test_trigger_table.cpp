// The trigger-parameter table against what is made from it: each request has
// a message use that carries what its row says, a command line, a dispatcher
// row that stores the value its accessors read back, and the readback slots
// cover the whole trigger part of the setup reply.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "scope/instrument/product_klx300.h"
#include "scope/instrument/protocol.h"
#include "scope/instrument/setup_readback.h"
#include "scope/messages/message_ids.h"
#include "scope/model/trigger/trigger_params.h"
#include "testsupport/message_table.h"

namespace {

// Names a row by its mode number and field number, for example "mode 2 field 5", so a failing
// SCOPED_TRACE points at the table row that broke.
std::string RowName(const TriggerParam& p) {
  return "mode " + std::to_string(p.mode) + " field " + std::to_string(static_cast<int>(p.field));
}

// A valid request record for a row.
plat::Message RequestFor(const TriggerParam& p, int64_t value) {
  const uint32_t id = scope::ToUint(p.request.id);
  // The argument kind decides where the value goes. Int64 puts it in a heap payload with wParam 0.
  // Indexed sends the last element's index in wParam and the value itself as lParam. Level sends
  // that index with a fixed 250.0 heap payload and ignores value. Every other kind sends the value
  // in wParam with lParam 0.
  switch (p.request.arg) {
    case TriggerArg::Int64:
      return plat::Message(id, 0, plat::MakePayload<int64_t>(value));
    case TriggerArg::Indexed:
      // count - 1 is the last element, so the request stays inside the row's index check.
      return plat::Message(id, static_cast<uint64_t>(p.count - 1), value);
    case TriggerArg::Level:
      return plat::Message(id, static_cast<uint64_t>(p.count - 1), plat::MakePayload<double>(250.0));
    default:
      return plat::Message(id, static_cast<uint64_t>(value), 0);
  }
}

// Looks up each request's use on the comm thread and checks its lParam kind against the kind
// RequestFor builds for the row's argument.
TEST(TriggerTable, EveryRequestHasAMessageUseThatCarriesWhatItsRowSays) {
  for (const TriggerParam& p : TriggerParams()) {
    if (!p.HasRequest()) continue;
    SCOPED_TRACE(RowName(p));
    const scope::MessageUse* use = scope::FindMessageUse(scope::ToUint(p.request.id), scope::MessageTarget::CommThread);
    ASSERT_NE(use, nullptr);
    // Zero covers the kinds whose value travels in wParam.
    scope::LParamKind expected = scope::LParamKind::Zero;
    if (p.request.arg == TriggerArg::Int64) expected = scope::LParamKind::HeapInt64;
    if (p.request.arg == TriggerArg::Indexed) expected = scope::LParamKind::Value;
    if (p.request.arg == TriggerArg::Level) expected = scope::LParamKind::HeapDouble;
    EXPECT_EQ(use->lParam, expected);
  }
}

TEST(TriggerTable, EveryTriggerRequestOfTheMessageTableHasARow) {
  // These three requests are exempt from the check below, so they need no row.
  const std::set<uint32_t> container = {scope::ToUint(scope::ScopeMessageId::SetTrigMode),
                                        scope::ToUint(scope::ScopeMessageId::SetTrigSweep),
                                        scope::ToUint(scope::ScopeMessageId::SetTrigSweepSingle)};
  for (const scope::MessageUse& use : scope::MessageUses()) {
    const uint32_t id = scope::ToUint(use.id);
    // Only comm-thread uses with identifiers from 1139 to 1266, both ends included, are checked,
    // and the three exempt ones are skipped.
    if (use.target != scope::MessageTarget::CommThread || id < 1139 || id > 1266 || container.count(id)) continue;
    EXPECT_NE(FindTriggerParam(id), nullptr) << "identifier " << id;
  }
}

TEST(TriggerTable, EveryRequestFormatsACommandLine) {
  auto product = CProductKLX300::Create();
  for (const TriggerParam& p : TriggerParams()) {
    if (!p.HasRequest()) continue;
    SCOPED_TRACE(RowName(p));
    // Every request must format to a line that is present and not empty.
    const auto line = brisolt::link::FormatCommandLine(*product, RequestFor(p, 1), 0);
    ASSERT_TRUE(line.has_value());
    EXPECT_FALSE(line->empty());
  }
}

TEST(TriggerTable, DispatchedValueIsWhatTheAccessorsReadBack) {
  auto product = CProductKLX300::Create();
  for (const TriggerParam& p : TriggerParams()) {
    // Rows without a getter cannot be read back, so they are skipped.
    if (!p.HasRequest() || p.get == nullptr) continue;
    SCOPED_TRACE(RowName(p));
    // Inside every clamp (times 8 ns .. 10 s, SPI 100 ns .. 1 s) and every
    // index check (sources, lines).
    const int64_t value = p.field == TriggerField::Time ? 1000 : 1;
    const int index = p.request.arg == TriggerArg::Indexed ? p.count - 1 : 0;
    // The queue is cleared first, so the size check below counts only the command from this one
    // dispatch.
    product->GetCommandQueue().clear();
    product->DispatchUserMessage(RequestFor(p, value));
    EXPECT_EQ(product->GetCommandQueue().size(), 1u);
    // Reads back at the same element the request used: the last element for indexed rows and 0 for
    // all others.
    EXPECT_EQ(product->GetTriggerValue(p.mode, p.field, index), value);
  }
}

TEST(TriggerTable, ReadbackRowsCoverTheTriggerPartOfTheSetupReply) {
  EXPECT_EQ(TriggerReplyFieldCount(), brisolt::link::kSetupTriggerFields);
  // The rows are ordered by reply slot. One entry per row, no gaps and slot i holding the row
  // whose reply.slot is i means every slot is filled exactly once.
  const auto order = TriggerParamsInReplyOrder();
  ASSERT_EQ(order.size(), TriggerParams().size());
  for (size_t slot = 0; slot < order.size(); ++slot) {
    ASSERT_NE(order[slot], nullptr);
    EXPECT_EQ(order[slot]->reply.slot, static_cast<int>(slot));
  }
}

TEST(TriggerTable, MissingModesFieldsAndElementsReadAsMinusOneAndStoreNothing) {
  auto product = CProductKLX300::Create();
  // Mode -1 and kModeCount lie just outside the valid modes on either side.
  EXPECT_EQ(product->GetTriggerValue(-1, TriggerField::Source), -1);
  EXPECT_EQ(product->GetTriggerValue(CTrigger::kModeCount, TriggerField::Source), -1);
  EXPECT_EQ(product->GetTriggerValue(CTrigger::kWindow, TriggerField::Polarity), -1);  // Window has none
  EXPECT_EQ(product->GetTriggerValue(CTrigger::kLIN, TriggerField::Data, 4), -1);
  EXPECT_EQ(product->GetTriggerValue(CTrigger::kEdge, TriggerField::Level), -1);  // levels are not read here
  // Setters report a slot that does not exist by returning false and storing nothing.
  EXPECT_FALSE(product->SetTriggerValue(CTrigger::kWindow, TriggerField::Polarity, 1));
  EXPECT_FALSE(product->SetTriggerValue(CTrigger::kIIC, TriggerField::Data, 7, 8));
  EXPECT_FALSE(product->SetTriggerValue(99, TriggerField::Source, 1));
  product->SetTriggerLevelValue(CTrigger::kSlope, 8, 100.0);  // no element 8: nothing, no crash
  product->SetTriggerLevelValue(CTrigger::kEdge, -1, 100.0);
}

}  // namespace
