// The trigger-parameter accessors: every getter and setter on a product
// without modes, round trips on the full product, and the setters that do
// more than store.
#include <functional>

#include <gtest/gtest.h>

#include <scope/trigger.h>

#include "product_fixture.h"

using namespace product_test;

namespace {

struct Getter {
  const char* name;
  std::function<int64_t(CProduct&)> get;
};

const std::vector<Getter>& Getters() {
  static const std::vector<Getter> g = {
      {"GetPulseSource", [](CProduct& p) { return int64_t{p.GetPulseSource()}; }},
      {"GetPulsePolarity", [](CProduct& p) { return int64_t{p.GetPulsePolarity()}; }},
      {"GetPulseWidth", [](CProduct& p) { return p.GetPulseWidth(); }},
      {"GetVideoSource", [](CProduct& p) { return int64_t{p.GetVideoSource()}; }},
      {"GetVideoPolarity", [](CProduct& p) { return int64_t{p.GetVideoPolarity()}; }},
      {"GetVideoStandard", [](CProduct& p) { return int64_t{p.GetVideoStandard()}; }},
      {"GetVideoLineNumber", [](CProduct& p) { return int64_t{p.GetVideoLineNumber()}; }},
      {"GetSlopeSource", [](CProduct& p) { return int64_t{p.GetSlopeSource()}; }},
      {"GetSlopePolarity", [](CProduct& p) { return int64_t{p.GetSlopePolarity()}; }},
      {"GetSlopeCondition", [](CProduct& p) { return int64_t{p.GetSlopeCondition()}; }},
      {"GetSlopeTime", [](CProduct& p) { return p.GetSlopeTime(); }},
      {"GetOvertimeSource", [](CProduct& p) { return int64_t{p.GetOvertimeSource()}; }},
      {"GetOvertimePolarity", [](CProduct& p) { return int64_t{p.GetOvertimePolarity()}; }},
      {"GetOvertimeTime", [](CProduct& p) { return p.GetOvertimeTime(); }},
      {"GetWindowSource", [](CProduct& p) { return int64_t{p.GetWindowSource()}; }},
      {"GetPatternLevelSource", [](CProduct& p) { return int64_t{p.GetPatternLevelSource()}; }},
      {"GetPatternLogic", [](CProduct& p) { return int64_t{p.GetPatternLogic()}; }},
      {"GetPatternCode", [](CProduct& p) { return int64_t{p.GetPatternCode(0)}; }},
      {"GetIntervalSource", [](CProduct& p) { return int64_t{p.GetIntervalSource()}; }},
      {"GetIntervalSlope", [](CProduct& p) { return int64_t{p.GetIntervalSlope()}; }},
      {"GetIntervalCondition", [](CProduct& p) { return int64_t{p.GetIntervalCondition()}; }},
      {"GetIntervalTime", [](CProduct& p) { return p.GetIntervalTime(); }},
      {"GetUnderAmplitudeSource", [](CProduct& p) { return int64_t{p.GetUnderAmplitudeSource()}; }},
      {"GetUnderAmplitudePolarity", [](CProduct& p) { return int64_t{p.GetUnderAmplitudePolarity()}; }},
      {"GetUnderAmplitudeCondition", [](CProduct& p) { return int64_t{p.GetUnderAmplitudeCondition()}; }},
      {"GetUnderAmplitudeTime", [](CProduct& p) { return p.GetUnderAmplitudeTime(); }},
      {"GetUARTSource", [](CProduct& p) { return int64_t{p.GetUARTSource()}; }},
      {"GetUARTIdleLevel", [](CProduct& p) { return int64_t{p.GetUARTIdleLevel()}; }},
      {"GetUARTCondition", [](CProduct& p) { return int64_t{p.GetUARTCondition()}; }},
      {"GetUARTBaudRate", [](CProduct& p) { return p.GetUARTBaudRate(); }},
      {"GetUARTParity", [](CProduct& p) { return int64_t{p.GetUARTParity()}; }},
      {"GetUARTDataBits", [](CProduct& p) { return int64_t{p.GetUARTDataBits()}; }},
      {"GetUARTData", [](CProduct& p) { return int64_t{p.GetUARTData()}; }},
      {"GetUARTWhen", [](CProduct& p) { return int64_t{p.GetUARTWhen()}; }},
      {"GetLINSource", [](CProduct& p) { return int64_t{p.GetLINSource()}; }},
      {"GetLINIdleLevel", [](CProduct& p) { return int64_t{p.GetLINIdleLevel()}; }},
      {"GetLINCondition", [](CProduct& p) { return int64_t{p.GetLINCondition()}; }},
      {"GetLINBaudRate", [](CProduct& p) { return p.GetLINBaudRate(); }},
      {"GetLINID", [](CProduct& p) { return int64_t{p.GetLINID()}; }},
      {"GetLINData", [](CProduct& p) { return int64_t{p.GetLINData(0)}; }},
      {"GetLINDataMask", [](CProduct& p) { return int64_t{p.GetLINDataMask(0)}; }},
      {"GetCANSource", [](CProduct& p) { return int64_t{p.GetCANSource()}; }},
      {"GetCANIdleLevel", [](CProduct& p) { return int64_t{p.GetCANIdleLevel()}; }},
      {"GetCANCondition", [](CProduct& p) { return int64_t{p.GetCANCondition()}; }},
      {"GetCANBaudRate", [](CProduct& p) { return p.GetCANBaudRate(); }},
      {"GetCANID", [](CProduct& p) { return p.GetCANID(); }},
      {"GetCANData", [](CProduct& p) { return int64_t{p.GetCANData(0)}; }},
      {"GetCANDataMask", [](CProduct& p) { return int64_t{p.GetCANDataMask(0)}; }},
      {"GetSPISclSource", [](CProduct& p) { return int64_t{p.GetSPISclSource()}; }},
      {"GetSPISdaSource", [](CProduct& p) { return int64_t{p.GetSPISdaSource()}; }},
      {"GetSPISlope", [](CProduct& p) { return int64_t{p.GetSPISlope()}; }},
      {"GetSPIActiveLine", [](CProduct& p) { return int64_t{p.GetSPIActiveLine()}; }},
      {"GetSPIDataWidth", [](CProduct& p) { return int64_t{p.GetSPIDataWidth()}; }},
      {"GetSPIDataMask", [](CProduct& p) { return p.GetSPIDataMask(); }},
      {"GetSPIData", [](CProduct& p) { return p.GetSPIData(); }},
      {"GetSPITimeout", [](CProduct& p) { return p.GetSPITimeout(); }},
      {"GetIICSclSource", [](CProduct& p) { return int64_t{p.GetIICSclSource()}; }},
      {"GetIICSdaSource", [](CProduct& p) { return int64_t{p.GetIICSdaSource()}; }},
      {"GetIICAddress", [](CProduct& p) { return int64_t{p.GetIICAddress()}; }},
      {"GetIICData", [](CProduct& p) { return int64_t{p.GetIICData(0)}; }},
      {"GetIICDataMask", [](CProduct& p) { return int64_t{p.GetIICDataMask(0)}; }},
      {"GetIICCondition", [](CProduct& p) { return int64_t{p.GetIICCondition()}; }},
      {"GetIICActiveLine", [](CProduct& p) { return int64_t{p.GetIICActiveLine()}; }},
  };
  return g;
}

void CallEverySetter(CProduct& p) {
  p.SetEdgeSource(1);
  p.SetEdgeSlope(1);
  p.SetEdgeLevel(100.0, 1);
  p.SetPulseSource(1);
  p.SetPulsePolarity(1);
  p.SetPulseCondition(1);
  p.SetPulseWidth(1000);
  p.SetPulseLevel(100.0, 1);
  p.SetVideoSource(1);
  p.SetVideoPolarity(1);
  p.SetVideoStandard(1);
  p.SetVideoSync(1);
  p.SetVideoLineNumber(1);
  p.SetVideoLevel(100.0, 1);
  p.SetVideoScreenLevel(1, 10);
  p.SetSlopeSource(1);
  p.SetSlopePolarity(1);
  p.SetSlopeCondition(1);
  p.SetSlopeTime(1000);
  p.SetSlopeLevel(100.0, 3);
  p.SetOvertimeSource(1);
  p.SetOvertimePolarity(1);
  p.SetOvertimeTime(1000);
  p.SetOvertimeLevel(100.0, 1);
  p.SetWindowSource(1);
  p.SetWindowLevel(100.0, 3);
  p.SetPatternLevelSource(1);
  p.SetPatternLogic(1);
  p.SetPatternLevel(100.0, 1);
  p.SetIntervalSource(1);
  p.SetIntervalSlope(1);
  p.SetIntervalCondition(1);
  p.SetIntervalTime(1000);
  p.SetIntervalLevel(100.0, 1);
  p.SetUnderAmplitudeSource(1);
  p.SetUnderAmplitudePolarity(1);
  p.SetUnderAmplitudeCondition(1);
  p.SetUnderAmplitudeTime(1000);
  p.SetUnderAmplitudeLevel(100.0, 3);
  p.SetUARTSource(1);
  p.SetUARTIdleLevel(1);
  p.SetUARTCondition(1);
  p.SetUARTBaudRate(1000);
  p.SetUARTParity(1);
  p.SetUARTDataBits(1);
  p.SetUARTData(1);
  p.SetUARTWhen(1);
  p.SetUARTAuxValue(1);
  p.SetUARTLevel(100.0, 1);
  p.SetLINSource(1);
  p.SetLINIdleLevel(1);
  p.SetLINCondition(1);
  p.SetLINBaudRate(1000);
  p.SetLINID(1);
  p.SetLINLevel(100.0, 1);
  p.SetCANSource(1);
  p.SetCANIdleLevel(1);
  p.SetCANCondition(1);
  p.SetCANBaudRate(1000);
  p.SetCANID(1000);
  p.SetCANAuxValue(1);
  p.SetCANLevel(100.0, 1);
  p.SetSPISclSource(1);
  p.SetSPISdaSource(1);
  p.SetSPISlope(1);
  p.SetSPIActiveLine(1);
  p.SetSPIDataWidth(1);
  p.SetSPIDataMask(1000);
  p.SetSPIData(1000);
  p.SetSPITimeout(1000);
  p.SetSPILevel(100.0, 3);
  p.SetIICSclSource(1);
  p.SetIICSdaSource(1);
  p.SetIICAddress(1);
  p.SetIICCondition(1);
  p.SetIICActiveLine(1);
  p.SetIICLevel(100.0, 3);
}

// Every field of every mode as the getters see it.
std::vector<int64_t> Snapshot(CProduct& p) {
  std::vector<int64_t> out;
  for (const Getter& g : Getters()) out.push_back(g.get(p));
  return out;
}

}  // namespace

