/*
 * Simulates an instrument's stored setup for tests. The state is a flat list of string fields plus
 * generator, logic-pod and a few loose settings, all guarded by one mutex. Set commands enter
 * through Apply, which splits the header from the argument and dispatches through a table built
 * once in Commands; handlers write state directly because the lock is already held. SetupReply and
 * NextSetupReply join the fields with ';', and SetSetupReplyFault can make NextSetupReply return
 * broken or missing replies a set number of times. InstallSetupReplies wires all of this into a
 * FakeInstrument and returns the shared setup so a test can inspect or adjust it.
 */
#include "fake/fake_setup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "fake/fake_instrument.h"
#include "fake_numbers.h"

namespace brisolt::fake {

namespace {

using detail::Trim;

using detail::Sci;

// Shorthand for the one-argument detail::ParseNumber, used where the parse result is not checked.
double Number(const std::string& s) { return detail::ParseNumber(s); }

// The probe factors the instrument knows; 0 for anything else.
double ProbeFactor(double v) {
  // Exact comparison works because these four values are exactly representable: "10" matches, but
  // "10.5" or "5" falls through to 0, which SetProbe refuses.
  for (double f : {1.0, 10.0, 100.0, 1000.0})
    if (v == f) return f;
  return 0.0;
}

// SetWave matches these words exactly and case-sensitively, so "sin" or "SINusoid" is refused.
const char* const kGeneratorWaves[] = {"SIN", "SQU", "RAMP", "EXP", "NOIS", "DC", "ARB1", "ARB2", "ARB3", "ARB4"};

// Command words that the replies spell differently.
std::string Map(const std::string& word, const std::map<std::string, std::string>& table) {
  // Words not in the table pass through unchanged, so a word already in reply spelling such as
  // "SCAN_LINE" is stored as given.
  auto it = table.find(word);
  return it == table.end() ? word : it->second;
}

}  // namespace

// Every field starts as "0", and the steps below overwrite only the fields that need another
// default, so gaps such as kUART + 7 and kUART + 9 stay "0".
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
  // Writes the twelve general values into consecutive fields from kRun, so this array's order must
  // match the field layout starting at kRun.
  for (int i = 0; i < 12; ++i) fields_[kRun + i] = general[i];
  auto src = [this](int f, const char* s = "CHANnel1") { fields_[f] = s; };
  // Zeroes n consecutive level fields starting at f, one per source.
  auto levels = [this](int f, int n) {
    for (int i = 0; i < n; ++i) fields_[f + i] = Sci(0.0);
  };
  // Edge block layout: +0 is the source, +1..+5 are the levels for channels 1 to 4 and the
  // external input, and +6 is the slope. It is the only block with an external level field
  // (maxSource 4 in kLevels).
  src(kEdge), levels(kEdge + 1, 5), fields_[kEdge + 6] = "RISIng";
  src(kPulse), levels(kPulse + 1, 4), fields_[kPulse + 5] = "POSItive", fields_[kPulse + 6] = "EQUAl",
                                                       fields_[kPulse + 7] = Sci(1e-6);
  src(kOvertime), levels(kOvertime + 1, 4), fields_[kOvertime + 5] = "POSItive", fields_[kOvertime + 6] = Sci(1e-6);
  // The slope block holds two level sets, A at +1..+4 and B at +5..+8, followed by polarity,
  // condition and time at +9..+11.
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
  // CAN block layout: +4..+7 and +14..+17 are the byte-pair fields of kPairs, +8 is the ID, and
  // +10..+13 are the levels.
  src(kCAN), fields_[kCAN + 1] = "LOW", fields_[kCAN + 2] = "500000", fields_[kCAN + 3] = "FRAM_STARE",
                            levels(kCAN + 10, 4);
  src(kLIN), fields_[kLIN + 1] = "HIGH", fields_[kLIN + 2] = "19200", fields_[kLIN + 3] = "INTERVAL_FIELD",
                            levels(kLIN + 9, 4);
  // IIC block layout: +0 is the SDA source, +1 the SCL source, +4..+11 data bytes, +12..+15 clock
  // levels, +16..+19 data levels, +20..+27 valid bytes, and +28 the active level.
  src(kIIC, "CHANnel2"), src(kIIC + 1), fields_[kIIC + 2] = "START", levels(kIIC + 12, 8), fields_[kIIC + 28] = "SCL";
  // The SPI block follows the same pattern: +0 and +1 are the two sources, +6..+9 clock levels,
  // +10..+13 data levels. Data (+4) and mask (+5) keep "0".
  src(kSPI, "CHANnel2"), src(kSPI + 1), fields_[kSPI + 2] = "Rising", fields_[kSPI + 3] = "8", levels(kSPI + 6, 8),
                                                       fields_[kSPI + 14] = Sci(1e-6), fields_[kSPI + 15] = "SCL";
  // Pattern words default to "2", which is the stored form of "X" in kPatternWord. Then +4 is the
  // logic word, +5..+8 the per-channel levels, and +9 the source.
  for (int i = 0; i < 4; ++i) fields_[kPattern + i] = "2";
  fields_[kPattern + 4] = "AND", levels(kPattern + 5, 4), src(kPattern + 9);
}

