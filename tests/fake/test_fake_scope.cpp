// The fake oscilloscope: its settings state, the records it makes from its
// signals, its auto-scale, the editor's download and its reports. Tests that
// talk over TCP use 127.0.46.<n>, one address each.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake/fake_instrument.h"
#include "fake/fake_scope.h"
#include "fake/fake_setup.h"
#include "platform/visa/visa.h"

#include <fcntl.h>

#if defined(FAKE_TEST_WITH_EDITOR)
#include "common/transport/device.h"
#include "common/transport/link_clock.h"
#include "editor/core/product.h"
#endif

namespace {

using brisolt::fake::FakeInstrument;
using brisolt::fake::FakeScope;
using brisolt::fake::FakeSetup;
using brisolt::fake::FakeWaveConfig;
using brisolt::fake::SignalKind;
using brisolt::fake::SignalSpec;

// The whole content of a file.
std::string ReadAll(const std::string& path);

// A scope on no address: its settings changed through its state, its
// records taken directly.
struct Bench {
  FakeInstrument fake;
  FakeScope scope{fake};
};

// Reads one "#9" packet and its line end.
std::string ReadPacket(ViSession vi) {
  std::string head(11, '\0');
  ViUInt32 got = 0;
  if (viRead(vi, reinterpret_cast<ViPBuf>(head.data()), 11, &got) < VI_SUCCESS || got != 11 || head.compare(0, 2, "#9"))
    return {};
  const size_t size = std::stoul(head.substr(2));
  std::string rest(size - 11 + 1, '\0');
  if (viRead(vi, reinterpret_cast<ViPBuf>(rest.data()), static_cast<ViUInt32>(rest.size()), &got) < VI_SUCCESS)
    return {};
  return head + rest.substr(0, got);
}

// Sample units (1/25 division of the channel's volts/div) of a screen record.
std::vector<int> Units(const FakeWaveConfig& c, int ch) {
  std::vector<int> out;
  for (uint8_t b : c.screenBytes[static_cast<size_t>(ch)])
    out.push_back(int(b) - 128 - c.zeroOffset[static_cast<size_t>(ch)]);
  return out;
}

std::pair<int, int> Range(const std::vector<int>& v) {
  auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return {*lo, *hi};
}

// Rising crossings of `level` per record.
int RisingCrossings(const std::vector<int>& v, int level) {
  int n = 0;
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i - 1] < level && v[i] >= level) ++n;
  return n;
}

TEST(FakeScopeSetup, AProbeChangeKeepsTheScaleAtTheInput) {
  FakeSetup s;
  const int scale = FakeSetup::Channel(0, FakeSetup::kScale), probe = FakeSetup::Channel(0, FakeSetup::kProbe);
  ASSERT_TRUE(s.Apply("CHANnel1:PROBe 1.000e+01"));
  EXPECT_EQ(s.Field(probe), "10");
  EXPECT_EQ(s.Field(scale), "1.000000e+02") << "1 V/div at the input is 10 V/div with a x10 probe";
  ASSERT_TRUE(s.Apply("CHANnel1:SCALe 5.000e+00V"));  // 5 V/div x10: 500 mV/div at the input
  ASSERT_TRUE(s.Apply("CHANnel1:PROBe 1.000e+00"));
  EXPECT_EQ(s.Field(probe), "1");
  EXPECT_EQ(s.Field(scale), "5.000000e+00") << "0.5 V/div, not 5 V/div";
  ASSERT_TRUE(s.Apply("CHANnel1:PROBe 1.000e+00"));  // the same factor changes nothing
  EXPECT_EQ(s.Field(scale), "5.000000e+00");
  // A factor the instrument has not: refused, nothing changes.
  EXPECT_FALSE(s.Apply("CHANnel1:PROBe 3.000e+00"));
  EXPECT_EQ(s.Field(probe), "1");
  EXPECT_EQ(s.Field(scale), "5.000000e+00");
}

TEST(FakeScopeSetup, KeepsTheGeneratorPodsAndTheSettingsNoReplyCarries) {
  FakeSetup s;
  const std::string start = s.GeneratorReply();
  EXPECT_EQ(start,
            "ON;SIN;1.000000e+03;1.000000e+00;0.000000e+00; OFF;SIN;1.000000e+03;1.000000e+00;0.000000e+00; "
            "OFF;SIN;1.000000e+03;1.000000e+00;0.000000e+00;");
  struct Case {
    const char* line;
    bool taken;
  };
  for (const Case& c : std::vector<Case>{{":SOURce2:OUTPut 1", true},
                                         {":SOURce2:FUNCtion SQU", true},
                                         {":SOURce2:FREQuency 5.000000e+03", true},
                                         {":SOURce2:VOLTage 2.500000e+00", true},
                                         {":SOURce2:OFFSet 5.000000e-01", true},
                                         {":SOURce4:OUTPut 1", false},
                                         {":SOURce1:FUNCtion TRI", false},
                                         {":SOURce1:FREQuency abc", false},
                                         {":SOURce1:OUTPut 2", false},
                                         {":LA:POD2:DISPlay 1", true},
                                         {":LA:POD3:THReshold 1.500000", true},
                                         {":LA:POD5:DISPlay 1", false},
                                         {":LA:POD1:DISPlay on", false},
                                         {"ACQuire:AVERages 64", true},
                                         {"DISPlay:TYPE DOTS", true},
                                         {"CHANnel3:VERNier ON", true},
                                         {"CHANnel5:VERNier ON", false}})
    EXPECT_EQ(s.Apply(c.line), c.taken) << c.line;
  EXPECT_EQ(s.GeneratorReply(),
            "ON;SIN;1.000000e+03;1.000000e+00;0.000000e+00; ON;SQU;5.000000e+03;2.500000e+00;5.000000e-01; "
            "OFF;SIN;1.000000e+03;1.000000e+00;0.000000e+00;");
  EXPECT_FALSE(s.PodShown(0));
  EXPECT_TRUE(s.PodShown(1));
  EXPECT_DOUBLE_EQ(s.PodThreshold(2), 1.5);
  EXPECT_EQ(s.Averages(), "64");
  EXPECT_EQ(s.DisplayType(), "DOTS");
  EXPECT_EQ(s.Vernier(2), "ON");
  // A fixed reply wins over the state.
  s.SetGeneratorReply("OFF;DC;1;1;0;");
  EXPECT_EQ(s.GeneratorReply(), "OFF;DC;1;1;0;");
}

