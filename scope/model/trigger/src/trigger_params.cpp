/*
 * Declares every trigger setting as one constexpr table. For each mode's field, a row binds the
 * request that sets it, the instrument command format and words that push it, and how its value is
 * read back from the reply's trigger fields. PARAM, VALUE and LEVELS build three kinds of row:
 * settings the mode's layout class keeps, reached through dynamic_cast and member functions;
 * settings the mode holds by field, guarded by mode index; and levels set in millivolts. Static
 * asserts check uniqueness, slot order, level rows and held capacity at compile time. The lookups
 * scan the table by request id or by mode and field.
 */
#include "scope/model/trigger/trigger_params.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <type_traits>

#include "scope/model/trigger/trigger.h"

namespace {

using Id = scope::ScopeMessageId;
using A = TriggerArg;
using C = TriggerCommand;
using F = TriggerField;
using R = TriggerReadback;

// --- Accessors ------------------------------------------------------------------

// The sources and the active line: the layout class's member functions.
template <class T>
struct Member;
// Matches a const getter with no arguments and exposes its class, which GetVia casts to and
// Value's static_assert checks.
template <class Cls, class Ret>
struct Member<Ret (Cls::*)() const> {
  using Class = Cls;
};
// Matches a non-const setter with one argument; Value is the type SetVia converts the int64 to.
// Any other signature matches neither form and fails to compile, because the primary template is
// only declared.
template <class Cls, class Ret, class Arg>
struct Member<Ret (Cls::*)(Arg)> {
  using Class = Cls;
  using Value = Arg;
};

// Reads a setting kept by the layout class; the index is ignored because each of these settings is
// a single value.
template <auto Get>
std::int64_t GetVia(const CTriggerMode& mode, int /*index*/) {
  using Cls = typename Member<decltype(Get)>::Class;
  const auto* m = dynamic_cast<const Cls*>(&mode);
  // -1 means the mode is not of the getter's class, the same sentinel that GetHeld and
  // GetTriggerParam return.
  return m != nullptr ? (m->*Get)() : -1;
}

// The static_cast narrows the int64 to the setter's parameter type without a range check.
template <auto Set>
bool SetVia(CTriggerMode& mode, int /*index*/, std::int64_t value) {
  using Cls = typename Member<decltype(Set)>::Class;
  using Value = typename Member<decltype(Set)>::Value;
  auto* m = dynamic_cast<Cls*>(&mode);
  // A failed cast means the row was applied to another mode, so nothing is written.
  if (m == nullptr) return false;
  (m->*Set)(static_cast<Value>(value));
  return true;
}

// Every other setting: the value the mode holds by field.
template <int Mode, TriggerField Field>
std::int64_t GetHeld(const CTriggerMode& mode, int index) {
  // Held settings are guarded by mode index rather than a cast, so one mode's row never reads
  // another mode's field that has the same TriggerField.
  return mode.GetModeIndex() == Mode ? mode.GetValue(Field, index) : -1;
}

template <int Mode, TriggerField Field>
bool SetHeld(CTriggerMode& mode, int index, std::int64_t value) {
  // The && short-circuits, so SetValue runs only on the matching mode and its own result is
  // returned.
  return mode.GetModeIndex() == Mode && mode.SetValue(Field, value, index);
}

// Applies one level element. A mode of the wrong class is ignored without any signal, since the
// function returns nothing.
template <class Mode>
void SetLevelVia(CTriggerMode& mode, int element, double millivolts) {
  auto* m = dynamic_cast<Mode*>(&mode);
  if (m == nullptr) return;
  // Single-level modes take the element as a channel. Two-level modes take the element as a pair
  // index: element 5 is channel 2, level 1 (5 / 2, 5 % 2).
  if constexpr (std::is_base_of_v<CTriggerModeSingleLevel, Mode>)
    m->SetLevel(element, millivolts);
  else
    m->SetLevel(element / 2, element % 2, millivolts);
}

template <class Mode>
constexpr int LevelElements() {
  // One level per analog channel, or two per channel for the other modes; this becomes the levels
  // row's count, the bound that SetTriggerLevel checks.
  return std::is_base_of_v<CTriggerModeSingleLevel, Mode> ? CTriggerMode::kAnalogChannels
                                                          : 2 * CTriggerMode::kAnalogChannels;
}

// --- Row builders ---------------------------------------------------------------

constexpr TriggerRequest Req(Id id, TriggerArg arg, const char* trace) { return TriggerRequest{id, arg, trace}; }
// Used by the read-only AuxValue rows, which have no request and are only read back.
constexpr TriggerRequest kNoRequest{};

// Takes the array by reference so N is its true length, keeping the word list and its count in
// step.
template <std::size_t N>
constexpr TriggerWords W(const char* const (&list)[N]) {
  return TriggerWords{list, static_cast<int>(N)};
}
// The words default to empty for formats that carry a number rather than a word, such as the %e
// levels.
constexpr TriggerPush Cmd(TriggerCommand command, const char* format, TriggerWords words = {}) {
  return TriggerPush{command, format, words};
}
// Paired with kNoRequest in read-only rows; RequestsHaveCommands rejects any row that has one
// without the other.
constexpr TriggerPush kNoCommand{};

// Like W, the array reference gives the exact count of reply word entries.
template <std::size_t N>
constexpr TriggerReplyWords RW(const TriggerWordCode (&list)[N]) {
  return TriggerReplyWords{list, static_cast<int>(N)};
}
// The base readback builder: slot is the row's position among the reply's trigger rows, and kind
// chooses how its fields are parsed. The other builders start from it and add their own fields.
constexpr TriggerReply Rb(int slot, TriggerReadback kind) {
  TriggerReply r;
  r.slot = slot;
  r.kind = kind;
  return r;
}
// Adds a label naming the setting, such as "Pulse" or "SPI SDA", to the source readback.
constexpr TriggerReply RbSource(int slot, const char* what) {
  TriggerReply r = Rb(slot, R::Source);
  r.what = what;
  return r;
}
// The edge source has its own kind, matching its request's A::SourceExt and its five-word list
// that ends in EXT.
constexpr TriggerReply RbEdgeSource(int slot) {
  TriggerReply r = Rb(slot, R::EdgeSource);
  r.what = "Edge";
  return r;
}
// other is the code used when the reply word matches no entry. For example, the edge slope row
// passes 2, so a word other than RISIng or FALLing reads back as 2.
constexpr TriggerReply RbWord(int slot, TriggerReplyWords words, int other) {
  TriggerReply r = Rb(slot, R::Word);
  r.words = words;
  r.other = other;
  return r;
}
// Takes a label instead of a fallback code; only the CAN condition row uses this kind.
constexpr TriggerReply RbWordOrKeep(int slot, TriggerReplyWords words, const char* what) {
  TriggerReply r = Rb(slot, R::WordOrKeep);
  r.words = words;
  r.what = what;
  return r;
}
// The offset is stored in other. The UART data bits row passes offset 5, divisor 1 and range 0..3;
// the SPI width row passes offset 0, divisor 8 and range 0..4, matching their four and five
// command words.
constexpr TriggerReply RbRanged(int slot, int offset, int divisor, int lo, int hi, const char* what) {
  TriggerReply r = Rb(slot, R::Ranged);
  r.other = offset;
  r.divisor = divisor;
  r.lo = lo;
  r.hi = hi;
  r.what = what;
  return r;
}
// lo and hi bound each element of an indexed table: 0..255 for data bytes, 0..1 for mask flags,
// and 0..5 for pattern codes.
constexpr TriggerReply RbTable(int slot, int lo, int hi, const char* what) {
  TriggerReply r = Rb(slot, R::Table);
  r.lo = lo;
  r.hi = hi;
  r.what = what;
  return r;
}

// A setting the mode's layout class keeps (a source, the active line), with
// its getter and setter.
template <class Mode, auto Get, auto Set>
constexpr TriggerParam Value(TriggerField field, TriggerRequest request, TriggerPush push, TriggerReply reply,
                             int count = 1) {
  // Rejects at compile time a getter or setter whose class is neither Mode nor one of its bases,
  // so no row can cast to another mode's layout.
  static_assert(std::is_base_of_v<typename Member<decltype(Get)>::Class, Mode>, "getter of another mode");
  static_assert(std::is_base_of_v<typename Member<decltype(Set)>::Class, Mode>, "setter of another mode");
  // Value rows use the cast-based accessors and no level setter. The trailing {} gives the default
  // value rule, which only Held marks as held.
  return TriggerParam{Mode::kModeIndex, field, count, request, push, reply, &GetVia<Get>, &SetVia<Set>, nullptr, {}};
}

// The levels of a mode: set by the level pair's set request (the data thread
// applies it and forwards the millivolts), written by the readback.
template <class Mode>
constexpr TriggerParam Levels(TriggerRequest request, TriggerPush push, TriggerReply reply) {
  // Levels rows have no int64 get or set, so GetTriggerParam returns -1 and SetTriggerParam
  // returns false for F::Level; only SetTriggerLevel reaches these rows, through setLevel.
  return TriggerParam{Mode::kModeIndex, F::Level, LevelElements<Mode>(), request, push, reply,
                      nullptr,          nullptr,  &SetLevelVia<Mode>,    {}};
}

// A setting the mode holds by field: its default (Def, Def64 for a 64-bit
// one; First for element 0 of a table that starts differently) and its clamp.
template <class Mode, TriggerField Field>
constexpr TriggerParam Held(TriggerValueRule rule, TriggerRequest request, TriggerPush push, TriggerReply reply,
                            int count = 1) {
  // The held flag is what HeldValuesFit counts and what HeldRowsHaveNoLevelAccessor checks.
  rule.held = true;
  // A constant, so that GetHeld and SetHeld can be instantiated with it as a template argument.
  constexpr int kMode = Mode::kModeIndex;
  return TriggerParam{kMode,   Field, count, request, push, reply, &GetHeld<kMode, Field>, &SetHeld<kMode, Field>,
                      nullptr, rule};
}
// Def and Def64 fill the same fields and differ only in their second flag.
constexpr TriggerValueRule Def(std::int64_t v) { return TriggerValueRule{false, false, v, v, 1, 0}; }
constexpr TriggerValueRule Def64(std::int64_t v) { return TriggerValueRule{false, true, v, v, 1, 0}; }

// PARAM(Edge, Source, ...): the row of the layout's GetSource/SetSource.
#define PARAM(mode, accessor, ...) \
  Value<CTriggerMode##mode, &CTriggerMode##mode::Get##accessor, &CTriggerMode##mode::Set##accessor>(__VA_ARGS__)
// VALUE(Pulse, F::Polarity, Def(0), ...): the row of a held setting.
#define VALUE(mode, field, ...) Held<CTriggerMode##mode, field>(__VA_ARGS__)
// Each macro pastes the mode name onto CTriggerMode, so VALUE(UART, ...) names CTriggerModeUART.
// All three macros are undefined after the table.
#define LEVELS(mode, ...) Levels<CTriggerMode##mode>(__VA_ARGS__)

// --- Command words (the code is the index) ------------------------------------

constexpr const char* kEdgeSources[] = {"CHANnel1", "CHANnel2", "CHANnel3", "CHANnel4", "EXT"};
constexpr const char* kSources[] = {"CHANnel1", "CHANnel2", "CHANnel3", "CHANnel4"};
constexpr const char* kPolarity[] = {"POSItive", "NEGAtive"};
constexpr const char* kRelation[] = {"EQUAl", "NEQUal", "GREAt", "LESS"};
constexpr const char* kEdgeSlope[] = {"RISIng", "FALLing ", "EITHer"};  // the instrument takes the blank
constexpr const char* kVideoStandard[] = {"NTSC", "PAL"};
constexpr const char* kVideoSync[] = {"ScanLine", "LineNum", "OddField", "EvenField", "AllFileds"};
constexpr const char* kPatternLogic[] = {"AND", "OR"};
// Six codes per pattern slot, matching the 0..5 range on the pattern code row.
constexpr const char* kPatternCodes[] = {"H", "L", "X", "R", "F", "D"};
constexpr const char* kIntervalSlope[] = {"RISIng", "FALLing"};
constexpr const char* kUartIdle[] = {"High", "Low"};
constexpr const char* kUartCondition[] = {"START", "STOP", "READ_DATA", "PARITY_ERR", "COM_ERR"};
constexpr const char* kUartParity[] = {"NONE", "ODD", "EVEN"};
// UART width codes 0..3 stand for 5..8 bits, so the default code 3 is "8".
constexpr const char* kUartBits[] = {"5", "6", "7", "8"};
constexpr const char* kLinIdle[] = {"HIGH", "LOW"};
constexpr const char* kLinCondition[] = {"INTERVAL_FIELD", "SYNC_FIELD", "ID_FIELD", "DATA", "IDENTIFIER", "ID_DATA"};
// CAN lists LOW before HIGH, the reverse of UART and LIN, which is why its idle readback uses
// kReplyHighIsOne.
constexpr const char* kCanIdle[] = {"LOW", "HIGH"};
constexpr const char* kCanCondition[] = {"FRAM_STARE", "FRAM_REMO_ID", "FRAM_DATA_ID", "REMO/DATA_ID", "DATA_ID/DATA",
                                         "FRAM_REE",   "ERR_ALL",      "ACK_ERR",      "FRAM_OVERLOAD"};
constexpr const char* kSpiSlope[] = {"POSitive", "NEGative"};
constexpr const char* kLines[] = {"SCL", "SDA"};
// Five width codes; the default code 1 is "8".
constexpr const char* kSpiWidth[] = {"4", "8", "16", "24", "32"};
constexpr const char* kIicCondition[] = {"START", "STOP", "ACK_LOST", "ADDR_NO_ACK", "READ_DATA", "RESTART"};

// --- Reply words ----------------------------------------------------------------

constexpr TriggerWordCode kReplySlope[] = {{"RISIng", 0}, {"FALLing", 1}};                // else 2
constexpr TriggerWordCode kReplyPolarity[] = {{"POSItive", 0}};                           // else 1
// EQUAl is left out because it is the fallback code 0.
constexpr TriggerWordCode kReplyRelation[] = {{"NEQUal", 1}, {"GREAt", 2}, {"LESS", 3}};  // else 0
constexpr TriggerWordCode kReplyStandard[] = {{"NTSC", 0}};                               // else 1
constexpr TriggerWordCode kReplySync[] = {
    {"SCAN_LINE", 0}, {"LINE_NUM", 1}, {"ODD_FIELD", 2}, {"EVEN_FIELD", 3}, {"ALL_FIELD", 4}};
// COM_ERR is left to the UART condition row's fallback, 4.
constexpr TriggerWordCode kReplyUartCondition[] = {{"START", 0}, {"STOP", 1}, {"READ_DATA", 2}, {"PARITY_ERR", 3}};
// EVEN is left to the UART parity row's fallback, 2.
constexpr TriggerWordCode kReplyUartParity[] = {{"NONE", 0}, {"ODD", 1}};
constexpr TriggerWordCode kReplyHighIsZero[] = {{"HIGH", 0}};  // else 1
constexpr TriggerWordCode kReplyHighIsOne[] = {{"HIGH", 1}};   // else 0
// The extended-identifier variants share the code of their base condition.
constexpr TriggerWordCode kReplyCanCondition[] = {
    {"FRAM_STARE", 0},      {"FRAM_REMO_ID", 1},     {"FRAM_DATA_ID", 2},     {"REMO/DATA_ID", 3},
    {"DATA_ID/DATA", 4},    {"FRAM_REE", 5},         {"ERR_ALL", 6},          {"ACK_ERR", 7},
    {"FRAM_OVERLOAD", 8},   {"FRAM_REMO_ID_EXT", 1}, {"FRAM_DATA_ID_EXT", 2}, {"REMO/DATA_ID_EXT", 3},
    {"DATA_ID/DATA_EXT", 4}};
constexpr TriggerWordCode kReplyLinCondition[] = {
    {"INTERVAL_FIELD", 0}, {"SYNC_FIELD", 1}, {"ID_FIELD", 2}, {"DATA", 3}, {"IDENTIFIER", 4}};  // else 5
constexpr TriggerWordCode kReplyIicCondition[] = {
    {"START", 0}, {"STOP", 1}, {"ACK_LOST", 2}, {"ADDR_NO_ACK", 3}, {"READ_DATA", 4}};  // else 5
constexpr TriggerWordCode kReplyScl[] = {{"SCL", 0}};                                   // else 1
constexpr TriggerWordCode kReplyRising[] = {{"Rising", 0}};                             // else 1
constexpr TriggerWordCode kReplyOr[] = {{"OR", 1}};                                     // else 0

// The five timed modes' times: 8 ns by default, clamped to 8 ns .. 10 s.
constexpr TriggerValueRule kTime = Def64(kTriggerTimeMin).Clamp(kTriggerTimeMin, kTriggerTimeMax);

// --- The table ------------------------------------------------------------------
//
// Per row: mode and accessor (PARAM) or field and default (VALUE), field, request (identifier, what it carries,
// trace line), command (kind, format, words), readback (slot among the reply's
// trigger rows, how the fields are taken).

constexpr TriggerParam kParams[] = {
    // Edge
    PARAM(Edge, Source, F::Source, Req(Id::SetTrigEdgeSource, A::SourceExt, "Set Trig Edge Source!\n"),
          Cmd(C::Word, "TRIGger:EDGe:SOURce %s", W(kEdgeSources)), RbEdgeSource(0)),
    VALUE(Edge, F::Slope, Def(0), Req(Id::SetTrigEdgeSlope, A::Value, "Set Trig Edge Slope!\n"),
          Cmd(C::Word, "TRIGger:EDGe:SLOPe %s", W(kEdgeSlope)), RbWord(2, RW(kReplySlope), 2)),
    LEVELS(Edge, Req(Id::SetEdgeLevel, A::Level, "Set Edge Level!\n"), Cmd(C::Level, "TRIGger:EDGe:LEVel %e"),
           Rb(1, R::LevelsAndExternal)),
    // Pulse
    PARAM(Pulse, Source, F::Source, Req(Id::SetTrigPulseSource, A::Source, "Set Trig Pulse Source!\n"),
          Cmd(C::Word, "TRIGger:PULSe:SOURce %s", W(kSources)), RbSource(3, "Pulse")),
    VALUE(Pulse, F::Polarity, Def(0), Req(Id::SetTrigPulsePolarity, A::Value, "Set Trig Pulse Polarity!\n"),
          Cmd(C::Word, "TRIGger:PULSe:POLarity %s", W(kPolarity)), RbWord(5, RW(kReplyPolarity), 1)),
    VALUE(Pulse, F::Condition, Def(0), Req(Id::SetTrigPulseCondition, A::Value, "Set Trig Pulse Condition!\n"),
          Cmd(C::Word, "TRIGger:PULSe:WHEN %s", W(kRelation)), RbWord(6, RW(kReplyRelation), 0)),
    VALUE(Pulse, F::Time, kTime, Req(Id::SetTrigPulseWidth, A::Int64, "Set Trig Pulse Width\n"),
          Cmd(C::TimeNs, "TRIGger:PULSe:WIDth %e"), Rb(7, R::TimeNs)),
    LEVELS(Pulse, Req(Id::SetPulseLevel, A::Level, "Set Pulse Level!\n"), Cmd(C::Level, "TRIGger:PULSe:LEVel %e"),
           Rb(4, R::Levels)),
    // Video
    PARAM(Video, Source, F::Source, Req(Id::SetTrigVideoSource, A::Source, "Set Trig Video Source\n"),
          Cmd(C::Word, "TRIGger:VIDeo:SOURce %s", W(kSources)), RbSource(17, "Video")),
    VALUE(Video, F::Polarity, Def(0), Req(Id::SetTrigVideoPolarity, A::Value, "Set Trig Video Polarity!\n"),
          Cmd(C::Word, "TRIGger:VIDeo:POLarity %s", W(kPolarity)), RbWord(19, RW(kReplyPolarity), 1)),
    VALUE(Video, F::Standard, Def(0), Req(Id::SetTrigVideoStandard, A::Value, "Set Trig Video Standard!\n"),
          Cmd(C::Word, "TRIGger:VIDeo:STANdard %s", W(kVideoStandard)), RbWord(20, RW(kReplyStandard), 1)),
    VALUE(Video, F::Sync, Def(0), Req(Id::SetTrigVideoSync, A::Value, "Set Trig Video Sync!\n"),
          Cmd(C::Word, "TRIGger:VIDeo:MODE %s", W(kVideoSync)), RbWord(21, RW(kReplySync), 0)),
    VALUE(Video, F::LineNumber, Def(1), Req(Id::SetTrigVideoLineNum, A::Value, "Set Trig Video Line Num\n"),
          Cmd(C::PlainInt, ":TRIGger:VIDeo:LINE %ld"), Rb(22, R::Int)),
    LEVELS(Video, Req(Id::SetVideoLevel, A::Level, "Set Video Level!\n"), Cmd(C::Level, "TRIGger:VIDeo:LEVel %e"),
           Rb(18, R::Levels)),
    // Slope
    PARAM(Slope, Source, F::Source, Req(Id::SetTrigSlopeSource, A::Source, "Set Trig Slope Source!\n"),
          Cmd(C::Word, "TRIGger:SLOPe:SOURce %s", W(kSources)), RbSource(12, "Slope")),
    VALUE(Slope, F::Polarity, Def(0), Req(Id::SetTrigSlopePolarity, A::Value, "Set Trig Slope Polarity!\n"),
          Cmd(C::Word, "TRIGger:SLOPe:POLarity %s", W(kPolarity)), RbWord(14, RW(kReplyPolarity), 1)),
    VALUE(Slope, F::Condition, Def(0), Req(Id::SetTrigSlopeCondition, A::Value, "Set Trig Slope Condition!\n"),
          Cmd(C::Word, "TRIGger:SLOPe:WHEN %s", W(kRelation)), RbWord(15, RW(kReplyRelation), 0)),
    VALUE(Slope, F::Time, kTime, Req(Id::SetTrigSlopeTime, A::Int64, "Set Trig Slope Time!\n"),
          Cmd(C::TimeNs, "TRIGger:SLOPe:TIME %e"), Rb(16, R::TimeNs)),
    LEVELS(Slope, Req(Id::SetSlopeLevel, A::Level, "Set Slope Level!\n"), Cmd(C::LevelAB, "TRIGger:SLOPe:%sLEVel %e"),
           Rb(13, R::Levels)),
    // Overtime
    PARAM(Overtime, Source, F::Source, Req(Id::SetTrigOvertimeSource, A::Source, "Set Trig Overtime Source!\n"),
          Cmd(C::Word, "TRIGger:TIMeout:SOURce %s", W(kSources)), RbSource(8, "Overtime")),
    VALUE(Overtime, F::Polarity, Def(0), Req(Id::SetTrigOvertimePolarity, A::Value, "Set Trig Overtime Polarity!\n"),
          Cmd(C::Word, ":TRIGger:TIMeout:SLOPe %s", W(kPolarity)), RbWord(10, RW(kReplyPolarity), 1)),
    VALUE(Overtime, F::Time, kTime, Req(Id::SetTrigOvertimeTime, A::Int64, "Set Trig Overtime Time!\n"),
          Cmd(C::TimeNs, ":TRIGger:TIMeout:TIMe %e"), Rb(11, R::TimeNs)),
    LEVELS(Overtime, Req(Id::SetOvertimeLevel, A::Level, "Set Overtime Level!\n"),
           Cmd(C::Level, "TRIGger:TIMeout:LEVel %e"), Rb(9, R::Levels)),
    // Window
    PARAM(Window, Source, F::Source, Req(Id::SetTrigWindowSource, A::Source, "Set Trig Window Source!\n"),
          Cmd(C::Word, "TRIGger:WINDOw:SOURce %s", W(kSources)), RbSource(23, "Window")),
    LEVELS(Window, Req(Id::SetWindowLevel, A::Level, "Set Window Level!\n"),
           Cmd(C::LevelAB, "TRIGger:WINDOw:%sLEVel %e"), Rb(24, R::Levels)),
    // Pattern
    VALUE(Pattern, F::Logic, Def(0), Req(Id::SetTrigPatternLogic, A::Value, "Set Trig Pattern Logic!\n"),
          Cmd(C::Word, "TRIGger:LOGIc:WHEN %s", W(kPatternLogic)), RbWord(80, RW(kReplyOr), 0)),
    PARAM(Pattern, Source, F::Source, Req(Id::SetTrigPatternLevelSrc, A::Source, "Set Trig Pattern Level Src!\n"),
          Cmd(C::Word, "TRIGger:LOGIC:ACT:LEVEl %s", W(kSources)), RbSource(82, "Pattern level")),
    // The page offers more slots than the mode's four codes: others are dropped.
    VALUE(Pattern, F::Code, Def(1), Req(Id::SetTrigPatternPattern, A::Indexed, "Set Trig Pattern Pattern!\n"),
          Cmd(C::Pattern, ":TRIGger:PATTern:PATTern %s", W(kPatternCodes)), RbTable(79, 0, 5, "pattern code"),
          CTriggerModePattern::kCodes),
    LEVELS(Pattern, Req(Id::SetPatternLevel, A::Level, "Set Pattern Level!\n"),
           Cmd(C::PatternLevel, ":TRIGger:PATTern:LEVel CHANnel%d, %e"), Rb(81, R::Levels)),
    // Interval
    PARAM(Interval, Source, F::Source, Req(Id::SetTrigIntervalSource, A::Source, "Set Trig Interval Source!\n"),
          Cmd(C::Word, "TRIGger:INTERVAl:SOURce %s", W(kSources)), RbSource(25, "Interval")),
    VALUE(Interval, F::Slope, Def(0), Req(Id::SetTrigIntervalSlope, A::Value, "Set Trig Interval Slope!\n"),
          Cmd(C::Word, "TRIGger:INTERVAl:SLOp %s", W(kIntervalSlope)), RbWord(26, RW(kReplySlope), 2)),
    VALUE(Interval, F::Condition, Def(0), Req(Id::SetTrigIntervalCondition, A::Value, "Set Trig Interval Condition!\n"),
          Cmd(C::Word, "TRIGger:INTERVAl:WHEN %s", W(kRelation)), RbWord(27, RW(kReplyRelation), 0)),
    VALUE(Interval, F::Time, kTime, Req(Id::SetTrigIntervalTime, A::Int64, "Set Trig Interval Time!\n"),
          Cmd(C::TimeNs, "TRIGger:INTERVAl:TIME %e"), Rb(28, R::TimeNs)),
    LEVELS(Interval, Req(Id::SetIntervalLevel, A::Level, "Set Interval Level!\n"),
           Cmd(C::Level, "TRIGger:INTERVAl:ALEVel %e"), Rb(29, R::Levels)),
    // Under amplitude
    PARAM(UnderAmplitude, Source, F::Source,
          Req(Id::SetTrigUnderAmplitudeSource, A::Source, "Set Trig Under Amplitude Source!\n"),
          Cmd(C::Word, "TRIGger:RUNT:SOURce %s", W(kSources)), RbSource(30, "Under Amp")),
    VALUE(UnderAmplitude, F::Polarity, Def(0),
          Req(Id::SetTrigUnderAmplitudePolarity, A::Value, "Set Trig Under Amplitude Polarity!\n"),
          Cmd(C::Word, "TRIGger:RUNT:POLarity %s", W(kPolarity)), RbWord(31, RW(kReplyPolarity), 1)),
    VALUE(UnderAmplitude, F::Condition, Def(0),
          Req(Id::SetTrigUnderAmplitudeCondition, A::Value, "Set Trig Under Amplitude Condition!\n"),
          Cmd(C::Word, "TRIGger:RUNT:WHEN %s", W(kRelation)), RbWord(32, RW(kReplyRelation), 0)),
    VALUE(UnderAmplitude, F::Time, kTime,
          Req(Id::SetTrigUnderAmplitudeTime, A::Int64, "Set Trig Under Amplitude Time!\n"),
          Cmd(C::TimeNs, "TRIGger:RUNT:TIME %e"), Rb(33, R::TimeNs)),
    LEVELS(UnderAmplitude, Req(Id::SetUnderAmpLevel, A::Level, "Set Under Amp Level!\n"),
           Cmd(C::LevelAB, "TRIGger:RUNT:%sLEVel %e"), Rb(34, R::Levels)),
    // UART
    PARAM(UART, Source, F::Source, Req(Id::SetTrigBusUARTSource, A::Source, "Set Trig Bus Uart Source!\n"),
          Cmd(C::Word, "TRIGger:UART:SOURce %s", W(kSources)), RbSource(35, "UART")),
    VALUE(UART, F::IdleLevel, Def(0), Req(Id::SetTrigBusUARTIdleLevel, A::Value, "Set Trig Bus Uart Idle Level!\n"),
          Cmd(C::Word, "TRIGger:UART:IDLe %s", W(kUartIdle)), RbWord(44, RW(kReplyHighIsZero), 1)),
    VALUE(UART, F::Condition, Def(0), Req(Id::SetTrigBusUARTCondition, A::Value, "Set Trig Bus Uart Condition!\n"),
          Cmd(C::Word, "TRIGger:UART:CONdition %s", W(kUartCondition)), RbWord(36, RW(kReplyUartCondition), 4)),
    VALUE(UART, F::BaudRate, Def64(115200), Req(Id::SetTrigBusUARTBaudRate, A::Int64, "Set Trig Bus Uart Baud Rate!\n"),
          Cmd(C::Wide, "TRIGger:UART:BAUd %I64d"), Rb(37, R::Wide)),
    VALUE(UART, F::Parity, Def(0), Req(Id::SetTrigBusUARTParity, A::Value, "Set Trig Bus Uart Parity!\n"),
          Cmd(C::Word, "TRIGger:UART:PARIty %s", W(kUartParity)), RbWord(42, RW(kReplyUartParity), 2)),
    VALUE(UART, F::DataBits, Def(3), Req(Id::SetTrigBusUARTDataBits, A::Value, "Set Trig Bus Uart Data Bits!\n"),
          Cmd(C::Word, "TRIGger:UART:WIDTh %s", W(kUartBits)), RbRanged(40, 5, 1, 0, 3, "UART data bits")),
    VALUE(UART, F::Data, Def(255), Req(Id::SetTrigBusUARTData, A::Value, "Set Trig Bus Uart Data!\n"),
          Cmd(C::PlainInt, "TRIGger:UART:DATA %ld"), Rb(39, R::Int)),
    VALUE(UART, F::When, Def(0), Req(Id::SetTrigBusUARTLogic, A::Value, "Set Trig Bus Uart Logic!\n"),
          Cmd(C::Word, "TRIGger:UART:WHEN %s", W(kRelation)), RbWord(43, RW(kReplyRelation), 0)),
    VALUE(UART, F::AuxValue, Def(0), kNoRequest, kNoCommand, Rb(41, R::Int)),
    LEVELS(UART, Req(Id::SetBusUARTLevel, A::Level, "Set Bus Uart Level!\n"), Cmd(C::Level, "TRIGger:UART:LEVel %e"),
           Rb(38, R::Levels)),
    // LIN
    PARAM(LIN, Source, F::Source, Req(Id::SetTrigBusLINSource, A::Source, "Set Trig Bus Lin Source!\n"),
          Cmd(C::Word, "TRIGger:LIN:SOURce %s", W(kSources)), RbSource(54, "LIN")),
    VALUE(LIN, F::IdleLevel, Def(0), Req(Id::SetTrigBusLINIdleLevel, A::Value, "Set Trig Bus Lin Idle Level!\n"),
          Cmd(C::Word, "TRIGger:LIN:IDLe %s", W(kLinIdle)), RbWord(55, RW(kReplyHighIsZero), 1)),
    VALUE(LIN, F::Data, Def(255), Req(Id::SetTrigBusLINData, A::Indexed, "Set Trig Bus Lin Data!\n"),
          Cmd(C::BytePair, "TRIGger:LIN:DATA %ld %ld"), RbTable(59, 0, 255, "LIN data byte"), 4),
    VALUE(LIN, F::BaudRate, Def64(115200), Req(Id::SetTrigBusLINBaudRate, A::Int64, "Set Trig Bus Lin Baud Rate!\n"),
          Cmd(C::Wide, "TRIGger:LIN:BAUd %I64d"), Rb(56, R::Wide)),
    VALUE(LIN, F::DataMask, Def(0).First(1),
          Req(Id::SetTrigBusLINDataMask, A::Indexed, "Set Trig Bus Lin Data Mask!\n"),
          Cmd(C::BytePair, "TRIGger:LIN:VALId %ld %ld"), RbTable(61, 0, 1, "LIN mask flag"), 4),
    VALUE(LIN, F::Identifier, Def(63), Req(Id::SetTrigBusLINID, A::Value, "Set Trig Bus Lin ID!\n"),
          Cmd(C::PlainInt, "TRIGger:LIN:ID %ld"), Rb(58, R::Int)),
    VALUE(LIN, F::Condition, Def(0), Req(Id::SetTrigBusLINCondition, A::Value, "Set Trig Bus Lin Condition!\n"),
          Cmd(C::Word, "TRIGger:LIN:CONdition %s", W(kLinCondition)), RbWord(57, RW(kReplyLinCondition), 5)),
    LEVELS(LIN, Req(Id::SetBusLINLevel, A::Level, "Set Bus LIN Level!\n"), Cmd(C::Level, "TRIGger:LIN:ALEVel %e"),
           Rb(60, R::Levels)),
    // CAN
    PARAM(CAN, Source, F::Source, Req(Id::SetTrigBusCANSource, A::Source, "Set Trig Bus Can Source!\n"),
          Cmd(C::Word, "TRIGger:CAN:SOURce %s", W(kSources)), RbSource(45, "CAN")),
    VALUE(CAN, F::IdleLevel, Def(0), Req(Id::SetTrigBusCANIdleLevel, A::Value, "Set Trig Bus Can Idle Level!\n"),
          Cmd(C::Word, "TRIGger:CAN:IDLe %s", W(kCanIdle)), RbWord(46, RW(kReplyHighIsOne), 0)),
    VALUE(CAN, F::Data, Def(255), Req(Id::SetTrigBusCANData, A::Indexed, "Set Trig Bus Can Data!\n"),
          Cmd(C::BytePair, "TRIGger:CAN:DATA %ld %ld"), RbTable(49, 0, 255, "CAN data byte"), 4),
    VALUE(CAN, F::BaudRate, Def64(125000), Req(Id::SetTrigBusCANBaudRate, A::Int64, "Set Trig Bus Can Baud Rate!\n"),
          Cmd(C::Wide, "TRIGger:CAN:BAUd %I64d"), Rb(47, R::Wide)),
    VALUE(CAN, F::DataMask, Def(0).First(1),
          Req(Id::SetTrigBusCANDataMask, A::Indexed, "Set Trig Bus Can Data Mask!\n"),
          Cmd(C::BytePair, "TRIGger:CAN:VALId %ld %ld"), RbTable(53, 0, 1, "CAN mask flag"), 4),
    VALUE(CAN, F::Identifier, Def64(65535), Req(Id::SetTrigBusCANID, A::Int64, "Set Trig Bus Can ID!\n"),
          Cmd(C::Wide, "TRIGger:CAN:ID %I64d"), Rb(50, R::Wide)),
    VALUE(CAN, F::Condition, Def(0), Req(Id::SetTrigBusCANCondition, A::Value, "Set Trig Bus Can Condition!\n"),
          Cmd(C::Word, "TRIGger:CAN:CONdition %s", W(kCanCondition)),
          RbWordOrKeep(48, RW(kReplyCanCondition), "CAN condition")),
    VALUE(CAN, F::AuxValue, Def(0), kNoRequest, kNoCommand, Rb(51, R::Int)),
    LEVELS(CAN, Req(Id::SetBusCANLevel, A::Level, "Set Bus CAN Level!\n"), Cmd(C::Level, "TRIGger:CAN:ALEVel %e"),
           Rb(52, R::Levels)),
    // SPI
    PARAM(SPI, SclSource, F::Source, Req(Id::SetTrigBusSPISclSource, A::Source, "Set Trig Bus SPI SCL Source!\n"),
          Cmd(C::Word, "TRIGger:SPI:SCL:SOURce %s", W(kSources)), RbSource(71, "SPI SCL")),
    PARAM(SPI, SdaSource, F::SdaSource, Req(Id::SetTrigBusSPISdaSource, A::Source, "Set Trig Bus SPI SDA Source!\n"),
          Cmd(C::Word, "TRIGger:SPI:SDA:SOURce %s", W(kSources)), RbSource(70, "SPI SDA")),
    VALUE(SPI, F::Slope, Def(0), Req(Id::SetTrigSPISlope, A::Value, "Set Trig SPI Slope!\n"),
          Cmd(C::Word, ":TRIGger:SPI:SLOPe  %s", W(kSpiSlope)), RbWord(72, RW(kReplyRising), 1)),
    VALUE(SPI, F::Time, Def64(200).Clamp(kSPITimeoutMin, kSPITimeoutMax),
          Req(Id::SetTrigSPIOvertime, A::Int64, "Set Trig SPI Overtime!\n"), Cmd(C::TimeNs, ":TRIGger:SPI:TIMeout  %e"),
          Rb(77, R::TimeNs)),
    PARAM(SPI, ActiveLine, F::ActiveLine, Req(Id::SetTrigBusSPILevelSrc, A::Line, "Set Trig Bus SPI Level Src!\n"),
          Cmd(C::Word, "TRIGger:SPI:ACT:LEVEl %s", W(kLines)), RbWord(78, RW(kReplyScl), 1)),
    VALUE(SPI, F::DataMask, Def64(0), Req(Id::SetTrigBusSPIDataMask, A::Int64, "Set Trig Bus SPI Data Mask!\n"),
          Cmd(C::Wide, "TRIGger:SPI:MASK %I64d"), Rb(75, R::Wide)),
    VALUE(SPI, F::Data, Def64(4294967295LL), Req(Id::SetTrigBusSPIData, A::Int64, "Set Trig Bus SPI Data!\n"),
          Cmd(C::Wide, "TRIGger:SPI:DATA %I64d"), Rb(74, R::Wide)),
    VALUE(SPI, F::DataWidth, Def(1), Req(Id::SetTrigBusSPIDataWidth, A::Value, "Set Trig Bus SPI Data Width!\n"),
          Cmd(C::Word, "TRIGger:SPI:WIDth %s", W(kSpiWidth)), RbRanged(73, 0, 8, 0, 4, "SPI data width")),
    LEVELS(SPI, Req(Id::SetBusSPILevel, A::Level, "Set Bus SPI Level!\n"), Cmd(C::LevelCD, "TRIGger:SPI:%sLEVel %e"),
           Rb(76, R::Levels)),
    // IIC
    PARAM(IIC, SclSource, F::Source, Req(Id::SetTrigBusIICSclSource, A::Source, "Set Trig Bus IIC SCL Source!\n"),
          Cmd(C::Word, "TRIGger:IIC:SCL:SOURce %s", W(kSources)), RbSource(63, "IIC SCL")),
    PARAM(IIC, SdaSource, F::SdaSource, Req(Id::SetTrigBusIICSdaSource, A::Source, "Set Trig Bus IIC SDA Source!\n"),
          Cmd(C::Word, "TRIGger:IIC:SDA:SOURce %s", W(kSources)), RbSource(62, "IIC SDA")),
    VALUE(IIC, F::DataMask, Def(1).First(0), Req(Id::SetTrigIICDataMask, A::Indexed, "Set Trig IIC Data Mask!\n"),
          Cmd(C::BytePair, "TRIGger:IIC:VALId %ld %ld"), RbTable(68, 0, 1, "IIC mask flag"), 8),
    PARAM(IIC, ActiveLine, F::ActiveLine, Req(Id::SetTrigBusIICLevelSrc, A::Line, "Set Trig Bus IIC Level Src!\n"),
          Cmd(C::Word, "TRIGger:IIC:ACT:LEVEl %s", W(kLines)), RbWord(69, RW(kReplyScl), 1)),
    VALUE(IIC, F::Data, Def(255), Req(Id::SetTrigBusIICData, A::Indexed, "Set Trig Bus IIC Data!\n"),
          Cmd(C::BytePair, "TRIGger:IIC:DATA %ld %ld"), RbTable(66, 0, 255, "IIC data byte"), 8),
    VALUE(IIC, F::Address, Def(255), Req(Id::SetTrigIICAddress, A::Value, "Set Trig IIC Address!\n"),
          Cmd(C::PlainInt, "TRIGger:IIC:ADDRess %ld"), Rb(65, R::Int)),
    VALUE(IIC, F::Condition, Def(0), Req(Id::SetTrigBusIICCondition, A::Value, "Set Trig Bus IIC Condition!\n"),
          Cmd(C::Word, "TRIGger:IIC:WHEN %s", W(kIicCondition)), RbWord(64, RW(kReplyIicCondition), 5)),
    LEVELS(IIC, Req(Id::SetBusIICLevel, A::Level, "Set Bus IIC Level!\n"), Cmd(C::LevelCD, "TRIGger:IIC:%sLEVel %e"),
           Rb(67, R::Levels)),
};

#undef PARAM
#undef VALUE
#undef LEVELS

// The row count, which is also the number of readback slots, since SlotsArePermutation requires
// one slot per row.
constexpr std::size_t kRows = std::size(kParams);

// --- Compile-time checks ---------------------------------------------------------------

constexpr bool RequestsAreUnique() {
  // A pairwise scan that skips rows without a request, so the read-only rows may share the empty
  // request.
  for (std::size_t i = 0; i < kRows; ++i)
    for (std::size_t j = i + 1; j < kRows; ++j)
      if (kParams[i].HasRequest() && kParams[j].HasRequest() && kParams[i].request.id == kParams[j].request.id)
        return false;
  return true;
}
// Duplicate ids would let FindTriggerParam(requestId) return only the first of the rows.
static_assert(RequestsAreUnique(), "two rows share a request identifier");

// A repeated mode and field pair would hide the later row from FindTriggerParam(mode, field).
constexpr bool FieldsAreUnique() {
  for (std::size_t i = 0; i < kRows; ++i)
    for (std::size_t j = i + 1; j < kRows; ++j)
      if (kParams[i].mode == kParams[j].mode && kParams[i].field == kParams[j].field) return false;
  return true;
}
static_assert(FieldsAreUnique(), "two rows share a mode's field");

constexpr bool RequestsHaveCommands() {
  // A row must have both a request and a usable command (a kind and a format), or neither.
  for (const TriggerParam& p : kParams)
    if (p.HasRequest() != (p.push.command != C::None && p.push.format != nullptr)) return false;
  return true;
}
static_assert(RequestsHaveCommands(), "a request without a command, or a command without a request");

constexpr bool SlotsArePermutation() {
  // Each slot 0..kRows-1 must be claimed by exactly one row. That uses up all kRows rows, so no
  // slot can fall outside the range, which BuildReplyOrder relies on when it indexes its array.
  for (std::size_t slot = 0; slot < kRows; ++slot) {
    int found = 0;
    for (const TriggerParam& p : kParams)
      if (p.reply.slot == static_cast<int>(slot)) ++found;
    if (found != 1) return false;
  }
  return true;
}
static_assert(SlotsArePermutation(), "readback slots must be 0..N-1, each once");

constexpr bool LevelRowsAreTheLevelPairs() {
  for (const TriggerParam& p : kParams) {
    if (p.field != F::Level) continue;
    // A levels row must carry the Level argument and the set request that scope::kLevelPairs lists
    // for its mode, and that entry must name the same mode; p.mode is used directly as the index.
    if (p.request.arg != A::Level || p.request.id != scope::kLevelPairs[p.mode].set ||
        scope::kLevelPairs[p.mode].mode != p.mode)
      return false;
  }
  return true;
}
static_assert(LevelRowsAreTheLevelPairs(), "a levels row is not its mode's set-level request");

constexpr bool EveryModeHasLevels() {
  // Every mode index below CTrigger::kModeCount needs exactly one levels row, since
  // SetTriggerLevel has no other route.
  for (int mode = 0; mode < CTrigger::kModeCount; ++mode) {
    int found = 0;
    for (const TriggerParam& p : kParams)
      if (p.mode == mode && p.field == F::Level) ++found;
    if (found != 1) return false;
  }
  return true;
}
static_assert(EveryModeHasLevels(), "every mode has one levels row");

constexpr bool HeldValuesFit() {
  for (int mode = 0; mode < CTrigger::kModeCount; ++mode) {
    int held = 0;
    for (const TriggerParam& p : kParams)
      if (p.mode == mode && p.value.held) held += p.count;
    if (held > kTriggerHeldSlots) return false;
  }
  return true;
}
static_assert(HeldValuesFit(), "a mode holds more values than kTriggerHeldSlots");

#ifndef BRISOLT_NO_CONSTANT_NULL_CHECKS
constexpr bool HeldRowsHaveNoLevelAccessor() {
  // Every held row must have both function pointers and must not be a level field.
  for (const TriggerParam& p : kParams)
    if (p.value.held && (p.field == F::Level || p.get == nullptr || p.set == nullptr)) return false;
  return true;
}
static_assert(HeldRowsHaveNoLevelAccessor(), "a held row without its accessors, or a held level");
#endif

std::array<const TriggerParam*, kRows> BuildReplyOrder() {
  std::array<const TriggerParam*, kRows> order{};
  // Inverts the slot mapping, so entry s points at the row whose reply.slot is s.
  for (const TriggerParam& p : kParams) order[static_cast<std::size_t>(p.reply.slot)] = &p;
  return order;
}

}  // namespace

