// Channel traces drawn straight onto the target, clipped to the grid, must
// give exactly the pixels of the picture method: each trace (and each logic
// lane with its label) drawn into a black (W + 1) x (H + 1) picture that is
// composed onto the grid with black transparent. The picture is built here
// from the channel's own trace points and compared pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <platform/gdi/gdi_bits.h>
#include <scope/model/gdiops/gdiops.h>

#include "model_fixture.h"
#include "scope/model/core/channel_klx300.h"
#include "scope/model/core/display_type.h"

using model_test::Bitmap;
using model_test::Model;

namespace {

constexpr int kScreenW = 560;
constexpr int kScreenH = 460;

using model_test::DisplayTypeScope;

void Register(CChannel& c, int index, int position, COLORREF color, CHorizontal* h) {
  c.Init(index, position);
  c.SetPenColor(color);
  c.SetHorizontal(h);
  for (double mv : {0.5, 1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0}) c.AddVoltScale(mv);
  c.AddProbe("x 1", 1.0);
  c.SetVoltIndex(9);  // 500 mV/div, the capture scale below
}

// A background with every kind of pixel, black ones included, so that a
// transparent pixel that should have kept the target shows when it did not.
void Paint(Bitmap& bmp) {
  GdiPixels px{};
  ASSERT_TRUE(GdiGetDCPixels(bmp.hdc(), &px));
  for (int y = 0; y < px.height; ++y)
    for (int x = 0; x < px.width; ++x) {
      const COLORREF c = ((x / 7 + y / 5) % 5 == 0) ? 0 : RGB((x * 3) & 0xFF, (y * 5) & 0xFF, (x ^ y) & 0xFF);
      px.bits[y * (px.stride / 4) + x] = ColorrefToPixel(c);
    }
}

// Waveform shapes: samples in 1/25 division at 500 mV/div.
enum class Shape { kSine, kTallSine, kZigZag, kLogicCount };

// Format 2 records end at the window's right edge; format 0 records are
// centred on time 0, so a horizontal position moves them off the grid.
std::unique_ptr<CDataDSO> Record(CHorizontal* h, Shape shape, int64_t count, double rate, int16_t format = 2) {
  std::vector<int16_t> s(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) {
    double v = 0;
    switch (shape) {
      case Shape::kSine:
        v = 60 * std::sin(i / 9.0);
        break;
      case Shape::kTallSine:
        v = 170 * std::sin(i / 13.0);
        break;  // beyond the grid's top and bottom
      case Shape::kZigZag:
        v = (i % 2 == 0 ? 1 : -1) * (20 + (i * 37) % 90);
        break;
      case Shape::kLogicCount:
        v = static_cast<double>((i / 3) & 0xF);
        break;
    }
    s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(v));
  }
  auto r = CDataDSO::Create(h, format, std::move(s), count, rate, 500.0, 0, CDataDSO::Snapshot{}, 1.0, 0);
  if (r) r->UpdateView();
  return r;
}

