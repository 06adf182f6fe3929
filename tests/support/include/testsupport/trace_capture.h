// Collects the lines of the one debug-trace sink while it lives, and puts
// the previous sink back at the end. Header only: a test that uses it links
// platform_trace.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/trace/trace.h"

namespace testsupport {

class TraceCapture {
 public:
  TraceCapture() : previous_(plat::SetDebugTraceSink(&Collect)) { Lines().clear(); }
  ~TraceCapture() { plat::SetDebugTraceSink(previous_); }
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // The lines received, each as the caller gave it.
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  static std::string Text() {
    std::string all;
    for (const std::string& line : Lines()) all += line;
    return all;
  }

 private:
  static void Collect(std::string_view line) { Lines().emplace_back(line); }

  plat::DebugTraceSink previous_;
};

}  // namespace testsupport