// Tells how many reply fields a row consumes. Indexed tables and level rows take one per element,
// the edge levels take one more, and every other kind takes one.
int TriggerParam::ReplyFields() const {
  switch (reply.kind) {
    case R::Table:
    case R::Levels:
      return count;
    case R::LevelsAndExternal:
      return count + 1;
    default:
      return 1;
  }
}

std::span<const TriggerParam> TriggerParams() { return kParams; }

// A linear scan. Rows without a request are skipped so a read-only row never matches; an unknown
// id gives null.
const TriggerParam* FindTriggerParam(std::uint32_t requestId) {
  for (const TriggerParam& p : kParams)
    if (p.HasRequest() && scope::ToUint(p.request.id) == requestId) return &p;
  return nullptr;
}

// Returns the single row for the pair, or null if the mode has no such field, for example
// F::Polarity for Edge.
const TriggerParam* FindTriggerParam(int mode, TriggerField field) {
  for (const TriggerParam& p : kParams)
    if (p.mode == mode && p.field == field) return &p;
  return nullptr;
}

std::span<const TriggerParam* const> TriggerParamsInReplyOrder() {
  // Built once, on the first call; function-local static initialization is thread-safe in C++11,
  // and the returned span stays valid because the array lives until the program ends.
  static const std::array<const TriggerParam*, kRows> order = BuildReplyOrder();
  return order;
}

