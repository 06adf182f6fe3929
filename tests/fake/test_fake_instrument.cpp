// The fake instrument itself: its table, its record and its misbehaviour,
// seen through the instrument I/O library on TCP and on its pty.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fake/fake_instrument.h"
#include "platform/visa/visa.h"

using brisolt::fake::FakeInstrument;
using brisolt::fake::FakeReply;
using brisolt::fake::Line;

namespace {

// Each test has its own address 127.0.3.<n>.
struct Client {
  // rm is the resource manager session and vi the instrument session opened through it.
  ViSession rm = 0, vi = 0;
  explicit Client(const std::string& resource) {
    EXPECT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    EXPECT_EQ(viOpen(rm, resource.c_str(), VI_NULL, 2000, &vi), VI_SUCCESS) << resource;
    viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE);
    viSetAttribute(vi, VI_ATTR_TMO_VALUE, 2000);
  }
  // Closing the resource manager also closes every session opened through it, so vi needs no
  // viClose of its own.
  ~Client() { viClose(rm); }
  void Send(const std::string& s) {
    ViUInt32 n = 0;
    ASSERT_EQ(viWrite(vi, reinterpret_cast<ViConstBuf>(s.data()), static_cast<ViUInt32>(s.size()), &n), VI_SUCCESS);
  }
  // With the termination character enabled, a read stops at the line end and returns
  // VI_SUCCESS_TERM_CHAR; on a timeout or error, out still gets whatever bytes did arrive,
  // possibly none.
  ViStatus Receive(std::string* out, uint32_t count = 4096) {
    std::string buf(count, '\0');
    ViUInt32 got = 0;
    ViStatus st = viRead(vi, reinterpret_cast<ViPBuf>(buf.data()), count, &got);
    *out = buf.substr(0, got);
    return st;
  }
};

std::string Tcp(const char* address) { return std::string("TCPIP0::") + address + "::5025::SOCKET"; }

TEST(FakeInstrument, AnswersIdentityAndStaysSilentOnSetCommandsOverTcp) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.3.1"));
  fake.SetIdentity("MAKER,KLP300,SN42,2.0");
  fake.Start();
  Client c(Tcp("127.0.3.1"));
  // Both commands go in one write; the fake must split them at the line ends, and only the query
  // answers.
  c.Send("CH1:DISP ON\n*IDN?\n");
  std::string reply;
  EXPECT_EQ(c.Receive(&reply), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(reply, "MAKER,KLP300,SN42,2.0\n");
  // The set command produced nothing: the next read times out empty.
  viSetAttribute(c.vi, VI_ATTR_TMO_VALUE, 100);
  EXPECT_EQ(c.Receive(&reply), VI_ERROR_TMO);
  EXPECT_EQ(reply, "");
  // Commands() holds each line without its line end, in arrival order, while Received() keeps the
  // raw bytes.
  EXPECT_EQ(fake.Commands(), (std::vector<std::string>{"CH1:DISP ON", "*IDN?"}));
  EXPECT_EQ(fake.Received(), "CH1:DISP ON\n*IDN?\n");
}

