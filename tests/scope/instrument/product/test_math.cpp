// The math channel: operators with clamping, the FFT, scale and span tables,
// the marker and the pixels of a trace and a spectrum.
#include <cmath>

#include <gtest/gtest.h>

#include <scope/instrument/math_calculate.h>
#include <scope/model/core/display_type.h>
#include <scope/model/gdiops/gdiops.h>

#include "product_fixture.h"

using namespace product_test;

namespace {

// Volts/div indexes of the instrument's table.
constexpr int k100mV = 7;
constexpr int k200mV = 8;

}  // namespace

TEST(MathChannel, OperatorsRoundTruncateAndClamp) {
  struct Case {
    int op;
    int16_t s1;
    int v1;
    int16_t s2;
    int v2;
    int scaleIndex;  // -1: the operator's default
    int16_t expected;
  };
  const Case cases[] = {
      {CMathCalculate::kSum, 10, k100mV, 5, k200mV, -1, 1},             // (1000 + 1000) / 2000 + 0.5 = 1.5
      {CMathCalculate::kDifference, 10, k100mV, 12, k200mV, -1, 0},     // -0.7 + 0.5 truncates to 0
      {CMathCalculate::kDifference, -50, k200mV, 50, k200mV, 3, -128},  // clamped, not wrapped
      {CMathCalculate::kSum, 50, k200mV, 50, k200mV, 0, 127},
      {CMathCalculate::kProduct, 10, k100mV, 5, k200mV, 0, 127},  // 1e6 / (0.01 x 25000) = 4000
      {CMathCalculate::kProduct, 10, k100mV, 5, k200mV, 9, 4},    // 1e6 / (10 x 25000)
      {CMathCalculate::kProduct, -10, k100mV, 5, k200mV, 0, -128},
      {CMathCalculate::kQuotient, 10, k100mV, 5, k200mV, -1, 25},  // 1000 x 25 / (1000 x 1)
      {CMathCalculate::kQuotient, 10, k100mV, 0, k200mV, -1, 127},
      {CMathCalculate::kQuotient, 0, k100mV, 0, k200mV, -1, 0},
      {CMathCalculate::kQuotient, -3, k100mV, 0, k200mV, -1, -128},
      {CMathCalculate::kQuotient, -10, k100mV, 5, k200mV, 0, -128},  // huge quotient
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op << " s1 " << c.s1 << " s2 " << c.s2);
    auto p = MakeProduct();
    p->GetChannel(0)->SetVoltIndex(c.v1);
    p->GetChannel(1)->SetVoltIndex(c.v2);
    Install(*p, 0, Constant(p->GetHorizontal(), c.s1));
    Install(*p, 1, Constant(p->GetHorizontal(), c.s2));
    CMathCalculate& m = *p->GetMath();
    ASSERT_TRUE(m.SetOperator(c.op));
    if (c.scaleIndex >= 0) {
      m.SetScaleIndex(c.scaleIndex);
      m.Calculate(c.op);
    }
    const auto r = m.GetResult();
    ASSERT_GT(r.pointCount, 0);
    EXPECT_EQ(r.trace.front(), c.expected);
    EXPECT_EQ(r.trace.back(), c.expected);
  }
}

TEST(MathChannel, MissingRecordOrZeroScaleGivesNoTrace) {
  auto p = MakeProduct();
  CMathCalculate& m = *p->GetMath();
  Install(*p, 0, Constant(p->GetHorizontal(), 10));
  ASSERT_TRUE(m.SetOperator(CMathCalculate::kSum));
  EXPECT_EQ(m.GetPointCount(), 0);  // CH2 has no record
  Install(*p, 1, Constant(p->GetHorizontal(), 10));
  EXPECT_GT(m.GetPointCount(), 0);  // recomputed on installation
  m.SetScaleIndex(500);             // not in the table: scale 0
  m.Calculate(CMathCalculate::kSum);
  EXPECT_EQ(m.GetPointCount(), 0);
  Bitmap bmp(540, 440);
  p->Draw(bmp.dc());
  const RECT g = p->GetScreen()->GetGridRect();
  EXPECT_TRUE(bmp.PixelsOf(0xCCA0FF, RECT{g.left, g.top, g.right + 1, g.bottom + 1}).empty());
}

