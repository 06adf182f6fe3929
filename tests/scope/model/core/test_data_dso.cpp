#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "model_fixture.h"
#include "scope/model/core/data_dso.h"

using model_test::Model;

namespace {

const CDataDSO::Snapshot kNoSnapshot{};

std::unique_ptr<CDataDSO> Make(CHorizontal* h, int16_t format, std::vector<int16_t> samples, double rate,
                               int64_t centre = 0, double factor = 1.0, int64_t count = -1) {
  const int64_t n = count < 0 ? static_cast<int64_t>(samples.size()) : count;
  return CDataDSO::Create(h, format, std::move(samples), n, rate, 500.0, centre, kNoSnapshot, factor, 0);
}

// Keeps a value alive so the reads above cannot be optimised away.
volatile int64_t g_sink = 0;
void Sink(int64_t v) { g_sink = g_sink + v; }

std::vector<int16_t> Ramp(int n) {
  std::vector<int16_t> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<int16_t>(i % 20000 - 10000);
  return v;
}

}  // namespace

TEST(ModelDataDSO, ScreenRecordEndsAtTheWindowsRightEdge) {
  Model m;
  m.horizontal.SetTimebaseIndex(9);  // 2 us per division
  auto r = Make(&m.horizontal, 2, Ramp(2500), 125e6);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetSamplePeriod(), 8000);
  EXPECT_EQ(r->GetRecordEnd(), 10000000);
  EXPECT_EQ(r->GetRecordStart(), -9992000);
  r->UpdateView();
  // The whole record fits: a plain copy.
  EXPECT_EQ(r->GetFirstVisible(), 0);
  EXPECT_EQ(r->GetLastVisible(), 2499);
  ASSERT_EQ(r->GetDisplayCount(1), 2500);
  EXPECT_EQ(r->GetDisplayInterval(1), 8000);
  EXPECT_EQ(r->GetDisplayStart(), -9992000);
  EXPECT_TRUE(std::equal(r->GetRecordData(), r->GetRecordData() + 2500, r->GetDisplayData(1)));
  EXPECT_FALSE(r->IsInterpolated());
}

TEST(ModelDataDSO, FramedRecordIsCentredAndSkipsItsFraming) {
  Model m;
  m.horizontal.SetTimebaseIndex(9);
  std::vector<int16_t> s(1032, 7);
  for (int i = 0; i < 1000; ++i) s[static_cast<size_t>(16 + i)] = static_cast<int16_t>(i);
  auto r = Make(&m.horizontal, 0, s, 125e6, 16000);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetDataCount(), 1000);
  EXPECT_EQ(r->GetRecordData()[0], 0);
  EXPECT_EQ(r->GetRecordData()[999], 999);
  EXPECT_EQ(r->GetRecordStart(), 16000 - 1000 * 8000 / 2);
  EXPECT_EQ(r->GetRecordEnd(), 16000 + 499 * 8000);
  // A centre time off the 8000 ps grid skips whole samples of the framing.
  auto skipped = Make(&m.horizontal, 0, s, 1e9, 7500);
  ASSERT_NE(skipped, nullptr);
  EXPECT_EQ(skipped->GetStartSkip(), 7);
  EXPECT_EQ(skipped->GetStartRemainder(), 500);
  EXPECT_EQ(skipped->GetRecordData(), skipped->GetSamples() + 23);
}

TEST(ModelDataDSO, VisibleRangeTable) {
  struct Case {
    int64_t n, period, rs, re, ws, we, first, last;
  };
  const Case cases[] = {
      {100, 10, 0, 990, 0, 990, 0, 99},            // exactly the window
      {100, 10, 0, 990, -500, 2000, 0, 99},        // record inside a wider window
      {100, 10, 0, 990, 250, 500, 24, 51},         // window inside: one extra sample each side
      {100, 10, 0, 990, 5, 500, 0, 51},            // (ws - rs) / period = 0: no step back
      {99, 10, 0, 990, 15, 985, 0, 98},            // 1 - 1 = 0; last runs past the end and is held
      {100, 10, 1000, 1990, 0, 1000, -1, -1},      // record begins at the window's end
      {100, 10, -2000, -1010, 0, 1000, 100, 100},  // record ended before the window
      {100, 10, -2000, 0, 0, 1000, 100, 100},      // ends exactly at the window start
  };
  for (const Case& c : cases) {
    const auto r = CDataDSO::ComputeVisibleRange(c.n, c.period, c.rs, c.re, c.ws, c.we);
    EXPECT_EQ(r.first, c.first) << c.ws << ".." << c.we;
    EXPECT_EQ(r.last, c.last) << c.ws << ".." << c.we;
  }
}