// The picture method, from the channel's trace points.
void ComposeByPicture(CChannelKLX300& c, CDC* target, const RECT& g, const CHorizontal& h, int displayType) {
  const int w = g.right - g.left + 1, hgt = g.bottom - g.top + 1;
  auto drawInto = [&](Bitmap& picture, const std::vector<POINT>& points) {
    if (points.empty()) return;
    if (displayType == kDisplayVectors) {
      CPen pen(PS_SOLID, 1, c.GetPenColor());
      HGDIOBJ old = picture.dc()->SelectObject(pen.GetSafeHandle());
      picture.dc()->Polyline(points.data(), static_cast<int>(points.size()));
      picture.dc()->SelectObject(old);
    } else {
      for (const POINT& p : points) picture.dc()->SetPixelV(p.x, p.y, c.GetPenColor());
    }
  };
  auto compose = [&](Bitmap& picture) {
    TransparentStretchBlt(target->GetSafeHdc(), g.left, g.top, w, hgt, picture.hdc(), w, hgt);
  };
  if (!c.IsLogic()) {
    Bitmap picture(w, hgt, 0);
    drawInto(picture, c.AnalogPoints(g, h, displayType));
    compose(picture);
    return;
  }
  const int rowHeight = (g.bottom - g.top) / 16;
  int row = c.GetFirstRow();
  for (int b = 0; b < 4; ++b) {
    if ((c.GetLineMask() & (1u << b)) == 0) continue;
    Bitmap picture(w, hgt, 0);
    drawInto(picture, c.LogicPoints(g, h, displayType, b, row * rowHeight, rowHeight));
    const std::wstring label = L"L" + std::to_wstring(c.GetIndex() - 3) + L"." + std::to_wstring(b + 1);
    const double middle = (row + 0.5) * rowHeight;
    RECT box{0, static_cast<LONG>(middle - 7), 30, static_cast<LONG>(middle + 7)};
    picture.dc()->SetTextColor(c.GetPenColor());
    picture.dc()->DrawText(label, &box, DT_CENTER);
    compose(picture);
    ++row;
  }
}

// Number of pixels that differ, and the first one.
struct Diff {
  int count = 0;
  int x = -1, y = -1;
};
Diff Compare(const Bitmap& a, const Bitmap& b) {
  Diff d;
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x)
      if (a.At(x, y) != b.At(x, y) && d.count++ == 0) {
        d.x = x;
        d.y = y;
      }
  return d;
}

struct Case {
  const char* name;
  int index;  // 0-3 analog, 4-7 logic
  int displayType;
  COLORREF color;
  Shape shape;
  int64_t count;
  double rate;
  int64_t horizontalPosition;  // ps; moves the trace past the grid's side
  int position;                // vertical, 1/25 division
  uint16_t lineMask;
  int firstRow;
  RECT grid;
};

constexpr RECT kGrid{15, 15, 515, 415};
// A grid reaching past the bitmap's right and bottom edges.
constexpr RECT kOffGrid{65, 65, 565, 465};