// The total number of fields a full trigger reply carries, summed with ReplyFields and recomputed
// on every call.
int TriggerReplyFieldCount() {
  int n = 0;
  for (const TriggerParam& p : kParams) n += p.ReplyFields();
  return n;
}

// Turns reply order, where all first levels come before all second levels, into the paired element
// index that SetLevelVia expects. With C analog channels, k = C + 1 gives channel 1, level 1 and
// element 3, which SetLevelVia maps back to channel 1, level 1. Single-level modes pass k through
// unchanged.
int LevelFieldElement(int elements, int k) {
  if (elements <= CTriggerMode::kAnalogChannels) return k;
  const int channel = k % CTriggerMode::kAnalogChannels;
  const int level = k / CTriggerMode::kAnalogChannels;
  return 2 * channel + level;
}

std::int64_t GetTriggerParam(const CTrigger* trigger, int mode, TriggerField field, int index) {
  const TriggerParam* p = FindTriggerParam(mode, field);
  const CTriggerMode* m = trigger != nullptr ? trigger->GetMode(mode) : nullptr;
  // Returns -1 if the row, its getter, the trigger or the mode is missing; levels rows always give
  // -1 here because they have no getter.
  if (p == nullptr || p->get == nullptr || m == nullptr) return -1;
  return p->get(*m, index);
}

bool SetTriggerParam(CTrigger* trigger, int mode, TriggerField field, std::int64_t value, int index) {
  const TriggerParam* p = FindTriggerParam(mode, field);
  CTriggerMode* m = trigger != nullptr ? trigger->GetMode(mode) : nullptr;
  // Returns false in the same missing cases, and otherwise returns the row setter's own result,
  // including a wrong-mode refusal.
  if (p == nullptr || p->set == nullptr || m == nullptr) return false;
  return p->set(*m, index, value);
}

void SetTriggerLevel(CTrigger* trigger, int mode, int element, double millivolts) {
  const TriggerParam* p = FindTriggerParam(mode, F::Level);
  CTriggerMode* m = trigger != nullptr ? trigger->GetMode(mode) : nullptr;
  // The element must lie in 0..count-1 of the levels row, which is one or two per analog channel
  // depending on the mode's class; anything else is dropped without notice.
  if (p == nullptr || p->setLevel == nullptr || m == nullptr || element < 0 || element >= p->count) return;
  p->setLevel(*m, element, millivolts);
}
