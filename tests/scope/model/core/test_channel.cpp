/*
 * Tests the channel model against a screen and horizontal from the shared fixture: start settings,
 * marker placement at the grid edges, the volts/div and probe tables, analog and logic trace
 * drawing, marker and label text, and debug trace lines. Register sets a channel up with volt
 * scales, probes and texts, and ThreePoints or an inline Create builds a CDataDSO record on the
 * same horizontal, which the channel takes with SetSampleRecord. DrawWave or Draw then paints into
 * a Bitmap, and the tests read back lit pixels or the GDI calls a recorder saw. The display type
 * is process-wide, so each drawing test sets it through DisplayTypeScope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>

#include <common/format/format.h>
#include <platform/gdi/gdi_bits.h>

#include "model_fixture.h"
#include "platform/trace/trace.h"
#include "scope/model/core/channel_klx300.h"
#include "scope/model/core/display_type.h"

using model_test::Bitmap;
using model_test::Model;

namespace {

// COLORREF keeps red in the low byte, so 0x00FFFF is full red plus full green, which is yellow.
constexpr COLORREF kYellow = 0x00FFFF;

// A channel filled the way the product registers the instrument's channels.
void Register(CChannel& c, int index, int position, const char* name, COLORREF color, CHorizontal* h) {
  // Fourteen scales from 0.5 mV to 10 V put 500 mV at index 9, which the tests pick with
  // SetVoltIndex(9); the four probes sit at indices 0 to 3 with factors 1 to 1000.
  c.Init(index, position);
  c.SetName(name);
  c.SetBrushColor(color);
  c.SetPenColor(color);
  c.SetHorizontal(h);
  for (double mv : {0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0})
    c.AddVoltScale(mv);
  c.AddProbe("x 1", 1.0);
  c.AddProbe("x 10", 10.0);
  c.AddProbe("x 100", 100.0);
  c.AddProbe("x 1000", 1000.0);
  c.SetCouplingText(0, "DC");
  c.SetCouplingText(1, "AC");
  c.SetCouplingText(2, "GND");
  c.SetBandwidthText(0, "OFF");
  c.SetBandwidthText(1, "20M");
  c.SetFineCoarseText(0, "Coarse");
  c.SetFineCoarseText(1, "Fine");
}

using model_test::DisplayTypeScope;

// A screen record of 3 samples, 1 us apart, ending at the right edge of a
// 1 us/div screen: x = 400, 450, 500 on a 500-pixel grid.
std::unique_ptr<CDataDSO> ThreePoints(CHorizontal* h, std::vector<int16_t> samples, double scale = 500.0) {
  // Format 2 with 3 samples at 1e6 samples/s, captured at `scale` mV/div.
  auto r = CDataDSO::Create(h, 2, std::move(samples), 3, 1e6, scale, 0, CDataDSO::Snapshot{}, 1.0, 0);
  // Create can return null, as the zero-rate case further down shows, so UpdateView is only called
  // on a record that exists.
  if (r) r->UpdateView();
  return r;
}

}  // namespace

// Indices 2 and 5 fall on either side of the analog/logic split; the analog channel starts enabled
// at volt index 6 with no record, and kDefaultState makes it not acquirable.
TEST(ModelChannel, InitGivesTheStartSettings) {
  CChannelDSO analog, logic;
  analog.Init(2, -25);
  logic.Init(5, 25);
  EXPECT_FALSE(analog.IsLogic());
  EXPECT_TRUE(logic.IsLogic());
  EXPECT_EQ(analog.GetEnabled(), 1);
  EXPECT_EQ(analog.GetVoltIndex(), 6);
  EXPECT_EQ(analog.GetPosition(), -25);
  EXPECT_EQ(analog.GetBrushColor(), 0xC0C0C0u);
  EXPECT_EQ(analog.GetMarkerState(), CChannel::kMarkerInside);
  EXPECT_EQ(analog.GetSampleRecord(), nullptr);
  analog.SetState(CChannelDSO::kDefaultState);
  EXPECT_FALSE(analog.IsAcquirable());
}

TEST(ModelChannel, MarkerStatesAtTheGridEdges) {
  const RECT grid{15, 15, 515, 415};
  struct Case {
    int position;
    int y;
    int state;
  };
  // The grid is 400 pixels tall with its centre at 215, so one position unit is 2 pixels: 0 gives
  // 215, 1 gives 213 and 100 gives the top row 15. Past ±100 the y stays on the edge, and the
  // state says which edge.
  const Case cases[] = {
      {100, 15, CChannel::kMarkerInside},
      {101, 15, CChannel::kMarkerTop},
      {-100, 415, CChannel::kMarkerInside},
      {-101, 415, CChannel::kMarkerBottom},
      {0, 215, CChannel::kMarkerInside},
      {1, 213, CChannel::kMarkerInside},
      {std::numeric_limits<int>::max(), 15, CChannel::kMarkerTop},
      {std::numeric_limits<int>::min(), 415, CChannel::kMarkerBottom},
  };
  CChannelDSO c;
  c.Init(0, 0);
  for (const Case& k : cases) {
    c.SetPosition(k.position, grid);
    // Positions from outside saturate at the model's bound.
    EXPECT_EQ(c.GetPosition(), CChannel::SaturateScreenUnits(k.position));
    // For this grid the marker x stays 10 pixels left of the grid's left edge, whatever the
    // position.
    EXPECT_EQ(c.GetMarkerPoint().x, 5) << k.position;
    EXPECT_EQ(c.GetMarkerPoint().y, k.y) << k.position;
    EXPECT_EQ(c.GetMarkerState(), k.state) << k.position;
  }
  // Rounding half away from zero on an odd height; a zero-height grid.
  c.SetPosition(50, RECT{0, 0, 10, 3});
  EXPECT_EQ(c.GetMarkerPoint().y, 1);
  // With top equal to bottom the marker stays at y 7, and although position 100 would reach the
  // top, the state stays inside.
  c.SetPosition(100, RECT{0, 7, 0, 7});
  EXPECT_EQ(c.GetMarkerPoint().y, 7);
  EXPECT_EQ(c.GetMarkerState(), CChannel::kMarkerInside);
}

// The texts and GetVoltsPerDiv follow the probe factor, so index 9 (500 mV) reads 50000 with the x
// 100 probe, while FindVoltIndex still matches the unscaled 500.
TEST(ModelChannel, ProbeChangeRebuildsTheVoltsPerDivTexts) {
  CChannelKLX300 c;
  Register(c, 0, 75, "CH1", kYellow, nullptr);
  EXPECT_EQ(c.GetVoltText(9), FormatVoltsPerDiv(500.0));
  c.SetProbe(2);
  EXPECT_EQ(c.GetVoltText(9), FormatVoltsPerDiv(50000.0));
  EXPECT_EQ(c.GetVoltText(0), FormatVoltsPerDiv(50.0));
  EXPECT_EQ(c.GetVoltsPerDiv(9), 50000.0);
  // The values stay at probe x 1.
  EXPECT_EQ(c.FindVoltIndex(500.0), 9);
  // An unknown probe counts as factor 0.
  c.SetProbe(7);
  // Probe 7 is past the four registered probes, so every text and value drops to zero until a
  // valid probe is set again.
  EXPECT_EQ(c.GetVoltText(9), FormatVoltsPerDiv(0.0));
  EXPECT_EQ(c.GetVoltsPerDiv(9), 0.0);
  c.SetProbe(0);
  EXPECT_EQ(c.GetVoltText(13), FormatVoltsPerDiv(10000.0));
}

// Indices outside the tables give 0.0 or an empty string, and FindVoltIndex needs an exact match,
// returning -1 otherwise.
TEST(ModelChannel, LookupsOfAbsentKeys) {
  CChannelKLX300 c;
  Register(c, 0, 75, "CH1", kYellow, nullptr);
  EXPECT_EQ(c.FindVoltIndex(0.5), 0);
  EXPECT_EQ(c.FindVoltIndex(0.4999), -1);
  EXPECT_EQ(c.GetVoltsPerDiv(14), 0.0);
  EXPECT_EQ(c.GetVoltsPerDiv(-1), 0.0);
  EXPECT_EQ(c.GetProbeText(3), "x 1000");
  EXPECT_EQ(c.GetProbeText(4), "");
  EXPECT_EQ(c.GetProbeFactor(9), 0.0);
  EXPECT_EQ(c.GetCouplingText(2), "GND");
  EXPECT_EQ(c.GetBandwidthText(-5), "");
  EXPECT_EQ(c.GetFineCoarseText(1), "Fine");

  // The base table starts at 1 mV.
  CChannelDSO base;
  base.Init(0, 0);
  for (double mv : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0})
    base.AddVoltScale(mv);
  // Without the 0.5 mV entry, 0.5 is absent and 1 mV becomes index 0.
  EXPECT_EQ(base.FindVoltIndex(0.5), -1);
  EXPECT_EQ(base.FindVoltIndex(1.0), 0);
}

TEST(ModelChannel, TablesStayConsistentWhileAnotherThreadRebuildsThem) {
  CChannelKLX300 c;
  Register(c, 0, 75, "CH1", kYellow, nullptr);
  c.SetVoltIndex(9);
  std::set<std::string> texts;
  std::set<double> values;
  for (double f : {1.0, 10.0, 100.0, 1000.0}) {
    texts.insert(FormatVoltsPerDiv(500.0 * f));
    values.insert(500.0 * f);
  }
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      c.SetProbe(i % 4);
      c.SetPosition(i % 200 - 100, RECT{0, 0, 500, 400});
    }
    done = true;
  });
  int reads = 0;
  bool consistent = true;
  // At least 100 reads happen even if the writer finishes first, and reading goes on until it is
  // done.
  while (!done || reads < 100) {
    auto tables = c.GetTables();
    consistent = consistent && tables->voltTexts.size() == 14 && texts.count(tables->voltTexts.at(9)) == 1;
    consistent = consistent && texts.count(c.GetVoltText(9)) == 1;
    consistent = consistent && values.count(c.GetVoltsPerDiv(9)) == 1;
    // The marker y must stay inside the 0..400 grid the writer passes.
    consistent = consistent && c.GetMarkerPoint().y >= 0 && c.GetMarkerPoint().y <= 400;
    ++reads;
  }
  writer.join();
  EXPECT_TRUE(consistent);
}

namespace {

// Pixels of a colour as a set of (x, y).
using PixelSet = std::set<std::pair<int, int>>;

}  // namespace

TEST(ModelChannelTrace, ThreePointsAsVectors) {
  Model m;
  // Index 8 is 1 us/div, so samples 1 us apart land 50 pixels apart.
  m.horizontal.SetTimebaseIndex(8);
  CChannelKLX300 c;
  Register(c, 0, 0, "CH1", kYellow, &m.horizontal);
  c.SetVoltIndex(9);
  c.SetSampleRecord(ThreePoints(&m.horizontal, {0, 50, -50}));
  DisplayTypeScope vectors(kDisplayVectors);
  Bitmap bmp(600, 500, 0x202020);
  const RECT grid = m.screen.GetGridRect();
  c.DrawWave(bmp.dc(), grid, &m.horizontal);

  // Vertices at (415, 215), (465, 115), (515, 315); the line excludes its
  // last pixel. Every lit pixel lies on one of the two segments, one per row.
  const PixelSet lit = bmp.PixelsOf(kYellow);
  // Each segment lights one pixel per row of its span: 100 rows from 215 up to 115, then 200 rows
  // from 115 down to 315, with the shared vertex counted once.
  EXPECT_EQ(lit.size(), 100u + 200u);
  EXPECT_EQ(lit.count({415, 215}), 1u);
  EXPECT_EQ(lit.count({465, 115}), 1u);
  EXPECT_EQ(lit.count({515, 315}), 0u);
  for (const auto& [x, y] : lit) {
    const bool onFirst = y > 115 && y <= 215 && std::fabs(x - (415 + (215 - y) / 2.0)) <= 0.5;
    const bool onSecond = y >= 115 && y < 315 && std::fabs(x - (465 + (y - 115) / 4.0)) <= 0.5;
    EXPECT_TRUE(onFirst || onSecond) << x << "," << y;
  }
  // Black in the scratch bitmap is transparent: the rest is untouched.
  EXPECT_EQ(bmp.PixelsOf(0x202020).size(), 600u * 500u - lit.size());
}

TEST(ModelChannelTrace, ThreePointsAsDotsAtTheCaptureScale) {
  Model m;
  m.horizontal.SetTimebaseIndex(8);
  CChannelKLX300 c;
  Register(c, 0, 0, "CH1", kYellow, &m.horizontal);
  c.SetVoltIndex(9);  // 500 mV/div now
  DisplayTypeScope dots(kDisplayDots);
  struct Case {
    double captureScale;
    int y1, y2;
  };
  // A record captured at 250 mV/div shows at half height; at 1 V/div double.
  const Case cases[] = {{500.0, 115, 315}, {250.0, 165, 265}, {1000.0, 15, 415}};
  // Each case gives the same channel a new record and draws into a fresh bitmap, so only that
  // record's dots are lit. Sample 50 rises 100 pixels at scale 500, 50 pixels at 250 and 200
  // pixels at 1000.
  for (const Case& k : cases) {
    c.SetSampleRecord(ThreePoints(&m.horizontal, {0, 50, -50}, k.captureScale));
    Bitmap bmp(600, 500, 0x202020);
    c.DrawWave(bmp.dc(), m.screen.GetGridRect(), &m.horizontal);
    EXPECT_EQ(bmp.PixelsOf(kYellow), (PixelSet{{415, 215}, {465, k.y1}, {515, k.y2}})) << k.captureScale;
  }
}

// Each DrawWave call lacks one thing (a record, a volts/div entry, a DC or a horizontal), and none
// of them may light a pixel.
TEST(ModelChannelTrace, NothingWithoutARecordOrAScale) {
  Model m;
  m.horizontal.SetTimebaseIndex(8);
  CChannelKLX300 c;
  Register(c, 0, 0, "CH1", kYellow, &m.horizontal);
  Bitmap bmp(600, 500, 0x202020);
  c.DrawWave(bmp.dc(), m.screen.GetGridRect(), &m.horizontal);
  c.SetSampleRecord(ThreePoints(&m.horizontal, {0, 50, -50}));
  c.SetVoltIndex(99);  // no such volts/div entry
  c.DrawWave(bmp.dc(), m.screen.GetGridRect(), &m.horizontal);
  c.SetVoltIndex(9);
  c.DrawWave(nullptr, m.screen.GetGridRect(), &m.horizontal);
  c.DrawWave(bmp.dc(), m.screen.GetGridRect(), nullptr);
  EXPECT_TRUE(bmp.PixelsOf(kYellow).empty());
}

TEST(ModelChannelTrace, LogicPodDrawsOneLanePerShownLine) {
  Model m;
  m.horizontal.SetTimebaseIndex(8);
  CChannelKLX300 pod;
  Register(pod, 5, 25, "L2", 0x0080FF, &m.horizontal);
  // Mask 15 shows all four lines, laid out from lane row 4 downward.
  pod.SetLineMask(15);
  pod.SetFirstRow(4);
  pod.SetSampleRecord(ThreePoints(&m.horizontal, {0x5, 0xA, 0xF}));
  DisplayTypeScope dots(kDisplayDots);
  Bitmap bmp(600, 500, 0x202020);
  pod.DrawWave(bmp.dc(), m.screen.GetGridRect(), &m.horizontal);
  // Rows of 25 pixels; line b in row 4 + b: high at row top + 3, low at + 22.
  PixelSet want;
  const int xs[3] = {415, 465, 515};
  const int values[3] = {0x5, 0xA, 0xF};
  for (int b = 0; b < 4; ++b)
    for (int j = 0; j < 3; ++j) want.insert({xs[j], 15 + (4 + b) * 25 + (((values[j] >> b) & 1) != 0 ? 3 : 22)});
  PixelSet trace;
  // The labels fill the first 30 pixels after the grid's left edge at 15, so only x beyond 45
  // counts as trace.
  for (const auto& p : bmp.PixelsOf(0x0080FF))
    if (p.first > 15 + 30) trace.insert(p);  // leave out the lane labels
  EXPECT_EQ(trace, want);
}

TEST(ModelChannelDraw, MarkerNumberAndLabelText) {
  Model m;
  m.horizontal.SetTimebaseIndex(8);
  CChannelKLX300 c;
  Register(c, 0, 0, "CH1", kYellow, &m.horizontal);
  c.SetVoltIndex(9);
  const RECT grid = m.screen.GetGridRect();
  c.SetPosition(0, grid);  // marker at (5, 215)
  Bitmap bmp(600, 500, 0);
  GdiRecordLog log;
  GdiSetRecorder(bmp.hdc(), &log);
  const COLORREF textBefore = bmp.dc()->GetTextColor();
  const int modeBefore = bmp.dc()->GetBkMode();
  c.Draw(bmp.dc());
  GdiSetRecorder(bmp.hdc(), nullptr);
  bool number = false, label = false;
  for (const GdiRecord& r : log.records) {
    if (r.function != "TextOutW") continue;
    // The channel number, "1" for index 0, is drawn 5 pixels left of and 6 pixels above the marker
    // point (5, 215).
    if (r.text == L"1" && r.x == 0 && r.y == 209) number = true;
    // The label joins the name and the volts/div text and sits at the grid's left edge, 8 pixels
    // below the grid bottom at 415.
    if (r.text == L"CH1: 500mV/div" && r.x == 15 && r.y == 423 && r.textColor == kYellow && r.bkMode == TRANSPARENT)
      label = true;
  }
  EXPECT_TRUE(number);
  EXPECT_TRUE(label);
  // Draw must leave the DC's text colour and background mode as it found them.
  EXPECT_EQ(bmp.dc()->GetTextColor(), textBefore);
  EXPECT_EQ(bmp.dc()->GetBkMode(), modeBefore);

  // Clipped at the top the number moves 2 pixels right.
  c.SetPosition(150, grid);
  // Position 150 is past the top, so the marker sits on the edge at y 15 and the number at y 9.
  log.records.clear();
  GdiSetRecorder(bmp.hdc(), &log);
  c.DrawMarker(bmp.dc());
  GdiSetRecorder(bmp.hdc(), nullptr);
  bool clipped = false;
  for (const GdiRecord& r : log.records)
    if (r.function == "TextOutW" && r.text == L"1" && r.x == 2 && r.y == 9) clipped = true;
  EXPECT_TRUE(clipped);
}

TEST(ModelChannelDraw, LogicPodDrawsNoMarkerOrLabel) {
  Model m;
  m.horizontal.SetTimebaseIndex(8);
  CChannelKLX300 pod;
  Register(pod, 4, 75, "L1", 0x0080FF, &m.horizontal);
  pod.SetPosition(75, m.screen.GetGridRect());
  Bitmap bmp(600, 500, 0);
  GdiRecordLog log;
  GdiSetRecorder(bmp.hdc(), &log);
  pod.Draw(bmp.dc());  // no record: nothing at all
  GdiSetRecorder(bmp.hdc(), nullptr);
  // Not even a state change is recorded: without a record the pod makes no GDI call at all.
  EXPECT_TRUE(log.records.empty());
}

namespace {
std::vector<std::string> g_trace;
void Collect(std::string_view line) { g_trace.emplace_back(line); }
}  // namespace

TEST(ModelChannel, ProbeChangeAndRefusedRecordsLeaveATraceLine) {
  g_trace.clear();
  plat::DebugTraceSink old = plat::SetDebugTraceSink(&Collect);
  CChannelKLX300 c;
  Register(c, 1, 25, "CH2", kYellow, nullptr);
  c.SetProbe(1);
  Model m;
  // A sample rate of 0.0 makes Create refuse the record and return null.
  EXPECT_EQ(CDataDSO::Create(&m.horizontal, 2, std::vector<int16_t>(4, 0), 4, 0.0, 500, 0, CDataDSO::Snapshot{}, 1, 0),
            nullptr);
  // The old sink goes back before the ASSERT, which would otherwise return early and leave Collect
  // installed.
  plat::SetDebugTraceSink(old);
  ASSERT_EQ(g_trace.size(), 2u);
  EXPECT_EQ(g_trace[0], "CH2:Set Probe");
  EXPECT_NE(g_trace[1].find("sample rate"), std::string::npos);
}

// The points of an analog trace over a table of records (few and many points
// per column, samples spanning few and all values, moved positions), as an
// FNV-1a hash of every point: the hashes are those of the plain per-point
// computation, so a faster way of finding the same points keeps them.
TEST(ModelChannelTrace, AnalogPointsOfATableOfRecords) {
  // Each case fixes a timebase, a record of `count` samples at `rate`, a sample pattern and the
  // vertical and horizontal positions. For example, ManyPerColumnSine's 64000 samples at 6.4e9
  // samples/s span 10 us, the width of the 500-pixel grid at 1 us/div, so 128 fall in each column.
  struct PointsCase {
    const char* name;
    int timebase;
    int64_t count;
    double rate;
    int pattern;  // 0 ramp, 1 eight-bit sine, 2 constant, 3 full-range noise
    int position;
    int64_t horizontalPosition;
    uint64_t hashVectors, hashDots;  // of the vector and the dot display
  };
  // Every case expects the same hash for vectors and dots, so both display types must give the
  // same point list for these records.
  const PointsCase cases[] = {
      {"ThreeRamp", 8, 3, 1e6, 0, 0, 0, 9943743691269310718ull, 9943743691269310718ull},
      {"FewerThanColumns", 8, 400, 1e8, 1, 0, 0, 12974776015796081635ull, 12974776015796081635ull},
      {"ManyPerColumnSine", 8, 64000, 6.4e9, 1, 0, 0, 15865946125983945489ull, 15865946125983945489ull},
      {"ManyPerColumnNoise", 8, 64000, 6.4e9, 3, 10, 0, 5802671948201415092ull, 5802671948201415092ull},
      {"ManyPerColumnRamp", 14, 100000, 1e9, 0, -20, 0, 13193777563254060142ull, 13193777563254060142ull},
      {"ConstantMoved", 11, 50000, 2.5e8, 2, 37, 123456789, 1423057450045180048ull, 1423057450045180048ull},
      {"SineMovedBack", 17, 20000, 1e6, 1, -37, -987654321, 17188542640222427195ull, 17188542640222427195ull},
      {"NoiseSlow", 20, 5000, 1e5, 3, 0, 0, 16643800552709592169ull, 16643800552709592169ull},
  };
  for (const PointsCase& pc : cases) {
    SCOPED_TRACE(pc.name);
    Model m;
    m.horizontal.SetTimebaseIndex(pc.timebase);
    m.horizontal.SetPosition(pc.horizontalPosition);
    CChannelKLX300 c;
    Register(c, 0, pc.position, "CH1", kYellow, &m.horizontal);
    c.SetVoltIndex(9);
    std::vector<int16_t> samples(static_cast<size_t>(pc.count));
    // The noise state restarts from the same seed for each case, so its samples and hashes repeat
    // from run to run.
    uint32_t noise = 12345;
    for (int64_t i = 0; i < pc.count; ++i) {
      int16_t v = 0;
      switch (pc.pattern) {
        case 0:
          v = static_cast<int16_t>(i % 60000 - 30000);
          break;
        case 1:
          v = static_cast<int16_t>(std::lround(100.0 * std::sin(static_cast<double>(i) * 0.01)));
          break;
        case 2:
          v = 42;
          break;
        default:
          // A linear congruential step whose top 16 bits become the sample, covering the whole
          // int16 range.
          noise = noise * 1664525u + 1013904223u;
          v = static_cast<int16_t>(noise >> 16);
      }
      samples[static_cast<size_t>(i)] = v;
    }
    // Scale 500 matches the 500 mV/div selected above, so samples are drawn without rescaling.
    auto rec = CDataDSO::Create(&m.horizontal, 2, std::move(samples), pc.count, pc.rate, 500.0, 0, CDataDSO::Snapshot{},
                                1.0, 0);
    ASSERT_NE(rec, nullptr);
    rec->UpdateView();
    c.SetSampleRecord(std::move(rec));
    const RECT grid = m.screen.GetGridRect();
    uint64_t hashes[2] = {0, 0};
    const int types[2] = {kDisplayVectors, kDisplayDots};
    for (int t = 0; t < 2; ++t) {
      // FNV-1a 64-bit: start at the offset basis, then for each byte xor it in and multiply by the
      // prime.
      uint64_t h = 1469598103934665603ull;
      // Each int32 is fed as four bytes, low byte first, whatever the host's byte order.
      const auto mix = [&h](int32_t v) {
        for (int b = 0; b < 4; ++b) {
          h ^= static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b));
          h *= 1099511628211ull;
        }
      };
      const std::vector<POINT> points = c.AnalogPoints(grid, m.horizontal, types[t]);
      // The point count goes in first, so the length is part of the hash as well as the
      // coordinates.
      mix(static_cast<int32_t>(points.size()));
      for (const POINT& p : points) {
        mix(p.x);
        mix(p.y);
      }
      hashes[t] = h;
    }
    EXPECT_EQ(hashes[0], pc.hashVectors);
    EXPECT_EQ(hashes[1], pc.hashDots);
  }
}