TEST(FakeScopeSignals, ParsesSignalTextsAndRefusesBadOnes) {
  const SignalSpec base{SignalKind::Sine, 1000.0, 1.0, 0.0, 0.0};
  struct Case {
    const char* text;
    bool ok;
    SignalSpec want;
  };
  for (const Case& c : std::vector<Case>{
           {"square,2e3,0.5,1.5,0.01", true, {SignalKind::Square, 2000.0, 0.5, 1.5, 0.01}},
           {"triangle", true, {SignalKind::Triangle, 1000.0, 1.0, 0.0, 0.0}},
           {"dc,,-2", true, {SignalKind::Dc, 1000.0, -2.0, 0.0, 0.0}},
           {"off", true, {SignalKind::Off, 1000.0, 1.0, 0.0, 0.0}},
           {"noise,0,0.1", true, {SignalKind::Noise, 0.0, 0.1, 0.0, 0.0}},
           {"saw,1000", false, {}},
           {"sine,1k", false, {}},
           {"sine,-5", false, {}},
           {"sine,1000,nan", false, {}},
           {"sine,1000,1,0,-1", false, {}},
           {"sine,1000,1,0,0,7", false, {}},
           {"", false, {}},
       }) {
    SignalSpec got = base;
    std::string error;
    ASSERT_EQ(brisolt::fake::ParseSignal(c.text, base, &got, &error), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
      EXPECT_EQ(got.kind, base.kind) << "a refused text changes nothing";
      continue;
    }
    EXPECT_EQ(got.kind, c.want.kind) << c.text;
    EXPECT_DOUBLE_EQ(got.frequency, c.want.frequency) << c.text;
    EXPECT_DOUBLE_EQ(got.amplitude, c.want.amplitude) << c.text;
    EXPECT_DOUBLE_EQ(got.offset, c.want.offset) << c.text;
    EXPECT_DOUBLE_EQ(got.noise, c.want.noise) << c.text;
  }
  EXPECT_EQ(brisolt::fake::SummariseLine(std::string("TRACe1:DATA:DAC16 CHANnel1,#508192") + std::string(8192, '\0')),
            "TRACe1:DATA:DAC16 CHANnel1,#508192 <8192 bytes>");
  EXPECT_EQ(brisolt::fake::SummariseLine(std::string("A\x01#b", 4)), "A\\x01#b");
}

// At the instrument's defaults (1 V/div, 1 ms/div) the screen record holds
// 250 samples per division at 250 kSa/s; CH1's 1 kHz sine of 1 V swings
// +-25 codes with ten periods, its rising zero crossing at the trigger point
// (the screen's centre); the other channels lie where their signals put them.
TEST(FakeScopeRecords, TheDefaultScreenRecordFollowsTheTimebase) {
  Bench b;
  const FakeWaveConfig c = b.scope.ScreenConfig(true);
  EXPECT_EQ(c.screenSamples, 2500);
  EXPECT_EQ(c.sampleRate, "2.500e+05");
  EXPECT_EQ(c.timePerDivision, 1000000000);
  EXPECT_EQ(c.format, 2);
  EXPECT_EQ(c.runState, '1');
  EXPECT_EQ(c.voltsPerDiv[0], "1.00000");
  EXPECT_EQ((std::array<int, 8>{1, 1, 1, 1, 0, 0, 0, 0}), c.present);
  const std::vector<int> ch1 = Units(c, 0);
  EXPECT_EQ(Range(ch1), (std::pair<int, int>{-25, 25}));
  EXPECT_EQ(RisingCrossings(ch1, 0), 10);
  // The record ends at the right edge: sample 2499 - 1250 is at time 0.
  EXPECT_EQ(ch1[1249], 0);
  EXPECT_GT(ch1[1250], 0);
  EXPECT_LT(ch1[1248], 0);
  EXPECT_EQ(c.triggerSnapshot[0], 0);
  EXPECT_EQ(c.triggerSnapshot[4], 0) << "the fourth sample of the snapshot is at the trigger";
  EXPECT_EQ(Range(Units(c, 1)), (std::pair<int, int>{50, 75}));  // 2.5 V +- 0.5 V
  const auto ch3 = Range(Units(c, 2));                           // -2 V +- 0.5 V: -62.5 .. -37.5
  EXPECT_NEAR(ch3.first, -63, 1);
  EXPECT_NEAR(ch3.second, -38, 1);
  EXPECT_EQ(Range(Units(c, 3)), (std::pair<int, int>{-80, -80}));  // -3.2 V
}

