/*
 * Exercises the message queue, the event and the worker thread that owns a queue. A global live
 * counter kept by a payload type shows whether payloads are freed when taken, refused, left in a
 * closed or destroyed queue, or left behind when a worker ends. Queue tests check order, 64-bit
 * parameters, typed payload access, and per-poster order under concurrent posting. Event tests
 * check auto and manual reset and a wake from another thread. Worker tests check that posts
 * succeed only while the worker runs, that it starts once, and that Join returns the thread
 * function's result.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/thread/event.h"
#include "platform/thread/worker_thread.h"

using namespace std::chrono_literals;

namespace {

// Counts how many payloads are alive, to prove none leaks or is freed twice.
std::atomic<int> g_live{0};
// Each construction adds one to g_live and each destruction takes one away, so a non-zero count
// after a test means a payload was not freed.
struct Counted : plat::MessagePayload {
  Counted() { ++g_live; }
  ~Counted() override { --g_live; }
};

// Each call adds one live payload, owned by the message it returns.
plat::Message CountedMessage(std::uint32_t id) { return plat::Message(id, 0, std::make_unique<Counted>()); }

TEST(MessageQueue, KeepsOrderAndTakesOneAtATime) {
  plat::MessageQueue q;
  // lParam carries -i so a swap of the two fields, or a loss of sign, would show.
  for (std::uint32_t i = 0; i < 5; ++i) ASSERT_TRUE(q.Post(plat::Message(1000 + i, i, -static_cast<int>(i))));
  plat::Message m;
  for (std::uint32_t i = 0; i < 5; ++i) {
    ASSERT_TRUE(q.TryTake(&m));
    EXPECT_EQ(m.id, 1000 + i);
    EXPECT_EQ(m.wParam, i);
    EXPECT_EQ(m.lParam, -static_cast<int>(i));
  }
  EXPECT_FALSE(q.TryTake(&m));
}

TEST(MessageQueue, CarriesFullWidthParameters) {
  plat::MessageQueue q;
  // The extremes show that wParam holds a full unsigned 64-bit value and lParam a signed one.
  q.Post(plat::Message(1, UINT64_MAX, INT64_MIN));
  plat::Message m;
  ASSERT_TRUE(q.TryTake(&m));
  EXPECT_EQ(m.wParam, UINT64_MAX);
  EXPECT_EQ(m.lParam, INT64_MIN);
}

TEST(MessageQueue, ClosedQueueRefusesAndFreesPayloads) {
  {
    plat::MessageQueue q;
    q.Post(CountedMessage(1));
    q.Post(CountedMessage(2));
    EXPECT_EQ(g_live, 2);
    q.Close();
    EXPECT_EQ(g_live, 0) << "queued payloads are freed when the queue closes";
    EXPECT_FALSE(q.Post(CountedMessage(3)));
    EXPECT_EQ(g_live, 0) << "a refused post frees its payload";
    // The result is ignored on purpose; the check after the block shows this refused payload was
    // freed too.
    q.Post(CountedMessage(4));
  }
  EXPECT_EQ(g_live, 0);
  {
    plat::MessageQueue q;
    q.Post(CountedMessage(5));
  }
  EXPECT_EQ(g_live, 0) << "destroying a queue frees what it still holds";
}

TEST(MessageQueue, TypedPayloadAccess) {
  // PayloadAs gives a pointer only when the stored type matches; a different type or a message
  // without a payload gives null.
  plat::Message m(7, 0, plat::MakePayload<std::int64_t>(123456789012345));
  ASSERT_NE(m.PayloadAs<std::int64_t>(), nullptr);
  EXPECT_EQ(*m.PayloadAs<std::int64_t>(), 123456789012345);
  EXPECT_EQ(m.PayloadAs<double>(), nullptr) << "a payload of another type is not reinterpreted";
  plat::Message none(8, 0, 0);
  EXPECT_EQ(none.PayloadAs<std::int64_t>(), nullptr);
}

// Poster p sends id p with wParam 0, 1, 2, and so on. The reader accepts any interleaving between
// posters but requires each poster's wParam to rise strictly. The one-second Take fails the test
// on a stall.
TEST(MessageQueue, ManyPostersKeepEachPostersOrder) {
  plat::MessageQueue q;
  constexpr int kPosters = 4, kEach = 2000;
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p)
    posters.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i)
        q.Post(plat::Message(static_cast<std::uint32_t>(p), static_cast<std::uint64_t>(i), 0));
    });
  // Starting at -1 lets each poster's first message, wParam 0, pass the check.
  std::vector<std::int64_t> last(kPosters, -1);
  int got = 0;
  plat::Message m;
  while (got < kPosters * kEach) {
    if (!q.Take(&m, 1000ms)) FAIL() << "messages lost";
    ASSERT_GT(static_cast<std::int64_t>(m.wParam), last[m.id]);
    last[m.id] = static_cast<std::int64_t>(m.wParam);
    ++got;
  }
  for (auto& t : posters) t.join();
}

TEST(Event, AutoResetIsConsumedByATest) {
  plat::Event e(plat::Event::Reset::Auto);
  EXPECT_FALSE(e.Test());
  e.Set();
  EXPECT_TRUE(e.Test());
  EXPECT_FALSE(e.Test()) << "the test consumed the signal";
}

TEST(Event, ManualResetStaysSignalled) {
  plat::Event e(plat::Event::Reset::Manual);
  e.Set();
  EXPECT_TRUE(e.Test());
  EXPECT_TRUE(e.Test());
  e.ResetEvent();
  EXPECT_FALSE(e.Test());
}

TEST(Event, WakesAWaiterOnAnotherThread) {
  // The Set on the other thread may run before Wait starts, so the signal must be kept until a
  // wait takes it.
  plat::Event e;
  std::thread t([&] { e.Set(); });
  EXPECT_TRUE(e.Wait(5000ms));
  t.join();
}

// The worker blocks on go until message 2 is posted, so it finds exactly one message. After Join,
// Running is false and posts are refused and freed.
TEST(WorkerThread, PostsBeforeStartAndAfterEndAreDroppedAndFreed) {
  plat::WorkerThread w;
  EXPECT_FALSE(w.Post(CountedMessage(1)));
  EXPECT_EQ(g_live, 0);

  plat::Event go;
  std::atomic<int> handled{0};
  ASSERT_TRUE(w.Start([&](plat::WorkerThread& self) -> unsigned {
    go.WaitForever();
    plat::Message m;
    while (self.Queue().TryTake(&m)) ++handled;
    return 3;
  }));
  // A second Start is refused while the first worker is still running.
  EXPECT_FALSE(w.Start([](plat::WorkerThread&) { return 0u; })) << "a worker starts once";
  EXPECT_TRUE(w.Post(CountedMessage(2)));
  go.Set();
  EXPECT_EQ(w.Join(), 3u);
  EXPECT_EQ(handled, 1);
  EXPECT_FALSE(w.Running());
  EXPECT_FALSE(w.Post(CountedMessage(3)));
  EXPECT_EQ(g_live, 0);
}

// The ten messages are posted while the worker waits, and it ends without taking them; Join must
// leave none alive.
TEST(WorkerThread, MessagesStillQueuedAtTheEndAreFreed) {
  plat::WorkerThread w;
  plat::Event posted;
  w.Start([&](plat::WorkerThread&) -> unsigned {
    posted.WaitForever();
    return 0;  // ends without taking anything
  });
  for (int i = 0; i < 10; ++i) w.Post(CountedMessage(1));
  EXPECT_EQ(g_live, 10);
  posted.Set();
  w.Join();
  EXPECT_EQ(g_live, 0);
}

// MarkNotRunning, called inside the still-running thread, makes Post refuse. The event marked
// orders that call before the Post is tried.
TEST(WorkerThread, AFailedStartSignalStopsPosts) {
  plat::WorkerThread w;
  plat::Event marked;
  plat::Event done;
  w.Start([&](plat::WorkerThread& self) -> unsigned {
    self.MarkNotRunning();
    marked.Set();
    done.WaitForever();
    return 1;
  });
  marked.WaitForever();
  EXPECT_FALSE(w.Post(CountedMessage(1)));
  done.Set();
  EXPECT_EQ(w.Join(), 1u);
  EXPECT_EQ(g_live, 0);
}

}  // namespace
