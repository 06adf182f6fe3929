// The instrument link: discovery of instruments, one open session, command
// lines out and replies in (following "#9" blocks on LAN and COM).
//
// One implementation serves the scope application and the waveform editor;
// TransportVariant holds where the two differ.
//
// Rules: `CDevice`, `CDeviceVisaDSO` and `CVisaSession` (namespace
// `brisolt::link`) are the one implementation, with `TransportVariant::Scope()`
// and `Editor()`.
// The transport takes its clock from whoever builds it: `LinkClock` is the
// link code's injectable clock (`FakeLinkClock` records pauses), and the
// product's creator hands the product's clock.
// What holds:
//   - A failed read hands over length 0, never the previous reply.
//   - On LAN and COM a failed or cut read notes what it still owes (the rest
//     of a block by its announced count, the rest of a line, or a whole
//     reply). The next command first drops it (waiting up to one time-out for
//     it), then reads until 50 ms of quiet, so stale bytes never reach a
//     parser.
//   - When nothing of what is owed comes within that time-out the session is
//     out of step: `LinkLost()` turns true and every later write and read
//     fails until close and open.
//   - A block that ends with its line end short of its announced length,
//     after a time-out of silence, is short: nothing more is owed, so it costs
//     one time-out. The rest of a block is read by its count.
//   - On COM the line end after a block is read by count (a last sample byte
//     0x0A no longer leaves it for the next reply).
//   - `IsDottedIPv4` is the one address check (the connection dialog and the
//     editor use it); the LAN find refuses any other address.
//   - `CDevice::Interrupt` (from any thread) ends a waiting read, write or
//     discovery at once and refuses everything after.
//   - `CDevice::LinkLost()` is true after a read or write of the open session
//     found the link broken (`VI_ERROR_CONN_LOST`) or the session fell out of
//     step, never after a time-out alone; close and open clear it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/transport/link_clock.h"
#include "platform/visa/visa.h"

namespace brisolt::link {

// Connection types.
inline constexpr int kConnectUsb = 0;
inline constexpr int kConnectLan = 1;
inline constexpr int kConnectCom = 2;

// Reply space of every read; callers pass one more byte for the terminator.
inline constexpr int kReplyBufferSize = 10240;
inline constexpr int kIdentityBufferSize = 1024;

// Build settings: the instrument's USB identifiers and the default LAN address.
uint16_t DefaultUsbVendorId();
uint16_t DefaultUsbProductId();
const char* DefaultLanAddress();

struct TransportVariant {
  std::string filter;      // discovery filter (stored upper-cased)
  bool hexUsbIds = false;  // search "USB[0-9]*::0x....::0x....::?*::INSTR"
  uint16_t usbVendorId = 0;
  uint16_t usbProductId = 0;
  std::string defaultLanAddress;
  uint32_t openTimeoutMs = 10000;       // session time-out after an open
  uint32_t discoveryTimeoutMs = 10000;  // time-out of the identity check
  bool comWritePause = true;            // 20 ms before every COM write
  bool writeTrace = true;               // "Write\t<command>\n" debug line
  bool readTerminates = true;           // Read stores a zero after the reply

