// The trigger-parameter accessors: every getter and setter on a product
// without modes, round trips on the full product, and the setters that do
// more than store.
#include <utility>

#include <gtest/gtest.h>

#include <scope/model/trigger/trigger.h>

#include "product_fixture.h"

using namespace product_test;

namespace {

// One trigger parameter as the product's table accessor reads it.
struct Getter {
  // Label printed with a failed expectation, so a wrong value can be traced to the parameter it
  // came from.
  const char* name;
  // One of the CTrigger mode constants; on a product whose trigger has no modes, every lookup by
  // it reads -1.
  int mode;
  TriggerField field;
  // Element of an array field such as pattern code, LIN or CAN data bytes; 0 for scalar fields,
  // where it is passed but has no element to pick.
  int index = 0;
  // Reads through the product's single table accessor, so one call shape covers every mode and
  // field.
  int64_t get(const CProduct& p) const { return p.GetTriggerValue(mode, field, index); }
};

// Built once on first use and shared by all tests; Snapshot and the name lookup in the round-trip
// test both depend on its order staying fixed, since a snapshot's index i is reported as
// Getters()[i].name.
const std::vector<Getter>& Getters() {
  static const std::vector<Getter> g = {
      {"PulseSource", CTrigger::kPulse, TriggerField::Source},
      {"PulsePolarity", CTrigger::kPulse, TriggerField::Polarity},
      {"PulseWidth", CTrigger::kPulse, TriggerField::Time},
      {"VideoSource", CTrigger::kVideo, TriggerField::Source},
      {"VideoPolarity", CTrigger::kVideo, TriggerField::Polarity},
      {"VideoStandard", CTrigger::kVideo, TriggerField::Standard},
      {"VideoLineNumber", CTrigger::kVideo, TriggerField::LineNumber},
      {"SlopeSource", CTrigger::kSlope, TriggerField::Source},
      {"SlopePolarity", CTrigger::kSlope, TriggerField::Polarity},
      {"SlopeCondition", CTrigger::kSlope, TriggerField::Condition},
      {"SlopeTime", CTrigger::kSlope, TriggerField::Time},
      {"OvertimeSource", CTrigger::kOvertime, TriggerField::Source},
      {"OvertimePolarity", CTrigger::kOvertime, TriggerField::Polarity},
      {"OvertimeTime", CTrigger::kOvertime, TriggerField::Time},
      {"WindowSource", CTrigger::kWindow, TriggerField::Source},
      {"PatternLevelSource", CTrigger::kPattern, TriggerField::Source},
      {"PatternLogic", CTrigger::kPattern, TriggerField::Logic},
      {"PatternCode", CTrigger::kPattern, TriggerField::Code, 0},
      {"IntervalSource", CTrigger::kInterval, TriggerField::Source},
      {"IntervalSlope", CTrigger::kInterval, TriggerField::Slope},
      {"IntervalCondition", CTrigger::kInterval, TriggerField::Condition},
      {"IntervalTime", CTrigger::kInterval, TriggerField::Time},
      {"UnderAmplitudeSource", CTrigger::kUnderAmplitude, TriggerField::Source},
      {"UnderAmplitudePolarity", CTrigger::kUnderAmplitude, TriggerField::Polarity},
      {"UnderAmplitudeCondition", CTrigger::kUnderAmplitude, TriggerField::Condition},
      {"UnderAmplitudeTime", CTrigger::kUnderAmplitude, TriggerField::Time},
      {"UARTSource", CTrigger::kUART, TriggerField::Source},
      {"UARTIdleLevel", CTrigger::kUART, TriggerField::IdleLevel},
      {"UARTCondition", CTrigger::kUART, TriggerField::Condition},
      {"UARTBaudRate", CTrigger::kUART, TriggerField::BaudRate},
      {"UARTParity", CTrigger::kUART, TriggerField::Parity},
      {"UARTDataBits", CTrigger::kUART, TriggerField::DataBits},
      {"UARTData", CTrigger::kUART, TriggerField::Data},
      {"UARTWhen", CTrigger::kUART, TriggerField::When},
      {"LINSource", CTrigger::kLIN, TriggerField::Source},
      {"LINIdleLevel", CTrigger::kLIN, TriggerField::IdleLevel},
      {"LINCondition", CTrigger::kLIN, TriggerField::Condition},
      {"LINBaudRate", CTrigger::kLIN, TriggerField::BaudRate},
      {"LINID", CTrigger::kLIN, TriggerField::Identifier},
      {"LINData", CTrigger::kLIN, TriggerField::Data, 0},
      {"LINDataMask", CTrigger::kLIN, TriggerField::DataMask, 0},
      {"CANSource", CTrigger::kCAN, TriggerField::Source},
      {"CANIdleLevel", CTrigger::kCAN, TriggerField::IdleLevel},
      {"CANCondition", CTrigger::kCAN, TriggerField::Condition},
      {"CANBaudRate", CTrigger::kCAN, TriggerField::BaudRate},
      {"CANID", CTrigger::kCAN, TriggerField::Identifier},
      {"CANData", CTrigger::kCAN, TriggerField::Data, 0},
      {"CANDataMask", CTrigger::kCAN, TriggerField::DataMask, 0},
      {"SPISclSource", CTrigger::kSPI, TriggerField::Source},
      {"SPISdaSource", CTrigger::kSPI, TriggerField::SdaSource},
      {"SPISlope", CTrigger::kSPI, TriggerField::Slope},
      {"SPIActiveLine", CTrigger::kSPI, TriggerField::ActiveLine},
      {"SPIDataWidth", CTrigger::kSPI, TriggerField::DataWidth},
      {"SPIDataMask", CTrigger::kSPI, TriggerField::DataMask},
      {"SPIData", CTrigger::kSPI, TriggerField::Data},
      {"SPITimeout", CTrigger::kSPI, TriggerField::Time},
      {"IICSclSource", CTrigger::kIIC, TriggerField::Source},
      {"IICSdaSource", CTrigger::kIIC, TriggerField::SdaSource},
      {"IICAddress", CTrigger::kIIC, TriggerField::Address},
      {"IICData", CTrigger::kIIC, TriggerField::Data, 0},
      {"IICDataMask", CTrigger::kIIC, TriggerField::DataMask, 0},
      {"IICCondition", CTrigger::kIIC, TriggerField::Condition},
      {"IICActiveLine", CTrigger::kIIC, TriggerField::ActiveLine},
  };
  // A reference to the function-local static, so callers never copy the table and it outlives
  // every test.
  return g;
}

// One setter call for CallEverySetter: a mode, a field and the value written to it.
struct Setting {
  int mode;
  TriggerField field;
  int64_t value;
};

// Pushes a value into every listed field, every mode's chosen level element and CH2's video screen
// level. On the modeless product this must leave nothing behind; on the full product it must
// change at least one value the getters read.
void CallEverySetter(CProduct& p) {
  // It also writes fields no getter reads (edge source and slope, pulse condition, video sync,
  // UART and CAN aux value), so those setters are still reached even though Snapshot cannot see
  // their effect. Times, baud rates, masks and data use 1000 rather than 1, keeping them above the
  // smaller clamp minimums shown in TimesAreClamped (8 and 100).
  static const Setting kSettings[] = {
      {CTrigger::kEdge, TriggerField::Source, 1},
      {CTrigger::kEdge, TriggerField::Slope, 1},
      {CTrigger::kPulse, TriggerField::Source, 1},
      {CTrigger::kPulse, TriggerField::Polarity, 1},
      {CTrigger::kPulse, TriggerField::Condition, 1},
      {CTrigger::kPulse, TriggerField::Time, 1000},
      {CTrigger::kVideo, TriggerField::Source, 1},
      {CTrigger::kVideo, TriggerField::Polarity, 1},
      {CTrigger::kVideo, TriggerField::Standard, 1},
      {CTrigger::kVideo, TriggerField::Sync, 1},
      {CTrigger::kVideo, TriggerField::LineNumber, 1},
      {CTrigger::kSlope, TriggerField::Source, 1},
      {CTrigger::kSlope, TriggerField::Polarity, 1},
      {CTrigger::kSlope, TriggerField::Condition, 1},
      {CTrigger::kSlope, TriggerField::Time, 1000},
      {CTrigger::kOvertime, TriggerField::Source, 1},
      {CTrigger::kOvertime, TriggerField::Polarity, 1},
      {CTrigger::kOvertime, TriggerField::Time, 1000},
      {CTrigger::kWindow, TriggerField::Source, 1},
      {CTrigger::kPattern, TriggerField::Source, 1},
      {CTrigger::kPattern, TriggerField::Logic, 1},
      {CTrigger::kInterval, TriggerField::Source, 1},
      {CTrigger::kInterval, TriggerField::Slope, 1},
      {CTrigger::kInterval, TriggerField::Condition, 1},
      {CTrigger::kInterval, TriggerField::Time, 1000},
      {CTrigger::kUnderAmplitude, TriggerField::Source, 1},
      {CTrigger::kUnderAmplitude, TriggerField::Polarity, 1},
      {CTrigger::kUnderAmplitude, TriggerField::Condition, 1},
      {CTrigger::kUnderAmplitude, TriggerField::Time, 1000},
      {CTrigger::kUART, TriggerField::Source, 1},
      {CTrigger::kUART, TriggerField::IdleLevel, 1},
      {CTrigger::kUART, TriggerField::Condition, 1},
      {CTrigger::kUART, TriggerField::BaudRate, 1000},
      {CTrigger::kUART, TriggerField::Parity, 1},
      {CTrigger::kUART, TriggerField::DataBits, 1},
      {CTrigger::kUART, TriggerField::Data, 1},
      {CTrigger::kUART, TriggerField::When, 1},
      {CTrigger::kUART, TriggerField::AuxValue, 1},
      {CTrigger::kLIN, TriggerField::Source, 1},
      {CTrigger::kLIN, TriggerField::IdleLevel, 1},
      {CTrigger::kLIN, TriggerField::Condition, 1},
      {CTrigger::kLIN, TriggerField::BaudRate, 1000},
      {CTrigger::kLIN, TriggerField::Identifier, 1},
      {CTrigger::kCAN, TriggerField::Source, 1},
      {CTrigger::kCAN, TriggerField::IdleLevel, 1},
      {CTrigger::kCAN, TriggerField::Condition, 1},
      {CTrigger::kCAN, TriggerField::BaudRate, 1000},
      {CTrigger::kCAN, TriggerField::Identifier, 1000},
      {CTrigger::kCAN, TriggerField::AuxValue, 1},
      {CTrigger::kSPI, TriggerField::Source, 1},
      {CTrigger::kSPI, TriggerField::SdaSource, 1},
      {CTrigger::kSPI, TriggerField::Slope, 1},
      {CTrigger::kSPI, TriggerField::ActiveLine, 1},
      {CTrigger::kSPI, TriggerField::DataWidth, 1},
      {CTrigger::kSPI, TriggerField::DataMask, 1000},
      {CTrigger::kSPI, TriggerField::Data, 1000},
      {CTrigger::kSPI, TriggerField::Time, 1000},
      {CTrigger::kIIC, TriggerField::Source, 1},
      {CTrigger::kIIC, TriggerField::SdaSource, 1},
      {CTrigger::kIIC, TriggerField::Address, 1},
      {CTrigger::kIIC, TriggerField::Condition, 1},
      {CTrigger::kIIC, TriggerField::ActiveLine, 1},
  };
  // Each mode's level element set to 100 mV.
  static const std::pair<int, int> kLevels[] = {
      {CTrigger::kEdge, 1},    {CTrigger::kPulse, 1},    {CTrigger::kVideo, 1},
      {CTrigger::kSlope, 3},   {CTrigger::kOvertime, 1}, {CTrigger::kWindow, 3},
      {CTrigger::kPattern, 1}, {CTrigger::kInterval, 1}, {CTrigger::kUnderAmplitude, 3},
      {CTrigger::kUART, 1},    {CTrigger::kLIN, 1},      {CTrigger::kCAN, 1},
      {CTrigger::kSPI, 3},     {CTrigger::kIIC, 3},
  };
  // Order is the table's; no setter here depends on another having run first.
  for (const Setting& s : kSettings) p.SetTriggerValue(s.mode, s.field, s.value);
  // Element numbering differs by mode: single-level modes use the channel index, two-level and
  // two-line modes use 2 * channel + level, so element 3 is CH2's second level and element 1 is
  // CH2 in the single-level modes.
  for (const auto& [mode, element] : kLevels) p.SetTriggerLevelValue(mode, element, 100.0);
  // CH2 at 10 screen units; at the default 500 mV/div and 25 units per division that is 10 * 500 /
  // 25 = 200 mV.
  p.SetVideoScreenLevel(1, 10);
}

// Every field of every mode as the getters see it.
std::vector<int64_t> Snapshot(CProduct& p) {
  // Same length and order as Getters(), one value per entry, so two snapshots compare element by
  // element.
  std::vector<int64_t> out;
  for (const Getter& g : Getters()) out.push_back(g.get(p));
  return out;
}

}  // namespace

