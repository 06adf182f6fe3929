#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "common/lang/langtable.h"
#include "editor/core/product.h"
#include "editor_grid.h"

namespace {

using quennet::CProduct;

using editor_test::B;
using editor_test::L;
using editor_test::R;
using editor_test::T;

class EditorEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    p.Layout(RECT{0, 0, 530, 430});
    p.onShowHorizontalScrollBar = [this](bool show) { scrollBarShown.push_back(show); };
    p.onSetHorizontalScroll = [this](int lo, int hi, int pos) { scroll.push_back({lo, hi, pos}); };
    p.onRedrawNow = [this] { ++redraws; };
    p.onStatusText = [this](std::string text) { status.push_back(std::move(text)); };
  }
  // With 501 samples the index under x is exactly x - L at zoom level 0.
  void UseSampleCount501() { p.SetSampleCount(501); }
  // The grid's x of an index at level 0 with 501 samples.
  static int XOf(int index) { return L + index; }
  double S(int i) const { return p.Samples()[static_cast<std::size_t>(i)]; }

  struct Scroll {
    int lo, hi, pos;
  };
  CProduct p;
  std::vector<bool> scrollBarShown;
  std::vector<Scroll> scroll;
  int redraws = 0;
  std::vector<std::string> status;
};

TEST_F(EditorEditing, GridOfTheFixture) {
  RECT g = p.Screen()->GetGridRect();
  EXPECT_EQ(g.left, L);
  EXPECT_EQ(g.top, T);
  EXPECT_EQ(g.right, R);
  EXPECT_EQ(g.bottom, B);
}

TEST_F(EditorEditing, SampleIndexAtAndBeyondTheGridEdges) {
  struct Case {
    int viewStart, viewEnd, x, index;
  } cases[] = {
      {0, 8191, INT_MIN, 0},
      {0, 8191, -100000, 0},
      {0, 8191, L - 1, 0},
      {0, 8191, L, 0},
      {0, 8191, L + 1, 16},
      {0, 8191, 265, 4095},
      {0, 8191, R - 1, 8174},
      {0, 8191, R, 8191},
      {0, 8191, R + 1, 8191},
      {0, 8191, INT_MAX, 8191},
      // A zoomed window maps the grid onto its own samples.
      {1000, 2000, L, 1000},
      {1000, 2000, 265, 1500},
      {1000, 2000, R - 1, 1998},
      {1000, 2000, R, 2000},
      {1000, 2000, -5, 1000},
      {1000, 2000, 9999, 2000},
  };
  for (const auto& c : cases) {
    p.viewStart = c.viewStart;
    p.viewEnd = c.viewEnd;
    EXPECT_EQ(p.SampleIndexAtX(c.x), c.index) << "x " << c.x << " window " << c.viewStart << ".." << c.viewEnd;
  }
}

TEST_F(EditorEditing, ValueAtAndBeyondTheGridEdges) {
  struct Case {
    int y;
    double value;
  } cases[] = {{INT_MIN, 1.0}, {-7, 1.0}, {T - 1, 1.0},  {T, 1.0},       {115, 0.5},     {215, 0.0},
               {315, -0.5},    {B, -1.0}, {B + 1, -1.0}, {100000, -1.0}, {INT_MAX, -1.0}};
  for (const auto& c : cases) EXPECT_EQ(p.ValueAtY(c.y), c.value) << "y " << c.y;
}

TEST_F(EditorEditing, MappingWithoutAGridIsSafe) {
  CProduct q;  // never laid out: the grid is empty
  EXPECT_EQ(q.SampleIndexAtX(0), 0);
  EXPECT_EQ(q.SampleIndexAtX(100), 8191);
  EXPECT_EQ(q.ValueAtY(50), 0.0);
  EXPECT_FALSE(q.OnMouseDown(0, 0));
  q.SetZoomMode(1);
  q.zoomLevel = 1;
  q.ZoomAt(40);  // no division by the empty grid's width
  EXPECT_LE(q.viewStart, q.viewEnd);
  q.ReleaseAll();
  EXPECT_FALSE(q.OnMouseMove(3, 3));
  q.SetValueAtY(3);  // no screen: the value is 0
  EXPECT_EQ(q.Samples()[static_cast<std::size_t>(q.cursorIndex)], 0.0);
}

