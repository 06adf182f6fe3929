// PreMeas (five-slot cascade) and FindPeriod (middle level with hysteresis).
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "fixtures.h"
#include "tolvarin/tolvarin.h"

using tolvarin_test::Levels;
using tolvarin_test::MakeLevels;
using tolvarin_test::Samples;
using tolvarin_test::SquareWave500;

namespace {

using tolvarin_test::PrintTo;

using Slots = std::array<int16_t, 5>;

struct PreMeasCase {
  std::string name;
  std::vector<int16_t> samples;
  Slots max;
  Slots min;
};

constexpr int16_t L = -32767;  // start value of every maximum slot
constexpr int16_t H = 32767;   // start value of every minimum slot

std::vector<int16_t> Repeat(int16_t v, size_t n) { return std::vector<int16_t>(n, v); }

class PreMeasTable : public ::testing::TestWithParam<PreMeasCase> {};

TEST_P(PreMeasTable, FillsTheCascade) {
  const PreMeasCase& c = GetParam();
  const Samples s(c.samples);
  Slots mx{1, 1, 1, 1, 1};
  Slots mn{1, 1, 1, 1, 1};
  PreMeas(mx.data(), mn.data(), s.data(), s.size());
  EXPECT_EQ(mx, c.max);
  EXPECT_EQ(mn, c.min);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreMeasTable,
    ::testing::Values(
        // The start values stay (symmetric, not -32768).
        PreMeasCase{"Empty", {}, {L, L, L, L, L}, {H, H, H, H, H}},
        // 5..1 fill maximum slots 0..4; 0 goes to minimum slot 0 and -1
        // then replaces it there.
        PreMeasCase{"FallingRamp", {5, 4, 3, 2, 1, 0, -1}, {5, 4, 3, 2, 1}, {-1, H, H, H, H}},
        // Each sample beats maximum slot 0, so nothing reaches the others.
        PreMeasCase{"RisingRamp", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, L, L, L, L}, {H, H, H, H, H}},
        // An equal sample does not beat a filled slot: five fill the maximum
        // slots, the next five the minimum slots.
        PreMeasCase{"TenEqual", Repeat(7, 10), {7, 7, 7, 7, 7}, {7, 7, 7, 7, 7}},
        PreMeasCase{"SevenEqual", Repeat(-3, 7), {-3, -3, -3, -3, -3}, {-3, -3, H, H, H}},
        // 7 does not beat slot 0 (10) but beats slot 1 (5): only slot 1 takes it.
        PreMeasCase{"FirstBeatenSlotOnly", {10, 5, 7}, {10, 7, L, L, L}, {H, H, H, H, H}},
        // 50 then fills the maximum slots at 100..104 and replaces the -50s.
        PreMeasCase{"SquareWave", SquareWave500(), {50, 50, 50, 50, 50}, {-50, -50, -50, -50, -50}},
        // The 16-bit extremes: -32768 beats the minimum start value.
        PreMeasCase{"Extremes", {32767, -32768}, {32767, L, L, L, L}, {-32768, H, H, H, H}}),
    [](const auto& i) { return i.param.name; });

// The plain cascade, sample by sample, as a reference for the fast path that
// skips samples beating no slot.
void ReferenceCascade(const std::vector<int16_t>& s, Slots& mx, Slots& mn) {
  mx.fill(L);
  mn.fill(H);
  for (int16_t v : s) {
    bool placed = false;
    for (auto& slot : mx) {
      if (v > slot) {
        slot = v;
        placed = true;
        break;
      }
    }
    if (placed) continue;
    for (auto& slot : mn) {
      if (v < slot) {
        slot = v;
        break;
      }
    }
  }
}

TEST(PreMeas, MatchesThePlainCascadeOnNoisySignals) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 200; ++trial) {
    const int amplitude = 1 + trial * 3;
    std::uniform_int_distribution<int> noise(-amplitude, amplitude);
    std::vector<int16_t> v(1 + static_cast<size_t>(rng() % 3000));
    for (size_t i = 0; i < v.size(); ++i) {
      // A drifting sine-like ramp plus noise: new extremes keep arriving.
      const int drift = static_cast<int>((i * static_cast<size_t>(trial + 1)) % 200) - 100;
      v[i] = static_cast<int16_t>(drift + noise(rng));
    }
    Slots want_max;
    Slots want_min;
    ReferenceCascade(v, want_max, want_min);
    const Samples s(v);
    Slots mx;
    Slots mn;
    PreMeas(mx.data(), mn.data(), s.data(), s.size());
    ASSERT_EQ(mx, want_max) << "trial " << trial;
    ASSERT_EQ(mn, want_min) << "trial " << trial;
  }
}

