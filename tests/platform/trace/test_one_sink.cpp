// One sink per process even where a program holds its own copy of the trace
// module beside the device-context layer's shared library (this program
// links the static module first, so it has one): a line the layer sends
// reaches the sink the program set.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi_bits.h"
#include "platform/trace.h"

namespace {

std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
void Collect(std::string_view line) { Lines().emplace_back(line); }

TEST(TraceSink, TheDeviceContextLayerTracesIntoTheProgramsSink) {
  Lines().clear();
  const platform::DebugTraceSink previous = platform::SetDebugTraceSink(&Collect);
  GdiTrace("CGdiObject::DeleteObject: the layer refused to delete");
  platform::SetDebugTraceSink(previous);
  EXPECT_EQ(Lines(), std::vector<std::string>{"CGdiObject::DeleteObject: the layer refused to delete"});
}

}  // namespace
