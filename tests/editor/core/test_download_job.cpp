/*
 * Exercises DownloadJob, which runs a product's download on a thread of its own and reports
 * through a stage callback, a done callback and the DownloadResult that Join returns. Each test
 * aims a fresh product at a loopback address served by a FakeInstrument, a LoopbackListener or
 * nothing, then checks the result, that the link ends closed and what the instrument received. The
 * cancel tests keep the instrument silent at the identity query or at the first block, so Cancel
 * must break off a waiting step; afterwards the product holds a fresh device and the job can start
 * again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "common/transport/device.h"
#include "editor/core/download_job.h"
#include "editor/core/product.h"
#include "fake/fake_instrument.h"
#include "loopback_listener.h"

namespace {

using brisolt::fake::FakeInstrument;
using quennet::DownloadJob;
using quennet::DownloadResult;

// Points the product's own device at a LAN address and picks position 1 and channel 2, which the
// block header shows as TRACe2 and CHANnel3.
void AimAt(quennet::CProduct& p, const std::string& address) {
  p.Device()->m_connectionType = brisolt::link::kConnectLan;
  p.Device()->SetIPAddress(address);
  p.downloadPosition = 1;
  p.downloadChannel = 2;
}

TEST(EditorDownloadJob, WritesTheBlocksMadeBeforeItStarted) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.32.10"));
  fake.Start();
  quennet::CProduct p;
  AimAt(p, "127.0.32.10");
  const auto expected = p.DownloadBlocks();
  std::vector<int> stages;
  std::atomic<int> done{0};
  DownloadJob job;
  job.Start(
      &p, [&](int stage) { stages.push_back(stage); }, [&] { ++done; });
  // The caller's samples may change once the job runs: the blocks were made.
  const DownloadResult r = job.Join();
  EXPECT_EQ(r, DownloadResult::Done);
  EXPECT_EQ(done.load(), 1);
  // Stage 1, then stage 2; the test without an instrument sees only stage 1.
  EXPECT_EQ(stages, (std::vector<int>{1, 2}));
  EXPECT_FALSE(p.linked) << "closed after the writes";
  // Join has returned, but the fake records on its own thread: wait up to 3 s for the query and
  // both blocks.
  ASSERT_TRUE(fake.WaitForCommands(3, 3000));
  const auto got = fake.Commands();
  EXPECT_EQ(got[1], expected[0]);
  EXPECT_EQ(got[2], expected[1]);
  EXPECT_EQ(got[1].substr(0, 34), "TRACe2:DATA:DAC16 CHANnel3,#508192");
  fake.Stop();
}

TEST(EditorDownloadJob, NoInstrumentIsNotConnected) {
  quennet::CProduct p;
  AimAt(p, "127.0.32.11");
  DownloadJob job;
  std::vector<int> stages;
  job.Start(&p, [&](int stage) { stages.push_back(stage); }, {});
  EXPECT_EQ(job.Join(), DownloadResult::NotConnected);
  EXPECT_EQ(stages, (std::vector<int>{1}));
  EXPECT_FALSE(p.linked);
  EXPECT_FALSE(job.Running());
}

TEST(EditorDownloadJob, AnAddressThatIsNoAddressFindsNothing) {
  quennet::CProduct p;
  // An address with a port and a SOCKET suffix is not dotted IPv4, so discovery finds nothing;
  // empty callbacks are accepted.
  AimAt(p, "127.0.32.12::4000::SOCKET");
  DownloadJob job;
  job.Start(&p, {}, {});
  EXPECT_EQ(job.Join(), DownloadResult::NotConnected);
}

TEST(EditorDownloadJob, DestroyedWhileRunningWaitsForTheThread) {
  quennet::CProduct p;
  AimAt(p, "127.0.32.13");
  {
    DownloadJob job;
    // The job is destroyed while it may still be trying to connect; its destructor must join
    // before p is read.
    job.Start(&p, {}, {});
  }  // joins; the product outlives it
  EXPECT_FALSE(p.linked);
}

// An instrument that takes the connection and never answers: the download
// is cancelled while discovery waits for the identity, and again once the
// link is open and the first block is under way.
TEST(EditorDownloadJob, ACancelEndsAtOnceAndLeavesAUsableDevice) {
  struct Case {
    const char* address;
    bool answer_identity;  // false: silent from the start
    // Lines the fake must have read before Cancel: the identity query alone, or the query and the
    // first block.
    std::size_t lines_before_cancel;
  };
  const Case kCases[] = {{"127.0.32.14", false, 1}, {"127.0.32.15", true, 2}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.address);
    FakeInstrument fake;
    ASSERT_TRUE(fake.ListenTcp(c.address));
    if (c.answer_identity) {
      fake.SetIdentity(brisolt::fake::kEditorIdentity);
      // An empty optional means no reply: the identity is answered but every block meets silence.
      fake.OnPrefix("TRACe", [](const std::string&) { return std::optional<brisolt::fake::FakeReply>(); });
    } else {
      fake.On("*IDN?", [](const std::string&) { return std::optional<brisolt::fake::FakeReply>(); });
    }
    std::mutex m;
    std::condition_variable cv;
    std::size_t lines = 0;
    // Counts each line the fake reads under m and wakes the test, which waits up to 5 s for the
    // threshold.
    fake.SetLineObserver([&](const std::string&) {
      std::lock_guard<std::mutex> lock(m);
      ++lines;
      cv.notify_all();
    });
    fake.Start();
    quennet::CProduct p;
    AimAt(p, c.address);
    brisolt::link::CDevice* before = p.Device();
    std::atomic<int> done{0};
    DownloadJob job;
    job.Start(&p, {}, [&] { ++done; });
    {
      std::unique_lock<std::mutex> lock(m);
      ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(5), [&] { return lines >= c.lines_before_cancel; }));
    }
    // Timed from Cancel to the end of Join, so a step still waiting on the silent instrument must
    // be interrupted to finish within 1 s.
    const auto t0 = std::chrono::steady_clock::now();
    job.Cancel();
    EXPECT_TRUE(job.Cancelled());
    const DownloadResult r = job.Join();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    EXPECT_EQ(r, DownloadResult::Cancelled) << "nothing is reported as downloaded";
    EXPECT_LT(took.count(), 1000) << "the interrupt ends the waiting step";
    EXPECT_EQ(done.load(), 1);
    EXPECT_FALSE(p.linked);
    ASSERT_NE(p.Device(), nullptr);
    EXPECT_NE(p.Device(), before) << "an interrupted device refuses everything: a fresh one takes its place";
    EXPECT_EQ(p.Device()->m_connectionType, brisolt::link::kConnectLan);
    EXPECT_EQ(p.GetDeviceIPAddress(), c.address);
    fake.Stop();
  }
}

TEST(EditorDownloadJob, AfterACancelTheNextDownloadWorks) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.32.16"));
  std::atomic<bool> silent{true};
  fake.On("*IDN?", [&](const std::string&) -> std::optional<brisolt::fake::FakeReply> {
    if (silent.load()) return std::nullopt;
    return brisolt::fake::Line(brisolt::fake::kEditorIdentity);
  });
  fake.Start();
  quennet::CProduct p;
  AimAt(p, "127.0.32.16");
  DownloadJob job;
  job.Start(&p, {}, {});
  // Cancel only once the identity query has arrived and goes unanswered.
  ASSERT_TRUE(fake.WaitForCommands(1, 5000));
  job.Cancel();
  EXPECT_EQ(job.Join(), DownloadResult::Cancelled);
  silent.store(false);
  // With the log emptied, index 1 of the second run is its first block.
  fake.ClearRecord();
  // The same job object starts again, and Start clears the earlier cancel.
  job.Start(&p, {}, {});
  EXPECT_FALSE(job.Cancelled());
  EXPECT_EQ(job.Join(), DownloadResult::Done);
  ASSERT_TRUE(fake.WaitForCommands(3, 3000));
  EXPECT_EQ(fake.Commands()[1], p.DownloadBlocks()[0]);
  fake.Stop();
}

// Every way a download ends closes the link: the instrument's end of the
// connection reads its end (an instrument that takes one client is free
// again), and the device holds no session. The identity wait is short here;
// the program's is 20 s.
TEST(EditorDownloadJob, EveryEndingClosesTheLink) {
  using quennet::testing::LoopbackListener;
  struct Case {
    const char* address;
    LoopbackListener::Behaviour behaviour;
    bool cancel;
    DownloadResult result;
    bool client_close_seen;  // false: the listener cut the connection itself
  };
  // Rows: an identity that never comes, a normal download, a listener that answers and then cuts
  // the connection itself so the download fails, and a cancel during the identity wait.
  const Case kCases[] = {
      {"127.0.202.1", {"", false}, false, DownloadResult::NotConnected, true},  // the identity never comes
      {"127.0.202.2", {brisolt::fake::kEditorIdentity, false}, false, DownloadResult::Done, true},
      {"127.0.202.3", {brisolt::fake::kEditorIdentity, true}, false, DownloadResult::Failed, false},
      {"127.0.202.4", {"", false}, true, DownloadResult::Cancelled, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.address);
    LoopbackListener listener(c.address, c.behaviour);
    ASSERT_TRUE(listener.Ok());
    quennet::CProduct p;
    brisolt::link::TransportVariant v = brisolt::link::TransportVariant::Editor();
    // A 300 ms open timeout keeps the row with no identity reply short.
    v.openTimeoutMs = 300;
    p.SetDevice(std::make_unique<brisolt::link::CDeviceVisaDSO>(v));
    AimAt(p, c.address);
    DownloadJob job;
    job.Start(&p, {}, {});
    if (c.cancel) {
      ASSERT_TRUE(listener.WaitForIdentityQuery(5000));
      job.Cancel();
    }
    EXPECT_EQ(job.Join(), c.result);
    EXPECT_FALSE(p.linked);
    // dynamic_cast gives null for any other device type, which the ASSERT catches before the
    // session is read.
    const auto* device = dynamic_cast<const brisolt::link::CDeviceVisaDSO*>(p.Device());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->session().Instrument(), VI_NULL) << "the device holds no session";
    // The product and its device are still there: only a close ends the
    // connection.
    if (c.client_close_seen) {
      EXPECT_TRUE(listener.WaitForClientClose(3000)) << "the connection stays open";
    }
    if (c.result == DownloadResult::Done) {
      // A completed download must have carried both 8226-byte blocks and at least 6 more bytes.
      EXPECT_GE(listener.Received(), 6u + 2 * 8226u);
    }
  }
}

}  // namespace