TEST_F(EditorEditing, FreehandStrokeThatSkipsSamplesFillsLinearlyFromTheAnchor) {
  UseSampleCount501();
  const std::vector<double> before = p.Samples();
  p.SetDrawMode(1);
  EXPECT_EQ(p.WaveTypeCode(), quennet::kWaveCustom);
  EXPECT_FALSE(p.OnMouseDown(XOf(100), 215)) << "the press writes nothing";
  EXPECT_EQ(S(100), before[100]);
  EXPECT_TRUE(p.OnMouseMove(XOf(100), 115));
  EXPECT_EQ(S(100), 0.5);
  // A jump of 100 samples: the 99 between lie on the line from the anchor.
  EXPECT_TRUE(p.OnMouseMove(XOf(200), 315));
  EXPECT_EQ(S(200), -0.5);
  for (int i = 101; i < 200; ++i) EXPECT_NEAR(S(i), 0.5 - (i - 100) / 100.0, 1e-12) << i;
  EXPECT_EQ(p.anchorIndex, 200);
  // Back to the left: the samples between are filled the other way.
  EXPECT_TRUE(p.OnMouseMove(XOf(150), 15));
  EXPECT_EQ(S(150), 1.0);
  EXPECT_EQ(S(200), -0.5);
  for (int i = 151; i < 200; ++i) EXPECT_NEAR(S(i), -0.5 + (200 - i) * 1.5 / 50.0, 1e-12) << i;
  // Samples outside the stroke are untouched.
  EXPECT_EQ(S(99), before[99]);
  EXPECT_EQ(S(201), before[201]);
  // After the release moves draw nothing.
  p.buttonDown = false;
  EXPECT_FALSE(p.OnMouseMove(XOf(300), 15));
  EXPECT_EQ(S(300), before[300]);
}

TEST_F(EditorEditing, FreehandDrawnValuesSpanTheFullRangeWhateverTheBand) {
  UseSampleCount501();
  p.SetRange(-10, 10);
  p.SetDrawMode(1);
  p.OnMouseDown(XOf(10), 200);
  p.OnMouseMove(XOf(10), -500);
  EXPECT_EQ(S(10), 1.0);
  p.OnMouseMove(XOf(11), 5000);
  EXPECT_EQ(S(11), -1.0);
}

TEST_F(EditorEditing, PressOutsideTheGridThenDragInDrawsNothing) {
  UseSampleCount501();
  const std::vector<double> before = p.Samples();
  p.SetDrawMode(1);
  for (auto [x, y] : {std::pair{L - 1, 200}, {R + 1, 200}, {200, T - 1}, {200, B + 1}, {-30000, 90000}}) {
    p.buttonDown = true;
    EXPECT_FALSE(p.OnMouseDown(x, y));
    EXPECT_FALSE(p.buttonDown) << x << "," << y;
  }
  EXPECT_FALSE(p.OnMouseMove(XOf(100), 100));
  EXPECT_FALSE(p.OnMouseMove(XOf(300), 300));
  EXPECT_EQ(p.Samples(), before);
  // The grid's edge lines are part of it.
  EXPECT_FALSE(p.OnMouseDown(R, B));
  EXPECT_TRUE(p.buttonDown);
  EXPECT_EQ(p.anchorIndex, 500);
}

