#include "fake/fake_setup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "fake/fake_instrument.h"
#include "fake_numbers.h"

namespace brisolt::fake {

namespace {

using detail::Trim;

using detail::Sci;

double Number(const std::string& s) { return detail::ParseNumber(s); }

// The probe factors the instrument knows; 0 for anything else.
double ProbeFactor(double v) {
  for (double f : {1.0, 10.0, 100.0, 1000.0})
    if (v == f) return f;
  return 0.0;
}

const char* const kGeneratorWaves[] = {"SIN", "SQU", "RAMP", "EXP", "NOIS", "DC", "ARB1", "ARB2", "ARB3", "ARB4"};

// Command words that the replies spell differently.
std::string Map(const std::string& word, const std::map<std::string, std::string>& table) {
  auto it = table.find(word);
  return it == table.end() ? word : it->second;
}

}  // namespace

FakeSetup::FakeSetup() : fields_(kFieldCount, "0") {
  for (int c = 0; c < 4; ++c) {
    fields_[Channel(c, kDisplay)] = "ON";
    fields_[Channel(c, kCoupling)] = "DC";
    fields_[Channel(c, kBandwidth)] = "OFF";
    fields_[Channel(c, kProbe)] = "1";
    fields_[Channel(c, kScale)] = Sci(10.0);  // 1 V/div
    fields_[Channel(c, kInvert)] = "OFF";
  }
  const char* general[] = {"ON",       "0.000000e+00", "NORMal", "AUTO", "1.000000e-03", "MAIN",
                           "CHANnel1", "CHANnel2",     "0",      "",     "4000",         "EDGE"};
  for (int i = 0; i < 12; ++i) fields_[kRun + i] = general[i];
  auto src = [this](int f, const char* s = "CHANnel1") { fields_[f] = s; };
  auto levels = [this](int f, int n) {
    for (int i = 0; i < n; ++i) fields_[f + i] = Sci(0.0);
  };
  src(kEdge), levels(kEdge + 1, 5), fields_[kEdge + 6] = "RISIng";
  src(kPulse), levels(kPulse + 1, 4), fields_[kPulse + 5] = "POSItive", fields_[kPulse + 6] = "EQUAl",
                                                       fields_[kPulse + 7] = Sci(1e-6);
  src(kOvertime), levels(kOvertime + 1, 4), fields_[kOvertime + 5] = "POSItive", fields_[kOvertime + 6] = Sci(1e-6);
  src(kSlope), levels(kSlope + 1, 8), fields_[kSlope + 9] = "POSItive", fields_[kSlope + 10] = "EQUAl",
                                                       fields_[kSlope + 11] = Sci(1e-6);
  src(kVideo), levels(kVideo + 1, 4), fields_[kVideo + 5] = "POSItive", fields_[kVideo + 6] = "NTSC",
                                                       fields_[kVideo + 7] = "SCAN_LINE", fields_[kVideo + 8] = "1";
  src(kWindow), levels(kWindow + 1, 8);
  src(kInterval), fields_[kInterval + 1] = "RISIng", fields_[kInterval + 2] = "EQUAl",
                                      fields_[kInterval + 3] = Sci(1e-6), levels(kInterval + 4, 4);
  src(kUnder), fields_[kUnder + 1] = "POSItive", fields_[kUnder + 2] = "EQUAl", fields_[kUnder + 3] = Sci(1e-6),
                                levels(kUnder + 4, 8);
  src(kUART), fields_[kUART + 1] = "START", fields_[kUART + 2] = "9600", levels(kUART + 3, 4), fields_[kUART + 8] = "8",
                              fields_[kUART + 10] = "NONE", fields_[kUART + 11] = "EQUAl", fields_[kUART + 12] = "HIGH";
  src(kCAN), fields_[kCAN + 1] = "LOW", fields_[kCAN + 2] = "500000", fields_[kCAN + 3] = "FRAM_STARE",
                            levels(kCAN + 10, 4);
  src(kLIN), fields_[kLIN + 1] = "HIGH", fields_[kLIN + 2] = "19200", fields_[kLIN + 3] = "INTERVAL_FIELD",
                            levels(kLIN + 9, 4);
  src(kIIC, "CHANnel2"), src(kIIC + 1), fields_[kIIC + 2] = "START", levels(kIIC + 12, 8), fields_[kIIC + 28] = "SCL";
  src(kSPI, "CHANnel2"), src(kSPI + 1), fields_[kSPI + 2] = "Rising", fields_[kSPI + 3] = "8", levels(kSPI + 6, 8),
                                                       fields_[kSPI + 14] = Sci(1e-6), fields_[kSPI + 15] = "SCL";
  for (int i = 0; i < 4; ++i) fields_[kPattern + i] = "2";
  fields_[kPattern + 4] = "AND", levels(kPattern + 5, 4), src(kPattern + 9);
}

int FakeSetup::SourceOf(int field) const {
  const std::string& s = fields_[static_cast<size_t>(field)];
  if (s == "EXT") return 4;
  if (s.size() == 8 && s.compare(0, 7, "CHANnel") == 0 && s[7] >= '1' && s[7] <= '4') return s[7] - '1';
  return -1;
}

bool FakeSetup::Apply(const std::string& rawLine) {
  std::string line = rawLine;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  const size_t blank = line.find(' ');
  const std::string header = line.substr(0, blank);
  const std::string arg = blank == std::string::npos ? std::string() : Trim(line.substr(blank));
  std::lock_guard<std::mutex> lock(mutex_);
  return ApplyLocked(header, arg);
}

bool FakeSetup::ApplyLocked(const std::string& h, const std::string& arg) {
  auto set = [&](int f, const std::string& v) {
    if (f >= 0 && f < kFieldCount) fields_[static_cast<size_t>(f)] = v;
    return true;
  };
  // A level of a single-level mode goes to its current source; the
  // external input only where the block has a field for it.
  auto level = [&](int block, int first, int maxSource) {
    const int s = SourceOf(block);
    if (s < 0 || s > maxSource) return true;
    return set(block + first + s, arg);
  };
  auto pair = [&](int first, int count) {
    char* end = nullptr;
    const long i = std::strtol(arg.c_str(), &end, 10);
    if (i < 0 || i >= count) return true;
    return set(first + static_cast<int>(i), Trim(end));
  };

  if (h.size() > 9 && h.compare(0, 7, "CHANnel") == 0 && h[8] == ':') {
    const int c = h[7] - '1';
    if (c < 0 || c > 3) return false;
    const std::string what = h.substr(9);
    if (what == "DISPlay") return set(Channel(c, kDisplay), arg);
    if (what == "COUPling") return set(Channel(c, kCoupling), arg);
    if (what == "BWLimit") return set(Channel(c, kBandwidth), arg);
    if (what == "INVert") return set(Channel(c, kInvert), arg);
    if (what == "PROBe") {
      // The volts/div the instrument reports include the probe: a new
      // factor keeps the scale at the input and multiplies the report.
      const double to = ProbeFactor(Number(arg));
      if (to == 0.0) return false;
      const double from = ProbeFactor(Number(fields_[static_cast<size_t>(Channel(c, kProbe))]));
      if (from != 0.0 && from != to) {
        const double scale = Number(fields_[static_cast<size_t>(Channel(c, kScale))]);
        set(Channel(c, kScale), Sci(scale / from * to));
      }
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.0f", to);
      return set(Channel(c, kProbe), buf);
    }
    if (what == "VERNier") {
      vernier_[static_cast<size_t>(c)] = arg;
      return true;
    }
    if (what == "SCALe") return set(Channel(c, kScale), Sci(Number(arg) * 10.0));
    if (what == "OFFSet") {
      const double mvPerDiv = Number(fields_[static_cast<size_t>(Channel(c, kScale))]) / 10.0 * 1000.0;
      if (mvPerDiv == 0.0) return true;
      return set(Channel(c, kOffset), std::to_string(std::lround(Number(arg) * 25.0 / mvPerDiv)));
    }
    return false;
  }
  if (h == "RUN") return set(kRun, "ON");
  if (h == "STOP") return set(kRun, "OFF");
  if (h == "TIMebase:POSition") return set(kPosition, arg);
  if (h == "ACQuire:TYPE") return set(kAcquire, arg);
  if (h == "TRIGger:SWEep") return set(kSweep, arg);
  if (h == "TIMebase:SCALe") return set(kTimebase, arg);
  if (h == "TIMebase:MODE") return set(kTimeMode, arg);
  if (h == "TIMebase:XY:XSOUrce") return set(kXYX, arg);
  if (h == "TIMebase:XY:YSOUrce") return set(kXYY, arg);
  if (h == ":ACQuire:MDEPth") return set(kMemoryDepth, arg);
  if (h == "TRIGger:MODE") return set(kTriggerMode, arg);
  if (h == "ACQuire:AVERages") {
    averages_ = arg;
    return true;
  }
  if (h == "DISPlay:TYPE") {
    displayType_ = arg;
    return true;
  }
  // Generator: ":SOURce<g>:<what>", g = 1..3.
  if (h.size() > 9 && h.compare(0, 7, ":SOURce") == 0 && h[8] == ':' && h[7] >= '1' && h[7] <= '3') {
    Generator& g = generators_[static_cast<size_t>(h[7] - '1')];
    const std::string what = h.substr(9);
    if (what == "OUTPut") {
      if (arg != "0" && arg != "1") return false;
      g.on = arg == "1";
      return true;
    }
    if (what == "FUNCtion") {
      for (const char* w : kGeneratorWaves)
        if (arg == w) {
          g.wave = w;
          return true;
        }
      return false;
    }
    bool ok = false;
    const double v = detail::ParseNumber(arg, &ok);
    if (!ok) return false;
    if (what == "FREQuency") return g.frequency = v, true;
    if (what == "VOLTage") return g.amplitude = v, true;
    if (what == "OFFSet") return g.offset = v, true;
    return false;
  }
  // Logic pods: ":LA:POD<k>:DISPlay 0|1", ":LA:POD<k>:THReshold <volts>".
  if (h.size() > 9 && h.compare(0, 7, ":LA:POD") == 0 && h[8] == ':' && h[7] >= '1' && h[7] <= '4') {
    const auto k = static_cast<size_t>(h[7] - '1');
    const std::string what = h.substr(9);
    if (what == "DISPlay") {
      if (arg != "0" && arg != "1") return false;
      podShown_[k] = arg == "1";
      return true;
    }
    bool ok = false;
    const double v = detail::ParseNumber(arg, &ok);
    if (what == "THReshold" && ok) return podThreshold_[k] = v, true;
    return false;
  }

  static const std::map<std::string, std::string> kVideoSync = {{"ScanLine", "SCAN_LINE"},
                                                                {"LineNum", "LINE_NUM"},
                                                                {"OddField", "ODD_FIELD"},
                                                                {"EvenField", "EVEN_FIELD"},
                                                                {"AllFileds", "ALL_FIELD"}};
  static const std::map<std::string, std::string> kIdle = {{"High", "HIGH"}, {"Low", "LOW"}};
  static const std::map<std::string, std::string> kSpiSlope = {{"POSitive", "Rising"}, {"NEGative", "Falling"}};
  static const std::map<std::string, std::string> kPatternWord = {{"H", "0"}, {"L", "1"}, {"X", "2"},
                                                                  {"R", "3"}, {"F", "4"}, {"D", "5"}};
  // Plain copies: header -> field.
  static const std::map<std::string, int> kCopy = {
      {"TRIGger:EDGe:SOURce", kEdge},
      {"TRIGger:EDGe:SLOPe", kEdge + 6},
      {"TRIGger:PULSe:SOURce", kPulse},
      {"TRIGger:PULSe:POLarity", kPulse + 5},
      {"TRIGger:PULSe:WHEN", kPulse + 6},
      {"TRIGger:PULSe:WIDth", kPulse + 7},
      {"TRIGger:TIMeout:SOURce", kOvertime},
      {":TRIGger:TIMeout:SLOPe", kOvertime + 5},
      {":TRIGger:TIMeout:TIMe", kOvertime + 6},
      {"TRIGger:SLOPe:SOURce", kSlope},
      {"TRIGger:SLOPe:POLarity", kSlope + 9},
      {"TRIGger:SLOPe:WHEN", kSlope + 10},
      {"TRIGger:SLOPe:TIME", kSlope + 11},
      {"TRIGger:VIDeo:SOURce", kVideo},
      {"TRIGger:VIDeo:POLarity", kVideo + 5},
      {"TRIGger:VIDeo:STANdard", kVideo + 6},
      {":TRIGger:VIDeo:LINE", kVideo + 8},
      {"TRIGger:WINDOw:SOURce", kWindow},
      {"TRIGger:INTERVAl:SOURce", kInterval},
      {"TRIGger:INTERVAl:SLOp", kInterval + 1},
      {"TRIGger:INTERVAl:WHEN", kInterval + 2},
      {"TRIGger:INTERVAl:TIME", kInterval + 3},
      {"TRIGger:RUNT:SOURce", kUnder},
      {"TRIGger:RUNT:POLarity", kUnder + 1},
      {"TRIGger:RUNT:WHEN", kUnder + 2},
      {"TRIGger:RUNT:TIME", kUnder + 3},
      {"TRIGger:UART:SOURce", kUART},
      {"TRIGger:UART:CONdition", kUART + 1},
      {"TRIGger:UART:BAUd", kUART + 2},
      {"TRIGger:UART:DATA", kUART + 7},
      {"TRIGger:UART:WIDTh", kUART + 8},
      {"TRIGger:UART:PARIty", kUART + 10},
      {"TRIGger:UART:WHEN", kUART + 11},
      {"TRIGger:CAN:SOURce", kCAN},
      {"TRIGger:CAN:IDLe", kCAN + 1},
      {"TRIGger:CAN:BAUd", kCAN + 2},
      {"TRIGger:CAN:CONdition", kCAN + 3},
      {"TRIGger:CAN:ID", kCAN + 8},
      {"TRIGger:LIN:SOURce", kLIN},
      {"TRIGger:LIN:IDLe", kLIN + 1},
      {"TRIGger:LIN:BAUd", kLIN + 2},
      {"TRIGger:LIN:CONdition", kLIN + 3},
      {"TRIGger:LIN:ID", kLIN + 4},
      {"TRIGger:IIC:SDA:SOURce", kIIC},
      {"TRIGger:IIC:SCL:SOURce", kIIC + 1},
      {"TRIGger:IIC:WHEN", kIIC + 2},
      {"TRIGger:IIC:ADDRess", kIIC + 3},
      {"TRIGger:IIC:ACT:LEVEl", kIIC + 28},
      {"TRIGger:SPI:SDA:SOURce", kSPI},
      {"TRIGger:SPI:SCL:SOURce", kSPI + 1},
      {"TRIGger:SPI:WIDth", kSPI + 3},
      {"TRIGger:SPI:DATA", kSPI + 4},
      {"TRIGger:SPI:MASK", kSPI + 5},
      {":TRIGger:SPI:TIMeout", kSPI + 14},
      {"TRIGger:SPI:ACT:LEVEl", kSPI + 15},
      {"TRIGger:LOGIc:WHEN", kPattern + 4},
      {"TRIGger:LOGIC:ACT:LEVEl", kPattern + 9},
  };
  if (auto it = kCopy.find(h); it != kCopy.end()) return set(it->second, arg);
  if (h == "TRIGger:VIDeo:MODE") return set(kVideo + 7, Map(arg, kVideoSync));
  if (h == "TRIGger:UART:IDLe") return set(kUART + 12, Map(arg, kIdle));
  if (h == ":TRIGger:SPI:SLOPe") return set(kSPI + 2, Map(arg, kSpiSlope));
  // Levels.
  if (h == "TRIGger:EDGe:LEVel") return level(kEdge, 1, 4);
  if (h == "TRIGger:PULSe:LEVel") return level(kPulse, 1, 3);
  if (h == "TRIGger:TIMeout:LEVel") return level(kOvertime, 1, 3);
  if (h == "TRIGger:SLOPe:ALEVel") return level(kSlope, 1, 3);
  if (h == "TRIGger:SLOPe:BLEVel") return level(kSlope, 5, 3);
  if (h == "TRIGger:VIDeo:LEVel") return level(kVideo, 1, 3);
  if (h == "TRIGger:WINDOw:ALEVel") return level(kWindow, 1, 3);
  if (h == "TRIGger:WINDOw:BLEVel") return level(kWindow, 5, 3);
  if (h == "TRIGger:INTERVAl:ALEVel") return level(kInterval, 4, 3);
  if (h == "TRIGger:RUNT:ALEVel") return level(kUnder, 4, 3);
  if (h == "TRIGger:RUNT:BLEVel") return level(kUnder, 8, 3);
  if (h == "TRIGger:UART:LEVel") return level(kUART, 3, 3);
  if (h == "TRIGger:CAN:ALEVel") return level(kCAN, 10, 3);
  if (h == "TRIGger:LIN:ALEVel") return level(kLIN, 9, 3);
  if (h == "TRIGger:IIC:CLEVel") return level(kIIC + 1, 12 - 1, 3);
  if (h == "TRIGger:IIC:DLEVel") return level(kIIC, 16, 3);
  if (h == "TRIGger:SPI:CLEVel") return level(kSPI + 1, 6 - 1, 3);
  if (h == "TRIGger:SPI:DLEVel") return level(kSPI, 10, 3);
  // Byte pairs.
  if (h == "TRIGger:CAN:DATA") return pair(kCAN + 4, 4);
  if (h == "TRIGger:CAN:VALId") return pair(kCAN + 14, 4);
  if (h == "TRIGger:LIN:DATA") return pair(kLIN + 5, 4);
  if (h == "TRIGger:LIN:VALId") return pair(kLIN + 13, 4);
  if (h == "TRIGger:IIC:DATA") return pair(kIIC + 4, 8);
  if (h == "TRIGger:IIC:VALId") return pair(kIIC + 20, 8);
  if (h == ":TRIGger:PATTern:PATTern") {
    // "X,X,H": the last word belongs to the channel after the "X," ones.
    const size_t comma = arg.rfind(',');
    const int channel = comma == std::string::npos ? 0 : static_cast<int>((comma + 1) / 2);
    if (channel > 3) return true;
    return set(kPattern + channel, Map(Trim(arg.substr(comma == std::string::npos ? 0 : comma + 1)), kPatternWord));
  }
  if (h == ":TRIGger:PATTern:LEVel") {
    // "CHANnel4, 5.000000e-01"
    const size_t comma = arg.find(',');
    if (arg.size() < 8 || comma == std::string::npos || arg[7] < '1' || arg[7] > '4') return true;
    return set(kPattern + 5 + (arg[7] - '1'), Trim(arg.substr(comma + 1)));
  }
  return false;
}

std::string FakeSetup::Field(int index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return index >= 0 && index < kFieldCount ? fields_[static_cast<size_t>(index)] : std::string();
}

void FakeSetup::SetField(int index, const std::string& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index >= 0 && index < kFieldCount) fields_[static_cast<size_t>(index)] = value;
}

