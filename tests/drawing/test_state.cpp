// Every export leaves the caller's device context as it found it and keeps
// no object alive; a null or foreign context gives a failure, never a crash.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "dravelin/dravelin.h"
#include "draw_fixture.h"

namespace {

// Values follow (i * 37) % 200 - 100 taken as int16_t, so they stay within -100..99; for example,
// i = 3 gives 111 - 100 = 11.
const std::vector<int16_t> kSamples = [] {
  std::vector<int16_t> s(2000);
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>((i * 37) % 200 - 100);
  return s;
}();
// Runs of seven words alternate between 0 and 0xFF: indices 0..6 are 0, indices 7..13 are 0xFF,
// and so on.
const std::vector<uint32_t> kBits = [] {
  std::vector<uint32_t> s(500);
  for (size_t i = 0; i < s.size(); ++i) s[i] = (i / 7) % 2 ? 0xFFu : 0u;
  return s;
}();
const std::vector<VXDecodeItem> kItems = {{100, 160, 0, 'A'}, {200, 230, 1, 'B'}, {300, 302, 0, 'C'}};
const RECT kRect{20, 20, 300, 200};

// Each row covers one export under test: a display name and a call with fixed arguments, plus
// flags that tell the tests how to read the result and which text colour is left behind.
struct Export {
  const char* name;
  // Calls the export on hdc; returns its result (0 for those without one).
  std::function<long(HDC)> call;
  bool hasResult = true;  // BOOL/int result that reports a bad context as 0
  bool leavesTextBlack = false;
  bool zeroIsSuccess = false;  // anti-aliased functions: 0 is success
};

// Test listings show the export's name, so each case keeps one stable name
// from listing to run.
void PrintTo(const Export& e, std::ostream* os) { *os << e.name; }

// Lambdas that need sample data capture the pointer and the count by value. Both point into the
// static kSamples, which outlives every call. UserRound takes no context, so its row returns 0 and
// has no result to check. Rows whose export's result is ignored return 0L and set hasResult to
// false.
std::vector<Export> AllExports() {
  const int16_t* s = kSamples.data();
  const uint32_t n = static_cast<uint32_t>(kSamples.size());
  return {
      {"VXDrawLeftPentagon", [](HDC h) { return VXDrawLeftPentagon(h, 50, 50, 0x00FF00); }},
      {"VXDrawRightPentagon", [](HDC h) { return VXDrawRightPentagon(h, 50, 50, 0x00FF00); }},
      {"VXDrawTopPentagon", [](HDC h) { return VXDrawTopPentagon(h, 50, 50, 0x00FF00); }},
      {"VXDrawBottomPentagon", [](HDC h) { return VXDrawBottomPentagon(h, 50, 50, 0x00FF00); }},
      {"VXDrawDefineText", [](HDC h) { return VXDrawDefineText(h, -12, L"Arial", OPAQUE, L"CH1", 3, 10, 10); }},
      {"UserRound", [](HDC) { return 0L; }, false},
      {"VXDrawGrid", [](HDC h) { return VXDrawGrid(h, 20, 20, 320, 220, 10, 8, 128, 1); }},
      {"VXDrawGridNew", [](HDC h) { return VXDrawGridNew(h, 20, 20, 320, 220, 10, 8, 50, 1); }},
      {"VXDrawGridARB", [](HDC h) { return VXDrawGridARB(h, 20, 20, 320, 220, 10, 8, 128, 1); }},
      {"VXDrawPrintGrid", [](HDC h) { return VXDrawPrintGrid(h, 20, 20, 320, 220, 10, 8, 128, 1); }},
      {"VXDrawGridBorder", [](HDC h) { return VXDrawGridBorder(h, 20, 20, 320, 220); }},
      {"VXDrawPrintGridBorder", [](HDC h) { return VXDrawPrintGridBorder(h, 20, 20, 320, 220, 100); }},
      {"VXDrawGeneratorRect", [](HDC h) { return VXDrawGeneratorRect(h, 20, 20, 320, 220); }},
      {"VXDrawGridLA", [](HDC h) { return VXDrawGridLA(h, 20, 20, 320, 220, 0, 0, 128, 0); }},
      {"VXDrawGroupGridLA", [](HDC h) { return VXDrawGroupGridLA(h, 20, 20, 320, 220, 0, 0, 128, 0); }},
      {"VXDrawWaveInYT",
       [=](HDC h) { return VXDrawWaveInYT(h, 20, 20, 320, 220, 0xFFFF, 0, s, n, 100, 500, 128, 10.0, 1.0, 0, 0); },
       false},
      {"VXDrawWaveInYTVB",
       [=](HDC h) {
         return VXDrawWaveInYTVB(h, 20, 20, 320, 220, 255, 255, 0, 1, s, n, 100, 500, 128, 10.0, 1.0, 1, 520);
       },
       false},
      {"VXDrawWaveInYTNew",
       [=](HDC h) { return VXDrawWaveInYTNew(h, 20, 20, 320, 220, 0xFF, 0, s, n, 1000, 500, 128, 1.0, 1.0, 0, 0); }},
      {"VXDrawSquareWaveInYT",
       [=](HDC h) {
         VXDrawSquareWaveInYT(h, 20, 20, 320, 220, 0xFF, 0, s, n, 10, 0, 128, 10.0, 1.0, 0, 0);
         return 0L;
       },
       false},
      {"VXDrawWaveInXY",
       [=](HDC h) {
         VXDrawWaveInXY(h, 20, 20, 320, 220, s, s, 0, 0, n, 0xFF);
         return 0L;
       },
       false},
      {"VXDrawWaveInXYNew",
       [=](HDC h) {
         VXDrawWaveInXYNew(h, 20, 20, 320, 220, s, s, 0, 0, n, 0xFF);
         return 0L;
       },
       false},
      {"VXDrawLASquareSignal",
       [](HDC h) {
         return VXDrawLASquareSignal(h, &kRect, 0xFF, kBits.data(), static_cast<uint32_t>(kBits.size()), 250, 1.5, 1);
       }},
      {"Backup1_VXDrawWaveInYT",
       [=](HDC h) {
         Backup1_VXDrawWaveInYT(h, 20, 20, 320, 220, s, n, 600, 10, 128, 0, 1.0f, 0xFF, 0);
         return 0L;
       },
       false},
      {"Backup_VXDrawWaveInRoll",
       [=](HDC h) {
         Backup_VXDrawWaveInRoll(h, 20, 20, 320, 220, s, n, 600, 10, 128, 0, 1.0f, 0xFF, 0);
         return 0L;
       },
       false},
      {"VXDrawKnob", [](HDC h) { return VXDrawKnob(h, 10, 0x3080C0, 4); }, true, false, true},
      {"VXDrawEllipse", [](HDC h) { return VXDrawEllipse(h, 10, 10, 40, 30, 0x3080C0); }, true, false, true},
      {"VXDrawCursorLine", [](HDC h) { return VXDrawCursorLine(h, 20, 20, 320, 220, 50, 60, 150, 160, 1); }},
      {"VXDrawCursorTraceLine", [](HDC h) { return VXDrawCursorTraceLine(h, 20, 20, 320, 220, 100, 100); }},
      {"VXDrawMeasLine", [](HDC h) { return VXDrawMeasLine(h, 20, 20, 320, 220, 100, 100, 1); }},
      {"VXDrawLevel", [](HDC h) { return VXDrawLevel(h, 50, 50, 0xFF, 1); }},
      {"VXDrawEdgeSlope", [](HDC h) { return VXDrawEdgeSlope(h, 50, 50, 0xFF, 1); }},
      {"VXDrawPulseWidth", [](HDC h) { return VXDrawPulseWidth(h, 50, 50, 0xFF, 1); }},
      {"VXDrawCouplingImage", [](HDC h) { return VXDrawCouplingImage(h, 50, 50, 0xFF, 2); }},
      {"VXDrawAcquireMode", [](HDC h) { return VXDrawAcquireMode(h, 50, 50, 0xFF, 1); }},
      {"VXDrawDecode",
       [](HDC h) {
         // The decode row is the only one flagged leavesTextBlack: after it runs, the text colour
         // is expected to be RGB(0, 0, 0) rather than the caller's.
         return VXDrawDecode(h, 20, 20, 320, 220, kItems.data(), static_cast<uint16_t>(kItems.size()), 0xFF00, 1000,
                             400, 200, 128, 0);
       },
       true, true},
  };
}

class EveryExport : public ::testing::TestWithParam<Export> {};

// A pen, brush and font of unusual styles and colours, a TRANSPARENT background mode and a text
// colour are set first. Any export that selects its own objects or changes a mode and does not put
// the caller's back then fails one of the checks below.
TEST_P(EveryExport, RestoresTheCallersObjectsAndModes) {
  const Export& e = GetParam();
  HDC hdc = GdiCreateMemoryDC(400, 300);
  ASSERT_NE(hdc, nullptr);
  HPEN pen = CreatePen(PS_DASH, 1, RGB(1, 2, 3));
  HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
  HFONT font = CreateFontW(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, L"Courier New");
  HGDIOBJ oldPen = SelectObject(hdc, pen);
  HGDIOBJ oldBrush = SelectObject(hdc, brush);
  HGDIOBJ oldFont = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, RGB(7, 8, 9));
  // The count is taken after the caller's own objects exist, so the count afterwards differs only
  // if the export creates an object and leaves it alive.
  const size_t live = GdiLiveObjectCount();