TEST(TriggerAccessors, WithoutModesGettersGiveMinusOneAndSettersDoNothing) {
  CProduct p;
  p.Init();
  ASSERT_EQ(p.GetTrigger()->GetModeCount(), 0);
  for (const Getter& g : Getters()) EXPECT_EQ(g.get(p), -1) << g.name;
  CallEverySetter(p);
  EXPECT_EQ(p.GetTrigger()->GetModeCount(), 0);
  for (const Getter& g : Getters()) EXPECT_EQ(g.get(p), -1) << g.name;
}

TEST(TriggerAccessors, SettersReachTheirFieldOnTheFullProduct) {
  struct Pair {
    const char* name;
    std::function<void(CProduct&)> set;
    std::function<int64_t(CProduct&)> get;
    int64_t value;
  };
  const std::vector<Pair> pairs = {
      {"PulseSource", [](CProduct& p) { p.SetPulseSource(1); }, [](CProduct& p) { return int64_t{p.GetPulseSource()}; },
       1},
      {"PulsePolarity", [](CProduct& p) { p.SetPulsePolarity(1); },
       [](CProduct& p) { return int64_t{p.GetPulsePolarity()}; }, 1},
      {"PulseWidth", [](CProduct& p) { p.SetPulseWidth(1000); }, [](CProduct& p) { return int64_t{p.GetPulseWidth()}; },
       1000},
      {"VideoSource", [](CProduct& p) { p.SetVideoSource(1); }, [](CProduct& p) { return int64_t{p.GetVideoSource()}; },
       1},
      {"VideoPolarity", [](CProduct& p) { p.SetVideoPolarity(1); },
       [](CProduct& p) { return int64_t{p.GetVideoPolarity()}; }, 1},
      {"VideoStandard", [](CProduct& p) { p.SetVideoStandard(1); },
       [](CProduct& p) { return int64_t{p.GetVideoStandard()}; }, 1},
      {"VideoLineNumber", [](CProduct& p) { p.SetVideoLineNumber(1); },
       [](CProduct& p) { return int64_t{p.GetVideoLineNumber()}; }, 1},
      {"SlopeSource", [](CProduct& p) { p.SetSlopeSource(1); }, [](CProduct& p) { return int64_t{p.GetSlopeSource()}; },
       1},
      {"SlopePolarity", [](CProduct& p) { p.SetSlopePolarity(1); },
       [](CProduct& p) { return int64_t{p.GetSlopePolarity()}; }, 1},
      {"SlopeCondition", [](CProduct& p) { p.SetSlopeCondition(1); },
       [](CProduct& p) { return int64_t{p.GetSlopeCondition()}; }, 1},
      {"SlopeTime", [](CProduct& p) { p.SetSlopeTime(1000); }, [](CProduct& p) { return int64_t{p.GetSlopeTime()}; },
       1000},
      {"OvertimeSource", [](CProduct& p) { p.SetOvertimeSource(1); },
       [](CProduct& p) { return int64_t{p.GetOvertimeSource()}; }, 1},
      {"OvertimePolarity", [](CProduct& p) { p.SetOvertimePolarity(1); },
       [](CProduct& p) { return int64_t{p.GetOvertimePolarity()}; }, 1},
      {"OvertimeTime", [](CProduct& p) { p.SetOvertimeTime(1000); },
       [](CProduct& p) { return int64_t{p.GetOvertimeTime()}; }, 1000},
      {"WindowSource", [](CProduct& p) { p.SetWindowSource(1); },
       [](CProduct& p) { return int64_t{p.GetWindowSource()}; }, 1},
      {"PatternLevelSource", [](CProduct& p) { p.SetPatternLevelSource(1); },
       [](CProduct& p) { return int64_t{p.GetPatternLevelSource()}; }, 1},
      {"PatternLogic", [](CProduct& p) { p.SetPatternLogic(1); },
       [](CProduct& p) { return int64_t{p.GetPatternLogic()}; }, 1},
      {"IntervalSource", [](CProduct& p) { p.SetIntervalSource(1); },
       [](CProduct& p) { return int64_t{p.GetIntervalSource()}; }, 1},
      {"IntervalSlope", [](CProduct& p) { p.SetIntervalSlope(1); },
       [](CProduct& p) { return int64_t{p.GetIntervalSlope()}; }, 1},
      {"IntervalCondition", [](CProduct& p) { p.SetIntervalCondition(1); },
       [](CProduct& p) { return int64_t{p.GetIntervalCondition()}; }, 1},
      {"IntervalTime", [](CProduct& p) { p.SetIntervalTime(1000); },
       [](CProduct& p) { return int64_t{p.GetIntervalTime()}; }, 1000},
      {"UnderAmplitudeSource", [](CProduct& p) { p.SetUnderAmplitudeSource(1); },
       [](CProduct& p) { return int64_t{p.GetUnderAmplitudeSource()}; }, 1},
      {"UnderAmplitudePolarity", [](CProduct& p) { p.SetUnderAmplitudePolarity(1); },
       [](CProduct& p) { return int64_t{p.GetUnderAmplitudePolarity()}; }, 1},
      {"UnderAmplitudeCondition", [](CProduct& p) { p.SetUnderAmplitudeCondition(1); },
       [](CProduct& p) { return int64_t{p.GetUnderAmplitudeCondition()}; }, 1},
      {"UnderAmplitudeTime", [](CProduct& p) { p.SetUnderAmplitudeTime(1000); },
       [](CProduct& p) { return int64_t{p.GetUnderAmplitudeTime()}; }, 1000},
      {"UARTSource", [](CProduct& p) { p.SetUARTSource(1); }, [](CProduct& p) { return int64_t{p.GetUARTSource()}; },
       1},
      {"UARTIdleLevel", [](CProduct& p) { p.SetUARTIdleLevel(1); },
       [](CProduct& p) { return int64_t{p.GetUARTIdleLevel()}; }, 1},
      {"UARTCondition", [](CProduct& p) { p.SetUARTCondition(1); },
       [](CProduct& p) { return int64_t{p.GetUARTCondition()}; }, 1},
      {"UARTBaudRate", [](CProduct& p) { p.SetUARTBaudRate(1000); },
       [](CProduct& p) { return int64_t{p.GetUARTBaudRate()}; }, 1000},
      {"UARTParity", [](CProduct& p) { p.SetUARTParity(1); }, [](CProduct& p) { return int64_t{p.GetUARTParity()}; },
       1},
      {"UARTDataBits", [](CProduct& p) { p.SetUARTDataBits(1); },
       [](CProduct& p) { return int64_t{p.GetUARTDataBits()}; }, 1},
      {"UARTData", [](CProduct& p) { p.SetUARTData(1); }, [](CProduct& p) { return int64_t{p.GetUARTData()}; }, 1},
      {"UARTWhen", [](CProduct& p) { p.SetUARTWhen(1); }, [](CProduct& p) { return int64_t{p.GetUARTWhen()}; }, 1},
      {"LINSource", [](CProduct& p) { p.SetLINSource(1); }, [](CProduct& p) { return int64_t{p.GetLINSource()}; }, 1},
      {"LINIdleLevel", [](CProduct& p) { p.SetLINIdleLevel(1); },
       [](CProduct& p) { return int64_t{p.GetLINIdleLevel()}; }, 1},
      {"LINCondition", [](CProduct& p) { p.SetLINCondition(1); },
       [](CProduct& p) { return int64_t{p.GetLINCondition()}; }, 1},
      {"LINBaudRate", [](CProduct& p) { p.SetLINBaudRate(1000); },
       [](CProduct& p) { return int64_t{p.GetLINBaudRate()}; }, 1000},
      {"LINID", [](CProduct& p) { p.SetLINID(1); }, [](CProduct& p) { return int64_t{p.GetLINID()}; }, 1},
      {"CANSource", [](CProduct& p) { p.SetCANSource(1); }, [](CProduct& p) { return int64_t{p.GetCANSource()}; }, 1},
      {"CANIdleLevel", [](CProduct& p) { p.SetCANIdleLevel(1); },
       [](CProduct& p) { return int64_t{p.GetCANIdleLevel()}; }, 1},
      {"CANCondition", [](CProduct& p) { p.SetCANCondition(1); },
       [](CProduct& p) { return int64_t{p.GetCANCondition()}; }, 1},
      {"CANBaudRate", [](CProduct& p) { p.SetCANBaudRate(1000); },
       [](CProduct& p) { return int64_t{p.GetCANBaudRate()}; }, 1000},
      {"CANID", [](CProduct& p) { p.SetCANID(1000); }, [](CProduct& p) { return int64_t{p.GetCANID()}; }, 1000},
      {"SPISclSource", [](CProduct& p) { p.SetSPISclSource(1); },
       [](CProduct& p) { return int64_t{p.GetSPISclSource()}; }, 1},
      {"SPISdaSource", [](CProduct& p) { p.SetSPISdaSource(1); },
       [](CProduct& p) { return int64_t{p.GetSPISdaSource()}; }, 1},
      {"SPISlope", [](CProduct& p) { p.SetSPISlope(1); }, [](CProduct& p) { return int64_t{p.GetSPISlope()}; }, 1},
      {"SPIActiveLine", [](CProduct& p) { p.SetSPIActiveLine(1); },
       [](CProduct& p) { return int64_t{p.GetSPIActiveLine()}; }, 1},
      {"SPIDataWidth", [](CProduct& p) { p.SetSPIDataWidth(1); },
       [](CProduct& p) { return int64_t{p.GetSPIDataWidth()}; }, 1},
      {"SPIDataMask", [](CProduct& p) { p.SetSPIDataMask(1000); },
       [](CProduct& p) { return int64_t{p.GetSPIDataMask()}; }, 1000},
      {"SPIData", [](CProduct& p) { p.SetSPIData(1000); }, [](CProduct& p) { return int64_t{p.GetSPIData()}; }, 1000},
      {"SPITimeout", [](CProduct& p) { p.SetSPITimeout(1000); }, [](CProduct& p) { return int64_t{p.GetSPITimeout()}; },
       1000},
      {"IICSclSource", [](CProduct& p) { p.SetIICSclSource(1); },
       [](CProduct& p) { return int64_t{p.GetIICSclSource()}; }, 1},
      {"IICSdaSource", [](CProduct& p) { p.SetIICSdaSource(1); },
       [](CProduct& p) { return int64_t{p.GetIICSdaSource()}; }, 1},
      {"IICAddress", [](CProduct& p) { p.SetIICAddress(1); }, [](CProduct& p) { return int64_t{p.GetIICAddress()}; },
       1},
      {"IICCondition", [](CProduct& p) { p.SetIICCondition(1); },
       [](CProduct& p) { return int64_t{p.GetIICCondition()}; }, 1},
      {"IICActiveLine", [](CProduct& p) { p.SetIICActiveLine(1); },
       [](CProduct& p) { return int64_t{p.GetIICActiveLine()}; }, 1},
  };
  for (const Pair& c : pairs) {
    auto p = MakeProduct();
    c.set(*p);
    EXPECT_EQ(c.get(*p), c.value) << c.name;
  }
  auto p = MakeProduct();
  const auto before = Snapshot(*p);
  for (size_t i = 0; i < before.size(); ++i) EXPECT_NE(before[i], -1) << Getters()[i].name;
  CallEverySetter(*p);
  EXPECT_NE(Snapshot(*p), before);
}

