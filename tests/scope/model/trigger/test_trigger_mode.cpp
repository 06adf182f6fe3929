/*
 * Tests the level machinery shared by the trigger modes. This covers converting millivolts to and
 * from screen levels in the single, two-level and two-line layouts, and re-placing levels after a
 * channel's scale or position changes. It also covers marker placement, mouse-to-level mapping and
 * hit boxes, and the move and set messages that drags and resets post to the frame. The last areas
 * are the element index read by the data thread, marker drawing into a recording DC, and a
 * two-thread check that drawing never sees an inverted pair. The fixture puts four channels on a
 * grid spanning y 15..415 with markers at x 526, and Posts() drains the recorded frame posts. An
 * element is the channel in the single layout, and 2 × channel + level (or line) in the other two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "scope/model/trigger/trigger.h"
#include "trigger_fixture.h"

namespace {

using trigger_test::Fixture;
using trigger_test::Post;
using trigger_test::RecordedDC;

// Mouse y on the fixture's grid (15..415, middle 215) for a level of a channel
// at position 0: each pixel is half a level.
constexpr int YForLevel(int level) { return 215 - 2 * level; }

// ---------------------------------------------------------------------------
// Millivolts <-> screen levels

struct LevelCase {
  // A scale constant from the fixture; together with probe it sets the volts per division of the
  // channel under test.
  int voltIndex;
  // 0 for no probe factor; 1 multiplies the scale by ten, as the probe case shows.
  int probe;
  double mv;
  int level;        // expected screen level
  double storedMv;  // expected millivolts after the round trip
};

// A level is 1/25 of a division, so 10 mV/div gives 0.4 mV per level and 100 mV/div gives 4 mV.
// For example, 25 mV / 0.4 = 62.5, which rounds away from zero to 63 and reads back as 63 × 0.4 =
// 25.2 mV. At 100 mV/div, -26 / 4 = -6.5 gives -7, which reads back as -28 mV.
const LevelCase kLevelCases[] = {
    {trigger_test::k10mV, 0, 25.0, 63, 25.2},  // 62.5 rounds away from zero
    {trigger_test::k10mV, 0, -25.0, -63, -25.2}, {trigger_test::k10mV, 0, 12.4, 31, 12.4},
    {trigger_test::k100mV, 0, 25.0, 6, 24.0},     // 6.25
    {trigger_test::k100mV, 0, -26.0, -7, -28.0},  // -6.5
    {trigger_test::k10mV, 1, 25.0, 6, 24.0},      // probe x10 makes 100 mV/div
    {trigger_test::k1V, 0, 0.0, 0, 0.0},
};

// Each row uses a fresh fixture and sets channel 1. The stored millivolts are re-derived from the
// rounded level rather than kept as given, and the marker sits two pixels per level above the
// middle at 215.
TEST(TriggerLevels, SingleLevelConversionTable) {
  for (const auto& c : kLevelCases) {
    Fixture f;
    CTriggerModeEdge edge("Edge");
    f.Attach(edge);
    f.Ch(1).SetVoltIndex(c.voltIndex);
    f.Ch(1).SetProbe(c.probe);
    edge.SetLevel(1, c.mv);
    EXPECT_EQ(edge.GetScreenLevel(1), c.level) << c.mv;
    EXPECT_DOUBLE_EQ(edge.GetLevel(1), c.storedMv) << c.mv;
    EXPECT_EQ(edge.GetMarkerPoint(1).y, 215 - 2 * c.level) << c.mv;
  }
}

// Only level 1 of channel 2 is written, and its neighbour level 0 stays 0. Marker 5 is that
// entry's element, 2 × 2 + 1.
TEST(TriggerLevels, TwoLevelConversionWritesOnlyItsEntry) {
  for (const auto& c : kLevelCases) {
    Fixture f;
    CTriggerModeSlope slope("Slope");
    f.Attach(slope);
    f.Ch(2).SetVoltIndex(c.voltIndex);
    f.Ch(2).SetProbe(c.probe);
    slope.SetLevel(2, 1, c.mv);
    EXPECT_EQ(slope.GetScreenLevel(2, 1), c.level) << c.mv;
    EXPECT_DOUBLE_EQ(slope.GetLevel(2, 1), c.storedMv) << c.mv;
    EXPECT_EQ(slope.GetScreenLevel(2, 0), 0);
    EXPECT_EQ(slope.GetMarkerPoint(5).y, 215 - 2 * c.level);
  }
}

TEST(TriggerLevels, TwoLineLevelIsSharedByTheFourChannels) {
  Fixture f;
  CTriggerModeIIC iic("IIC");
  f.Attach(iic);
  f.Ch(1).SetVoltIndex(trigger_test::k100mV);
  f.Ch(2).SetVoltIndex(trigger_test::k1V);
  iic.SetLevel(0, 0, 25.0);
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(iic.GetScreenLevel(ch, 0), 63);
    EXPECT_EQ(iic.GetScreenLevel(ch, 1), 0);
    EXPECT_EQ(iic.GetMarkerPoint(2 * ch).y, 215 - 126);
  }
  EXPECT_DOUBLE_EQ(iic.GetLevel(0, 0), 25.2);
  EXPECT_DOUBLE_EQ(iic.GetLevel(1, 0), 252.0);
  EXPECT_DOUBLE_EQ(iic.GetLevel(2, 0), 2520.0);
}

// The first sets give 63 in all three modes. Under kNoScale, the finite, NaN and infinite sets
// that follow are all ignored, and so is a NaN at a known scale. SPI's channel 3 shows the shared
// line level still at 63.
TEST(TriggerLevels, UnknownScaleOrNotANumberLeavesTheLevel) {
  Fixture f;
  CTriggerModeEdge edge("Edge");
  CTriggerModeWindow window("Window");
  CTriggerModeSPI spi("SPI");
  for (CTriggerMode* m : std::initializer_list<CTriggerMode*>{&edge, &window, &spi}) f.Attach(*m);
  edge.SetLevel(0, 25.0);
  window.SetLevel(0, 0, 25.0);
  spi.SetLevel(0, 0, 25.0);
  f.Ch(0).SetVoltIndex(trigger_test::kNoScale);
  for (double mv : {40.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    edge.SetLevel(0, mv);
    window.SetLevel(0, 0, mv);
    spi.SetLevel(0, 0, mv);
  }
  f.Ch(0).SetVoltIndex(trigger_test::k10mV);
  edge.SetLevel(0, std::nan(""));
  EXPECT_EQ(edge.GetScreenLevel(0), 63);
  EXPECT_EQ(window.GetScreenLevel(0, 0), 63);
  EXPECT_EQ(spi.GetScreenLevel(3, 0), 63);
  EXPECT_DOUBLE_EQ(edge.GetLevel(0), 25.2);
}

// 1e300 saturates at ±kMaxScreenUnits. The grid is 400 px for 200 levels, 2 px each, so far is the
// pixel distance of the levels beyond the grid's own 100 above the middle. The marker must lie at
// least that far outside the grid, yet within half of the int32 range.
TEST(TriggerLevels, HugeLevelsSaturateInsteadOfOverflowing) {
  Fixture f;
  CTriggerModeEdge edge("Edge");
  f.Attach(edge);
  // Saturated at the model's bound, far off the grid but never at the edge
  // of the integer range, where the next paint's arithmetic would overflow.
  edge.SetLevel(0, 1e300);
  EXPECT_EQ(edge.GetScreenLevel(0), CChannel::kMaxScreenUnits);
  const RECT g = f.screen.GetGridRect();
  const int64_t far = (int64_t{CChannel::kMaxScreenUnits} - 100) * (g.bottom - g.top) / 200;
  EXPECT_LE(edge.GetMarkerPoint(0).y, g.top - far + 1);
  EXPECT_GT(edge.GetMarkerPoint(0).y, std::numeric_limits<int32_t>::min() / 2);
  edge.SetLevel(0, -1e300);
  EXPECT_EQ(edge.GetScreenLevel(0), -CChannel::kMaxScreenUnits);
  EXPECT_GE(edge.GetMarkerPoint(0).y, g.bottom + far - 1);
  EXPECT_LT(edge.GetMarkerPoint(0).y, std::numeric_limits<int32_t>::max() / 2);
}

// Each set, screen update and line set is made with an index that has no level. In slope the bad
// value goes in as a level index, and in SPI as a line. Every table must be left at 0.
TEST(TriggerLevels, ChannelsWithoutLevelsAreIgnored) {
  // Negative channels, the logic pods and channels beyond the list.
  Fixture f;
  CTriggerModeEdge edge("Edge");
  CTriggerModeSlope slope("Slope");
  CTriggerModeSPI spi("SPI");
  for (CTriggerMode* m : std::initializer_list<CTriggerMode*>{&edge, &slope, &spi}) f.Attach(*m);
  for (int ch : {-1, -2147483647 - 1, 4, 7, 8, 1000}) {
    edge.SetLevel(ch, 25.0);
    edge.UpdateLevelFromScreen(ch);
    slope.SetLevel(ch, 0, 25.0);
    slope.SetLevel(0, ch, 25.0);  // as a level index
    spi.SetLevel(ch, 0, 25.0);
    spi.SetLevel(0, ch, 25.0);  // as a line
    spi.SetLineLevel(ch, 5);
    EXPECT_EQ(edge.GetLevel(ch), 0.0);
    EXPECT_EQ(slope.GetScreenLevel(ch, 0), 0);
  }
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(edge.GetScreenLevel(ch), 0);
    EXPECT_EQ(slope.GetScreenLevel(ch, 0), 0);
    EXPECT_EQ(slope.GetScreenLevel(ch, 1), 0);
    EXPECT_EQ(spi.GetScreenLevel(ch, 0), 0);
  }
  // With no channel list at all nothing is listed.
  CTriggerModeEdge loose("Edge");
  loose.SetLevel(0, 25.0);
  EXPECT_EQ(loose.GetScreenLevel(0), 0);
}

// After a channel's volts/div, probe or position changed, PlaceLevels puts
// its levels where their millivolts stand on the new scale, keeps the
// millivolts, and moves the markers with the channel.
TEST(TriggerLevels, PlaceLevelsFollowsTheChannelInEveryLayout) {
  // The levels that +20 mV should land on after the change, for each new scale, probe and position
  // of channel 1.
  struct Case {
    const char* name;
    int voltIndex;
    int probe;
    int position;
    int level;  // of +20 mV (the lower level, -20 mV, is its mirror)
  };
  // At 1 V/div, 20 mV is 0.5 levels, which rounds away from zero to 1. 100 mV/div with probe ×10
  // acts as 1 V/div and also gives 1. With kNoScale the level stays at 50, but the marker still
  // moves with the position.
  const Case cases[] = {
      {"same", trigger_test::k10mV, 0, 0, 50},
      {"100 mV/div", trigger_test::k100mV, 0, 0, 5},
      {"1 V/div: half a unit", trigger_test::k1V, 0, 0, 1},
      {"probe x10", trigger_test::k10mV, 1, 0, 5},
      {"moved up", trigger_test::k10mV, 0, 30, 50},
      {"moved and rescaled", trigger_test::k100mV, 1, -40, 1},  // 0.5 units
      {"scale unknown: level stays, marker moves", trigger_test::kNoScale, 0, -20, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    CTriggerModeEdge edge("Edge");
    CTriggerModeWindow window("Window");
    CTriggerModeIIC iic("IIC");
    for (CTriggerMode* m : std::initializer_list<CTriggerMode*>{&edge, &window, &iic}) f.Attach(*m);
    edge.SetSource(1);
    window.SetSource(1);
    iic.SetSclSource(1);
    edge.SetLevel(1, 20.0);
    edge.SetLevel(2, 30.0);
    window.SetLevel(1, 0, 20.0);
    window.SetLevel(1, 1, -20.0);
    iic.SetLevel(1, 0, 20.0);
    // At the fixture's 10 mV/div, 20 mV / 0.4 = 50 levels before the channel is changed.
    ASSERT_EQ(edge.GetScreenLevel(1), 50);
    const POINT ch3 = edge.GetMarkerPoint(2);

    f.Ch(1).SetVoltIndex(c.voltIndex);
    f.Ch(1).SetProbe(c.probe);
    f.Ch(1).SetPosition(c.position, f.screen.GetGridRect());
    // The channel changes first and each mode is then told to re-place channel 1; the setters
    // alone are not relied on to move any level.
    for (CTriggerMode* m : std::initializer_list<CTriggerMode*>{&edge, &window, &iic}) m->PlaceLevels(1);

    // Position and level add before converting to y; yLow is the marker of the -20 mV level, which
    // is the mirror of +20 mV.
    const int y = YForLevel(c.position + c.level), yLow = YForLevel(c.position - c.level);
    EXPECT_EQ(edge.GetScreenLevel(1), c.level);
    EXPECT_DOUBLE_EQ(edge.GetLevel(1), 20.0);
    EXPECT_EQ(edge.GetMarkerPoint(1).y, y);
    EXPECT_EQ(edge.GetMarkerPoint(2).y, ch3.y);  // another channel's level stays
    EXPECT_EQ(window.GetScreenLevel(1, 0), c.level);
    EXPECT_EQ(window.GetScreenLevel(1, 1), -c.level);
    EXPECT_DOUBLE_EQ(window.GetLevel(1, 0), 20.0);
    EXPECT_DOUBLE_EQ(window.GetLevel(1, 1), -20.0);
    EXPECT_EQ(window.GetMarkerPoint(2).y, y);
    EXPECT_EQ(window.GetMarkerPoint(3).y, yLow);
    // The clock line's one screen level follows its own channel on all four.
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(iic.GetScreenLevel(ch, 0), c.level) << ch;
    EXPECT_DOUBLE_EQ(iic.GetLevel(1, 0), 20.0);
    EXPECT_EQ(iic.GetMarkerPoint(2).y, y);
    // Skipped under kNoScale, where the millivolts of CH1 cannot be derived. Otherwise, CH1 is
    // still at 10 mV/div, so it reads the shared level × 0.4 mV.
    if (c.voltIndex != trigger_test::kNoScale) {
      EXPECT_DOUBLE_EQ(iic.GetLevel(0, 0), c.level * 10 * 0.04);  // CH1 at 10 mV/div
    }
  }
}

// Channel 2 is not SPI's SCL source (channel 0), so re-placing it leaves the shared line level at
// 50 and CH1's 20 mV intact. CH3 only reads that level at its new scale: 50 × 4 = 200 mV. Its
// marker, element 4, follows its position of -30.
TEST(TriggerLevels, PlaceLevelsOfAChannelThatIsNotTheLinesSource) {
  Fixture f;
  CTriggerModeSPI spi("SPI");
  f.Attach(spi);
  spi.SetLevel(0, 0, 20.0);  // SCL on CH1: 50 units on every channel
  f.Ch(2).SetVoltIndex(trigger_test::k100mV);
  f.Ch(2).SetPosition(-30, f.screen.GetGridRect());
  spi.PlaceLevels(2);
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(spi.GetScreenLevel(ch, 0), 50) << ch;
  EXPECT_DOUBLE_EQ(spi.GetLevel(0, 0), 20.0);
  EXPECT_DOUBLE_EQ(spi.GetLevel(2, 0), 200.0);  // CH3's view at its new scale
  EXPECT_EQ(spi.GetMarkerPoint(4).y, YForLevel(-30 + 50));
  // Channels without levels change nothing.
  for (int ch : {-1, 4, 7, 8, 1000}) spi.PlaceLevels(ch);
  EXPECT_EQ(spi.GetScreenLevel(0, 0), 50);
}

// Out-of-range sources (negative, logic pods, beyond the list) are sent through every setter and
// marker operation of the fourteen modes, including drawing, hit tests, drags and resets. None may
// post, draw a label or write any element's millivolts.
TEST(TriggerLevels, BadSourcesOnEveryModeNeverReachALevelTable) {
  // Every source setter and marker operation of the fourteen modes with
  // sources that have no level (negative, the logic pods, beyond the list):
  // nothing is posted and no level changes (ASan checks the tables).
  Fixture f;
  CTriggerKLX300 t;
  t.AttachModes(&f.channels, &f.screen);
  RecordedDC dc;
  for (int src : {-1, -1000, std::numeric_limits<int>::min(), 4, 5, 7, 8, 15, 16, std::numeric_limits<int>::max()}) {
    for (int i = 0; i < t.GetModeCount(); ++i) {
      CTriggerMode* m = t.GetMode(i);
      if (auto* s = dynamic_cast<CTriggerModeSingleLevel*>(m)) s->SetSource(src);
      if (auto* s = dynamic_cast<CTriggerModeTwoLevel*>(m)) s->SetSource(src);
      if (auto* s = dynamic_cast<CTriggerModeTwoLine*>(m)) {
        s->SetSclSource(src);
        s->SetSdaSource(src);
        s->SetActiveLine(1);
        s->SetActiveLine(src);
      }
      m->RecomputeMarkers();
      m->PlaceLevels(src);
      m->DrawMarkers(dc.dc());
      EXPECT_FALSE(m->HitTest(POINT{526, 215}));
      m->OnDrag(POINT{526, 100}, false);
      m->OnDrag(POINT{526, 100}, true);
      m->ResetLevel();
      // As an element: channels 4 and up have none (elements 4-7 of the
      // two-level and two-line modes are CH3 and CH4).
      if (src < 0 || src >= 8 || m->GetLevelLayout() == TriggerLevelLayout::Single) {
        EXPECT_FALSE(m->ApplyScreenLevel(src, 10)) << i << " " << src;
      }
    }
  }
  // No post was made, no label was drawn, and all eight elements of every mode still read 0 mV.
  EXPECT_TRUE(f.Posts().empty());
  EXPECT_TRUE(dc.Calls("TextOutW").empty());
  for (int i = 0; i < t.GetModeCount(); ++i)
    for (int e = 0; e < 8; ++e) EXPECT_EQ(t.GetMode(i)->GetElementMillivolts(e), 0.0);
}

// ---------------------------------------------------------------------------
// Markers, mouse levels and hit boxes

TEST(TriggerMarkers, PlacementOnTheGrid) {
  // Marker y = 215 - 2 × (position + level) with x fixed at 526. For example, position 75 at level
  // 0 gives 65, and position -25 at level 10 gives 215 - 2 × (-15) = 245. Level 200 lands at -185,
  // off the grid, without clamping.
  Fixture f;
  CTriggerModeEdge edge("Edge");
  f.Attach(edge);
  struct {
    int position, level, y;
  } cases[] = {{0, 0, 215}, {0, 100, 15}, {0, -100, 415}, {0, 200, -185}, {75, 0, 65}, {-25, 10, 245}};
  for (const auto& c : cases) {
    f.Ch(0).SetPosition(c.position, f.screen.GetGridRect());
    const POINT p = edge.LevelToMarker(0, c.level);
    EXPECT_EQ(p.x, 526);
    EXPECT_EQ(p.y, c.y) << c.position << " " << c.level;
  }
  // Not a listed channel: the grid's middle.
  EXPECT_EQ(edge.LevelToMarker(-1, 50).y, 215);
  EXPECT_EQ(edge.LevelToMarker(8, 50).y, 215);
  // Placement rounds half away from zero (grid 440 high: 2.2 px per level).
  Fixture tall(RECT{15, 15, 515, 455});
  CTriggerModeEdge e2("Edge");
  tall.Attach(e2);
  EXPECT_EQ(e2.LevelToMarker(0, 1).y, 15 + 218);   // 217.8
  EXPECT_EQ(e2.LevelToMarker(0, -1).y, 15 + 222);  // 222.2
}

// Mouse y maps to a level clamped to ±100 at the grid's rows 15 and 415, and then the channel
// position is subtracted. One pixel from the middle is half a level, which rounds away from zero
// to ±1. A channel not in the list gives 0.
TEST(TriggerMarkers, MouseToLevel) {
  Fixture f;
  CTriggerModeEdge edge("Edge");
  f.Attach(edge);
  const RECT g = f.screen.GetGridRect();
  struct {
    int y, level;
  } cases[] = {{10, 100}, {14, 100}, {15, 100}, {215, 0}, {214, 1}, {216, -1}, {415, -100}, {416, -100}, {500, -100}};
  for (int position : {0, 30, -75}) {
    f.Ch(0).SetPosition(position, g);
    for (const auto& c : cases) EXPECT_EQ(edge.ScreenYToLevel(0, c.y, g), c.level - position) << c.y;
  }
  EXPECT_EQ(edge.ScreenYToLevel(8, 10, g), 0);
  EXPECT_EQ(edge.ScreenYToLevel(-1, 10, g), 0);
}

// The hit box extends 9 px either side in x and 5 px in y, inclusive, so x runs 517..533 and y
// 210..220. A marker at INT32_MAX must report a miss rather than overflow in the subtraction.
TEST(TriggerMarkers, HitBoxEdges) {
  const POINT m{526, 215};
  struct {
    int x, y;
    bool in;
  } cases[] = {{517, 210, true},  {533, 220, true},  {516, 215, false}, {534, 215, false},
               {526, 209, false}, {526, 221, false}, {517, 220, true},  {533, 210, true}};
  for (const auto& c : cases) EXPECT_EQ(CTriggerMode::InHitBox(m, POINT{c.x, c.y}), c.in) << c.x << "," << c.y;
  EXPECT_FALSE(CTriggerMode::InHitBox(POINT{std::numeric_limits<int32_t>::max(), 0}, POINT{0, 0}));
}

// HitTest uses markers stored by RecomputeMarkers. After position 50 the marker is at 215 - 100 =
// 115. The external input (4) and an unlisted source have no marker.
TEST(TriggerMarkers, HitTestFollowsTheSource) {
  Fixture f;
  CTriggerModeEdge edge("Edge");
  f.Attach(edge);
  edge.SetSource(2);
  edge.RecomputeMarkers();
  EXPECT_TRUE(edge.HitTest(POINT{526, 215}));
  f.Ch(2).SetPosition(50, f.screen.GetGridRect());
  edge.RecomputeMarkers();
  EXPECT_FALSE(edge.HitTest(POINT{526, 215}));
  EXPECT_TRUE(edge.HitTest(POINT{526, 115}));
  edge.SetSource(4);  // external input: no marker
  EXPECT_FALSE(edge.HitTest(POINT{526, 215}));
  edge.SetSource(-1);
  EXPECT_FALSE(edge.HitTest(POINT{526, 215}));
}

// The upper marker is at 215 (box 210..220) and the lower at 219 (box 214..224). y 222 is only in
// the lower box, while y 216 is in both, and the upper wins. A miss returns false and keeps the
// last selection.
TEST(TriggerMarkers, TwoLevelHitSelectsTheFirstBoxContainingThePoint) {
  Fixture f;
  CTriggerModeSlope slope("Slope");
  f.Attach(slope);
  slope.ApplyScreenLevel(0, 0);                 // upper at y 215
  slope.ApplyScreenLevel(1, -2);                // lower at y 219
  EXPECT_TRUE(slope.HitTest(POINT{526, 222}));  // only the lower box
  EXPECT_EQ(slope.GetSelectedLevel(), 1);
  EXPECT_TRUE(slope.HitTest(POINT{526, 216}));  // both boxes: the upper wins
  EXPECT_EQ(slope.GetSelectedLevel(), 0);
  slope.HitTest(POINT{526, 222});
  EXPECT_FALSE(slope.HitTest(POINT{100, 100}));  // a miss keeps the selection
  EXPECT_EQ(slope.GetSelectedLevel(), 1);
}

// Choosing a source takes its pen colour and re-derives that channel's level from its stored
// millivolts at the current scale: 25.2 mV / 4 = 6.3 gives 6. A listed source without a level (4)
// only takes the colour. Unlisted sources (-1, 9) are stored without changing anything else.
TEST(TriggerMarkers, SourceTakesTheChannelColourAndReappliesItsLevel) {
  Fixture f;
  CTriggerModeEdge edge("Edge");
  f.Attach(edge);
  EXPECT_EQ(edge.GetMarkerColor(), CTriggerMode::kDefaultMarkerColor);
  edge.SetLevel(1, 25.0);
  f.Ch(1).SetVoltIndex(trigger_test::k100mV);
  edge.SetSource(1);
  EXPECT_EQ(edge.GetMarkerColor(), trigger_test::kPen[1]);
  EXPECT_EQ(edge.GetScreenLevel(1), 6);  // 25.2 mV at 100 mV/div
  edge.SetSource(4);                     // listed: colour of L1, no level
  EXPECT_EQ(edge.GetSource(), 4);
  EXPECT_EQ(edge.GetMarkerColor(), trigger_test::kPen[4]);
  edge.SetSource(-1);  // not listed: stored, nothing else
  EXPECT_EQ(edge.GetSource(), -1);
  EXPECT_EQ(edge.GetMarkerColor(), trigger_test::kPen[4]);
  edge.SetSource(9);
  EXPECT_EQ(edge.GetMarkerColor(), trigger_test::kPen[4]);
}

TEST(TriggerMarkers, TwoLineSourcesAndActiveLine) {
  Fixture f;
  CTriggerModeIIC iic("IIC");
  f.Attach(iic);
  iic.SetSdaSource(1);
  iic.SetActiveLine(1);
  EXPECT_EQ(iic.GetMarkerColor(), trigger_test::kPen[1]);
  // SCL source while SDA is active: stored, no colour, no level.
  iic.SetLevel(0, 0, 25.0);
  iic.SetLineLevel(0, 10);
  iic.SetSclSource(3);
  EXPECT_EQ(iic.GetSclSource(), 3);
  EXPECT_EQ(iic.GetMarkerColor(), trigger_test::kPen[1]);
  EXPECT_EQ(iic.GetScreenLevel(3, 0), 10);
  // A logic pod as the active line's source: its colour, and no level table
  // entry is touched.
  iic.SetSdaSource(5);
  EXPECT_EQ(iic.GetMarkerColor(), trigger_test::kPen[5]);
  iic.SetSdaSource(-3);
  EXPECT_EQ(iic.GetSdaSource(), -3);
  EXPECT_FALSE(iic.HitTest(POINT{526, 215}));
  // Lines other than 0 and 1 are refused.
  EXPECT_FALSE(iic.SetActiveLine(2));
  EXPECT_FALSE(iic.SetActiveLine(-1));
  EXPECT_EQ(iic.GetActiveLine(), 1);
  EXPECT_TRUE(iic.SetActiveLine(0));
  EXPECT_EQ(iic.GetMarkerColor(), trigger_test::kPen[3]);
}

// ---------------------------------------------------------------------------
// Drags and resets through the recording frame

constexpr uint32_t kMoveEdge = 1145, kSetEdge = 1146, kMoveSlope = 1170, kSetSlope = 1171;
constexpr uint32_t kMovePattern = 1189, kSetUnderAmp = 1206, kMoveSPI = 1252, kSetSPI = 1253, kSetIIC = 1264;

// Hit tests at the marker's x, and Drag and Release call OnDrag with the release flag false or
// true. Reset calls ResetLevel and ignores y.
struct Step {
  enum Kind { Hit, Drag, Release, Reset } kind;
  int y = 0;
};

// make returns an attached mode in its starting state; posts lists the expected frame posts in
// order, each as message, element and screen level.
struct DragCase {
  const char* name;
  std::function<std::unique_ptr<CTriggerMode>(Fixture&)> make;
  std::vector<Step> steps;
  std::vector<Post> posts;
};

// The level is applied to element source, which in the single layout is the channel itself.
std::unique_ptr<CTriggerMode> Edge(Fixture& f, int source, int level) {
  auto m = std::make_unique<CTriggerModeEdge>("Edge");
  f.Attach(*m);
  m->SetSource(source);
  m->ApplyScreenLevel(source, level);
  return m;
}

// Places the upper and lower levels of the source channel at elements 2 × source and 2 × source +
// 1.
template <class T>
std::unique_ptr<CTriggerMode> TwoLevel(Fixture& f, int source, int upper, int lower) {
  auto m = std::make_unique<T>("two");
  f.Attach(*m);
  m->SetSource(source);
  m->ApplyScreenLevel(2 * source, upper);
  m->ApplyScreenLevel(2 * source + 1, lower);
  return m;
}

// Both sources and the active line are set before the level, so SetLineLevel writes the shared
// level of that line.
template <class T>
std::unique_ptr<CTriggerMode> TwoLine(Fixture& f, int scl, int sda, int line, int level) {
  auto m = std::make_unique<T>("lines");
  f.Attach(*m);
  m->SetSclSource(scl);
  m->SetSdaSource(sda);
  m->SetActiveLine(line);
  m->SetLineLevel(line, level);
  return m;
}

// Built once. A drag to the level already held posts nothing, a release always posts one set, and
// a reset of a level already at 0 posts nothing. When one slope level crosses the other, the
// pushed level is posted before the dragged one. A release sets the other level at its last sent
// value, then the dragged one. In the pending-moves case, the drag back to 40 posts again because
// 42 was sent, while a repeat at 40 does not.
const std::vector<DragCase>& DragCases() {
  static const std::vector<DragCase> cases = {
      {"edge drag, then release where it ended",
       [](Fixture& f) { return Edge(f, 0, 0); },
       {{Step::Drag, YForLevel(0)},
        {Step::Drag, YForLevel(40)},
        {Step::Drag, YForLevel(41)},
        {Step::Release, YForLevel(41)}},
       {{kMoveEdge, 0, 40}, {kMoveEdge, 0, 41}, {kSetEdge, 0, 41}}},
      {"edge release without moving still sets once",
       [](Fixture& f) { return Edge(f, 1, 20); },
       {{Step::Release, YForLevel(20)}},
       {{kSetEdge, 1, 20}}},
      {"edge reset", [](Fixture& f) { return Edge(f, 3, 25); }, {{Step::Reset}}, {{kSetEdge, 3, 0}}},
      {"edge reset at 0 posts nothing", [](Fixture& f) { return Edge(f, 3, 0); }, {{Step::Reset}}, {}},
      {"edge on the external input does nothing",
       [](Fixture& f) { return Edge(f, 4, 0); },
       {{Step::Drag, 20}, {Step::Release, 20}, {Step::Reset}},
       {}},
      {"pattern drags its level source",
       [](Fixture& f) {
         // The pattern has no level set; dragging it posts with source 3 as the element.
         auto m = std::make_unique<CTriggerModePattern>("Pattern");
         f.Attach(*m);
         m->SetSource(3);
         return std::unique_ptr<CTriggerMode>(std::move(m));
       },
       {{Step::Drag, YForLevel(10)}},
       {{kMovePattern, 3, 10}}},
      {"slope: upper dragged below the lower pushes it along",
       [](Fixture& f) { return TwoLevel<CTriggerModeSlope>(f, 0, 40, 20); },
       {{Step::Hit, YForLevel(40)}, {Step::Drag, YForLevel(10)}},
       {{kMoveSlope, 1, 10}, {kMoveSlope, 0, 10}}},
      {"slope: upper dragged above the lower moves alone",
       [](Fixture& f) { return TwoLevel<CTriggerModeSlope>(f, 0, 40, 20); },
       {{Step::Hit, YForLevel(40)}, {Step::Drag, YForLevel(30)}},
       {{kMoveSlope, 0, 30}}},
      {"slope: lower dragged above the upper pushes it along",
       [](Fixture& f) { return TwoLevel<CTriggerModeSlope>(f, 0, 40, 20); },
       {{Step::Hit, YForLevel(20)}, {Step::Drag, YForLevel(50)}},
       {{kMoveSlope, 0, 50}, {kMoveSlope, 1, 50}}},
      {"slope: release sets the other level, then the dragged one",
       [](Fixture& f) { return TwoLevel<CTriggerModeSlope>(f, 0, 40, 20); },
       {{Step::Hit, YForLevel(20)}, {Step::Release, YForLevel(15)}},
       {{kSetSlope, 0, 40}, {kSetSlope, 1, 15}}},
      {"slope: the release posts the pushed level as it was last sent",
       // The data thread has applied none of the moves yet.
       [](Fixture& f) { return TwoLevel<CTriggerModeSlope>(f, 0, 40, 20); },
       {{Step::Hit, YForLevel(40)},
        {Step::Drag, YForLevel(10)},
        {Step::Drag, YForLevel(30)},
        {Step::Release, YForLevel(30)}},
       {{kMoveSlope, 1, 10}, {kMoveSlope, 0, 10}, {kMoveSlope, 0, 30}, {kSetSlope, 1, 10}, {kSetSlope, 0, 30}}},
      {"slope: returning to the start while the moves are pending still moves",
       [](Fixture& f) { return TwoLevel<CTriggerModeSlope>(f, 1, 40, 20); },
       {{Step::Hit, YForLevel(40)},
        {Step::Drag, YForLevel(42)},
        {Step::Drag, YForLevel(40)},
        {Step::Drag, YForLevel(40)}},
       {{kMoveSlope, 2, 42}, {kMoveSlope, 2, 40}}},
      {"slope reset: upper at 40, lower at 20",
       [](Fixture& f) { return TwoLevel<CTriggerModeSlope>(f, 0, 40, 20); },
       {{Step::Hit, YForLevel(40)}, {Step::Reset}},
       {{kSetSlope, 1, 0}, {kSetSlope, 0, 0}}},
      {"slope reset: lower at 20, upper at 40",
       [](Fixture& f) { return TwoLevel<CTriggerModeSlope>(f, 0, 40, 20); },
       {{Step::Hit, YForLevel(20)}, {Step::Reset}},
       {{kSetSlope, 1, 0}}},
      {"slope reset: upper at 40, lower at -20",
       [](Fixture& f) { return TwoLevel<CTriggerModeSlope>(f, 0, 40, -20); },
       {{Step::Hit, YForLevel(40)}, {Step::Reset}},
       {{kSetSlope, 0, 0}}},
      {"under amp reset: lower at -20 with the upper at -30",
       [](Fixture& f) { return TwoLevel<CTriggerModeUnderAmplitude>(f, 2, -30, -20); },
       {{Step::Hit, YForLevel(-20)}, {Step::Reset}},
       {{kSetUnderAmp, 4, 0}, {kSetUnderAmp, 5, 0}}},
      {"spi: SDA on CH3 drags element 5",
       [](Fixture& f) { return TwoLine<CTriggerModeSPI>(f, 0, 2, 1, 0); },
       {{Step::Drag, YForLevel(0)}, {Step::Drag, YForLevel(12)}, {Step::Release, YForLevel(12)}},
       {{kMoveSPI, 5, 12}, {kSetSPI, 5, 12}}},
      {"iic: reset of the SCL level on CH2",
       [](Fixture& f) { return TwoLine<CTriggerModeIIC>(f, 1, 0, 0, -8); },
       {{Step::Reset}},
       {{kSetIIC, 2, 0}}},
      {"iic: a logic pod as source has no level",
       [](Fixture& f) { return TwoLine<CTriggerModeIIC>(f, 6, 1, 0, 8); },
       {{Step::Drag, 20}, {Step::Release, 20}, {Step::Reset}},
       {}},
  };
  return cases;
}

// Each case runs on a fresh fixture. Drags use x 300, away from the marker, which shows that
// dragging goes by y alone.
TEST(TriggerDrags, SequencesPostTheLevelPairs) {
  for (const auto& c : DragCases()) {
    Fixture f;
    auto mode = c.make(f);
    f.Posts();  // set-up posts nothing, but start clean
    for (const auto& s : c.steps) {
      switch (s.kind) {
        case Step::Hit:
          EXPECT_TRUE(mode->HitTest(POINT{526, s.y})) << c.name;
          break;
        case Step::Drag:
          mode->OnDrag(POINT{300, s.y}, false);
          break;
        case Step::Release:
          mode->OnDrag(POINT{300, s.y}, true);
          break;
        case Step::Reset:
          mode->ResetLevel();
          break;
      }
    }
    EXPECT_EQ(f.Posts(), c.posts) << c.name;
  }
}

// With no frame linked, a release and a reset must post nothing. The frame is linked again before
// reading, so the empty record proves nothing was posted.
TEST(TriggerDrags, NothingIsPostedWithoutAFrame) {
  Fixture f;
  auto mode = Edge(f, 0, 10);
  scope::SetAppFrameLink(nullptr);
  mode->OnDrag(POINT{300, 20}, true);
  mode->ResetLevel();
  scope::SetAppFrameLink(&f.frame);
  EXPECT_TRUE(f.Posts().empty());
}

// ---------------------------------------------------------------------------
// The data thread's side: elements per layout

TEST(TriggerElements, EncodingPerLayout) {
  Fixture f;
  f.Ch(1).SetVoltIndex(trigger_test::k100mV);
  CTriggerModeCAN can("CAN");
  CTriggerModeWindow window("Window");
  CTriggerModeIIC iic("IIC");
  for (CTriggerMode* m : std::initializer_list<CTriggerMode*>{&can, &window, &iic}) f.Attach(*m);

  // Single level: element = channel.
  EXPECT_TRUE(can.ApplyScreenLevel(1, 50));
  EXPECT_EQ(can.GetScreenLevel(1), 50);
  EXPECT_DOUBLE_EQ(can.GetElementMillivolts(1), 200.0);
  EXPECT_EQ(can.GetMarkerPoint(1).y, 115);
  // Two levels: element = 2 x channel + level.
  EXPECT_TRUE(window.ApplyScreenLevel(3, -25));
  EXPECT_EQ(window.GetScreenLevel(1, 1), -25);
  EXPECT_EQ(window.GetScreenLevel(1, 0), 0);
  EXPECT_DOUBLE_EQ(window.GetElementMillivolts(3), -100.0);
  EXPECT_EQ(window.GetMarkerPoint(3).y, 265);
  // Two lines: element = 2 x channel + line; the line's level on all four.
  EXPECT_TRUE(iic.ApplyScreenLevel(3, 25));
  for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(iic.GetScreenLevel(ch, 1), 25);
  EXPECT_DOUBLE_EQ(iic.GetElementMillivolts(1), 10.0);
  EXPECT_DOUBLE_EQ(iic.GetElementMillivolts(3), 100.0);

  // Elements with no level: negative, logic pods, beyond the tables.
  for (int64_t e : {int64_t{-1}, int64_t{8}, int64_t{15}, std::numeric_limits<int64_t>::min(),
                    std::numeric_limits<int64_t>::max()}) {
    EXPECT_FALSE(window.ApplyScreenLevel(e, 1)) << e;
    EXPECT_FALSE(iic.ApplyScreenLevel(e, 1)) << e;
    EXPECT_EQ(window.GetElementMillivolts(e), 0.0);
    EXPECT_EQ(iic.GetElementMillivolts(e), 0.0);
  }
  // In the single layout only elements 0..3 exist, so 4 and 7 are refused.
  for (int64_t e : {int64_t{-1}, int64_t{4}, int64_t{7}}) {
    EXPECT_FALSE(can.ApplyScreenLevel(e, 1));
    EXPECT_EQ(can.GetElementMillivolts(e), 0.0);
  }
  // A screen level beyond the model's bound saturates there.
  EXPECT_TRUE(can.ApplyScreenLevel(0, std::numeric_limits<int64_t>::max()));
  EXPECT_EQ(can.GetScreenLevel(0), CChannel::kMaxScreenUnits);
}

// For each index, the layout and the move/set message pair it posts, with set always one above
// move.
TEST(TriggerElements, LayoutsAndPairsOfTheFourteenModes) {
  CTriggerKLX300 trigger;
  const TriggerLevelLayout kLayouts[14] = {
      TriggerLevelLayout::Single,   TriggerLevelLayout::Single, TriggerLevelLayout::Single,
      TriggerLevelLayout::TwoLevel, TriggerLevelLayout::Single, TriggerLevelLayout::TwoLevel,
      TriggerLevelLayout::Single,   TriggerLevelLayout::Single, TriggerLevelLayout::TwoLevel,
      TriggerLevelLayout::Single,   TriggerLevelLayout::Single, TriggerLevelLayout::Single,
      TriggerLevelLayout::TwoLine,  TriggerLevelLayout::TwoLine};
  const uint32_t kMove[14] = {1145, 1153, 1162, 1170, 1177, 1182, 1189, 1197, 1205, 1218, 1229, 1240, 1252, 1263};
  for (int i = 0; i < 14; ++i) {
    CTriggerMode* m = trigger.GetMode(i);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetLevelLayout(), kLayouts[i]) << i;
    EXPECT_EQ(scope::ToUint(m->GetLevelPair().move), kMove[i]) << i;
    EXPECT_EQ(scope::ToUint(m->GetLevelPair().set), kMove[i] + 1) << i;
  }
}

// ---------------------------------------------------------------------------
// Drawing

TEST(TriggerDrawing, MarkerGlyphPerCode) {
  struct {
    int16_t code;
    std::vector<POINT> pentagon;
    POINT text;
  } cases[] = {
      {0, {{92, 50}, {97, 45}, {109, 45}, {109, 56}, {97, 56}}, {100, 44}},
      {1, {{108, 50}, {101, 56}, {91, 56}, {91, 45}, {101, 44}}, {100, 44}},
      {2, {{100, 41}, {106, 47}, {106, 58}, {95, 58}, {95, 47}}, {98, 45}},
      {3, {{100, 59}, {95, 53}, {95, 44}, {106, 44}, {106, 53}}, {98, 43}},
  };
  for (const auto& c : cases) {
    RecordedDC dc;
    CTriggerModeEdge edge("Edge");
    edge.DrawMarkerShape(dc.dc(), 0x0080FF, 100, 50, c.code);
    auto fills = dc.Calls("FillRgn");
    ASSERT_EQ(fills.size(), 1u) << c.code;
    EXPECT_EQ(fills[0].brushColor, 0x0080FFu);
    ASSERT_EQ(fills[0].points.size(), c.pentagon.size());
    for (size_t i = 0; i < c.pentagon.size(); ++i) {
      EXPECT_EQ(fills[0].points[i].x, c.pentagon[i].x) << c.code << " vertex " << i;
      EXPECT_EQ(fills[0].points[i].y, c.pentagon[i].y) << c.code << " vertex " << i;
    }
    auto texts = dc.Calls("TextOutW");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, L"T");
    EXPECT_EQ(texts[0].x, c.text.x) << c.code;
    EXPECT_EQ(texts[0].y, c.text.y) << c.code;
    EXPECT_EQ(texts[0].bkMode, TRANSPARENT);
  }
}

// A two-level mode draws only its source channel's two elements, 4 and 5 for CH3, labelled "1" and
// "2" six pixels above each marker, in CH3's pen colour. The unchanged GDI object count shows
// every object drawing creates is released.
TEST(TriggerDrawing, WindowOnCH3DrawsLabelledMarkersOfSlots4And5) {
  Fixture f;
  CTriggerModeWindow window("Window");
  f.Attach(window);
  window.SetSource(2);
  window.ApplyScreenLevel(4, 40);
  window.ApplyScreenLevel(5, -10);
  RecordedDC dc;
  const size_t live = GdiLiveObjectCount();
  window.DrawMarkers(dc.dc());
  EXPECT_EQ(GdiLiveObjectCount(), live);
  auto texts = dc.Calls("TextOutW");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, L"1");
  EXPECT_EQ(texts[0].x, 526);
  EXPECT_EQ(texts[0].y, YForLevel(40) - 6);
  EXPECT_EQ(texts[1].text, L"2");
  EXPECT_EQ(texts[1].y, YForLevel(-10) - 6);
  auto fills = dc.Calls("FillRgn");
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].brushColor, trigger_test::kPen[2]);
}

// Only the active line's element is drawn (SDA on CH3, element 5), labelled "T".
TEST(TriggerDrawing, SpiDrawsTheActiveLinesSlotOnly) {
  Fixture f;
  auto spi = TwoLine<CTriggerModeSPI>(f, 0, 2, 1, 30);
  RecordedDC dc;
  spi->DrawMarkers(dc.dc());
  auto texts = dc.Calls("TextOutW");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, L"T");
  EXPECT_EQ(texts[0].y, spi->GetMarkerPoint(5).y - 6);
  EXPECT_EQ(spi->GetMarkerPoint(5).y, YForLevel(30));
}

// The external input draws nothing at all; a null or empty context must simply be survived.
TEST(TriggerDrawing, NothingForTheExternalInputOrANullContext) {
  Fixture f;
  auto edge = Edge(f, 4, 0);
  RecordedDC dc;
  edge->DrawMarkers(dc.dc());
  EXPECT_TRUE(dc.log.records.empty());
  static_cast<CTriggerModeEdge&>(*edge).SetSource(0);
  edge->DrawMarkers(nullptr);
  CDC empty;
  edge->DrawMarkers(&empty);
}

// ---------------------------------------------------------------------------
// Threads: the data thread applies levels while the user-interface thread
// draws and hit-tests.

TEST(TriggerThreads, LevelsWhileDrawing) {
  Fixture f;
  CTriggerModeSlope slope("Slope");
  f.Attach(slope);
  // The pair moves down the screen (+4 to -4 divisions) as a drag pushes it
  // along: the lower level first, then the upper one (by screen level and by
  // millivolts in turn), so the model never holds the upper below the lower.
  // The drawing (marker "1", then "2") and the millivolt readers take the
  // upper before the lower; while both only move down, neither can show the
  // upper below the lower, whatever the interleaving.
  constexpr int kSteps = 2000;
  // upper falls one level every ten steps, from 100 down to -99. lower equals it or sits one below
  // on alternate stretches, ending at -100 at step 1999.
  auto upper = [](int i) { return 100 - i / 10; };
  auto lower = [&upper](int i) { return upper(i) - (i / 10) % 2; };  // level with it every other stretch
  ASSERT_TRUE(slope.ApplyScreenLevel(0, upper(0)));
  ASSERT_TRUE(slope.ApplyScreenLevel(1, lower(0)));
  // Each stretch of ten steps waits for one more drawing, so that the moves
  // overlap the drawing all the way down.
  std::atomic<int> drawn{0};
  std::atomic<bool> stop{false};
  std::thread data([&] {
    for (int i = 0; i < kSteps; ++i) {
      while (i % 10 == 0 && drawn.load() <= i / 10) std::this_thread::yield();
      slope.ApplyScreenLevel(1, lower(i));
      if (i % 2 == 0) {
        slope.ApplyScreenLevel(0, upper(i));
      } else {
        // Odd steps set the upper level by millivolts instead; level × 0.4 mV converts back to the
        // same screen level.
        slope.SetLevel(0, 0, upper(i) * 0.4);  // 10 mV/div: 0.4 mV a level
      }
    }
    stop = true;
  });
  RecordedDC dc;
  // The label's y of marker "1" (upper) and "2" (lower) as drawn; y grows
  // downwards. INT_MIN when a label is missing.
  auto drawnY = [&dc](const wchar_t* label) {
    for (const GdiRecord& r : dc.Calls("TextOutW"))
      if (r.text == label) return r.y;
    return std::numeric_limits<int>::min();
  };
  int inverted = 0;
  do {
    slope.DrawMarkers(dc.dc());
    slope.HitTest(POINT{526, 215});
    const double mvUpper = slope.GetElementMillivolts(0);
    const double mvLower = slope.GetElementMillivolts(1);
    const int y1 = drawnY(L"1"), y2 = drawnY(L"2");
    // A drawing counts as bad if a label is missing or the pair shows inverted on screen or in
    // millivolts.
    if (y1 == std::numeric_limits<int>::min() || y2 == std::numeric_limits<int>::min() || y1 > y2 || mvUpper < mvLower)
      ++inverted;
    dc.log.records.clear();
    ++drawn;
  } while (!stop);
  data.join();
  EXPECT_EQ(inverted, 0) << "of " << drawn.load() << " drawings";
  // Where the pair ended: the last step's levels.
  slope.DrawMarkers(dc.dc());
  EXPECT_EQ(drawnY(L"1"), YForLevel(upper(kSteps - 1)) - 6);
  EXPECT_EQ(drawnY(L"2"), YForLevel(lower(kSteps - 1)) - 6);
  // At the end both elements read level × 0.4 mV at the fixture's 10 mV/div.
  EXPECT_DOUBLE_EQ(slope.GetElementMillivolts(0), upper(kSteps - 1) * 10 * 0.04);
  EXPECT_DOUBLE_EQ(slope.GetElementMillivolts(1), lower(kSteps - 1) * 10 * 0.04);
}

}  // namespace