TEST(FakeScopeRecords, RateAndLengthFollowTheTimebaseUpToTheHighestRate) {
  struct Case {
    const char* timebase;
    int64_t samples;
    const char* rate;
  };
  for (const Case& c : std::vector<Case>{{"1.000000000000e-03", 2500, "2.500e+05"},
                                         {"5.000000000000e-07", 2500, "5.000e+08"},
                                         {"2.000000000000e-07", 2000, "1.000e+09"},
                                         {"2.000000000000e-09", 20, "1.000e+09"},
                                         {"1.000000000000e+01", 2500, "2.500e+01"}}) {
    Bench b;
    ASSERT_TRUE(b.scope.Setup().Apply(std::string("TIMebase:SCALe ") + c.timebase));
    const FakeWaveConfig w = b.scope.ScreenConfig(true);
    EXPECT_EQ(w.screenSamples, c.samples) << c.timebase;
    EXPECT_EQ(w.sampleRate, c.rate) << c.timebase;
    EXPECT_EQ(w.screenBytes[0].size(), static_cast<size_t>(c.samples)) << c.timebase;
  }
}

// Codes from volts: volts/div with the probe, position as the zero offset,
// coupling, invert, clipping at the byte's ends.
TEST(FakeScopeRecords, CodesFollowScaleProbePositionCouplingAndInvert) {
  struct Case {
    std::vector<std::string> lines;
    int channel;
    std::pair<int, int> range;  // in sample units, position removed
    int16_t zeroOffset;
    const char* voltsPerDiv;
  };
  for (const Case& c : std::vector<Case>{
           {{"CHANnel1:SCALe 5.000e-01V"}, 0, {-50, 50}, 0, "0.50000"},
           {{"CHANnel1:SCALe 5.000e-01V", "CHANnel1:OFFSet 5.000000e+02mV"}, 0, {-50, 50}, 25, "0.50000"},
           {{"CHANnel1:PROBe 1.000e+01"}, 0, {-25, 25}, 0, "10.0000"},
           {{"CHANnel1:INVert ON"}, 0, {-25, 25}, 0, "1.00000"},
           {{"CHANnel2:COUPling AC"}, 1, {-13, 13}, 0, "1.00000"},
           {{"CHANnel2:COUPling GND"}, 1, {0, 0}, 0, "1.00000"},
           {{"CHANnel4:COUPling AC"}, 3, {0, 0}, 0, "1.00000"},
           // 10 mV/div: the sine's +-1 V is +-2500 codes, clipped to the byte.
           {{"CHANnel1:SCALe 1.000e-02V"}, 0, {-128, 127}, 0, "0.01000"},
           {{"CHANnel1:SCALe 1.000e-02V", "CHANnel1:OFFSet 5.000000e+01mV"},
            0,
            {-128 - 125, 127 - 125},
            125,
            "0.01000"},
       }) {
    Bench b;
    for (const auto& l : c.lines) ASSERT_TRUE(b.scope.Setup().Apply(l)) << l;
    const FakeWaveConfig w = b.scope.ScreenConfig(true);
    const std::string what = c.lines.back();
    EXPECT_EQ(Range(Units(w, c.channel)), c.range) << what;
    EXPECT_EQ(w.zeroOffset[static_cast<size_t>(c.channel)], c.zeroOffset) << what;
    EXPECT_EQ(w.voltsPerDiv[static_cast<size_t>(c.channel)], c.voltsPerDiv) << what;
  }
  // Invert mirrors the record sample by sample.
  Bench plain, inverted;
  ASSERT_TRUE(inverted.scope.Setup().Apply("CHANnel1:INVert ON"));
  const std::vector<int> a = Units(plain.scope.ScreenConfig(true), 0);
  const std::vector<int> d = Units(inverted.scope.ScreenConfig(true), 0);
  ASSERT_EQ(a.size(), d.size());
  int differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += a[i] != -d[i];
  EXPECT_EQ(differ, 0);
}

// The trigger point (time 0, sample 1249 of a 1 ms/div record) is where the
// source crosses the level with the slope, for every trigger mode's source.
TEST(FakeScopeRecords, EachAcquisitionIsAlignedOnTheTrigger) {
  struct Case {
    std::vector<std::string> lines;
    int channel;
    int level;  // sample units, rounded towards zero
    bool rising;
  };
  for (const Case& c : std::vector<Case>{
           {{}, 0, 0, true},
           {{"TRIGger:EDGe:SLOPe FALLing"}, 0, 0, false},
           {{"TRIGger:EDGe:LEVel 5.000000e-01"}, 0, 12, true},
           {{"TRIGger:EDGe:SOURce CHANnel2", "TRIGger:EDGe:LEVel 2.500000e+00"}, 1, 62, true},
           {{"TRIGger:MODE PULSe", "TRIGger:PULSe:SOURce CHANnel3", "TRIGger:PULSe:LEVel -2.000000e+00",
             "TRIGger:PULSe:POLarity NEGAtive"},
            2,
            -50,
            false},
           {{"TRIGger:MODE SLOPe", "TRIGger:SLOPe:ALEVel 5.000000e-01"}, 0, 12, true},
       }) {
    Bench b;
    for (const auto& l : c.lines) ASSERT_TRUE(b.scope.Setup().Apply(l)) << l;
    const std::string what = c.lines.empty() ? "defaults" : c.lines.back();
    const std::vector<int> v = Units(b.scope.ScreenConfig(true), c.channel);
    // The trigger sample is past the level, the one before is not, and the
    // signal goes the slope's way.
    if (c.rising) {
      EXPECT_GE(v[1249], c.level) << what;
      EXPECT_LE(v[1248], c.level) << what;
      EXPECT_GT(v[1349], v[1149]) << what;
    } else {
      EXPECT_LE(v[1249], c.level) << what;
      EXPECT_GE(v[1248], c.level) << what;
      EXPECT_LT(v[1349], v[1149]) << what;
    }
  }
}

