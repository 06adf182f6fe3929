// The time-domain trace's pixels, case by case, against the pixels the
// plain per-sample drawing gave: each case's bitmap is reduced to a hash
// taken from that drawing. Any change to how a trace is drawn must keep
// every one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "dravelin/dravelin.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_bits.h"

namespace {

// Every case draws on a 320x200 bitmap and the hashes cover all of its pixels, so changing this
// size changes every expected value.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

enum class Wave { NoisySquare, Sine, Steep, Flat, Ramp, BigSine };

// What is done to the DC before the trace: nothing, a clip rectangle, or a
// moved viewport origin.
enum class Setup { Plain, Clipped, Offset };

std::vector<int16_t> Samples(Wave wave, size_t n) {
  std::vector<int16_t> s(n);
  uint32_t seed = 12345;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double t = static_cast<double>(i);
    int v = 0;
    switch (wave) {
      case Wave::NoisySquare:
        v = ((i / 500) % 2 ? 60 : -60) + static_cast<int>(seed >> 27) - 16;
        break;
      case Wave::Sine:
        v = static_cast<int>(std::lround(90.0 * std::sin(t / 37.0)));
        break;
      case Wave::Steep:
        v = (i % 2) ? 120 : -120;
        break;
      case Wave::Flat:
        v = 7;
        break;
      case Wave::Ramp:
        v = static_cast<int>(i % 300) - 150;
        break;
      case Wave::BigSine:
        v = static_cast<int>(std::lround(30000.0 * std::sin(t / 11.0)));
        break;
    }
    s[i] = static_cast<int16_t>(v);
  }
  return s;
}

// The fields from style to gap are passed to VXDrawWaveInYT in this order after the colour. rop2
// and setup prepare the context, and expected is the hash of the finished bitmap.
struct TraceCase {
  const char* name;
  Wave wave;
  uint32_t count;
  RECT rect;
  int16_t style;
  uint32_t window;
  uint32_t index;
  uint16_t zero;
  double time;
  double volts;
  int16_t type;
  int32_t gap;
  int rop2;
  uint64_t expected;
  Setup setup = Setup::Plain;
};

// FNV-1a over the bitmap's pixels.
uint64_t Hash(HDC hdc) {
  // A bitmap whose pixels can't be read hashes to 0.
  GdiPixels px{};
  if (!GdiGetDCPixels(hdc, &px)) return 0;
  // The hash starts from the 64-bit FNV offset basis and multiplies by the 64-bit FNV prime,
  // feeding each pixel's four bytes lowest first, in row-major order.
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < px.height; ++y) {
    for (int x = 0; x < px.width; ++x) {
      // Row and width are widened to size_t before they are multiplied.
      const uint32_t v = px.bits[static_cast<size_t>(y) * static_cast<size_t>(px.width) + static_cast<size_t>(x)];
      for (int b = 0; b < 32; b += 8) {
        h ^= (v >> b) & 0xFFu;
        h *= 1099511628211ull;
      }
    }
  }
  return h;
}

// kGrid lies inside the bitmap, at x 10..309 and y 5..194.
constexpr RECT kGrid{10, 5, 309, 194};

