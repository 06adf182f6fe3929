// The two worker threads: start, turns, forwards between them, the close
// sequence while the communication thread waits in a sent notification, and
// posts to threads that are not running.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <common/transport/device.h>
#include <scope/engine/device_threads.h>
#include <scope/instrument/protocol.h>
#include <scope/model/core/channel.h>

#include "engine_fixture.h"

using namespace engine_test;
using brisolt::link::CDeviceThreads;
using scope::ScopeMessageId;
using scope::ToUint;

namespace {

// The frame as the workers see it: posts reach the workers, notifications
// are logged, and a sent notification waits until the frame's own thread
// serves it in Pump (as a real frame serves it in its message loop).
class PumpedFrame : public scope::IFrameLink {
 public:
  explicit PumpedFrame(EventLog& log) : log_(log) {}
  std::atomic<CDeviceThreads*> workers{nullptr};

  bool PostToCommThread(plat::Message msg) override {
    CDeviceThreads* w = workers.load();
    return w != nullptr && w->PostToCommThread(std::move(msg));
  }
  bool PostToDataThread(plat::Message msg) override {
    CDeviceThreads* w = workers.load();
    return w != nullptr && w->PostToDataThread(std::move(msg));
  }
  bool PostToFrame(plat::Message msg) override {
    log_.Add(Ev("frame", msg));
    return true;
  }
  void SendToFrame(plat::Message msg) override {
    std::unique_lock<std::mutex> lock(mu_);
    const int ticket = ++issued_;
    log_.Add(Ev("sent-frame", msg));
    cv_.notify_all();
    cv_.wait(lock, [&] { return served_ >= ticket; });
  }
  bool PostToWindow(plat::WindowId w, plat::Message msg) override {
    log_.Add(Ev(("window" + std::to_string(w)).c_str(), msg));
    return true;
  }
  // Serves every sent call waiting now (the frame's thread).
  void Pump() {
    std::lock_guard<std::mutex> lock(mu_);
    if (served_ < issued_) log_.Add("served");
    served_ = issued_;
    cv_.notify_all();
  }
  bool WaitForSend(int timeoutMs = 5000) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return issued_ > served_; });
  }

 private:
  EventLog& log_;
  std::mutex mu_;
  std::condition_variable cv_;
  int issued_ = 0;
  int served_ = 0;
};

class Threads : public ::testing::Test {
 protected:
  void SetUp() override {
    product = ProbeProduct::Make(log, clock);
    scope::SetAppFrameLink(&frame);
    log.Take();
  }
  void TearDown() override {
    if (threads) threads->Stop([this] { frame.Pump(); });
    threads.reset();
    scope::SetAppFrameLink(nullptr);
  }
  CDeviceThreads& Make() {
    threads = std::make_unique<CDeviceThreads>(*product, frame);
    threads->SetInvalidateView([this] { ++redraws; });
    frame.workers = threads.get();
    return *threads;
  }
  void Stop() {
    threads->Stop([this] { frame.Pump(); });
  }
  bool Post(bool comm, ScopeMessageId id, uint64_t w, int64_t l) {
    plat::Message m(ToUint(id), w, l);
    return comm ? frame.PostToCommThread(std::move(m)) : frame.PostToDataThread(std::move(m));
  }
  void Connected(int runState) {
    product->found = 1;
    product->opens = true;
    product->setupRunState = runState;
  }

  EventLog log;
  PumpedFrame frame{log};
  TestClock clock;
  std::atomic<int> redraws{0};
  std::unique_ptr<ProbeProduct> product;
  std::unique_ptr<CDeviceThreads> threads;
};