TEST(FakeScopeRecords, NoiseMakesEveryAcquisitionNewWhileRunningAndStopFreezesIt) {
  Bench b;
  SignalSpec s = b.scope.Signal(0);
  s.noise = 0.05;
  b.scope.SetSignal(0, s);
  const auto first = b.scope.ScreenConfig(true).screenBytes[0];
  const auto second = b.scope.ScreenConfig(true).screenBytes[0];
  EXPECT_NE(first, second);
  // Same seed, same noise.
  Bench again;
  again.scope.SetSignal(0, s);
  EXPECT_EQ(again.scope.ScreenConfig(true).screenBytes[0], first);
  // The noise is about 0.05 V (1.25 codes) on the sine.
  Bench clean;
  const std::vector<int> c = Units(clean.scope.ScreenConfig(true), 0);
  std::vector<int> n;
  for (uint8_t v : first) n.push_back(int(v) - 128);
  double sum = 0.0;
  for (size_t i = 0; i < c.size(); ++i) sum += double(n[i] - c[i]) * (n[i] - c[i]);
  EXPECT_NEAR(std::sqrt(sum / double(c.size())), 1.25, 0.3);
}

// Over the wire: a running instrument makes a new acquisition per screen
// transfer, a stopped one sends the same record again.
TEST(FakeScopeWire, StoppedTransfersRepeatTheLastAcquisition) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.46.1"));
  FakeScope scope(fake);
  SignalSpec s = scope.Signal(0);
  s.noise = 0.1;
  scope.SetSignal(0, s);
  fake.Start();
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "TCPIP0::127.0.46.1::5025::SOCKET", VI_NULL, 2000, &vi), VI_SUCCESS);
  viSetAttribute(vi, VI_ATTR_TMO_VALUE, 2000);
  // The header packet and two data packets (10000 bytes of four channels).
  auto transfer = [&] {
    std::string all;
    const std::string q = "PRIVate:WAVeform:DATA:DISP?\n";
    for (int k = 0; k < 3; ++k) {
      ViUInt32 n = 0;
      viWrite(vi, reinterpret_cast<ViConstBuf>(q.data()), static_cast<ViUInt32>(q.size()), &n);
      const std::string p = ReadPacket(vi);
      EXPECT_FALSE(p.empty());
      EXPECT_LT(p.size(), 10240u) << "a packet fits the client's reply buffer";
      all += p;
    }
    return all;
  };
  const std::string a = transfer(), b = transfer();
  EXPECT_NE(a, b) << "running: new noise";
  ASSERT_EQ(scope.Setup().Apply("STOP"), true);
  const int64_t taken = scope.Acquisitions();
  const std::string c = transfer(), d = transfer();
  EXPECT_EQ(scope.Acquisitions(), taken);
  EXPECT_EQ(c.substr(129), d.substr(129)) << "stopped: the same data";
  EXPECT_EQ(c[29], '0') << "the header's run state";
  viClose(rm);
  fake.Stop();
}

// The full memory at the depth set: framing samples at both ends, centred
// on the trigger, packets that fit the client's reply buffer.
TEST(FakeScopeRecords, FullMemoryAtTheDepthSet) {
  Bench b;
  ASSERT_TRUE(b.scope.Setup().Apply(":ACQuire:MDEPth 64000"));
  const FakeWaveConfig m = b.scope.MemoryConfig(true);
  EXPECT_EQ(m.memorySamples, 64000);
  EXPECT_EQ(m.format, 1);
  EXPECT_EQ(m.sampleRate, "6.400e+06");  // 64000 samples over 10 ms
  EXPECT_EQ(m.memoryBytes[0].size(), 64000u);
  // The trigger (time 0) is at data sample 32000, after the 16 framing samples.
  const auto& ch1 = m.memoryBytes[0];
  EXPECT_EQ(static_cast<int8_t>(ch1[16 + 31984]), 0);
  EXPECT_LT(static_cast<int8_t>(ch1[16 + 31984 - 64]), 0);
  EXPECT_GT(static_cast<int8_t>(ch1[16 + 31984 + 64]), 0);
  b.scope.Waveforms().SetConfig(m);
  const auto packets = b.scope.Waveforms().MemoryPackets();
  EXPECT_EQ(packets.size(), 32u);  // 2000 samples of four channels each
  for (const auto& p : packets) EXPECT_LT(p.size(), 10240u);
  // A depth the instrument does not have is refused over the wire (below).
  EXPECT_EQ(b.scope.Setup().Field(FakeSetup::kMemoryDepth), "64000");
}

