// The settings push: one command line per queued record, built from one
// table per command family, then the follow-up actions of a few commands.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "scope/channel.h"
#include "scope/dds.h"
#include "scope/frame_link.h"
#include "scope/horizontal.h"
#include "scope/link/device.h"
#include "scope/link/link_clock.h"
#include "scope/link/protocol.h"
#include "scope/message_ids.h"
#include "scope/model_trace.h"
#include "scope/numtext.h"
#include "scope/product_klx300.h"

namespace brisolt::link {
namespace {

using Arg = std::variant<int64_t, double, std::string>;

// Expands the C directives of a command format (%d %ld %I64d %s %e %.3e
// %.12e %f) with the arguments in order, every number in the C locale.
// Nullopt when the arguments do not fit the format.
std::optional<std::string> Expand(const char* format, const std::vector<Arg>& args) {
  std::string out;
  size_t next = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out.push_back(*p);
      continue;
    }
    std::string conversion;
    ++p;
    while (*p && std::string("0123456789.I").find(*p) != std::string::npos) conversion.push_back(*p++);
    if (*p == 'l') ++p;
    char conv = *p;
    if (!conv || next >= args.size()) return std::nullopt;
    const Arg& a = args[next++];
    if (conv == 'd') {
      if (!std::holds_alternative<int64_t>(a)) return std::nullopt;
      out += numtext::Printf("%lld", static_cast<long long>(std::get<int64_t>(a)));
    } else if (conv == 's') {
      if (!std::holds_alternative<std::string>(a)) return std::nullopt;
      out += std::get<std::string>(a);
    } else if (conv == 'e' || conv == 'f') {
      if (!std::holds_alternative<double>(a)) return std::nullopt;
      double v = std::get<double>(a);
      if (conv == 'f')
        out += numtext::Printf("%f", v);
      else if (conversion == ".3")
        out += numtext::Printf("%.3e", v);
      else if (conversion == ".12")
        out += numtext::Printf("%.12e", v);
      else
        out += numtext::Printf("%e", v);
    } else {
      return std::nullopt;
    }
  }
  return next == args.size() ? std::optional<std::string>(out) : std::nullopt;
}

// How a row takes its arguments from the record and the model.
enum class Kind {
  ChannelOnOff,      // n; "ON"/"OFF" from the channel's on flag
  ChannelInvert,     // n; "ON"/"OFF" from the invert flag
  ChannelVolt,       // n; volts/div at lParam / 1000
  ChannelOffset,     // n; lParam x mV/div / 25
  ChannelProbe,      // n; probe factor of the channel's probe index
  ChannelCoupling,   // n; word at the channel's coupling index
  ChannelBandwidth,  // n; word at the bandwidth-limit index
  ChannelVernier,    // n; word at the coarse/fine index
  Word,              // word at wParam
  None,              // the text itself
  Timebase,          // seconds per division of the current timebase
  DelayTime,         // heap int64 ps -> s
  XYSource,          // word at wParam; lParam + 1
  PlainInt,          // wParam
  RunState,          // "RUN"/"STOP"
  DdsOutput,         // g; 1/0
  DdsWord,           // g; word at wParam
  DdsDouble,         // g; heap double
  PodEnable,         // wParam >> 8; wParam & 1
  PodThreshold,      // wParam; lParam uV -> V
  Level,             // heap double mV -> V
  LevelAB,           // "A"/"B"; heap double mV -> V
  LevelCD,           // "C"/"D"; heap double mV -> V
  TimeNs,            // heap int64 ns -> s
  Wide,              // heap int64 as is
  BytePair,          // wParam, lParam
  Pattern,           // "X," x wParam, then the word at lParam
  PatternLevel,      // wParam + 1; heap double mV -> V
};

struct Words {
  const char* const* list;
  int count;
};
template <size_t N>
constexpr Words W(const char* const (&list)[N]) {
  return {list, static_cast<int>(N)};
}

struct Row {
  uint32_t id;
  const char* format;
  Kind kind;
  Words words;
};