TEST(MathChannel, OperatorsOutsideTheTableAreRefused) {
  auto p = MakeProduct();
  EXPECT_FALSE(p->GetMath()->SetOperator(6));
  EXPECT_FALSE(p->GetMath()->SetOperator(-1));
  EXPECT_FALSE(p->GetMath()->IsOn());
  EXPECT_TRUE(p->GetMath()->SetOperator(3));
  EXPECT_TRUE(p->GetMath()->IsOn());
  EXPECT_TRUE(p->GetMath()->SetOperator(0));
  EXPECT_FALSE(p->GetMath()->IsOn());
}

TEST(MathChannel, FFTOfASineOnAnExactBin) {
  auto p = MakeProduct();
  // 2048 samples, bin 64, peak 50 counts = 1 V at a capture scale of 500 mV.
  std::vector<int16_t> s(2048);
  for (int i = 0; i < 2048; ++i) s[i] = static_cast<int16_t>(std::lround(50.0 * std::sin(2 * M_PI * 64 * i / 2048.0)));
  Install(*p, 0, Record(p->GetHorizontal(), s, 50e6));
  CMathCalculate& m = *p->GetMath();
  ASSERT_TRUE(m.SetOperator(CMathCalculate::kFFT));
  EXPECT_EQ(m.GetNyquist(), 25e6);
  const auto r = m.GetResult();
  ASSERT_EQ(r.pointCount, 1024);
  EXPECT_NEAR(r.spectrum[64], 1.0, 0.01);
  for (int k = 0; k < 1024; ++k) {
    if (k != 64) {
      EXPECT_LT(r.spectrum[k], 0.01) << k;
    }
  }
  // Auto span: 20 MHz is nearest 25 MHz; the centre is half of it.
  EXPECT_EQ(m.GetSpanIndex(), 22);
  EXPECT_EQ(m.GetSpan(), 20000000);
  EXPECT_EQ(m.GetCentre(), 10000000);
  EXPECT_EQ(m.FFTCaption(), "FFT(CH1)   Scale:5.00V   Span:20MHz   Resolution:24.41 kHz");
  // An off channel has no spectrum.
  p->GetChannel(0)->SetEnabled(0);
  m.Calculate(CMathCalculate::kFFT);
  EXPECT_EQ(m.GetPointCount(), 0);
}

TEST(MathChannel, FFTOfAShortConstantRecordReadsAsAWholeOne) {
  // 1000 samples of a constant 50 counts (1 V) fill the middle 1000 of the
  // 2048 inputs; the DC bin reads 2 x 1 V as a whole record does, under
  // every window.
  for (int window = 0; window < 4; ++window) {
    SCOPED_TRACE(window);
    auto p = MakeProduct();
    Install(*p, 0, Constant(p->GetHorizontal(), 50, 1000));
    p->GetMath()->SetFFTWindow(window);
    ASSERT_TRUE(p->GetMath()->SetOperator(CMathCalculate::kFFT));
    EXPECT_NEAR(p->GetMath()->GetResult().spectrum[0], 2.0, 1e-9);
  }
  // The rectangle's correction is the share of the inputs that hold samples.
  EXPECT_NEAR(CMathCalculate::ShortRecordGain(524, 1000, 0), 2048.0 / 1000.0, 1e-12);
  EXPECT_EQ(CMathCalculate::ShortRecordGain(0, 2048, 1), 1.0);
}

