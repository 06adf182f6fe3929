// The fake instrument's settings: a state that the set command lines change
// (channel, run, timebase, acquisition, trigger mode and sweep, and the
// parameters of the fourteen trigger modes) and the setup replies built from
// it: "SETUp:ALL?" (215 fields), ":PRIVate:GET:SYSTem:INFO?",
// "DDS:SETUp:ALL?" and "SETUp:NORMal?".
//
//   auto setup = brisolt::fake::InstallSetupReplies(fake);
//   ... the client writes "CHANnel2:COUPling AC" ...
//   setup->Field(FakeSetup::Channel(1, FakeSetup::kCoupling));  // "AC"
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brisolt::fake {

class FakeInstrument;

class FakeSetup {
 public:
  static constexpr int kFieldCount = 215;
  // Channel fields, 7 per analog channel.
  enum ChannelField { kDisplay, kCoupling, kBandwidth, kProbe, kScale, kOffset, kInvert };
  static constexpr int Channel(int channel, int field) { return 7 * channel + field; }
  // General fields.
  static constexpr int kRun = 28, kPosition = 29, kAcquire = 30, kSweep = 31, kTimebase = 32, kTimeMode = 33,
                       kXYX = 34, kXYY = 35, kUnused = 36, kAuxText = 37, kMemoryDepth = 38, kTriggerMode = 39;
  // First field of each trigger mode's block, in reply order.
  static constexpr int kEdge = 40, kPulse = 47, kOvertime = 55, kSlope = 62, kVideo = 74, kWindow = 83,
                       kInterval = 92, kUnder = 100, kUART = 112, kCAN = 125, kLIN = 143, kIIC = 160, kSPI = 189,
                       kPattern = 205;

  FakeSetup();

  // Applies one command line; false when it is not a setup command.
  bool Apply(const std::string& line);

  std::string Field(int index) const;
  void SetField(int index, const std::string& value);
  // All fields, each followed by ";", then "\n".
  std::string SetupReply() const;

  // Replies of the other queries (sent with "\n" appended).
  void SetSystemInfo(const std::string& reply);
  void SetGeneratorReply(const std::string& reply);
  void SetNormalReply(const std::string& reply);
  std::string SystemInfo() const;
  std::string GeneratorReply() const;
  std::string NormalReply() const;

 private:
  int SourceOf(int field) const;  // 0-4 from a source field, else -1
  bool ApplyLocked(const std::string& header, const std::string& arg);

  mutable std::mutex mutex_;
  std::vector<std::string> fields_;
  std::string systemInfo_ = "BW:200, HD:1, DDS:1, LA:1";
  std::string generator_ = "ON;SIN;1.000000e+03;1.000000e+00;0.000000e+00; OFF;SIN;1.000000e+03;1.000000e+00;0.000000e+00; OFF;SIN;1.000000e+03;1.000000e+00;0.000000e+00;";
  std::string normal_ = "1;6;";
};

// Installs the setup query handlers and one silent prefix handler per set
// command family; returns the state they share.
std::shared_ptr<FakeSetup> InstallSetupReplies(FakeInstrument& fake);

}  // namespace brisolt::fake