// Turns a source field into the level offset SetLevel uses: "CHANnel1".."CHANnel4" give 0..3 and
// "EXT" gives 4. Anything else, such as "CHANnel5" or "CHAN1", gives -1.
int FakeSetup::SourceOf(int field) const {
  const std::string& s = fields_[static_cast<size_t>(field)];
  if (s == "EXT") return 4;
  if (s.size() == 8 && s.compare(0, 7, "CHANnel") == 0 && s[7] >= '1' && s[7] <= '4') return s[7] - '1';
  return -1;
}

// Returns false for an unknown header or a refused value, and true otherwise, including when a
// value is silently ignored.
bool FakeSetup::Apply(const std::string& rawLine) {
  std::string line = rawLine;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  const size_t blank = line.find(' ');
  const std::string header = line.substr(0, blank);
  // With no space the argument is empty; for example, "RUN" gives header "RUN" and arg "".
  const std::string arg = blank == std::string::npos ? std::string() : Trim(line.substr(blank));
  // The lock covers the whole dispatch. Handlers must therefore write through Set or the members
  // directly; calling a locking accessor such as SetField from a handler would relock the
  // non-recursive mutex.
  std::lock_guard<std::mutex> lock(mutex_);
  return ApplyLocked(header, arg);
}

// The set commands, one row each. A header is either a plain one or one of
// a family that names its channel, generator or pod by one digit
// ("CHANnel2:COUPling", ":SOURce1:FREQuency", ":LA:POD3:DISPlay"); the
// handler gets that unit (0 for a plain header) and the value.
struct FakeSetup::CommandTable {
  using Handler = std::function<bool(FakeSetup&, int unit, const std::string& arg)>;
  // ApplyLocked tries families in order, and the first family whose prefix fits owns the header
  // even when its digit is out of range.
  struct Family {
    const char* prefix;                       // seven characters, then the digit and ':'
    int units;                                // digits 1..units
    std::map<std::string, Handler> commands;  // by what follows the ':'
  };
  std::vector<Family> families;
  // Plain headers are matched whole, so ":TRIGger:..." and "TRIGger:..." are distinct keys.
  std::map<std::string, Handler> plain;
};

