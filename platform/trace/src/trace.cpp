// The one debug-trace sink.
#include "platform/trace/trace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace plat {
namespace {
// Holds the installed sink. While it is null, lines go to stderr, and only when the environment
// switch is set.
std::atomic<DebugTraceSink> g_sink{nullptr};
}  // namespace

// Returns the previous sink so that a caller can put it back later. Passing null returns to the
// stderr path.
DebugTraceSink SetDebugTraceSink(DebugTraceSink sink) { return g_sink.exchange(sink, std::memory_order_acq_rel); }

bool DebugTraceSwitchOn() { return std::getenv("BRISOLT_DEBUG_TRACE") != nullptr; }

std::string DebugTraceStderrText(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 1);
  for (const char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    // Control bytes other than tab and newline, and also DEL, are written as \xHH, so 0x1B becomes
    // "\x1B". Bytes from 0x80 up pass through unchanged.
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  // A newline is added only when the line lacks one, so an empty line becomes "\n".
  if (out.empty() || out.back() != '\n') out.push_back('\n');
  return out;
}

void DebugTrace(std::string_view line) {
  // A sink receives the raw, unescaped line, and the environment switch is not consulted.
  if (DebugTraceSink sink = g_sink.load(std::memory_order_acquire); sink != nullptr) {
    sink(line);
    return;
  }
  if (!DebugTraceSwitchOn()) return;
  const std::string text = DebugTraceStderrText(line);
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace plat