// A sine of 1 V reads 1 V (and 0 dB) at every timebase under every window,
// the short records of the fast timebases included. The records are as the
// instrument sends them: at most 1 GSa/s over the ten divisions, so that
// 200 ns/div and faster give fewer than 2048 samples. The sine lies on a bin
// of the 2048-point spectrum, near the frequency named. Peak reading: the
// largest bin of the linear spectrum above DC (it must lie in the sine's
// main lobe), and the decibel spectrum at that bin (the library gives a
// zero magnitude the value of the bin before it, so its largest bin may be
// a copy). The reference is the plain DFT of the record's own samples at
// the sine's frequency, 2/n |sum|.
TEST(MathChannel, FFTLevelOfASineAtEveryTimebaseAndWindow) {
  struct Row {
    int nsPerDiv;
    int count;
    double rate;
    double near;  // Hz
  };
  const Row rows[] = {
      {2, 20, 1e9, 250e6},   {5, 50, 1e9, 250e6},   {10, 100, 1e9, 100e6},
      {20, 200, 1e9, 50e6},  {50, 500, 1e9, 20e6},  {100, 1000, 1e9, 5e6},
      {200, 2000, 1e9, 5e6}, {500, 2500, 5e8, 5e6}, {1000, 2500, 2.5e8, 5e6},
  };
  const char* const windows[] = {"rectangle", "Hanning", "Hamming", "Blackman"};
  constexpr double kCaptureScale = 100.0;  // mV/div: 1 V is 250 counts
  constexpr double kVolts = kCaptureScale * 0.04 * 0.001;
  for (const Row& row : rows) {
    const int bin = static_cast<int>(std::lround(row.near * 2048.0 / row.rate));
    const double f = bin * row.rate / 2048.0;
    std::vector<int16_t> s(static_cast<size_t>(row.count));
    for (int i = 0; i < row.count; ++i)
      s[static_cast<size_t>(i)] =
          static_cast<int16_t>(std::lround(250.0 * std::sin(2 * M_PI * f * i / row.rate + 0.7)));
    double re = 0.0, im = 0.0;
    for (int i = 0; i < row.count; ++i) {
      re += s[static_cast<size_t>(i)] * kVolts * std::cos(2 * M_PI * f * i / row.rate);
      im -= s[static_cast<size_t>(i)] * kVolts * std::sin(2 * M_PI * f * i / row.rate);
    }
    const double reference = 2.0 * std::hypot(re, im) / row.count;
    for (int window = 0; window < 4; ++window) {
      SCOPED_TRACE(testing::Message() << row.nsPerDiv << " ns/div, " << row.count << " samples, " << f << " Hz, "
                                      << windows[window]);
      std::vector<double> spectrum[2];
      for (int units = 0; units < 2; ++units) {
        auto p = MakeProduct();
        Install(*p, 0, Record(p->GetHorizontal(), s, row.rate, kCaptureScale));
        CMathCalculate& m = *p->GetMath();
        m.SetFFTWindow(window);
        m.SetFFTUnits(units);
        ASSERT_TRUE(m.SetOperator(CMathCalculate::kFFT));
        const auto r = m.GetResult();
        ASSERT_EQ(r.pointCount, 1024);
        spectrum[units] = r.spectrum;
      }
      int peak = 1;
      for (int k = 2; k < 1024; ++k)
        if (spectrum[0][static_cast<size_t>(k)] > spectrum[0][static_cast<size_t>(peak)]) peak = k;
      // Within the main lobe, which a record of n samples widens to 2048 / n bins.
      EXPECT_LE(std::abs(peak - bin), std::max(1, 2048 / row.count));
      const double level = spectrum[0][static_cast<size_t>(peak)];
      EXPECT_NEAR(level, 1.0, 0.05);
      EXPECT_NEAR(level, reference, 0.05 * reference);
      const double dB = spectrum[1][static_cast<size_t>(peak)];
      EXPECT_NEAR(dB, 0.0, 0.5);
      EXPECT_NEAR(dB, 20.0 * std::log10(reference), 0.5);
    }
  }
}