TEST_F(Threads, ConnectFirstThenOneRequestPerTurnEachPushedInItsTurn) {
  Connected(1);
  ASSERT_TRUE(Make().Start());
  ASSERT_TRUE(Post(true, ScopeMessageId::SetChannelEnable, 0, 0));
  ASSERT_TRUE(Post(true, ScopeMessageId::SetChannelEnable, 1, 0));
  ASSERT_TRUE(log.WaitFor("sent:1126(1,0)"));
  Stop();
  auto events = log.Take();
  const std::vector<std::string> expected = {"close",
                                             "discover",
                                             "open",
                                             "readsetup",
                                             "queue:1126(0,0) run=1",
                                             "sent:1126(0,0)",
                                             "queue:1126(1,0) run=1",
                                             "sent:1126(1,0)"};
  EXPECT_EQ(events, expected);
  EXPECT_GE(product->waveformReads.load(), 2);  // the connect's, then every running turn
  EXPECT_EQ(threads->ExitCode(CDeviceThreads::Worker::Comm), 0u);
  EXPECT_EQ(threads->ExitCode(CDeviceThreads::Worker::Data), 0u);
}

TEST_F(Threads, StoppedInstrumentIsNotFetchedFrom) {
  Connected(0);
  ASSERT_TRUE(Make().Start());
  ASSERT_TRUE(Post(true, ScopeMessageId::SetCoupling, 0, 1));
  ASSERT_TRUE(log.WaitFor("sent:1131(0,1)"));
  Stop();
  EXPECT_EQ(product->waveformReads.load(), 1);  // only the connect's
}

TEST_F(Threads, DataThreadForwardsReachThePushAfterTheModelChange) {
  Connected(1);
  ASSERT_TRUE(Make().Start());
  ASSERT_TRUE(Post(false, ScopeMessageId::SetChannelOffset, 2, -10));
  ASSERT_TRUE(log.WaitFor("sent:1130(2,-10)"));
  EXPECT_EQ(product->GetChannel(2)->GetPosition(), -10);
  Stop();
  EXPECT_GE(redraws.load(), 1);
}

