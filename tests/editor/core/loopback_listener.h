// A listener on a loopback address and port 5025 that stands in for an
// instrument which takes the connection and then answers the identity or
// not, and that tells when the client closed its end.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace quennet::testing {

class LoopbackListener {
 public:
  struct Behaviour {
    std::string identity;               // the reply line to "*IDN?"; empty: never answers
    bool reset_after_identity = false;  // then the first bytes after it cut the connection (reset)
  };

  LoopbackListener(const char* address, Behaviour behaviour) : behaviour_(std::move(behaviour)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_ < 0) return;
    const int on = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(5025);
    if (::inet_pton(AF_INET, address, &a.sin_addr) != 1) return;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0) return;
    ok_ = true;
    thread_ = std::thread([this] { Run(); });
  }
  ~LoopbackListener() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) ::close(listen_);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool Ok() const { return ok_; }
  // Waits until the client has asked for the identity.
  bool WaitForIdentityQuery(int ms) {
    return WaitFor(ms, [this] { return asked_; });
  }
  // Waits until the accepted connection reads its end: the client closed it.
  bool WaitForClientClose(int ms) {
    return WaitFor(ms, [this] { return closed_; });
  }
  std::size_t Received() {
    std::lock_guard<std::mutex> lock(m_);
    return received_.size();
  }

 private:
  template <class Pred>
  bool WaitFor(int ms, Pred pred) {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), pred);
  }

  void Run() {
    int fd = -1;
    // Every wait is bounded: a test that goes wrong still ends.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!stop_.load() && std::chrono::steady_clock::now() < end) {
      pollfd p{fd < 0 ? listen_ : fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      if (fd < 0) {
        fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        continue;
      }
      char buf[65536];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        std::lock_guard<std::mutex> lock(m_);
        closed_ = true;
        cv_.notify_all();
        break;
      }
      std::unique_lock<std::mutex> lock(m_);
      received_.append(buf, static_cast<std::size_t>(n));
      if (!asked_ && received_.find("*IDN?\n") != std::string::npos) {
        asked_ = true;
        cv_.notify_all();
        identity_end_ = received_.size();
        lock.unlock();
        if (!behaviour_.identity.empty()) {
          const std::string line = behaviour_.identity + "\n";
          ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
        }
        continue;
      }
      if (asked_ && behaviour_.reset_after_identity && received_.size() > identity_end_) {
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(fd);
        fd = -1;
        break;
      }
    }
    if (fd >= 0) ::close(fd);
  }

  Behaviour behaviour_;
  int listen_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  std::string received_;
  std::size_t identity_end_ = 0;
  bool asked_ = false;
  bool closed_ = false;
};

}  // namespace quennet::testing
