// Linked into every test program. ctest runs a test program once per suite;
// when every test the run selected was skipped (a precondition the machine
// lacks), the program ends with 77, which ctest reports as a skip. A run with
// a failure, or with any test that passed, keeps the test framework's code.
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

class SkipExit : public ::testing::EmptyTestEventListener {
 public:
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
    if (unit.Passed() && unit.successful_test_count() == 0 && unit.skipped_test_count() > 0) {
      std::printf("[  SKIPPED ] every selected test was skipped: exit code 77\n");
      std::fflush(nullptr);
      // The program's own objects (the toolkit's application among them)
      // still live on main's stack: leave without running destructors.
      std::_Exit(77);
    }
  }
};

[[maybe_unused]] const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SkipExit);
  return true;
}();

}  // namespace