  static TransportVariant Scope();   // filter "KLP"
  static TransportVariant Editor();  // filter "KLX2", hex ids, 20 s open time-out
};

// True for a dotted IPv4 address: four decimal numbers 0..255 of at most
// three digits each, nothing else. The only LAN address the transport takes
// into a resource string.
bool IsDottedIPv4(const std::string& text);

// The link's pauses: before every COM write (the scope's variant), after
// every write on a byte stream (LAN, COM), and between a discovery's
// identity query and its reply.
inline constexpr int kComWritePauseMs = 20;
inline constexpr int kStreamWritePauseMs = 15;
inline constexpr int kDiscoveryReplyPauseMs = 5;

// How long a byte stream must stay silent before a command after a failed
// read, so that the late rest of the failed reply is dropped, not read as
// the next reply.
inline constexpr uint32_t kResyncQuietMs = 50;
// Most bytes dropped by one resynchronisation.
inline constexpr int64_t kMaxResyncBytes = 1 << 20;

// Where a reply holding a "#9" block is complete: the offset of "#9" plus the
// announced length (plus 1 for the line end on LAN). Only the received bytes
// before the first zero byte are searched. -1 when there is no block.
int64_t BlockExpectedTotal(const char* data, size_t count, bool lan);

// Text to the instrument's 8-bit code (Latin-1; other characters become '?'),
// and back.
std::string ToInstrumentText(const std::string& utf8);
std::string FromInstrumentText(const char* data, size_t length);
// Upper case of 8-bit instrument text (ASCII and Latin-1 letters).
std::string UpperInstrumentText(std::string text);

// What the instrument's identity reply names, field by field.
struct InstrumentIdentity {
  std::string manufacturer, model, serialNumber, firmwareVersion;
};

class CVisaSession {
 public:
  CVisaSession(const TransportVariant& variant, LinkClock& clock);
  ~CVisaSession();
  CVisaSession(const CVisaSession&) = delete;
  CVisaSession& operator=(const CVisaSession&) = delete;

  void FindDevices(std::vector<std::string>& list, int type, const std::string& filter);
  // True when the resource opened and answered the identity query with its
  // four fields. A failed open leaves what it opened until the next open or
  // CloseAll.
  [[nodiscard]] bool Open(const std::string& resource, int type);
  [[nodiscard]] bool OpenResource(const std::string& resource, int type);
  // Each true when the bytes went out (Read: when a whole reply came, its
  // byte count in *length).
  [[nodiscard]] bool WriteLine(const std::string& text8, int type);
  [[nodiscard]] bool Write(const std::string& text, int type);
  [[nodiscard]] bool Read(char* buffer, int type, int* length);
  // Raw bytes through the open session (the editor's block download).
  [[nodiscard]] bool WriteRaw(const char* data, int length, int type);
  void CloseAll();
  // From any thread: ends a read or write in progress (and a discovery's)
  // at once, and makes every later operation fail, for a program that
  // closes. It lasts as long as the session object.
  void Interrupt();
  bool Interrupted() const { return interrupted_.load(); }
  // True while bytes of a failed or cut reply may still be on the way; the
  // next command drops them first (LAN and COM).
  bool ResyncPending() const { return stale_.any; }
  // True once a read or write of the open session found the link broken
  // (the instrument's end closed, the device went away), or once the rest
  // of a failed reply did not come before the next command (LAN and COM):
  // the session is then out of step, and every later write and read fails
  // at once. A time-out alone is not a lost link. Cleared when the
  // sessions are closed.
  bool LinkLost() const { return linkLost_ || outOfStep_; }

  // The open sessions (VI_NULL when none).
  ViSession ResourceManager() const { return resourceManager_; }
  ViSession Instrument() const { return instrument_; }
  // What the last discovery found, one "model (resource);identity" a line.
  const std::vector<std::string>& UsbDisplayList() const { return usbDisplayList_; }
  const std::vector<std::string>& ComDisplayList() const { return comDisplayList_; }
  // The fields the last open took from the identity reply (a failed open
  // keeps those it took).
  const InstrumentIdentity& Identity() const { return identity_; }

