// A model whose every field a test sets directly.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "scope/ui/model_access.h"

namespace scope::ui::testing {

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

class FakeModel final : public IScopeModel {
 public:
  FakeModel() {
    for (int i = 0; i < 4; ++i) ch[i].name = "CH" + std::to_string(i + 1);
  }
  FakeChannel ch[4];
  int channels = 4;
  bool math = false;
  int run = 1;
  std::vector<std::string> timebases{"1ns", "2ns", "5ns", "10ns"};
  int timebase = 2;
  int sweep = 0, modes = 14, mode = 0, edgeSource = 1, edgeSlope = 0;
  bool cursors = false;
  int cursorSource = 0;
  int display = 1, timeMode = 0, acquire = 0, xySourceX = 0, xySourceY = 1, averages = 0;
  bool connected = false;
  int connType = 1;
  std::string ip = "192.168.1.72";
  int transfer = 0;
  int resets = 0;
  std::vector<int> screenModes;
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
  bool CursorsOn() const override { return cursors; }
  void SetCursorsOn(bool on) override { cursors = on; }
  void SetCursorSource(int c) override { cursorSource = c; }
  int DisplayType() const override { return display; }
  int TimeMode() const override { return timeMode; }
  void ApplyScreenTimeMode(int m) override { screenModes.push_back(m); }
  int AcquireType() const override { return acquire; }
  int XYSourceX() const override { return xySourceX; }
  int XYSourceY() const override { return xySourceY; }
  int AveragesIndex() const override { return averages; }
  bool Connected() const override { return connected; }
  int ConnectionType() const override { return connType; }
  std::string DeviceIPAddress() const override { return ip; }
  int TransferChannelCount() const override { return transfer; }
  void ResetDefaults() override { ++resets; }
  bool RenderScreen(int, int, GdiPixels*) override { return false; }
};

}  // namespace scope::ui::testing