std::string FakeSetup::SetupReply() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string out;
  for (const auto& f : fields_) out += f + ";";
  return out + "\n";
}

void FakeSetup::SetSystemInfo(const std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  systemInfo_ = reply;
}
void FakeSetup::SetGeneratorReply(const std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  generator_ = reply;
  generatorFixed_ = true;
}
void FakeSetup::SetNormalReply(const std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  normal_ = reply;
}
std::string FakeSetup::SystemInfo() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return systemInfo_;
}
std::string FakeSetup::GeneratorReply() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (generatorFixed_) return generator_;
  std::string out;
  for (const Generator& g : generators_) {
    if (!out.empty()) out += " ";
    out += std::string(g.on ? "ON" : "OFF") + ";" + g.wave + ";" + Sci(g.frequency) + ";" + Sci(g.amplitude) + ";" +
           Sci(g.offset) + ";";
  }
  return out;
}

std::vector<std::string> FakeSetup::Fields() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fields_;
}

bool FakeSetup::PodShown(int pod) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pod >= 0 && pod < 4 && podShown_[static_cast<size_t>(pod)];
}

double FakeSetup::PodThreshold(int pod) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pod >= 0 && pod < 4 ? podThreshold_[static_cast<size_t>(pod)] : 0.0;
}

std::string FakeSetup::Averages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return averages_;
}

