#include "common/transport/device.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/text/text.h"
#include "platform/trace/trace.h"

#ifndef BRISOLT_USB_VENDOR_ID
#define BRISOLT_USB_VENDOR_ID 0x1209
#endif
#ifndef BRISOLT_USB_PRODUCT_ID
#define BRISOLT_USB_PRODUCT_ID 0x0001
#endif
#ifndef BRISOLT_DEFAULT_LAN_ADDRESS
#define BRISOLT_DEFAULT_LAN_ADDRESS "192.168.1.100"
#endif

namespace brisolt::link {

uint16_t DefaultUsbVendorId() { return BRISOLT_USB_VENDOR_ID; }
uint16_t DefaultUsbProductId() { return BRISOLT_USB_PRODUCT_ID; }
const char* DefaultLanAddress() { return BRISOLT_DEFAULT_LAN_ADDRESS; }

TransportVariant TransportVariant::Scope() {
  TransportVariant v;
  v.filter = "KLP";
  v.hexUsbIds = false;
  v.usbVendorId = DefaultUsbVendorId();
  v.usbProductId = DefaultUsbProductId();
  v.defaultLanAddress = DefaultLanAddress();
  v.openTimeoutMs = 10000;
  v.discoveryTimeoutMs = 10000;
  v.comWritePause = true;
  v.writeTrace = true;
  v.readTerminates = true;
  return v;
}

TransportVariant TransportVariant::Editor() {
  TransportVariant v = Scope();
  v.filter = "KLX2";
  v.hexUsbIds = true;
  v.openTimeoutMs = 20000;
  v.comWritePause = false;
  v.writeTrace = false;
  v.readTerminates = false;
  return v;
}

bool IsDottedIPv4(const std::string& text) {
  int parts = 0;
  std::size_t i = 0;
  for (;;) {
    const std::size_t start = i;
    int value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3) {
      value = value * 10 + (text[i] - '0');
      ++i;
    }
    if (i == start || value > 255) return false;
    ++parts;
    if (i == text.size()) return parts == 4;
    if (text[i] != '.' || parts == 4) return false;
    ++i;
  }
}

int64_t BlockExpectedTotal(const char* data, size_t count, bool lan) {
  if (!data || count == 0) return -1;
  // As a zero-terminated search, but never past the bytes received.
  const char* end = static_cast<const char*>(std::memchr(data, 0, count));
  size_t limit = end ? static_cast<size_t>(end - data) : count;
  for (size_t p = 0; p + 1 < limit; ++p) {
    if (data[p] != '#' || data[p + 1] != '9') continue;
    int64_t n = 0;
    for (size_t i = p + 2; i < p + 11 && i < limit; ++i) {
      if (data[i] < '0' || data[i] > '9') break;
      n = n * 10 + (data[i] - '0');
    }
    return static_cast<int64_t>(p) + n + (lan ? 1 : 0);
  }
  return -1;
}

std::string ToInstrumentText(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Code points up to 0xFF are the instrument's Latin-1; any other, and each
  // byte of a broken sequence (an overlong NUL included), becomes '?'.
  for (size_t i = 0; i < utf8.size();) {
    const std::optional<char32_t> cp = plat::NextUtf8(utf8, i);
    out.push_back(cp && *cp <= 0xFF ? static_cast<char>(*cp) : '?');
  }
  return out;
}

std::string FromInstrumentText(const char* data, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string UpperInstrumentText(std::string text) {
  // Works on the UTF-8 form of 8-bit text: ASCII letters, and the Latin-1
  // lower-case letters U+00E0..U+00FE (except U+00F7), which are C3 A0..C3 BE.
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 'a' && c <= 'z') {
      text[i] = static_cast<char>(c - 32);
    } else if (c == 0xC3 && i + 1 < text.size()) {
      unsigned char d = static_cast<unsigned char>(text[i + 1]);
      if (d >= 0xA0 && d <= 0xBE && d != 0xB7) text[i + 1] = static_cast<char>(d - 0x20);
      ++i;
    }
  }
  return text;
}

