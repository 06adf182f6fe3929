/*
 * Runs a fake instrument on one worker thread, serving TCP clients, a pseudo-terminal, or both.
 * Start adds the pty master as a peer and launches Run. Run polls the wake pipe, the listener and
 * every peer, accepts connections and passes received bytes to HandleInput. HandleInput cuts the
 * stream into commands, records them, and asks Answer for a reply: an exact handler wins over the
 * longest matching prefix handler. SendTo then writes the reply, honouring its delay, chunking and
 * close options. Other threads reach the worker only through queued raw bytes, the disconnect flag
 * and the wake pipe; peersMutex_, tableMutex_ and recordMutex_ guard the peers, the handler tables
 * and the record.
 */
#include "fake/fake_instrument.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

namespace brisolt::fake {

// One connection: a socket from accept4 or the pty master. Only socket peers are ever closed and
// erased by the worker; the pty master is closed in the destructor.
struct FakeInstrument::Peer {
  int fd = -1;
  bool pty = false;
  bool closed = false;
  // Survives across reads, so a command split over several reads is handled once its end arrives.
  std::string pending;  // bytes of an unfinished line
};

namespace {

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Writes everything unless the peer goes away or stops reading for 5 s.
bool WriteAll(int fd, bool socket, const char* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    // MSG_NOSIGNAL makes a socket whose client went away return EPIPE instead of raising SIGPIPE;
    // the pty has no such flag and uses write.
    ssize_t w = socket ? ::send(fd, data + done, n - done, MSG_NOSIGNAL) : ::write(fd, data + done, n - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    // A full non-blocking buffer (EAGAIN) or a zero-byte write waits for room; five seconds
    // without room, or a poll error, gives up.
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 5000) <= 0) return false;
  }
  return true;
}

}  // namespace

// Builds a reply that is the text plus its line end, with no delay, chunking or close.
FakeReply Line(std::string text) {
  FakeReply r;
  r.bytes = std::move(text) + "\n";
  return r;
}

std::string Block9(const std::string& payload) {
  char head[16];
  // "#9" and the length as nine zero-padded digits, so a 1234-byte payload gets the head
  // "#9000001234"; 12 bytes with the terminator fit in head.
  std::snprintf(head, sizeof head, "#9%09zu", payload.size());
  return head + payload;
}

FakeInstrument::FakeInstrument() {
  // Without the pipe both ends stay -1: Wake does nothing, poll skips the negative fd, and the
  // worker notices changes only at its 200 ms poll timeout.
  if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe_[0] = wakePipe_[1] = -1;
  // The identity is an ordinary exact handler for "*IDN?", so a later On("*IDN?", ...) replaces
  // it.
  SetIdentity(kDefaultIdentity);
}

FakeInstrument::~FakeInstrument() {
  // Stop joins the worker first, so no descriptor closed below is still in use; the pty master is
  // closed only here.
  Stop();
  for (int fd : {listenFd_, ptyMaster_, ptySlave_, wakePipe_[0], wakePipe_[1]})
    if (fd >= 0) ::close(fd);
}

bool FakeInstrument::ListenTcp(const std::string& address, uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  int one = 1;
  // SO_REUSEADDR lets a test bind an address that a just-finished test still holds in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
    // errno is saved across close so the caller sees why inet_pton, bind or listen failed;
    // listenFd_ stays as it was.
    int err = errno;
    ::close(fd);
    errno = err;
    return false;
  }
  listenFd_ = fd;
  return true;
}

// Returns the slave's path for the client to open, or "" on failure. The slave is also held open
// here, and PtyLineSpeed reads the line settings from it.
std::string FakeInstrument::OpenPty() {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return {};
  if (grantpt(master) != 0 || unlockpt(master) != 0) {
    ::close(master);
    return {};
  }
  char name[128];
  if (ptsname_r(master, name, sizeof name) != 0) {
    ::close(master);
    return {};
  }
  int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    ::close(master);
    return {};
  }
  // A serial line carries bytes unchanged: no echo, no line editing.
  termios tio;
  if (tcgetattr(slave, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
  }
  // Non-blocking, so a read in Run never hangs the worker and a full output buffer is handled by
  // WriteAll's poll.
  SetNonBlocking(master);
  ptyMaster_ = master;
  ptySlave_ = slave;
  ptyPath_ = name;
  return ptyPath_;
}