namespace {

// Plain copies: header -> field.
struct CopyRow {
  const char* header;
  int field;
};
// Each row's field is a block base plus the offset laid out in the constructor; for example,
// "TRIGger:PULSe:WIDth" writes kPulse + 7.
constexpr CopyRow kCopies[] = {
    {"TIMebase:POSition", FakeSetup::kPosition},
    {"ACQuire:TYPE", FakeSetup::kAcquire},
    {"TRIGger:SWEep", FakeSetup::kSweep},
    {"TIMebase:SCALe", FakeSetup::kTimebase},
    {"TIMebase:MODE", FakeSetup::kTimeMode},
    {"TIMebase:XY:XSOUrce", FakeSetup::kXYX},
    {"TIMebase:XY:YSOUrce", FakeSetup::kXYY},
    {":ACQuire:MDEPth", FakeSetup::kMemoryDepth},
    {"TRIGger:MODE", FakeSetup::kTriggerMode},
    {"TRIGger:EDGe:SOURce", FakeSetup::kEdge},
    {"TRIGger:EDGe:SLOPe", FakeSetup::kEdge + 6},
    {"TRIGger:PULSe:SOURce", FakeSetup::kPulse},
    {"TRIGger:PULSe:POLarity", FakeSetup::kPulse + 5},
    {"TRIGger:PULSe:WHEN", FakeSetup::kPulse + 6},
    {"TRIGger:PULSe:WIDth", FakeSetup::kPulse + 7},
    {"TRIGger:TIMeout:SOURce", FakeSetup::kOvertime},
    {":TRIGger:TIMeout:SLOPe", FakeSetup::kOvertime + 5},
    {":TRIGger:TIMeout:TIMe", FakeSetup::kOvertime + 6},
    {"TRIGger:SLOPe:SOURce", FakeSetup::kSlope},
    {"TRIGger:SLOPe:POLarity", FakeSetup::kSlope + 9},
    {"TRIGger:SLOPe:WHEN", FakeSetup::kSlope + 10},
    {"TRIGger:SLOPe:TIME", FakeSetup::kSlope + 11},
    {"TRIGger:VIDeo:SOURce", FakeSetup::kVideo},
    {"TRIGger:VIDeo:POLarity", FakeSetup::kVideo + 5},
    {"TRIGger:VIDeo:STANdard", FakeSetup::kVideo + 6},
    {":TRIGger:VIDeo:LINE", FakeSetup::kVideo + 8},
    {"TRIGger:WINDOw:SOURce", FakeSetup::kWindow},
    {"TRIGger:INTERVAl:SOURce", FakeSetup::kInterval},
    {"TRIGger:INTERVAl:SLOp", FakeSetup::kInterval + 1},
    {"TRIGger:INTERVAl:WHEN", FakeSetup::kInterval + 2},
    {"TRIGger:INTERVAl:TIME", FakeSetup::kInterval + 3},
    {"TRIGger:RUNT:SOURce", FakeSetup::kUnder},
    {"TRIGger:RUNT:POLarity", FakeSetup::kUnder + 1},
    {"TRIGger:RUNT:WHEN", FakeSetup::kUnder + 2},
    {"TRIGger:RUNT:TIME", FakeSetup::kUnder + 3},
    {"TRIGger:UART:SOURce", FakeSetup::kUART},
    {"TRIGger:UART:CONdition", FakeSetup::kUART + 1},
    {"TRIGger:UART:BAUd", FakeSetup::kUART + 2},
    {"TRIGger:UART:DATA", FakeSetup::kUART + 7},
    {"TRIGger:UART:WIDTh", FakeSetup::kUART + 8},
    {"TRIGger:UART:PARIty", FakeSetup::kUART + 10},
    {"TRIGger:UART:WHEN", FakeSetup::kUART + 11},
    {"TRIGger:CAN:SOURce", FakeSetup::kCAN},
    {"TRIGger:CAN:IDLe", FakeSetup::kCAN + 1},
    {"TRIGger:CAN:BAUd", FakeSetup::kCAN + 2},
    {"TRIGger:CAN:CONdition", FakeSetup::kCAN + 3},
    {"TRIGger:CAN:ID", FakeSetup::kCAN + 8},
    {"TRIGger:LIN:SOURce", FakeSetup::kLIN},
    {"TRIGger:LIN:IDLe", FakeSetup::kLIN + 1},
    {"TRIGger:LIN:BAUd", FakeSetup::kLIN + 2},
    {"TRIGger:LIN:CONdition", FakeSetup::kLIN + 3},
    {"TRIGger:LIN:ID", FakeSetup::kLIN + 4},
    {"TRIGger:IIC:SDA:SOURce", FakeSetup::kIIC},
    {"TRIGger:IIC:SCL:SOURce", FakeSetup::kIIC + 1},
    {"TRIGger:IIC:WHEN", FakeSetup::kIIC + 2},
    {"TRIGger:IIC:ADDRess", FakeSetup::kIIC + 3},
    {"TRIGger:IIC:ACT:LEVEl", FakeSetup::kIIC + 28},
    {"TRIGger:SPI:SDA:SOURce", FakeSetup::kSPI},
    {"TRIGger:SPI:SCL:SOURce", FakeSetup::kSPI + 1},
    {"TRIGger:SPI:WIDth", FakeSetup::kSPI + 3},
    {"TRIGger:SPI:DATA", FakeSetup::kSPI + 4},
    {"TRIGger:SPI:MASK", FakeSetup::kSPI + 5},
    {":TRIGger:SPI:TIMeout", FakeSetup::kSPI + 14},
    {"TRIGger:SPI:ACT:LEVEl", FakeSetup::kSPI + 15},
    {"TRIGger:LOGIc:WHEN", FakeSetup::kPattern + 4},
    {"TRIGger:LOGIC:ACT:LEVEl", FakeSetup::kPattern + 9},
};

// Command words that the replies spell differently: header -> field, words.
using WordMap = std::map<std::string, std::string>;
const WordMap kVideoSync = {{"ScanLine", "SCAN_LINE"},
                            {"LineNum", "LINE_NUM"},
                            {"OddField", "ODD_FIELD"},
                            {"EvenField", "EVEN_FIELD"},
                            {"AllFileds", "ALL_FIELD"}};
const WordMap kIdle = {{"High", "HIGH"}, {"Low", "LOW"}};
const WordMap kSpiSlope = {{"POSitive", "Rising"}, {"NEGative", "Falling"}};
// Pattern words become digit codes, so "H" is stored as "0" and "X" as "2". Lowercase letters are
// not mapped and are stored as sent.
const WordMap kPatternWord = {{"H", "0"}, {"L", "1"}, {"X", "2"}, {"R", "3"}, {"F", "4"}, {"D", "5"}};
// A set header whose argument is translated through words before being stored in field.
struct MappedRow {
  const char* header;
  int field;
  const WordMap* words;
};
const MappedRow kMapped[] = {
    {"TRIGger:VIDeo:MODE", FakeSetup::kVideo + 7, &kVideoSync},
    {"TRIGger:UART:IDLe", FakeSetup::kUART + 12, &kIdle},
    {":TRIGger:SPI:SLOPe", FakeSetup::kSPI + 2, &kSpiSlope},
};

// Levels of single-level modes: the block whose field names the source,
// the block's first level field and the highest source with a field.
struct LevelRow {
  const char* header;
  int block, first, maxSource;
};
// The target is block + first + source index. The IIC and SPI clock rows read the SCL source at
// block + 1, so first is lowered by one to stay on the clock levels. Example: SCL source
// "CHANnel2" makes TRIGger:IIC:CLEVel write kIIC + 1 + 11 + 1 = kIIC + 13.
constexpr LevelRow kLevels[] = {
    {"TRIGger:EDGe:LEVel", FakeSetup::kEdge, 1, 4},          {"TRIGger:PULSe:LEVel", FakeSetup::kPulse, 1, 3},
    {"TRIGger:TIMeout:LEVel", FakeSetup::kOvertime, 1, 3},   {"TRIGger:SLOPe:ALEVel", FakeSetup::kSlope, 1, 3},
    {"TRIGger:SLOPe:BLEVel", FakeSetup::kSlope, 5, 3},       {"TRIGger:VIDeo:LEVel", FakeSetup::kVideo, 1, 3},
    {"TRIGger:WINDOw:ALEVel", FakeSetup::kWindow, 1, 3},     {"TRIGger:WINDOw:BLEVel", FakeSetup::kWindow, 5, 3},
    {"TRIGger:INTERVAl:ALEVel", FakeSetup::kInterval, 4, 3}, {"TRIGger:RUNT:ALEVel", FakeSetup::kUnder, 4, 3},
    {"TRIGger:RUNT:BLEVel", FakeSetup::kUnder, 8, 3},        {"TRIGger:UART:LEVel", FakeSetup::kUART, 3, 3},
    {"TRIGger:CAN:ALEVel", FakeSetup::kCAN, 10, 3},          {"TRIGger:LIN:ALEVel", FakeSetup::kLIN, 9, 3},
    {"TRIGger:IIC:CLEVel", FakeSetup::kIIC + 1, 12 - 1, 3},  {"TRIGger:IIC:DLEVel", FakeSetup::kIIC, 16, 3},
    {"TRIGger:SPI:CLEVel", FakeSetup::kSPI + 1, 6 - 1, 3},   {"TRIGger:SPI:DLEVel", FakeSetup::kSPI, 10, 3},
};

// Byte pairs "<index>,<value>": the first field and how many there are.
struct PairRow {
  const char* header;
  int first, count;
};
// The index before the comma picks one of count consecutive fields; for example, index 2 for
// TRIGger:IIC:DATA writes kIIC + 6.
constexpr PairRow kPairs[] = {
    {"TRIGger:CAN:DATA", FakeSetup::kCAN + 4, 4}, {"TRIGger:CAN:VALId", FakeSetup::kCAN + 14, 4},
    {"TRIGger:LIN:DATA", FakeSetup::kLIN + 5, 4}, {"TRIGger:LIN:VALId", FakeSetup::kLIN + 13, 4},
    {"TRIGger:IIC:DATA", FakeSetup::kIIC + 4, 8}, {"TRIGger:IIC:VALId", FakeSetup::kIIC + 20, 8},
};

// A generator's 0/1 and numeric settings.
bool ZeroOrOne(const std::string& arg, bool* out) {
  // Only the exact strings "0" and "1" are accepted. "ON" or " 1" fail and leave *out untouched.
  if (arg != "0" && arg != "1") return false;
  *out = arg == "1";
  return true;
}
// On a failed parse the target keeps its previous value and the command reports false.
bool NumberInto(const std::string& arg, double* out) {
  bool ok = false;
  const double v = detail::ParseNumber(arg, &ok);
  if (ok) *out = v;
  return ok;
}

}  // namespace