// A bare CProduct, not the KLX300 one, has a trigger with no modes: every getter must answer -1
// and every setter must be a no-op that neither stores a value nor creates a mode.
TEST(TriggerAccessors, WithoutModesGettersGiveMinusOneAndSettersDoNothing) {
  CProduct p;
  // Init runs before GetTrigger is used; the mode count is then checked to be zero before anything
  // else.
  p.Init();
  ASSERT_EQ(p.GetTrigger()->GetModeCount(), 0);
  for (const Getter& g : Getters()) EXPECT_EQ(g.get(p), -1) << g.name;
  // The second mode-count check proves no setter built a mode on demand.
  CallEverySetter(p);
  EXPECT_EQ(p.GetTrigger()->GetModeCount(), 0);
  for (const Getter& g : Getters()) EXPECT_EQ(g.get(p), -1) << g.name;
}

// Each pair runs on a fresh product, so a setter that also moves another field (a source changing
// the marker colour, say) cannot hide or fake another pair's result.
TEST(TriggerAccessors, SettersReachTheirFieldOnTheFullProduct) {
  struct Pair {
    const char* name;
    int mode;
    TriggerField field;
    int64_t value;
  };
  // Only scalar fields appear here; indexed fields are read back through the default index 0 of
  // GetTriggerValue.
  const std::vector<Pair> pairs = {
      {"PulseSource", CTrigger::kPulse, TriggerField::Source, 1},
      {"PulsePolarity", CTrigger::kPulse, TriggerField::Polarity, 1},
      {"PulseWidth", CTrigger::kPulse, TriggerField::Time, 1000},
      {"VideoSource", CTrigger::kVideo, TriggerField::Source, 1},
      {"VideoPolarity", CTrigger::kVideo, TriggerField::Polarity, 1},
      {"VideoStandard", CTrigger::kVideo, TriggerField::Standard, 1},
      {"VideoLineNumber", CTrigger::kVideo, TriggerField::LineNumber, 1},
      {"SlopeSource", CTrigger::kSlope, TriggerField::Source, 1},
      {"SlopePolarity", CTrigger::kSlope, TriggerField::Polarity, 1},
      {"SlopeCondition", CTrigger::kSlope, TriggerField::Condition, 1},
      {"SlopeTime", CTrigger::kSlope, TriggerField::Time, 1000},
      {"OvertimeSource", CTrigger::kOvertime, TriggerField::Source, 1},
      {"OvertimePolarity", CTrigger::kOvertime, TriggerField::Polarity, 1},
      {"OvertimeTime", CTrigger::kOvertime, TriggerField::Time, 1000},
      {"WindowSource", CTrigger::kWindow, TriggerField::Source, 1},
      {"PatternLevelSource", CTrigger::kPattern, TriggerField::Source, 1},
      {"PatternLogic", CTrigger::kPattern, TriggerField::Logic, 1},
      {"IntervalSource", CTrigger::kInterval, TriggerField::Source, 1},
      {"IntervalSlope", CTrigger::kInterval, TriggerField::Slope, 1},
      {"IntervalCondition", CTrigger::kInterval, TriggerField::Condition, 1},
      {"IntervalTime", CTrigger::kInterval, TriggerField::Time, 1000},
      {"UnderAmplitudeSource", CTrigger::kUnderAmplitude, TriggerField::Source, 1},
      {"UnderAmplitudePolarity", CTrigger::kUnderAmplitude, TriggerField::Polarity, 1},
      {"UnderAmplitudeCondition", CTrigger::kUnderAmplitude, TriggerField::Condition, 1},
      {"UnderAmplitudeTime", CTrigger::kUnderAmplitude, TriggerField::Time, 1000},
      {"UARTSource", CTrigger::kUART, TriggerField::Source, 1},
      {"UARTIdleLevel", CTrigger::kUART, TriggerField::IdleLevel, 1},
      {"UARTCondition", CTrigger::kUART, TriggerField::Condition, 1},
      {"UARTBaudRate", CTrigger::kUART, TriggerField::BaudRate, 1000},
      {"UARTParity", CTrigger::kUART, TriggerField::Parity, 1},
      {"UARTDataBits", CTrigger::kUART, TriggerField::DataBits, 1},
      {"UARTData", CTrigger::kUART, TriggerField::Data, 1},
      {"UARTWhen", CTrigger::kUART, TriggerField::When, 1},
      {"LINSource", CTrigger::kLIN, TriggerField::Source, 1},
      {"LINIdleLevel", CTrigger::kLIN, TriggerField::IdleLevel, 1},
      {"LINCondition", CTrigger::kLIN, TriggerField::Condition, 1},
      {"LINBaudRate", CTrigger::kLIN, TriggerField::BaudRate, 1000},
      {"LINID", CTrigger::kLIN, TriggerField::Identifier, 1},
      {"CANSource", CTrigger::kCAN, TriggerField::Source, 1},
      {"CANIdleLevel", CTrigger::kCAN, TriggerField::IdleLevel, 1},
      {"CANCondition", CTrigger::kCAN, TriggerField::Condition, 1},
      {"CANBaudRate", CTrigger::kCAN, TriggerField::BaudRate, 1000},
      {"CANID", CTrigger::kCAN, TriggerField::Identifier, 1000},
      {"SPISclSource", CTrigger::kSPI, TriggerField::Source, 1},
      {"SPISdaSource", CTrigger::kSPI, TriggerField::SdaSource, 1},
      {"SPISlope", CTrigger::kSPI, TriggerField::Slope, 1},
      {"SPIActiveLine", CTrigger::kSPI, TriggerField::ActiveLine, 1},
      {"SPIDataWidth", CTrigger::kSPI, TriggerField::DataWidth, 1},
      {"SPIDataMask", CTrigger::kSPI, TriggerField::DataMask, 1000},
      {"SPIData", CTrigger::kSPI, TriggerField::Data, 1000},
      {"SPITimeout", CTrigger::kSPI, TriggerField::Time, 1000},
      {"IICSclSource", CTrigger::kIIC, TriggerField::Source, 1},
      {"IICSdaSource", CTrigger::kIIC, TriggerField::SdaSource, 1},
      {"IICAddress", CTrigger::kIIC, TriggerField::Address, 1},
      {"IICCondition", CTrigger::kIIC, TriggerField::Condition, 1},
      {"IICActiveLine", CTrigger::kIIC, TriggerField::ActiveLine, 1},
  };
  for (const Pair& c : pairs) {
    auto p = MakeProduct();
    p->SetTriggerValue(c.mode, c.field, c.value);
    // The value must come back unchanged, so each of these values lies inside its field's allowed
    // range.
    EXPECT_EQ(p->GetTriggerValue(c.mode, c.field), c.value) << c.name;
  }
  // A second check on one product: every getter reads a real value on the full product, and the
  // whole batch of setters changes the snapshot.
  auto p = MakeProduct();
  const auto before = Snapshot(*p);
  // -1 is the answer for a missing mode, so none may appear on the full product.
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NE(before[i], -1) << Getters()[i].name;
  CallEverySetter(*p);
  // Compares whole vectors, so it passes as soon as one field differs from its default.
  EXPECT_NE(Snapshot(*p), before);
}