TEST(ModelDataDSO, RecordOutsideTheWindowHasAnEmptyView) {
  Model m;
  m.horizontal.SetTimebaseIndex(9);  // window -10 us .. +10 us
  // Framed record centred far after the window, then far before it.
  for (int64_t centre : {int64_t{100000000}, int64_t{-100000000}}) {
    auto r = Make(&m.horizontal, 0, std::vector<int16_t>(132, 1), 125e6, centre);
    ASSERT_NE(r, nullptr);
    r->UpdateView();
    EXPECT_EQ(r->GetDisplayCount(1), 0);
    EXPECT_EQ(r->GetDisplayCount(0), 0);
    EXPECT_EQ(r->GetFirstVisible(), centre > 0 ? -1 : 100);
    EXPECT_EQ(r->GetLastVisible(), r->GetFirstVisible());
  }
}

TEST(ModelDataDSO, CopyPathUpTo64000AndDecimationBeyond) {
  Model m;
  m.horizontal.SetTimebaseIndex(9);  // 20 us window; at 4 GS/s 80000 samples fit
  auto copy = Make(&m.horizontal, 2, Ramp(64000), 4e9);
  ASSERT_NE(copy, nullptr);
  copy->UpdateView();
  EXPECT_EQ(copy->GetDisplayCount(1), 64000);
  EXPECT_EQ(copy->GetDisplayInterval(1), 250);

  auto dec = Make(&m.horizontal, 2, Ramp(64001), 4e9);
  ASSERT_NE(dec, nullptr);
  dec->UpdateView();
  EXPECT_EQ(dec->GetDisplayCount(1), 1 + 2 * 2000 + 2);  // b = 32
  EXPECT_EQ(dec->GetDisplayInterval(1), 250 * 32 / 2);

  auto exact = Make(&m.horizontal, 2, Ramp(66000), 4e9);  // 2000 x 33
  ASSERT_NE(exact, nullptr);
  exact->UpdateView();
  EXPECT_EQ(exact->GetDisplayCount(1), 4000);
}

TEST(ModelDataDSO, DecimationKeepsEveryPeakInOrder) {
  Model m;
  m.horizontal.SetTimebaseIndex(9);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> dist(-3000, 3000);
  const int n = 70001;
  std::vector<int16_t> s(n);
  for (auto& v : s) v = static_cast<int16_t>(dist(rng));
  s[12345] = 32000;   // global maximum
  s[54321] = -32000;  // global minimum
  // First bucket (samples 1..35, b = 35): 5, 9, 1, 9 then flat 3s.
  for (int i = 1; i <= 35; ++i) s[static_cast<size_t>(i)] = 3;
  s[1] = 5;
  s[2] = 9;
  s[3] = 1;
  s[4] = 9;
  // Second bucket (36..70): 5, 1, 9 then flat 3s.
  for (int i = 36; i <= 70; ++i) s[static_cast<size_t>(i)] = 3;
  s[36] = 5;
  s[37] = 1;
  s[38] = 9;
  auto r = Make(&m.horizontal, 2, s, 4e9);
  ASSERT_NE(r, nullptr);
  r->UpdateView();
  const int64_t count = r->GetDisplayCount(1);
  const int16_t* d = r->GetDisplayData(1);
  const int64_t b = 2 * int64_t{n} / 4000;
  ASSERT_EQ(b, 35);
  ASSERT_EQ(count, 1 + 2 * ((n - 3 + b - 1) / b) + 2);
  EXPECT_EQ(d[0], s[0]);
  EXPECT_EQ(d[1], 9);  // maximum came first
  EXPECT_EQ(d[2], 1);
  EXPECT_EQ(d[3], 1);  // minimum came first
  EXPECT_EQ(d[4], 9);
  EXPECT_EQ(d[count - 2], s[n - 2]);
  EXPECT_EQ(d[count - 1], s[n - 1]);
  // Every bucket gives its extremes, in the order they occur.
  for (int64_t k = 0, start = 1; start < n - 2; ++k, start += b) {
    const int64_t end = std::min<int64_t>(start + b, n);
    auto lo = std::min_element(s.begin() + start, s.begin() + end);
    auto hi = std::max_element(s.begin() + start, s.begin() + end);
    const bool minFirst = hi > lo;
    ASSERT_EQ(d[1 + 2 * k], minFirst ? *lo : *hi) << k;
    ASSERT_EQ(d[2 + 2 * k], minFirst ? *hi : *lo) << k;
  }
  EXPECT_EQ(*std::max_element(d, d + count), 32000);
  EXPECT_EQ(*std::min_element(d, d + count), -32000);
}