// Every depth the client's Memory Depth dialog offers for the channels
// present is taken over the wire without a report, and the next full-memory
// transfer carries that many samples per channel, to its last packet. The
// memory holds 64M samples in all: a depth beyond a channel's share takes
// the share. A deep record is made as its packets are asked for, so that a
// depth of 16M with four channels costs no more than a small one here.
TEST(FakeScopeRecords, EveryDepthTheDialogOffersIsCapturedWhole) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.46.204"));
  FakeScope scope(fake);
  std::mutex mu;
  std::vector<std::string> reports;
  scope.SetReportHook([&](const std::string& r) {
    std::lock_guard<std::mutex> lock(mu);
    reports.push_back(r);
  });
  fake.Start();
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "TCPIP0::127.0.46.204::5025::SOCKET", VI_NULL, 2000, &vi), VI_SUCCESS);
  struct Row {
    int channels;  // CH1 .. CHn on
    int64_t depth;
    int64_t captured;
  };
  const Row rows[] = {
      {4, 8000, 8000},         {4, 80000, 80000},       {4, 800000, 800000},     {4, 8000000, 8000000},
      {4, 16000000, 16000000}, {2, 16000, 16000},       {2, 160000, 160000},     {2, 1600000, 1600000},
      {2, 16000000, 16000000}, {2, 32000000, 32000000}, {1, 32000, 32000},       {1, 320000, 320000},
      {1, 3200000, 3200000},   {1, 32000000, 32000000}, {1, 64000000, 64000000}, {3, 16000000, 16000000},
      {4, 64000000, 16000000}, {2, 64000000, 32000000}, {4, 4000, 4000},
  };
  size_t sent = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.channels << " channels, depth " << row.depth);
    for (int c = 0; c < 4; ++c)
      ASSERT_TRUE(
          scope.Setup().Apply("CHANnel" + std::to_string(c + 1) + ":DISPlay " + (c < row.channels ? "ON" : "OFF")));
    const std::string line = ":ACQuire:MDEPth " + std::to_string(row.depth) + "\n";
    ViUInt32 n = 0;
    viWrite(vi, reinterpret_cast<ViConstBuf>(line.data()), static_cast<ViUInt32>(line.size()), &n);
    ASSERT_TRUE(fake.WaitForCommands(++sent, 2000));
    // The line is recorded as it arrives, and applied just after.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (scope.Setup().Field(FakeSetup::kMemoryDepth) != std::to_string(row.depth) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(scope.Setup().Field(FakeSetup::kMemoryDepth), std::to_string(row.depth));
    const auto start = std::chrono::steady_clock::now();
    const FakeWaveConfig m = scope.MemoryConfig(true);
    ASSERT_EQ(m.memorySamples, row.captured);
    EXPECT_EQ(std::count(m.present.begin(), m.present.end(), 1), row.channels);
    // Held whole only up to 64000 samples; a deeper record is made on demand.
    EXPECT_EQ(m.memoryBytes[0].size(), row.captured <= 64000 ? static_cast<size_t>(row.captured) : 0u);
    ASSERT_TRUE(m.memorySource);
    scope.Waveforms().SetConfig(m);
    const int64_t ch = row.channels;
    const size_t count = scope.Waveforms().MemoryPacketCount();
    ASSERT_EQ(static_cast<int64_t>(count), (row.captured + m.memoryBlock - 1) / m.memoryBlock);
    for (size_t index : {size_t{0}, count - 1}) {
      const std::string p = scope.Waveforms().MemoryPacket(index);
      ASSERT_GE(p.size(), 129u);
      const int64_t first = static_cast<int64_t>(index) * m.memoryBlock;
      const int64_t block = std::min(m.memoryBlock, row.captured - first);
      EXPECT_EQ(std::stoll(p.substr(2, 9)), 128 + block * ch);
      EXPECT_EQ(std::stoll(p.substr(11, 9)), row.captured * ch);
      EXPECT_EQ(std::stoll(p.substr(20, 9)), first * ch);
      EXPECT_EQ(p.size(), static_cast<size_t>(128 + block * ch + 1));
      EXPECT_LT(p.size(), 10240u);
    }
    EXPECT_EQ(scope.Waveforms().MemoryPacket(count), "");
    // The trigger (time 0, CH1's rising zero crossing) lies mid-record.
    const int64_t mid = 16 + (row.captured - 32) / 2;
    uint8_t around[3] = {};
    m.memorySource(0, mid - 1, 3, around);
    EXPECT_EQ(static_cast<int8_t>(around[1]), 0);
    EXPECT_LE(static_cast<int8_t>(around[0]), 0);
    EXPECT_GE(static_cast<int8_t>(around[2]), 0);
    if (row.captured > 64000) {
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "a deep record was made whole";
    }
  }
  // Bytes made on demand are the bytes held whole.
  ASSERT_TRUE(scope.Setup().Apply(":ACQuire:MDEPth 64000"));
  for (int c = 0; c < 4; ++c) ASSERT_TRUE(scope.Setup().Apply("CHANnel" + std::to_string(c + 1) + ":DISPlay ON"));
  const FakeWaveConfig whole = scope.MemoryConfig(true);
  for (int k = 0; k < 4; ++k) {
    std::vector<uint8_t> made(64000);
    whole.memorySource(k, 0, 64000, made.data());
    EXPECT_EQ(made, whole.memoryBytes[static_cast<size_t>(k)]) << k;
  }
  // Beyond the memory, or not whole: refused, the depth stays.
  const std::string bad = ":ACQuire:MDEPth 64000001\n:ACQuire:MDEPth 12.5\n";
  ViUInt32 n = 0;
  viWrite(vi, reinterpret_cast<ViConstBuf>(bad.data()), static_cast<ViUInt32>(bad.size()), &n);
  ASSERT_TRUE(fake.WaitForCommands(sent + 2, 2000));
  viClose(rm);
  fake.Stop();
  EXPECT_EQ(scope.Setup().Field(FakeSetup::kMemoryDepth), "64000");
  std::lock_guard<std::mutex> lock(mu);
  ASSERT_EQ(reports.size(), 2u) << ::testing::PrintToString(reports);
  EXPECT_NE(reports[0].find("100..64000000"), std::string::npos) << reports[0];
}