// Each row's expected hash fixes the exact pixels for those arguments. Most rows vary from a base
// of style 0, window equal to the count, index at half the count, zero 128, time and volts 1.0,
// type 0 and R2_COPYPEN. Examples are type 1 with gap 3000, type 2, index 1400 with window 1000 on
// 1500 samples, window 4000 on 1500 samples, rectangles reaching past the bitmap, every raster mix
// mode, and clipped or offset contexts.
const TraceCase kCases[] = {
    {"min/max view, 64000 samples", Wave::NoisySquare, 64000, kGrid, 0, 64000, 32000, 128, 1.0, 1.0, 0, 0, R2_COPYPEN,
     0x387b544a3049a644ull},
    {"min/max view, fractional volts", Wave::Sine, 20000, kGrid, 0, 20000, 10000, 100, 1.0, 0.37, 0, 0, R2_COPYPEN,
     0x84b73b4b717f3159ull},
    {"min/max view, negative volts", Wave::Sine, 5000, kGrid, 0, 5000, 2500, 140, 1.0, -0.8, 0, 0, R2_COPYPEN,
     0x9198c83a37cc02aeull},
    {"interpolated, fewer samples than columns", Wave::Sine, 120, kGrid, 0, 120, 60, 128, 1.0, 1.0, 0, 0, R2_COPYPEN,
     0x2bb56aaf7ab9a475ull},
    {"steep", Wave::Steep, 3000, kGrid, 0, 3000, 1500, 128, 1.0, 1.0, 0, 0, R2_COPYPEN, 0x38b8c370f3a34cb6ull},
    {"steep, interpolated", Wave::Steep, 40, kGrid, 0, 40, 20, 128, 1.0, 1.0, 0, 0, R2_COPYPEN, 0xaa2bbac7df71e028ull},
    {"flat", Wave::Flat, 3000, kGrid, 0, 3000, 1500, 128, 1.0, 1.0, 0, 0, R2_COPYPEN, 0x363ce9abd858bcd2ull},
    {"clipped by the bitmap", Wave::Sine, 4000, RECT{-60, -40, 400, 260}, 0, 4000, 2000, 128, 1.0, 0.5, 0, 0,
     R2_COPYPEN, 0x5a868642a84b32ffull},
    {"levels past both limits", Wave::BigSine, 8000, kGrid, 0, 8000, 4000, 128, 1.0, 1.0, 0, 0, R2_COPYPEN,
     0xe9e17e35bb62addull},
    {"dotted, dense", Wave::Sine, 6000, kGrid, 1, 6000, 3000, 128, 1.0, 1.0, 0, 0, R2_COPYPEN, 0x8d6ed34ead134bcaull},
    {"dotted, sparse", Wave::Ramp, 200, kGrid, 1, 200, 100, 128, 1.0, 1.0, 0, 0, R2_COPYPEN, 0x8d2bae254bc49full},
    {"window wider than the data", Wave::Ramp, 1500, kGrid, 0, 4000, 300, 128, 1.0, 1.0, 0, 0, R2_COPYPEN,
     0xe37cf4167bc8516eull},
    {"window past the end", Wave::Ramp, 1500, kGrid, 0, 1000, 1400, 128, 1.0, 1.0, 0, 0, R2_COPYPEN,
     0x790b2cd5d6d8e0a8ull},
    {"time scale", Wave::NoisySquare, 30000, kGrid, 0, 10000, 15000, 128, 2.5, 1.0, 0, 0, R2_COPYPEN,
     0xd3cd5db1da1147c3ull},
    {"gap, dense", Wave::Sine, 9000, kGrid, 0, 9000, 4500, 128, 1.0, 1.0, 1, 3000, R2_COPYPEN, 0x19a5e70f814e812dull},
    {"gap, dotted", Wave::Sine, 9000, kGrid, 1, 9000, 4500, 128, 1.0, 1.0, 1, 3000, R2_COPYPEN, 0xe2ce6c296f6c2c83ull},
    {"roll, filling", Wave::Sine, 6000, kGrid, 0, 5000, 2000, 128, 1.0, 1.0, 2, 0, R2_COPYPEN, 0xcf227d5d437cdc53ull},
    {"roll, full", Wave::Sine, 6000, kGrid, 0, 5000, 5500, 128, 1.0, 1.0, 2, 0, R2_COPYPEN, 0xe34d3fd2a61fbe84ull},
    {"xor", Wave::NoisySquare, 20000, kGrid, 0, 20000, 10000, 128, 1.0, 1.0, 0, 0, R2_XORPEN, 0x2b999c1edf217440ull},
    {"not", Wave::Sine, 20000, kGrid, 0, 20000, 10000, 128, 1.0, 1.0, 0, 0, R2_NOT, 0x1901cda6523cda42ull},
    {"merge", Wave::Sine, 300, kGrid, 0, 300, 150, 128, 1.0, 1.0, 0, 0, R2_MERGEPEN, 0xc4ea0de4786f4baull},
    {"mask", Wave::Steep, 2000, kGrid, 0, 2000, 1000, 128, 1.0, 1.0, 0, 0, R2_MASKPEN, 0x206476adc39afe02ull},
    {"not copy, dotted", Wave::Sine, 2000, kGrid, 1, 2000, 1000, 128, 1.0, 1.0, 0, 0, R2_NOTCOPYPEN,
     0x93f4eaca5b832efcull},
    {"black", Wave::Ramp, 3000, kGrid, 0, 3000, 1500, 128, 1.0, 1.0, 0, 0, R2_BLACK, 0xda02e7591a008c97ull},
    {"white", Wave::Ramp, 3000, kGrid, 0, 3000, 1500, 128, 1.0, 1.0, 0, 0, R2_WHITE, 0x5786a0bd16b234beull},
    {"nop", Wave::Ramp, 3000, kGrid, 0, 3000, 1500, 128, 1.0, 1.0, 0, 0, R2_NOP, 0x7f6f13e01848aa03ull},
    {"merge not pen", Wave::NoisySquare, 12000, kGrid, 0, 12000, 6000, 128, 1.0, 1.0, 0, 0, R2_MERGENOTPEN,
     0xcf9cc5c896522b79ull},
    {"mask pen not", Wave::NoisySquare, 12000, kGrid, 0, 12000, 6000, 128, 1.0, 1.0, 0, 0, R2_MASKPENNOT,
     0x14f1ba7000b64f00ull},
    {"not xor", Wave::Sine, 700, kGrid, 0, 700, 350, 128, 1.0, 1.0, 0, 0, R2_NOTXORPEN, 0x4c18a5a55d2d02dull},
    {"min/max view, odd rectangle", Wave::NoisySquare, 50000, RECT{37, 3, 150, 90}, 0, 50000, 25000, 128, 1.0, 1.0, 0,
     0, R2_COPYPEN, 0x528de53d1c83466cull},
    {"min/max view, many samples per column and level", Wave::BigSine, 200000, kGrid, 0, 200000, 100000, 128, 1.0,
     150.0, 0, 0, R2_COPYPEN, 0x1380e8122e45d882ull},
    {"min/max view, levels sharing rows", Wave::Sine, 30000, RECT{10, 60, 309, 100}, 0, 30000, 15000, 128, 1.0, 0.5, 0,
     0, R2_COPYPEN, 0x2ccac9bf89e7970cull},
    {"min/max view, alternating every sample", Wave::Steep, 64000, RECT{10, 5, 200, 194}, 0, 64000, 32000, 100, 1.0,
     2.0, 0, 0, R2_COPYPEN, 0x95d191178931ee99ull},
    {"min/max view, past the bitmap's right edge", Wave::Sine, 40000, RECT{200, 5, 700, 194}, 0, 40000, 20000, 128, 1.0,
     1.0, 0, 0, R2_COPYPEN, 0x93f8261f8cb6a411ull},
    {"min/max view, whole bitmap", Wave::NoisySquare, 64000, RECT{0, 0, 319, 199}, 0, 64000, 32000, 128, 1.0, 1.0, 0, 0,
     R2_COPYPEN, 0x351f4b1568660d57ull},
    {"min/max view, odd time scale", Wave::NoisySquare, 30000, kGrid, 0, 7000, 12000, 128, 3.3, 1.0, 0, 0, R2_COPYPEN,
     0x14312cf19e9fe6caull},
    {"min/max view, zero at the bottom", Wave::NoisySquare, 64000, kGrid, 0, 64000, 32000, 0, 1.0, 1.0, 0, 0,
     R2_COPYPEN, 0xc36009733ca69d7dull},
    {"min/max view, one or two samples a column", Wave::Ramp, 305, kGrid, 0, 305, 152, 128, 1.0, 1.0, 0, 0, R2_COPYPEN,
     0xaa4f68b990f73de4ull},
    {"roll, filling, dense", Wave::Sine, 60000, kGrid, 0, 50000, 20000, 128, 1.0, 1.0, 2, 0, R2_COPYPEN,
     0x5e59dba421ec269ull},
    {"min/max view, inside a clip rectangle", Wave::NoisySquare, 64000, kGrid, 0, 64000, 32000, 128, 1.0, 1.0, 0, 0,
     R2_COPYPEN, 0xfab586ba1e7120e9ull, Setup::Clipped},
    {"min/max view, moved viewport origin", Wave::Sine, 20000, kGrid, 0, 20000, 10000, 128, 1.0, 1.0, 0, 0, R2_COPYPEN,
     0x4aeaf765d39a325dull, Setup::Offset},
    {"min/max view, xor inside a clip rectangle", Wave::Sine, 20000, kGrid, 0, 20000, 10000, 128, 1.0, 1.0, 0, 0,
     R2_XORPEN, 0xb43c15186103211full, Setup::Clipped},
};

