// A model whose every field a test sets directly.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "scope/ui/model_access.h"

namespace scope::ui::testing {

// One analog channel's values as the fake reports them: each list of texts pairs with an index
// into it, so the defaults show "5mV", "DC", "X1", "OFF" and "Coarse". Nothing checks an index
// against its list's size.
struct FakeChannel {
  bool on = true;
  std::string name;
  std::vector<std::string> volts{"2mV", "5mV", "10mV", "20mV"};
  int volt = 1;
  std::vector<std::string> couplings{"DC", "AC", "GND"};
  int coupling = 0;
  std::vector<std::string> probes{"X1", "X10", "X100"};
  int probe = 0;
  std::vector<std::string> bandwidths{"OFF", "20M"};
  int bandwidth = 0;
  std::vector<std::string> fine{"Coarse", "Fine"};
  int fineIndex = 0;
  bool inverted = false;
};

// A test assigns the public fields, and each read override returns them unchanged. Each setter or
// action override only records its argument in a field (a vector, map or counter), so a test can
// check what the code under test asked for.
class FakeModel final : public IScopeModel {
 public:
  FakeModel() {
    // The FakeChannel default name is empty, so the four names "CH1" to "CH4" are filled in here.
    for (int i = 0; i < 4; ++i) ch[i].name = "CH" + std::to_string(i + 1);
  }
  // The channel accessors index this array directly, so their channel argument must be 0 to 3
  // whatever `channels` says.
  FakeChannel ch[4];
  int channels = 4;
  bool math = false;
  int run = 1;
  std::vector<std::string> timebases{"1ns", "2ns", "5ns", "10ns"};
  int timebase = 2;
  // Mode 0 is the one whose source and slope TriggerValue takes from edgeSource and edgeSlope.
  int sweep = 0, modes = 14, mode = 0, edgeSource = 1, edgeSlope = 0;
  bool cursors = false;
  int cursorSource = 0;
  int display = 1, acquire = 0, xySourceX = 0, xySourceY = 1, averages = 0;
  TimebaseMode timeMode = TimebaseMode::Main;
  bool connected = false;
  int connType = 1;
  std::string ip = "192.168.1.72";
  int transfer = 0;
  int memoryDepth = 4000;
  int resets = 0;
  // Each ApplyScreenTimeMode call appends its mode's number here, in call order.
  std::vector<int> screenModes;
  // Keyed by (channel, index); a second set for the same key overwrites the first, so only the
  // last text is kept.
  std::map<std::pair<int, int>, std::string> fineTextsSet;
  std::map<int, std::string> offTextsSet;

