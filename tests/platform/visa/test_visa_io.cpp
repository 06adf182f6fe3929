// The instrument I/O library against the fake instrument on loopback TCP
// (addresses 127.0.1.<n>) and on a pseudo-terminal.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "../../../platform/visa/src/internal.h"
#include "fake/fake_instrument.h"
#include "platform/visa/visa.h"
#include "platform/visa/visa_test.h"

using brisolt::fake::FakeInstrument;
using brisolt::fake::FakeReply;
using brisolt::fake::Line;

namespace {

std::string Tcp(const std::string& address) { return "TCPIP0::" + address + "::5025::SOCKET"; }

// Test helper that owns one resource manager and at most one instrument session. Only the manager
// is closed on destruction; InvalidAndClosedSessionsAreRefused shows that closing a manager also
// closes the sessions opened from it.
class Session {
 public:
  // A failed open only records a failure and leaves rm at 0, so later calls on this Session return
  // error statuses instead of stopping the test here.
  Session() { EXPECT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS); }
  ~Session() { viClose(rm); }
  // The fourth argument is the open time-out in milliseconds. Errors are negative statuses, which
  // is why the tests check failed opens with EXPECT_LT(..., 0).
  ViStatus Open(const std::string& resource) { return viOpen(rm, resource.c_str(), VI_NULL, 2000, &vi); }
  // Writes the whole string in one viWrite call and drops the count written, so callers see only
  // the status.
  ViStatus Send(const std::string& s) {
    ViUInt32 n = 0;
    return viWrite(vi, reinterpret_cast<ViConstBuf>(s.data()), static_cast<ViUInt32>(s.size()), &n);
  }
  // Reads at most count bytes and trims the buffer to the count actually delivered. The string
  // therefore holds exactly what arrived, even when the status is an error such as a time-out.
  ViStatus Receive(std::string* out, uint32_t count = 4096) {
    std::string buf(count, '\0');
    ViUInt32 got = 0;
    ViStatus st = viRead(vi, reinterpret_cast<ViPBuf>(buf.data()), count, &got);
    *out = buf.substr(0, got);
    return st;
  }
  // Both stay 0 until opened; the tests compare against 0 to see that a failed open left no
  // session behind.
  ViSession rm = 0, vi = 0;
};

