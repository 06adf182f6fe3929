#include "spectrel/spectrel.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t kWindows[] = {0, 1, 2, 3, 4, 5};

std::vector<double> RandomInput(uint32_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-3.0, 3.0);
  std::vector<double> x(n);
  for (double& v : x) v = dist(gen);
  return x;
}

std::vector<double> Spectrum(const std::vector<double>& x, uint16_t window, int16_t dB) {
  std::vector<double> out(x.size() / 2, -12345.0);
  EXPECT_EQ(dsoVXFFT(x.data(), static_cast<uint32_t>(x.size()), window, out.data(), dB), 1);
  return out;
}

// The transform length the library uses: the largest power of two <= n.
uint32_t TransformLength(uint32_t n) {
  uint32_t l = 1;
  while (l * 2 <= n) l *= 2;
  return l;
}

// Independent reference: the window from its textbook formula and a direct
// DFT over the first L samples, all in long double, normalised by half the
// sum of all n coefficients.
std::vector<long double> ReferenceSpectrum(const std::vector<double>& x, uint16_t window) {
  const uint32_t n = static_cast<uint32_t>(x.size());
  const long double pi = 3.14159265358979323846264338327950288L;
  const long double a = 2.0L * pi / (n - 1);
  std::vector<long double> w(n);
  for (uint32_t i = 0; i < n; ++i) {
    const long double t = a * i;
    switch (window) {
      case 1:
        w[i] = 0.5L - 0.5L * cosl(t);
        break;
      case 2:
        w[i] = 0.54L - 0.46L * cosl(t);
        break;
      case 3:
        w[i] = 0.42L - 0.5L * cosl(t) + 0.08L * cosl(2 * t);
        break;
      case 4:
        w[i] = i < n / 2 ? 2.0L * i / (n - 1) : 2.0L - 2.0L * i / (n - 1);
        break;
      case 5:
        w[i] = (1 - 1.93L * cosl(t) + 1.29L * cosl(2 * t) - 0.388L * cosl(3 * t) + 0.0322L * cosl(4 * t)) / 2;
        break;
      default:
        w[i] = 1.0L;
        break;
    }
  }
  long double g = 0;
  for (long double v : w) g += v;
  g /= 2;
  const uint32_t l = TransformLength(n);
  std::vector<long double> c(l), s(l);
  for (uint32_t j = 0; j < l; ++j) {
    c[j] = cosl(2.0L * pi * j / l);
    s[j] = sinl(2.0L * pi * j / l);
  }
  std::vector<long double> out(n / 2);
  for (uint32_t k = 0; k < n / 2; ++k) {
    long double re = 0, im = 0;
    for (uint32_t i = 0; i < l; ++i) {
      const uint32_t j = static_cast<uint32_t>((static_cast<uint64_t>(k) * i) % l);
      const long double v = x[i] * w[i];
      re += v * c[j];
      im -= v * s[j];
    }
    out[k] = sqrtl(re * re + im * im) / g;
  }
  return out;
}