  int AnalogChannelCount() const override { return channels; }
  bool ChannelOn(int c) const override { return ch[c].on; }
  std::string ChannelName(int c) const override { return ch[c].name; }
  std::vector<std::string> VoltDivTexts(int c) const override { return ch[c].volts; }
  int VoltDivIndex(int c) const override { return ch[c].volt; }
  std::vector<std::string> CouplingTexts(int c) const override { return ch[c].couplings; }
  int CouplingIndex(int c) const override { return ch[c].coupling; }
  std::vector<std::string> ProbeTexts(int c) const override { return ch[c].probes; }
  int ProbeIndex(int c) const override { return ch[c].probe; }
  std::vector<std::string> BandwidthTexts(int c) const override { return ch[c].bandwidths; }
  int BandwidthIndex(int c) const override { return ch[c].bandwidth; }
  std::vector<std::string> FineCoarseTexts(int c) const override { return ch[c].fine; }
  int FineCoarseIndex(int c) const override { return ch[c].fineIndex; }
  bool ChannelInverted(int c) const override { return ch[c].inverted; }
  void SetChannelBandwidthOffText(int c, const std::string& t) override { offTextsSet[c] = t; }
  void SetChannelFineCoarseText(int c, int i, const std::string& t) override { fineTextsSet[{c, i}] = t; }
  bool MathOn() const override { return math; }
  int RunState() const override { return run; }
  std::vector<std::string> TimebaseTexts() const override { return timebases; }
  int TimebaseIndex() const override { return timebase; }
  int TriggerSweep() const override { return sweep; }
  int TriggerModeCount() const override { return modes; }
  int TriggerMode() const override { return mode; }
  int EdgeSource() const override { return edgeSource; }
  int EdgeSlope() const override { return edgeSlope; }
  // Trigger settings by (mode, field, index); the Edge source and slope
  // come from edgeSource and edgeSlope.
  std::map<std::tuple<int, TriggerField, int>, std::int64_t> trig;
  // For mode 0, Source and Slope come from the edge fields whatever the index. Any other request
  // is looked up in `trig`, and an absent key gives -1. Example: with trig[{3, Data, 2}] = 7,
  // TriggerValue(3, Data, 2) is 7 and TriggerValue(3, Data, 1) is -1.
  std::int64_t TriggerValue(int m, TriggerField f, int index = 0) const override {
    if (m == 0 && f == TriggerField::Source) return edgeSource;
    if (m == 0 && f == TriggerField::Slope) return edgeSlope;
    const auto it = trig.find({m, f, index});
    return it == trig.end() ? -1 : it->second;
  }
  bool CursorsOn() const override { return cursors; }
  void SetCursorsOn(bool on) override { cursors = on; }
  void SetCursorSource(int c) override { cursorSource = c; }
  int CursorSource() const override { return cursorSource; }
  int DisplayType() const override { return display; }
  TimebaseMode TimeMode() const override { return timeMode; }
  void ApplyScreenTimeMode(TimebaseMode m) override { screenModes.push_back(TimebaseModeNumber(m)); }
  int AcquireType() const override { return acquire; }
  int XYSourceX() const override { return xySourceX; }
  int XYSourceY() const override { return xySourceY; }
  int AveragesIndex() const override { return averages; }
  bool Connected() const override { return connected; }
  int ConnectionType() const override { return connType; }
  std::string DeviceIPAddress() const override { return ip; }
  int TransferChannelCount() const override { return transfer; }
  int MemoryDepth() const override { return memoryDepth; }
  // Only counts calls; no field goes back to its default.
  void ResetDefaults() override { ++resets; }
  // Always fails and leaves the pixel buffer untouched.
  bool RenderScreen(int, int, GdiConstPixels*) override { return false; }

  // The generator and the logic pods.
  int ddsCount = 2, ddsCurrent = 0;
  int ddsOutput[3] = {0, 1, 0};
  int ddsWaveform[3] = {0, 1, 2};
  double ddsFrequency[3] = {1000.0, 2500.0, 50.0};
  double ddsAmplitude[3] = {1.0, 0.5, 2.0};
  double ddsOffset[3] = {0.0, 0.25, 1.5};
  std::vector<int> ddsChannelsSet;
  bool logicPresent[4] = {false, false, false, false};
  // Bounds the three-element arrays below, independent of ddsCount.
  static bool DDSValid(int c) { return c >= 0 && c < 3; }
  int DDSChannelCount() const override { return ddsCount; }
  int DDSCurrentChannel() const override { return ddsCurrent; }
  // Every requested channel is recorded, even an invalid one, but only a valid one becomes
  // current: SetDDSCurrentChannel(5) appends 5 and keeps ddsCurrent.
  void SetDDSCurrentChannel(int c) override {
    ddsChannelsSet.push_back(c);
    if (DDSValid(c)) ddsCurrent = c;
  }
  // An out-of-range channel reads as output 0; the later readers give waveform 0, 1000 Hz,
  // amplitude 1.0 and offset 0.0.
  int DDSOutput(int c) const override { return DDSValid(c) ? ddsOutput[c] : 0; }
  int DDSWaveform(int c) const override { return DDSValid(c) ? ddsWaveform[c] : 0; }
  double DDSFrequency(int c) const override { return DDSValid(c) ? ddsFrequency[c] : 1000.0; }
  double DDSAmplitude(int c) const override { return DDSValid(c) ? ddsAmplitude[c] : 1.0; }
  double DDSOffset(int c) const override { return DDSValid(c) ? ddsOffset[c] : 0.0; }
  // Pods outside 0 to 3 read as absent.
  bool LogicPodPresent(int pod) const override { return pod >= 0 && pod < 4 && logicPresent[pod]; }

