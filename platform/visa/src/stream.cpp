// Byte-stream connections: TCP sockets and serial ports.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

#include "internal.h"

namespace brisolt::visa {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t DeadlineAfter(uint32_t timeoutMs) {
  if (timeoutMs == VI_TMO_INFINITE) return INT64_MAX;
  return NowMs() + timeoutMs;
}

int PollTimeout(int64_t deadlineMs) {
  if (deadlineMs == INT64_MAX) return -1;
  int64_t left = deadlineMs - NowMs();
  if (left <= 0) return 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

namespace {

// A non-blocking descriptor with a read-ahead buffer, so that a read can end
// at the termination character and keep what followed it for the next read.
// An interrupt wakes every wait: an event descriptor polled beside the port,
// and for a socket (whose reads block in recv) a shutdown, which ends a
// blocked recv at once.
class FdChannel : public Channel {
 public:
  FdChannel(int fd, bool socket)
      : fd_(fd), socket_(socket), wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), buffer_(64 * 1024) {}
  ~FdChannel() override {
    ::close(fd_);
    if (wake_ >= 0) ::close(wake_);
  }

  void Interrupt() override {
    interrupted_.store(true);
    if (wake_ >= 0) {
      uint64_t one = 1;
      ssize_t n = ::write(wake_, &one, sizeof one);
      (void)n;  // the counter only grows; a full counter is still readable
    }
    if (socket_) ::shutdown(fd_, SHUT_RDWR);
  }

  ViStatus Write(const uint8_t* data, size_t length, uint32_t timeoutMs, size_t* written) override {
    *written = 0;
    // As for a read, the clock is read only once the write has to wait.
    int64_t deadline = -1;
    size_t done = 0;
    while (done < length) {
      ssize_t n = socket_ ? ::send(fd_, data + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                          : ::write(fd_, data + done, length - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        *written = done;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (interrupted_.load()) return VI_ERROR_ABORT;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return LostOrIo(errno);
      if (deadline < 0) deadline = DeadlineAfter(timeoutMs);
      ViStatus st = Wait(POLLOUT, deadline);
      if (st != VI_SUCCESS) return st;
    }
    return VI_SUCCESS;
  }

  ViStatus Read(uint8_t* out, size_t count, bool termCharEnabled, uint8_t termChar, uint32_t timeoutMs,
                size_t* received) override {
    *received = 0;
    if (count == 0) return VI_SUCCESS_MAX_CNT;
    // The clock is read only once the read has to wait: a read served from
    // the read-ahead buffer costs no system time.
    int64_t deadline = -1;
    size_t got = 0;
    for (;;) {
      if (begin_ < end_) {
        size_t take = std::min(end_ - begin_, count - got);
        const uint8_t* src = buffer_.data() + begin_;
        bool term = false;
        if (termCharEnabled) {
          if (const void* hit = std::memchr(src, termChar, take)) {
            take = static_cast<size_t>(static_cast<const uint8_t*>(hit) - src) + 1;
            term = true;
          }
        }
        std::memcpy(out + got, src, take);
        begin_ += take;
        got += take;
        *received = got;
        if (term) return VI_SUCCESS_TERM_CHAR;
        if (got == count) return VI_SUCCESS_MAX_CNT;
      }
      begin_ = end_ = 0;
      if (interrupted_.load()) return VI_ERROR_ABORT;
      const bool fresh = deadline < 0;
      if (fresh) deadline = DeadlineAfter(timeoutMs);
      if (socket_) {
        // A deadline just set leaves the whole time-out: no second look at
        // the clock.
        const int left = !fresh                         ? PollTimeout(deadline)
                         : timeoutMs == VI_TMO_INFINITE ? -1
                                                        : static_cast<int>(std::min<uint32_t>(timeoutMs, INT_MAX));
        // With the read-ahead buffer empty, a read that wants at least as
        // much as a receive brings takes it straight into the caller's
        // buffer: the kernel copies it once, not via the read-ahead buffer.
        // Without a termination character nothing past the count is
        // received; with one, only a read that wants a whole read-ahead's
        // worth goes direct (what follows the character then moves to the
        // read-ahead buffer).
        const size_t want = count - got;
        const bool direct = termCharEnabled ? want >= buffer_.size() : want >= kDirectReadMin;
        uint8_t* into = direct ? out + got : buffer_.data();
        // What follows a termination character must fit the read-ahead
        // buffer; a read without one may take its whole count at once.
        const size_t room = !direct ? buffer_.size() : termCharEnabled ? std::min(want, buffer_.size()) : want;
        // A blocking receive bounded by the socket's time-out: one system
        // call per chunk on the common path.
        if (left != 0 && !SetReceiveTimeout(left)) return VI_ERROR_IO;
        // With no time left, only what has already arrived is taken.
        ssize_t n = ::recv(fd_, into, room, left == 0 ? MSG_DONTWAIT : 0);
        if (n > 0) {
          if (!direct) {
            end_ = static_cast<size_t>(n);
            continue;
          }
          ViStatus st = TakeDirect(into, static_cast<size_t>(n), termCharEnabled, termChar, &got);
          *received = got;
          if (st != VI_SUCCESS) return st;
          if (got == count) return VI_SUCCESS_MAX_CNT;
          continue;
        }
        if (interrupted_.load()) return VI_ERROR_ABORT;
        if (n == 0) return VI_ERROR_CONN_LOST;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          if (left == 0) return VI_ERROR_TMO;
          continue;
        }
        if (errno == EINTR) continue;
        return LostOrIo(errno);
      }
      ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n > 0) {
        end_ = static_cast<size_t>(n);
        continue;
      }
      if (n == 0) {
        // A terminal without data: wait for some.
      } else if (errno == EINTR) {
        continue;
      } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return LostOrIo(errno);
      }
      ViStatus st = Wait(POLLIN, deadline);
      if (st != VI_SUCCESS) return st;
    }
  }

  ViStatus SetBaudRate(uint32_t baud) override {
    if (socket_) return VI_ERROR_NSUP_ATTR;
    speed_t speed;
    switch (baud) {
      case 1200:
        speed = B1200;
        break;
      case 2400:
        speed = B2400;
        break;
      case 4800:
        speed = B4800;
        break;
      case 9600:
        speed = B9600;
        break;
      case 19200:
        speed = B19200;
        break;
      case 38400:
        speed = B38400;
        break;
      case 57600:
        speed = B57600;
        break;
      case 115200:
        speed = B115200;
        break;
      case 230400:
        speed = B230400;
        break;
      case 460800:
        speed = B460800;
        break;
      case 921600:
        speed = B921600;
        break;
      default:
        return VI_ERROR_NSUP_ATTR_STATE;
    }
    termios tio;
    if (tcgetattr(fd_, &tio) != 0) return VI_ERROR_IO;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) return VI_ERROR_IO;
    return VI_SUCCESS;
  }

