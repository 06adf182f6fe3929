// The numbered thread and window messages of the scope application.
//
// Requests travel to the two worker threads (device communication and device
// data); notifications travel back to the main frame or to a panel. Values are
// fixed numbers above WM_USER (1024); several serve more than one receiver with
// another meaning of lParam.
#pragma once

#include <cstdint>

namespace scope {

inline constexpr std::uint32_t kWmUser = 0x0400;

enum class ScopeMessageId : std::uint32_t {
  // Channel requests (communication thread).
  SetChannelEnable = 1126,
  SetVoltDiv = 1127,
  MoveChannelOffset = 1129,  // data thread
  SetChannelOffset = 1130,
  SetCoupling = 1131,
  SetProbe = 1132,
  SetBandwidthLimit = 1134,
  SetVoltDivAdjustType = 1135,
  SetInvert = 1136,

  // Trigger container.
  SetTrigMode = 1139,
  SetTrigSweep = 1140,
  SetTrigSweepSingle = 1141,

  // Edge (0).
  SetTrigEdgeSource = 1143,
  SetTrigEdgeSlope = 1144,
  MoveEdgeLevel = 1145,
  SetEdgeLevel = 1146,
  // Pulse (1).
  SetTrigPulseSource = 1149,
  SetTrigPulsePolarity = 1150,
  SetTrigPulseCondition = 1151,
  SetTrigPulseWidth = 1152,
  MovePulseLevel = 1153,
  SetPulseLevel = 1154,
  // Video (2).
  SetTrigVideoSource = 1157,
  SetTrigVideoPolarity = 1158,
  SetTrigVideoStandard = 1159,
  SetTrigVideoSync = 1160,
  SetTrigVideoLineNum = 1161,
  MoveVideoLevel = 1162,
  SetVideoLevel = 1163,
  // Slope (3).
  SetTrigSlopeSource = 1166,
  SetTrigSlopePolarity = 1167,
  SetTrigSlopeCondition = 1168,
  SetTrigSlopeTime = 1169,
  MoveSlopeLevel = 1170,
  SetSlopeLevel = 1171,
  // Overtime (4).
  SetTrigOvertimeSource = 1174,
  SetTrigOvertimePolarity = 1175,
  SetTrigOvertimeTime = 1176,
  MoveOvertimeLevel = 1177,
  SetOvertimeLevel = 1178,
  // Window (5).
  SetTrigWindowSource = 1181,
  MoveWindowLevel = 1182,
  SetWindowLevel = 1183,
  // Pattern (6).
  SetTrigPatternLogic = 1186,
  SetTrigPatternLevelSrc = 1187,
  SetTrigPatternPattern = 1188,
  MovePatternLevel = 1189,
  SetPatternLevel = 1190,
  // Interval (7).
  SetTrigIntervalSource = 1193,
  SetTrigIntervalSlope = 1194,
  SetTrigIntervalCondition = 1195,
  SetTrigIntervalTime = 1196,
  MoveIntervalLevel = 1197,
  SetIntervalLevel = 1198,
  // Under amplitude (8).
  SetTrigUnderAmplitudeSource = 1201,
  SetTrigUnderAmplitudePolarity = 1202,
  SetTrigUnderAmplitudeCondition = 1203,
  SetTrigUnderAmplitudeTime = 1204,
  MoveUnderAmpLevel = 1205,
  SetUnderAmpLevel = 1206,
  // UART (9).
  SetTrigBusUARTSource = 1210,
  SetTrigBusUARTIdleLevel = 1211,
  SetTrigBusUARTCondition = 1212,
  SetTrigBusUARTBaudRate = 1213,
  SetTrigBusUARTParity = 1214,
  SetTrigBusUARTDataBits = 1215,
  SetTrigBusUARTData = 1216,
  SetTrigBusUARTLogic = 1217,
  MoveBusUARTLevel = 1218,
  SetBusUARTLevel = 1219,
  // LIN (10).
  SetTrigBusLINSource = 1222,
  SetTrigBusLINIdleLevel = 1223,
  SetTrigBusLINData = 1224,
  SetTrigBusLINBaudRate = 1225,
  SetTrigBusLINDataMask = 1226,
  SetTrigBusLINID = 1227,
  SetTrigBusLINCondition = 1228,
  MoveBusLINLevel = 1229,
  SetBusLINLevel = 1230,
  // CAN (11).
  SetTrigBusCANSource = 1233,
  SetTrigBusCANIdleLevel = 1234,
  SetTrigBusCANData = 1235,
  SetTrigBusCANBaudRate = 1236,
  SetTrigBusCANDataMask = 1237,
  SetTrigBusCANID = 1238,
  SetTrigBusCANCondition = 1239,
  MoveBusCANLevel = 1240,
  SetBusCANLevel = 1241,
  // SPI (12).
  SetTrigBusSPISclSource = 1244,
  SetTrigBusSPISdaSource = 1245,
  SetTrigSPISlope = 1246,
  SetTrigSPIOvertime = 1247,
  SetTrigBusSPILevelSrc = 1248,
  SetTrigBusSPIDataMask = 1249,
  SetTrigBusSPIData = 1250,
  SetTrigBusSPIDataWidth = 1251,
  MoveBusSPILevel = 1252,
  SetBusSPILevel = 1253,
  // IIC (13).
  SetTrigBusIICSclSource = 1256,
  SetTrigBusIICSdaSource = 1257,
  SetTrigIICDataMask = 1258,
  SetTrigBusIICLevelSrc = 1259,
  SetTrigBusIICData = 1260,
  SetTrigIICAddress = 1261,
  SetTrigBusIICCondition = 1262,
  MoveBusIICLevel = 1263,
  SetBusIICLevel = 1264,