// Milliseconds since t0 on the monotonic clock. Tests use it to bound how long a time-out or
// interrupt took.
int64_t ElapsedMs(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

// Each read stops just after the first line feed and keeps the rest for the next read. The reply
// "ab\n\x01\ncd" plus its line end gives four reads: "ab\n", "\x01\n", "cd" cut by a count of 2,
// then the lone "\n".
TEST(VisaTcp, ReadEndsAtTheTermCharAndKeepsWhatFollows) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.1.1"));
  // The literal is split so the escape \x0A ends there; written together, "\x0Acd" would take c
  // and d as more hex digits.
  fake.Reply("Q?", std::string("ab\n\x01\x0A"
                               "cd"));  // binary 0x0A inside, line end after
  fake.Start();
  Session s;
  ASSERT_EQ(s.Open(Tcp("127.0.1.1")), VI_SUCCESS);
  // Reads stop at the line feed only because this is enabled; the Attributes test shows it is off
  // by default.
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  ASSERT_EQ(s.Send("Q?\n"), VI_SUCCESS);
  std::string r;
  EXPECT_EQ(s.Receive(&r), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(r, "ab\n");
  EXPECT_EQ(s.Receive(&r), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(r, "\x01\n");
  // A count of 2 covers exactly "cd", so the read ends on its count (MAX_CNT) and the line feed
  // waits for the next read.
  EXPECT_EQ(s.Receive(&r, 2), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(r, "cd");
  EXPECT_EQ(s.Receive(&r), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(r, "\n");
}

// With the termination character off, a read of 11 has to gather the 10 digits plus the line end
// from chunks of 3, 3, 3 and 2 bytes. It still reports MAX_CNT even though its last byte is a line
// feed.
TEST(VisaTcp, WithoutTermCharAReadFillsItsCount) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.1.2"));
  FakeReply slow = Line("0123456789");
  slow.chunkSize = 3;
  slow.chunkPauseMs = 2;
  // The handler copies slow and returns the same paced reply for every Q? command.
  fake.On("Q?", [slow](const std::string&) { return std::optional<FakeReply>(slow); });
  fake.Start();
  Session s;
  ASSERT_EQ(s.Open(Tcp("127.0.1.2")), VI_SUCCESS);
  ASSERT_EQ(s.Send("Q?\n"), VI_SUCCESS);
  std::string r;
  EXPECT_EQ(s.Receive(&r, 11), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(r, "0123456789\n");
}

// Binary bytes with line feeds among them.
std::string Pattern(size_t n) {
  // Byte i is (i*7+3) mod 251, so values run from 0 to 250 and repeat every 251 bytes. Index 1
  // gives 10, a line feed, and there is one more in every period, so a read that honoured the
  // termination character would stop inside the data.
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) % 251);
  return s;
}

// Builds a reply of exactly these bytes. The tests rely on nothing being appended: "first\nsec"
// leaves "sec" pending after the first line. A chunk size and pause of 0 are the defaults.
std::optional<FakeReply> Exactly(std::string bytes, size_t chunkSize = 0, int chunkPauseMs = 0) {
  FakeReply r;
  r.bytes = std::move(bytes);
  r.chunkSize = chunkSize;
  r.chunkPauseMs = chunkPauseMs;
  return r;
}

// A read for more than the read-ahead buffer holds takes the bytes straight
// into the caller's buffer; what follows the termination character there is
// the next read's, however far it reaches.
TEST(VisaTcpDirect, WhatFollowsTheTermCharInTheCallersBufferIsKept) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.67.1"));
  const std::string tail(5000, 'z');
  fake.On("A?", [](const std::string&) { return Exactly("first\nsec"); });
  fake.On("B?", [tail](const std::string&) { return Exactly("ond\n" + tail + "\n"); });
  fake.Start();
  Session s;
  ASSERT_EQ(s.Open(Tcp("127.0.67.1")), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  // A count of 70000 puts every read here on the direct path into the caller's buffer.
  const uint32_t big = 70000;
  std::string r;
  ASSERT_EQ(s.Send("A?\n"), VI_SUCCESS);
  EXPECT_EQ(s.Receive(&r, big), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(r, "first\n");
  ASSERT_EQ(s.Send("B?\n"), VI_SUCCESS);
  // The reply to A? left "sec" pending, so this read joins it with "ond\n" and stops there. The
  // 5000 z's and their line feed stay behind.
  EXPECT_EQ(s.Receive(&r, big), VI_SUCCESS_TERM_CHAR);  // "sec" kept, "ond\n" received
  EXPECT_EQ(r, "second\n");
  // 5001 bytes remain: this read takes 3000 by count, and the next returns the other 2000 z's plus
  // "\n" by the termination character.
  EXPECT_EQ(s.Receive(&r, 3000), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(r, tail.substr(0, 3000));
  EXPECT_EQ(s.Receive(&r, big), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(r, tail.substr(3000) + "\n");
}

// Without the termination character a large read fills its count from the
// read-ahead buffer, then from short receives, and takes nothing beyond it.
TEST(VisaTcpDirect, ALargeCountIsFilledAcrossShortReceivesAndStopsAtIt) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.67.2"));
  const std::string data = Pattern(6000);
  // The 6010-byte reply ("HDR\n" is 4, data 6000, "\nNEXT\n" 6) arrives in chunks of 1500, 1500,
  // 1500, 1500 and 10, 3 ms apart, so the 6000-byte read spans several receives.
  fake.On("D?", [data](const std::string&) { return Exactly("HDR\n" + data + "\nNEXT\n", 1500, 3); });
  fake.On("E?", [data](const std::string&) { return Exactly(data + "\nNEXT\n"); });
  fake.Start();
  Session s;
  ASSERT_EQ(s.Open(Tcp("127.0.67.2")), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  ASSERT_EQ(s.Send("D?\n"), VI_SUCCESS);
  std::string r;
  EXPECT_EQ(s.Receive(&r), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(r, "HDR\n");
  // Turned off so the read is not cut at the line feed at data[1]; only the count of 6000 ends it.
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TERMCHAR_EN, VI_FALSE), VI_SUCCESS);
  EXPECT_EQ(s.Receive(&r, 6000), VI_SUCCESS_MAX_CNT);
  EXPECT_TRUE(r == data) << "got " << r.size() << " bytes";
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  // Re-enabled to show that the large read took nothing past its count: the data's trailing "\n"
  // and then "NEXT\n" are still there.
  EXPECT_EQ(s.Receive(&r), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(r, "\n");
  EXPECT_EQ(s.Receive(&r), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(r, "NEXT\n");

  // All of it in one piece, with the read-ahead buffer empty.
  ASSERT_EQ(s.Send("E?\n"), VI_SUCCESS);
  // The previous reply was read to its end, so this large read starts with nothing buffered.
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TERMCHAR_EN, VI_FALSE), VI_SUCCESS);
  EXPECT_EQ(s.Receive(&r, 6000), VI_SUCCESS_MAX_CNT);
  EXPECT_TRUE(r == data) << "got " << r.size() << " bytes";
  // "\nNEXT\n" is exactly 6 bytes, so a count of 6 takes the rest of the reply.
  EXPECT_EQ(s.Receive(&r, 6), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(r, "\nNEXT\n");
}

// A large read that times out hands over what came, and the next reply is
// read whole.
TEST(VisaTcpDirect, AShortLargeReadReportsWhatCameAtTheTimeOut) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.67.3"));
  // part has no line end and the termination character is off, so only the time-out can end a read
  // for more than 3000 bytes. next is 2001 bytes.
  const std::string part = Pattern(3000), next = std::string(2000, 'q') + "\n";
  fake.On("P?", [part](const std::string&) { return Exactly(part); });
  fake.On("Q?", [next](const std::string&) { return Exactly(next); });
  fake.Start();
  Session s;
  ASSERT_EQ(s.Open(Tcp("127.0.67.3")), VI_SUCCESS);
  // A 300 ms time-out keeps the expected wait short.
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
  ASSERT_EQ(s.Send("P?\n"), VI_SUCCESS);
  std::string r;
  EXPECT_EQ(s.Receive(&r, 5000), VI_ERROR_TMO);
  EXPECT_TRUE(r == part) << "got " << r.size() << " bytes";
  ASSERT_EQ(s.Send("Q?\n"), VI_SUCCESS);
  // A count of 2001 returns next whole with MAX_CNT, which shows nothing of part lingered and none
  // of next was lost.
  EXPECT_EQ(s.Receive(&r, 2001), VI_SUCCESS_MAX_CNT);
  EXPECT_EQ(r, next);
}

TEST(VisaTcp, ReadAndOpenAreBoundedByTheirTimeOuts) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.1.3"));
  fake.Start();
  Session s;
  ASSERT_EQ(s.Open(Tcp("127.0.1.3")), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, 200), VI_SUCCESS);
  // The test expects no reply to SILENT, so the read below can only end by the time-out.
  ASSERT_EQ(s.Send("SILENT\n"), VI_SUCCESS);
  std::string r;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(s.Receive(&r), VI_ERROR_TMO);
  int64_t ms = ElapsedMs(t0);
  // The read waited at least about the 200 ms asked, and returned no bytes.
  EXPECT_GE(ms, 190);
  EXPECT_LT(ms, 5000);
  EXPECT_EQ(r, "");

  // Nothing listens here: the open fails without waiting for a time-out.
  Session none;
  EXPECT_LT(none.Open(Tcp("127.0.1.99")), 0);
  EXPECT_EQ(none.vi, 0u);
}

TEST(VisaTcp, AWriteToAPeerThatDoesNotReadEndsAtTheTimeOut) {
  // A listening socket that never accepts nor reads: the handshake completes
  // in the backlog, then the buffers fill.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  // SO_REUSEADDR lets the bind on port 5025 succeed while connections from earlier runs on that
  // address linger.
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(5025);
  inet_pton(AF_INET, "127.0.1.10", &a.sin_addr);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // With a backlog of 1, the kernel completes the client's connect even though accept is never
  // called.
  ASSERT_EQ(listen(fd, 1), 0);
  Session s;
  ASSERT_EQ(s.Open(Tcp("127.0.1.10")), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
  // 64 << 20 is 67108864 bytes. That is more than both socket buffers can take from a peer that
  // never reads, so the write blocks until the time-out; the size still fits in ViUInt32.
  std::string big(64 << 20, 'x');
  ViUInt32 written = 0;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(viWrite(s.vi, reinterpret_cast<ViConstBuf>(big.data()), static_cast<ViUInt32>(big.size()), &written),
            VI_ERROR_TMO);
  int64_t ms = ElapsedMs(t0);
  EXPECT_GE(ms, 290);
  EXPECT_LT(ms, 5000);
  // written counts the bytes handed over before the time-out: some, but not all.
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, big.size());
  close(fd);
}

// With VI_TMO_IMMEDIATE a read does not wait. It returns TMO when nothing has arrived and returns
// the reply once it is there.
TEST(VisaTcp, ImmediateTimeOutTakesOnlyWhatHasArrived) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.1.11"));
  fake.Reply("Q?", "now");
  fake.Start();
  Session s;
  ASSERT_EQ(s.Open(Tcp("127.0.1.11")), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, VI_TMO_IMMEDIATE), VI_SUCCESS);
  std::string r;
  EXPECT_EQ(s.Receive(&r), VI_ERROR_TMO);
  ASSERT_EQ(s.Send("Q?\n"), VI_SUCCESS);
  // Waits up to 2000 ms for the fake to receive one command. The reply may still be in flight, so
  // the loop below polls up to 200 times at 5 ms, about one second in all.
  ASSERT_TRUE(fake.WaitForCommands(1, 2000));
  ViStatus st = VI_ERROR_TMO;
  for (int i = 0; i < 200 && st == VI_ERROR_TMO; ++i) {
    st = s.Receive(&r);
    if (st == VI_ERROR_TMO) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(st, VI_SUCCESS_TERM_CHAR);
  // Reply appends the line end to "now", which is what ends the read.
  EXPECT_EQ(r, "now\n");
}

TEST(VisaTcp, APeerThatHangsUpIsReportedAsLostConnection) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.1.4"));
  fake.Start();
  Session s;
  ASSERT_EQ(s.Open(Tcp("127.0.1.4")), VI_SUCCESS);
  ASSERT_EQ(s.Send("X\n"), VI_SUCCESS);
  // Waiting for the command makes sure the fake has accepted and read from the connection before
  // it hangs up.
  ASSERT_TRUE(fake.WaitForCommands(1, 2000));
  fake.DisconnectClients();
  std::string r;
  // The peer closing its side shows up as a lost connection, not as a time-out or an empty
  // success.
  EXPECT_EQ(s.Receive(&r), VI_ERROR_CONN_LOST);
}