 private:
  // Below this a read without termination character still fills the
  // read-ahead buffer, so that many small reads share one system call.
  static constexpr size_t kDirectReadMin = 2048;

  // `n` bytes received straight into the caller's buffer at `at`: they end
  // at the termination character when it is among them, and what follows it
  // is kept in the (empty) read-ahead buffer for the next read.
  ViStatus TakeDirect(const uint8_t* at, size_t n, bool termCharEnabled, uint8_t termChar, size_t* got) {
    size_t take = n;
    if (termCharEnabled) {
      if (const void* hit = std::memchr(at, termChar, n)) {
        take = static_cast<size_t>(static_cast<const uint8_t*>(hit) - at) + 1;
        std::memcpy(buffer_.data(), at + take, n - take);
        begin_ = 0;
        end_ = n - take;
        *got += take;
        return VI_SUCCESS_TERM_CHAR;
      }
    }
    *got += take;
    return VI_SUCCESS;
  }

  // Sets SO_RCVTIMEO when it differs from what is set (-1: no bound).
  bool SetReceiveTimeout(int ms) {
    // Rounded to 10 ms steps so that a read loop does not set it every time;
    // the deadline check above keeps the bound exact.
    int want = ms < 0 ? -1 : (ms + 9) / 10 * 10;
    if (want == receiveTimeoutMs_) return true;
    timeval tv{};
    if (want > 0) {
      tv.tv_sec = want / 1000;
      tv.tv_usec = (want % 1000) * 1000;
    }
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return false;
    receiveTimeoutMs_ = want;
    return true;
  }

