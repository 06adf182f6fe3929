/*
 * Checks the font engine through Font::Open and the fonts it returns. It covers how a request's
 * height becomes em, ascent and descent, and how Windows face names and charsets map to installed
 * families. It also covers whole-pixel advances, fallback for missing glyphs, and crisp or
 * smoothed coverage masks placed relative to the baseline. The remaining tests cover the font
 * cache, extreme or odd input, and concurrent use. Req builds requests, and Ink and
 * OnlyFullOrEmpty summarise a mask's coverage values.
 */
#include "platform/gdi/font/font_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <numeric>
#include <thread>

namespace plat::font {
namespace {

// Weight 400 and the default charset unless given; every other field keeps FontRequest's default.
FontRequest Req(std::u32string face, int height, int weight = 400, uint8_t charset = kDefaultCharset) {
  FontRequest r;
  r.face = std::move(face);
  r.height = height;
  r.weight = weight;
  r.charset = charset;
  return r;
}

// Sums the 0–255 coverage values in a long so large masks cannot overflow an int.
long Ink(const TextMask& m) { return std::accumulate(m.coverage.begin(), m.coverage.end(), 0L); }

// True when every pixel is either fully covered or empty, which is what crisp rendering must give.
bool OnlyFullOrEmpty(const TextMask& m) {
  return std::all_of(m.coverage.begin(), m.coverage.end(), [](uint8_t v) { return v == 0 || v == 255; });
}

// Liberation Sans carries Arial's Windows metrics: usWinAscent 1854,
// usWinDescent 434, 2048 units per em.
TEST(FontMetrics, CharacterAndCellHeightOfArial) {
  struct Case {
    int height;
    int em, ascent, descent;
  };
  const Case cases[] = {
      {-12, 12, 11, 3},                                     // 10.86 and 2.54 rounded
      {-11, 11, 10, 2}, {-20, 20, 18, 4}, {16, 14, 13, 3},  // cell 16: em 16 * 2048 / 2288 = 14.3
      {15, 13, 12, 3},  {0, 14, 13, 3},                     // default: a 16-pixel cell
  };
  // A negative height sets the em, and a positive one sets the cell ascent + descent from 1854 +
  // 434 = 2288 units. For -12: em 12, ascent 12·1854/2048 = 10.86 → 11, descent 2.54 → 3, height
  // 14 and internal leading 2. For a cell of 15: em 15·2048/2288 = 13.4 → 13, with ascent 12 and
  // descent 3 filling the 15.
  for (const auto& c : cases) {
    const auto f = Font::Open(Req(U"Arial", c.height));
    const Metrics& m = f->metrics();
    EXPECT_EQ(m.family, "Liberation Sans");
    EXPECT_EQ(m.emPixels, c.em) << c.height;
    EXPECT_EQ(m.ascent, c.ascent) << c.height;
    EXPECT_EQ(m.descent, c.descent) << c.height;
    EXPECT_EQ(m.height, m.ascent + m.descent);
    EXPECT_EQ(m.internalLeading, m.height - m.emPixels) << c.height;
  }
}

// The cell rule must hold exactly at every size from 6 to 48 and for every face, including the CJK
// one, while a negative height gives exactly that em.
TEST(FontMetrics, PositiveHeightIsTheCellForEveryFaceAndSize) {
  for (const char32_t* face : {U"Arial", U"Times New Roman", U"Courier New", U"SimSun"}) {
    for (int h = 6; h <= 48; ++h) {
      const Metrics& m = Font::Open(Req(face, h))->metrics();
      EXPECT_EQ(m.ascent + m.descent, h) << Utf32ToUtf8(face) << " " << h;
      EXPECT_EQ(m.height, h);
      EXPECT_LT(m.emPixels, h) << "the cell includes the internal leading";
      const Metrics& n = Font::Open(Req(face, -h))->metrics();
      EXPECT_EQ(n.emPixels, h) << Utf32ToUtf8(face) << " " << -h;
      EXPECT_GE(n.height, h);
    }
  }
}

TEST(FontMetrics, WidthsAndDecorations) {
  const Metrics& m = Font::Open(Req(U"Arial", -12))->metrics();
  EXPECT_EQ(m.aveCharWidth, 7);  // xAvgCharWidth 1208 at 12/2048
  // Underline offsets count down from the baseline and must end within the descent. The strikeout
  // offset is negative, so it lies above the baseline and below the ascent.
  EXPECT_GE(m.maxCharWidth, m.aveCharWidth);
  EXPECT_GE(m.underlineOffset, 0);
  EXPECT_LE(m.underlineOffset + m.underlineThickness, m.descent);
  EXPECT_LT(m.strikeoutOffset, 0);
  EXPECT_GT(-m.strikeoutOffset, 0);
  EXPECT_LT(-m.strikeoutOffset, m.ascent);
  // A fixed-pitch face has every advance equal to its average width.
  const auto mono = Font::Open(Req(U"Courier New", -12));
  // For Courier New, five narrow and five wide letters must have the same advance.
  EXPECT_EQ(mono->Advance(U"iiiii"), mono->Advance(U"WWWWW"));
  EXPECT_EQ(mono->CharAdvance(U'i'), mono->metrics().aveCharWidth);
  // Bit 0 of pitchAndFamily is clear for the fixed-pitch face and set for Arial.
  EXPECT_EQ(mono->metrics().pitchAndFamily & 1, 0);
  EXPECT_EQ(m.pitchAndFamily & 1, 1);
}

// Per the cases: names match without regard to case, and a CJK charset overrides an otherwise
// Latin face. An unknown face falls back by the family bits, so 0x20 gives sans, 0x10 serif and
// 0x31 mono. An empty name gives sans.
TEST(FontSubstitution, WindowsFacesMapToInstalledOnes) {
  struct Case {
    const char32_t* face;
    uint8_t charset;
    uint8_t pitchAndFamily;
    const char* family;
  };
  const Case cases[] = {
      {U"Arial", 0, 0, "Liberation Sans"},
      {U"arial", 0, 0, "Liberation Sans"},
      {U"MS Shell Dlg", 0, 0, "Liberation Sans"},
      {U"MS Shell Dlg 2", 0, 0, "Liberation Sans"},
      {U"Tahoma", 0, 0, "Liberation Sans"},
      {U"Microsoft Sans Serif", 0, 0, "Liberation Sans"},
      {U"Segoe UI", 0, 0, "Liberation Sans"},
      {U"Times New Roman", 0, 0, "Liberation Serif"},
      {U"Courier New", 0, 0, "Liberation Mono"},
      {U"Fixedsys", 0, 0, "Liberation Mono"},
      {U"System", 0, 0, "Liberation Mono"},
      {U"Terminal", 0, 0, "Liberation Mono"},
      {U"SimSun", 0, 0, "WenQuanYi Micro Hei"},
      {U"\u5B8B\u4F53", 0, 0, "WenQuanYi Micro Hei"},
      {U"Microsoft YaHei", 0, 0, "WenQuanYi Micro Hei"},
      {U"Arial", kGb2312Charset, 0, "WenQuanYi Micro Hei"},
      {U"Arial", kChineseBig5Charset, 0, "WenQuanYi Micro Hei"},
      {U"Arial", kShiftJisCharset, 0, "WenQuanYi Micro Hei"},
      {U"No Such Face", 0, 0x20, "Liberation Sans"},   // FF_SWISS
      {U"No Such Face", 0, 0x10, "Liberation Serif"},  // FF_ROMAN
      {U"No Such Face", 0, 0x31, "Liberation Mono"},   // FF_MODERN | FIXED_PITCH
      {U"No Such Face", kGb2312Charset, 0, "WenQuanYi Micro Hei"},
      {U"", 0, 0, "Liberation Sans"},
      {U"DejaVu Sans", 0, 0, "DejaVu Sans"},  // installed faces are used as they are
  };
  for (const auto& c : cases) {
    FontRequest r = Req(c.face, -12, 400, c.charset);
    r.pitchAndFamily = c.pitchAndFamily;
    EXPECT_EQ(Font::Open(r)->metrics().family, c.family) << Utf32ToUtf8(c.face) << " charset " << int(c.charset);
  }
}

// Fixedsys and System stay unsmoothed by default. An explicit quality overrides the default,
// turning smoothing off or on for Arial.
TEST(FontSubstitution, FormerRasterFacesAreNeverSmoothed) {
  EXPECT_TRUE(Font::Open(Req(U"Arial", -12))->antialiasedByDefault());
  EXPECT_FALSE(Font::Open(Req(U"Fixedsys", 13))->antialiasedByDefault());
  EXPECT_FALSE(Font::Open(Req(U"System", 16, 700))->antialiasedByDefault());
  FontRequest crisp = Req(U"Arial", -12);
  crisp.quality = kNonAntialiasedQuality;
  EXPECT_FALSE(Font::Open(crisp)->antialiasedByDefault());
  crisp.quality = kClearTypeQuality;
  EXPECT_TRUE(Font::Open(crisp)->antialiasedByDefault());
}

TEST(FontAdvance, SumsOfWholePixelAdvances) {
  const auto f = Font::Open(Req(U"Arial", -12));
  EXPECT_EQ(f->Advance(U""), 0);
  EXPECT_TRUE(f->PartialAdvances(U"").empty());
  EXPECT_GT(f->Advance(U"A"), 0);
  // Arial's design widths at 12 px: H 8.67, e 6.67, l 2.67, o 6.67.
  EXPECT_EQ(f->Advance(U"Hello"), 9 + 7 + 3 + 3 + 7);
  const std::u32string text = U"CH1: 10mV/div";
  // Element i is the advance of the first i + 1 characters, so the last element equals the whole
  // Advance.
  const auto partial = f->PartialAdvances(text);
  ASSERT_EQ(partial.size(), text.size());
  int sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    sum += f->CharAdvance(text[i]);
    EXPECT_EQ(partial[i], sum);
  }
  EXPECT_EQ(f->Advance(text), sum);
}

TEST(FontFallback, MissingGlyphsComeFromAnotherFace) {
  const auto f = Font::Open(Req(U"Arial", -15));
  // Text the requested face lacks must still have width and ink. Ink above 255·10 means at least
  // ten pixels' worth of coverage.
  for (const std::u32string text : {U"\u25B3", U"\u4E2D\u6587"}) {
    EXPECT_GT(f->Advance(text), 0) << Utf32ToUtf8(text);
    for (bool aa : {false, true}) {
      const TextMask m = f->RenderMask(text, aa);
      EXPECT_FALSE(m.empty()) << Utf32ToUtf8(text);
      EXPECT_GT(Ink(m), 255 * 10) << Utf32ToUtf8(text);
    }
  }
  // The triangle is not the missing-glyph box: its top row is narrower than
  // its bottom row.
  const TextMask t = f->RenderMask(U"\u25B3", false);
  auto rowInk = [&](int r) {
    int n = 0;
    for (int c = 0; c < t.width; ++c) n += t.at(c, r) != 0;
    return n;
  };
  // A missing-glyph box would have equal top and bottom rows.
  EXPECT_LT(rowInk(0), rowInk(t.height - 1));
}

TEST(FontRender, CrispTextHasNoGreyFringes) {
  // The text includes the fallback characters, so their glyphs must be crisp too.
  for (const char32_t* face : {U"Arial", U"Times New Roman", U"Fixedsys", U"SimSun"}) {
    const auto f = Font::Open(Req(face, -13));
    const TextMask m = f->RenderMask(U"Ag L1.2 \u25B3\u4E2D", false);
    ASSERT_FALSE(m.empty());
    EXPECT_TRUE(OnlyFullOrEmpty(m)) << Utf32ToUtf8(face);
  }
  // The smoothed rendering really is smoothed.
  const TextMask aa = Font::Open(Req(U"Arial", -13))->RenderMask(U"Ag", true);
  EXPECT_FALSE(OnlyFullOrEmpty(aa));
}

TEST(FontRender, GlyphsSitOnTheBaselineWithinTheCell) {
  const auto f = Font::Open(Req(U"Arial", -20));
  const Metrics& m = f->metrics();
  const TextMask cap = f->RenderMask(U"H", false);
  // Mask rows count from the baseline, negative above it, so top + height == 0 puts H's last row
  // just above the baseline.
  EXPECT_EQ(cap.top + cap.height, 0) << "H ends on the row above the baseline";
  EXPECT_GE(cap.top, -m.ascent);
  EXPECT_GE(cap.left, 0);
  EXPECT_LE(cap.left + cap.width, f->Advance(U"H"));
  const TextMask desc = f->RenderMask(U"g", false);
  EXPECT_GT(desc.top + desc.height, 0) << "g descends below the baseline";
  EXPECT_LE(desc.top + desc.height, m.descent);
}

TEST(FontRender, UnderlineAndStrikeoutSpanTheAdvance) {
  FontRequest r = Req(U"Arial", -16);
  r.underline = true;
  r.strikeout = true;
  const auto f = Font::Open(r);
  const Metrics& m = f->metrics();
  const int adv = f->Advance(U"a b");
  const TextMask mask = f->RenderMask(U"a b", false);
  for (int row : {m.underlineOffset, m.strikeoutOffset}) {
    // Line offsets are baseline-relative, and subtracting mask.top turns them into mask rows. Each
    // column from 0 to the advance must be fully covered, so the lines span the spaces as well.
    const int r0 = row - mask.top;
    ASSERT_GE(r0, 0);
    ASSERT_LT(r0, mask.height);
    for (int x = 0; x < adv; ++x) EXPECT_EQ(mask.at(x - mask.left, r0), 255) << "row " << row << " x " << x;
  }
  EXPECT_EQ(mask.left, 0);
}

TEST(FontRender, BoldIsHeavierAndSynthesisedWhereTheFaceHasNoBold) {
  // SimSun maps to a family without a bold style, so its heavier ink must come from synthesised
  // bold. The metrics still report the requested weight 700.
  for (const char32_t* face : {U"Arial", U"SimSun"}) {  // the CJK face has no bold
    const auto regular = Font::Open(Req(face, -16, 400));
    const auto bold = Font::Open(Req(face, -16, 700));
    EXPECT_GT(Ink(bold->RenderMask(U"l\u4E2D", false)), Ink(regular->RenderMask(U"l\u4E2D", false)))
        << Utf32ToUtf8(face);
    EXPECT_EQ(bold->metrics().weight, 700);
  }
}

TEST(FontRender, PlotCallbackMatchesTheMask) {
  const auto f = Font::Open(Req(U"Arial", -12));
  const TextMask m = f->RenderMask(U"Vpp", true);
  long plotted = 0;
  long count = 0;
  // The callback gets positions offset by the origin (100, 50). Subtracting the origin and the
  // mask's left and top must land on the same coverage value.
  f->Render(U"Vpp", 100, 50, true, [&](int x, int y, uint8_t v) {
    EXPECT_EQ(m.at(x - 100 - m.left, y - 50 - m.top), v);
    plotted += v;
    ++count;
  });
  EXPECT_EQ(plotted, Ink(m));
  EXPECT_GT(count, 0);
}

TEST(FontRender, ClipBoxLimitsTheMask) {
  const auto f = Font::Open(Req(U"Arial", -12));
  const TextMask whole = f->RenderMask(U"Hello", false);
  // The clip is baseline-relative {left, top, right, bottom}, so this one keeps columns 5 to 11
  // and rows -6 to -1. The clipped mask must lie inside it and match the whole mask pixel for
  // pixel.
  const ClipBox clip{5, -6, 12, 0};
  const TextMask part = f->RenderMask(U"Hello", false, &clip);
  ASSERT_FALSE(part.empty());
  EXPECT_GE(part.left, clip.left);
  EXPECT_GE(part.top, clip.top);
  EXPECT_LE(part.left + part.width, clip.right);
  EXPECT_LE(part.top + part.height, clip.bottom);
  for (int r = 0; r < part.height; ++r)
    for (int c = 0; c < part.width; ++c)
      EXPECT_EQ(part.at(c, r), whole.at(part.left + c - whole.left, part.top + r - whole.top));
  // Equal left and right edges make the clip empty, so nothing is rendered.
  const ClipBox empty{10, 0, 10, 5};
  EXPECT_TRUE(f->RenderMask(U"Hello", false, &empty).empty());
}

TEST(FontCache, EqualRequestsShareOneFont) {
  const auto a = Font::Open(Req(U"Arial", -12));
  const auto b = Font::Open(Req(U"Arial", -12));
  EXPECT_EQ(a.get(), b.get());
  // Weight 0 is treated as 400 and shares the cache entry. A positive height and a bold weight
  // each make a separate font, giving at least three cached fonts.
  EXPECT_EQ(Font::Open(Req(U"Arial", -12, 0)).get(), a.get()) << "weight 0 is FW_NORMAL";
  EXPECT_NE(Font::Open(Req(U"Arial", 12)).get(), a.get());
  EXPECT_NE(Font::Open(Req(U"Arial", -12, 700)).get(), a.get());
  EXPECT_GE(CachedFontCount(), 3u);
}

TEST(FontBadInput, ExtremeRequestsGiveAUsableFont) {
  // Height, width and weight all take each extreme. The em must be clamped into 1…32768, and
  // ascent and descent must not go negative.
  const int heights[] = {INT_MIN, -1000000, -32768, -1, 1, 32767, 1000000, INT_MAX};
  for (int h : heights) {
    FontRequest r = Req(U"Arial", h);
    r.width = h;
    r.weight = h;
    const auto f = Font::Open(r);
    ASSERT_NE(f, nullptr);
    const Metrics& m = f->metrics();
    EXPECT_GE(m.emPixels, 1) << h;
    EXPECT_LE(m.emPixels, 32768) << h;
    EXPECT_GE(m.ascent, 0);
    EXPECT_GE(m.descent, 0);
    // A huge font drawn into a small clip costs only the clip.
    const ClipBox clip{0, -40, 40, 10};
    const TextMask mask = f->RenderMask(U"W\u4E2D", false, &clip);
    // The clip spans 40 columns and 50 rows (-40 to 10), so the mask may not exceed 2000 pixels
    // however large the font is.
    EXPECT_LE(size_t(mask.width) * size_t(mask.height), 40u * 50u);
    EXPECT_GE(f->Advance(U"W\u4E2D"), 0);
  }
}

TEST(FontBadInput, OddFacesAndCharacters) {
  FontRequest r = Req(std::u32string(200, U'x'), -12);
  // A 200-character face is unknown, so it falls back to the default sans.
  EXPECT_EQ(Font::Open(r)->metrics().family, "Liberation Sans");
  r.face = std::u32string(U"Arial\0junk", 10);
  EXPECT_EQ(Font::Open(r)->metrics().family, "Liberation Sans");
  // Everything from the embedded NUL onward is ignored, so the request shares the plain "Arial"
  // font from the cache.
  EXPECT_EQ(Font::Open(r).get(), Font::Open(Req(U"Arial", -12)).get());
  const auto f = Font::Open(Req(U"Arial", -12));
  // The characters are NUL, a tab, a lone surrogate, the highest code point and two values beyond
  // Unicode. They only have to give a non-negative advance and render without failing.
  const std::u32string odd{char32_t(0),        char32_t(9),        char32_t(0xD800),
                           char32_t(0x10FFFF), char32_t(0x110000), char32_t(0xFFFFFFFF)};
  EXPECT_GE(f->Advance(odd), 0);
  (void)f->RenderMask(odd, true);
  (void)f->RenderMask(odd, false);
}

TEST(FontThreads, ConcurrentOpenMeasureAndRender) {
  const std::u32string texts[] = {U"CH1: 10mV/div", U"\u25B3 T", U"\u4E2D\u6587", U"Trig'd"};
  const int heights[] = {-12, 15, 16, -20};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int rep = 0; rep < 20; ++rep) {
        for (int i = 0; i < 4; ++i) {
          // Odd threads ask for Arial and even ones for Segoe UI, and the weight alternates with
          // each repetition. Every font is shared across threads through the cache.
          const auto f = Font::Open(Req(t % 2 ? U"Arial" : U"Segoe UI", heights[i], (rep % 2) ? 700 : 400));
          for (int j = 0; j < 4; ++j) {
            const int adv = f->Advance(texts[j]);
            const TextMask m = f->RenderMask(texts[j], (t + j) % 2 == 0);
            // The count is atomic because all eight threads report into it.
            if (adv <= 0 || m.empty()) failures++;
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // Both names open Liberation Sans as separate font objects, each used by
  // four threads; their caches must still agree.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const auto f = Font::Open(Req(U"Arial", heights[i]));
      const auto g = Font::Open(Req(U"Segoe UI", heights[i]));
      // The two names must stay separate cache entries even though they open the same family.
      ASSERT_NE(f.get(), g.get());
      EXPECT_EQ(g->Advance(texts[j]), f->Advance(texts[j]));
      for (bool aa : {false, true})
        EXPECT_EQ(g->RenderMask(texts[j], aa).coverage, f->RenderMask(texts[j], aa).coverage);
    }
}

}  // namespace
}  // namespace plat::font
