// A worker thread with its own message queue.
//
// The queue exists before the thread runs, so a post made right after the
// thread signalled its start is never refused. While the thread is not
// running (not yet started, or ended) posts are dropped and their payloads
// freed.
//
// Rules: `plat::Message` (id, 64-bit wParam/lParam, owning payload),
// `MessageQueue`, `Event` (auto/manual reset) and `WorkerThread`.
// What holds:
//   - A worker's queue is open from `Start` and closed when the procedure
//     returns: later posts are refused and free their payload.
//   - The link code sleeps through `brisolt::link::LinkClock`
//     (common/transport).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/thread/message_queue.h"

namespace plat {

class WorkerThread {
 public:
  using Proc = std::function<unsigned(WorkerThread&)>;

  WorkerThread();
  ~WorkerThread();  // joins
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts the procedure on a new thread. False when already started.
  bool Start(Proc proc);

  // Posts to the thread; false (message freed) when it is not running.
  bool Post(Message msg);

  // The thread's own queue, for its procedure.
  MessageQueue& Queue() { return *queue_; }

  bool Started() const { return started_.load(); }
  bool Running() const { return running_.load(); }

  // Waits for the thread to end; returns its exit code (or 0 when never started).
  unsigned Join();
  unsigned ExitCode() const { return exit_code_.load(); }

  // Marks the thread as not running from inside its procedure (a failed start
  // signal): posts are refused from then on.
  void MarkNotRunning();

 private:
  std::unique_ptr<MessageQueue> queue_;
  std::thread thread_;
  std::atomic<bool> started_{false};
  std::atomic<bool> running_{false};
  std::atomic<unsigned> exit_code_{0};
};

}  // namespace plat