TEST_F(Threads, RedrawOnlyAfterRequestsThatAskForIt) {
  Connected(0);
  ASSERT_TRUE(Make().Start());
  Post(false, ScopeMessageId::RequestExport, 1, 0);
  Post(false, static_cast<ScopeMessageId>(1400), 0, 0);
  Post(false, ScopeMessageId::RedrawView, 0, 0);
  for (int i = 0; i < 5000 && redraws.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Stop();
  EXPECT_EQ(redraws.load(), 1);
  EXPECT_EQ(product->m_nExportState.load(), ExportState::Requested);
}

// The communication thread waits in the not-connected notification; the
// close keeps serving it, so the close ends.
TEST_F(Threads, CloseWhileTheNotificationIsWaitingEnds) {
  product->found = 0;
  ASSERT_TRUE(Make().Start());
  ASSERT_TRUE(frame.WaitForSend());
  Post(true, ScopeMessageId::SetChannelEnable, 0, 0);
  Stop();
  EXPECT_FALSE(threads->Running(CDeviceThreads::Worker::Comm));
  EXPECT_FALSE(threads->Running(CDeviceThreads::Worker::Data));
  EXPECT_EQ(log.Count("sent-frame:1275(0,0)"), 1);
  EXPECT_EQ(log.Count("served"), 1);
  EXPECT_EQ(product->waveformReads.load(), 0);
  for (const auto& e : log.Snapshot()) EXPECT_NE(e.rfind("sent:", 0), 0u) << e;  // nothing pushed
}

TEST_F(Threads, PostsBeforeStartAndAfterStopAreDroppedAndFreed) {
  Connected(0);
  CDeviceThreads& t = Make();
  EXPECT_FALSE(t.PostToCommThread(plat::Message(1289, 0, std::make_unique<Counted>())));
  EXPECT_FALSE(t.PostToDataThread(plat::Message(1270, 0, std::make_unique<Counted>())));
  EXPECT_EQ(Counted::live.load(), 0);
  ASSERT_TRUE(t.Start());
  // Requests still queued at the close are dropped with their payloads.
  for (int i = 0; i < 20; ++i) t.PostToDataThread(plat::Message(1400, 0, std::make_unique<Counted>()));
  Stop();
  EXPECT_FALSE(t.PostToCommThread(plat::Message(1289, 0, std::make_unique<Counted>())));
  EXPECT_FALSE(t.PostToDataThread(plat::Message(1270, 0, std::make_unique<Counted>())));
  EXPECT_EQ(Counted::live.load(), 0);
}

TEST_F(Threads, IdleTurnsSleepFiftyAndTenMilliseconds) {
  Connected(0);
  ASSERT_TRUE(Make().Start());
  for (int i = 0; i < 5000 && (clock.sleeps50.load() < 5 || clock.sleeps10.load() < 5); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Stop();
  EXPECT_GE(clock.sleeps50.load(), 5);
  EXPECT_GE(clock.sleeps10.load(), 5);
  EXPECT_EQ(clock.sleepsOther.load(), 0);
}

class FailingDataStart : public CDeviceThreads {
 public:
  using CDeviceThreads::CDeviceThreads;

 protected:
  bool SignalStarted(Worker w) override { return w == Worker::Data ? false : CDeviceThreads::SignalStarted(w); }
};

TEST_F(Threads, AWorkerWhoseStartSignalFailsIsReportedAndCountsAsNotStarted) {
  Connected(0);
  TraceCapture traces;
  threads = std::make_unique<FailingDataStart>(*product, frame);
  frame.workers = threads.get();
  EXPECT_FALSE(threads->Start());
  EXPECT_TRUE(threads->Running(CDeviceThreads::Worker::Comm));
  EXPECT_FALSE(threads->Running(CDeviceThreads::Worker::Data));
  EXPECT_EQ(threads->ExitCode(CDeviceThreads::Worker::Data), 1u);
  EXPECT_FALSE(threads->PostToDataThread(plat::Message(1309, 0, 0)));
  Stop();
  auto lines = TraceCapture::Take();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ThreadProcDeviceData thread failed to start\n"), lines.end());
}

// A device whose link the test breaks; closing it mends the flag, as closing
// the sessions does.
class BreakableDevice : public brisolt::link::CDevice {
 public:
  int Close() override {
    lost = false;
    return 0;
  }
  bool LinkLost() const override { return lost.load(); }
  std::atomic<bool> lost{false};
};

// A broken link is closed in the turn that finds it; LAN and COM tell the
// user once, a USB unplug shows only in the status bar (as the hot-plug
// disconnect does). Then requests are only dispatched and queued.
TEST_F(Threads, ALostLinkIsClosedAndToldOnceThenOnlyRequestsAreServed) {
  for (int type : {brisolt::link::kConnectLan, brisolt::link::kConnectCom, brisolt::link::kConnectUsb}) {
    SCOPED_TRACE(type);
    product = ProbeProduct::Make(log, clock);
    auto owned = std::make_unique<BreakableDevice>();
    BreakableDevice* device = owned.get();
    device->m_connectionType = type;
    product->SetDevice(std::move(owned));
    Connected(1);
    ASSERT_TRUE(Make().Start());
    for (int i = 0; i < 5000 && product->waveformReads.load() < 3; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(product->waveformReads.load(), 3);
    EXPECT_EQ(product->m_bConnected.load(), 1);  // turns without a broken link keep it
    log.Take();

    device->lost = true;
    const bool told = type != brisolt::link::kConnectUsb;
    if (told) {
      ASSERT_TRUE(frame.WaitForSend());
      frame.Pump();
    }
    ASSERT_TRUE(log.WaitFor("frame:1278(0,0)"));
    const int reads = product->waveformReads.load();
    ASSERT_TRUE(Post(true, ScopeMessageId::SetChannelEnable, 0, 0));
    ASSERT_TRUE(Post(true, ScopeMessageId::SetChannelEnable, 1, 0));
    ASSERT_TRUE(log.WaitFor("queue:1126(1,0) run=0"));
    Stop();
    std::vector<std::string> expected = {"close",  "frame:1278(0,0)",       "sent-frame:1275(0,0)",
                                         "served", "queue:1126(0,0) run=0", "queue:1126(1,0) run=0"};
    if (!told) expected.erase(expected.begin() + 2, expected.begin() + 4);
    EXPECT_EQ(log.Take(), expected);  // nothing pushed
    EXPECT_EQ(product->waveformReads.load(), reads);
    EXPECT_EQ(product->m_bConnected.load(), 0);
    EXPECT_EQ(product->m_nRunState.load(), 0);
    EXPECT_EQ(product->GetCommandQueue().size(), 2u);  // kept for the next connect
    threads.reset();
  }
}

}  // namespace

namespace {

// A product whose every waveform read ends on a bound of the fetch (the
// instrument repeats itself).
class RepeatingProduct : public ProbeProduct {
 public:
  using ProbeProduct::ProbeProduct;
  void ReadWaveform() override {
    ++waveformReads;
    m_nBoundedFetches.fetch_add(1);
  }
};

// After a few reads in a row that hit a bound the link is dropped as a
// broken one is: closed, stopped, the user told once; a reconnect counts
// afresh.
TEST_F(Threads, AnInstrumentThatRepeatsItselfIsDroppedAsALostLink) {
  auto repeating = std::make_unique<RepeatingProduct>(log, clock);
  repeating->Init();
  repeating->m_nSinglePending.store(SingleCapture::None);
  RepeatingProduct* p = repeating.get();
  product = std::move(repeating);
  auto owned = std::make_unique<BreakableDevice>();
  owned->m_connectionType = brisolt::link::kConnectLan;
  product->SetDevice(std::move(owned));
  Connected(1);
  ASSERT_TRUE(Make().Start());
  ASSERT_TRUE(frame.WaitForSend());
  frame.Pump();
  ASSERT_TRUE(log.WaitFor("frame:1278(0,0)"));
  EXPECT_EQ(p->waveformReads.load(), brisolt::link::kBoundedFetchesBeforeLinkLost);  // the connect's and two turns'
  EXPECT_EQ(p->m_nBoundedFetches.load(), 0);
  EXPECT_EQ(p->m_bConnected.load(), 0);
  EXPECT_EQ(p->m_nRunState.load(), 0);
  auto events = log.Take();
  const std::vector<std::string> tail = {"close", "frame:1278(0,0)", "sent-frame:1275(0,0)", "served"};
  ASSERT_GE(events.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(events.end() - 4, events.end()), tail);

  // The reconnect: the count starts from 0, so the link lasts as many reads.
  ASSERT_TRUE(Post(true, ScopeMessageId::ConnectDevice, brisolt::link::kConnectLan, 0));
  ASSERT_TRUE(frame.WaitForSend());
  frame.Pump();
  ASSERT_TRUE(log.WaitFor("frame:1278(0,0)"));
  EXPECT_EQ(p->waveformReads.load(), 2 * brisolt::link::kBoundedFetchesBeforeLinkLost);
  Stop();
}

// On the real clock a post ends an idle worker's wait at once; the wait's
// bound still paces the turns without requests. (Sleeping instead, each
// request would wait half the bound on average: 20 requests about 500 ms
// on the communication thread, 40 about 200 ms on the data thread.)
TEST_F(Threads, APostWakesAnIdleWorkerOnTheRealClock) {
  product = ProbeProduct::Make(log, brisolt::link::DefaultLinkClock());
  log.Take();
  Connected(0);
  threads = std::make_unique<CDeviceThreads>(*product, frame);
  threads->SetInvalidateView([this] { ++redraws; });
  frame.workers = threads.get();
  ASSERT_TRUE(threads->Start());
  ASSERT_TRUE(log.WaitFor("readsetup"));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // idle now

  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(Post(true, ScopeMessageId::SetChannelEnable, 0, i % 2));
    ASSERT_TRUE(log.WaitFor("queue:1126(0," + std::to_string(i % 2) + ") run=0"));
    log.Take();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));

  start = std::chrono::steady_clock::now();
  for (int i = 1; i <= 40; ++i) {
    ASSERT_TRUE(Post(false, ScopeMessageId::RedrawView, 0, 0));
    for (int k = 0; k < 100000 && redraws.load() < i; ++k) std::this_thread::sleep_for(std::chrono::microseconds(20));
    ASSERT_EQ(redraws.load(), i);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));

  // Running without requests: a read per turn of about 50 ms, not more.
  product->m_nRunState.store(1);
  const int reads = product->waveformReads.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const int turns = product->waveformReads.load() - reads;
  EXPECT_GE(turns, 2);
  EXPECT_LE(turns, 300 / 50 + 2);
  Stop();
}

}  // namespace
