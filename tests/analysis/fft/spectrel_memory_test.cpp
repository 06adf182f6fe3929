// What a call of dsoVXFFT takes goes back before it returns: after a large
// call the process's resident memory is back at its level before the call
// within a few MB, and stays there through later calls of the scope's size;
// what the library keeps between calls (the tables and work array of sizes
// up to 2^16 samples) stays within a few MB whatever sizes it saw.
//
// The test's own large buffers are mapped pages of their own, unmapped
// before each reading, so that the heap's own habits (glibc keeps some freed
// blocks) cannot hide or fake what the library keeps.
#include "spectrel/spectrel.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SPECTREL_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define SPECTREL_TEST_SANITIZED 1
#endif
#endif

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

#if defined(SPECTREL_TEST_SANITIZED)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr const char* kSanitizedReason =
    "under a sanitizer resident memory says nothing about the library: its allocator holds freed blocks in "
    "quarantine, its shadow memory grows with every page touched and it reserves address space of its own";

// Pages of this process in memory, in bytes (/proc/self/statm, field 2), and
// its address space (field 1).
std::pair<std::size_t, std::size_t> Statm() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return {size * page, resident * page};
}
std::size_t ResidentBytes() { return Statm().second; }

// The most this process ever had in memory (VmHWM), in bytes.
std::size_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      std::size_t kb = 0;
      status >> kb;
      return kb * 1024;
    }
    std::getline(status, key);
  }
  return 0;
}

// Starts the peak afresh from what is in memory now (false where the
// kernel cannot).
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

double MiB(std::size_t bytes) { return static_cast<double>(bytes) / static_cast<double>(kMiB); }
double MiBAbove(std::size_t bytes, std::size_t base) { return bytes >= base ? MiB(bytes - base) : -MiB(base - bytes); }

// Doubles in pages mapped for them alone, unmapped with the object.
class MappedDoubles {
 public:
  explicit MappedDoubles(std::size_t count) : bytes_(count * sizeof(double)) {
    void* const p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) data_ = static_cast<double*>(p);
  }
  ~MappedDoubles() {
    if (data_ != nullptr) munmap(data_, bytes_);
  }
  MappedDoubles(const MappedDoubles&) = delete;
  MappedDoubles& operator=(const MappedDoubles&) = delete;
  double* data() const { return data_; }

 private:
  std::size_t bytes_;
  double* data_ = nullptr;
};

// One call of n samples (a noisy sine) with its input and output mapped for
// it; false when they cannot be mapped or the call fails.
bool CallOnce(uint32_t n, uint16_t window) {
  const MappedDoubles x(n);
  const MappedDoubles out(n / 2);
  if (x.data() == nullptr || out.data() == nullptr) return false;
  for (uint32_t i = 0; i < n; ++i) x.data()[i] = std::sin(0.01 * i) + 0.001 * (i % 7);
  return dsoVXFFT(x.data(), n, window, out.data(), 0) == 1;
}

// The scope's calls: 2048 samples under each window, in volts and in dB.
bool ScopeCalls() {
  std::vector<double> x(2048), out(1024);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.05 * static_cast<double>(i));
  bool ok = true;
  for (uint16_t window = 0; window <= 5; ++window) {
    for (int16_t dB : {int16_t{0}, int16_t{1}}) ok = dsoVXFFT(x.data(), 2048, window, out.data(), dB) == 1 && ok;
  }
  return ok;
}