constexpr const char* kOffOn[] = {"OFF", "ON"};
constexpr const char* kCoupling[] = {"DC", "AC", "GND"};
constexpr const char* kTrigModes[] = {"EDGE",     "PULSe",      "TV",   "SLOPe", "TIMeout", "WINdow", "PATTern",
                                      "INTerval", "UNDerthrow", "UART", "LIN",   "CAN",     "SPI",    "IIC"};
constexpr const char* kSweep[] = {"AUTO", "NORMal", "SINGle"};
constexpr const char* kDisplayType[] = {"DOTS", "VECTors"};
constexpr const char* kTimeMode[] = {"MAIN", "XY", "ROLL"};
constexpr const char* kAcquire[] = {"NORMal", "AVERage", "PEAK", "HRESolution"};
constexpr const char* kXY[] = {"X", "Y"};
constexpr const char* kAverages[] = {"4", "8", "16", "32", "64", "128"};
constexpr const char* kDepths[] = {"8000", "16000", "32000", "64000"};
constexpr const char* kDdsFunctions[] = {"SIN", "SQU", "RAMP", "EXP", "NOIS", "DC", "ARB1", "ARB2", "ARB3", "ARB4"};
constexpr const char* kEdgeSources[] = {"CHANnel1", "CHANnel2", "CHANnel3", "CHANnel4", "EXT"};
constexpr const char* kSources[] = {"CHANnel1", "CHANnel2", "CHANnel3", "CHANnel4"};
constexpr const char* kPolarity[] = {"POSItive", "NEGAtive"};
constexpr const char* kRelation[] = {"EQUAl", "NEQUal", "GREAt", "LESS"};
constexpr const char* kEdgeSlope[] = {"RISIng", "FALLing ", "EITHer"};  // the instrument takes the blank
constexpr const char* kVideoStandard[] = {"NTSC", "PAL"};
constexpr const char* kVideoSync[] = {"ScanLine", "LineNum", "OddField", "EvenField", "AllFileds"};
constexpr const char* kPatternLogic[] = {"AND", "OR"};
constexpr const char* kPatternCodes[] = {"H", "L", "X", "R", "F", "D"};
constexpr const char* kIntervalSlope[] = {"RISIng", "FALLing"};
constexpr const char* kUartIdle[] = {"High", "Low"};
constexpr const char* kUartCondition[] = {"START", "STOP", "READ_DATA", "PARITY_ERR", "COM_ERR"};
constexpr const char* kUartParity[] = {"NONE", "ODD", "EVEN"};
constexpr const char* kUartBits[] = {"5", "6", "7", "8"};
constexpr const char* kLinIdle[] = {"HIGH", "LOW"};
constexpr const char* kLinCondition[] = {"INTERVAL_FIELD", "SYNC_FIELD", "ID_FIELD", "DATA", "IDENTIFIER", "ID_DATA"};
constexpr const char* kCanIdle[] = {"LOW", "HIGH"};
constexpr const char* kCanCondition[] = {"FRAM_STARE", "FRAM_REMO_ID", "FRAM_DATA_ID", "REMO/DATA_ID", "DATA_ID/DATA",
                                         "FRAM_REE",   "ERR_ALL",      "ACK_ERR",      "FRAM_OVERLOAD"};
constexpr const char* kSpiSlope[] = {"POSitive", "NEGative"};
constexpr const char* kLines[] = {"SCL", "SDA"};
constexpr const char* kSpiWidth[] = {"4", "8", "16", "24", "32"};
constexpr const char* kIicCondition[] = {"START", "STOP", "ACK_LOST", "ADDR_NO_ACK", "READ_DATA", "RESTART"};

constexpr Words kNoWords{nullptr, 0};

