// The library under test runs its loops for wider vector units alone; a
// machine without them cannot run it.
#include <gtest/gtest.h>

namespace {

class WideUnitsPresent : public ::testing::Environment {
 public:
  void SetUp() override {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "this processor has no AVX2 units";
  }
};

const ::testing::Environment* const kWideUnits = ::testing::AddGlobalTestEnvironment(new WideUnitsPresent);

}  // namespace