// The table is a function-local static, built on first use and shared by every FakeSetup. Handlers
// receive the instance as a parameter, so the table holds no per-object state.
const FakeSetup::CommandTable& FakeSetup::Commands() {
  using Handler = CommandTable::Handler;
  static const CommandTable table = [] {
    CommandTable t;
    t.families.reserve(3);  // the references below stay valid
    auto channelCopy = [](int field) -> Handler {
      // c is the unit index 0..3 taken from the header digit, so "CHANnel2:DISPlay ON" writes
      // Channel(1, kDisplay).
      return [field](FakeSetup& s, int c, const std::string& arg) { return s.Set(Channel(c, field), arg); };
    };
    auto& channel = t.families.emplace_back(CommandTable::Family{"CHANnel", 4, {}}).commands;
    channel["DISPlay"] = channelCopy(kDisplay);
    channel["COUPling"] = channelCopy(kCoupling);
    channel["BWLimit"] = channelCopy(kBandwidth);
    channel["INVert"] = channelCopy(kInvert);
    channel["PROBe"] = [](FakeSetup& s, int c, const std::string& arg) { return s.SetProbe(c, arg); };
    channel["VERNier"] = [](FakeSetup& s, int c, const std::string& arg) {
      // Vernier is stored per channel outside fields_, so it never appears in the setup reply.
      s.vernier_[static_cast<size_t>(c)] = arg;
      return true;
    };
    // Stores ten times the given volts/div; for example, "CHANnel1:SCALe 0.5" stores Sci(5.0).
    // SetProbe and SetOffset read the field back with that factor.
    channel["SCALe"] = [](FakeSetup& s, int c, const std::string& arg) {
      return s.Set(Channel(c, kScale), Sci(Number(arg) * 10.0));
    };
    channel["OFFSet"] = [](FakeSetup& s, int c, const std::string& arg) { return s.SetOffset(c, arg); };

    auto generatorNumber = [](double Generator::*value) -> Handler {
      return [value](FakeSetup& s, int g, const std::string& arg) {
        return NumberInto(arg, &(s.generators_[static_cast<size_t>(g)].*value));
      };
    };
    // ":SOURce" is seven characters long, so ":SOURce1:FREQuency" has its digit at index 7, like
    // the other families.
    auto& generator = t.families.emplace_back(CommandTable::Family{":SOURce", 3, {}}).commands;
    generator["OUTPut"] = [](FakeSetup& s, int g, const std::string& arg) {
      return ZeroOrOne(arg, &s.generators_[static_cast<size_t>(g)].on);
    };
    generator["FUNCtion"] = [](FakeSetup& s, int g, const std::string& arg) { return s.SetWave(g, arg); };
    generator["FREQuency"] = generatorNumber(&Generator::frequency);
    generator["VOLTage"] = generatorNumber(&Generator::amplitude);
    generator["OFFSet"] = generatorNumber(&Generator::offset);

    auto& pod = t.families.emplace_back(CommandTable::Family{":LA:POD", 4, {}}).commands;
    pod["DISPlay"] = [](FakeSetup& s, int k, const std::string& arg) {
      bool shown = false;
      if (!ZeroOrOne(arg, &shown)) return false;
      s.podShown_[static_cast<size_t>(k)] = shown;
      return true;
    };
    pod["THReshold"] = [](FakeSetup& s, int k, const std::string& arg) {
      return NumberInto(arg, &s.podThreshold_[static_cast<size_t>(k)]);
    };

    auto& plain = t.plain;
    plain["RUN"] = [](FakeSetup& s, int, const std::string&) { return s.Set(kRun, "ON"); };
    plain["STOP"] = [](FakeSetup& s, int, const std::string&) { return s.Set(kRun, "OFF"); };
    // The comma expression stores the argument verbatim and returns true.
    plain["ACQuire:AVERages"] = [](FakeSetup& s, int, const std::string& arg) { return s.averages_ = arg, true; };
    plain["DISPlay:TYPE"] = [](FakeSetup& s, int, const std::string& arg) { return s.displayType_ = arg, true; };
    // The loops fill plain in turn, so a header listed in two tables would keep the later handler.
    for (const CopyRow& r : kCopies)
      plain[r.header] = [f = r.field](FakeSetup& s, int, const std::string& arg) { return s.Set(f, arg); };
    for (const MappedRow& r : kMapped)
      plain[r.header] = [r](FakeSetup& s, int, const std::string& arg) { return s.Set(r.field, Map(arg, *r.words)); };
    for (const LevelRow& r : kLevels)
      plain[r.header] = [r](FakeSetup& s, int, const std::string& arg) {
        return s.SetLevel(r.block, r.first, r.maxSource, arg);
      };
    for (const PairRow& r : kPairs)
      plain[r.header] = [r](FakeSetup& s, int, const std::string& arg) { return s.SetPair(r.first, r.count, arg); };
    plain[":TRIGger:PATTern:PATTern"] = [](FakeSetup& s, int, const std::string& arg) { return s.SetPatternWord(arg); };
    plain[":TRIGger:PATTern:LEVel"] = [](FakeSetup& s, int, const std::string& arg) { return s.SetPatternLevel(arg); };
    return t;
  }();
  return table;
}