  e.call(hdc);

  EXPECT_EQ(GdiLiveObjectCount(), live);
  EXPECT_EQ(GetCurrentObject(hdc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(hdc, OBJ_BRUSH), brush);
  EXPECT_EQ(GetCurrentObject(hdc, OBJ_FONT), font);
  EXPECT_EQ(GetBkMode(hdc), TRANSPARENT);
  EXPECT_EQ(GetTextColor(hdc), e.leavesTextBlack ? RGB(0, 0, 0) : RGB(7, 8, 9));

  // The context's first objects are reselected before the test's pen, brush and font are deleted,
  // so none of them is deleted while still selected.
  SelectObject(hdc, oldPen);
  SelectObject(hdc, oldBrush);
  SelectObject(hdc, oldFont);
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(font);
  DeleteDC(hdc);
}

TEST_P(EveryExport, SucceedsOnAGoodContext) {
  const Export& e = GetParam();
  if (!e.hasResult) GTEST_SKIP() << "no result to check";
  HDC hdc = GdiCreateMemoryDC(400, 300);
  const long r = e.call(hdc);
  // Most exports return nonzero on success; the zeroIsSuccess rows return 0.
  if (e.zeroIsSuccess)
    EXPECT_EQ(r, 0);
  else
    EXPECT_NE(r, 0);
  DeleteDC(hdc);
}

TEST_P(EveryExport, NullOrForeignContextFailsWithoutLeaking) {
  const Export& e = GetParam();
  HDC stale = GdiCreateMemoryDC(10, 10);
  DeleteDC(stale);
  // There are three bad contexts: null, a handle value that was never created, and one that has
  // just been deleted. Each must leave the live object count unchanged and, where a result exists,
  // report failure: 0 normally, nonzero for zeroIsSuccess rows.
  for (HDC bad : {static_cast<HDC>(nullptr), reinterpret_cast<HDC>(uintptr_t{0x5eed}), stale}) {
    const size_t live = GdiLiveObjectCount();
    const long r = e.call(bad);
    EXPECT_EQ(GdiLiveObjectCount(), live);
    if (e.hasResult) {
      if (e.zeroIsSuccess)
        EXPECT_NE(r, 0);
      else
        EXPECT_EQ(r, 0);
    }
  }
}

// Each instance is named after its export, matching PrintTo, so a failure names the function.
INSTANTIATE_TEST_SUITE_P(Dravelin, EveryExport, ::testing::ValuesIn(AllExports()),
                         [](const ::testing::TestParamInfo<Export>& i) { return std::string(i.param.name); });

// This pins the table at 35 rows, so adding or removing an export must change this count.
TEST(EveryExport, TableCoversAllThirtyFive) { EXPECT_EQ(AllExports().size(), 35u); }

}  // namespace

