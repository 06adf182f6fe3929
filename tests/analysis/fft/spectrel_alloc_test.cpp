// dsoVXFFT when the heap runs out: every allocation of a call in turn fails,
// and each time the call returns 0 and leaves out untouched; once all of them
// succeed it gives the full result, the same as a call that never failed.
// This program replaces the global operator new, which the library's calls
// reach too.
#include "spectrel/spectrel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>

namespace {

// Allocations still allowed before the next one fails; negative: no limit.
long g_allocations_left = -1;
// Allocations made.
long g_allocations = 0;

void* Allocate(std::size_t size) {
  if (g_allocations_left == 0) throw std::bad_alloc();
  if (g_allocations_left > 0) --g_allocations_left;
  ++g_allocations;
  void* const p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// Out of line, so the compiler does not pair free with operator new itself.
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

std::vector<double> RandomInput(uint32_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-3.0, 3.0);
  std::vector<double> x(n);
  for (double& v : x) v = dist(gen);
  return x;
}

TEST(SpectrelAllocation, EachFailedAllocationLeavesTheOutputUntouched) {
  // Sizes and windows no other call in this program has used, so each pass
  // starts with none of its tables built; the last size's tables are too
  // large to keep, so each of its calls builds them again.
  struct Case {
    uint32_t n;
    uint16_t window;
  };
  for (const Case& c : {Case{2048, 1}, Case{2048, 3}, Case{1000, 0}, Case{7, 5}, Case{2, 4}, Case{(1u << 19) + 1, 2}}) {
    const std::vector<double> x = RandomInput(c.n, c.n);
    const std::size_t bins = c.n / 2;
    int failures = 0;
    bool done = false;
    for (long limit = 0; limit < 100 && !done; ++limit) {
      std::vector<double> out(bins + 1, 42.0);  // one guard slot
      g_allocations_left = limit;
      const int32_t ok = dsoVXFFT(x.data(), c.n, c.window, out.data(), 1);
      g_allocations_left = -1;
      if (ok == 0) {
        ++failures;
        for (std::size_t k = 0; k <= bins; ++k) ASSERT_EQ(out[k], 42.0) << "n=" << c.n << " limit=" << limit;
        continue;
      }
      ASSERT_EQ(ok, 1);
      done = true;
      EXPECT_EQ(out[bins], 42.0);
      out.pop_back();
      // A second call finds whatever the first one kept; same bits.
      std::vector<double> again(bins, -1.0);
      ASSERT_EQ(dsoVXFFT(x.data(), c.n, c.window, again.data(), 1), 1);
      EXPECT_EQ(std::memcmp(out.data(), again.data(), bins * sizeof(double)), 0) << "n=" << c.n;
    }
    EXPECT_TRUE(done) << "n=" << c.n;
    EXPECT_GE(failures, 1) << "n=" << c.n;
  }
}

// What a call of up to 2^16 samples needs (its tables and work array) is
// kept for the next call: a repeated call allocates nothing at all, and a
// call of the scope's size still finds everything after calls of other sizes
// up to 2^16. A larger call's tables are built for that call alone (its
// arrays are mapped pages that never pass through operator new), so a
// repeated large call builds them again.
TEST(SpectrelAllocation, WhatASmallCallNeedsIsKeptAndALargeCallsIsNot) {
  const auto call = [](uint32_t n, uint16_t window) {
    const std::vector<double> x = RandomInput(n, n + window);
    std::vector<double> out(n / 2);
    g_allocations = 0;
    const int32_t ok = dsoVXFFT(x.data(), n, window, out.data(), 0);
    EXPECT_EQ(ok, 1) << "n=" << n;
    return g_allocations;
  };
  // Sizes no call before in this program used.
  EXPECT_GE(call(2048, 2), 1) << "its plan and window are new";
  EXPECT_EQ(call(2048, 2), 0) << "a repeated call finds its tables and its work array";
  EXPECT_GE(call(1u << 16, 4), 1);
  EXPECT_EQ(call(1u << 16, 4), 0) << "2^16 samples are kept too";
  EXPECT_EQ(call(2048, 2), 0) << "the scope's size is still there";
  EXPECT_GE(call(1u << 20, 4), 1);
  EXPECT_GE(call(1u << 20, 4), 1) << "a large call's tables are not kept";
  EXPECT_EQ(call(2048, 2), 0) << "a large call drops nothing a small one keeps";
  EXPECT_EQ(call(1u << 16, 4), 0);
}

}  // namespace