std::string FakeSetup::DisplayType() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return displayType_;
}

std::string FakeSetup::Vernier(int channel) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return channel >= 0 && channel < 4 ? vernier_[static_cast<size_t>(channel)] : std::string();
}
std::string FakeSetup::NormalReply() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return normal_;
}

std::shared_ptr<FakeSetup> InstallSetupReplies(FakeInstrument& fake) {
  auto setup = std::make_shared<FakeSetup>();
  fake.On("SETUp:ALL?",
          [setup](const std::string&) { return std::optional<FakeReply>(FakeReply{setup->SetupReply()}); });
  fake.On(":PRIVate:GET:SYSTem:INFO?",
          [setup](const std::string&) { return std::optional<FakeReply>(Line(setup->SystemInfo())); });
  fake.On("DDS:SETUp:ALL?",
          [setup](const std::string&) { return std::optional<FakeReply>(Line(setup->GeneratorReply())); });
  fake.On("SETUp:NORMal?",
          [setup](const std::string&) { return std::optional<FakeReply>(Line(setup->NormalReply())); });
  auto silent = [setup](const std::string& line) -> std::optional<FakeReply> {
    setup->Apply(line);
    return std::nullopt;
  };
  for (const char* prefix : {"CHANnel", "RUN", "STOP", "TIMebase:", "ACQuire:", ":ACQuire:", "TRIGger:", ":TRIGger:"})
    fake.OnPrefix(prefix, silent);
  return setup;
}

}  // namespace brisolt::fake