TEST(ModelDataDSO, InterpolationFollowsTheSignalBetweenSamples) {
  Model m;
  m.horizontal.SetTimebaseIndex(8);  // 1 us/div: 250 points per 1 us at 125 MS/s -> x = 2
  const double kAmp = 10000.0;
  const double kPeriodSamples = 25.0;  // a sine of 5 MHz at 125 MS/s
  const int n = 2500;
  std::vector<int16_t> s(n);
  for (int i = 0; i < n; ++i)
    s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(kAmp * std::sin(2 * M_PI * i / kPeriodSamples)));
  auto r = Make(&m.horizontal, 2, s, 125e6, 0, 2.0);
  ASSERT_NE(r, nullptr);
  r->UpdateView();
  ASSERT_TRUE(r->IsInterpolated());
  const int64_t first = r->GetFirstVisible();
  const int64_t visible = r->GetLastVisible() - first + 1;
  ASSERT_EQ(r->GetDisplayCount(1), 2 * visible);
  ASSERT_EQ(r->GetDisplayInterval(1), 4000);  // 1 us / 250
  const int16_t* d = r->GetDisplayData(1);
  double worst = 0.0;
  for (int64_t k = 0; k < 2 * visible - 8; ++k) {
    const double sampleIndex = static_cast<double>(first) + k / 2.0;
    const double want = kAmp * std::sin(2 * M_PI * sampleIndex / kPeriodSamples);
    if (k % 2 == 0) {
      ASSERT_EQ(d[k], s[static_cast<size_t>(first + k / 2)]) << k;  // on the samples: exact
    }
    worst = std::max(worst, std::fabs(d[k] - want));
  }
  EXPECT_LT(worst, 0.01 * kAmp);

  // Dots show the real samples of the same view.
  EXPECT_EQ(r->GetDisplayCount(0), visible);
  EXPECT_EQ(r->GetDisplayInterval(0), 8000);
  EXPECT_EQ(r->GetDisplayData(0), r->GetRecordData() + first);
}

TEST(ModelDataDSO, NoInterpolationWhenTheCaptureWasNotInterpolated) {
  Model m;
  m.horizontal.SetTimebaseIndex(8);
  auto r = Make(&m.horizontal, 2, Ramp(2500), 125e6, 0, 1.0);
  ASSERT_NE(r, nullptr);
  r->UpdateView();
  EXPECT_FALSE(r->IsInterpolated());
  EXPECT_EQ(r->GetDisplayInterval(1), 8000);
}

TEST(ModelDataDSO, InterpolationNeverExceedsTheDisplayBuffer) {
  Model m;
  m.horizontal.SetTimebaseIndex(0);  // 2 ns/div at 1 MS/s: x = 125000
  auto r = Make(&m.horizontal, 2, Ramp(100), 1e6, 0, 5.0);
  ASSERT_NE(r, nullptr);
  m.horizontal.SetPosition(-50000000);  // look at the record's middle
  r->UpdateView();
  EXPECT_LE(r->GetDisplayCount(1), CDataDSO::kDisplaySize);
}