namespace {

bool IsStream(int type) { return type == kConnectLan || type == kConnectCom; }

// The offset of the first "#9" among the received bytes (as a zero-terminated
// search), and whether its nine digits have all arrived. -1: no block.
int64_t BlockMark(const char* data, size_t count, bool* digitsComplete) {
  *digitsComplete = false;
  const char* zero = static_cast<const char*>(std::memchr(data, 0, count));
  const size_t limit = zero ? static_cast<size_t>(zero - data) : count;
  for (size_t p = 0; p + 1 < limit; ++p) {
    if (data[p] != '#' || data[p + 1] != '9') continue;
    *digitsComplete = p + 11 <= limit;
    return static_cast<int64_t>(p);
  }
  return -1;
}

std::string Format(const char* fmt, const std::string& a) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, a.c_str());
  return buf;
}

}  // namespace

// ---------------------------------------------------------------------------
// CVisaSession

CVisaSession::CVisaSession(const TransportVariant& variant, LinkClock& clock) : variant_(variant), clock_(clock) {}

CVisaSession::~CVisaSession() { CloseAll(); }

void CVisaSession::Trace(const std::string& line) const { plat::DebugTrace(line); }

void CVisaSession::SetInterruptible(ViSession session) {
  std::lock_guard<std::mutex> lock(interruptMutex_);
  interruptible_ = session;
  // An interrupt that came while the session was being opened ends it now.
  if (session != VI_NULL && interrupted_.load()) brisoltVisaInterrupt(session);
}

void CVisaSession::Interrupt() {
  std::lock_guard<std::mutex> lock(interruptMutex_);
  interrupted_.store(true);
  if (interruptible_ != VI_NULL) brisoltVisaInterrupt(interruptible_);
}

void CVisaSession::CloseAll() {
  linkLost_ = false;
  outOfStep_ = false;
  streamFraming_ = -1;
  stale_ = Stale();
  if (instrument_ != VI_NULL) {
    SetInterruptible(VI_NULL);
    viClose(instrument_);
    instrument_ = VI_NULL;
  }
  if (resourceManager_ != VI_NULL) {
    viClose(resourceManager_);
    resourceManager_ = VI_NULL;
  }
}

void CVisaSession::FindDevices(std::vector<std::string>& list, int type, const std::string& filter) {
  std::vector<std::string>& display = type == kConnectCom ? comDisplayList_ : usbDisplayList_;
  display.clear();
  ViSession rm = VI_NULL;
  if (viOpenDefaultRM(&rm) < 0) return;

  std::string expression;
  if (type == kConnectCom) {
    expression = "ASRL?*INSTR{VI_ATTR_ASRL_BAUD == 115200}";
  } else if (variant_.hexUsbIds) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "USB[0-9]*::0x%04X::0x%04X::?*::INSTR", variant_.usbVendorId, variant_.usbProductId);
    expression = buf;
  } else {
    char buf[96];
    std::snprintf(buf, sizeof buf, "USB[0-9]*::%u::%u::?*INSTR", variant_.usbVendorId, variant_.usbProductId);
    expression = buf;
  }

  ViFindList found = VI_NULL;
  ViUInt32 count = 0;
  ViChar description[VI_FIND_BUFLEN] = {0};
  viFindRsrc(rm, expression.c_str(), &found, &count, description);
  for (ViUInt32 i = 0; i < count && !interrupted_.load(); ++i) {
    std::string resource = description;
    std::string identity;
    ViSession instr = VI_NULL;
    if (viOpen(rm, description, VI_NULL, VI_NULL, &instr) >= 0) {
      SetInterruptible(instr);
      if (type == kConnectCom) viSetAttribute(instr, VI_ATTR_TERMCHAR_EN, VI_TRUE);
      viSetAttribute(instr, VI_ATTR_TMO_VALUE, variant_.discoveryTimeoutMs);
      ViUInt32 written = 0;
      if (viWrite(instr, reinterpret_cast<ViConstBuf>("*IDN?\n"), 6, &written) == VI_SUCCESS) {
        clock_.SleepMs(kDiscoveryReplyPauseMs);
        char reply[kIdentityBufferSize] = {0};
        ViUInt32 got = 0;
        if (viRead(instr, reinterpret_cast<ViPBuf>(reply), kIdentityBufferSize, &got) >= 0) {
          size_t n = std::min<size_t>(got, kIdentityBufferSize);
          const char* zero = static_cast<const char*>(std::memchr(reply, 0, n));
          if (zero) n = static_cast<size_t>(zero - reply);
          identity = FromInstrumentText(reply, n);
        }
      }
      SetInterruptible(VI_NULL);
      viClose(instr);
    }
    identity = UpperInstrumentText(identity);
    bool accepted = filter.empty() || identity.find(filter) != std::string::npos ||
                    identity.find("UNDEFINED") != std::string::npos || identity.find("CN") != std::string::npos ||
                    identity.find("1.1.1") != std::string::npos;
    size_t first = identity.find(',');
    size_t second = first == std::string::npos ? first : identity.find(',', first + 1);
    if (accepted && second != std::string::npos) {
      std::string model = identity.substr(first + 1, second - first - 1);
      display.push_back(model + " (" + resource + ");" + identity);
      list.push_back(resource);
    }
    if (i + 1 < count) {
      description[0] = 0;
      if (viFindNext(found, description) < 0) break;
    }
  }
  if (found != VI_NULL) viClose(found);
  viClose(rm);
}