 private:
  // What a failed or cut read left on a byte stream: the rest of a block by
  // count, the rest of a line, nothing (only what comes until quiet), or an
  // unknown reply (nothing of it came, or a block whose length has not all
  // come).
  struct Stale {
    bool any = false;
    int64_t count = 0;     // block bytes still owed
    bool lineEnd = false;  // then everything up to a line end
    bool quiet = false;    // nothing is owed
    std::string head;      // a block's start before its length was complete
    static Stale Quiet() {
      Stale s;
      s.any = s.quiet = true;
      return s;
    }
    static Stale LineEnd() {
      Stale s;
      s.any = s.lineEnd = true;
      return s;
    }
  };
  // What is owed after a read that took `count` bytes and failed or was cut.
  static Stale Owed(const char* buffer, int64_t count, int type, bool blockDone);
  void NoteStale(const char* buffer, int64_t count, int type, bool blockDone);
  // Drops what a failed read left before the next command goes out. When
  // the owed bytes do not come (one time-out for each read), the session is
  // out of step.
  void Resync(int type);
  // One line to the debug trace (platform/trace/trace.h).
  void Trace(const std::string& line) const;
  // The session that Interrupt ends (the open instrument, or the one a
  // discovery is asking).
  void SetInterruptible(ViSession session);
  // Passes the status on, noting a lost link.
  ViStatus Noted(ViStatus status);
  // How the open session's replies are framed: as `type` asks, except that
  // a USB name standing for a byte stream (a socket or a serial line, as
  // when the program is tried with the fake instrument) frames them as that
  // stream does.
  int Framing(int type) const { return type == kConnectUsb && streamFraming_ >= 0 ? streamFraming_ : type; }
  const TransportVariant& variant_;
  ViSession resourceManager_ = VI_NULL;
  ViSession instrument_ = VI_NULL;
  std::vector<std::string> usbDisplayList_, comDisplayList_;
  InstrumentIdentity identity_;
  bool linkLost_ = false;
  bool outOfStep_ = false;
  int streamFraming_ = -1;  // kConnectLan or kConnectCom for such a stream
  LinkClock& clock_;
  Stale stale_;
  std::string line_;  // the command line being written (its space is kept)
  std::mutex interruptMutex_;
  ViSession interruptible_ = VI_NULL;
  std::atomic<bool> interrupted_{false};
};

class CDevice {
 public:
  CDevice();
  virtual ~CDevice();
  virtual int Find();
  virtual int Open();
  virtual int Close();
  // True when the command line went out.
  [[nodiscard]] virtual bool Write(std::string command);
  // True when a reply came: its bytes in `buffer` (kReplyBufferSize + 1
  // bytes), their count in *length. A failed read of the transport hands
  // over length 0 and an empty buffer, never the previous reply.
  [[nodiscard]] virtual bool Read(char* buffer, int* length);
  virtual int GetUsbResourceCount();
  virtual int GetLanResourceCount();
  virtual int GetComResourceCount();
  // The waveform editor's raw block write; true when the bytes went out.
  [[nodiscard]] virtual bool WriteBlock(const char* data, int length);
  // True when the open link was found broken; false without a link.
  virtual bool LinkLost() const;
  // From any thread, for a program that closes: ends a read or write in
  // progress at once; from then on every operation of the device fails at
  // once (a find finds nothing, an open fails). The base has nothing to end.
  virtual void Interrupt();

  std::string GetIPAddress() const { return m_lanAddress; }
  void SetIPAddress(const std::string& address) { m_lanAddress = address; }

  std::string m_currentResource;
  std::vector<std::string> m_usbResources, m_lanResources, m_comResources;
  int m_connectionType = kConnectUsb;  // written directly by the connect request
  std::string m_lanAddress;
};

class CDeviceVisaDSO : public CDevice {
 public:
  explicit CDeviceVisaDSO(TransportVariant variant = TransportVariant::Scope(), LinkClock* clock = nullptr);
  ~CDeviceVisaDSO() override;

  int Find() override;
  int Open() override;
  int Close() override;
  [[nodiscard]] bool Write(std::string command) override;
  [[nodiscard]] bool Read(char* buffer, int* length) override;
  [[nodiscard]] bool WriteBlock(const char* data, int length) override;
  bool LinkLost() const override;
  void Interrupt() override;

  const CVisaSession& session() const { return m_session; }
  const TransportVariant& variant() const { return m_variant; }

 private:
  TransportVariant m_variant;  // before the session, which refers to it
  LinkClock& m_clock;

 public:
  CVisaSession m_session;
  std::string m_filter;
};

}  // namespace brisolt::link