TEST(VisaObjects, InvalidAndClosedSessionsAreRefused) {
  ViUInt32 n = 0;
  uint8_t buf[4];
  // 987654 is a handle the library never issued.
  EXPECT_EQ(viRead(987654, buf, 4, &n), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viWrite(987654, buf, 4, &n), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viClose(VI_NULL), VI_ERROR_INV_OBJECT);
  // A null pointer for the new manager is refused as a bad user buffer before anything is opened.
  EXPECT_EQ(viOpenDefaultRM(nullptr), VI_ERROR_USER_BUF);

  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.1.5"));
  fake.Start();
  ViSession rm = 0, vi = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  EXPECT_EQ(viOpen(rm, "NOT::A::RESOURCE", VI_NULL, VI_NULL, &vi), VI_ERROR_INV_RSRC_NAME);
  // vi holds no open manager here, so using it as the manager is refused.
  EXPECT_EQ(viOpen(vi, Tcp("127.0.1.5").c_str(), VI_NULL, VI_NULL, &vi), VI_ERROR_INV_OBJECT);
  ASSERT_EQ(viOpen(rm, Tcp("127.0.1.5").c_str(), VI_NULL, VI_NULL, &vi), VI_SUCCESS);
  EXPECT_EQ(viRead(rm, buf, 4, &n), VI_ERROR_INV_OBJECT);                          // a manager is no instrument
  EXPECT_EQ(viWrite(vi, reinterpret_cast<ViConstBuf>("X\n"), 2, &n), VI_SUCCESS);  // in use just before
  ASSERT_TRUE(fake.WaitForCommands(1, 2000));
  // Closing the manager closes what it opened.
  EXPECT_EQ(viClose(rm), VI_SUCCESS);
  // After the manager is closed, its instrument handle is refused by every call, including a
  // second close.
  EXPECT_EQ(viRead(vi, buf, 4, &n), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viWrite(vi, buf, 4, &n), VI_ERROR_INV_OBJECT);
  EXPECT_EQ(viClose(vi), VI_ERROR_INV_OBJECT);
  // Its connection went with it: the instrument sees nothing more from it.
  EXPECT_EQ(fake.Commands(), std::vector<std::string>{"X"});
  // A manager that is already closed is refused like any unknown handle.
  EXPECT_EQ(viClose(rm), VI_ERROR_INV_OBJECT);
}