  // The pop-up panels' reads.
  int mathOperator = 1;
  int mathSource[3] = {0, 1, 0};
  std::vector<std::string> mathScales{"1mV", "2mV", "5mV"};
  int mathScale = 1;
  int fftWindow = 1, fftUnits = 0;
  std::vector<std::string> fftSpans{"50Hz", "100Hz", "200Hz"};
  int fftSpan = 0;
  std::int64_t fftCentre = 0;
  int measureSource = 0;
  std::map<std::pair<int, int>, int> measureItems;  // (channel, item) -> state; absent -1
  int MathOperator() const override { return mathOperator; }
  // `which` outside 0 to 2 gives -1.
  int MathSource(int which) const override { return which >= 0 && which < 3 ? mathSource[which] : -1; }
  std::vector<std::string> MathScaleTexts() const override { return mathScales; }
  int MathScaleIndex() const override { return mathScale; }
  int FFTWindow() const override { return fftWindow; }
  int FFTUnits() const override { return fftUnits; }
  std::vector<std::string> FFTSpanTexts() const override { return fftSpans; }
  int FFTSpanIndex() const override { return fftSpan; }
  std::int64_t FFTCentre() const override { return fftCentre; }
  int MeasureSource() const override { return measureSource; }
  // An item never set reads as -1.
  int MeasureItemState(int c, int item) const override {
    const auto it = measureItems.find({c, item});
    return it == measureItems.end() ? -1 : it->second;
  }

  // Gestures: a grid from (50, 50) to (550, 450); positions follow y in
  // steps of 2 pixels around y = 250, clamped like the model's.
  RECT grid{50, 50, 550, 450};
  POINT chMarker[4] = {{40, 250}, {40, 200}, {40, 150}, {40, 100}};
  int chPos[4] = {0, 0, 0, 0};
  POINT mathMarker{40, 300};
  int mathOffset = 0;
  RECT triggerBox{555, 230, 570, 240};
  POINT horMarker{300, 40};
  long long horPos = 0;
  POINT anchor{0, 0};
  std::vector<std::pair<int, POINT>> cursorsPlaced;
  std::vector<std::pair<POINT, bool>> triggerDrags;
  int triggerResets = 0;

  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
  RECT GridRect() const override { return grid; }
  POINT ChannelMarker(int c) const override { return chMarker[c]; }
  int ChannelPosition(int c) const override { return chPos[c]; }
  // The channel argument is ignored. The division truncates toward zero: y = 245 gives 2, y = 255
  // gives -2, and y = 0 gives 125, clamped to 100.
  int ScreenYToPosition(int, POINT pt) const override { return Clamp((250 - pt.y) / 2, -100, 100); }
  POINT MathMarker() const override { return mathMarker; }
  int MathOffset() const override { return mathOffset; }
  // Same mapping as positions but clamped to -128 to 127: y = 10 gives 120, and y = 600 gives
  // -175, clamped to -128.
  int ScreenYToLevel(POINT pt) const override { return Clamp((250 - pt.y) / 2, -128, 127); }
  // Left and top edges hit, right and bottom do not: (555, 230) hits, while (570, 235) and (560,
  // 240) miss.
  bool TriggerHitTest(POINT pt) override {
    return pt.x >= triggerBox.left && pt.x < triggerBox.right && pt.y >= triggerBox.top && pt.y < triggerBox.bottom;
  }
  // Records each point with its final flag; no level or other field changes.
  void TriggerDrag(POINT pt, bool final) override { triggerDrags.push_back({pt, final}); }
  void TriggerResetLevel() override { ++triggerResets; }
  POINT HorizontalMarker() const override { return horMarker; }
  long long HorizontalPosition() const override { return horPos; }
  // Absolute: x = 301 gives 1000 and x = 299 gives -1000, computed in long long.
  long long PositionFromX(POINT pt) const override { return (pt.x - 300) * 1000LL; }
  void SetDragAnchor(POINT pt) override { anchor = pt; }
  // Relative to the anchor from SetDragAnchor and to horPos, which it does not update: anchor
  // (100, 0), x = 130 and horPos 0 give 300.
  long long DragPosition(POINT pt) override { return horPos + (pt.x - anchor.x) * 10LL; }
  // Records the cursor index with its point, in call order.
  void PlaceCursor(int i, POINT pt) override { cursorsPlaced.push_back({i, pt}); }
};

}  // namespace scope::ui::testing