// 1 us/div: 10 us across the grid. 200 samples at 10 MS/s span 20 us (the
// trace runs past both sides); 5000 at 250 MS/s give 2500 visible samples,
// five strokes over each column; at 2 MS/s the strokes are long and slanted
// (62 centred on 0 and shifted: 30 data samples, a 15 us trace).
const Case kCases[] = {
    {"vectors", 0, kDisplayVectors, 0x00FFFF, Shape::kSine, 200, 1e7, 0, 0, 0, 0, kGrid},
    {"dots", 1, kDisplayDots, 0x00FF00, Shape::kSine, 200, 1e7, 0, 0, 0, 0, kGrid},
    {"vectorsPastTopAndBottom", 0, kDisplayVectors, 0xFF00FF, Shape::kTallSine, 200, 1e7, 0, 40, 0, 0, kGrid},
    {"dotsPastTopAndBottom", 2, kDisplayDots, 0xFF8000, Shape::kTallSine, 200, 1e7, 0, -60, 0, 0, kGrid},
    {"vectorsShiftedRight", 0, kDisplayVectors, 0x00FFFF, Shape::kSine, 62, 2e6, -3000000, 0, 0, 0, kGrid},
    {"vectorsShiftedLeft", 3, kDisplayVectors, 0x8080FF, Shape::kSine, 62, 2e6, 4000000, 0, 0, 0, kGrid},
    {"overlappingStrokes", 0, kDisplayVectors, 0x40C0FF, Shape::kZigZag, 5000, 2.5e8, 0, 0, 0, 0, kGrid},
    {"denseStrokesPastTopAndBottom", 2, kDisplayVectors, 0xFF00FF, Shape::kTallSine, 5000, 2.5e8, 0, 40, 0, 0, kGrid},
    {"denseStrokesShiftedRight", 0, kDisplayVectors, 0x00FFFF, Shape::kTallSine, 20000, 1e9, -3000000, 0, 0, 0, kGrid},
    {"denseStrokesShiftedLeft", 3, kDisplayVectors, 0x8080FF, Shape::kZigZag, 20000, 1e9, 4000000, 0, 0, 0, kGrid},
    {"denseStrokesPastTheBitmap", 1, kDisplayVectors, 0x00FF80, Shape::kTallSine, 5000, 2.5e8, 0, 0, 0, 0, kOffGrid},
    {"denseBlackIsTransparent", 0, kDisplayVectors, 0x000000, Shape::kZigZag, 5000, 2.5e8, 0, 0, 0, 0, kGrid},
    // 550 and 490 samples across 500 columns: one or two a column, and a
    // column here and there without one.
    {"aboutOneStrokeAColumn", 0, kDisplayVectors, 0x40C0FF, Shape::kZigZag, 600, 5.5e7, 0, 0, 0, 0, kGrid},
    {"justUnderOneStrokeAColumn", 0, kDisplayVectors, 0x40C0FF, Shape::kZigZag, 600, 4.9e7, 0, 0, 0, 0, kGrid},
    // Two samples a column, every other one exactly on a column's edge.
    {"strokesOnColumnEdges", 1, kDisplayVectors, 0xFFFF00, Shape::kZigZag, 3000, 1e8, 0, 0, 0, 0, kGrid},
    {"overlappingDots", 1, kDisplayDots, 0x40C0FF, Shape::kZigZag, 5000, 2.5e8, 0, 0, 0, 0, kGrid},
    {"blackTraceIsTransparent", 0, kDisplayVectors, 0x000000, Shape::kSine, 200, 1e7, 0, 0, 0, 0, kGrid},
    {"blackDotsAreTransparent", 0, kDisplayDots, 0x000000, Shape::kSine, 200, 1e7, 0, 0, 0, 0, kGrid},
    {"highByteOverBlack", 0, kDisplayVectors, 0x01000000, Shape::kSine, 200, 1e7, 0, 0, 0, 0, kGrid},
    {"highByteOverColour", 0, kDisplayVectors, 0x020000FF, Shape::kSine, 200, 1e7, 0, 0, 0, 0, kGrid},
    {"gridPastTheBitmap", 0, kDisplayVectors, 0x00FFFF, Shape::kTallSine, 200, 1e7, 0, 0, 0, 0, kOffGrid},
    {"logicVectors", 4, kDisplayVectors, 0x0080FF, Shape::kLogicCount, 200, 1e7, 0, 0, 15, 0, kGrid},
    {"logicDots", 5, kDisplayDots, 0x0080FF, Shape::kLogicCount, 200, 1e7, 0, 0, 15, 4, kGrid},
    {"logicSomeLines", 6, kDisplayVectors, 0xC0C0C0, Shape::kLogicCount, 200, 1e7, 0, 0, 0xA, 7, kGrid},
    {"logicLanesPastTheBottom", 7, kDisplayVectors, 0x00FF80, Shape::kLogicCount, 200, 1e7, 0, 0, 15, 14, kGrid},
    {"logicBlack", 4, kDisplayVectors, 0x000000, Shape::kLogicCount, 200, 1e7, 0, 0, 15, 2, kGrid},
    {"logicShifted", 5, kDisplayVectors, 0xFFFF00, Shape::kLogicCount, 62, 2e6, -3000000, 0, 15, 0, kGrid},
    {"logicGridPastTheBitmap", 6, kDisplayDots, 0x0080FF, Shape::kLogicCount, 200, 1e7, 0, 0, 15, 12, kOffGrid},
    {"logicSmallestRows", 4, kDisplayVectors, 0x0080FF, Shape::kLogicCount, 200, 1e7, 0, 0, 15, 0,
     RECT{15, 15, 515, 55}},
};

class ChannelCompose : public ::testing::TestWithParam<Case> {};

