/*
 * Sends trace lines to one process-wide sink function that can be swapped atomically. While no
 * sink is set, lines are dropped.
 */
#include "scope/model/core/model_trace.h"

#include <atomic>

namespace {
std::atomic<ModelTraceSink> g_sink{nullptr};
}  // namespace

ModelTraceSink SetModelTraceSink(ModelTraceSink sink) { return g_sink.exchange(sink); }

void ModelTrace(const std::string& line) {
  ModelTraceSink sink = g_sink.load(std::memory_order_acquire);
  if (sink != nullptr) sink(line);
}
