// The settings a mode holds by field: each row of the trigger table has its
// own place, its default, its width and its clamp.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "scope/model/trigger/trigger.h"
#include "scope/model/trigger/trigger_params.h"

namespace {

using F = TriggerField;

std::vector<const TriggerParam*> HeldRows() {
  std::vector<const TriggerParam*> rows;
  for (const TriggerParam& p : TriggerParams())
    if (p.value.held) rows.push_back(&p);
  return rows;
}

// A value no row clamps and no other element shares.
std::int64_t DistinctValue(std::size_t row, int element) {
  return 1000 + static_cast<std::int64_t>(row) * 16 + element;
}

TEST(TriggerValues, EveryHeldElementHasItsOwnPlace) {
  CTriggerKLX300 t;
  const std::vector<const TriggerParam*> rows = HeldRows();
  ASSERT_GT(rows.size(), 40u);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int e = 0; e < rows[r]->count; ++e)
      ASSERT_TRUE(SetTriggerParam(&t, rows[r]->mode, rows[r]->field, DistinctValue(r, e), e)) << r << " " << e;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int e = 0; e < rows[r]->count; ++e)
      EXPECT_EQ(GetTriggerParam(&t, rows[r]->mode, rows[r]->field, e), DistinctValue(r, e))
          << "mode " << rows[r]->mode << " field " << static_cast<int>(rows[r]->field) << " element " << e;
}

TEST(TriggerValues, SetDefaultsGivesEveryRowItsDefaultAgain) {
  CTriggerKLX300 fresh;
  CTriggerKLX300 t;
  const std::vector<const TriggerParam*> rows = HeldRows();
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int e = 0; e < rows[r]->count; ++e) SetTriggerParam(&t, rows[r]->mode, rows[r]->field, DistinctValue(r, e), e);
  for (int m = 0; m < t.GetModeCount(); ++m) t.GetMode(m)->SetDefaults();
  for (const TriggerParam* p : rows) {
    for (int e = 0; e < p->count; ++e) {
      EXPECT_EQ(GetTriggerParam(&t, p->mode, p->field, e), p->value.Initial(e)) << p->mode;
      EXPECT_EQ(GetTriggerParam(&fresh, p->mode, p->field, e), p->value.Initial(e)) << p->mode;
    }
  }
}

// What each setter did before the values were held by field: a 32-bit
// setting keeps the int the request carries, a 64-bit one the whole value,
// the times their clamps.
TEST(TriggerValues, WidthAndClampOfTheRow) {
  constexpr std::int64_t kBig = (std::int64_t{1} << 32) + 5;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    int mode;
    F field;
    std::int64_t in, stored;
  } cases[] = {
      {CTrigger::kPulse, F::Polarity, kBig, 5},
      {CTrigger::kVideo, F::LineNumber, -1, -1},
      {CTrigger::kVideo, F::LineNumber, (std::int64_t{1} << 31), std::numeric_limits<std::int32_t>::min()},
      {CTrigger::kLIN, F::Identifier, kBig, 5},
      {CTrigger::kCAN, F::Identifier, kBig, kBig},
      {CTrigger::kUART, F::BaudRate, kBig, kBig},
      {CTrigger::kUART, F::Data, kBig, 5},
      {CTrigger::kSPI, F::Data, kBig, kBig},
      {CTrigger::kSPI, F::DataMask, -2, -2},
      {CTrigger::kPulse, F::Time, kMin, kTriggerTimeMin},
      {CTrigger::kSlope, F::Time, kTriggerTimeMax + 1, kTriggerTimeMax},
      {CTrigger::kInterval, F::Time, 9, 9},
      {CTrigger::kSPI, F::Time, 99, kSPITimeoutMin},
      {CTrigger::kSPI, F::Time, kTriggerTimeMax, kSPITimeoutMax},
  };
  for (const Case& c : cases) {
    CTriggerKLX300 t;
    EXPECT_TRUE(SetTriggerParam(&t, c.mode, c.field, c.in));
    EXPECT_EQ(GetTriggerParam(&t, c.mode, c.field), c.stored) << c.mode << " " << static_cast<int>(c.field);
    EXPECT_EQ(t.GetMode(c.mode)->GetValue(c.field), c.stored);
  }
}