TEST(ModelDataDSO, HostileHeadersAreRefused) {
  Model m;
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    int16_t format;
    size_t buffer;
    int64_t count;
    double rate;
    double scale;
    int64_t centre;
    double factor;
  };
  const Case cases[] = {
      {"zero rate", 2, 100, 100, 0.0, 500, 0, 1},
      {"negative rate", 2, 100, 100, -1e6, 500, 0, 1},
      {"NaN rate", 2, 100, 100, kNaN, 500, 0, 1},
      {"infinite rate", 2, 100, 100, kInf, 500, 0, 1},
      {"period below 1 ps", 2, 100, 100, 2e12, 500, 0, 1},
      {"period too long", 2, 100, 100, 1e-9, 500, 0, 1},
      {"count beyond the buffer", 2, 100, 101, 1e6, 500, 0, 1},
      {"negative count", 2, 100, -1, 1e6, 500, 0, 1},
      {"framed record without its framing", 0, 100, 31, 1e6, 500, 0, 1},
      {"NaN scale", 2, 100, 100, 1e6, kNaN, 0, 1},
      {"centre time out of range", 0, 100, 100, 1e6, 500, std::numeric_limits<int64_t>::min(), 1},
      {"start skip over the whole screen record", 2, 100, 100, 1e12, 500, 7000, 1},
      {"start skip past the framing", 0, 100, 100, 1e12, 500, 7999, 1},
      {"negative start skip past the framing", 0, 100, 100, 1e12, 500, -7999, 1},
      {"span overflow", 2, 20000, 20000, 0.01, 500, 0, 1},
      {"NaN factor", 2, 100, 100, 1e6, 500, 0, kNaN},
      {"infinite factor", 2, 100, 100, 1e6, 500, 0, kInf},
      {"huge factor", 2, 100, 100, 1e6, 500, 0, 1e7},
  };
  for (const Case& c : cases) {
    auto r = CDataDSO::Create(&m.horizontal, c.format, std::vector<int16_t>(c.buffer, 0), c.count, c.rate, c.scale,
                              c.centre, kNoSnapshot, c.factor, 0);
    EXPECT_EQ(r, nullptr) << c.what;
  }
  EXPECT_EQ(CDataDSO::Create(nullptr, 2, std::vector<int16_t>(10, 0), 10, 1e6, 500, 0, kNoSnapshot, 1, 0), nullptr);
  // The limits themselves are accepted, and a count below the buffer is fine.
  EXPECT_NE(CDataDSO::Create(&m.horizontal, 2, std::vector<int16_t>(100, 0), 50, 1e12, 500, 0, kNoSnapshot, 1, 0),
            nullptr);
  EXPECT_NE(CDataDSO::Create(&m.horizontal, 0, std::vector<int16_t>(32, 0), 32, 1e6, 500, 0, kNoSnapshot, 0.0, 5),
            nullptr);
}

// A screen record whose centre time asks for a start skip keeps the samples
// after the skip as its data, still ending at the screen's right edge.
TEST(ModelDataDSO, ScreenRecordWithAStartSkipKeepsTheSamplesAfterIt) {
  Model m;
  m.horizontal.SetTimebaseIndex(9);  // 2 us per division
  std::vector<int16_t> s = Ramp(2500);
  // Period 8 ns at 125 MS/s; 7999 % 8000 / 8000 = 0, so use 1 GS/s: period
  // 1000 ps, skip (7000 % 8000) / 1000 = 7.
  auto r = Make(&m.horizontal, 2, s, 1e9, 7000);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetStartSkip(), 7);
  ASSERT_EQ(r->GetDataCount(), 2493);
  EXPECT_EQ(r->GetRecordData()[0], s[7]);
  EXPECT_EQ(r->GetRecordData()[2492], s[2499]);
  EXPECT_EQ(r->GetRecordEnd(), 10000000);
  EXPECT_EQ(r->GetRecordStart(), 10000000 - 2492 * 1000);
  r->UpdateView();
  EXPECT_GT(r->GetDisplayCount(1), 0);
  const int64_t first = r->GetFirstVisible(), last = r->GetLastVisible();
  EXPECT_EQ(last, 2492);
  ASSERT_LE(last - first + 1, CDataDSO::kDisplaySize);
  EXPECT_TRUE(std::equal(r->GetRecordData() + first, r->GetRecordData() + last + 1, r->GetDisplayData(1)));
  // Without a skip nothing changes.
  auto plain = Make(&m.horizontal, 2, Ramp(2500), 1e9, 0);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetDataCount(), 2500);
}

