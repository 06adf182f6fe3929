// A thread's message queue: many posters, one taker.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/thread/message.h"

namespace plat {

class MessageQueue {
 public:
  MessageQueue();
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // Appends a message. Returns false, and frees the message with its payload,
  // when the queue is closed.
  bool Post(Message msg);

  // Takes the oldest message without waiting; false when the queue is empty.
  bool TryTake(Message* out);

  // Takes the oldest message, waiting up to the timeout; false when none came.
  bool Take(Message* out, std::chrono::milliseconds timeout);

  // Refuses further posts and frees everything still queued.
  void Close();
  void Reopen();

  bool IsOpen() const;
  std::size_t Size() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Message> q_;
  bool open_ = true;
  std::chrono::steady_clock::time_point epoch_;
};

}  // namespace plat