TEST_F(EditorEditing, StraightLinesJoinSuccessiveClicks) {
  UseSampleCount501();
  const std::vector<double> before = p.Samples();
  p.SetDrawMode(2);
  // The first click only marks its point.
  EXPECT_TRUE(p.OnMouseDown(XOf(100), 115));
  p.buttonDown = false;
  EXPECT_EQ(S(100), 0.5);
  EXPECT_EQ(S(99), before[99]);
  EXPECT_EQ(S(101), before[101]);
  // The second click draws the line from it.
  EXPECT_TRUE(p.OnMouseDown(XOf(300), 315));
  EXPECT_EQ(S(300), -0.5);
  for (int i = 101; i < 300; ++i) EXPECT_NEAR(S(i), 0.5 - (i - 100) / 200.0, 1e-12) << i;
  // A third click to the left joins on from the second point.
  EXPECT_TRUE(p.OnMouseDown(XOf(250), 215));
  EXPECT_EQ(S(250), 0.0);
  for (int i = 251; i < 300; ++i) EXPECT_NEAR(S(i), -0.5 * (i - 250) / 50.0, 1e-12) << i;
  EXPECT_EQ(S(300), -0.5);
  // Moving with the button down draws nothing in this mode.
  EXPECT_FALSE(p.OnMouseMove(XOf(400), 15));
  EXPECT_EQ(S(400), before[400]);
  // Choosing the mode again starts from a first point.
  p.ToggleDrawMode(2);
  p.ToggleDrawMode(2);
  EXPECT_TRUE(p.OnMouseDown(XOf(450), 15));
  EXPECT_EQ(S(450), 1.0);
  EXPECT_EQ(S(449), before[449]);
}

TEST_F(EditorEditing, EditingIndexesAreCheckedAgainstTheSampleCount) {
  UseSampleCount501();
  const std::vector<double> before = p.Samples();
  p.cursorIndex = 8000;  // stale indexes beyond the count
  p.anchorIndex = -40;
  p.SetValueAtY(T);
  EXPECT_EQ(S(500), 1.0);
  EXPECT_EQ(p.anchorIndex, 500);
  // A window beyond the count maps to no sample beyond it either.
  p.viewStart = 9000;
  p.viewEnd = 20000;
  p.SetDrawMode(1);
  p.OnMouseDown(200, 215);
  p.OnMouseMove(300, 215);
  EXPECT_EQ(S(500), 0.0);
  for (std::size_t i = 501; i < p.Samples().size(); ++i)
    ASSERT_EQ(p.Samples()[i], before[i]) << "nothing beyond the count is written: " << i;
}

TEST_F(EditorEditing, DrawModeSwitchingRules) {
  p.SetZoomMode(1);
  EXPECT_EQ(p.zoomMode, 1);
  EXPECT_EQ(p.drawMode, 0);
  p.ToggleDrawMode(1);
  EXPECT_EQ(p.drawMode, 1);
  EXPECT_EQ(p.zoomMode, 0) << "drawing ends the zoom mode";
  EXPECT_EQ(p.WaveTypeCode(), quennet::kWaveCustom);
  p.ToggleDrawMode(1);
  EXPECT_EQ(p.drawMode, 0) << "choosing the active mode again ends it";
  p.ToggleDrawMode(2);
  EXPECT_EQ(p.drawMode, 2);
  EXPECT_TRUE(p.firstLinePoint);
  p.ToggleDrawMode(1);
  EXPECT_EQ(p.drawMode, 1) << "the other mode replaces it";
  p.SetZoomMode(2);
  EXPECT_EQ(p.drawMode, 0) << "a zoom mode ends drawing";
  EXPECT_EQ(p.zoomMode, 2);
  p.SetDrawMode(0);
  EXPECT_EQ(p.zoomMode, 2) << "no drawing mode keeps the zoom mode";
  p.SetDrawMode(7);
  EXPECT_EQ(p.drawMode, 0);
  // Choosing a shape again leaves drawing; the generated samples come back.
  p.SetDrawMode(1);
  p.SetDrawMode(0);
  p.SetWaveType(quennet::kWaveSine);
  EXPECT_DOUBLE_EQ(p.Samples()[1024], 0.5);
}