namespace {

// Maps a termios speed code to bits per second; a code missing from the table gives 0, the same as
// B0.
uint32_t Baud(speed_t speed) {
  static constexpr std::pair<speed_t, uint32_t> kSpeeds[] = {
      {B0, 0},           {B50, 50},         {B75, 75},        {B110, 110},     {B134, 134},     {B150, 150},
      {B200, 200},       {B300, 300},       {B600, 600},      {B1200, 1200},   {B1800, 1800},   {B2400, 2400},
      {B4800, 4800},     {B9600, 9600},     {B19200, 19200},  {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
      {B230400, 230400}, {B460800, 460800}, {B921600, 921600}};
  for (const auto& [code, baud] : kSpeeds) {
    if (code == speed) return baud;
  }
  return 0;
}

}  // namespace

FakeInstrument::LineSpeed FakeInstrument::PtyLineSpeed() const {
  termios tio;
  // With no pty, or if the attributes cannot be read, both speeds are 0.
  if (ptySlave_ < 0 || tcgetattr(ptySlave_, &tio) != 0) return {};
  return LineSpeed{Baud(cfgetispeed(&tio)), Baud(cfgetospeed(&tio))};
}

void FakeInstrument::Start() {
  // exchange makes a second Start do nothing; the pty peer is added before the thread exists, so
  // Run sees it on its first pass.
  if (running_.exchange(true)) return;
  if (ptyMaster_ >= 0) {
    auto p = std::make_unique<Peer>();
    p->fd = ptyMaster_;
    p->pty = true;
    std::lock_guard<std::mutex> lock(peersMutex_);
    peers_.push_back(std::move(p));
  }
  thread_ = std::thread([this] { Run(); });
}

void FakeInstrument::Stop() {
  if (!running_.exchange(false)) return;
  // Wakes the worker at once instead of after its 200 ms poll timeout; the join comes before
  // closing socket peers so the worker no longer touches them.
  Wake();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(peersMutex_);
  for (auto& p : peers_)
    if (!p->pty) ::close(p->fd);
  peers_.clear();
}

void FakeInstrument::Wake() {
  if (wakePipe_[1] >= 0) {
    char c = 1;
    // One byte is enough; if the pipe is full, a wake is already pending and the failed write
    // changes nothing.
    ssize_t r = ::write(wakePipe_[1], &c, 1);
    (void)r;
  }
}

void FakeInstrument::On(const std::string& command, FakeHandler handler) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  // A later handler for the same command replaces the earlier one.
  exact_[command] = std::move(handler);
}

void FakeInstrument::OnPrefix(const std::string& prefix, FakeHandler handler) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  prefix_[prefix] = std::move(handler);
}

void FakeInstrument::Reply(const std::string& command, const std::string& text) {
  // The text is copied into the handler, so the caller's string may go away.
  On(command, [text](const std::string&) { return std::optional<FakeReply>(Line(text)); });
}

void FakeInstrument::SetIdentity(const std::string& identity) { Reply("*IDN?", identity); }

void FakeInstrument::SetLineObserver(std::function<void(const std::string& line)> observer) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  observer_ = std::move(observer);
}

void FakeInstrument::SetUnmatchedHook(std::function<void(const std::string& line)> hook) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  unmatched_ = std::move(hook);
}

void FakeInstrument::SetReplyDelayMs(int ms) { replyDelayMs_ = ms; }

void FakeInstrument::SendRaw(const std::string& bytes) {
  {
    std::lock_guard<std::mutex> lock(peersMutex_);
    // Written to every peer by the worker at the top of its next pass, before it polls; bytes
    // queued with no peer connected are dropped.
    pendingRaw_.push_back(bytes);
  }
  Wake();
}

// Before Start the flag stays set, and the first pass of Run closes socket peers; while running,
// it waits up to two seconds for the worker to report them closed.
void FakeInstrument::DisconnectClients() {
  std::unique_lock<std::mutex> lock(peersMutex_);
  disconnectRequested_ = true;
  if (!running_) return;
  Wake();
  // Done when the worker has closed them, so no command slips in between.
  disconnectDone_.wait_for(lock, std::chrono::seconds(2), [this] { return !disconnectRequested_; });
}

std::vector<std::string> FakeInstrument::Commands() const {
  std::lock_guard<std::mutex> lock(recordMutex_);
  return commands_;
}