TEST(MathChannel, NearestSpan) {
  auto p = MakeProduct();
  const CMathCalculate& m = *p->GetMath();
  struct Case {
    int64_t hertz;
    int index;
  };
  const Case cases[] = {
      {25000000, 22},     {15000000, 22}, {20000000, 22},    {1, 0}, {0, 0}, {-5, 0}, {3, 1}, {INT64_MAX, 33},
      {500000000000, 33}, {INT64_MIN, 0}, {140000000000, 33}};
  for (const Case& c : cases) EXPECT_EQ(m.FindNearestSpanIndex(c.hertz), c.index) << c.hertz;
  EXPECT_EQ(m.GetSpanCount(), 34);
  EXPECT_EQ(m.GetSpanValue(33), 100000000000);
  EXPECT_EQ(m.GetSpanText(0), "1Hz");
  EXPECT_EQ(m.GetSpanText(22), "20MHz");
  EXPECT_EQ(m.GetSpanText(34), "");
}

TEST(MathChannel, ScaleTablesFollowTheOperatorAndUnits) {
  struct Case {
    int op;
    int units;
    int count;
    int defaultIndex;
    std::string defaultText;
    std::string firstText;
  };
  const Case cases[] = {
      {CMathCalculate::kSum, 0, 43, 16, "2.00V", "10.0uV"},
      {CMathCalculate::kDifference, 0, 43, 16, "2.00V", "10.0uV"},
      {CMathCalculate::kProduct, 0, 43, 15, "1.00V2", "10.0uV2"},
      // One division of the quotient is a ratio of the value: 1 reads "1.00".
      {CMathCalculate::kQuotient, 0, 43, 6, "1.00", "10.0m"},
      {CMathCalculate::kFFT, 0, 28, 26, "5.00V", "0.01uV"},
      {CMathCalculate::kFFT, 1, 7, 6, "100dB", "1.00dB"},
      {CMathCalculate::kOff, 0, 0, 26, "", ""},
      {CMathCalculate::kOff, 1, 0, 6, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op << " units " << c.units);
    auto p = MakeProduct();
    CMathCalculate& m = *p->GetMath();
    m.SetFFTUnits(c.units);
    m.SetOperator(c.op);
    EXPECT_EQ(m.GetScaleCount(), c.count);
    EXPECT_EQ(m.GetScaleIndex(), c.defaultIndex);
    EXPECT_EQ(m.GetScaleText(m.GetScaleIndex()), c.defaultText);
    EXPECT_EQ(p->GetMathScaleText(0), c.firstText);
  }
  auto p = MakeProduct();
  CMathCalculate& m = *p->GetMath();
  m.SetOperator(CMathCalculate::kSum);
  EXPECT_EQ(m.GetScaleValue(42), 1e12);
  EXPECT_EQ(m.GetScaleValue(2), 0.05);
  // A units change resets the index even when the old one exists.
  m.SetOperator(CMathCalculate::kFFT);
  m.SetScaleIndex(3);
  m.SetFFTUnits(1);
  EXPECT_EQ(m.GetScaleIndex(), 6);
  m.SetScaleIndex(2);
  m.SetFFTUnits(0);
  EXPECT_EQ(m.GetScaleIndex(), 26);
  EXPECT_EQ(m.GetScaleValue(26), 5000.0);
}

TEST(MathChannel, MarkerPlacement) {
  auto p = MakeProduct();
  CMathCalculate& m = *p->GetMath();
  const RECT g{15, 15, 515, 415};
  struct Case {
    int offset;
    int y;
    int state;
  };
  for (const Case& c : {Case{0, 215, 1}, Case{120, 15, 2}, Case{-101, 415, 3}, Case{100, 15, 1}, Case{1, 213, 1}}) {
    m.UpdateMarker(c.offset, g);
    EXPECT_EQ(m.GetMarkerPoint().x, 5);
    EXPECT_EQ(m.GetMarkerPoint().y, c.y) << c.offset;
    EXPECT_EQ(m.GetMarkerState(), c.state) << c.offset;
  }
}

