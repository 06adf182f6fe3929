// One sink per process even where a program holds its own copy of the trace
// module beside the device-context layer's shared library (this program
// links the static module first, so it has one): a line the layer sends
// reaches the sink the program set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi_bits.h"
#include "platform/trace/trace.h"
#include "testsupport/trace_capture.h"

namespace {

TEST(TraceSink, TheDeviceContextLayerTracesIntoTheProgramsSink) {
  const testsupport::TraceCapture trace;
  GdiTrace("CGdiObject::DeleteObject: the layer refused to delete");
  EXPECT_EQ(trace.Lines(), std::vector<std::string>{"CGdiObject::DeleteObject: the layer refused to delete"});
}

}  // namespace