namespace {

// Coordinates at the ends of the 32-bit range are drawn (and clipped) like
// any others: no overflow, no crash, nothing left behind.
TEST(ExtremeCoordinates, EveryExportCopes) {
  // The 64x64 surface is far smaller than any coordinate used, and a single live count is taken
  // before all six rounds, so a leak in any call in any round shows at the end.
  HDC hdc = GdiCreateMemoryDC(64, 64);
  const size_t live = GdiLiveObjectCount();
  const int32_t lo = INT32_MIN, hi = INT32_MAX;
  const int16_t* s = kSamples.data();
  const uint32_t n = static_cast<uint32_t>(kSamples.size());
  // These pairs combine the two int32 extremes and zero, in both orders. Each rectangle below is
  // therefore huge, inverted or empty, depending on the pair and on how x and y are placed in the
  // call.
  const struct { int32_t a, b; } pairs[] = {{lo, hi}, {hi, lo}, {lo, lo}, {hi, hi}, {0, hi}, {lo, 0}};
  for (const auto& p : pairs) {
    const int32_t x = p.a, y = p.b;
    VXDrawLeftPentagon(hdc, x, y, 1);
    VXDrawRightPentagon(hdc, x, y, 1);
    VXDrawTopPentagon(hdc, x, y, 1);
    VXDrawBottomPentagon(hdc, x, y, 1);
    VXDrawDefineText(hdc, -12, L"Arial", OPAQUE, L"CH1", 3, x, y);
    // Corners are passed in different orders from export to export (x, y, y, x or x, x, y, y), so
    // across the pairs each export sees both corner orderings.
    VXDrawGrid(hdc, x, y, y, x, 10, 8, 128, 1);
    VXDrawGridNew(hdc, x, y, y, x, 10, 8, 50, 1);
    VXDrawGridARB(hdc, x, x, y, y, 10, 8, 128, 1);
    VXDrawPrintGrid(hdc, x, x, y, y, 10, 8, 128, 1);
    VXDrawGridBorder(hdc, x, y, x, y);
    VXDrawPrintGridBorder(hdc, x, y, x, y, 100);
    VXDrawGeneratorRect(hdc, x, y, x, y);
    VXDrawGridLA(hdc, x, y, y, x, 0, 0, 128, 0);
    VXDrawGroupGridLA(hdc, x, x, y, y, 0, 0, 128, 0);
    VXDrawWaveInYT(hdc, x, x, y, y, 0xFF, 0, s, n, 100, 500, 128, 10.0, 1.0, 0, 0);
    VXDrawWaveInYT(hdc, x, y, y, x, 0xFF, 1, s, n, 100, 50, 128, 10.0, 1.0, 2, 0);
    VXDrawWaveInYTVB(hdc, x, x, y, y, 1, 2, 3, 1, s, n, 100, 500, 128, 10.0, 1.0, 1, 520);
    VXDrawWaveInYTNew(hdc, x, x, y, y, 0xFF, 0, s, n, 1000, 500, 128, 1.0, 1.0, 0, 0);
    // Besides the coordinates, this call pushes other arguments to extremes: 2 and 65535 where the
    // call above passes 1000 and 128, and scales of 1e-300.
    VXDrawWaveInYTNew(hdc, x, y, x, y, 0xFF, 0, s, n, 2, 500, 65535, 1e-300, 1e-300, 0, 0);
    VXDrawSquareWaveInYT(hdc, x, x, y, y, 0xFF, 0, s, n, 10, 0, 128, 10.0, 1.0, 0, 0);
    VXDrawWaveInXY(hdc, x, x, y, y, s, s, 0, 0, n, 0xFF);
    VXDrawWaveInXYNew(hdc, x, y, y, x, s, s, 65535, 65535, n, 0xFF);
    const RECT r{x, x, y, y};
    // This uses a scale of 1e9, where the state table passes 1.5.
    VXDrawLASquareSignal(hdc, &r, 0xFF, kBits.data(), static_cast<uint32_t>(kBits.size()), 250, 1e9, 1);
    Backup_VXDrawWaveInRoll(hdc, x, x, y, y, s, n, 600, 10, 128, 0, 1.0f, 0xFF, 0);
    Backup1_VXDrawWaveInYT(hdc, x, x, y, y, s, n, 600, 10, 128, 0, 1.0f, 0xFF, 0);
    VXDrawEllipse(hdc, x, y, x, y, 0x3080C0);
    VXDrawEllipse(hdc, x, y, hi, hi, 0x3080C0);
    // Cursor types 1, 3 and 4, and below them coupling kinds 0..2 and acquire modes 0, 1 and 3,
    // are each drawn at every pair.
    for (int16_t type : {int16_t{1}, int16_t{3}, int16_t{4}}) VXDrawCursorLine(hdc, x, x, y, y, x, y, y, x, type);
    VXDrawCursorTraceLine(hdc, x, x, y, y, x, y);
    VXDrawCursorTraceLine(hdc, lo, lo, hi, hi, x, y);
    VXDrawMeasLine(hdc, x, x, y, y, x, y, 1);
    VXDrawMeasLine(hdc, lo, lo, hi, hi, x, y, 0);
    VXDrawLevel(hdc, x, y, 0xFF, 1);
    VXDrawEdgeSlope(hdc, x, y, 0xFF, 1);
    VXDrawPulseWidth(hdc, x, y, 0xFF, 1);
    for (int16_t kind : {int16_t{0}, int16_t{1}, int16_t{2}}) VXDrawCouplingImage(hdc, x, y, 0xFF, kind);
    for (int16_t mode : {int16_t{0}, int16_t{1}, int16_t{3}}) VXDrawAcquireMode(hdc, x, y, 0xFF, mode);
    VXDrawDecode(hdc, x, x, y, y, kItems.data(), static_cast<uint16_t>(kItems.size()), 0xFF00, 1000, 400, 200, 128, 0);
    // The last two decode calls span the full int32 range, with different values in the later
    // arguments, including 2 with 65535 and 300 with 0.
    VXDrawDecode(hdc, lo, lo, hi, hi, kItems.data(), static_cast<uint16_t>(kItems.size()), 0xFF00, 1000, 2, 150, 65535,
                 0);
    VXDrawDecode(hdc, lo, lo, hi, hi, kItems.data(), static_cast<uint16_t>(kItems.size()), 0xFF00, 1000, 300, 150, 0,
                 0);
  }
  // Only the object count is checked: reaching here without a crash and with no object leaked is
  // the pass condition.
  EXPECT_EQ(GdiLiveObjectCount(), live);
  DeleteDC(hdc);
}

}  // namespace