// Example: for "CHANnel3:PROBe", prefix "CHANnel" matches, digit '3' gives unit 2, and "PROBe" is
// looked up in the channel map. Headers of nine characters or fewer skip the families, so
// "CHANnel1:" alone falls through to the plain map and fails.
bool FakeSetup::ApplyLocked(const std::string& h, const std::string& arg) {
  const CommandTable& table = Commands();
  for (const CommandTable::Family& family : table.families) {
    if (h.size() <= 9 || h.compare(0, 7, family.prefix) != 0 || h[8] != ':') continue;
    const int unit = h[7] - '1';
    // A header with a family prefix but a digit outside 1..units is refused outright, and the
    // plain map is not tried.
    if (unit < 0 || unit >= family.units) return false;
    auto it = family.commands.find(h.substr(9));
    return it != family.commands.end() && it->second(*this, unit, arg);
  }
  auto it = table.plain.find(h);
  return it != table.plain.end() && it->second(*this, 0, arg);
}

// Out-of-range indices are dropped but still reported as success, so handlers built on Set never
// fail because of a bad index.
bool FakeSetup::Set(int field, const std::string& value) {
  if (field >= 0 && field < kFieldCount) fields_[static_cast<size_t>(field)] = value;
  return true;
}

// A level of a single-level mode goes to its current source; the external
// input only where the block has a field for it.
bool FakeSetup::SetLevel(int block, int first, int maxSource, const std::string& arg) {
  // The current source decides the slot, so command order matters: a level sent before its SOURce
  // command lands in the old source's field.
  const int s = SourceOf(block);
  // When the source has no field (an unknown name, or "EXT" where maxSource is 3), the level is
  // dropped but the command still counts as accepted.
  if (s < 0 || s > maxSource) return true;
  return Set(block + first + s, arg);
}