// Time fields are clamped rather than refused, with limits per mode.
TEST(TriggerAccessors, TimesAreClamped) {
  auto p = MakeProduct();
  // 3 is below the pulse minimum and reads back as 8.
  p->SetTriggerValue(CTrigger::kPulse, TriggerField::Time, 3);
  EXPECT_EQ(p->GetTriggerValue(CTrigger::kPulse, TriggerField::Time), 8);
  // 2^40 = 1099511627776 exceeds the slope maximum and reads back as 10000000000.
  p->SetTriggerValue(CTrigger::kSlope, TriggerField::Time, int64_t{1} << 40);
  EXPECT_EQ(p->GetTriggerValue(CTrigger::kSlope, TriggerField::Time), 10000000000);
  // SPI's timeout has a higher floor than the pulse width: 5 reads back as 100.
  p->SetTriggerValue(CTrigger::kSPI, TriggerField::Time, 5);
  EXPECT_EQ(p->GetTriggerValue(CTrigger::kSPI, TriggerField::Time), 100);
}

// In a two-level mode element e addresses channel e / 2 and level e % 2, where level 0 is the
// upper and level 1 the lower.
TEST(TriggerAccessors, LevelSettersAddressChannelAndLevel) {
  auto p = MakeProduct();
  auto* slope = p->GetTrigger()->ModeAs<CTriggerModeSlope>(CTrigger::kSlope);
  // Element 5 gives 5 / 2 = 2 (CH3) and 5 % 2 = 1; the other level of CH3 must stay at 0.
  p->SetTriggerLevelValue(CTrigger::kSlope, 5, 100.0);  // CH3, lower level
  EXPECT_EQ(slope->GetLevel(2, 1), 100.0);
  EXPECT_EQ(slope->GetLevel(2, 0), 0.0);
  p->SetTriggerLevelValue(CTrigger::kSlope, 6, 100.0);  // CH4, upper level
  EXPECT_EQ(slope->GetLevel(3, 0), 100.0);
  // Element 8 is one past the last element of four channels with two levels, and -1 is below the
  // first; both must be ignored without touching the stored levels.
  p->SetTriggerLevelValue(CTrigger::kSlope, 8, 100.0);
  p->SetTriggerLevelValue(CTrigger::kSlope, -1, 100.0);
  auto* edge = p->GetTrigger()->ModeAs<CTriggerModeEdge>(CTrigger::kEdge);
  // In the edge mode the element is the channel itself.
  p->SetTriggerLevelValue(CTrigger::kEdge, 8, 100.0);  // the channel count: nothing
  p->SetTriggerLevelValue(CTrigger::kEdge, -1, 100.0);
  // After both out-of-range calls every channel level is still 0; only then is a valid element
  // written.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(edge->GetLevel(c), 0.0);
  p->SetTriggerLevelValue(CTrigger::kEdge, 2, 100.0);
  EXPECT_EQ(edge->GetLevel(2), 100.0);
}