TEST(VisaObjects, Attributes) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.1.6"));
  fake.Start();
  Session s;
  ASSERT_EQ(s.Open(Tcp("127.0.1.6")), VI_SUCCESS);
  ViUInt32 tmo = 0;
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, 1234), VI_SUCCESS);
  ASSERT_EQ(viGetAttribute(s.vi, VI_ATTR_TMO_VALUE, &tmo), VI_SUCCESS);
  EXPECT_EQ(tmo, 1234u);
  ViBoolean en = VI_TRUE;
  ASSERT_EQ(viGetAttribute(s.vi, VI_ATTR_TERMCHAR_EN, &en), VI_SUCCESS);
  // Reads do not stop at a termination character unless this is turned on.
  EXPECT_EQ(en, VI_FALSE);
  // Only VI_TRUE and VI_FALSE are accepted; 2 is a valid attribute with a refused state.
  EXPECT_EQ(viSetAttribute(s.vi, VI_ATTR_TERMCHAR_EN, 2), VI_ERROR_NSUP_ATTR_STATE);
  // The termination character must fit in one byte; 0x100 is 256.
  EXPECT_EQ(viSetAttribute(s.vi, VI_ATTR_TERMCHAR, 0x100), VI_ERROR_NSUP_ATTR_STATE);
  // The baud rate belongs only to serial sessions, so on a TCP session the attribute itself is
  // unsupported, as is the unknown id below.
  EXPECT_EQ(viSetAttribute(s.vi, VI_ATTR_ASRL_BAUD, 9600), VI_ERROR_NSUP_ATTR);
  EXPECT_EQ(viSetAttribute(s.vi, 0x3FFF0999u, 1), VI_ERROR_NSUP_ATTR);
  EXPECT_EQ(viSetAttribute(s.vi, VI_ATTR_RSRC_NAME, 1), VI_ERROR_ATTR_READONLY);
  // VI_FIND_BUFLEN bytes are enough for any resource name the library returns.
  char name[VI_FIND_BUFLEN];
  ASSERT_EQ(viGetAttribute(s.vi, VI_ATTR_RSRC_NAME, name), VI_SUCCESS);
  EXPECT_STREQ(name, Tcp("127.0.1.6").c_str());
}