// The index is the leading decimal number, and the trimmed text after it is stored. With no
// leading digits, strtol yields 0 and leaves end at the start, so the whole argument goes to the
// first field.
bool FakeSetup::SetPair(int first, int count, const std::string& arg) {
  char* end = nullptr;
  const long i = std::strtol(arg.c_str(), &end, 10);
  if (i < 0 || i >= count) return true;
  return Set(first + static_cast<int>(i), Trim(end));
}

// The volts/div the instrument reports include the probe: a new factor
// keeps the scale at the input and multiplies the report.
bool FakeSetup::SetProbe(int c, const std::string& arg) {
  // Example: a channel at Sci(10.0) (1 V/div) with probe "1" receives PROBe 10. Then from is 1 and
  // to is 10, the scale becomes Sci(100.0), and the probe field becomes "10".
  const double to = ProbeFactor(Number(arg));
  if (to == 0.0) return false;
  const double from = ProbeFactor(Number(fields_[static_cast<size_t>(Channel(c, kProbe))]));
  // If the stored factor is not one of the four known values, the scale is left as it is and only
  // the probe field changes.
  if (from != 0.0 && from != to) {
    const double scale = Number(fields_[static_cast<size_t>(Channel(c, kScale))]);
    Set(Channel(c, kScale), Sci(scale / from * to));
  }
  char buf[32];
  // "%.0f" writes the factor as a whole number, so an argument of "10.0" is stored as "10".
  std::snprintf(buf, sizeof buf, "%.0f", to);
  return Set(Channel(c, kProbe), buf);
}