TEST_F(EditorEditing, ZoomInAroundTheClickedSample) {
  p.SetZoomMode(1);
  // Level 1 on the first column keeps the clicked sample as the view start.
  EXPECT_TRUE(p.OnMouseDown(L, 200));
  EXPECT_EQ(p.zoomLevel, 1);
  EXPECT_EQ(p.viewStart, 0);
  EXPECT_EQ(p.viewEnd, 4096);
  ASSERT_EQ(scrollBarShown, std::vector<bool>{true});
  ASSERT_EQ(scroll.size(), 1u);
  EXPECT_EQ(scroll[0].lo, 0);
  EXPECT_EQ(scroll[0].hi, 8191 - 4096);
  EXPECT_EQ(scroll[0].pos, 0);
  // Scroll on, then zoom on the first column again.
  EXPECT_TRUE(p.ScrollTo(1000));
  EXPECT_EQ(p.viewEnd, 5096);
  EXPECT_TRUE(p.OnMouseDown(L, 200));
  EXPECT_EQ(p.zoomLevel, 2);
  EXPECT_EQ(p.viewStart, 1000);
  EXPECT_EQ(p.viewEnd, 3048);
  // In the middle: the clicked sample stays under the mouse.
  const int c = p.SampleIndexAtX(265);
  EXPECT_EQ(c, 2024);
  EXPECT_TRUE(p.OnMouseDown(265, 200));
  EXPECT_EQ(p.zoomLevel, 3);
  EXPECT_EQ(p.cursorIndex, c);
  EXPECT_EQ(p.viewStart, c - 512);
  EXPECT_EQ(p.viewEnd, c + 512);
  EXPECT_EQ(p.SampleIndexAtX(265), c);
  EXPECT_EQ(scrollBarShown.size(), 1u) << "shown once, at level 1";
  EXPECT_EQ(scroll.back().hi, 8191 - 1024);
  EXPECT_EQ(scroll.back().pos, c - 512);
  // Level 3 holds 1024 samples; a further click is refused.
  EXPECT_FALSE(p.OnMouseDown(400, 200));
  EXPECT_EQ(p.zoomLevel, 3);
  EXPECT_EQ(p.viewStart, c - 512);
  EXPECT_EQ(scroll.size(), 3u);
}

TEST_F(EditorEditing, ZoomWindowIsClampedToTheRecord) {
  p.SetZoomMode(1);
  // On the last column: the window ends at the clicked (last) sample.
  EXPECT_TRUE(p.OnMouseDown(R, 200));
  EXPECT_EQ(p.viewStart, 8191 - 4096);
  EXPECT_EQ(p.viewEnd, 8191);
  EXPECT_TRUE(p.OnMouseDown(R, 200));
  EXPECT_EQ(p.viewStart, 8191 - 2048);
  EXPECT_EQ(p.viewEnd, 8191);
  // Zooming out on the first column from there: the end is limited apart
  // from the start, so the window is shorter than the level's width.
  p.SetZoomMode(2);
  EXPECT_TRUE(p.OnMouseDown(L, 200));
  EXPECT_EQ(p.zoomLevel, 1);
  EXPECT_EQ(p.viewStart, 6143);
  EXPECT_EQ(p.viewEnd, 8191);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(scroll.back().hi, 4095);
  EXPECT_EQ(scroll.back().pos, 4095) << "the position stays inside the range";
  // The next scroll restores the full width.
  EXPECT_TRUE(p.ScrollTo(4095));
  EXPECT_EQ(p.viewStart, 4095);
  EXPECT_EQ(p.viewEnd, 8191);
  EXPECT_TRUE(p.ScrollTo(10));
  EXPECT_EQ(p.viewEnd, 4106);
  // Zooming out to level 0 shows the record and hides the scroll bar.
  EXPECT_TRUE(p.OnMouseDown(300, 200));
  EXPECT_EQ(p.zoomLevel, 0);
  EXPECT_EQ(p.viewStart, 0);
  EXPECT_EQ(p.viewEnd, 8191);
  EXPECT_EQ(scrollBarShown.back(), false);
  EXPECT_EQ(redraws, 2);
  EXPECT_FALSE(p.OnMouseDown(300, 200)) << "nothing below level 0";
  EXPECT_EQ(redraws, 2);
}

