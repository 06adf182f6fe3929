// A stand-in for the oscilloscope: speaks the instrument's line protocol on
// loopback TCP and on a pseudo-terminal, answers from a command table, and
// records every command line it received.
//
//   FakeInstrument fake;
//   fake.ListenTcp("127.0.2.1");           // port 5025
//   std::string tty = fake.OpenPty();      // e.g. "/dev/pts/7"
//   fake.Start();
//   ... talk to it ...
//   fake.Commands();                       // {"*IDN?", "CH1:DISP ON", ...}
//
// Commands are lines ending in "\n" (a "\r" before it is kept in the line).
// A command carrying a definite-length block ("...#48192<8192 bytes>") ends
// after the block's data, with or without a line feed after it.
// A line is answered by the handler registered for exactly that text, else
// by the handler of the longest matching prefix; a line nothing matches gets
// no reply (set commands are silent) and goes to the unmatched-line hook, if
// one is set.
//
// Rules: the fake instrument. Numbers in and out are locale-free.
//   - The command table: exact or longest prefix; a line observer and an
//     unmatched-line hook. Misbehaviour: delays, a stall, chunking, drops.
//     Every command line is recorded.
//   - `FakeSetup`: the settings the commands set and the setup replies; a
//     probe change keeps the scale at the input; generator, pods, averages,
//     display type; setup replies that are not whole on request
//     (`SetupReplyFault`, the program's --setup-fault).
//   - `FakeWaveforms`: packets from a fixed configuration, or from an
//     acquisition callback per transfer; fault injection either way.
//   - `FakeScope`, the program's instrument: signals in volts per channel.
//     Screen records are 250 samples/div at the timebase's rate, capped at
//     1 GSa/s, ending at the screen's right edge. Full-memory records are at the
//     set depth (100..64M; 64M samples in all, so 32M each for two channels,
//     16M for three or four; made packet by packet, a deep one never held
//     whole), in format 1 with 16 framing samples at each end.
//   - `FakeScope` codes = volts / (volts/div) x 25 + position (the zero
//     offset); it models coupling, invert, clipping, alignment on the current
//     mode's trigger source, noise per acquisition and auto-scale, keeps the
//     editor's download per slot, and reports unknown lines and refused
//     values.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brisolt::fake {

// What the instrument sends back for one command line.
struct FakeReply {
  std::string bytes;          // sent exactly as given (include any line end)
  int delayMs = 0;            // pause before the first byte
  size_t chunkSize = 0;       // > 0: send in pieces of this size ...
  int chunkPauseMs = 0;       // ... with this pause between them
  bool closeAfter = false;    // drop the connection after sending
  bool closeInstead = false;  // drop the connection without sending anything
};

// nullopt: no reply.
using FakeHandler = std::function<std::optional<FakeReply>(const std::string& line)>;

// A reply of text plus "\n".
FakeReply Line(std::string text);

// An IEEE "#9" block: "#9" + nine digits of payload.size() + payload.
std::string Block9(const std::string& payload);

inline constexpr uint16_t kInstrumentPort = 5025;
inline constexpr const char* kDefaultIdentity = "VAROXA,KLP300,KLP3000000001,1.0.0.0";
// An identity the waveform editor's discovery accepts ("KLX2" in it).
inline constexpr const char* kEditorIdentity = "VAROXA,KLX200R,KLX2000000001,1.0.0.0";

class FakeInstrument {
 public:
  FakeInstrument();
  ~FakeInstrument();
  FakeInstrument(const FakeInstrument&) = delete;
  FakeInstrument& operator=(const FakeInstrument&) = delete;

  // Listens on address:port (any 127.x.y.z works on Linux without setup).
  // Call before Start. Returns false (with errno set) when it cannot bind.
  bool ListenTcp(const std::string& address, uint16_t port = kInstrumentPort);
  // Creates a pseudo-terminal pair and returns the path of the side a
  // client opens ("" on failure). Call before Start.
  std::string OpenPty();

  void Start();
  void Stop();

  // Command table. Replaces an earlier handler for the same text.
  void On(const std::string& command, FakeHandler handler);
  void OnPrefix(const std::string& prefix, FakeHandler handler);
  void Reply(const std::string& command, const std::string& text);  // text + "\n"
  void SetIdentity(const std::string& identity);                    // "*IDN?" reply (without "\n")

  // Hooks, called on the fake's own thread: every command line as it
  // arrives (before it is answered), and every line no handler matched.
  void SetLineObserver(std::function<void(const std::string& line)> observer);
  void SetUnmatchedHook(std::function<void(const std::string& line)> hook);

  // Misbehaviour: a pause before every reply.
  void SetReplyDelayMs(int ms);
  // An instrument that hangs: while stalled, every line is still received,
  // recorded and shown to the line observer, but nothing answers it and no
  // handler takes it (a set command changes nothing).
  void SetStalled(bool stalled) { stalled_ = stalled; }
  // Sends raw bytes to every connected client now.
  void SendRaw(const std::string& bytes);
  // Drops every TCP connection; returns when they are closed.
  void DisconnectClients();

  // Every command line received so far, in order, from all clients.
  std::vector<std::string> Commands() const;
  // Every byte received so far, in order.
  std::string Received() const;
  void ClearRecord();
  // Waits until at least n command lines have arrived; false on time-out.
  bool WaitForCommands(size_t n, int timeoutMs) const;
  // Number of TCP connections accepted so far.
  int ConnectionsAccepted() const { return accepted_.load(); }

  std::string ptyPath() const { return ptyPath_; }
  // The speed the pseudo-terminal's line is set to now, in baud, as its
  // other side reads it (a pseudo-terminal keeps the speed a client sets,
  // though it sends at any): input and output speed; 0 for a speed outside
  // the usual table or when no pseudo-terminal is open.
  struct LineSpeed {
    uint32_t input = 0;
    uint32_t output = 0;
  };
  LineSpeed PtyLineSpeed() const;

 private:
  struct Peer;
  void Run();
  void HandleInput(Peer& peer, const char* data, size_t n);
  void SendTo(Peer& peer, const FakeReply& reply);
  std::optional<FakeReply> Answer(const std::string& line);
  void Wake();

  int listenFd_ = -1;
  int ptyMaster_ = -1;
  int ptySlave_ = -1;  // kept open so the master never sees a hang-up
  int wakePipe_[2] = {-1, -1};
  std::string ptyPath_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<int> accepted_{0};
  std::atomic<int> replyDelayMs_{0};
  std::atomic<bool> stalled_{false};

  mutable std::mutex tableMutex_;
  std::map<std::string, FakeHandler> exact_;
  std::map<std::string, FakeHandler> prefix_;
  std::function<void(const std::string&)> observer_;
  std::function<void(const std::string&)> unmatched_;

  mutable std::mutex recordMutex_;
  mutable std::condition_variable recordCv_;
  std::vector<std::string> commands_;
  std::string received_;

  std::mutex peersMutex_;  // guards peers_ against SendRaw/DisconnectClients
  std::vector<std::unique_ptr<Peer>> peers_;
  std::vector<std::string> pendingRaw_;
  bool disconnectRequested_ = false;
  std::condition_variable disconnectDone_;
};

}  // namespace brisolt::fake