std::string FakeInstrument::Received() const {
  std::lock_guard<std::mutex> lock(recordMutex_);
  return received_;
}

void FakeInstrument::ClearRecord() {
  std::lock_guard<std::mutex> lock(recordMutex_);
  commands_.clear();
  received_.clear();
}

bool FakeInstrument::WaitForCommands(size_t n, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(recordMutex_);
  // Counts every command recorded since the last ClearRecord, so n is a running total, not a count
  // of new ones.
  return recordCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return commands_.size() >= n; });
}

// The handler and hooks are copied under tableMutex_ and called outside it, so a handler may
// itself call On or Reply without deadlock. For "TRIGger:SWEep NORMal" with prefixes "TRIGger:"
// and "TRIGger:SWEep", the longer one is chosen. While stalled, the observer still sees the line,
// but no handler runs, so a set command changes nothing.
std::optional<FakeReply> FakeInstrument::Answer(const std::string& line) {
  FakeHandler handler;
  std::function<void(const std::string&)> observer, unmatched;
  {
    std::lock_guard<std::mutex> lock(tableMutex_);
    observer = observer_;
    unmatched = unmatched_;
    auto it = exact_.find(line);
    if (it != exact_.end()) {
      handler = it->second;
    } else {
      size_t best = 0;
      for (const auto& [prefix, h] : prefix_) {
        if (line.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= best) {
          best = prefix.size();
          handler = h;
        }
      }
    }
  }
  if (observer) observer(line);
  if (stalled_.load()) return std::nullopt;
  if (!handler) {
    if (unmatched) unmatched(line);
    return std::nullopt;
  }
  return handler(line);
}

void FakeInstrument::SendTo(Peer& peer, const FakeReply& reply) {
  // The fake-wide delay and the reply's own delay add up, and both are spent on the worker thread,
  // so every peer waits meanwhile.
  SleepMs(replyDelayMs_.load() + reply.delayMs);
  if (reply.closeInstead) {
    peer.closed = true;
    // Nothing is sent; a socket peer is closed and erased at the top of the next pass of Run.
    return;
  }
  const bool socket = !peer.pty;
  if (reply.chunkSize == 0) {
    // A failed write drops a socket peer; a pty peer stays, because the serial line has no
    // connection to lose.
    if (!WriteAll(peer.fd, socket, reply.bytes.data(), reply.bytes.size())) peer.closed = !peer.pty;
  } else {
    // Chunks are chunkPauseMs apart, with no pause before the first. For example, 10 bytes in
    // chunks of 4 go out as 4, 4 and 2.
    for (size_t off = 0; off < reply.bytes.size(); off += reply.chunkSize) {
      if (off) SleepMs(reply.chunkPauseMs);
      size_t n = std::min(reply.chunkSize, reply.bytes.size() - off);
      if (!WriteAll(peer.fd, socket, reply.bytes.data() + off, n)) {
        peer.closed = !peer.pty;
        break;
      }
    }
  }
  if (reply.closeAfter && !peer.pty) peer.closed = true;
}

void FakeInstrument::HandleInput(Peer& peer, const char* data, size_t n) {
  {
    std::lock_guard<std::mutex> lock(recordMutex_);
    // The raw bytes, including unfinished lines and block data, are kept even when they never form
    // a command.
    received_.append(data, n);
  }
  peer.pending.append(data, n);
  const std::string& in = peer.pending;
  size_t start = 0;
  for (;;) {
    // A command ends at a line feed, or after the data of a definite-length
    // block ("#<d><d digits: length><data>"), whose bytes may hold anything.
    size_t end = std::string::npos, next = 0;
    bool incomplete = false;
    for (size_t i = start; i < in.size(); ++i) {
      if (in[i] == '\n') {
        end = i;
        next = i + 1;
        break;
      }
      // A "#" counts as a block only when followed by a digit 1-9 and that many decimal digits.
      // Otherwise scanning goes on, so "#A" or "#2x5" stays part of an ordinary line.
      if (in[i] != '#' || i + 1 >= in.size()) continue;
      char d = in[i + 1];
      if (d < '1' || d > '9') continue;
      size_t digits = static_cast<size_t>(d - '0');
      // A block head, or its data, not yet fully received stops the split; the bytes wait in
      // pending for the next read.
      if (i + 2 + digits > in.size()) {
        incomplete = true;
        break;
      }
      size_t len = 0;
      bool ok = true;
      for (size_t k = 0; k < digits; ++k) {
        char c = in[i + 2 + k];
        if (c < '0' || c > '9') ok = false;
        len = len * 10 + static_cast<size_t>(c - '0');
      }
      if (!ok) continue;
      size_t dataEnd = i + 2 + digits + len;
      if (dataEnd > in.size()) {
        incomplete = true;
        break;
      }
      end = dataEnd;
      // The line feed after the block's data is eaten only when it is already in the buffer. One
      // that arrives in a later read ends an empty command.
      next = dataEnd < in.size() && in[dataEnd] == '\n' ? dataEnd + 1 : dataEnd;
      break;
    }
    if (incomplete || end == std::string::npos) break;
    std::string line = in.substr(start, end - start);
    start = next;
    {
      std::lock_guard<std::mutex> lock(recordMutex_);
      commands_.push_back(line);
    }
    recordCv_.notify_all();
    // Commands of one read are answered in order before the next is split, so a reply follows its
    // query even when a client sends several at once.
    if (auto reply = Answer(line)) SendTo(peer, *reply);
    // The bytes after a command that closed the peer are left unanswered.
    if (peer.closed) break;
  }
  // Keeps only the unfinished tail, so the next read continues it.
  peer.pending.erase(0, start);
}

