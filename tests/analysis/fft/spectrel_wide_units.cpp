// The library under test runs its loops for wider vector units alone
// (SPECTREL_UNITS_NEEDED names them); a machine without them cannot run it.
#include <gtest/gtest.h>

namespace {

class WideUnitsPresent : public ::testing::Environment {
 public:
  void SetUp() override {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports(SPECTREL_UNITS_NEEDED)) {
      GTEST_SKIP() << "this processor lacks the vector units the library under test needs (" SPECTREL_UNITS_NEEDED ")";
    }
  }
};

const ::testing::Environment* const kWideUnits = ::testing::AddGlobalTestEnvironment(new WideUnitsPresent);

}  // namespace