TEST(TracePixels, EveryCaseDrawsThePixelsOfThePlainDrawing) {
  for (const TraceCase& c : kCases) {
    // Each case gets a fresh context, so no clip, origin or mix mode carries over between cases.
    HDC hdc = GdiCreateMemoryDC(kWidth, kHeight);
    ASSERT_NE(hdc, nullptr);
    GdiPixels px{};
    // The background is written through px.bits straight into the context's bitmap: red is (x * 7)
    // & 0xFF, green (y * 5) & 0xFF and blue (x + y) & 0xFF. Pixel (10, 5) therefore starts as R
    // 70, G 25, B 15, and a mix mode that reads the destination changes it visibly.
    ASSERT_TRUE(GdiGetDCPixels(hdc, &px));
    // A background of many colours, so that every mix mode shows.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        px.bits[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] =
            0xFF000000u | static_cast<uint32_t>((x * 7) & 0xFF) << 16 | static_cast<uint32_t>((y * 5) & 0xFF) << 8 |
            static_cast<uint32_t>((x + y) & 0xFF);
    // The mix mode, the clip rectangle (50, 40)-(250, 150) and the viewport origin (13, -7) are
    // set on the context before drawing, so the trace must honour whatever the caller set.
    SetROP2(hdc, c.rop2);
    if (c.setup == Setup::Clipped) IntersectClipRect(hdc, 50, 40, 250, 150);
    if (c.setup == Setup::Offset) SetViewportOrgEx(hdc, 13, -7, nullptr);
    const std::vector<int16_t> s = Samples(c.wave, c.count);
    VXDrawWaveInYT(hdc, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom, RGB(255, 200, 0), c.style, s.data(),
                   c.count, c.window, c.index, c.zero, c.time, c.volts, c.type, c.gap);
    const uint64_t h = Hash(hdc);
    // The actual hash is printed in hex beside the case name.
    EXPECT_EQ(h, c.expected) << c.name << ": hash 0x" << std::hex << h;
    DeleteDC(hdc);
  }
}