// The video level is set in screen units and stored in millivolts using the channel's current
// scale.
TEST(TriggerAccessors, VideoScreenLevel) {
  auto p = MakeProduct();
  auto* video = p->GetTrigger()->ModeAs<CTriggerModeVideo>(CTrigger::kVideo);
  // 10 units * 500 mV/div / 25 units per division = 200 mV, the value checked next.
  p->SetVideoScreenLevel(1, 10);  // 10 units at 500 mV/div
  EXPECT_EQ(video->GetScreenLevel(1), 10);
  EXPECT_EQ(video->GetLevel(1), 200.0);
  // Taken before the out-of-range calls so any shift they cause shows up in y.
  const POINT marker = video->GetMarkerPoint(1);
  // Channel indices 4 and -1 must leave CH2's level and marker where they were.
  p->SetVideoScreenLevel(4, 30);
  p->SetVideoScreenLevel(-1, 30);
  EXPECT_EQ(video->GetMarkerPoint(1).y, marker.y);
  EXPECT_EQ(video->GetScreenLevel(1), 10);
}

// Setting a mode's source also recolours its marker to the source channel's pen, and a few fields
// check their input or index.
TEST(TriggerAccessors, SourceSettersMoveTheMarkerColour) {
  auto p = MakeProduct();
  // Source 2 is CH3, so the marker takes channel 2's pen colour.
  p->SetTriggerValue(CTrigger::kPulse, TriggerField::Source, 2);
  EXPECT_EQ(p->GetTrigger()->GetMode(CTrigger::kPulse)->GetMarkerColor(), p->GetChannel(2)->GetPenColor());
  // The mode rejects 5 and the stored active line keeps reading 0.
  p->SetTriggerValue(CTrigger::kIIC, TriggerField::ActiveLine, 5);  // refused by the mode
  EXPECT_EQ(p->GetTriggerValue(CTrigger::kIIC, TriggerField::ActiveLine), 0);
  // For IIC data, index 7 reads the same value as index 0.
  EXPECT_EQ(p->GetTriggerValue(CTrigger::kIIC, TriggerField::Data, 7),
            p->GetTriggerValue(CTrigger::kIIC, TriggerField::Data, 0));
  // LIN data at index 4 and pattern code at index 4 both read -1, the value also used for a
  // missing mode.
  EXPECT_EQ(p->GetTriggerValue(CTrigger::kLIN, TriggerField::Data, 4), -1);
  EXPECT_EQ(p->GetTriggerValue(CTrigger::kPattern, TriggerField::Code, 4), -1);
}