bool FakeSetup::SetOffset(int c, const std::string& arg) {
  // The scale field holds ten times the volts/div, so dividing by 10 and multiplying by 1000 gives
  // mV/div; a field of 10 gives 1000.
  const double mvPerDiv = Number(fields_[static_cast<size_t>(Channel(c, kScale))]) / 10.0 * 1000.0;
  // A zero scale would divide by zero, so the offset is left unchanged.
  if (mvPerDiv == 0.0) return true;
  // At 1000 mV/div, an argument of "200" is stored as lround(200 * 25 / 1000) = 5.
  return Set(Channel(c, kOffset), std::to_string(std::lround(Number(arg) * 25.0 / mvPerDiv)));
}

bool FakeSetup::SetWave(int g, const std::string& arg) {
  for (const char* w : kGeneratorWaves)
    if (arg == w) {
      generators_[static_cast<size_t>(g)].wave = w;
      return true;
    }
  return false;
}

// "X,X,H": the last word belongs to the channel after the "X," ones.
bool FakeSetup::SetPatternWord(const std::string& arg) {
  // This assumes one-character words before the last comma: in "X,X,H" the last comma is at index
  // 3, giving channel (3 + 1) / 2 = 2, so kPattern + 2 becomes "0". Without a comma the word goes
  // to channel 0, and lists longer than four words are ignored.
  const size_t comma = arg.rfind(',');
  const int channel = comma == std::string::npos ? 0 : static_cast<int>((comma + 1) / 2);
  if (channel > 3) return true;
  return Set(kPattern + channel, Map(Trim(arg.substr(comma == std::string::npos ? 0 : comma + 1)), kPatternWord));
}

// "CHANnel4, 5.000000e-01"
bool FakeSetup::SetPatternLevel(const std::string& arg) {
  const size_t comma = arg.find(',');
  // Only the length and the digit at index 7 are checked, not the "CHANnel" text. For example,
  // "CHANnel4, 5.000000e-01" writes "5.000000e-01" to kPattern + 8.
  if (arg.size() < 8 || comma == std::string::npos || arg[7] < '1' || arg[7] > '4') return true;
  return Set(kPattern + 5 + (arg[7] - '1'), Trim(arg.substr(comma + 1)));
}

// Out-of-range indices read as an empty string.
std::string FakeSetup::Field(int index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return index >= 0 && index < kFieldCount ? fields_[static_cast<size_t>(index)] : std::string();
}

// Writes the field under the lock, bypassing the command table and its value translations.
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

// A positive times counts down by one per reply in NextSetupReply, a negative times keeps the
// fault indefinitely, and zero disables it.
void FakeSetup::SetSetupReplyFault(SetupReplyFault fault, int fields, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = fault;
  faultFields_ = fields;
  faultTimes_ = times;
}