  // Product requests.
  SetTimebase = 1269,
  SetDelayTime = 1270,
  MoveHorizontalLever = 1271,  // data thread
  ConnectDevice = 1273,
  DisconnectDevice = 1274,
  DeviceNotConnected = 1275,  // main frame, sent (synchronous); a text payload, if any, says why
  NewWaveformData = 1276,     // data thread
  ReadSetup = 1277,
  SetRunState = 1278,
  SetDisplayType = 1279,
  SetTimeMode = 1280,
  SetAcquireType = 1281,
  SetXYSource = 1282,
  SetAverages = 1283,
  AutoScale = 1284,
  SetMemoryDepth = 1285,
  SetMemoryDepthValue = 1286,
  SetDDSOutput = 1287,
  SetDDSFunction = 1288,
  SetDDSFrequency = 1289,
  SetDDSAmplitude = 1290,
  SetDDSOffset = 1291,
  SetDDSChannel = 1292,
  SetLAPodEnable = 1293,
  SetLAThreshold = 1294,

  // Data-thread requests.
  UpdateCursor = 1303,
  RequestExport = 1304,
  ClearWaveforms = 1305,
  ShowMessageText = 1307,  // main frame
  RedrawView = 1309,
  SetMathOperator = 1310,
  SetMathSource = 1311,
  SetMathScale = 1312,
  MoveMathOffset = 1313,
  SetMathOffset = 1314,
  SetFFTSource = 1315,
  SetFFTWindow = 1316,
  SetFFTUnits = 1317,
  SetFFTSpan = 1318,
  SetFFTCenter = 1319,
  FFTAutoSetup = 1320,
  SetMeasureSource = 1321,
  SetMeasureItem = 1322,
  SetMeasureAll = 1323,
};

inline constexpr std::uint32_t kFirstScopeMessage = 1126;  // WM_USER + 102
inline constexpr std::uint32_t kLastScopeMessage = 1323;   // WM_USER + 299

constexpr std::uint32_t ToUint(ScopeMessageId id) { return static_cast<std::uint32_t>(id); }

// A block of identifiers that one handler of the dispatcher takes, first and
// last included. A block may hold spare numbers that are no identifier; the
// handler ignores them without a warning.
struct MessageRange {
  std::uint32_t first;
  std::uint32_t last;
  constexpr bool Holds(std::uint32_t id) const { return id >= first && id <= last; }
};
// The channel requests.
inline constexpr MessageRange kChannelRequests{ToUint(ScopeMessageId::SetChannelEnable),
                                               ToUint(ScopeMessageId::SetInvert)};
// The trigger's requests: the container's and every mode's parameters and
// levels, with the block's two spare numbers after the IIC level.
inline constexpr MessageRange kTriggerRequests{ToUint(ScopeMessageId::SetTrigMode),
                                               ToUint(ScopeMessageId::SetBusIICLevel) + 2};
// The product's requests: horizontal, link actions, run control, acquisition,
// display, generator and logic pods.
inline constexpr MessageRange kProductRequests{ToUint(ScopeMessageId::SetTimebase),
                                               ToUint(ScopeMessageId::SetLAThreshold)};

// wParam of ShowMessageText: 0 shows the text in a message box; this value
// puts it in the status bar instead (an empty text clears it).
inline constexpr std::uint64_t kMessageTextToStatusBar = 1;

// Trigger-mode index (0-13) whose level pair (move, set) the identifier is,
// or -1. Move identifiers are the first of each pair.
struct LevelPair {
  int mode;
  ScopeMessageId move;
  ScopeMessageId set;
};
inline constexpr LevelPair kLevelPairs[14] = {
    {0, ScopeMessageId::MoveEdgeLevel, ScopeMessageId::SetEdgeLevel},
    {1, ScopeMessageId::MovePulseLevel, ScopeMessageId::SetPulseLevel},
    {2, ScopeMessageId::MoveVideoLevel, ScopeMessageId::SetVideoLevel},
    {3, ScopeMessageId::MoveSlopeLevel, ScopeMessageId::SetSlopeLevel},
    {4, ScopeMessageId::MoveOvertimeLevel, ScopeMessageId::SetOvertimeLevel},
    {5, ScopeMessageId::MoveWindowLevel, ScopeMessageId::SetWindowLevel},
    {6, ScopeMessageId::MovePatternLevel, ScopeMessageId::SetPatternLevel},
    {7, ScopeMessageId::MoveIntervalLevel, ScopeMessageId::SetIntervalLevel},
    {8, ScopeMessageId::MoveUnderAmpLevel, ScopeMessageId::SetUnderAmpLevel},
    {9, ScopeMessageId::MoveBusUARTLevel, ScopeMessageId::SetBusUARTLevel},
    {10, ScopeMessageId::MoveBusLINLevel, ScopeMessageId::SetBusLINLevel},
    {11, ScopeMessageId::MoveBusCANLevel, ScopeMessageId::SetBusCANLevel},
    {12, ScopeMessageId::MoveBusSPILevel, ScopeMessageId::SetBusSPILevel},
    {13, ScopeMessageId::MoveBusIICLevel, ScopeMessageId::SetBusIICLevel},
};

// The level pair an identifier belongs to; null when it is none.
// *isSet tells whether it is the pair's set identifier.
const LevelPair* FindLevelPair(std::uint32_t id, bool* isSet);

}  // namespace scope