// The algorithm written out step by step as one plain loop nest (complex
// pairs, flag array, butterflies in k-then-i order), in double. The library
// must give exactly these bits.
std::vector<double> LiteralSpectrum(const std::vector<double>& x, uint16_t window, int16_t dB) {
  const uint32_t n = static_cast<uint32_t>(x.size());
  int s = static_cast<int>(std::log(static_cast<double>(n)) / std::log(2.0) + 0.001);
  while ((1u << s) > n) --s;
  const uint32_t l = 1u << s;
  std::vector<double> w(n);
  const double a = 8.0 * std::atan(1.0) / (n - 1);
  for (uint32_t i = 0; i < n; ++i) {
    const double di = i;
    switch (window) {
      case 1:
        w[i] = 0.5 - 0.5 * std::cos(a * di);
        break;
      case 2:
        w[i] = 0.54 - 0.46 * std::cos(a * di);
        break;
      case 3:
        w[i] = 0.42 - 0.5 * std::cos(a * di) + 0.08 * std::cos(2 * a * di);
        break;
      case 4:
        w[i] = i < n / 2 ? 2 * di / (n - 1) : 2 - 2 * di / (n - 1);
        break;
      case 5:
        w[i] = (1 - 1.93 * std::cos(a * di) + 1.29 * std::cos(2 * a * di) - 0.388 * std::cos(3 * a * di) +
                0.0322 * std::cos(4 * a * di)) /
               2;
        break;
      default:
        w[i] = 1.0;
        break;
    }
  }
  std::vector<std::pair<double, double>> e(n);
  for (uint32_t i = 0; i < n; ++i) e[i] = {x[i] * w[i], 0.0};
  std::vector<std::pair<double, double>> tw(l / 2);
  if (!tw.empty()) tw[0] = {1.0, 0.0};
  const double theta = 4 * std::atan(1.0) / (l / 2);
  const double c = std::cos(theta), d = -std::sin(theta);
  if (l / 2 > 1) tw[1] = {c, d};
  for (uint32_t k = 2; k < l / 2; ++k) {
    const auto p = tw[k - 1];
    tw[k] = {p.first * c - p.second * d, p.second * c + p.first * d};
  }
  uint32_t span = l, stride = 1;
  for (int st = 0; st < s; ++st) {
    const uint32_t half = span / 2;
    for (uint32_t k = 0; k < half; ++k) {
      const auto t = tw[k * stride];
      for (uint32_t i = k; i < l; i += span) {
        const auto p = e[i], q = e[i + half];
        e[i] = {p.first + q.first, p.second + q.second};
        const double dr = p.first - q.first, di = p.second - q.second;
        e[i + half] = {dr * t.first - di * t.second, di * t.first + dr * t.second};
      }
    }
    stride *= 2;
    span = half;
  }
  std::vector<unsigned char> flag(l, 0);
  for (uint32_t i = 0; i + 1 < l; ++i) {
    if (flag[i]) continue;
    uint32_t r = 0;
    for (int b = 0; b < s; ++b) r |= ((i >> b) & 1u) << (s - 1 - b);
    flag[r] = 1;
    std::swap(e[i], e[r]);
  }
  double g = 0;
  for (double v : w) g += v;
  g /= 2;
  std::vector<double> out(n / 2);
  for (uint32_t k = 0; k < n / 2; ++k) {
    // A zero window sum (n = 2 under a window zero at both ends) gives 0.
    // Squares as pow(v, 2.0) forms them, exactly v * v.
    out[k] = g != 0 ? std::sqrt(e[k].first * e[k].first + e[k].second * e[k].second) / g : 0.0;
  }
  if (dB == 1) {
    for (uint32_t k = 0; k < n / 2; ++k) {
      if (out[k] != 0)
        out[k] = 20 * std::log(out[k]) / std::log(10.0);
      else if (k > 0)
        out[k] = out[k - 1];
    }
  }
  return out;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Powers of two and not; 2047 is just below a power of two (its transform
// covers 1024 samples, never more than the input).
const uint32_t kSizes[] = {2, 3, 4, 8, 12, 64, 100, 1000, 1024, 2047, 2048, 3000};

TEST(Spectrel, MatchesDirectDftForEveryWindowAndSize) {
  for (uint32_t n : kSizes) {
    const std::vector<double> x = RandomInput(n, n);
    for (uint16_t window : kWindows) {
      // Both coefficients are exactly zero there (its own test below).
      if (n == 2 && (window == 1 || window == 4)) continue;
      const std::vector<double> out = Spectrum(x, window, 0);
      const std::vector<long double> ref = ReferenceSpectrum(x, window);
      long double peak = 0;
      for (long double v : ref) peak = std::max(peak, v);
      // Rounding in an FFT is relative to the spectrum's size, not per bin.
      const long double tolerance = 1e-9L * peak;
      for (uint32_t k = 0; k < n / 2; ++k) {
        ASSERT_LE(fabsl(out[k] - ref[k]), tolerance) << "n=" << n << " window=" << window << " bin=" << k;
      }
    }
  }
}

// Every transform length from 2 to 131072, so each way through the stages
// runs, including the lengths whose later stages run block by block
// (4096 and up), and sizes on either side of a power of two: one more
// than a power of two still needs only the even entries for its bins, two
// more needs an odd one too; above 8192 the bins come from a pass of their
// own.
const uint32_t kExactSizes[] = {2u,    3u,    4u,    5u,    6u,     7u,     8u,     9u,     16u,    17u,    18u,
                                32u,   64u,   128u,  256u,  1000u,  1024u,  2047u,  2048u,  2049u,  2050u,  4096u,
                                8191u, 8192u, 8193u, 8194u, 16384u, 32768u, 40000u, 65536u, 65537u, 65538u, 131072u};

TEST(Spectrel, BitExactWithTheStepByStepAlgorithm) {
  for (uint32_t n : kExactSizes) {
    const std::vector<double> x = RandomInput(n, 7 * n);
    for (uint16_t window : {0, 1, 2, 3, 4, 5, 7}) {
      for (int16_t dB : {int16_t{0}, int16_t{1}}) {
        EXPECT_TRUE(SameBits(Spectrum(x, window, dB), LiteralSpectrum(x, window, dB)))
            << "n=" << n << " window=" << window << " dB=" << dB;
      }
    }
  }
}

// Input and output at every alignment a caller may hand over (the wide
// loops load and store several entries at once), with and without a window.
TEST(Spectrel, BitExactAtOddAlignments) {
  struct Case {
    uint32_t n;
    uint16_t window;
  };
  const Case cases[] = {{16, 0}, {2048, 1}, {2049, 3}, {8192, 0}, {65536, 5}, {131072, 2}};
  for (const Case& c : cases) {
    const std::vector<double> x = RandomInput(c.n, c.n + 3);
    const std::vector<double> expected = LiteralSpectrum(x, c.window, 0);
    for (std::size_t shift : {1u, 2u, 3u}) {
      std::vector<double> in(c.n + shift), out(c.n / 2 + shift, -1.0);
      std::copy(x.begin(), x.end(), in.begin() + static_cast<std::ptrdiff_t>(shift));
      ASSERT_EQ(dsoVXFFT(in.data() + shift, c.n, c.window, out.data() + shift, 0), 1);
      const std::vector<double> got(out.begin() + static_cast<std::ptrdiff_t>(shift), out.end());
      EXPECT_TRUE(SameBits(got, expected)) << "n=" << c.n << " window=" << c.window << " shift=" << shift;
    }
  }
}

// The tables behind a call may be built for it, found from an earlier call,
// or dropped and built again after other sizes pushed them out; sizes too
// large to keep are built for the call alone. None of it changes a bit.
TEST(Spectrel, SameBitsWhateverTheTablesBehindTheCall) {
  const uint32_t churn[] = {6u, 10u, 24u, 50u, 96u, 200u, 500u, 700u, 1500u, 3000u, 5000u, 6000u, 9000u, 12000u};
  struct Case {
    uint32_t n;
    uint16_t window;
  };
  for (const Case& c : {Case{2048, 0}, Case{2048, 1}, Case{2048, 5}, Case{1023, 4}, Case{(1u << 19) + 3, 1}}) {
    const uint32_t n = c.n;
    const uint16_t window = c.window;
    const std::vector<double> x = RandomInput(n, n + 11);
    {
      const std::vector<double> expected = LiteralSpectrum(x, window, 0);
      ASSERT_TRUE(SameBits(Spectrum(x, window, 0), expected)) << "n=" << n << " window=" << window;
      ASSERT_TRUE(SameBits(Spectrum(x, window, 0), expected)) << "again, n=" << n << " window=" << window;
      for (uint32_t m : churn) {
        for (uint16_t w : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}, uint16_t{5}}) {
          ASSERT_EQ(Spectrum(RandomInput(m, m), w, 0).size(), m / 2);
        }
      }
      ASSERT_TRUE(SameBits(Spectrum(x, window, 0), expected)) << "after others, n=" << n << " window=" << window;
    }
  }
}

