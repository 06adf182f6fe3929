// Shared pieces of the link-engine tests: an ordered log of what the model
// queued and posted, a product that records its link operations, a frame
// that serves sent calls only when pumped, a fast clock and a counted payload.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <common/transport/device.h>
#include <common/transport/link_clock.h>
#include <platform/thread/message.h>
#include <platform/trace/trace.h>
#include <scope/engine/device_threads.h>
#include <scope/instrument/product_klx300.h>
#include <scope/messages/frame_link.h>

namespace engine_test {

// One ordered log shared by the product's queue and the frame link.
class EventLog {
 public:
  void Add(std::string e) {
    std::lock_guard<std::mutex> lock(mu_);
    events_.push_back(std::move(e));
    cv_.notify_all();
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<std::string> out;
    out.swap(events_);
    return out;
  }
  std::vector<std::string> Snapshot() const {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }
  bool WaitFor(const std::string& e, int timeoutMs = 5000) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
      for (const auto& x : events_)
        if (x == e) return true;
      return false;
    });
  }
  int Count(const std::string& e) const {
    std::lock_guard<std::mutex> lock(mu_);
    int n = 0;
    for (const auto& x : events_) n += x == e;
    return n;
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> events_;
};

inline std::string Ev(const char* where, const plat::Message& m) {
  return std::string(where) + ":" + std::to_string(m.id) + "(" + std::to_string(m.wParam) + "," +
         std::to_string(m.lParam) + ")";
}

// A payload that counts its live instances (posts that are dropped must free it).
struct Counted : plat::MessagePayload {
  static inline std::atomic<int> live{0};
  Counted() { ++live; }
  ~Counted() override { --live; }
};

// The instrument product with its link operations recorded and scripted:
// discovery finds `found` instruments, the open succeeds when `opens`.
class ProbeProduct : public CProductKLX300 {
 public:
  explicit ProbeProduct(EventLog& log, brisolt::link::LinkClock& clock = brisolt::link::DefaultLinkClock())
      : CProductKLX300(clock), log_(log) {}
  // Made as the product's creator makes it: the product on `clock`, the
  // scope's transport (on the real clock, as these tests always had it).
  static std::unique_ptr<ProbeProduct> Make(EventLog& log,
                                            brisolt::link::LinkClock& clock = brisolt::link::DefaultLinkClock()) {
    auto p = std::make_unique<ProbeProduct>(log, clock);
    p->SetDevice(std::make_unique<brisolt::link::CDeviceVisaDSO>());
    p->Init();
    p->m_nSinglePending.store(SingleCapture::None);
    p->Layout(RECT{0, 0, 540, 440});
    return p;
  }

  int DiscoverDevices() override {
    log_.Add("discover");
    return found.load();
  }
  int OpenDevice() override {
    log_.Add("open");
    return opens.load() ? 1 : 0;
  }
  void CloseDevice() override {
    log_.Add("close");
    CProduct::CloseDevice();
  }
  void ReadSetupAll() override {
    log_.Add("readsetup");
    if (setupRunState.load() >= 0) m_nRunState.store(static_cast<int16_t>(setupRunState.load()));
  }
  bool SetupReplyCame() const override { return setupCame.load(); }
  void ReadWaveform() override { ++waveformReads; }
  // Records what the push would send, in order, and empties the queue.
  void SendQueuedSettings() override {
    auto& q = GetCommandQueue();
    while (!q.empty()) {
      log_.Add(Ev("sent", q.front()));
      q.pop_front();
    }
  }
  void QueueCommand(plat::Message message) override {
    log_.Add(Ev("queue", message) + " run=" + std::to_string(m_nRunState.load()));
    CProduct::QueueCommand(std::move(message));
  }

  std::atomic<int> found{0};
  std::atomic<bool> opens{false};
  std::atomic<int> setupRunState{-1};  // -1: the readback leaves the run state
  std::atomic<bool> setupCame{true};   // false: the readback got no setup reply
  std::atomic<int> waveformReads{0};

 private:
  EventLog& log_;
};

// A frame link that logs every post in the shared log.
class LoggingFrame : public scope::IFrameLink {
 public:
  explicit LoggingFrame(EventLog& log) : log_(log) {}
  bool PostToCommThread(plat::Message msg) override { return Log("comm", std::move(msg)); }
  bool PostToDataThread(plat::Message msg) override { return Log("data", std::move(msg)); }
  bool PostToFrame(plat::Message msg) override { return Log("frame", std::move(msg)); }
  void SendToFrame(plat::Message msg) override { Log("sent-frame", std::move(msg)); }
  bool PostToWindow(plat::WindowId w, plat::Message msg) override {
    return Log(("window" + std::to_string(w)).c_str(), std::move(msg));
  }
  // The payloads of the posts, in order (for forwarded blocks).
  std::vector<plat::Message> TakeMessages() {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<plat::Message> out;
    out.swap(messages_);
    return out;
  }

 private:
  bool Log(const char* where, plat::Message msg) {
    log_.Add(Ev(where, msg));
    std::lock_guard<std::mutex> lock(mu_);
    messages_.push_back(std::move(msg));
    return true;
  }
  EventLog& log_;
  std::mutex mu_;
  std::vector<plat::Message> messages_;
};

// A logging frame whose posts to the workers go to their threads (set
// `workers` once they exist); its notifications are logged.
class WorkerFrame : public LoggingFrame {
 public:
  using LoggingFrame::LoggingFrame;
  std::atomic<brisolt::link::CDeviceThreads*> workers{nullptr};
  bool PostToCommThread(plat::Message m) override {
    brisolt::link::CDeviceThreads* w = workers.load();
    return w && w->PostToCommThread(std::move(m));
  }
  bool PostToDataThread(plat::Message m) override {
    brisolt::link::CDeviceThreads* w = workers.load();
    return w && w->PostToDataThread(std::move(m));
  }
};

// Pauses advance a private time and are counted by length; each also
// yields a little real time so idle loops do not spin.
class TestClock : public brisolt::link::LinkClock {
 public:
  void SleepMs(int ms) override {
    now_ += static_cast<uint64_t>(ms < 0 ? 0 : ms);
    if (ms == 50)
      ++sleeps50;
    else if (ms == 10)
      ++sleeps10;
    else
      ++sleepsOther;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  uint64_t NowMs() override { return now_.load(); }
  std::atomic<int> sleeps50{0}, sleeps10{0}, sleepsOther{0};

 private:
  std::atomic<uint64_t> now_{0};
};

// Captures the debug trace lines (process-wide sink) from any thread.
class TraceCapture {
 public:
  TraceCapture() {
    prev_ = plat::SetDebugTraceSink(&Sink);
    std::lock_guard<std::mutex> lock(Mu());
    Lines().clear();
  }
  ~TraceCapture() { plat::SetDebugTraceSink(prev_); }
  static std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(Mu());
    std::vector<std::string> out;
    out.swap(Lines());
    return out;
  }

 private:
  static std::mutex& Mu() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> v;
    return v;
  }
  static void Sink(std::string_view line) {
    std::lock_guard<std::mutex> lock(Mu());
    Lines().emplace_back(line);
  }
  plat::DebugTraceSink prev_;
};

// Waits up to `ms` for `done`, which the worker threads make true.
template <class F>
bool WaitUntil(F done, int ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace engine_test