TEST(FakeScopeWire, RefusedValuesAndUnknownLinesAreReportedAndChangeNothing) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.46.2"));
  FakeScope scope(fake);
  std::mutex mu;
  std::vector<std::string> reports;
  scope.SetReportHook([&](const std::string& r) {
    std::lock_guard<std::mutex> lock(mu);
    reports.push_back(r);
  });
  fake.Start();
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "TCPIP0::127.0.46.2::5025::SOCKET", VI_NULL, 2000, &vi), VI_SUCCESS);
  const std::string lines =
      ":ACQuire:MDEPth 99\n:ACQuire:MDEPth 1e9\nTIMebase:SCALe -1\nTIMebase:SCALe abc\nCHANnel1:SCALe 0V\n"
      "CHANnel1:PROBe 7\nFROB:NICATE 1\nWHAT?\nCHANnel2:SCALe 2.000e+00V\n";
  ViUInt32 n = 0;
  viWrite(vi, reinterpret_cast<ViConstBuf>(lines.data()), static_cast<ViUInt32>(lines.size()), &n);
  ASSERT_TRUE(fake.WaitForCommands(9, 2000));
  viClose(rm);
  fake.Stop();
  EXPECT_EQ(scope.Setup().Field(FakeSetup::kMemoryDepth), "4000");
  EXPECT_EQ(scope.Setup().Field(FakeSetup::kTimebase), "1.000000e-03");
  EXPECT_EQ(scope.Setup().Field(FakeSetup::Channel(0, FakeSetup::kScale)), "1.000000e+01");
  EXPECT_EQ(scope.Setup().Field(FakeSetup::Channel(0, FakeSetup::kProbe)), "1");
  EXPECT_EQ(scope.Setup().Field(FakeSetup::Channel(1, FakeSetup::kScale)), "2.000000e+01");
  std::lock_guard<std::mutex> lock(mu);
  ASSERT_EQ(reports.size(), 8u) << ::testing::PrintToString(reports);
  EXPECT_NE(reports[0].find("refused: \":ACQuire:MDEPth 99\""), std::string::npos) << reports[0];
  EXPECT_NE(reports[5].find("unknown command: \"CHANnel1:PROBe 7\""), std::string::npos) << reports[5];
  EXPECT_NE(reports[6].find("FROB:NICATE 1"), std::string::npos) << reports[6];
  EXPECT_NE(reports[7].find("WHAT?"), std::string::npos) << reports[7];
}

// Auto-scale: the smallest volts/div that holds the signal in five
// divisions, centred; the timebase that shows at least two periods; an edge
// trigger on CH1 at its middle.
TEST(FakeScopeAutoScale, ChoosesScalesTimebaseAndTrigger) {
  FakeInstrument fake;
  FakeScope scope(fake);
  for (const char* l : {"CHANnel1:SCALe 1.000e+01V", "CHANnel1:OFFSet 2.000000e+04mV", "CHANnel2:PROBe 1.000e+01",
                        "TIMebase:SCALe 1.000000000000e-07", "TRIGger:EDGe:SOURce CHANnel4", "STOP"})
    ASSERT_TRUE(scope.Setup().Apply(l)) << l;
  scope.SetSignal(2, SignalSpec{SignalKind::Off});
  auto field = [&](int i) { return scope.Setup().Field(i); };
  // Through the fake's table, as the client's "AUToscale" line would.
  ASSERT_TRUE(fake.ListenTcp("127.0.46.3"));
  fake.Start();
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "TCPIP0::127.0.46.3::5025::SOCKET", VI_NULL, 2000, &vi), VI_SUCCESS);
  ViUInt32 n = 0;
  viWrite(vi, reinterpret_cast<ViConstBuf>("AUToscale\n*IDN?\n"), 16, &n);
  std::string buf(256, '\0');
  ViUInt32 got = 0;
  viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE);
  viRead(vi, reinterpret_cast<ViPBuf>(buf.data()), 256, &got);  // the identity: auto-scale is done
  viClose(rm);
  fake.Stop();
  using F = FakeSetup;
  // CH1: 2 V peak to peak: 500 mV/div (4 divisions), centred.
  EXPECT_EQ(field(F::Channel(0, F::kScale)), "5.000000e+00");
  EXPECT_EQ(field(F::Channel(0, F::kOffset)), "0");
  // CH2: 2..3 V with probe x10 shows 20..30 V; the position reaches four
  // divisions at most, so 5 V/div with the trace at 1 +- 1 division.
  EXPECT_EQ(field(F::Channel(1, F::kScale)), "5.000000e+01");
  EXPECT_EQ(field(F::Channel(1, F::kOffset)), "-100");
  // CH3 has no signal: off. CH4 (-3.2 V DC): 2 V/div keeps it within two divisions.
  EXPECT_EQ(field(F::Channel(2, F::kDisplay)), "OFF");
  EXPECT_EQ(field(F::Channel(3, F::kScale)), "2.000000e+01");
  EXPECT_EQ(field(F::Channel(3, F::kOffset)), "0");
  EXPECT_EQ(field(F::kTimebase), "2.000000e-04");
  EXPECT_EQ(field(F::kTriggerMode), "EDGE");
  EXPECT_EQ(field(F::kEdge), "CHANnel1");
  EXPECT_EQ(field(F::kEdge + 1), "0.000000e+00");
  EXPECT_EQ(field(F::kEdge + 6), "RISIng");
  EXPECT_EQ(field(F::kRun), "ON");
}