// Channels, trigger mode and sweep, horizontal, acquisition, display, run
// control, generator and logic pods.
constexpr Row kSettingsRows[] = {
    {1126, "CHANnel%d:DISPlay %s", Kind::ChannelOnOff, kNoWords},
    {1127, "CHANnel%d:SCALe %.3eV", Kind::ChannelVolt, kNoWords},
    {1130, "CHANnel%d:OFFSet %emV", Kind::ChannelOffset, kNoWords},
    {1131, "CHANnel%d:COUPling %s", Kind::ChannelCoupling, W(kCoupling)},
    {1132, "CHANnel%d:PROBe %.3e", Kind::ChannelProbe, kNoWords},
    {1134, "CHANnel%d:BWLimit %s", Kind::ChannelBandwidth, W(kOffOn)},
    {1135, "CHANnel%d:VERNier %s", Kind::ChannelVernier, W(kOffOn)},
    {1136, "CHANnel%d:INVert %s", Kind::ChannelInvert, kNoWords},
    {1139, "TRIGger:MODE %s", Kind::Word, W(kTrigModes)},
    {1140, "TRIGger:SWEep %s", Kind::Word, W(kSweep)},
    {1141, "TRIGger:SWEep SINGle", Kind::None, kNoWords},
    {1269, "TIMebase:SCALe %.12e", Kind::Timebase, kNoWords},
    {1270, "TIMebase:POSition %e", Kind::DelayTime, kNoWords},
    {1279, "DISPlay:TYPE %s", Kind::Word, W(kDisplayType)},
    {1280, "TIMebase:MODE %s", Kind::Word, W(kTimeMode)},
    {1281, "ACQuire:TYPE %s", Kind::Word, W(kAcquire)},
    {1282, "TIMebase:XY:%sSOUrce CHANnel%ld", Kind::XYSource, W(kXY)},
    {1283, "ACQuire:AVERages %s", Kind::Word, W(kAverages)},
    {1285, ":ACQuire:MDEPth %s", Kind::Word, W(kDepths)},
    {1286, ":ACQuire:MDEPth %d", Kind::PlainInt, kNoWords},
    {1278, "%s", Kind::RunState, kNoWords},
    {1284, "AUToscale", Kind::None, kNoWords},
    {1287, ":SOURce%d:OUTPut %d", Kind::DdsOutput, kNoWords},
    {1288, ":SOURce%d:FUNCtion %s", Kind::DdsWord, W(kDdsFunctions)},
    {1289, ":SOURce%d:FREQuency %e", Kind::DdsDouble, kNoWords},
    {1290, ":SOURce%d:VOLTage %e", Kind::DdsDouble, kNoWords},
    {1293, ":LA:POD%d:DISPlay %d", Kind::PodEnable, kNoWords},
    {1294, ":LA:POD%d:THReshold %f", Kind::PodThreshold, kNoWords},
};