ViStatus CVisaSession::Noted(ViStatus status) {
  if (status == VI_ERROR_CONN_LOST) linkLost_ = true;
  return status;
}

bool CVisaSession::Open(const std::string& resource, int type) {
  // A failed open earlier may have left sessions open: close them first.
  CloseAll();
  if (interrupted_.load()) return false;
  if (viOpenDefaultRM(&resourceManager_) < 0) {
    resourceManager_ = VI_NULL;
    return false;
  }
  if (!OpenResource(resource, type)) return false;
  if (!Write("*IDN?", type)) return false;
  char buffer[kReplyBufferSize + 1] = {0};
  int length = 0;
  if (!Read(buffer, type, &length)) return false;
  size_t n = static_cast<size_t>(std::clamp(length, 0, kReplyBufferSize));
  const char* zero = static_cast<const char*>(std::memchr(buffer, 0, n));
  if (zero) n = static_cast<size_t>(zero - buffer);
  std::string reply = FromInstrumentText(buffer, n);

  size_t c1 = reply.find(',');
  if (c1 == std::string::npos) return false;
  identity_.manufacturer = reply.substr(0, c1);
  size_t c2 = reply.find(',', c1 + 1);
  if (c2 == std::string::npos) return false;
  identity_.model = reply.substr(c1 + 1, c2 - c1 - 1);
  size_t c3 = reply.find(',', c2 + 1);
  if (c3 == std::string::npos) return false;
  identity_.serialNumber = reply.substr(c2 + 1, c3 - c2 - 1);
  identity_.firmwareVersion = reply.substr(c3 + 1);
  return true;
}

bool CVisaSession::OpenResource(const std::string& resource, int type) {
  if (resource.empty()) return false;
  std::string name = ToInstrumentText(resource);
  ViSession instr = VI_NULL;
  if (viOpen(resourceManager_, name.c_str(), VI_NULL, VI_NULL, &instr) < 0) {
    Trace("Transport: cannot open " + resource + "\n");
    return false;
  }
  instrument_ = instr;
  SetInterruptible(instr);
  // A USB message device hands over a whole reply in one read; a socket or
  // a serial line found under a USB name has no message ends, and a block
  // with a line feed among its samples would end at that byte: its replies
  // are read as the stream's own.
  ViUInt16 interface = 0;
  if (type == kConnectUsb && viGetAttribute(instr, VI_ATTR_INTF_TYPE, &interface) >= 0) {
    if (interface == VI_INTF_TCPIP) streamFraming_ = kConnectLan;
    if (interface == VI_INTF_ASRL) streamFraming_ = kConnectCom;
  }
  if (IsStream(Framing(type))) viSetAttribute(instrument_, VI_ATTR_TERMCHAR_EN, VI_TRUE);
  viSetAttribute(instrument_, VI_ATTR_TMO_VALUE, variant_.openTimeoutMs);
  return true;
}

bool CVisaSession::WriteLine(const std::string& text8, int type) {
  if (instrument_ == VI_NULL || outOfStep_) return false;
  if (stale_.any) Resync(Framing(type));
  if (outOfStep_) return false;
  // The text up to its first zero, then a newline in the zero's place.
  line_.assign(text8.c_str());
  line_.push_back('\n');
  ViUInt32 written = 0;
  if (Noted(viWrite(instrument_, reinterpret_cast<ViConstBuf>(line_.data()), static_cast<ViUInt32>(line_.size()),
                    &written)) != VI_SUCCESS)
    return false;
  if (IsStream(type)) clock_.SleepMs(kStreamWritePauseMs);
  return true;
}