std::string DownloadBlock(int slot, int channel, const std::vector<int16_t>& samples, size_t from,
                          const char* length = "#508192") {
  std::string b = "TRACe" + std::to_string(slot) + ":DATA:DAC16 CHANnel" + std::to_string(channel) + "," + length;
  for (size_t i = from; i < from + 4096; ++i) {
    const auto u = static_cast<uint16_t>(samples[i]);
    b.push_back(static_cast<char>(u & 0xFF));
    b.push_back(static_cast<char>(u >> 8));
  }
  return b;
}

TEST(FakeScopeDownload, KeepsBothHalvesPerSlotAndWritesAFile) {
  char folder[] = "/tmp/fake-arb-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.46.4"));
  FakeScope scope(fake);
  scope.SetArbFolder(folder);
  std::vector<std::string> reports;
  std::mutex mu;
  scope.SetReportHook([&](const std::string& r) {
    std::lock_guard<std::mutex> lock(mu);
    reports.push_back(r);
  });
  fake.Start();
  std::vector<int16_t> wave(8192);
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<int16_t>(int(i * 8) - 32767);
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ASSERT_EQ(viOpen(rm, "TCPIP0::127.0.46.4::5025::SOCKET", VI_NULL, 2000, &vi), VI_SUCCESS);
  // A block of the wrong length first: refused, and it does not count as a half.
  std::string shortBlock = "TRACe2:DATA:DAC16 CHANnel1,#14abcd";
  for (const std::string& b : {shortBlock, DownloadBlock(2, 1, wave, 0), DownloadBlock(2, 1, wave, 4096)}) {
    ViUInt32 n = 0;
    viWrite(vi, reinterpret_cast<ViConstBuf>(b.data()), static_cast<ViUInt32>(b.size()), &n);
  }
  ASSERT_TRUE(fake.WaitForCommands(3, 2000));
  viClose(rm);
  fake.Stop();
  ASSERT_TRUE(scope.Arb(2).has_value());
  EXPECT_EQ(*scope.Arb(2), wave);
  EXPECT_EQ(scope.ArbChannel(2), 1);
  EXPECT_FALSE(scope.Arb(1).has_value());
  {
    std::lock_guard<std::mutex> lock(mu);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("a block of 4 bytes, 8192 expected"), std::string::npos) << reports[0];
  }
  const std::string path = std::string(folder) + "/arb2.bin";
  const std::string bytes = ReadAll(path);
  ASSERT_EQ(bytes.size(), 16384u);
  EXPECT_EQ(bytes.substr(0, 8192), DownloadBlock(2, 1, wave, 0).substr(34));
  EXPECT_EQ(bytes.substr(8192), DownloadBlock(2, 1, wave, 4096).substr(34));
  std::remove(path.c_str());
  rmdir(folder);
}

// Once switched on, the pods carry a counter of 100 us steps, pod k its bits
// k .. k + 7.
TEST(FakeScopeRecords, PodsShowACounterOnceSwitchedOn) {
  Bench b;
  EXPECT_TRUE(b.scope.ScreenConfig(true).screenBytes[4].empty());
  ASSERT_TRUE(b.scope.Setup().Apply(":LA:POD1:DISPlay 1"));
  ASSERT_TRUE(b.scope.Setup().Apply(":LA:POD4:DISPlay 1"));
  const FakeWaveConfig c = b.scope.ScreenConfig(true);
  EXPECT_EQ((std::array<int, 8>{1, 1, 1, 1, 1, 0, 0, 1}), c.present);
  const auto& l1 = c.screenBytes[4];
  const auto& l4 = c.screenBytes[7];
  ASSERT_EQ(l1.size(), 2500u);
  ASSERT_EQ(l4.size(), 2500u);
  // 4 us per sample: the counter steps every 25 samples.
  int steps = 0;
  for (size_t i = 1; i < l1.size(); ++i) {
    if (l1[i] == l1[i - 1]) continue;
    ++steps;
    EXPECT_EQ(static_cast<uint8_t>(l1[i] - l1[i - 1]), 1) << i;
    EXPECT_EQ(l4[i] & 0x1F, (l1[i] >> 3) & 0x1F) << i;
  }
  EXPECT_NEAR(steps, 100, 1);
}