TEST_P(ChannelCompose, StraightOntoTheTargetMatchesThePicture) {
  const Case& k = GetParam();
  Model m(k.grid);
  m.horizontal.SetTimebaseIndex(8);
  m.horizontal.SetPosition(k.horizontalPosition);
  CChannelKLX300 c;
  Register(c, k.index, k.position, k.color, &m.horizontal);
  if (c.IsLogic()) {
    c.SetLineMask(k.lineMask);
    c.SetFirstRow(k.firstRow);
  }
  c.SetSampleRecord(Record(&m.horizontal, k.shape, k.count, k.rate, k.horizontalPosition != 0 ? 0 : 2));
  ASSERT_NE(c.GetSampleRecord(), nullptr);
  ASSERT_GT(c.GetSampleRecord()->GetDisplayCount(k.displayType), 1);
  DisplayTypeScope type(k.displayType);
  const RECT grid = m.screen.GetGridRect();

  Bitmap expected(kScreenW, kScreenH), actual(kScreenW, kScreenH);
  Paint(expected);
  Paint(actual);
  ComposeByPicture(c, expected.dc(), grid, m.horizontal, k.displayType);

  // The target's own state must neither change the trace nor be changed.
  CDC* dc = actual.dc();
  CPen wide(PS_DASH, 1, RGB(1, 2, 3));
  HGDIOBJ oldPen = dc->SelectObject(wide.GetSafeHandle());
  dc->SetROP2(R2_XORPEN);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(RGB(9, 9, 9));
  c.DrawWave(dc, grid, &m.horizontal);
  EXPECT_EQ(dc->SetROP2(R2_COPYPEN), R2_XORPEN);
  EXPECT_EQ(dc->GetBkMode(), TRANSPARENT);
  EXPECT_EQ(dc->GetTextColor(), RGB(9, 9, 9));
  EXPECT_EQ(dc->SelectObject(oldPen), wide.GetSafeHandle());
  RECT clip{};
  ::GetClipBox(actual.hdc(), &clip);
  EXPECT_EQ(clip.left, 0);
  EXPECT_EQ(clip.top, 0);
  EXPECT_EQ(clip.right, kScreenW);
  EXPECT_EQ(clip.bottom, kScreenH);

  const Diff d = Compare(expected, actual);
  EXPECT_EQ(d.count, 0) << "first at " << d.x << "," << d.y;
  // The case must have drawn something, or transparency would be all it shows.
  if ((k.color & 0xFFFFFF) != 0) {
    Bitmap untouched(kScreenW, kScreenH);
    Paint(untouched);
    EXPECT_GT(Compare(untouched, actual).count, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Traces, ChannelCompose, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// One analog trace as vectors on the default grid at 1 us/div, and two
// painted targets for the picture method and the channel's own drawing.
struct OneTrace {
  Model m;
  CChannelKLX300 c;
  DisplayTypeScope type{kDisplayVectors};
  Bitmap expected{kScreenW, kScreenH}, actual{kScreenW, kScreenH};
  RECT grid{};
  OneTrace(Shape shape, int64_t count, double rate) {
    m.horizontal.SetTimebaseIndex(8);
    Register(c, 0, 0, 0x00FFFF, &m.horizontal);
    c.SetSampleRecord(Record(&m.horizontal, shape, count, rate));
    grid = m.screen.GetGridRect();
    Paint(expected);
    Paint(actual);
  }
  // Draws both ways; the number of pixels that differ.
  Diff Draw() {
    ComposeByPicture(c, expected.dc(), grid, m.horizontal, kDisplayVectors);
    c.DrawWave(actual.dc(), grid, &m.horizontal);
    return Compare(expected, actual);
  }
};

// A clip the target already has still holds: the trace only narrows it.
TEST(ChannelComposeClip, AnExistingClipIsKept) {
  OneTrace t(Shape::kTallSine, 200, 1e7);
  for (Bitmap* b : {&t.expected, &t.actual}) ::IntersectClipRect(b->hdc(), 100, 50, 300, 400);
  EXPECT_EQ(t.Draw().count, 0);
  Bitmap& actual = t.actual;
  RECT clip{};
  ::GetClipBox(actual.hdc(), &clip);
  EXPECT_EQ(clip.left, 100);
  EXPECT_EQ(clip.right, 300);
}

// Records of random rates, lengths, horizontal positions and grid widths:
// one to a hundred samples a column, some of them on a column's edge, some
// trace parts past the grid's sides.
TEST(ChannelComposeRandom, DenseRecordsMatchThePicture) {
  uint32_t seed = 2024;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < 16; ++i) {
    const LONG width = 100 + static_cast<LONG>(next(420));
    Model m(RECT{15, 15, 15 + width, 415});
    m.horizontal.SetTimebaseIndex(8);
    // Across the 10 us of the grid: width x 1..100 samples, a few rates an
    // exact number of picoseconds apart.
    const double perColumn = i % 4 == 0 ? 1.0 + next(20) : 1.0 + next(10000) / 100.0;
    const double rate = perColumn * width / 10e-6;
    const int64_t count = static_cast<int64_t>(perColumn * width * (0.5 + next(100) / 50.0)) + 3;
    const int64_t position = i % 3 == 0 ? 0 : (static_cast<int64_t>(next(8000000)) - 4000000);
    m.horizontal.SetPosition(position);
    SCOPED_TRACE(::testing::Message() << "width " << width << " rate " << rate << " count " << count << " position "
                                      << position);
    CChannelKLX300 c;
    Register(c, i % 4, static_cast<int>(next(61)) - 30, 0x00FFFF, &m.horizontal);
    c.SetSampleRecord(
        Record(&m.horizontal, i % 2 == 0 ? Shape::kZigZag : Shape::kTallSine, count, rate, position != 0 ? 0 : 2));
    ASSERT_NE(c.GetSampleRecord(), nullptr);
    DisplayTypeScope type(kDisplayVectors);
    const RECT grid = m.screen.GetGridRect();
    Bitmap expected(kScreenW, kScreenH), actual(kScreenW, kScreenH);
    Paint(expected);
    Paint(actual);
    ComposeByPicture(c, expected.dc(), grid, m.horizontal, kDisplayVectors);
    c.DrawWave(actual.dc(), grid, &m.horizontal);
    const Diff d = Compare(expected, actual);
    EXPECT_EQ(d.count, 0) << "first at " << d.x << "," << d.y;
  }
}

// The target's mapping moves the trace with everything else, and a recorder
// sees the one Polyline of the trace's points.
TEST(ChannelComposeClip, AMovedOriginAndARecorderAreKept) {
  OneTrace t(Shape::kZigZag, 5000, 2.5e8);
  for (Bitmap* b : {&t.expected, &t.actual}) ::SetViewportOrgEx(b->hdc(), 23, -11, nullptr);
  const Diff d = t.Draw();
  EXPECT_EQ(d.count, 0) << "first at " << d.x << "," << d.y;

  CChannelKLX300& c = t.c;
  Bitmap& actual = t.actual;
  const RECT grid = t.grid;
  Model& m = t.m;
  GdiRecordLog log;
  ASSERT_TRUE(GdiSetRecorder(actual.hdc(), &log));
  c.DrawWave(actual.dc(), grid, &m.horizontal);
  GdiSetRecorder(actual.hdc(), nullptr);
  std::vector<POINT> points = c.AnalogPoints(grid, m.horizontal, kDisplayVectors);
  for (POINT& p : points) p = POINT{p.x + grid.left, p.y + grid.top};
  int polylines = 0;
  for (const GdiRecord& r : log.records) {
    if (r.function != "Polyline") continue;
    ++polylines;
    ASSERT_EQ(r.points.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      ASSERT_EQ(r.points[i].x, points[i].x) << i;
      ASSERT_EQ(r.points[i].y, points[i].y) << i;
    }
  }
  EXPECT_EQ(polylines, 1);
}

}  // namespace