TEST(TriggerAccessors, TimesAreClamped) {
  auto p = MakeProduct();
  p->SetPulseWidth(3);
  EXPECT_EQ(p->GetPulseWidth(), 8);
  p->SetSlopeTime(int64_t{1} << 40);
  EXPECT_EQ(p->GetSlopeTime(), 10000000000);
  p->SetSPITimeout(5);
  EXPECT_EQ(p->GetSPITimeout(), 100);
}

TEST(TriggerAccessors, LevelSettersAddressChannelAndLevel) {
  auto p = MakeProduct();
  auto* slope = p->GetTrigger()->ModeAs<CTriggerModeSlope>(CTrigger::kSlope);
  p->SetSlopeLevel(100.0, 5);  // CH3, lower level
  EXPECT_EQ(slope->GetLevel(2, 1), 100.0);
  EXPECT_EQ(slope->GetLevel(2, 0), 0.0);
  p->SetSlopeLevel(100.0, 6);  // CH4, upper level
  EXPECT_EQ(slope->GetLevel(3, 0), 100.0);
  p->SetSlopeLevel(100.0, 8);
  p->SetSlopeLevel(100.0, -1);
  auto* edge = p->GetTrigger()->ModeAs<CTriggerModeEdge>(CTrigger::kEdge);
  p->SetEdgeLevel(100.0, 8);  // the channel count: nothing
  p->SetEdgeLevel(100.0, -1);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(edge->GetLevel(c), 0.0);
  p->SetEdgeLevel(100.0, 2);
  EXPECT_EQ(edge->GetLevel(2), 100.0);
}