// The parameters of the fourteen trigger modes.
constexpr Row kTriggerRows[] = {
    // Edge
    {1143, "TRIGger:EDGe:SOURce %s", Kind::Word, W(kEdgeSources)},
    {1144, "TRIGger:EDGe:SLOPe %s", Kind::Word, W(kEdgeSlope)},
    {1146, "TRIGger:EDGe:LEVel %e", Kind::Level, kNoWords},
    // Pulse
    {1149, "TRIGger:PULSe:SOURce %s", Kind::Word, W(kSources)},
    {1150, "TRIGger:PULSe:POLarity %s", Kind::Word, W(kPolarity)},
    {1151, "TRIGger:PULSe:WHEN %s", Kind::Word, W(kRelation)},
    {1152, "TRIGger:PULSe:WIDth %e", Kind::TimeNs, kNoWords},
    {1154, "TRIGger:PULSe:LEVel %e", Kind::Level, kNoWords},
    // Video
    {1157, "TRIGger:VIDeo:SOURce %s", Kind::Word, W(kSources)},
    {1158, "TRIGger:VIDeo:POLarity %s", Kind::Word, W(kPolarity)},
    {1159, "TRIGger:VIDeo:STANdard %s", Kind::Word, W(kVideoStandard)},
    {1160, "TRIGger:VIDeo:MODE %s", Kind::Word, W(kVideoSync)},
    {1161, ":TRIGger:VIDeo:LINE %ld", Kind::PlainInt, kNoWords},
    {1163, "TRIGger:VIDeo:LEVel %e", Kind::Level, kNoWords},
    // Slope
    {1166, "TRIGger:SLOPe:SOURce %s", Kind::Word, W(kSources)},
    {1167, "TRIGger:SLOPe:POLarity %s", Kind::Word, W(kPolarity)},
    {1168, "TRIGger:SLOPe:WHEN %s", Kind::Word, W(kRelation)},
    {1169, "TRIGger:SLOPe:TIME %e", Kind::TimeNs, kNoWords},
    {1171, "TRIGger:SLOPe:%sLEVel %e", Kind::LevelAB, kNoWords},
    // Overtime
    {1174, "TRIGger:TIMeout:SOURce %s", Kind::Word, W(kSources)},
    {1175, ":TRIGger:TIMeout:SLOPe %s", Kind::Word, W(kPolarity)},
    {1176, ":TRIGger:TIMeout:TIMe %e", Kind::TimeNs, kNoWords},
    {1178, "TRIGger:TIMeout:LEVel %e", Kind::Level, kNoWords},
    // Window
    {1181, "TRIGger:WINDOw:SOURce %s", Kind::Word, W(kSources)},
    {1183, "TRIGger:WINDOw:%sLEVel %e", Kind::LevelAB, kNoWords},
    // Pattern
    {1186, "TRIGger:LOGIc:WHEN %s", Kind::Word, W(kPatternLogic)},
    {1187, "TRIGger:LOGIC:ACT:LEVEl %s", Kind::Word, W(kSources)},
    {1188, ":TRIGger:PATTern:PATTern %s", Kind::Pattern, W(kPatternCodes)},
    {1190, ":TRIGger:PATTern:LEVel CHANnel%d, %e", Kind::PatternLevel, kNoWords},
    // Interval
    {1193, "TRIGger:INTERVAl:SOURce %s", Kind::Word, W(kSources)},
    {1194, "TRIGger:INTERVAl:SLOp %s", Kind::Word, W(kIntervalSlope)},
    {1195, "TRIGger:INTERVAl:WHEN %s", Kind::Word, W(kRelation)},
    {1196, "TRIGger:INTERVAl:TIME %e", Kind::TimeNs, kNoWords},
    {1198, "TRIGger:INTERVAl:ALEVel %e", Kind::Level, kNoWords},
    // Under amplitude
    {1201, "TRIGger:RUNT:SOURce %s", Kind::Word, W(kSources)},
    {1202, "TRIGger:RUNT:POLarity %s", Kind::Word, W(kPolarity)},
    {1203, "TRIGger:RUNT:WHEN %s", Kind::Word, W(kRelation)},
    {1204, "TRIGger:RUNT:TIME %e", Kind::TimeNs, kNoWords},
    {1206, "TRIGger:RUNT:%sLEVel %e", Kind::LevelAB, kNoWords},
    // UART
    {1210, "TRIGger:UART:SOURce %s", Kind::Word, W(kSources)},
    {1211, "TRIGger:UART:IDLe %s", Kind::Word, W(kUartIdle)},
    {1212, "TRIGger:UART:CONdition %s", Kind::Word, W(kUartCondition)},
    {1213, "TRIGger:UART:BAUd %I64d", Kind::Wide, kNoWords},
    {1214, "TRIGger:UART:PARIty %s", Kind::Word, W(kUartParity)},
    {1215, "TRIGger:UART:WIDTh %s", Kind::Word, W(kUartBits)},
    {1216, "TRIGger:UART:DATA %ld", Kind::PlainInt, kNoWords},
    {1217, "TRIGger:UART:WHEN %s", Kind::Word, W(kRelation)},
    {1219, "TRIGger:UART:LEVel %e", Kind::Level, kNoWords},
    // LIN
    {1222, "TRIGger:LIN:SOURce %s", Kind::Word, W(kSources)},
    {1223, "TRIGger:LIN:IDLe %s", Kind::Word, W(kLinIdle)},
    {1224, "TRIGger:LIN:DATA %ld %ld", Kind::BytePair, kNoWords},
    {1225, "TRIGger:LIN:BAUd %I64d", Kind::Wide, kNoWords},
    {1226, "TRIGger:LIN:VALId %ld %ld", Kind::BytePair, kNoWords},
    {1227, "TRIGger:LIN:ID %ld", Kind::PlainInt, kNoWords},
    {1228, "TRIGger:LIN:CONdition %s", Kind::Word, W(kLinCondition)},
    {1230, "TRIGger:LIN:ALEVel %e", Kind::Level, kNoWords},
    // CAN
    {1233, "TRIGger:CAN:SOURce %s", Kind::Word, W(kSources)},
    {1234, "TRIGger:CAN:IDLe %s", Kind::Word, W(kCanIdle)},
    {1235, "TRIGger:CAN:DATA %ld %ld", Kind::BytePair, kNoWords},
    {1236, "TRIGger:CAN:BAUd %I64d", Kind::Wide, kNoWords},
    {1237, "TRIGger:CAN:VALId %ld %ld", Kind::BytePair, kNoWords},
    {1238, "TRIGger:CAN:ID %I64d", Kind::Wide, kNoWords},
    {1239, "TRIGger:CAN:CONdition %s", Kind::Word, W(kCanCondition)},
    {1241, "TRIGger:CAN:ALEVel %e", Kind::Level, kNoWords},
    // SPI
    {1244, "TRIGger:SPI:SCL:SOURce %s", Kind::Word, W(kSources)},
    {1245, "TRIGger:SPI:SDA:SOURce %s", Kind::Word, W(kSources)},
    {1246, ":TRIGger:SPI:SLOPe  %s", Kind::Word, W(kSpiSlope)},
    {1247, ":TRIGger:SPI:TIMeout  %e", Kind::TimeNs, kNoWords},
    {1248, "TRIGger:SPI:ACT:LEVEl %s", Kind::Word, W(kLines)},
    {1249, "TRIGger:SPI:MASK %I64d", Kind::Wide, kNoWords},
    {1250, "TRIGger:SPI:DATA %I64d", Kind::Wide, kNoWords},
    {1251, "TRIGger:SPI:WIDth %s", Kind::Word, W(kSpiWidth)},
    {1253, "TRIGger:SPI:%sLEVel %e", Kind::LevelCD, kNoWords},
    // IIC
    {1256, "TRIGger:IIC:SCL:SOURce %s", Kind::Word, W(kSources)},
    {1257, "TRIGger:IIC:SDA:SOURce %s", Kind::Word, W(kSources)},
    {1258, "TRIGger:IIC:VALId %ld %ld", Kind::BytePair, kNoWords},
    {1259, "TRIGger:IIC:ACT:LEVEl %s", Kind::Word, W(kLines)},
    {1260, "TRIGger:IIC:DATA %ld %ld", Kind::BytePair, kNoWords},
    {1261, "TRIGger:IIC:ADDRess %ld", Kind::PlainInt, kNoWords},
    {1262, "TRIGger:IIC:WHEN %s", Kind::Word, W(kIicCondition)},
    {1264, "TRIGger:IIC:%sLEVel %e", Kind::LevelCD, kNoWords},
};