// Large transforms, whose tables and work arrays are built for the call
// alone, between smaller ones that find theirs kept (a small call may run
// in the work array a larger kept one left): the same bits either way.
TEST(Spectrel, SameBitsAcrossLargeSizesTakingTurns) {
  struct Case {
    uint32_t n;
    uint16_t window;
  };
  const Case cases[] = {{(1u << 19) + 5, 3}, {1u << 20, 3}, {(1u << 19) + 5, 1}, {4096, 2}, {2048, 0}};
  for (const Case& c : cases) {
    const std::vector<double> x = RandomInput(c.n, c.n + c.window);
    EXPECT_TRUE(SameBits(Spectrum(x, c.window, 0), LiteralSpectrum(x, c.window, 0)))
        << "n=" << c.n << " window=" << c.window;
  }
}

// Calls from several threads at once, each with its own mix of sizes (more
// than the tables kept, so they are dropped and rebuilt while others use
// them) and windows, give exactly the single-threaded results.
TEST(Spectrel, ConcurrentCallsGiveTheSingleThreadedResults) {
  struct Case {
    std::vector<double> x;
    uint16_t window;
    int16_t dB;
    std::vector<double> expected;
  };
  std::vector<Case> cases;
  unsigned seed = 1;
  for (uint32_t n : {2u, 3u, 8u, 16u, 40u, 100u, 200u, 300u, 600u, 1024u, 2047u, 2048u, 3000u, 4096u, 5000u, 8192u,
                     10000u, 16384u}) {
    for (uint16_t window : {uint16_t{0}, uint16_t{1}, uint16_t{3}, uint16_t{4}, uint16_t{5}, uint16_t{2}}) {
      Case c{RandomInput(n, seed++), window, static_cast<int16_t>(seed % 2), {}};
      c.expected = Spectrum(c.x, c.window, c.dB);
      cases.push_back(std::move(c));
    }
  }
  constexpr int kThreads = 6;
  constexpr int kRounds = 3;
  constexpr std::size_t kSteps[kThreads] = {1, 5, 7, 11, 13, 17};
  for (std::size_t step : kSteps) ASSERT_EQ(std::gcd(step, cases.size()), 1u);
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread walks every case from its own start, with its own step.
      const std::size_t count = cases.size();
      const std::size_t step = kSteps[t];
      for (int round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < count; ++i) {
          const Case& c = cases[(t * 7 + i * step) % count];
          std::vector<double> out(c.x.size() / 2, -1.0);
          const int32_t ok = dsoVXFFT(c.x.data(), static_cast<uint32_t>(c.x.size()), c.window, out.data(), c.dB);
          if (ok != 1 || !SameBits(out, c.expected)) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

TEST(Spectrel, SineOnExactBinGivesItsAmplitude) {
  const uint32_t n = 2048;
  const double amplitude = 1.75;
  const uint32_t bin = 100;
  std::vector<double> x(n);
  for (uint32_t i = 0; i < n; ++i) x[i] = amplitude * std::sin(2.0 * M_PI * bin * i / n + 0.3);
  const std::vector<double> out = Spectrum(x, 0, 0);
  ASSERT_EQ(out.size(), 1024u);
  EXPECT_NEAR(out[bin], amplitude, 1e-12);
  for (uint32_t k = 0; k < out.size(); ++k) {
    if (k != bin) {
      EXPECT_LT(out[k], 1e-12) << k;
    }
  }
}

TEST(Spectrel, ConstantInputPutsTwiceItsSizeInTheDcBin) {
  const std::vector<double> x(2048, -0.75);
  const std::vector<double> lin = Spectrum(x, 0, 0);
  EXPECT_EQ(lin[0], 1.5);
  for (uint32_t k = 1; k < lin.size(); ++k) ASSERT_EQ(lin[k], 0.0) << k;
  // In dB every zero bin copies the one before it.
  const std::vector<double> db = Spectrum(x, 0, 1);
  EXPECT_DOUBLE_EQ(db[0], 20.0 * std::log10(1.5));
  for (uint32_t k = 1; k < db.size(); ++k) ASSERT_EQ(db[k], db[0]) << k;
}

TEST(Spectrel, ZeroInputInDecibelsStaysZero) {
  const std::vector<double> x(2048, 0.0);
  for (uint16_t window : kWindows) {
    for (double v : Spectrum(x, window, 1)) ASSERT_EQ(v, 0.0) << window;
  }
}

TEST(Spectrel, OtherWindowAndUnitCodes) {
  const std::vector<double> x = RandomInput(2048, 3);
  const std::vector<double> rect = Spectrum(x, 0, 0);
  for (uint16_t window : {uint16_t{6}, uint16_t{9}, uint16_t{0xFFFF}}) {
    EXPECT_TRUE(SameBits(Spectrum(x, window, 0), rect)) << window;
  }
  for (int16_t dB : {int16_t{0}, int16_t{2}, int16_t{-1}}) EXPECT_TRUE(SameBits(Spectrum(x, 1, dB), Spectrum(x, 1, 0)));
  const std::vector<double> db = Spectrum(x, 1, 1);
  const std::vector<double> lin = Spectrum(x, 1, 0);
  for (std::size_t k = 0; k < db.size(); ++k) ASSERT_NEAR(db[k], 20.0 * std::log10(lin[k]), 1e-9) << k;
}

// Two samples under a window that is zero at both ends: no 0/0.
TEST(Spectrel, ZeroWindowSumGivesZeroSpectrum) {
  const std::vector<double> x = {1.0, -2.0};
  for (uint16_t window : {uint16_t{1}, uint16_t{4}}) {
    const std::vector<double> out = Spectrum(x, window, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], 0.0) << window;
  }
}

TEST(Spectrel, RefusesWhatItCannotTransform) {
  const double x[4] = {1, 2, 3, 4};
  double out[4] = {7, 7, 7, 7};
  EXPECT_EQ(dsoVXFFT(x, 0, 0, out, 0), 0);
  EXPECT_EQ(dsoVXFFT(x, 1, 1, out, 1), 0);
  EXPECT_EQ(dsoVXFFT(nullptr, 4, 0, out, 0), 0);
  EXPECT_EQ(dsoVXFFT(x, 4, 0, nullptr, 0), 0);
  for (double v : out) EXPECT_EQ(v, 7.0);
}

TEST(Spectrel, NonFiniteInputStaysInsideTheArrays) {
  std::vector<double> x = RandomInput(64, 5);
  x[10] = std::numeric_limits<double>::quiet_NaN();
  x[20] = std::numeric_limits<double>::infinity();
  std::vector<double> out(33, 99.0);  // one guard slot past n/2
  EXPECT_EQ(dsoVXFFT(x.data(), 64, 5, out.data(), 1), 1);
  EXPECT_TRUE(std::isnan(out[0]));
  EXPECT_EQ(out[32], 99.0);
}

// Callers bind the export by its plain, undecorated name.
TEST(Spectrel, ExportedUnderItsPlainName) {
  void* const symbol = dlsym(RTLD_DEFAULT, "dsoVXFFT");
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(symbol, reinterpret_cast<void*>(&dsoVXFFT));
}

}  // namespace