// Samples and divisor both negated give every sample the same level, while
// the trace takes another way to its points for a negative divisor: the two
// drawings must agree pixel for pixel, over many rectangles, lengths, time
// scales and placements.
TEST(TracePixels, NegatedSamplesAndDivisorDrawTheSameTrace) {
  // next(n) steps a linear congruential generator seeded with 777 and takes the bits above the
  // lowest eight modulo n, so the 60 rounds are the same on every run.
  uint32_t seed = 777;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  // Divisors from 1e-7 to 150 give levels per sample from tiny to huge.
  const double volts[] = {1.0, 0.37, 3.0, 150.0, 0.01, 1e-7};
  for (int round = 0; round < 60; ++round) {
    // Lengths run 500..90499, amplitudes 1..32767 and periods 2..3001.
    const auto count = static_cast<uint32_t>(500 + next(90000));
    std::vector<int16_t> s(count), neg(count);
    const int amplitude = static_cast<int>(1 + next(32767));
    const int period = static_cast<int>(2 + next(3000));
    for (uint32_t i = 0; i < count; ++i) {
      const int v = static_cast<int>(std::lround(amplitude * std::sin(static_cast<double>(i) / period))) +
                    static_cast<int>(next(9)) - 4;
      // Clamping to ±32767 keeps the negation in range, since -(-32768) would not fit in int16_t.
      s[i] = static_cast<int16_t>(std::clamp(v, -32767, 32767));
      neg[i] = static_cast<int16_t>(-s[i]);
    }
    const auto left = static_cast<int32_t>(next(120));
    // Left runs 0..119, top 0..59, width 1..400 and bottom 60..259, so rectangles can pass the
    // 320x200 bitmap's right and bottom edges.
    const RECT rect{left, static_cast<LONG>(next(60)), left + static_cast<LONG>(1 + next(400)),
                    static_cast<LONG>(60 + next(200))};
    // Window runs from 1 to one and a half times the count, index up to 99 past the end, zero
    // 0..255, time 0.5..2.499 and type 0..2. Gap is drawn from the count only when type is 1.
    const auto window = static_cast<uint32_t>(1 + next(count + count / 2));
    const auto index = static_cast<uint32_t>(next(count + 100));
    const auto zero = static_cast<uint16_t>(next(256));
    const double time = 0.5 + static_cast<double>(next(2000)) / 1000.0;
    const double v = volts[next(6)];
    const auto type = static_cast<int16_t>(next(3));
    const auto gap = static_cast<int32_t>(type == 1 ? next(count) : 0);
    // Each failure reports the round's arguments, since the hashes alone don't show which input
    // differed.
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << count << " samples, window " << window << ", index "
                                    << index << ", rect " << rect.left << "," << rect.top << "," << rect.right << ","
                                    << rect.bottom << ", volts " << v << ", type " << type);
    // Round k = 0 draws s with v and k = 1 draws neg with -v, both in style 0 on fresh contexts;
    // only the two hashes are compared.
    uint64_t hashes[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      HDC hdc = GdiCreateMemoryDC(kWidth, kHeight);
      ASSERT_NE(hdc, nullptr);
      VXDrawWaveInYT(hdc, rect.left, rect.top, rect.right, rect.bottom, RGB(0, 90, 255), 0, (k == 0 ? s : neg).data(),
                     count, window, index, zero, time, k == 0 ? v : -v, type, gap);
      hashes[k] = Hash(hdc);
      DeleteDC(hdc);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
  }
}

}  // namespace