const Row* FindRow(uint32_t id) {
  for (const Row& r : kSettingsRows)
    if (r.id == id) return &r;
  for (const Row& r : kTriggerRows)
    if (r.id == id) return &r;
  return nullptr;
}

void Skip(const plat::Message& record, const char* why) {
  ModelTrace(numtext::Printf("Command %u skipped: %s", record.id, why));
}

// The word at `index`, or nullopt (with a trace line) outside the table.
std::optional<std::string> WordAt(const Row& row, const plat::Message& record, int64_t index) {
  if (index < 0 || index >= row.words.count) {
    Skip(record, "code outside its word table");
    return std::nullopt;
  }
  return std::string(row.words.list[index]);
}

int GeneratorChannelOf(const plat::Message& record, int current) {
  if ((record.lParam & ~int64_t{0xFFFF}) == kGeneratorChannelTag) return static_cast<int>(record.lParam & 0xFFFF);
  return current;
}

}  // namespace

void TagGeneratorChannel(plat::Message& record, int channel) {
  record.lParam = kGeneratorChannelTag | (static_cast<int64_t>(channel) & 0xFFFF);
}

std::optional<std::string> FormatCommandLine(const CProduct& product, const plat::Message& record,
                                             int generatorChannel) {
  const Row* row = FindRow(record.id);
  if (!row) return std::nullopt;
  const int64_t w = static_cast<int64_t>(record.wParam);
  const int64_t l = record.lParam;
  std::vector<Arg> args;

  auto channel = [&]() -> CChannel* {
    CChannel* c = (w >= 0 && w < CProduct::kAnalogChannels) ? product.GetChannel(static_cast<int>(w)) : nullptr;
    if (!c) Skip(record, "no such channel");
    return c;
  };
  auto heapDouble = [&]() -> std::optional<double> {
    const double* v = record.PayloadAs<double>();
    if (!v) Skip(record, "no value");
    return v ? std::optional<double>(*v) : std::nullopt;
  };
  auto heapInt64 = [&]() -> std::optional<int64_t> {
    const int64_t* v = record.PayloadAs<int64_t>();
    if (!v) Skip(record, "no value");
    return v ? std::optional<int64_t>(*v) : std::nullopt;
  };
  auto word = [&](int64_t index) -> bool {
    auto s = WordAt(*row, record, index);
    if (s) args.emplace_back(*s);
    return s.has_value();
  };

  switch (row->kind) {
    case Kind::ChannelOnOff:
    case Kind::ChannelInvert: {
      CChannel* c = channel();
      if (!c) return std::nullopt;
      int flag = row->kind == Kind::ChannelOnOff ? c->GetEnabled() : c->GetInvert();
      args = {w + 1, std::string(flag ? "ON" : "OFF")};
      break;
    }
    case Kind::ChannelVolt: {
      CChannel* c = channel();
      if (!c) return std::nullopt;
      int index = static_cast<int>(l);
      if (l != index) index = -1;
      args = {w + 1, c->GetVoltsPerDiv(index) / 1000.0};
      break;
    }
    case Kind::ChannelOffset: {
      CChannel* c = channel();
      if (!c) return std::nullopt;
      double v = c->GetVoltsPerDiv(c->GetVoltIndex());
      args = {w + 1, static_cast<double>(l) * v / 25.0};
      break;
    }
    case Kind::ChannelProbe: {
      CChannel* c = channel();
      if (!c) return std::nullopt;
      args = {w + 1, c->GetProbeFactor(c->GetProbe())};
      break;
    }
    case Kind::ChannelCoupling:
    case Kind::ChannelBandwidth:
    case Kind::ChannelVernier: {
      CChannel* c = channel();
      if (!c) return std::nullopt;
      int index = row->kind == Kind::ChannelCoupling    ? c->GetCoupling()
                  : row->kind == Kind::ChannelBandwidth ? c->GetBandwidthLimit()
                                                        : c->GetFineCoarse();
      args.emplace_back(w + 1);
      if (!word(index)) return std::nullopt;
      break;
    }
    case Kind::Word:
      if (!word(w)) return std::nullopt;
      break;
    case Kind::None:
      break;
    case Kind::Timebase: {
      CHorizontal* h = product.GetHorizontal();
      if (!h) {
        Skip(record, "no horizontal");
        return std::nullopt;
      }
      args = {static_cast<double>(h->GetTimebase()) / 1e9};
      break;
    }
    case Kind::DelayTime: {
      auto v = heapInt64();
      if (!v) return std::nullopt;
      args = {static_cast<double>(*v) * 1e-12};
      break;
    }
    case Kind::XYSource:
      if (!word(w)) return std::nullopt;
      args.emplace_back(l + 1);
      break;
    case Kind::PlainInt:
      args = {w};
      break;
    case Kind::RunState:
      args = {std::string(w != 0 ? "RUN" : "STOP")};
      break;
    case Kind::DdsOutput:
      args = {int64_t{GeneratorChannelOf(record, generatorChannel)} + 1, int64_t{w != 0 ? 1 : 0}};
      break;
    case Kind::DdsWord:
      args.emplace_back(int64_t{GeneratorChannelOf(record, generatorChannel)} + 1);
      if (!word(w)) return std::nullopt;
      break;
    case Kind::DdsDouble: {
      auto v = heapDouble();
      if (!v) return std::nullopt;
      args = {int64_t{GeneratorChannelOf(record, generatorChannel)} + 1, *v};
      break;
    }
    case Kind::PodEnable:
      args = {w >> 8, w & 1};
      break;
    case Kind::PodThreshold:
      args = {w, static_cast<double>(l) * 1e-6};
      break;
    case Kind::Level:
    case Kind::LevelAB:
    case Kind::LevelCD: {
      auto v = heapDouble();
      if (!v) return std::nullopt;
      if (row->kind == Kind::LevelAB) args.emplace_back(std::string((w & 1) ? "B" : "A"));
      if (row->kind == Kind::LevelCD) args.emplace_back(std::string((w & 1) ? "D" : "C"));
      args.emplace_back(*v * 0.001);
      break;
    }
    case Kind::TimeNs: {
      auto v = heapInt64();
      if (!v) return std::nullopt;
      args = {static_cast<double>(*v) * 1e-9};
      break;
    }
    case Kind::Wide: {
      auto v = heapInt64();
      if (!v) return std::nullopt;
      args = {*v};
      break;
    }
    case Kind::BytePair:
      args = {w, l};
      break;
    case Kind::Pattern: {
      // Only the channels up to the changed one, those before it as "X".
      if (w < 0 || w >= CProduct::kAnalogChannels) {
        Skip(record, "no such channel");
        return std::nullopt;
      }
      auto code = WordAt(*row, record, l);
      if (!code) return std::nullopt;
      std::string list;
      for (int64_t i = 0; i < w; ++i) list += "X,";
      args = {list + *code};
      break;
    }
    case Kind::PatternLevel: {
      auto v = heapDouble();
      if (!v) return std::nullopt;
      args = {w + 1, *v * 0.001};
      break;
    }
  }
  auto line = Expand(row->format, args);
  if (!line) Skip(record, "arguments do not fit the command");
  return line;
}

}  // namespace brisolt::link