#if defined(FAKE_PROGRAM)
// The program, started as a process: refuses bad options with a reason,
// logs every line it receives (blocks by their length) and reports unknown
// lines on standard error.
struct Process {
  pid_t pid = -1;
  bool Start(const std::vector<std::string>& args, const std::string& errPath) {
    std::vector<char*> argv;
    std::string program = FAKE_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int r = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return r == 0;
  }
  int Wait() {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// (Through rdbuf: g++ 12 warns of a null dereference inside istreambuf_iterator.)
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(FakeScopeProgram, RefusesBadOptionsWithAReason) {
  const std::string err = "/tmp/fake-program-options-" + std::to_string(getpid()) + ".err";
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  for (const Case& c : std::vector<Case>{{{"--ch1", "saw"}, "unknown signal kind \"saw\""},
                                         {{"--ch2", "sine,-3"}, "bad frequency"},
                                         {{"--noise", "x"}, "--noise: bad value"},
                                         {{"--port", "0"}, "usage:"},
                                         {{"--frobnicate"}, "usage:"}}) {
    Process p;
    ASSERT_TRUE(p.Start(c.args, err));
    EXPECT_EQ(p.Wait(), 2) << c.args[0];
    EXPECT_NE(ReadAll(err).find(c.says), std::string::npos) << c.args[0] << ": " << ReadAll(err);
  }
  std::remove(err.c_str());
}

TEST(FakeScopeProgram, LogsEveryLineAndReportsUnknownOnes) {
  const std::string base = "/tmp/fake-program-" + std::to_string(getpid());
  const std::string err = base + ".err", log = base + ".log";
  std::remove(log.c_str());
  Process p;
  ASSERT_TRUE(p.Start({"--address", "127.0.46.6", "--quiet", "--log", log, "--editor"}, err));
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ViStatus opened = VI_ERROR_RSRC_NFOUND;
  for (int i = 0; i < 100 && opened != VI_SUCCESS; ++i) {
    opened = viOpen(rm, "TCPIP0::127.0.46.6::5025::SOCKET", VI_NULL, 500, &vi);
    if (opened != VI_SUCCESS) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(opened, VI_SUCCESS);
  viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE);
  viSetAttribute(vi, VI_ATTR_TMO_VALUE, 2000);
  std::vector<int16_t> wave(8192, 7);
  const std::string lines = "BOGUS 1\n" + DownloadBlock(1, 1, wave, 0) + "*IDN?\n";
  ViUInt32 n = 0;
  viWrite(vi, reinterpret_cast<ViConstBuf>(lines.data()), static_cast<ViUInt32>(lines.size()), &n);
  std::string reply(256, '\0');
  ViUInt32 got = 0;
  EXPECT_EQ(viRead(vi, reinterpret_cast<ViPBuf>(reply.data()), 256, &got), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(reply.substr(0, got), std::string(brisolt::fake::kEditorIdentity) + "\n");
  viClose(rm);
  kill(p.pid, SIGTERM);
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_EQ(ReadAll(log), "BOGUS 1\nTRACe1:DATA:DAC16 CHANnel1,#508192 <8192 bytes>\n*IDN?\n");
  EXPECT_NE(ReadAll(err).find("unknown command: \"BOGUS 1\""), std::string::npos) << ReadAll(err);
  std::remove(err.c_str());
  std::remove(log.c_str());
}
#endif

#if defined(FAKE_TEST_WITH_EDITOR)
// The editor's own download code against the fake: what arrives in the
// slot is, byte for byte, the editor's two blocks.
TEST(FakeScopeDownload, TheEditorsDownloadArrivesByteForByte) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.46.5"));
  fake.SetIdentity(brisolt::fake::kEditorIdentity);
  FakeScope scope(fake);
  fake.Start();
  brisolt::link::FakeLinkClock clock;
  quennet::CProduct product(clock);
  for (size_t i = 0; i < product.MutableSamples().size(); ++i)
    product.MutableSamples()[i] = std::sin(0.001 * double(i)) * 0.9;
  auto dev = std::make_unique<brisolt::link::CDeviceVisaDSO>(brisolt::link::TransportVariant::Editor(), &clock);
  dev->m_connectionType = brisolt::link::kConnectLan;
  dev->SetIPAddress("127.0.46.5");
  product.SetDevice(std::move(dev));
  product.downloadPosition = 3;
  product.downloadChannel = 2;
  ASSERT_EQ(product.DiscoverDevices(), 1);
  ASSERT_EQ(product.OpenDevice(), 1);
  product.linked = true;
  EXPECT_TRUE(product.DownloadToDevice());
  product.CloseDevice();
  ASSERT_TRUE(fake.WaitForCommands(3, 2000));
  fake.Stop();
  const auto blocks = product.DownloadBlocks();
  const auto arb = scope.Arb(4);
  ASSERT_TRUE(arb.has_value());
  std::string got;
  for (int16_t v : *arb) {
    got.push_back(static_cast<char>(static_cast<uint16_t>(v) & 0xFF));
    got.push_back(static_cast<char>(static_cast<uint16_t>(v) >> 8));
  }
  EXPECT_EQ(got, blocks[0].substr(34) + blocks[1].substr(34));
  EXPECT_EQ(scope.ArbChannel(4), 3);
}
#endif

}  // namespace
