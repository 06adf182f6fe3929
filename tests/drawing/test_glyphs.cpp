/*
 * Exercises the cursor, measurement, icon, decoder, knob and ellipse calls of the dravelin
 * library. Most tests run a call on a recording DrawDC and compare the recorded segments,
 * polylines, filled regions, pixels and text against hand-worked coordinates. Expected segments
 * carry 0 for colour and style because Segment equality compares only endpoints, so colour and
 * style are asserted separately where they matter. The knob and ellipse are checked on plain
 * memory DCs by reading pixels back, because their output is judged by colour rather than by
 * recorded calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "dravelin/dravelin.h"
#include "draw_fixture.h"

namespace {

// Every cursor segment, dotted or solid, must be drawn in this colour.
constexpr COLORREF kCursor = 0xFFC800;

TEST(CursorLine, TypesPickTheLines) {
  // The first position is (50, 40) and the second (120, 90). Type 1 draws both crosses, 3 only the
  // verticals, 4 only the horizontals, and 7 nothing. Horizontal lines run from l + 1 to r and
  // vertical ones from t + 1 to b, so they start one pixel inside the left and top edges.
  const int l = 10, t = 20, r = 200, b = 150;
  const struct {
    int16_t type;
    std::vector<Segment> dotted, solid;
  } cases[] = {
      {1,
       {{{l + 1, 90}, {r, 90}, 0, 0}, {{120, t + 1}, {120, b}, 0, 0}},
       {{{l + 1, 40}, {r, 40}, 0, 0}, {{50, t + 1}, {50, b}, 0, 0}}},
      {3, {{{120, t + 1}, {120, b}, 0, 0}}, {{{50, t + 1}, {50, b}, 0, 0}}},
      {4, {{{l + 1, 90}, {r, 90}, 0, 0}}, {{{l + 1, 40}, {r, 40}, 0, 0}}},
      {7, {}, {}},
  };
  for (const auto& c : cases) {
    DrawDC dc(220, 170);
    EXPECT_NE(VXDrawCursorLine(dc.hdc(), l, t, r, b, 50, 40, 120, 90, c.type), 0) << c.type;
    std::vector<Segment> dotted, solid;
    for (const Segment& s : dc.Segments()) {
      // Splitting by style is what checks it, since Segment equality ignores style: the second
      // position is always dotted and the first always solid.
      EXPECT_EQ(s.color, kCursor);
      (s.style == PS_DOT ? dotted : solid).push_back(s);
    }
    // Vector equality also fixes the order in which the lines were drawn.
    EXPECT_EQ(dotted, c.dotted) << c.type;
    EXPECT_EQ(solid, c.solid) << c.type;
  }
  // Types 0 and 2 return their own value and record no call at all, not even pen selection.
  for (int16_t type : {int16_t{0}, int16_t{2}}) {
    DrawDC dc(220, 170);
    EXPECT_EQ(VXDrawCursorLine(dc.hdc(), l, t, r, b, 50, 40, 120, 90, type), type);
    EXPECT_TRUE(dc.records().empty());
  }
}

TEST(CursorLine, PositionsOutsideAreHeldOnTheEdges) {
  DrawDC dc(220, 170);
  // With type 3 only verticals are drawn: x1 = -500 is held at the left edge 10 and x2 = 900 at
  // the right edge 200. The second position's dotted line is recorded before the first position's
  // solid line.
  VXDrawCursorLine(dc.hdc(), 10, 20, 200, 150, -500, 0, 900, 0, 3);
  const auto segs = dc.Segments();
  ASSERT_EQ(segs.size(), 2u);
  EXPECT_EQ(segs[0], (Segment{{200, 21}, {200, 150}, 0, 0}));  // dotted at x2, held right
  EXPECT_EQ(segs[1], (Segment{{10, 21}, {10, 150}, 0, 0}));    // solid at x1, held left
}

TEST(CursorTraceLine, SquareAndArmsClipToTheRectangle) {
  DrawDC dc(220, 170);
  EXPECT_NE(VXDrawCursorTraceLine(dc.hdc(), 10, 20, 200, 150, 100, 80), 0);
  // Centre (100, 80): a 10-pixel square from (95, 75) to (105, 85); vertical arms run from the
  // square out to the rectangle's top 20 and bottom 150, while horizontal arms are only 5 pixels
  // long, 95 to 90 and 105 to 110. Order: top arm, bottom arm, four sides clockwise from top-left,
  // left arm, right arm.
  const std::vector<Segment> mid = {{{100, 75}, {100, 20}, 0, 0}, {{100, 85}, {100, 150}, 0, 0},
                                    {{95, 75}, {105, 75}, 0, 0},  {{105, 75}, {105, 85}, 0, 0},
                                    {{105, 85}, {95, 85}, 0, 0},  {{95, 85}, {95, 75}, 0, 0},
                                    {{95, 80}, {90, 80}, 0, 0},   {{105, 80}, {110, 80}, 0, 0}};
  EXPECT_EQ(dc.Segments(), mid);
  dc.Clear();
  // The centre (0, 0) is held at the corner (10, 20), so every endpoint must stay inside the
  // rectangle.
  VXDrawCursorTraceLine(dc.hdc(), 10, 20, 200, 150, 0, 0);  // held at the top-left corner
  for (const Segment& s : dc.Segments()) {
    for (POINT p : {s.a, s.b}) {
      EXPECT_GE(p.x, 10);
      EXPECT_LE(p.x, 200);
      EXPECT_GE(p.y, 20);
      EXPECT_LE(p.y, 150);
    }
    EXPECT_EQ(s.color, kCursor);
  }
  // With the centre held at x = 10, the square's right side is at 15 and the 5-pixel arm ends at
  // 20.
  EXPECT_TRUE(HasSegment(dc.Segments(), {15, 20}, {20, 20}));  // right arm
}

TEST(MeasLine, DashDotDotLineAndTwoTriangles) {
  for (int16_t white : {int16_t{1}, int16_t{0}, int16_t{2}}) {
    DrawDC dc(220, 170);
    EXPECT_NE(VXDrawMeasLine(dc.hdc(), 10, 20, 100, 90, 12, 40, white), 0);
    // Any value other than 1, including 0 and 2, selects 0x0000FF for both the line and the
    // triangles.
    const COLORREF c = white == 1 ? 0xFFFFFF : 0x0000FF;
    const auto segs = dc.Segments();
    ASSERT_EQ(segs.size(), 1u);
    // The line runs from the given point (12, 40) down to the rectangle's bottom 90.
    EXPECT_EQ(segs[0], (Segment{{12, 40}, {12, 90}, 0, 0}));
    EXPECT_EQ(segs[0].style, PS_DASHDOTDOT);
    EXPECT_EQ(segs[0].color, c);
    const auto fills = dc.Calls("FillRgn");
    ASSERT_EQ(fills.size(), 2u);
    // The top triangle sits above the rectangle's top 20, with its base on row 12 and its apex on
    // row 20 under x = 12. The bottom one points up from the bottom edge 90 to row 85, and its
    // left corner lies on the left edge x = 10.
    EXPECT_EQ(fills[0]->points, (std::vector<POINT>{{5, 12}, {20, 12}, {12, 20}}));
    EXPECT_EQ(fills[1]->points, (std::vector<POINT>{{10, 90}, {17, 90}, {12, 85}}));  // held at the left edge
    EXPECT_EQ(fills[0]->brushColor, c);
  }
}

struct IconCase {
  const char* name;
  // Every icon function takes the DC, an origin, a colour and a selector value.
  BOOL (*fn)(HDC, int32_t, int32_t, COLORREF, int16_t);
  int16_t value;
  std::vector<POINT> polyline;  // relative to (50, 50)
};

// Each icon must draw exactly one Polyline in the given colour whose points are the listed offsets
// added to (50, 50). For example, level up begins at (40, 55). Selector values: level 1 up and 0
// down, pulse 1 positive and 2 negative, edge 1 falling and 0 rising, coupling 1 ac, acquire 3
// peak.
TEST(Icons, PolylinesThroughTheirPoints) {
  const IconCase cases[] = {
      {"level up", VXDrawLevel, 1, {{-10, 5}, {-5, 5}, {-5, -5}, {5, -5}, {5, 5}, {11, 5}}},
      {"level down", VXDrawLevel, 0, {{-10, -5}, {-5, -5}, {-5, 5}, {5, 5}, {5, -5}, {11, -5}}},
      {"pulse positive", VXDrawPulseWidth, 1, {{-7, 8}, {-3, 8}, {-3, -6}, {3, -6}, {3, 8}, {8, 8}}},
      {"pulse negative", VXDrawPulseWidth, 2, {{-7, -6}, {-3, -6}, {-3, 8}, {3, 8}, {3, -6}, {8, -6}}},
      {"edge falling", VXDrawEdgeSlope, 1, {{-5, -8}, {0, -8}, {0, 8}, {5, 8}}},
      {"edge rising", VXDrawEdgeSlope, 0, {{-5, 8}, {0, 8}, {0, -8}, {5, -8}}},
      {"coupling ac", VXDrawCouplingImage, 1, {{0, 2}, {0, 0}, {2, -2}, {4, 0}, {4, 2}, {6, 4}, {8, 2}, {8, -1}}},
      {"acquire peak", VXDrawAcquireMode, 3, {{0, 0}, {8, 0}, {8, -15}, {16, -15}, {16, 0}, {30, 0}}},
  };
  for (const IconCase& c : cases) {
    DrawDC dc(100, 100);
    EXPECT_NE(c.fn(dc.hdc(), 50, 50, RGB(1, 2, 3), c.value), 0) << c.name;
    const auto polys = dc.Calls("Polyline");
    ASSERT_EQ(polys.size(), 1u) << c.name;
    std::vector<POINT> want;
    for (POINT p : c.polyline) want.push_back({50 + p.x, 50 + p.y});
    EXPECT_EQ(polys[0]->points, want) << c.name;
    EXPECT_EQ(polys[0]->penColor, RGB(1, 2, 3)) << c.name;
  }
}

TEST(Icons, EdgeArrowsAreFilledRegions) {
  DrawDC dc(100, 100);
  // Both calls share one DC, so the first fill is the falling arrow, whose apex (50, 53) points
  // down, and the second is the rising one, whose apex (50, 47) points up.
  VXDrawEdgeSlope(dc.hdc(), 50, 50, RGB(9, 8, 7), 1);
  VXDrawEdgeSlope(dc.hdc(), 50, 50, RGB(9, 8, 7), 0);
  const auto fills = dc.Calls("FillRgn");
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0]->points, (std::vector<POINT>{{50, 53}, {47, 49}, {54, 49}}));
  EXPECT_EQ(fills[1]->points, (std::vector<POINT>{{50, 47}, {46, 52}, {54, 52}}));
  EXPECT_EQ(fills[0]->brushColor, RGB(9, 8, 7));
}

TEST(Icons, CouplingDcAndGround) {
  DrawDC dc(100, 100);
  VXDrawCouplingImage(dc.hdc(), 50, 50, 0xFF, 0);
  EXPECT_EQ(dc.PixelsSet(), (std::vector<POINT>{{50, 50}, {53, 50}, {56, 50}, {59, 50}}));
  EXPECT_EQ(dc.Segments(), (std::vector<Segment>{{{50, 54}, {60, 54}, 0, 0}}));
  dc.Clear();
  VXDrawCouplingImage(dc.hdc(), 50, 50, 0xFF, 9);
  // Value 9 draws three lines instead: a long one on row 51 from 50 to 61, a vertical at x = 55
  // rising to row 46, and a shorter one on row 54 from 52 to 59.
  EXPECT_EQ(dc.Segments(),
            (std::vector<Segment>{{{50, 51}, {61, 51}, 0, 0}, {{55, 51}, {55, 46}, 0, 0}, {{52, 54}, {59, 54}, 0, 0}}));
}

TEST(Icons, NoisyPulseAndSpike) {
  // Modes 0 and 1 draw the same 32-point pulse, one point per pixel from the origin (10, 50); mode
  // 5 records nothing yet still returns nonzero.
  for (int16_t mode : {int16_t{0}, int16_t{1}, int16_t{5}}) {
    DrawDC dc(100, 100);
    EXPECT_NE(VXDrawAcquireMode(dc.hdc(), 10, 50, 0xFF, mode), 0);
    const auto polys = dc.Calls("Polyline");
    if (mode == 5) {
      EXPECT_TRUE(dc.records().empty());
      continue;
    }
    ASSERT_EQ(polys.size(), 1u);
    const auto& p = polys[0]->points;
    ASSERT_EQ(p.size(), 32u);
    EXPECT_EQ(p[0], (POINT{10, 50}));
    // The baseline alternates between rows 50 and 49. The pulse rises 16 rows at x = 18, points 8
    // to 9, where the top alternates between 34 and 35, and falls back at x = 26, points 17 to 18.
    EXPECT_EQ(p[1], (POINT{11, 49}));  // noise
    EXPECT_EQ(p[2], (POINT{12, 50}));
    EXPECT_EQ(p[8], (POINT{18, 50}));
    EXPECT_EQ(p[9], (POINT{18, 34}));  // the rising edge
    EXPECT_EQ(p[10], (POINT{19, 35}));
    EXPECT_EQ(p[11], (POINT{20, 34}));
    EXPECT_EQ(p[17], (POINT{26, 34}));
    EXPECT_EQ(p[18], (POINT{26, 50}));  // the falling edge
    EXPECT_EQ(p[19], (POINT{27, 49}));
    EXPECT_EQ(p[31], (POINT{39, 49}));
    // Only mode 1 adds the vertical from (33, 49) up to row 40.
    const bool spike = HasSegment(dc.Segments(), {33, 49}, {33, 40});
    EXPECT_EQ(spike, mode == 1);
  }
}

// --- Decoder ---------------------------------------------------------------

struct Decoded {
  // Only segments lying wholly on the bus row.
  std::vector<Segment> bus;    // horizontal lines at the bus row
  // Vertical segments spanning exactly 10 rows above to 10 rows below the bus row.
  std::vector<Segment> marks;  // vertical single-line cells
  std::vector<const GdiRecord*> hexagons, texts;
};

// Sorts the recorded output by geometry alone: every Polyline counts as a hexagon and every
// DrawTextW as a label. The stored record pointers stay valid only while dc records nothing more.
Decoded Decode(DrawDC& dc, int yc) {
  Decoded d;
  for (const Segment& s : dc.Segments())
    if (s.a.y == yc && s.b.y == yc) d.bus.push_back(s);
  for (const Segment& s : dc.Segments())
    if (s.a.x == s.b.x && s.a.y == yc - 10 && s.b.y == yc + 10) d.marks.push_back(s);
  d.hexagons = dc.Calls("Polyline");
  d.texts = dc.Calls("DrawTextW");
  return d;
}

// Rectangle 200 wide, window 100 samples around 50: samples 0..99, 2 px each;
// level 128 puts the bus on row 127 of a 255-row rectangle.
TEST(Decoder, OnlyItemsStrictlyInsideTheWindowAreDrawn) {
  // Each item's first two values are its sample span. Only A and F lie strictly inside samples 0
  // to 99, so exactly two hexagons and two labels are expected.
  const std::vector<VXDecodeItem> items = {
      {10, 20, 0, 'A'},    // inside
      {0, 5, 0, 'B'},      // touches the first sample
      {90, 99, 0, 'C'},    // touches the last sample
      {150, 160, 0, 'D'},  // outside
      {95, 120, 0, 'E'},   // partly inside
      {30, 40, 1, 'F'},    // inside, erroneous
  };
  DrawDC dc(220, 300);
  SetTextColor(dc.hdc(), RGB(0, 255, 0));
  EXPECT_NE(VXDrawDecode(dc.hdc(), 0, 0, 199, 254, items.data(), static_cast<uint16_t>(items.size()), 0xFF00, 1000, 100,
                         50, 128, 0),
            0);
  // The call leaves the DC's text colour black rather than restoring the green set before it.
  EXPECT_EQ(GetTextColor(dc.hdc()), RGB(0, 0, 0));
  const Decoded d = Decode(dc, 127);
  ASSERT_EQ(d.hexagons.size(), 2u);
  // A spans samples 10 to 20, so x 20 to 40 at 2 pixels per sample. The hexagon meets the bus at
  // both ends, with corners 5 pixels in and 10 rows above and below, and closes on its first
  // point.
  EXPECT_EQ(d.hexagons[0]->points,
            (std::vector<POINT>{{25, 117}, {20, 127}, {25, 137}, {35, 137}, {40, 127}, {35, 117}, {25, 117}}));
  EXPECT_EQ(d.hexagons[0]->penColor, 0xFF00u);
  ASSERT_EQ(d.texts.size(), 2u);
  EXPECT_EQ(d.texts[0]->text, L"A");
  // Ordinary labels are white; the erroneous F is drawn in 0x0000FF.
  EXPECT_EQ(d.texts[0]->textColor, 0xFFFFFFu);
  EXPECT_EQ(d.texts[0]->flags, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  EXPECT_EQ(d.texts[0]->rect.left, 20);
  EXPECT_EQ(d.texts[0]->rect.right, 40);
  EXPECT_EQ(d.texts[1]->text, L"F");
  EXPECT_EQ(d.texts[1]->textColor, 0x0000FFu);
  // The bus is broken where A covers x 20 to 40 and F covers 60 to 80, and it runs on to the right
  // edge 199.
  const std::vector<Segment> bus = {
      {{0, 127}, {20, 127}, 0, 0}, {{40, 127}, {60, 127}, 0, 0}, {{80, 127}, {199, 127}, 0, 0}};
  EXPECT_EQ(d.bus, bus);
}

TEST(Decoder, NineAndTenPixelCellsAreSingleLines) {
  // Window of 200 samples over 200 pixels: one pixel per sample.
  const std::vector<VXDecodeItem> items = {{10, 19, 0, 'a'}, {30, 40, 0, 'b'}, {50, 61, 0, 'c'}};
  DrawDC dc(220, 300);
  VXDrawDecode(dc.hdc(), 0, 0, 199, 254, items.data(), 3, 0xFF, 1000, 200, 100, 128, 0);
  const Decoded d = Decode(dc, 127);
  // a spans 9 pixels and b spans 10, so each becomes one mark at its midpoint: (10 + 19) / 2
  // truncates to 14, and (30 + 40) / 2 is 35. Neither gets a label. c spans 11 pixels, so it is
  // the only hexagon and the only label.
  EXPECT_EQ(d.marks, (std::vector<Segment>{{{14, 117}, {14, 137}, 0, 0}, {{35, 117}, {35, 137}, 0, 0}}));
  ASSERT_EQ(d.hexagons.size(), 1u);
  EXPECT_EQ(d.hexagons[0]->points[1], (POINT{50, 127}));
  ASSERT_EQ(d.texts.size(), 1u);
  EXPECT_EQ(d.texts[0]->text, L"c");
}

TEST(Decoder, ItemsAllOverTheEdgesLeaveOneBusLine) {
  const std::vector<VXDecodeItem> items = {{0, 30, 0, 'x'}, {60, 120, 0, 'y'}};
  DrawDC dc(220, 300);
  VXDrawDecode(dc.hdc(), 0, 0, 199, 254, items.data(), 2, 0xFF, 1000, 100, 50, 128, 0);
  // x touches sample 0 and y runs past sample 99, so neither is drawn and the bus stays one
  // unbroken line.
  EXPECT_EQ(dc.Segments(), (std::vector<Segment>{{{0, 127}, {199, 127}, 0, 0}}));
}

TEST(Decoder, EmptyInputsDrawNothing) {
  const std::vector<VXDecodeItem> items = {{10, 20, 0, 'A'}};
  const struct {
    // The fields are listed as l, r, t, b, but the call below passes them in l, t, r, b order.
    int l, r, t, b;
    uint32_t count, window;
    int64_t position;
    bool hasItems;
  } cases[] = {
      {0, 199, 0, 254, 0, 100, 50, true},       // no samples
      {0, 199, 0, 254, 1000, 0, 50, true},      // no window
      {0, 199, 0, 254, 1000, 1, 50, true},      // first == last
      {0, 199, 0, 254, 1000, 100, -500, true},  // window wholly before the record
      {0, 199, 0, 254, 1000, 100, INT64_MIN, true}, {0, 199, 0, 254, 1000, 100, INT64_MAX, true},
      {199, 0, 0, 254, 1000, 100, 50, true},  // negative width
      {0, 199, 254, 0, 1000, 100, 50, true},  // negative height
  };
  for (const auto& c : cases) {
    DrawDC dc(220, 300);
    // Comparing the live GDI object count before and after shows that each early return leaves no
    // GDI object behind.
    const size_t live = GdiLiveObjectCount();
    EXPECT_EQ(VXDrawDecode(dc.hdc(), c.l, c.t, c.r, c.b, items.data(), 1, 0xFF, c.count, c.window, c.position, 128, 0),
              0);
    EXPECT_TRUE(dc.records().empty());
    EXPECT_EQ(GdiLiveObjectCount(), live);
  }
  // A null item array draws the bare bus.
  DrawDC dc(220, 300);
  // With a null array, the count of 5 is not used to read items: only the bus is drawn, and the
  // call succeeds.
  EXPECT_NE(VXDrawDecode(dc.hdc(), 0, 0, 199, 254, nullptr, 5, 0xFF, 1000, 100, 50, 128, 0), 0);
  EXPECT_EQ(dc.Segments().size(), 1u);
}

// --- Anti-aliased glyphs -----------------------------------------------------

bool Near(COLORREF a, COLORREF b, int tol) {
  // GetRValue and the others yield bytes that promote to int, so a difference can be negative
  // before abs is applied.
  return std::abs(GetRValue(a) - GetRValue(b)) <= tol && std::abs(GetGValue(a) - GetGValue(b)) <= tol &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tol;
}

TEST(Knob, CapInTheColourAndPointerByPosition) {
  const COLORREF c = 0x3080C0;
  // Pixels sampled: (43, 43) is the cap, (56, 56) lower right, (30, 56) lower left, (43, 26)
  // above, and (16, 43) the ring on the left. A pixel that differs from c is where the pointer
  // lies. This call returns 0 when it draws.
  auto draw = [&](uint16_t steps, uint16_t position) {
    HDC hdc = GdiCreateMemoryDC(90, 90);
    EXPECT_EQ(VXDrawKnob(hdc, steps, c, position), 0);
    std::vector<COLORREF> px = {GetPixel(hdc, 43, 43), GetPixel(hdc, 56, 56), GetPixel(hdc, 30, 56),
                                GetPixel(hdc, 43, 26), GetPixel(hdc, 16, 43)};
    DeleteDC(hdc);
    return px;
  };
  const auto first = draw(11, 0), middle = draw(11, 5), last = draw(11, 10);
  EXPECT_EQ(first[0], c);                            // the cap
  // c has red 192, green 128 and blue 48, and 60 % of each, truncated, gives 115, 76 and 28.
  EXPECT_TRUE(Near(first[4], RGB(115, 76, 28), 2));  // the inner ring in 60 %
  EXPECT_NE(first[1], c);                            // pointing lower right
  EXPECT_EQ(first[2], c);
  EXPECT_EQ(last[1], c);  // lower left
  EXPECT_NE(last[2], c);
  EXPECT_NE(middle[3], c);  // straight up
  EXPECT_EQ(middle[1], c);
  // One step: position 0 is the first position, any other the last; past
  // the last is the last.
  EXPECT_EQ(draw(1, 0), first);
  EXPECT_EQ(draw(1, 3), last);
  EXPECT_EQ(draw(11, 500), last);
  // Zero steps behaves like the first position whatever the position argument.
  EXPECT_EQ(draw(0, 7), first);
}

TEST(Knob, NullContextDrawsNothing) {
  const size_t live = GdiLiveObjectCount();
  // Given a null DC, both calls return nonzero, unlike the 0 they return after drawing, and create
  // no GDI object.
  EXPECT_NE(VXDrawKnob(nullptr, 10, 0xFF, 3), 0);
  EXPECT_NE(VXDrawEllipse(nullptr, 0, 0, 10, 10, 0xFF), 0);
  EXPECT_EQ(GdiLiveObjectCount(), live);
}

TEST(Ellipse, OuterRingInSixtyPercentInnerInTheColour) {
  HDC hdc = GdiCreateMemoryDC(80, 60);
  EXPECT_EQ(VXDrawEllipse(hdc, 10, 10, 40, 30, 0x3080C0), 0);
  // The pixel (30, 25) lies inside and takes the full colour, while (10, 25) on the left edge
  // falls in the 60 % outer ring. The corner (2, 2) stays white, which is how the new DC starts
  // out.
  EXPECT_EQ(GetPixel(hdc, 30, 25), 0x3080C0u);
  EXPECT_TRUE(Near(GetPixel(hdc, 10, 25), RGB(115, 76, 28), 2));
  EXPECT_EQ(GetPixel(hdc, 2, 2), RGB(255, 255, 255));
  // Degenerate sizes draw nothing and do not fail.
  EXPECT_EQ(VXDrawEllipse(hdc, 10, 10, -5, 1, 0x3080C0), 0);
  DeleteDC(hdc);
}

}  // namespace