bool CVisaSession::Write(const std::string& text, int type) { return WriteLine(ToInstrumentText(text), type); }

bool CVisaSession::WriteRaw(const char* data, int length, int type) {
  if (instrument_ == VI_NULL || outOfStep_ || !data || length < 0) return false;
  if (stale_.any) Resync(Framing(type));
  if (outOfStep_) return false;
  ViUInt32 written = 0;
  if (Noted(viWrite(instrument_, reinterpret_cast<ViConstBuf>(data), static_cast<ViUInt32>(length), &written)) !=
      VI_SUCCESS)
    return false;
  if (IsStream(type)) clock_.SleepMs(kStreamWritePauseMs);
  return true;
}

CVisaSession::Stale CVisaSession::Owed(const char* buffer, int64_t count, int type, bool blockDone) {
  Stale owed;
  owed.any = true;
  bool digits = false;
  const int64_t mark = count > 0 ? BlockMark(buffer, static_cast<size_t>(count), &digits) : -1;
  if (mark >= 0 && digits) {
    // A block: its rest by the announced count (its line end included on
    // LAN), then on COM the line end after it.
    const int64_t expected = BlockExpectedTotal(buffer, static_cast<size_t>(count), type == kConnectLan);
    owed.count = blockDone ? 0 : std::max<int64_t>(expected - count, 0);
    if (owed.count > kMaxResyncBytes) {
      owed.count = 0;  // not a packet: only what comes until quiet
      owed.quiet = true;
    } else if (type == kConnectCom) {
      owed.lineEnd = true;
    } else if (owed.count == 0) {
      owed.quiet = true;
    }
  } else if (mark >= 0) {
    // The block's length has not all come: its start is kept, so that the
    // rest can be counted once the digits arrive.
    owed.head.assign(buffer + mark, static_cast<size_t>(count - mark));
  } else if (count > 0) {
    if (buffer[count - 1] != '\n')
      owed.lineEnd = true;  // the rest of a line
    else
      owed.quiet = true;
  }
  // Otherwise nothing of the reply came: the whole reply may still come.
  return owed;
}

void CVisaSession::NoteStale(const char* buffer, int64_t count, int type, bool blockDone) {
  stale_ = Owed(buffer, count, type, blockDone);
}

void CVisaSession::Resync(int type) {
  Stale owed = stale_;
  stale_ = Stale();
  if (instrument_ == VI_NULL || interrupted_.load()) return;
  ViUInt32 timeout = variant_.openTimeoutMs;
  viGetAttribute(instrument_, VI_ATTR_TMO_VALUE, &timeout);
  std::vector<char> scratch(kReplyBufferSize);
  int64_t dropped = 0;
  auto readSome = [&](ViUInt32 ask, ViUInt32* got) {
    *got = 0;
    ViStatus st = Noted(viRead(instrument_, reinterpret_cast<ViPBuf>(scratch.data()), ask, got));
    *got = std::min(*got, ask);
    dropped += *got;
    return st;
  };
  bool ok = true;
  if (!owed.quiet && owed.count == 0 && !owed.lineEnd) {
    // Nothing of the reply came, or not all of its block's length: its
    // first bytes are waited for one time-out, then what they announce.
    ViUInt32 got = 0;
    const ViStatus st = readSome(kReplyBufferSize, &got);
    if (got == 0) {
      ok = st >= 0;
    } else {
      std::string seen = owed.head;
      seen.append(scratch.data(), got);
      owed = Owed(seen.data(), static_cast<int64_t>(seen.size()), type, false);
      if (!owed.head.empty()) ok = false;  // a length that still did not come
    }
  }
  // What is known to be owed, within one time-out for each read.
  for (int64_t left = owed.count; ok && left > 0;) {
    ViUInt32 got = 0;
    const ViUInt32 ask = static_cast<ViUInt32>(std::min<int64_t>(left, kReplyBufferSize));
    ok = readSome(ask, &got) >= 0 && got > 0;
    left -= got;
  }
  if (ok && owed.lineEnd) {
    for (;;) {
      ViUInt32 got = 0;
      ok = readSome(kReplyBufferSize, &got) >= 0;
      if (!ok || (got > 0 && scratch[got - 1] == '\n') || dropped > kMaxResyncBytes) break;
    }
  }
  // Then anything else that comes, until the stream is quiet.
  viSetAttribute(instrument_, VI_ATTR_TMO_VALUE, kResyncQuietMs);
  for (int reads = 0;
       (ok || dropped > 0) && reads < 64 && dropped <= kMaxResyncBytes && !linkLost_ && !interrupted_.load(); ++reads) {
    ViUInt32 got = 0;
    if (readSome(kReplyBufferSize, &got) < 0 && got == 0) break;  // quiet (or the link failed)
  }
  viSetAttribute(instrument_, VI_ATTR_TMO_VALUE, timeout);
  if (!ok && dropped == 0 && !interrupted_.load()) {
    // Nothing of what is owed came within a time-out: it may still come,
    // after the next command went out, and would be read as its reply. The
    // session is out of step for good and is treated as a lost link, so a
    // new connect starts on a fresh session. (Owed bytes that came and then
    // stopped for a whole time-out end a reply the instrument cut short.)
    outOfStep_ = true;
    Trace("Transport: the rest of the failed reply did not come; the session is out of step, the link is lost\n");
    return;
  }
  char line[128];
  std::snprintf(line, sizeof line, "Transport: resynchronised, %lld stale bytes dropped%s\n",
                static_cast<long long>(dropped), ok ? "" : " (the reply stopped short)");
  Trace(line);
}