TEST(MathChannel, SourcesAreChecked) {
  auto p = MakeProduct();
  CMathCalculate& m = *p->GetMath();
  p->SetMathSource(0, 2);
  p->SetMathSource(1, 3);
  p->SetMathSource(2, 1);
  EXPECT_EQ(m.GetSource1(), 2);
  EXPECT_EQ(m.GetSource2(), 3);
  EXPECT_EQ(m.GetFFTSource(), 1);
  for (int bad : {-1, 4, 7, 8, 1 << 30}) p->SetMathSource(0, bad);
  p->SetMathSource(3, 0);
  EXPECT_EQ(m.GetSource1(), 2);
}

TEST(MathChannel, SourceChangeInFFTModeRederivesTheSpan) {
  auto p = MakeProduct();
  Install(*p, 1, Constant(p->GetHorizontal(), 10, 4000, 30e6));  // Nyquist 15 MHz: the tie goes to 20 MHz
  CMathCalculate& m = *p->GetMath();
  ASSERT_TRUE(m.SetOperator(CMathCalculate::kFFT));
  EXPECT_EQ(m.GetPointCount(), 0);  // CH1 has no record
  m.SetSpanIndex(3);
  p->SetMathSource(2, 1);
  EXPECT_EQ(m.GetPointCount(), 1024);
  EXPECT_EQ(m.GetSpanIndex(), 22);
  EXPECT_EQ(m.GetCentre(), 10000000);
}

TEST(MathChannel, TracePixels) {
  auto p = MakeProduct();
  SetDisplayType(kDisplayVectors);
  // CH1 + CH2 = 1 V + 1 V at 2 V/div: 1 division = 25 units above the centre.
  p->GetChannel(0)->SetVoltIndex(k100mV);
  p->GetChannel(1)->SetVoltIndex(k100mV);
  Install(*p, 0, Constant(p->GetHorizontal(), 250));
  Install(*p, 1, Constant(p->GetHorizontal(), 250));
  CMathCalculate& m = *p->GetMath();
  ASSERT_TRUE(m.SetOperator(CMathCalculate::kSum));
  ASSERT_EQ(m.GetResult().trace.front(), 25);
  const RECT g = p->GetScreen()->GetGridRect();
  const int y = g.top + (100 - 25) * (g.bottom - g.top) / 200;
  Bitmap bmp(540, 440);
  m.Draw(bmp.dc());
  // (The marker stands left of the grid.)
  const auto pixels = bmp.PixelsOf(0xCCA0FF, RECT{g.left + 2, g.top, g.right + 1, g.bottom + 1});
  ASSERT_FALSE(pixels.empty());
  for (const auto& [px, py] : pixels) EXPECT_EQ(py, y);
  EXPECT_EQ(pixels.begin()->first, g.left + 2);  // the record covers the whole screen
  EXPECT_GE(pixels.rbegin()->first, g.right - 1);
  // Offset moves the trace: 50 units = 100 pixels up.
  m.SetOffset(50);
  Bitmap moved(540, 440);
  m.Draw(moved.dc());
  const auto up = moved.PixelsOf(0xCCA0FF, RECT{g.left + 2, g.top, g.right + 1, g.bottom + 1});
  ASSERT_FALSE(up.empty());
  EXPECT_EQ(up.begin()->second, y - 100);
}

