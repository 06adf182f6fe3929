/*
 * Keeps a mutex-guarded queue of messages, oldest first, for many posting threads and one taking
 * thread. Post stamps each message with the milliseconds since the queue was built and wakes one
 * waiter, and Take waits on the condition variable until a message arrives or the timeout passes.
 * Close refuses posts and empties the queue until Reopen.
 */
#include "platform/thread/message_queue.h"

namespace plat {

MessageQueue::MessageQueue() : epoch_(std::chrono::steady_clock::now()) {}

MessageQueue::~MessageQueue() = default;

bool MessageQueue::Post(Message msg) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!open_) return false;  // msg (and its payload) is freed on return
    // The stamp is cut to 32 bits, so it wraps after about 49.7 days (2^32 ms).
    msg.time = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch_).count());
    q_.push_back(std::move(msg));
  }
  // Notifying after the lock is released keeps the woken taker from blocking on the mutex at once.
  cv_.notify_one();
  return true;
}

bool MessageQueue::TryTake(Message* out) {
  std::lock_guard<std::mutex> lock(mu_);
  if (q_.empty()) return false;
  *out = std::move(q_.front());
  q_.pop_front();
  return true;
}

bool MessageQueue::Take(Message* out, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mu_);
  if (!cv_.wait_for(lock, timeout, [this] { return !q_.empty(); })) return false;
  *out = std::move(q_.front());
  q_.pop_front();
  return true;
}

void MessageQueue::Close() {
  std::deque<Message> dropped;
  {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = false;
    // Swapping moves the messages out, so they are destroyed after the lock is released.
    dropped.swap(q_);
  }
  // Payloads are freed here, outside the lock.
}

void MessageQueue::Reopen() {
  std::lock_guard<std::mutex> lock(mu_);
  open_ = true;
}

bool MessageQueue::IsOpen() const {
  std::lock_guard<std::mutex> lock(mu_);
  return open_;
}

std::size_t MessageQueue::Size() const {
  std::lock_guard<std::mutex> lock(mu_);
  return q_.size();
}

}  // namespace plat