std::optional<std::string> FakeSetup::NextSetupReply() {
  SetupReplyFault fault = SetupReplyFault::None;
  int n = 0;
  std::vector<std::string> fields;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The fault and a copy of the fields are taken under the lock, and the text is built after the
    // lock is released.
    if (faultTimes_ != 0 && fault_ != SetupReplyFault::None) {
      fault = fault_;
      n = faultFields_;
      // Example: with times 2, two replies are faulty, then the fault resets to None and the third
      // reply is normal.
      if (faultTimes_ > 0 && --faultTimes_ == 0) fault_ = SetupReplyFault::None;
    }
    fields = fields_;
  }
  std::string out;
  switch (fault) {
    case SetupReplyFault::Silent:
      // Gives no reply at all; the SETUp:ALL? handler passes this on as no answer.
      return std::nullopt;
    case SetupReplyFault::Empty:
      break;
    case SetupReplyFault::NoSemicolon:
      // The fields are joined by commas with no trailing separator or semicolons.
      for (size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + fields[i];
      break;
    case SetupReplyFault::OverLong:
      // Field n becomes 11000 'x' characters. An n outside the field range leaves the reply at its
      // normal length.
      if (n >= 0 && n < kFieldCount) fields[static_cast<size_t>(n)] = std::string(11000, 'x');
      for (const auto& f : fields) out += f + ";";
      break;
    case SetupReplyFault::CutAfter:
    case SetupReplyFault::OneFieldShort: {
      // CutAfter keeps the first n fields (a negative n counts as 0), while OneFieldShort drops
      // only the last field.
      const size_t count = fault == SetupReplyFault::CutAfter ? static_cast<size_t>(std::max(n, 0)) : fields.size() - 1;
      for (size_t i = 0; i < count && i < fields.size(); ++i) out += fields[i] + ";";
      break;
    }
    case SetupReplyFault::None:
      for (const auto& f : fields) out += f + ";";
      break;
  }
  return out + "\n";
}

void FakeSetup::SetSystemInfo(const std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  systemInfo_ = reply;
}
void FakeSetup::SetGeneratorReply(const std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  generator_ = reply;
  // While this flag is set, GeneratorReply returns this text verbatim instead of building it from
  // the generators.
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
  // Each generator contributes one group such as "ON;SIN;f;a;o;", and groups are separated by a
  // single space.
  for (const Generator& g : generators_) {
    if (!out.empty()) out += " ";
    out += std::string(g.on ? "ON" : "OFF") + ";" + g.wave + ";" + Sci(g.frequency) + ";" + Sci(g.amplitude) + ";" +
           Sci(g.offset) + ";";
  }
  return out;
}

// Returns a copy, so the caller can read the fields without holding the lock.
std::vector<std::string> FakeSetup::Fields() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fields_;
}

// Pods outside 0..3 read as hidden, and PodThreshold returns 0.0 for them.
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

// Each handler captures the shared pointer, so the setup lives as long as the instrument's
// handlers while the test keeps its own reference.
std::shared_ptr<FakeSetup> InstallSetupReplies(FakeInstrument& fake) {
  auto setup = std::make_shared<FakeSetup>();
  // The reply goes through NextSetupReply, so any configured fault applies.
  fake.On("SETUp:ALL?", [setup](const std::string&) -> std::optional<FakeReply> {
    std::optional<std::string> reply = setup->NextSetupReply();
    if (!reply) return std::nullopt;
    return FakeReply{std::move(*reply)};
  });
  fake.On(":PRIVate:GET:SYSTem:INFO?",
          [setup](const std::string&) { return std::optional<FakeReply>(Line(setup->SystemInfo())); });
  fake.On("DDS:SETUp:ALL?",
          [setup](const std::string&) { return std::optional<FakeReply>(Line(setup->GeneratorReply())); });
  fake.On("SETUp:NORMal?",
          [setup](const std::string&) { return std::optional<FakeReply>(Line(setup->NormalReply())); });
  // Set commands produce no reply, and Apply's result is discarded, so unknown or refused commands
  // vanish without any sign.
  auto silent = [setup](const std::string& line) -> std::optional<FakeReply> {
    setup->Apply(line);
    return std::nullopt;
  };
  // Only lines starting with these prefixes reach Apply here. Forms with and without the leading
  // ':' are both listed because the table keys differ by it.
  for (const char* prefix : {"CHANnel", "RUN", "STOP", "TIMebase:", "ACQuire:", ":ACQuire:", "TRIGger:", ":TRIGger:"})
    fake.OnPrefix(prefix, silent);
  return setup;
}

}  // namespace brisolt::fake