TEST(SpectrelMemory, ALargeCallGivesBackWhatItTook) {
  if (kSanitized) GTEST_SKIP() << kSanitizedReason;
  ASSERT_TRUE(ScopeCalls());
  const std::size_t settled = ResidentBytes();
  struct Case {
    uint32_t n;
    uint16_t window;
    std::size_t least_taken;  // what the call must have had in memory at its peak
  };
  // 2^22 samples take about 160 MB while they run (work array, plan,
  // window), 2^21 + 3 a little over half of it (the transform covers 2^21,
  // the window all n).
  for (const Case& c : {Case{1u << 22, 1, 100 * kMiB}, Case{(1u << 21) + 3, 3, 50 * kMiB}}) {
    SCOPED_TRACE(c.n);
    const bool peak_reset = ResetPeak();
    const std::size_t before = ResidentBytes();
    ASSERT_TRUE(CallOnce(c.n, c.window));
    const std::size_t after = ResidentBytes();
    const std::size_t peak = PeakResidentBytes();
    std::printf("n %u: resident %.1f MB before, %+.1f MB after the call, peak %+.1f MB\n", c.n, MiB(before),
                MiBAbove(after, before), MiBAbove(peak, before));
    // The call did take its memory (else this test could not fail).
    if (peak_reset) {
      ASSERT_GE(peak, before + c.least_taken);
    }
    EXPECT_LE(after, before + 2 * kMiB) << "kept " << MiBAbove(after, before) << " MB";
    // The scope's calls after it find their tables and take nothing more.
    ASSERT_TRUE(ScopeCalls());
    EXPECT_LE(ResidentBytes(), settled + 2 * kMiB)
        << "after the scope's calls: " << MiBAbove(ResidentBytes(), settled) << " MB above the settled level";
  }
}

// Calls of every size from 2^10 to 2^20 samples under every window keep at
// most the library's bound (1.5 MB of tables per cache and a work array of
// about 1 MB) besides the pages of its code.
TEST(SpectrelMemory, WhatStaysBetweenCallsIsSmallWhateverTheSizes) {
  if (kSanitized) GTEST_SKIP() << kSanitizedReason;
  ASSERT_TRUE(ScopeCalls());
  const std::size_t settled = ResidentBytes();
  for (int s = 10; s <= 20; ++s) {
    for (uint16_t window = 0; window <= 5; ++window) {
      ASSERT_TRUE(CallOnce(1u << s, window)) << "2^" << s;
      ASSERT_TRUE(CallOnce((1u << s) + 1, window)) << "2^" << s << " + 1";
    }
  }
  const std::size_t after = ResidentBytes();
  std::printf("resident %.1f MB with the scope's tables, %+.1f MB after every size to 2^20\n", MiB(settled),
              MiBAbove(after, settled));
  EXPECT_LE(after, settled + 6 * kMiB) << "kept " << MiBAbove(after, settled) << " MB";
}

// A large call whose pages cannot be had fails cleanly: it returns 0, writes
// nothing, and the next call succeeds once there is room again.
TEST(SpectrelMemory, ACallThatGetsNoPagesFailsAndLeavesTheOutputAlone) {
  if (kSanitized) GTEST_SKIP() << kSanitizedReason;
  constexpr uint32_t kN = 1u << 22;
  const MappedDoubles x(kN);
  const MappedDoubles out(kN / 2 + 1);
  ASSERT_NE(x.data(), nullptr);
  ASSERT_NE(out.data(), nullptr);
  for (uint32_t i = 0; i < kN; ++i) x.data()[i] = std::sin(0.01 * i);
  for (uint32_t k = 0; k <= kN / 2; ++k) out.data()[k] = 42.0;
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  // Room for a few more MB of address space: far less than the call needs.
  rlimit tight = saved;
  tight.rlim_cur = Statm().first + 16 * kMiB;
  if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < tight.rlim_cur) tight.rlim_cur = saved.rlim_cur;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  const int32_t refused = dsoVXFFT(x.data(), kN, 1, out.data(), 1);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
  EXPECT_EQ(refused, 0);
  std::size_t changed = 0;
  for (uint32_t k = 0; k <= kN / 2; ++k) changed += out.data()[k] != 42.0 ? 1 : 0;
  EXPECT_EQ(changed, 0u);
  EXPECT_EQ(dsoVXFFT(x.data(), kN, 1, out.data(), 1), 1);
  EXPECT_NE(out.data()[0], 42.0);
  EXPECT_EQ(out.data()[kN / 2], 42.0);  // the guard slot after the bins
}

}  // namespace
