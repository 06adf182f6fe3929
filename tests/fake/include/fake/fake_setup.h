// The fake instrument's settings: a state that the set command lines change
// (channel, run, timebase, acquisition, trigger mode and sweep, the
// parameters of the fourteen trigger modes, the three generator channels and
// the logic pods) and the setup replies built from it: "SETUp:ALL?" (215
// fields), ":PRIVate:GET:SYSTem:INFO?", "DDS:SETUp:ALL?" and "SETUp:NORMal?".
// A probe change keeps the channel's scale at the input, so the reported
// volts/div (which include the probe) follow the new factor.
//
//   auto setup = brisolt::fake::InstallSetupReplies(fake);
//   ... the client writes "CHANnel2:COUPling AC" ...
//   setup->Field(FakeSetup::Channel(1, FakeSetup::kCoupling));  // "AC"
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brisolt::fake {

class FakeInstrument;

// Setup replies that come but are not whole, as a faulty instrument or line
// sends them (each ends with its "\n"):
enum class SetupReplyFault {
  None,
  CutAfter,       // the first `fields` fields only
  NoSemicolon,    // the fields separated by "," (no ";" at all)
  Empty,          // nothing but the line end
  OverLong,       // field `fields` is 11000 bytes long: past the client's 10240-byte reply
  OneFieldShort,  // every field but the last
  Silent,         // no reply at all
};

class FakeSetup {
 public:
  static constexpr int kFieldCount = 215;
  // Channel fields, 7 per analog channel.
  enum ChannelField { kDisplay, kCoupling, kBandwidth, kProbe, kScale, kOffset, kInvert };
  static constexpr int Channel(int channel, int field) { return 7 * channel + field; }
  // General fields.
  static constexpr int kRun = 28, kPosition = 29, kAcquire = 30, kSweep = 31, kTimebase = 32, kTimeMode = 33, kXYX = 34,
                       kXYY = 35, kUnused = 36, kAuxText = 37, kMemoryDepth = 38, kTriggerMode = 39;
  // First field of each trigger mode's block, in reply order.
  static constexpr int kEdge = 40, kPulse = 47, kOvertime = 55, kSlope = 62, kVideo = 74, kWindow = 83, kInterval = 92,
                       kUnder = 100, kUART = 112, kCAN = 125, kLIN = 143, kIIC = 160, kSPI = 189, kPattern = 205;

  FakeSetup();

  // Applies one command line; false when it is not a setup command or its
  // value is not one the instrument takes (nothing changes then).
  bool Apply(const std::string& line);

  std::string Field(int index) const;
  std::vector<std::string> Fields() const;  // all of them, in reply order
  void SetField(int index, const std::string& value);
  // All fields, each followed by ";", then "\n".
  std::string SetupReply() const;
  // The next `times` "SETUp:ALL?" replies (-1: all of them) come with the
  // fault; `fields` is the fault's field count or index. The state and
  // SetupReply() stay whole.
  void SetSetupReplyFault(SetupReplyFault fault, int fields = 0, int times = -1);
  // The reply to the next "SETUp:ALL?": SetupReply() with the fault, if any
  // (nullopt: none is sent).
  std::optional<std::string> NextSetupReply();

  // Replies of the other queries (sent with "\n" appended).
  void SetSystemInfo(const std::string& reply);
  // A fixed generator reply in place of the one built from the generator
  // settings.
  void SetGeneratorReply(const std::string& reply);
  void SetNormalReply(const std::string& reply);
  std::string SystemInfo() const;
  std::string GeneratorReply() const;
  std::string NormalReply() const;

  // Settings that no reply carries.
  bool PodShown(int pod) const;            // 0..3; hidden at start
  double PodThreshold(int pod) const;      // volts
  std::string Averages() const;            // "4" at start
  std::string DisplayType() const;         // "VECTors" at start
  std::string Vernier(int channel) const;  // "OFF" at start

 private:
  int SourceOf(int field) const;  // 0-4 from a source field, else -1
  // The set commands and their handlers (fake_setup.cpp).
  struct CommandTable;
  static const CommandTable& Commands();
  bool ApplyLocked(const std::string& header, const std::string& arg);
  bool Set(int field, const std::string& value);  // true, also out of range
  bool SetLevel(int block, int first, int maxSource, const std::string& arg);
  bool SetPair(int first, int count, const std::string& arg);
  bool SetProbe(int channel, const std::string& arg);
  bool SetOffset(int channel, const std::string& arg);
  bool SetWave(int generator, const std::string& arg);
  bool SetPatternWord(const std::string& arg);
  bool SetPatternLevel(const std::string& arg);

  mutable std::mutex mutex_;
  std::vector<std::string> fields_;
  SetupReplyFault fault_ = SetupReplyFault::None;
  int faultFields_ = 0;
  int faultTimes_ = 0;
  std::string systemInfo_ = "BW:200, HD:1, DDS:1, LA:1";
  struct Generator {
    bool on = false;
    std::string wave = "SIN";
    double frequency = 1000.0, amplitude = 1.0, offset = 0.0;
  };
  std::array<Generator, 3> generators_{Generator{true}, Generator{}, Generator{}};
  bool generatorFixed_ = false;
  std::string generator_;
  std::array<bool, 4> podShown_{};
  std::array<double, 4> podThreshold_{};
  std::string averages_ = "4";
  std::string displayType_ = "VECTors";
  std::array<std::string, 4> vernier_{"OFF", "OFF", "OFF", "OFF"};
  std::string normal_ = "1;6;";
};

// Installs the setup query handlers and one silent prefix handler per set
// command family; returns the state they share.
std::shared_ptr<FakeSetup> InstallSetupReplies(FakeInstrument& fake);

}  // namespace brisolt::fake
