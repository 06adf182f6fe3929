/*
 * Tests for CCursorMeas, which keeps two cursors as fractions of the screen's grid rectangle and
 * turns them into a delta time, frequency and voltage readout. Time comes from the CHorizontal
 * timebase and voltage from the source channel's volts per division. CursorFixture extends the
 * trigger Fixture (screen and channels) with a CHorizontal holding 33 timebases at index 8. It
 * attaches the cursors and switches them on with mode 1. GetReadout returns the string from the
 * last FormatReadout, and Draw shows text only once a readout has been formatted. RecordedDC logs
 * drawing calls so lines and text can be checked, and the last test formats on one thread while
 * another moves and draws.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "scope/model/core/horizontal.h"
#include "scope/model/trigger/cursor_meas.h"
#include "trigger_fixture.h"

namespace {

using trigger_test::Fixture;
using trigger_test::RecordedDC;

// Timebase table of the instrument: index 0 = 2 ns, 8 = 1 us per division.
void FillTimebases(CHorizontal& h) {
  // The mantissas repeat 2, 5, 10, and the decade grows tenfold after each 10. Index 8 is 10 × 100
  // = 1000, or 1 us, and index 17 is 10 × 10^5, or 1 ms per division.
  const int64_t mantissa[] = {2, 5, 10};
  int64_t decade = 1;
  for (int i = 0; i < 33; ++i) {
    h.AddTimebase(mantissa[i % 3] * decade, "tb");
    if (i % 3 == 2) decade *= 10;
  }
}

struct CursorFixture : Fixture {
  CHorizontal horizontal;
  CCursorMeas cursors;
  // The default grid is 500 by 400 pixels at (15,15). Mode 1 turns the cursors on, and the
  // off-mode test below shows that mode 0 empties the readout.
  explicit CursorFixture(RECT grid = RECT{15, 15, 515, 415}) : Fixture(grid) {
    horizontal.SetScreen(&screen);
    FillTimebases(horizontal);
    horizontal.SetTimebaseIndex(8);
    cursors.Attach(&screen, &horizontal, &channels);
    cursors.SetMode(1);
  }
};

const std::string kD = "\xE2\x96\xB3";  // U+25B3

TEST(CursorReadout, DefaultCursorsAt1usPerDivision) {
  CursorFixture f;
  // dt = 0.6 x 10 div x 1000 ns; dV = 10 mV x 8 div x (0.2 - 0.8).
  const std::string want = kD + "Time: 6 us; " + kD + "Frequency: 166.7 kHz; " + kD + "Voltage: -48.0 mV;";
  // The frequency is the inverse of the time: 1 / 6 us ≈ 166.7 kHz.
  EXPECT_EQ(f.cursors.FormatReadout(), want);
  EXPECT_EQ(f.cursors.GetReadout(), want);
}

TEST(CursorReadout, Table) {
  struct Case {
    RECT grid;
    int timebase;
    int source;
    int voltIndex;
    POINT c1, c2;
    const char* want;  // with "D" for the delta sign
  } cases[] = {
      // Same x: no time, no frequency. Cursor 1 lower: positive voltage.
      {{15, 15, 515, 415},
       8,
       0,
       trigger_test::k10mV,
       {100, 315},
       {100, 115},
       "DTime: < 1.0ns; DFrequency: ***; DVoltage: 40.0 mV;"},
      // 25 px of 1000 at 2 ns/div: 0.5 ns, 2 GHz.
      {{15, 15, 1015, 415},
       0,
       1,
       trigger_test::k1V,
       {15, 15},
       {40, 15},
       "DTime: < 1.0ns; DFrequency: 2.000 GHz; DVoltage: 0.00 V;"},
      // Cursor 2 left of cursor 1 gives the same time; source CH2 at 100 mV.
      {{15, 15, 515, 415},
       17,
       1,
       trigger_test::k100mV,
       {515, 15},
       {15, 415},
       "DTime: 10 ms; DFrequency: 100.0 Hz; DVoltage: -800 mV;"},
      // Unknown volts/div: 0 V.
      {{15, 15, 515, 415},
       8,
       2,
       trigger_test::kNoScale,
       {15, 15},
       {515, 415},
       "DTime: 10 us; DFrequency: 100.0 kHz; DVoltage: 0.00 V;"},
      // Outside the grid: the unclamped fractions count.
      {{15, 15, 515, 415},
       8,
       0,
       trigger_test::k10mV,
       {-485, 15},
       {515, 815},
       "DTime: 20 us; DFrequency: 50.00 kHz; DVoltage: -160 mV;"},
  };
  for (const auto& c : cases) {
    CursorFixture f(c.grid);
    // The timebase replaces the fixture's index 8. The volts index is applied to whichever channel
    // the case selects as its source.
    f.horizontal.SetTimebaseIndex(c.timebase);
    ASSERT_TRUE(f.cursors.SetSource(c.source));
    f.Ch(c.source).SetVoltIndex(c.voltIndex);
    f.cursors.SetCursor(0, c.c1.x, c.c1.y);
    f.cursors.SetCursor(1, c.c2.x, c.c2.y);
    std::string want;
    // The table literals hold only ASCII, so each 'D' is replaced with kD here.
    for (const char* p = c.want; *p; ++p) {
      if (*p == 'D')
        want += kD;
      else
        want += *p;
    }
    EXPECT_EQ(f.cursors.FormatReadout(), want);
  }
}

TEST(CursorReadout, OffModeEmptiesTheReadout) {
  CursorFixture f;
  ASSERT_FALSE(f.cursors.FormatReadout().empty());
  f.cursors.SetMode(0);
  EXPECT_EQ(f.cursors.FormatReadout(), "");
  EXPECT_EQ(f.cursors.GetReadout(), "");
  RecordedDC dc;
  f.cursors.Draw(dc.dc());
  EXPECT_TRUE(dc.log.records.empty());
}

TEST(CursorReadout, SourceOutsideTheAnalogChannelsIsRefused) {
  CursorFixture f;
  // Index 4 is already out of range. A refused call leaves the source at its default of 0.
  for (int bad : {-1, 4, 7, 100}) EXPECT_FALSE(f.cursors.SetSource(bad));
  EXPECT_EQ(f.cursors.GetSource(), 0);
}

// Without Attach there is no screen or timebase, so the readout falls back to under 1 ns, "***"
// and 0 V, and Draw must not crash.
TEST(CursorReadout, WithoutScreenOrHorizontalNoCrash) {
  CCursorMeas loose;
  loose.SetMode(1);
  loose.SetCursor(0, 10, 10);
  loose.UpdatePositions();
  EXPECT_EQ(loose.FormatReadout(), kD + "Time: < 1.0ns; " + kD + "Frequency: ***; " + kD + "Voltage: 0.00 V;");
  RecordedDC dc;
  loose.Draw(dc.dc());
}

TEST(CursorPositions, FractionsFollowTheGrid) {
  CursorFixture f;
  // The fractions are (140 - 15) / 500 = 0.25 and (115 - 15) / 400 = 0.25. For cursor 1 they are
  // (600 - 15) / 500 = 1.17 and (-85 - 15) / 400 = -0.25.
  f.cursors.SetCursor(0, 140, 115);  // 0.25, 0.25
  f.cursors.SetCursor(1, 600, -85);  // 1.17, -0.25: outside, kept
  EXPECT_DOUBLE_EQ(f.cursors.GetFractionX(0), 0.25);
  EXPECT_DOUBLE_EQ(f.cursors.GetFractionY(1), -0.25);
  // UpdatePositions rebuilds the points from the kept fractions: 15 + 0.25 × 1000 = 265, and 15 +
  // 0.25 × 800 = 215.
  f.SetGrid(RECT{15, 15, 1015, 815});
  f.cursors.UpdatePositions();
  EXPECT_EQ(f.cursors.GetPoint(0).x, 265);
  EXPECT_EQ(f.cursors.GetPoint(0).y, 215);
  EXPECT_EQ(f.cursors.GetPoint(1).x, 15 + 1170);
  EXPECT_EQ(f.cursors.GetPoint(1).y, 15 - 200);
  // Rounded half away from zero: 0.25 x 50 = 12.5.
  f.SetGrid(RECT{15, 15, 65, 55});
  f.cursors.UpdatePositions();
  EXPECT_EQ(f.cursors.GetPoint(0).x, 15 + 13);
  EXPECT_EQ(f.cursors.GetPoint(0).y, 15 + 10);
  // A grid with no extent keeps the fractions (no division by zero).
  f.SetGrid(RECT{15, 15, 15, 15});
  // The fraction stays at 0.25 and the point is stored exactly as given.
  f.cursors.SetCursor(0, 20, 20);
  EXPECT_DOUBLE_EQ(f.cursors.GetFractionX(0), 0.25);
  EXPECT_EQ(f.cursors.GetPoint(0).x, 20);
  // Only two cursors.
  f.cursors.SetCursor(2, 0, 0);
  f.cursors.SetCursor(-1, 0, 0);
  EXPECT_EQ(f.cursors.GetPoint(2).x, 0);
}

// The first cursor (-50, 1000) is clamped to the left edge 15 and bottom edge 415 and drawn solid.
// The second cursor is drawn dotted, and it is drawn first. Lines start one pixel inside the top
// and left edges, at 16.
TEST(CursorDrawing, LinesAreClampedToTheGrid) {
  CursorFixture f;
  RecordedDC dc(700, 500);
  const RECT g = f.screen.GetGridRect();
  const size_t live = GdiLiveObjectCount();
  f.cursors.DrawLines(dc.dc(), g, POINT{-50, 1000}, POINT{100, 200});
  EXPECT_EQ(GdiLiveObjectCount(), live);
  auto moves = dc.Calls("MoveToEx");
  auto lines = dc.Calls("LineTo");
  ASSERT_EQ(moves.size(), 4u);
  ASSERT_EQ(lines.size(), 4u);
  struct {
    POINT from, to;
    int style;
  } want[] = {{{16, 200}, {515, 200}, PS_DOT},
              {{100, 16}, {100, 415}, PS_DOT},
              {{16, 415}, {515, 415}, PS_SOLID},
              {{15, 16}, {15, 415}, PS_SOLID}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_FALSE(moves[i].points.empty());
    ASSERT_FALSE(lines[i].points.empty());
    EXPECT_EQ(moves[i].points[0].x, want[i].from.x) << i;
    EXPECT_EQ(moves[i].points[0].y, want[i].from.y) << i;
    EXPECT_EQ(lines[i].points.back().x, want[i].to.x) << i;
    EXPECT_EQ(lines[i].points.back().y, want[i].to.y) << i;
    EXPECT_EQ(lines[i].penStyle, want[i].style) << i;
    EXPECT_EQ(lines[i].penColor, CCursorMeas::kLineColor) << i;
  }
}

TEST(CursorDrawing, ReadoutTextColourAndFontClamp) {
  struct {
    RECT grid;
    int font;
  } cases[] = {{{15, 15, 415, 415}, 15}, {{15, 15, 715, 415}, 17}, {{15, 15, 1015, 415}, 20}};
  // The font height follows the grid width: 400 gives 15, 700 gives 17 and 1000 gives 20. Text
  // sits at left + 5 and bottom - font height, in the source channel's pen colour. The DC's own
  // text colour and background mode must come back afterwards.
  for (const auto& c : cases) {
    CursorFixture f(c.grid);
    f.cursors.SetSource(1);
    const std::string readout = f.cursors.FormatReadout();
    RecordedDC dc(1100, 500);
    dc.dc()->SetTextColor(0x010203);
    f.cursors.DrawReadout(dc.dc(), f.screen.GetGridRect());
    auto texts = dc.Calls("TextOutW");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].x, 20);
    EXPECT_EQ(texts[0].y, 415 - c.font) << c.font;
    EXPECT_EQ(texts[0].textColor, trigger_test::kPen[1]);
    EXPECT_EQ(texts[0].bkMode, TRANSPARENT);
    EXPECT_EQ(texts[0].text.size(), readout.size() - 2 * 3);  // three 3-byte delta signs
    EXPECT_EQ(texts[0].text[0], L'\u25B3');
    EXPECT_EQ(dc.dc()->GetTextColor(), 0x010203u);
    EXPECT_EQ(dc.dc()->GetBkMode(), OPAQUE);
  }
  EXPECT_EQ(CCursorMeas::FontHeight(400), 15);
  EXPECT_EQ(CCursorMeas::FontHeight(1000), 20);
  // A negative width gets the same height as 400.
  EXPECT_EQ(CCursorMeas::FontHeight(-400), 15);
}

TEST(CursorDrawing, SourceOffDrawsItsNameButKeepsTheReadout) {
  CursorFixture f;
  const std::string readout = f.cursors.FormatReadout();
  // With its source channel disabled, Draw writes the channel's OFF text instead of the readout.
  // The stored readout and the four lines are unchanged.
  f.Ch(0).SetEnabled(0);
  RecordedDC dc;
  f.cursors.Draw(dc.dc());
  auto texts = dc.Calls("TextOutW");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, L"CH1 OFF.");
  EXPECT_EQ(f.cursors.GetReadout(), readout);
  EXPECT_EQ(dc.Calls("LineTo").size(), 4u);
}

// Draw never formats on its own, so before any FormatReadout only the lines appear.
TEST(CursorDrawing, NoReadoutTextUntilFormatted) {
  CursorFixture f;
  RecordedDC dc;
  f.cursors.Draw(dc.dc());
  EXPECT_TRUE(dc.Calls("TextOutW").empty());
  EXPECT_EQ(dc.Calls("LineTo").size(), 4u);
}

// The data thread rewrites the readout while the user-interface thread moves
// the cursors and draws it.
TEST(CursorThreads, ReadoutWhileDrawing) {
  CursorFixture f;
  f.cursors.FormatReadout();
  std::atomic<bool> stop{false};
  std::thread data([&] {
    for (int i = 0; i < 3000; ++i) {
      f.cursors.FormatReadout();
      if (i % 100 == 0) f.horizontal.SetTimebaseIndex(i % 33);
    }
    stop = true;
  });
  RecordedDC dc;
  int i = 0;
  // The readout was formatted before the data thread started, so every GetReadout must begin with
  // kD while the other thread rewrites it. Clearing the log stops it growing across thousands of
  // draws.
  while (!stop) {
    f.cursors.SetCursor(1, 15 + i % 500, 15 + i % 400);
    f.cursors.UpdatePositions();
    f.cursors.Draw(dc.dc());
    EXPECT_EQ(f.cursors.GetReadout().rfind(kD, 0), 0u);
    dc.log.records.clear();
    ++i;
  }
  data.join();
}

}  // namespace