void FakeInstrument::Run() {
  std::vector<pollfd> fds;
  char buf[65536];
  while (running_) {
    {
      std::lock_guard<std::mutex> lock(peersMutex_);
      for (auto& raw : pendingRaw_)
        for (auto& p : peers_) WriteAll(p->fd, !p->pty, raw.data(), raw.size());
      pendingRaw_.clear();
      bool disconnect = disconnectRequested_;
      if (disconnect) {
        // Only socket peers can be disconnected; the pty stays, as a serial line would.
        for (auto& p : peers_)
          if (!p->pty) p->closed = true;
      }
      for (auto it = peers_.begin(); it != peers_.end();) {
        if ((*it)->closed && !(*it)->pty) {
          ::close((*it)->fd);
          it = peers_.erase(it);
        } else {
          ++it;
        }
      }
      if (disconnect) {
        disconnectRequested_ = false;
        // Sent after the fds are closed, so DisconnectClients returns with no client still
        // connected.
        disconnectDone_.notify_all();
      }
      fds.clear();
      // The order (wake pipe, then listener if any, then peers) fixes the indices; first below
      // must agree with it.
      fds.push_back({wakePipe_[0], POLLIN, 0});
      if (listenFd_ >= 0) fds.push_back({listenFd_, POLLIN, 0});
      for (auto& p : peers_) fds.push_back({p->fd, POLLIN, 0});
    }
    // The 200 ms timeout lets a Stop that could not write the wake pipe still end the loop.
    int r = ::poll(fds.data(), fds.size(), 200);
    if (r <= 0) continue;
    if (fds[0].revents & POLLIN) {
      // Drains every pending wake byte, so one pass handles all the requests made since the last
      // one.
      while (::read(wakePipe_[0], buf, sizeof buf) > 0) {
      }
    }
    size_t first = 1;
    if (listenFd_ >= 0) {
      first = 2;
      if (fds[1].revents & POLLIN) {
        // One connection per pass; others still waiting keep the listener readable and are taken
        // on the next pass. The new peer is polled from the next pass on.
        int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c >= 0) {
          int one = 1;
          // TCP_NODELAY sends short replies at once instead of holding them to be merged with
          // later bytes.
          setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          auto p = std::make_unique<Peer>();
          p->fd = c;
          ++accepted_;
          std::lock_guard<std::mutex> lock(peersMutex_);
          peers_.push_back(std::move(p));
        }
      }
    }
    for (size_t i = first; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Peer* peer = nullptr;
      {
        std::lock_guard<std::mutex> lock(peersMutex_);
        // Peers are found by fd under the lock, since fds holds only descriptors.
        for (auto& p : peers_)
          if (p->fd == fds[i].fd) peer = p.get();
      }
      if (!peer) continue;
      ssize_t n = peer->pty ? ::read(peer->fd, buf, sizeof buf) : ::recv(peer->fd, buf, sizeof buf, 0);
      if (n > 0) {
        HandleInput(*peer, buf, static_cast<size_t>(n));
      } else if (!peer->pty && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
        peer->closed = true;
      }
    }
  }
}

}  // namespace brisolt::fake