// Above 1000 display points per sample the trace still moves between the
// samples and never reads past them.
TEST(ModelDataDSO, InterpolationBeyondAThousandPointsPerSampleIsNotFlat) {
  Model m;
  m.horizontal.SetTimebaseIndex(0);  // 2 ns/div at 100 kS/s: x = 125000/10
  for (int n : {3, 100, 5000}) {
    SCOPED_TRACE(n);
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<int16_t>(i % 2 == 0 ? -3000 : 3000);
    auto r = Make(&m.horizontal, 2, s, 1e5, 0, 5.0);
    ASSERT_NE(r, nullptr);
    // Look at the record's last samples: the window's left edge on the
    // third sample from the end.
    m.horizontal.SetPosition(r->GetRecordEnd() - 2 * r->GetSamplePeriod() + 10000);
    r->UpdateView();
    ASSERT_TRUE(r->IsInterpolated());
    const int64_t count = r->GetDisplayCount(1);
    ASSERT_GT(count, 1);
    EXPECT_LE(count, CDataDSO::kDisplaySize);
    EXPECT_GE(r->GetDisplayInterval(1), 1);
    const int16_t* d = r->GetDisplayData(1);
    EXPECT_NE(*std::min_element(d, d + count), *std::max_element(d, d + count));
    // At a thousandth of a sample per point, the points cover at most the
    // samples from the first visible one to the record's last.
    const int64_t available = r->GetDataCount() - r->GetFirstVisible();
    EXPECT_LE((count - 1) / 1000, available - 1);
  }
}

TEST(ModelDataDSO, EmptyAndTinyRecordsHaveSafeViews) {
  Model m;
  m.horizontal.SetTimebaseIndex(9);
  // Framing only: no data samples.
  auto none = Make(&m.horizontal, 0, std::vector<int16_t>(32, 1), 125e6);
  ASSERT_NE(none, nullptr);
  none->UpdateView();
  EXPECT_EQ(none->GetDisplayCount(1), 0);
  for (int count : {0, 1, 2}) {
    auto r = Make(&m.horizontal, 2, std::vector<int16_t>(static_cast<size_t>(count), 9), 125e6, 0, 3.0);
    ASSERT_NE(r, nullptr) << count;
    r->UpdateView();
    EXPECT_LE(r->GetDisplayCount(1), CDataDSO::kDisplaySize);
    EXPECT_LE(r->GetDisplayCount(0), count);
  }
  // One framed data sample: its end lies before its start.
  auto one = Make(&m.horizontal, 0, std::vector<int16_t>(33, 4), 125e6);
  ASSERT_NE(one, nullptr);
  one->UpdateView();
  EXPECT_LE(one->GetDisplayCount(1), 1);
}

TEST(ModelDataDSO, TriggerShiftUsesTheInterpolationFactor) {
  Model m;
  auto r = CDataDSO::Create(&m.horizontal, 2, std::vector<int16_t>(10, 0), 10, 125e6, 500, 0, kNoSnapshot, 4.0, 3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetTriggerShift(), 3 * 8000 / 4);
}