TEST(TriggerValues, IndexesOfOneValueAreIgnoredAndOthersRefused) {
  CTriggerKLX300 t;
  CTriggerMode* pulse = t.GetMode(CTrigger::kPulse);
  EXPECT_TRUE(pulse->SetValue(F::Condition, 3, 7));
  EXPECT_EQ(pulse->GetValue(F::Condition), 3);
  EXPECT_EQ(pulse->GetValue(F::Condition, -4), 3);
  CTriggerMode* iic = t.GetMode(CTrigger::kIIC);
  for (int bad : {-1, 8, std::numeric_limits<int>::max()}) {
    EXPECT_FALSE(iic->SetValue(F::DataMask, 0, bad));
    EXPECT_EQ(iic->GetValue(F::DataMask, bad), -1);
  }
  for (int i = 0; i < 8; ++i) EXPECT_EQ(iic->GetValue(F::DataMask, i), i == 0 ? 0 : 1) << i;
}

TEST(TriggerValues, FieldsTheModeDoesNotHold) {
  CTriggerKLX300 t;
  CTriggerMode* edge = t.GetMode(CTrigger::kEdge);
  // Edge has no polarity; its source is its layout's, not a held value.
  for (F f : {F::Polarity, F::Time, F::Source, F::Level, static_cast<F>(kTriggerFieldCount), static_cast<F>(-1)}) {
    EXPECT_EQ(edge->GetValue(f), -1) << static_cast<int>(f);
    EXPECT_FALSE(edge->SetValue(f, 1)) << static_cast<int>(f);
  }
  EXPECT_EQ(GetTriggerParam(&t, CTrigger::kEdge, F::Polarity), -1);
  EXPECT_EQ(GetTriggerParam(&t, CTrigger::kEdge, F::Source), 0);
  // A row used on another mode's object reads nothing and stores nothing.
  const TriggerParam* slopePolarity = FindTriggerParam(CTrigger::kSlope, F::Polarity);
  ASSERT_NE(slopePolarity, nullptr);
  CTriggerMode* pulse = t.GetMode(CTrigger::kPulse);
  pulse->SetValue(F::Polarity, 1);
  EXPECT_EQ(slopePolarity->get(*pulse, 0), -1);
  EXPECT_FALSE(slopePolarity->set(*pulse, 0, 0));
  EXPECT_EQ(pulse->GetValue(F::Polarity), 1);
}

// The communication thread writes settings while the user-interface thread
// reads them: a reader only ever sees a value that was written.
TEST(TriggerValues, WrittenOnOneThreadReadOnAnother) {
  CTriggerKLX300 t;
  std::atomic<bool> stop{false};
  std::thread comm([&] {
    for (int i = 0; i < 4000; ++i) {
      SetTriggerParam(&t, CTrigger::kUART, F::BaudRate, 9600 * (1 + i % 2));
      SetTriggerParam(&t, CTrigger::kIIC, F::Data, i % 2 ? 0x55 : 0xAA, i % 8);
    }
    stop = true;
  });
  int bad = 0;
  while (!stop) {
    const std::int64_t baud = t.GetMode(CTrigger::kUART)->GetValue(F::BaudRate);
    if (baud != 115200 && baud != 9600 && baud != 19200) ++bad;
    const std::int64_t data = GetTriggerParam(&t, CTrigger::kIIC, F::Data, 3);
    if (data != 255 && data != 0x55 && data != 0xAA) ++bad;
  }
  comm.join();
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(GetTriggerParam(&t, CTrigger::kUART, F::BaudRate), 19200);
}

}  // namespace