TEST(MathChannel, SpectrumPixels) {
  auto p = MakeProduct();
  SetDisplayType(kDisplayDots);
  std::vector<int16_t> s(2048);
  for (int i = 0; i < 2048; ++i) s[i] = static_cast<int16_t>(std::lround(50.0 * std::sin(2 * M_PI * 64 * i / 2048.0)));
  Install(*p, 0, Record(p->GetHorizontal(), s, 50e6));
  CMathCalculate& m = *p->GetMath();
  ASSERT_TRUE(m.SetOperator(CMathCalculate::kFFT));
  m.SetScaleIndex(23);  // 500 mV/div: the 8 divisions hold 4 V, 1 V peak = 2 divisions above the centre
  const RECT g = p->GetScreen()->GetGridRect();
  const auto points = m.SpectrumPoints(g);
  ASSERT_EQ(points.size(), 1024u);
  // Bin 64 at 64 x 25 MHz / 1023 from the 10 MHz centre over a 20 MHz span.
  const double f = 64 * (25e6 / 1023);
  EXPECT_EQ(points[64].x, static_cast<LONG>(std::trunc(500 * (f - 10e6) / 20e6 + 250)));
  EXPECT_NEAR(points[64].y, 100, 1);
  EXPECT_NEAR(points[0].y, 200, 1);
  Bitmap bmp(540, 440);
  m.Draw(bmp.dc());
  EXPECT_EQ(bmp.At(g.left + points[64].x, g.top + points[64].y), 0xCCA0FFu);
  EXPECT_EQ(bmp.At(g.left + points[64].x, g.top + 150), 0u);  // dots: no line down to the floor
  // The caption sits in the picture's top left corner.
  EXPECT_FALSE(bmp.PixelsOf(0xCCA0FF, RECT{g.left, g.top, g.left + 200, g.top + 20}).empty());
  SetDisplayType(kDisplayVectors);
}

// The trace is drawn straight onto the target inside the grid; its pixels
// must be those of a black grid-sized picture composed with black
// transparent, also where the trace leaves the grid.
TEST(MathChannel, DirectDrawingMatchesATransparentPicture) {
  for (int type : {kDisplayVectors, kDisplayDots}) {
    SCOPED_TRACE(type);
    SetDisplayType(type);
    auto p = MakeProduct();
    std::vector<int16_t> s(4000);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(std::lround(120 * std::sin(i / 150.0)));
    Install(*p, 0, Record(p->GetHorizontal(), s));
    Install(*p, 1, Constant(p->GetHorizontal(), 0));
    CMathCalculate& m = *p->GetMath();
    ASSERT_TRUE(m.SetOperator(CMathCalculate::kSum));
    m.SetScaleIndex(13);  // 200 mV/div: the sine goes far beyond the grid
    m.Calculate(CMathCalculate::kSum);
    m.SetOffset(30);
    p->GetHorizontal()->SetPosition(300000000);  // 0.3 ms: the trace also leaves at the left
    const RECT g = p->GetScreen()->GetGridRect();

    Bitmap direct(540, 440, 0x202020);
    m.Draw(direct.dc());

    Bitmap expected(540, 440, 0x202020);
    const int w = g.right - g.left + 1, h = g.bottom - g.top + 1;
    Bitmap picture(w, h, 0);
    const auto points = m.TracePoints(g);
    ASSERT_FALSE(points.empty());
    if (type == kDisplayVectors) {
      HPEN pen = CreatePen(PS_SOLID, 1, 0xCCA0FF);
      HGDIOBJ old = SelectObject(picture.dc()->GetSafeHdc(), pen);
      picture.dc()->Polyline(points.data(), static_cast<int>(points.size()));
      SelectObject(picture.dc()->GetSafeHdc(), old);
      DeleteObject(pen);
    } else {
      for (const POINT& pt : points) picture.dc()->SetPixelV(pt.x, pt.y, 0xCCA0FF);
    }
    TransparentStretchBlt(expected.dc()->GetSafeHdc(), g.left, g.top, w, h, picture.dc()->GetSafeHdc(), w, h);
    const RECT inside{g.left, g.top, g.left + w, g.top + h};
    EXPECT_EQ(direct.PixelsOf(0xCCA0FF, inside), expected.PixelsOf(0xCCA0FF, inside));
    EXPECT_EQ(direct.PixelsOf(0x202020, inside), expected.PixelsOf(0x202020, inside));
    // Outside the grid only the marker, left of it.
    EXPECT_TRUE(direct.PixelsOf(0xCCA0FF, RECT{g.left, 0, 540, g.top}).empty());
    EXPECT_TRUE(direct.PixelsOf(0xCCA0FF, RECT{g.left, g.top + h, 540, 440}).empty());
    EXPECT_TRUE(direct.PixelsOf(0xCCA0FF, RECT{g.left + w, 0, 540, 440}).empty());
  }
  SetDisplayType(kDisplayVectors);
}