TEST(VisaSerial, TalksOverAPseudoTerminalRaw) {
  FakeInstrument fake;
  // OpenPty gives the path of the terminal end that the session opens; an empty path means it
  // failed.
  std::string tty = fake.OpenPty();
  ASSERT_FALSE(tty.empty());
  fake.Reply("Q?", std::string("\r\x11\x13\x7F\n", 5));  // bytes a cooked line would change
  fake.Start();
  Session s;
  ASSERT_EQ(s.Open("ASRL" + tty + "::INSTR"), VI_SUCCESS);
  ViUInt32 baud = 0;
  ASSERT_EQ(viGetAttribute(s.vi, VI_ATTR_ASRL_BAUD, &baud), VI_SUCCESS);
  // The open sets the line to 115200.
  EXPECT_EQ(baud, 115200u);
  EXPECT_EQ(viSetAttribute(s.vi, VI_ATTR_ASRL_BAUD, 9600), VI_SUCCESS);
  // 12345 is not an accepted rate, so the set is refused as a bad state.
  EXPECT_EQ(viSetAttribute(s.vi, VI_ATTR_ASRL_BAUD, 12345), VI_ERROR_NSUP_ATTR_STATE);
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
  ASSERT_EQ(s.Send("Q?\n"), VI_SUCCESS);
  std::string r;
  EXPECT_EQ(s.Receive(&r), VI_SUCCESS_TERM_CHAR);
  // Every byte comes back exactly as sent, and the read still ends at the line feed because the
  // termination character is on.
  EXPECT_EQ(r, std::string("\r\x11\x13\x7F\n", 5));
  // Received() holds the raw bytes with the line end, unlike Commands().
  EXPECT_EQ(fake.Received(), "Q?\n");

  Session bad;
  // /dev/null can be opened but is not a terminal, so the open fails.
  EXPECT_LT(bad.Open("ASRL/dev/null::INSTR"), 0);  // not a terminal
  EXPECT_LT(bad.Open("ASRL/dev/does-not-exist::INSTR"), 0);
}

// The line itself runs at the speed asked: read back from the other side of
// the pseudo-terminal (which keeps the speed a client sets), not from the
// session's attribute. The open sets 115200 whatever the line ran at, every
// speed change sets that speed on both directions, and a refused one leaves
// the line as it was.
TEST(VisaSerial, TheLineRunsAtTheSpeedAsked) {
  FakeInstrument fake;
  std::string tty = fake.OpenPty();
  ASSERT_FALSE(tty.empty());
  fake.Start();
  // A fresh pseudo-terminal runs at some other speed, so the open has to set it.
  ASSERT_NE(fake.PtyLineSpeed().output, 115200u);
  Session s;
  ASSERT_EQ(s.Open("ASRL" + tty + "::INSTR"), VI_SUCCESS);
  EXPECT_EQ(fake.PtyLineSpeed().output, 115200u);
  EXPECT_EQ(fake.PtyLineSpeed().input, 115200u);
  // The rates are visited out of order, so each step is a real change, and the loop ends back at
  // 115200. SCOPED_TRACE tags any failure with the rate.
  for (uint32_t baud : {9600u, 1200u, 2400u, 4800u, 19200u, 38400u, 57600u, 230400u, 460800u, 921600u, 115200u}) {
    SCOPED_TRACE(baud);
    ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_ASRL_BAUD, baud), VI_SUCCESS);
    EXPECT_EQ(fake.PtyLineSpeed().output, baud);
    EXPECT_EQ(fake.PtyLineSpeed().input, baud);
    ViUInt32 attribute = 0;
    ASSERT_EQ(viGetAttribute(s.vi, VI_ATTR_ASRL_BAUD, &attribute), VI_SUCCESS);
    EXPECT_EQ(attribute, baud);
  }
  // 9600 differs from the open's 115200, so a refused change that reset the line would show up
  // here.
  ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_ASRL_BAUD, 9600), VI_SUCCESS);
  // 12345 is not a supported rate, 0 is not a rate, and 0x100000000 is 2^32, outside 32 bits. Each
  // must leave both directions at 9600.
  for (ViAttrState refused : {ViAttrState{12345}, ViAttrState{0}, ViAttrState{0x100000000ull}}) {
    EXPECT_NE(viSetAttribute(s.vi, VI_ATTR_ASRL_BAUD, refused), VI_SUCCESS);
    EXPECT_EQ(fake.PtyLineSpeed().output, 9600u);
    EXPECT_EQ(fake.PtyLineSpeed().input, 9600u);
  }
  // The next session on the same line starts at 115200 again.
  ASSERT_EQ(viClose(s.vi), VI_SUCCESS);
  Session again;
  ASSERT_EQ(again.Open("ASRL" + tty + "::INSTR"), VI_SUCCESS);
  EXPECT_EQ(fake.PtyLineSpeed().output, 115200u);
  EXPECT_EQ(fake.PtyLineSpeed().input, 115200u);
}