TEST(FakeInstrument, ServesAPseudoTerminal) {
  FakeInstrument fake;
  // OpenPty returns the pseudo-terminal's device path, or an empty string when none could be
  // opened.
  std::string tty = fake.OpenPty();
  ASSERT_FALSE(tty.empty());
  fake.Start();
  Client c("ASRL" + tty + "::INSTR");
  c.Send("*IDN?\n");
  std::string reply;
  EXPECT_EQ(c.Receive(&reply), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(reply, std::string(brisolt::fake::kDefaultIdentity) + "\n");
  // Waits up to 2000 ms for one recorded command, so the record is read only after the fake has
  // stored it.
  ASSERT_TRUE(fake.WaitForCommands(1, 2000));
  EXPECT_EQ(fake.Commands().front(), "*IDN?");
}

TEST(FakeInstrument, ExactCommandBeatsPrefixAndLongestPrefixWins) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.3.2"));
  fake.OnPrefix("SETUp", [](const std::string&) { return std::optional<FakeReply>(Line("short")); });
  fake.OnPrefix("SETUp:ALL", [](const std::string& l) { return std::optional<FakeReply>(Line("long " + l)); });
  fake.Reply("SETUp:ALL?", "exact");
  fake.Start();
  Client c(Tcp("127.0.3.2"));
  std::string reply;
  // "SETUp:ALL?" has an exact reply; "SETUp:ALLX" matches both prefixes and the longer "SETUp:ALL"
  // handler echoes it; "SETUp:NORMal?" matches only "SETUp".
  for (auto [cmd, want] : std::vector<std::pair<std::string, std::string>>{
           {"SETUp:ALL?", "exact\n"}, {"SETUp:ALLX", "long SETUp:ALLX\n"}, {"SETUp:NORMal?", "short\n"}}) {
    c.Send(cmd + "\n");
    ASSERT_EQ(c.Receive(&reply), VI_SUCCESS_TERM_CHAR) << cmd;
    EXPECT_EQ(reply, want) << cmd;
  }
}

TEST(FakeInstrument, MisbehavesOnRequest) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.3.3"));
  FakeReply slow = Line("slow");
  // With one-byte chunks and 5 ms pauses, "slow\n" arrives as five separate writes that the
  // client's read must join.
  slow.chunkSize = 1;
  slow.chunkPauseMs = 5;
  fake.On("SLOW?", [slow](const std::string&) { return std::optional<FakeReply>(slow); });
  fake.On("DROP?", [](const std::string&) {
    FakeReply r;
    r.closeInstead = true;
    return std::optional<FakeReply>(r);
  });
  fake.Start();
  Client c(Tcp("127.0.3.3"));
  std::string reply;
  c.Send("SLOW?\n");
  EXPECT_EQ(c.Receive(&reply), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(reply, "slow\n");
  fake.SendRaw("raw\n");
  EXPECT_EQ(c.Receive(&reply), VI_SUCCESS_TERM_CHAR);
  EXPECT_EQ(reply, "raw\n");
  c.Send("DROP?\n");
  // closeInstead makes the fake drop the connection instead of replying, so the read reports a
  // lost connection.
  EXPECT_EQ(c.Receive(&reply), VI_ERROR_CONN_LOST);
}

TEST(FakeInstrument, ABlockCommandEndsAfterItsDataWhateverTheBytes) {
  FakeInstrument fake;
  ASSERT_TRUE(fake.ListenTcp("127.0.3.5"));
  fake.Start();
  Client c(Tcp("127.0.3.5"));
  // The five data bytes include a line end, a NUL and "#9"; the header "#15" gives one length
  // digit, 5, so none of them ends the command.
  std::string data("\n\x00#9\n", 5);
  std::string block = "TRACe1:DATA:DAC16 CHANnel1,#15" + data;
  c.Send(block);         // no line end after the data
  c.Send("A#\nB#x\n");   // '#' without a length is an ordinary character
  // The line end right after the data is taken as this command's end, so it records no empty
  // command.
  c.Send(block + "\n");  // a line end after the data belongs to the command
  c.Send("C#3");         // incomplete: waits for the rest
  ASSERT_TRUE(fake.WaitForCommands(4, 2000));
  // The expected record ends "C#3" at this line end as "C#300", so these digits did not become a
  // block length.
  c.Send("00\nD\n");
  ASSERT_TRUE(fake.WaitForCommands(6, 2000));
  EXPECT_EQ(fake.Commands(), (std::vector<std::string>{block, "A#", "B#x", block, "C#300", "D"}));
}

TEST(FakeInstrument, RefusesAnAddressItCannotBind) {
  FakeInstrument a, b;
  ASSERT_TRUE(a.ListenTcp("127.0.3.4"));
  // The first instance holds the address, so this bind fails; an unparsable address fails too.
  EXPECT_FALSE(b.ListenTcp("127.0.3.4"));
  EXPECT_FALSE(b.ListenTcp("not an address"));
}

}  // namespace