struct PeriodCase {
  std::string name;
  std::vector<int16_t> samples;
  Levels levels;
  std::array<uint32_t, 3> idx;
};

std::vector<int16_t> WithAt(std::vector<int16_t> s, std::initializer_list<std::pair<size_t, int16_t>> at) {
  for (auto [i, v] : at) s[i] = v;
  return s;
}

// Middle level 0 (top 50, base -50).
using tolvarin_test::kMid0;

std::vector<int16_t> Low(size_t n) { return Repeat(-50, n); }

class FindPeriodTable : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(FindPeriodTable, FindsOneFullPeriod) {
  const PeriodCase& c = GetParam();
  const Samples s(c.samples);
  std::array<uint32_t, 3> idx{7, 7, 7};
  FindPeriod(idx.data(), c.levels.max, c.levels.min, s.data(), s.size());
  EXPECT_EQ(idx, c.idx);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindPeriodTable,
    ::testing::Values(
        // Only odd indexes are examined: the edges at 100, 200, 300 are seen
        // at 101, 201, 301.
        PeriodCase{"SquareWave", SquareWave500(), kMid0, {101, 201, 301}},
        // Edges on odd indexes are seen where they are.
        PeriodCase{"OddEdges", WithAt(Low(20), {{3, 50}, {4, 50}, {5, -50}, {9, 50}}), kMid0, {3, 5, 9}},
        // Within 6 counts of the middle level (both ends) nothing changes.
        // Swings to -6 from high, or to +6 from low, never leave the state.
        PeriodCase{
            "InsideBandFromHigh", WithAt(Repeat(50, 20), {{3, -6}, {7, -6}, {11, -6}, {15, -6}}), kMid0, {0, 0, 0}},
        PeriodCase{"InsideBandFromLow", WithAt(Low(20), {{3, 6}, {7, 6}, {11, 6}, {15, 6}}), kMid0, {0, 0, 0}},
        // 7 is just outside the band, -7 too.
        PeriodCase{"BandEdge", WithAt(Repeat(-7, 20), {{3, 7}, {7, 7}}), kMid0, {3, 5, 7}},
        // A band sample between two edges keeps the state: the rise at 3 is
        // not seen again at 5.
        PeriodCase{"BandKeepsState", WithAt(Low(20), {{3, 50}, {5, 0}, {7, -50}, {9, 0}, {11, 50}}), kMid0, {3, 7, 11}},
        // One rise and one fall without a second rise: all three back to 0.
        PeriodCase{"NoSecondRise", WithAt(Low(20), {{3, 50}, {4, 50}}), kMid0, {0, 0, 0}},
        // A one-sample spike on an even index is never examined.
        PeriodCase{"EvenSpike", WithAt(Low(100), {{40, 50}, {60, 50}, {80, 50}}), kMid0, {0, 0, 0}},
        // Sample 0 sets the starting state (strictly above the middle level):
        // starting high, the first change is a fall, which phase 0 ignores.
        PeriodCase{"StartsHigh", WithAt(Repeat(50, 20), {{3, -50}, {5, 50}, {7, -50}, {9, 50}}), kMid0, {5, 7, 9}},
        // Middle level (3 + -6) / 2 truncates to -1, not -2: 5 lies in the
        // band (5 - 6 > -1 is false), so the first edges are at 7, 9, 11.
        PeriodCase{"MiddleTruncatesTowardsZero",
                   WithAt(Repeat(-20, 14), {{3, 5}, {7, 20}, {11, 20}}),
                   MakeLevels(3, 3, -6, -6),
                   {7, 9, 11}},
        PeriodCase{"Empty", {}, kMid0, {0, 0, 0}}, PeriodCase{"OneSample", {50}, kMid0, {0, 0, 0}}),
    [](const auto& i) { return i.param.name; });

TEST(FindPeriod, UsesTheLevelsThatPreMeasLeft) {
  const Samples s(SquareWave500());
  int16_t mx[5];
  int16_t mn[5];
  PreMeas(mx, mn, s.data(), s.size());
  uint32_t idx[3];
  FindPeriod(idx, mx, mn, s.data(), s.size());
  EXPECT_EQ(idx[0], 101u);
  EXPECT_EQ(idx[1], 201u);
  EXPECT_EQ(idx[2], 301u);
}

}  // namespace
