// The export table of libTolvarin.so: every listed function under its plain
// name, and nothing internal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// The 35 names the library must export under their plain names. The first test also checks that
// this array holds exactly 35 entries, so adding or removing a name means changing both.
const char* const kExports[] = {
    "PreMeas",
    "FindPeriod",
    "CalMaxVolt",
    "CalMinVolt",
    "CalVpp",
    "CalTopVolt",
    "CalMidVolt",
    "CalAmplitude",
    "CalRMS",
    "CalMean",
    "CalCMean",
    "CalPreShoot",
    "CalOverShoot",
    "CalPeriod",
    "CalFrequency",
    "CalPPulseWidth",
    "CalNPulseWidth",
    "CalPDutyCycle",
    "CalNDutyCycle",
    "CalRiseTime",
    "CalFallTime",
    "CalBaseVolt",
    "CalAverage",
    "CalCRMS",
    "CalPDelay12",
    "CalNDelay12",
    "CursorTime",
    "CursorFrequency",
    "CursorFFTFrequency",
    "CursorVoltage",
    "CursorTraceVoltage",
    "GetMaxMinData",
    "GetAmpData",
    // Decorated as _GetAutoMotiveMaxMinData@16 in the 32-bit build.
    "GetAutoMotiveMaxMinData",
    "AMCalSecondaryIgnitionPlugLead",
};

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here rather than
    // at a later call. RTLD_LOCAL keeps the library's symbols out of the global scope.
    handle_ = dlopen(TOLVARIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    // An assert in SetUp skips the test body, and dlerror gives the reason the load failed.
    ASSERT_NE(handle_, nullptr) << dlerror();
  }
  void TearDown() override {
    // TearDown runs even when dlopen failed, which leaves handle_ null.
    if (handle_ != nullptr) dlclose(handle_);
  }
  void* handle_ = nullptr;
};

TEST_F(Library, ExportsAllThirtyFiveByPlainName) {
  EXPECT_EQ(sizeof(kExports) / sizeof(kExports[0]), 35u);
  // The streamed name shows which export dlsym could not find.
  for (const char* name : kExports) EXPECT_NE(dlsym(handle_, name), nullptr) << name;
}

TEST_F(Library, HidesItsInternals) {
  // Helpers are checked both by plain name and by C++ mangled name, so neither form may be
  // visible.
  for (const char* name : {"SampleToVolt", "FindCrossing", "MiddleLevel", "_ZN8tolvarin12FindCrossingEPKsji",
                           "_ZN8tolvarin12SampleToVoltEids"}) {
    EXPECT_EQ(dlsym(handle_, name), nullptr) << name;
  }
}

}  // namespace