TEST_F(EditorEditing, ScrollingKeepsTheWindowInsideTheRecord) {
  p.SetZoomMode(1);
  p.OnMouseDown(265, 200);
  p.OnMouseDown(265, 200);
  ASSERT_EQ(p.zoomLevel, 2);
  struct Case {
    int position, start, end;
  } cases[] = {{6143, 6143, 8191}, {INT_MAX, 6143, 8191}, {0, 0, 2048}, {-5, 0, 2048}, {3000, 3000, 5048}};
  for (const auto& c : cases) {
    p.ScrollTo(c.position);
    EXPECT_EQ(p.viewStart, c.start) << c.position;
    EXPECT_EQ(p.viewEnd, c.end) << c.position;
  }
  EXPECT_FALSE(p.ScrollTo(3000)) << "the same position changes nothing";
}

TEST_F(EditorEditing, ZoomToFullShowsTheWholeRecord) {
  p.SetZoomMode(1);
  p.OnMouseDown(265, 200);
  p.OnMouseDown(265, 200);
  p.ZoomToFull();
  EXPECT_EQ(p.zoomLevel, 0);
  EXPECT_EQ(p.zoomMode, 0);
  EXPECT_EQ(p.viewStart, 0);
  EXPECT_EQ(p.viewEnd, 8191);
  EXPECT_EQ(scrollBarShown.back(), false);
}

TEST_F(EditorEditing, TinyRecordsZoomToWindowsOfAtLeastOneSample) {
  for (int n : {1, 2, 5, 7}) {
    CProduct q;
    q.Layout(RECT{0, 0, 530, 430});
    q.SetSampleCount(n);
    for (int w : q.zoomWidths) EXPECT_GE(w, 1) << n;
    q.SetZoomMode(1);
    for (int k = 0; k < 3; ++k) {
      q.OnMouseDown(265 + 100 * k, 200);
      EXPECT_GE(q.viewStart, 0);
      EXPECT_LE(q.viewStart, q.viewEnd);
      EXPECT_LE(q.viewEnd, n - 1);
      EXPECT_GE(q.ZoomWidth(), 1);
    }
    q.ScrollTo(n);
    EXPECT_LE(q.viewEnd, n - 1);
  }
}

TEST_F(EditorEditing, StatusTextTellsTheCursorPosition) {
  // The editor's built-in English texts as the main frame's table.
  CLanguageTable table(LanguageProgram::Editor);
  table.SetDefaultFilePath(QUENNET_DEFAULT_LUG);
  table.Load();
  SetMainLanguageTable(&table);
  struct Unregister {
    ~Unregister() { SetMainLanguageTable(nullptr); }
  } unregister;
  p.viewStart = 0;
  p.viewEnd = 8191;
  EXPECT_FALSE(p.OnMouseMove(265, 215));
  EXPECT_EQ(p.cursorIndex, 4095);
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0], "Cursor at : 0.0%, 4095");
  p.OnMouseMove(-40, T - 30);
  EXPECT_EQ(status.back(), "Cursor at : 100.0%, 0");
  p.OnMouseMove(9000, B + 30);
  EXPECT_EQ(status.back(), "Cursor at : -100.0%, 8191");
  p.OnMouseMove(L + 1, 165);
  EXPECT_EQ(status.back(), "Cursor at : 25.0%, 16");
}

}  // namespace