bool CVisaSession::Read(char* buffer, int type, int* length) {
  if (instrument_ == VI_NULL || outOfStep_ || !buffer || !length) return false;
  type = Framing(type);
  const bool stream = IsStream(type);
  ViUInt32 got = 0;
  ViStatus st = Noted(viRead(instrument_, reinterpret_cast<ViPBuf>(buffer), kReplyBufferSize, &got));
  int64_t count = std::min<ViUInt32>(got, kReplyBufferSize);
  if (st < 0) {
    if (stream) NoteStale(buffer, count, type, false);
    return false;
  }
  if (!stream) {
    *length = static_cast<int>(count);
    return true;
  }
  const int64_t expected = BlockExpectedTotal(buffer, static_cast<size_t>(count), type == kConnectLan);
  if (expected >= kReplyBufferSize) {
    // Too long for the buffer: the read fails, and the block is dropped
    // before the next command.
    NoteStale(buffer, count, type, false);
    return false;
  }
  if (count < expected) {
    // The rest of the block is read by its count, in one read where it has
    // come: the line feeds among its samples do not end it.
    viSetAttribute(instrument_, VI_ATTR_TERMCHAR_EN, VI_FALSE);
    while (count < expected) {
      const ViUInt32 ask = static_cast<ViUInt32>(std::min<int64_t>({expected - count, kReplyBufferSize - count}));
      got = 0;
      st = Noted(viRead(instrument_, reinterpret_cast<ViPBuf>(buffer + count), ask, &got));
      count += std::min(got, ask);
      if (st < 0) break;
    }
    viSetAttribute(instrument_, VI_ATTR_TERMCHAR_EN, VI_TRUE);
    if (st < 0) {
      if (count < expected && buffer[count - 1] == '\n') {
        // The instrument ended the packet with its line end short of the
        // length it announced, then fell silent for a whole time-out: the
        // packet is short, nothing more of it is owed. What still comes
        // before the next command is dropped, without waiting for it.
        stale_ = Stale::Quiet();
      } else {
        NoteStale(buffer, count, type, count >= expected);
      }
      return false;
    }
  }
  if (expected >= 0 && type == kConnectCom && count == expected) {
    // On COM the line end after a block is not in its announced length.
    // When the block's own last byte is a line feed the read stopped right
    // there: the line end is still to come, read by count, not by looking
    // at the last byte (which may be sample data).
    got = 0;
    const ViUInt32 ask = static_cast<ViUInt32>(std::min<int64_t>(16, kReplyBufferSize - count));
    st = Noted(viRead(instrument_, reinterpret_cast<ViPBuf>(buffer + count), ask, &got));
    count += std::min(got, ask);
    if (st < 0 || buffer[count - 1] != '\n') stale_ = Stale::LineEnd();  // the block itself is whole
  } else if (expected < 0 && st == VI_SUCCESS_MAX_CNT && buffer[count - 1] != '\n') {
    // A line longer than the reply buffer: the buffer's worth is the reply,
    // the rest of the line is dropped before the next command.
    stale_ = Stale::LineEnd();
  }
  *length = static_cast<int>(count);
  return true;
}