// Random header values and random screens: a record is either refused or
// gives a view that stays inside its samples and the display buffer (the
// sanitizer builds check every read).
TEST(ModelDataDSO, RandomHeadersNeverReadOutsideTheRecord) {
  Model m;
  std::mt19937_64 rng(12345);
  auto pick = [&rng](std::initializer_list<double> v) { return *(v.begin() + rng() % v.size()); };
  int made = 0;
  for (int round = 0; round < 3000; ++round) {
    const int16_t format = static_cast<int16_t>(rng() % 2 == 0 ? 2 : static_cast<int>(rng() % 5));
    const size_t buffer = static_cast<size_t>(rng() % 3000);
    const int64_t count = static_cast<int64_t>(rng() % 3100) - 50;
    const double rate = pick({1e3, 1e6, 125e6, 1e9, 4e9, 1e12, 3e12, 0.0, -5.0, 0.01, 7.3e7, 2.5e9});
    const int64_t centre = static_cast<int64_t>(rng() % 2000000001) - 1000000000;
    const double factor = pick({0.0, 0.5, 1.0, 2.0, 10.0, 250.0, -3.0, 1e6});
    const int32_t subStep = static_cast<int32_t>(rng() % 2001) - 1000;
    std::vector<int16_t> samples(buffer);
    for (auto& s : samples) s = static_cast<int16_t>(rng());
    auto r = CDataDSO::Create(&m.horizontal, format, std::move(samples), count, rate, 500.0, centre,
                              CDataDSO::Snapshot{}, factor, subStep);
    if (!r) continue;
    ++made;
    for (int view = 0; view < 4; ++view) {
      m.horizontal.SetTimebaseIndex(static_cast<int>(rng() % 36) - 1);
      m.horizontal.SetPosition(static_cast<int64_t>(rng() % 4000000001) - 2000000000);
      r->UpdateView();
      for (int type : {0, 1}) {
        const int64_t n = r->GetDisplayCount(type);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, CDataDSO::kDisplaySize);
        const int16_t* d = r->GetDisplayData(type);
        int64_t sum = 0;
        for (int64_t i = 0; i < n; ++i) sum += d[i];
        Sink(sum);
      }
    }
  }
  EXPECT_GT(made, 100);
}

// The sample memory of records that are gone, kept for the next records:
// the same memory comes back for a record of its size, however deep; what
// is kept stays within its bound, deep buffers before small ones; a small
// record does not take a deep buffer; a trim lets the larger ones go.
TEST(ModelDataDSO, RecordMemoryIsKeptWithinItsBound) {
  constexpr size_t kDeep = 16000000;
  constexpr size_t kSmall = 1000;
  auto reserved = [](size_t n) {
    std::vector<int16_t> v;
    v.reserve(n);  // untouched: no resident memory
    return v;
  };
  CDataDSO::TrimRecycled(0);
  ASSERT_EQ(CDataDSO::RecycledRoom(), 0u);

  // A deep record's memory comes back for the next record of its depth.
  Model m;
  std::vector<int16_t> samples(2000000, 7);
  const int16_t* memory = samples.data();
  auto r = Make(&m.horizontal, 2, std::move(samples), 1e8);
  ASSERT_NE(r, nullptr);
  r.reset();
  EXPECT_EQ(CDataDSO::RecycledRoom(), 2000000u);
  std::vector<int16_t> again = CDataDSO::RecycledSamples(2000000);
  EXPECT_EQ(again.data(), memory);
  EXPECT_EQ(CDataDSO::RecycledRoom(), 0u);

  // Eight buffers at most.
  for (int i = 0; i < 10; ++i) CDataDSO::RecycleSamples(reserved(kSmall));
  EXPECT_EQ(CDataDSO::RecycledRoom(), 8 * kSmall);
  // Deep ones push small ones out, up to the budget; one more finds no place.
  for (int i = 0; i < 5; ++i) {
    CDataDSO::RecycleSamples(reserved(kDeep));
    EXPECT_LE(CDataDSO::RecycledRoom(), CDataDSO::kRecycledBudget) << i;
  }
  EXPECT_EQ(CDataDSO::RecycledRoom(), 4 * kDeep);
  // Nothing beyond the budget on its own.
  CDataDSO::TrimRecycled(0);
  CDataDSO::RecycleSamples(reserved(CDataDSO::kRecycledBudget + 1));
  EXPECT_EQ(CDataDSO::RecycledRoom(), 0u);

  // A screen record does not take a deep buffer; a record of half the
  // depth does.
  CDataDSO::RecycleSamples(reserved(kDeep));
  EXPECT_EQ(CDataDSO::RecycledSamples(2500).capacity(), 0u);
  EXPECT_GE(CDataDSO::RecycledSamples(kDeep / 2).capacity(), kDeep);

  // A trim lets the larger ones go and keeps the rest.
  CDataDSO::RecycleSamples(reserved(kDeep));
  CDataDSO::RecycleSamples(reserved(kSmall));
  CDataDSO::TrimRecycled(static_cast<int64_t>(CDataDSO::kRecycledSamples));
  EXPECT_EQ(CDataDSO::RecycledRoom(), kSmall);
  CDataDSO::TrimRecycled(0);
}
