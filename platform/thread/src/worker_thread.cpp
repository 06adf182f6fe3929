#include "platform/thread/worker_thread.h"

namespace plat {

WorkerThread::WorkerThread() : queue_(std::make_unique<MessageQueue>()) {
  queue_->Close();  // nothing is accepted before the thread runs
}

WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Start(Proc proc) {
  bool expected = false;
  if (!started_.compare_exchange_strong(expected, true)) return false;
  queue_->Reopen();
  running_ = true;
  thread_ = std::thread([this, p = std::move(proc)]() mutable {
    unsigned code = p(*this);
    exit_code_ = code;
    MarkNotRunning();
  });
  return true;
}

void WorkerThread::MarkNotRunning() {
  running_ = false;
  queue_->Close();  // drops what is still queued, frees its payloads
}

bool WorkerThread::Post(Message msg) {
  if (!running_.load()) return false;
  return queue_->Post(std::move(msg));
}

unsigned WorkerThread::Join() {
  if (thread_.joinable()) thread_.join();
  return exit_code_.load();
}

}  // namespace plat