TEST(TriggerAccessors, VideoScreenLevel) {
  auto p = MakeProduct();
  auto* video = p->GetTrigger()->ModeAs<CTriggerModeVideo>(CTrigger::kVideo);
  p->SetVideoScreenLevel(1, 10);  // 10 units at 500 mV/div
  EXPECT_EQ(video->GetScreenLevel(1), 10);
  EXPECT_EQ(video->GetLevel(1), 200.0);
  const POINT marker = video->GetMarkerPoint(1);
  p->SetVideoScreenLevel(4, 30);
  p->SetVideoScreenLevel(-1, 30);
  EXPECT_EQ(video->GetMarkerPoint(1).y, marker.y);
  EXPECT_EQ(video->GetScreenLevel(1), 10);
}

TEST(TriggerAccessors, SourceSettersMoveTheMarkerColour) {
  auto p = MakeProduct();
  p->SetPulseSource(2);
  EXPECT_EQ(p->GetTrigger()->GetMode(CTrigger::kPulse)->GetMarkerColor(), p->GetChannel(2)->GetPenColor());
  p->SetIICActiveLine(5);  // refused by the mode
  EXPECT_EQ(p->GetIICActiveLine(), 0);
  EXPECT_EQ(p->GetIICData(7), p->GetIICData(0));
  EXPECT_EQ(p->GetLINData(4), -1);
  EXPECT_EQ(p->GetPatternCode(4), -1);
}