TEST(VisaDiscovery, ListsTestResourcesThatMatchTheExpression) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.1.7"));
  fake.Start();
  // Entries are separated by ';' with spaces around them dropped. "name=target" makes name open
  // target, and an entry that is not a resource name, like "garbage", is left out.
  brisoltVisaSetTestResources(
      "ASRL/dev/ttyFAKE1::INSTR; ASRL/dev/ttyFAKE2::INSTR;"
      "USB0::0x1209::0x0001::SN1::INSTR=TCPIP0::127.0.1.7::5025::SOCKET;"
      "USB0::0x1209::0x0002::SN2::INSTR;TCPIP0::127.0.1.7::5025::SOCKET;garbage",
      VI_FALSE);
  ViSession rm = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ViFindList list = 0;
  ViUInt32 count = 0;
  char desc[VI_FIND_BUFLEN];

  // Both ASRL entries match, since each reports the 115200 an open sets. desc holds the first
  // match, and viFindNext walks the rest until RSRC_NFOUND.
  ASSERT_EQ(viFindRsrc(rm, "ASRL?*INSTR{VI_ATTR_ASRL_BAUD == 115200}", &list, &count, desc), VI_SUCCESS);
  EXPECT_EQ(count, 2u);
  EXPECT_STREQ(desc, "ASRL/dev/ttyFAKE1::INSTR");
  ASSERT_EQ(viFindNext(list, desc), VI_SUCCESS);
  EXPECT_STREQ(desc, "ASRL/dev/ttyFAKE2::INSTR");
  EXPECT_EQ(viFindNext(list, desc), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(viClose(list), VI_SUCCESS);

  // No entry reports 9600, so the search fails with a count of 0.
  EXPECT_EQ(viFindRsrc(rm, "ASRL?*INSTR{VI_ATTR_ASRL_BAUD == 9600}", &list, &count, desc), VI_ERROR_RSRC_NFOUND);
  EXPECT_EQ(count, 0u);

  // Decimal and hexadecimal forms of the same identifiers.
  for (const char* expr : {"USB[0-9]*::4617::1::?*INSTR", "USB[0-9]*::0x1209::0x0001::?*::INSTR"}) {
    ASSERT_EQ(viFindRsrc(rm, expr, &list, &count, desc), VI_SUCCESS) << expr;
    EXPECT_EQ(count, 1u) << expr;
    EXPECT_STREQ(desc, "USB0::0x1209::0x0001::SN1::INSTR");
  }
  // A USB name has no baud attribute, so a baud filter excludes it.
  EXPECT_EQ(viFindRsrc(rm, "USB[0-9]*::4617::1::?*INSTR{VI_ATTR_ASRL_BAUD == 115200}", &list, &count, desc),
            VI_ERROR_RSRC_NFOUND);
  // An unclosed bracket and a null expression are both refused as invalid expressions.
  EXPECT_EQ(viFindRsrc(rm, "ASRL[", &list, &count, desc), VI_ERROR_INV_EXPR);
  EXPECT_EQ(viFindRsrc(rm, nullptr, &list, &count, desc), VI_ERROR_INV_EXPR);

  // The aliased USB name opens the fake; a reply is one message per line.
  ViSession vi = 0;
  ASSERT_EQ(viOpen(rm, "USB0::0x1209::0x0001::SN1::INSTR", VI_NULL, VI_NULL, &vi), VI_SUCCESS);
  ViUInt32 n = 0;
  ASSERT_EQ(viWrite(vi, reinterpret_cast<ViConstBuf>("*IDN?\n"), 6, &n), VI_SUCCESS);
  char reply[256];
  // The termination character is off, yet the read returns just the identity line with plain
  // VI_SUCCESS; the 256-byte count was not reached.
  EXPECT_EQ(viRead(vi, reinterpret_cast<ViPBuf>(reply), sizeof reply, &n), VI_SUCCESS);
  EXPECT_EQ(std::string(reply, n), std::string(brisolt::fake::kDefaultIdentity) + "\n");
  // It keeps its listed name and says what it runs on: a socket.
  char name[VI_FIND_BUFLEN] = {0};
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_RSRC_NAME, name), VI_SUCCESS);
  EXPECT_STREQ(name, "USB0::0x1209::0x0001::SN1::INSTR");
  ViUInt16 interface = 0;
  EXPECT_EQ(viGetAttribute(vi, VI_ATTR_INTF_TYPE, &interface), VI_SUCCESS);
  EXPECT_EQ(interface, VI_INTF_TCPIP);
  // The test list is cleared so later tests do not see these entries.
  viClose(rm);
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