  static ViStatus LostOrIo(int err) {
    if (err == EPIPE || err == ECONNRESET || err == EIO || err == ENOTCONN || err == ENXIO) return VI_ERROR_CONN_LOST;
    return VI_ERROR_IO;
  }

  ViStatus Wait(short events, int64_t deadline) {
    for (;;) {
      if (interrupted_.load()) return VI_ERROR_ABORT;
      int timeout = PollTimeout(deadline);
      if (timeout == 0) return VI_ERROR_TMO;
      pollfd p[2] = {{fd_, events, 0}, {wake_, POLLIN, 0}};
      int r = ::poll(p, wake_ >= 0 ? 2 : 1, timeout);
      if (r > 0) {
        if (p[1].revents & POLLIN) return VI_ERROR_ABORT;
        if (p[0].revents & events) return VI_SUCCESS;
        if (p[0].revents & (POLLHUP | POLLERR)) return interrupted_.load() ? VI_ERROR_ABORT : VI_ERROR_CONN_LOST;
        if (p[0].revents & POLLNVAL) return VI_ERROR_IO;
        continue;
      }
      if (r == 0) return VI_ERROR_TMO;
      if (errno != EINTR) return VI_ERROR_IO;
    }
  }

  int fd_;
  bool socket_;
  int wake_;  // event descriptor of Interrupt (-1: none could be made)
  std::atomic<bool> interrupted_{false};
  std::vector<uint8_t> buffer_;
  size_t begin_ = 0, end_ = 0;
  int receiveTimeoutMs_ = -2;  // nothing set yet
};

}  // namespace

ViStatus OpenTcp(const std::string& host, uint16_t port, uint32_t connectTimeoutMs, std::unique_ptr<Channel>* out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0) {
    hints.ai_flags = AI_NUMERICSERV;
    if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0) return VI_ERROR_RSRC_NFOUND;
  }
  const int64_t deadline = DeadlineAfter(connectTimeoutMs);
  ViStatus result = VI_ERROR_RSRC_NFOUND;
  for (addrinfo* ai = list; ai; ai = ai->ai_next) {
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) continue;
    int r = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
    if (r != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int pr;
      do {
        pr = ::poll(&p, 1, PollTimeout(deadline));
      } while (pr < 0 && errno == EINTR);
      int err = 0;
      socklen_t len = sizeof err;
      if (pr == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) {
        r = 0;
      } else {
        if (pr == 0) result = VI_ERROR_TMO;
        r = -1;
      }
    }
    if (r == 0) {
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      // Reads block under SO_RCVTIMEO; writes use MSG_DONTWAIT under poll.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      freeaddrinfo(list);
      *out = std::make_unique<FdChannel>(fd, true);
      return VI_SUCCESS;
    }
    ::close(fd);
  }
  freeaddrinfo(list);
  return result;
}

ViStatus OpenSerial(const std::string& path, std::unique_ptr<Channel>* out) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == EBUSY ? VI_ERROR_RSRC_LOCKED : VI_ERROR_RSRC_NFOUND;
  termios tio;
  if (!isatty(fd) || tcgetattr(fd, &tio) != 0) {
    ::close(fd);
    return VI_ERROR_RSRC_NFOUND;
  }
  // Raw 8N1 without flow control.
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    ::close(fd);
    return VI_ERROR_IO;
  }
  tcflush(fd, TCIFLUSH);
  *out = std::make_unique<FdChannel>(fd, false);
  return VI_SUCCESS;
}

}  // namespace brisolt::visa