// ---------------------------------------------------------------------------
// CDevice

CDevice::CDevice() : m_lanAddress(DefaultLanAddress()) {}
CDevice::~CDevice() = default;
int CDevice::Find() { return 0; }
int CDevice::Open() { return 0; }
int CDevice::Close() { return 0; }
bool CDevice::Write(std::string) { return false; }
bool CDevice::Read(char*, int*) { return false; }
int CDevice::GetUsbResourceCount() { return static_cast<int>(m_usbResources.size()); }
int CDevice::GetLanResourceCount() { return static_cast<int>(m_lanResources.size()); }
int CDevice::GetComResourceCount() { return static_cast<int>(m_comResources.size()); }
bool CDevice::WriteBlock(const char*, int) { return false; }
bool CDevice::LinkLost() const { return false; }
void CDevice::Interrupt() {}

// ---------------------------------------------------------------------------
// CDeviceVisaDSO

CDeviceVisaDSO::CDeviceVisaDSO(TransportVariant variant, LinkClock* clock)
    : m_variant(std::move(variant)),
      m_clock(clock ? *clock : DefaultLinkClock()),
      m_session(m_variant, m_clock),
      m_filter(UpperInstrumentText(m_variant.filter)) {
  if (!m_variant.defaultLanAddress.empty()) m_lanAddress = m_variant.defaultLanAddress;
}

CDeviceVisaDSO::~CDeviceVisaDSO() = default;

int CDeviceVisaDSO::Find() {
  if (m_connectionType == kConnectCom) {
    m_comResources.clear();
    m_session.FindDevices(m_comResources, kConnectCom, m_filter);
    return static_cast<int>(m_comResources.size());
  }
  if (m_connectionType == kConnectLan) {
    m_lanResources.clear();
    // The address becomes part of a resource string: only four numbers pass.
    if (!IsDottedIPv4(m_lanAddress)) {
      plat::DebugTrace("Transport: LAN address is not a dotted IPv4 address\n");
      return 0;
    }
    m_lanResources.push_back(Format("TCPIP0::%s::5025::SOCKET", m_lanAddress));
    return static_cast<int>(m_lanResources.size());
  }
  m_usbResources.clear();
  m_session.FindDevices(m_usbResources, kConnectUsb, m_filter);
  return static_cast<int>(m_usbResources.size());
}

int CDeviceVisaDSO::Open() {
  int type = m_connectionType == kConnectLan || m_connectionType == kConnectCom ? m_connectionType : kConnectUsb;
  const auto& list = type == kConnectLan ? m_lanResources : type == kConnectCom ? m_comResources : m_usbResources;
  if (list.empty()) return 0;
  m_currentResource = list.front();
  return m_session.Open(m_currentResource, type) ? 1 : 0;
}

int CDeviceVisaDSO::Close() {
  m_session.CloseAll();
  return 0;
}

bool CDeviceVisaDSO::Write(std::string command) {
  int type = m_connectionType;
  if (m_variant.comWritePause && type == kConnectCom) m_clock.SleepMs(kComWritePauseMs);
  const bool written = m_session.Write(command, type);
  if (m_variant.writeTrace) plat::DebugTrace("Write\t" + command + "\n");
  return written;
}

bool CDeviceVisaDSO::Read(char* buffer, int* length) {
  if (!buffer || !length) return false;
  if (!m_session.Read(buffer, m_connectionType, length)) {
    // A failed read hands over nothing, never the previous reply.
    *length = 0;
    buffer[0] = 0;
    return false;
  }
  if (m_variant.readTerminates) buffer[std::clamp(*length, 0, kReplyBufferSize)] = 0;
  return true;
}

bool CDeviceVisaDSO::LinkLost() const { return m_session.LinkLost(); }
void CDeviceVisaDSO::Interrupt() { m_session.Interrupt(); }

bool CDeviceVisaDSO::WriteBlock(const char* data, int length) {
  return m_session.WriteRaw(data, length, m_connectionType);
}

}  // namespace brisolt::link