// A tty class directory like the kernel's: which ports have hardware behind them.
TEST(VisaDiscovery, SerialPortsWithoutHardwareAreNotListed) {
  // mkdtemp replaces the XXXXXX in place, and tmpl then names the new directory.
  char tmpl[] = "/tmp/visa-sysfs-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string root = tmpl, cls = root + "/class", dev = root + "/dev", drivers = root + "/drivers";
  for (const auto& d : {cls, dev, drivers, drivers + "/serial8250", drivers + "/ftdi_sio", root + "/hw"})
    ASSERT_EQ(mkdir(d.c_str(), 0700), 0) << d;
  // One port in the fake tree, with whether ListSerialPorts is expected to list it.
  struct Port {
    const char* name;
    bool device;
    const char* driver;
    const char* type;  // content of "type", nullptr: none
    bool listed;
  };
  // Taken together, the rows expect a port to be listed only with both a device link and a node
  // under dev. serial8250 ports also need a type other than "0"; ttyUSB0 and ttyACM0 are listed
  // without any type.
  const Port ports[] = {
      {"ttyS0", true, "serial8250", "0\n", false},  // legacy address, no UART found
      {"ttyS1", true, "serial8250", "4\n", true},   // a 16550A
      {"ttyS2", true, "serial8250", nullptr, false}, {"ttyUSB0", true, "ftdi_sio", nullptr, true},
      {"ttyACM0", true, nullptr, nullptr, true},     {"tty1", false, nullptr, nullptr, false},  // a virtual console
      {"ttyS3", true, "serial8250", "4\n", false},                                              // no device node
  };
  for (const auto& p : ports) {
    std::string d = cls + "/" + p.name;
    ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    if (p.device) {
      std::string hw = root + "/hw/" + p.name;
      ASSERT_EQ(mkdir(hw.c_str(), 0700), 0);
      // class/<name>/device points at hw/<name>, and hw/<name>/driver points at the driver
      // directory, which is how a port's driver is found.
      ASSERT_EQ(symlink(hw.c_str(), (d + "/device").c_str()), 0);
      if (p.driver) {
        ASSERT_EQ(symlink((drivers + "/" + p.driver).c_str(), (hw + "/driver").c_str()), 0);
      }
    }
    if (p.type) {
      FILE* f = std::fopen((d + "/type").c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs(p.type, f);
      std::fclose(f);
    }
    // Every port but ttyS3 gets a node under dev; a link to /dev/null is enough for it to exist.
    if (std::string(p.name) != "ttyS3") {
      ASSERT_EQ(symlink("/dev/null", (dev + "/" + p.name).c_str()), 0);
    }
  }
  std::vector<std::string> want;
  for (const auto& p : ports)
    if (p.listed) want.push_back(std::string("ASRL/dev/") + p.name + "::INSTR");
  // Sorted, because the result is compared in order: ttyACM0, ttyS1, ttyUSB0.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(brisolt::visa::ListSerialPorts(cls, dev), want);
  // A missing class directory gives an empty list, not an error.
  EXPECT_TRUE(brisolt::visa::ListSerialPorts(root + "/missing", dev).empty());
  std::string cleanup = "rm -rf '" + root + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

TEST(VisaDiscovery, TheEnvironmentCanListResources) {
  // Clearing any explicit list lets the environment variables below take effect.
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
  setenv("BRISOLT_VISA_RESOURCES", "ASRL/dev/ttyENV0::INSTR;USB0::1::2::E::INSTR=ASRL/dev/ttyENV0::INSTR", 1);
  setenv("BRISOLT_VISA_ONLY_LISTED", "1", 1);
  ViSession rm = 0;
  ASSERT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
  ViFindList list = 0;
  ViUInt32 count = 0;
  char desc[VI_FIND_BUFLEN];
  // With BRISOLT_VISA_ONLY_LISTED set, the count of 2 is exactly the two entries in
  // BRISOLT_VISA_RESOURCES.
  EXPECT_EQ(viFindRsrc(rm, "?*INSTR", &list, &count, desc), VI_SUCCESS);
  EXPECT_EQ(count, 2u);
  EXPECT_STREQ(desc, "ASRL/dev/ttyENV0::INSTR");
  // An explicit list replaces the environment's.
  brisoltVisaSetTestResources("ASRL/dev/ttyAPI::INSTR", VI_FALSE);
  EXPECT_EQ(viFindRsrc(rm, "?*INSTR", &list, &count, desc), VI_SUCCESS);
  EXPECT_EQ(count, 1u);
  EXPECT_STREQ(desc, "ASRL/dev/ttyAPI::INSTR");
  viClose(rm);
  // The variables and the test list are reset so other tests start from the default state.
  unsetenv("BRISOLT_VISA_RESOURCES");
  unsetenv("BRISOLT_VISA_ONLY_LISTED");
  brisoltVisaSetTestResources(nullptr, VI_TRUE);
}

TEST(VisaDiscovery, SystemSerialPortsAreWellFormed) {
  // Every port the system lists has to parse back as a serial resource name.
  for (const auto& port : brisolt::visa::ListSerialPorts()) {
    auto r = brisolt::visa::ParseResourceName(port);
    ASSERT_TRUE(r) << port;
    EXPECT_EQ(r->kind, brisolt::visa::ResourceKind::Serial);
  }
  // "A" is not a resource name, the empty entry is skipped, and "x=" and "=y" each lack one side.
  // Only the z entry, with its spaces trimmed, survives.
  auto extra = brisolt::visa::ParseExtraResources("A;;ASRL/dev/x::INSTR=;=ASRL/dev/y::INSTR; ASRL/dev/z::INSTR ", true);
  ASSERT_EQ(extra.entries.size(), 1u);
  EXPECT_EQ(extra.entries[0].name, "ASRL/dev/z::INSTR");
}

// An interrupt from another thread ends a read that waits on a silent
// instrument at once, and every later read and write of that session; the
// other sessions go on.
TEST(VisaInterrupt, EndsAWaitingReadAndOnlyItsOwnSession) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.44.60"));
  std::string tty = fake.OpenPty();
  ASSERT_FALSE(tty.empty());
  fake.Reply("Q?", "here");
  fake.Start();
  // The same checks run once with a TCP session and once with a serial one. other is a TCP session
  // in both cases.
  for (const std::string& resource : {Tcp("127.0.44.60"), "ASRL" + tty + "::INSTR"}) {
    SCOPED_TRACE(resource);
    Session s, other;
    ASSERT_EQ(s.Open(resource), VI_SUCCESS);
    ASSERT_EQ(other.Open(Tcp("127.0.44.60")), VI_SUCCESS);
    // A 20 s time-out means only the interrupt can end the read within the 1500 ms checked below.
    ASSERT_EQ(viSetAttribute(s.vi, VI_ATTR_TMO_VALUE, 20000), VI_SUCCESS);
    ASSERT_EQ(viSetAttribute(other.vi, VI_ATTR_TERMCHAR_EN, VI_TRUE), VI_SUCCESS);
    auto t0 = std::chrono::steady_clock::now();
    // The reader captures s by reference; reader.get() joins it before s leaves scope.
    auto reader = std::async(std::launch::async, [&s] {
      std::string r;
      return s.Receive(&r);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // After 150 ms the read must still be blocked, so the interrupt is shown to end a read that is
    // already waiting.
    ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_EQ(brisoltVisaInterrupt(s.vi), VI_SUCCESS);
    EXPECT_EQ(reader.get(), VI_ERROR_ABORT);
    EXPECT_LT(ElapsedMs(t0), 1500);
    std::string r;
    // The session stays interrupted: later reads and writes return ABORT at once.
    EXPECT_EQ(s.Receive(&r), VI_ERROR_ABORT);
    EXPECT_EQ(s.Send("Q?\n"), VI_ERROR_ABORT);
    // other uses the same fake and still gets its reply, so the interrupt touched only s.
    ASSERT_EQ(other.Send("Q?\n"), VI_SUCCESS);
    EXPECT_EQ(other.Receive(&r), VI_SUCCESS_TERM_CHAR);
    EXPECT_EQ(r, "here\n");
    EXPECT_EQ(viClose(s.vi), VI_SUCCESS);
    // Once the session is closed, interrupting its handle is refused like any unknown object.
    EXPECT_EQ(brisoltVisaInterrupt(s.vi), VI_ERROR_INV_OBJECT);
  }
  EXPECT_EQ(brisoltVisaInterrupt(987654), VI_ERROR_INV_OBJECT);
}

}  // namespace
