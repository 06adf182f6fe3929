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
// Allocations made, and those of at least g_large_bytes.
long g_allocations = 0;
long g_large_allocations = 0;
std::size_t g_large_bytes = SIZE_MAX;

void* Allocate(std::size_t size) {
  if (g_allocations_left == 0) throw std::bad_alloc();
  if (g_allocations_left > 0) --g_allocations_left;
  ++g_allocations;
  if (size >= g_large_bytes) ++g_large_allocations;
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
  // starts with none of its tables built; the last size's plan is kept in
  // the place for a large table.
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

// The work array of the largest recent call is kept for the next one: a
// repeated call allocates nothing at all, a smaller one between two large
// ones runs in the large one's array, and the large one finds it again. Only
// a work array is as large as two doubles a sample (the plan and the window
// hold about one each).
TEST(SpectrelAllocation, TheLargestWorkArrayIsKeptBetweenCalls) {
  struct Counts {
    long all;
    long work_arrays;
  };
  const auto call = [](uint32_t n, uint16_t window) {
    const std::vector<double> x = RandomInput(n, n + window);
    std::vector<double> out(n / 2);
    g_allocations = 0;
    g_large_allocations = 0;
    g_large_bytes = std::size_t{2} * n * sizeof(double);
    const int32_t ok = dsoVXFFT(x.data(), n, window, out.data(), 0);
    g_large_bytes = SIZE_MAX;
    EXPECT_EQ(ok, 1) << "n=" << n;
    return Counts{g_allocations, g_large_allocations};
  };
  // Larger than any call before it in this program: a fresh work array.
  constexpr uint32_t kLarge = 1u << 20;
  Counts c = call(kLarge, 1);
  EXPECT_EQ(c.work_arrays, 1);
  c = call(kLarge, 1);
  EXPECT_EQ(c.all, 0) << "a repeated call finds its tables and its work array";
  c = call(1u << 16, 3);
  EXPECT_GE(c.all, 1) << "its plan and window are new";
  EXPECT_EQ(c.work_arrays, 0) << "a smaller call runs in the kept array";
  c = call(kLarge, 1);
  EXPECT_EQ(c.all, 0) << "the smaller call left the larger array kept";
  // Twice as large: a fresh array, which then stays in place of the other.
  c = call(2 * kLarge, 1);
  EXPECT_EQ(c.work_arrays, 1);
  c = call(kLarge, 1);
  EXPECT_EQ(c.work_arrays, 0);
  c = call(2 * kLarge, 1);
  EXPECT_EQ(c.work_arrays, 0);
}

}  // namespace