using brisolt::link::FormatCommandLine;
using scope::ScopeMessageId;

void CProductKLX300::SendQueuedSettings() {
  auto& queue = GetCommandQueue();
  std::string text;  // kept from record to record, as the trace shows
  while (!queue.empty()) {
    plat::Message record = std::move(queue.front());
    queue.pop_front();
    CDDS* dds = GetDDS();
    const int generator = dds ? dds->GetCurrentChannel() : 0;

    if (record.id == static_cast<uint32_t>(ScopeMessageId::SetDDSChannel)) {
      // Changes the current generator channel for the records after it.
      // Its text goes to the trace only, and stays the drain's text.
      if (dds) dds->SetCurrentChannel(static_cast<int16_t>(record.wParam));
      text = numtext::Printf("SOURce CHANnel%lld", static_cast<long long>(record.wParam) + 1);
      ModelTrace(text);
      continue;
    }
    if (auto line = FormatCommandLine(*this, record, generator)) {
      text = *line;
      if (auto* device = GetDevice()) device->Write(text);
      // The record, with its heap value, is released when it leaves scope.
      switch (static_cast<ScopeMessageId>(record.id)) {
        case ScopeMessageId::SetRunState:
          if (record.wParam == 1) scope::PostToCommThread(ScopeMessageId::ReadSetup, 0, int64_t{0});
          break;
        case ScopeMessageId::SetTimeMode:
          scope::PostToCommThread(ScopeMessageId::ReadSetup, 0, int64_t{0});
          break;
        case ScopeMessageId::AutoScale:
          Clock().SleepMs(5500);
          scope::PostToCommThread(ScopeMessageId::ReadSetup, 0, int64_t{0});
          break;
        case ScopeMessageId::SetTrigSweepSingle:
          if (m_nRunState.load() == 1) {
            m_nRunState.store(0);
            if (auto* frame = scope::AppFrameLink()) {
              plat::Message note(static_cast<uint32_t>(ScopeMessageId::SetRunState), 0, int64_t{0});
              note.window = m_notifyWindow.load();
              frame->PostToFrame(std::move(note));
            }
          }
          m_nSinglePending.store(1);
          scope::PostToDataThread(ScopeMessageId::ClearWaveforms, 0, int64_t{0});
          break;
        default:
          break;
      }
    }
    ModelTrace(text);
  }
}
