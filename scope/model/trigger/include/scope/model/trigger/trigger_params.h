// The one table of trigger parameters: every setting of the fourteen trigger
// modes, with its request, its command line, its place in the setup reply and
// its accessors, in one row.
//
// The dispatcher's checks and model updates, the settings push's command rows,
// the setup readback's field steps and the windows' TriggerValue lookup are all
// made from this table. A new parameter is one row here (plus its identifier
// in message_ids.h and its use in the tests' message table,
// tests/support/src/message_table.cpp).
//
// Rows are checked when the table is compiled: request identifiers are unique,
// every request has a command, every row has a readback slot and the slots are
// 0..N-1 in some order, every row's accessors fit its mode.
#pragma once

#include <cstdint>
#include <span>

#include "scope/messages/message_ids.h"

class CTrigger;
class CTriggerMode;

// The settings of the trigger modes by name. Which mode has which: Edge
// source, slope; Pulse source, polarity, condition, time (the width); Video
// source, polarity, standard, sync, line number; Slope source, polarity,
// condition, time; Overtime source, polarity, time; Window source; Pattern
// level source (Source), logic, code (index 0-3); Interval source, slope,
// condition, time; Under Amp source, polarity, condition, time. Serial-bus
// modes: UART source, idle level, condition, baud rate, parity, data bits
// (width code 0-3), data, when, auxiliary value; LIN and CAN source, idle
// level, condition, baud rate, identifier, data and data mask (index 0-3),
// CAN an auxiliary value; SPI SCL (Source) and SDA sources, slope, active
// line, data width, data mask, data, time (the timeout); IIC SCL (Source) and
// SDA sources, address, data and data mask (index 0-7), condition, active
// line. Every mode has its levels (Level, by level element).
enum class TriggerField {
  Source,
  Slope,
  Polarity,
  Condition,
  Standard,
  Sync,
  LineNumber,
  Logic,
  Code,
  Time,
  IdleLevel,
  BaudRate,
  Parity,
  DataBits,
  Data,
  DataMask,
  Identifier,
  When,
  SdaSource,
  ActiveLine,
  DataWidth,
  Address,
  AuxValue,
  Level
};
inline constexpr int kTriggerFieldCount = static_cast<int>(TriggerField::Level) + 1;

// What a request carries, and how the dispatcher checks it before the model
// changes and the record is queued.
enum class TriggerArg : std::uint8_t {
  None,       // no request: the setup readback alone writes it
  Value,      // wParam is the value
  Source,     // wParam is a channel of the list
  SourceExt,  // as Source, or 4 (the external input)
  Line,       // wParam 0 or 1
  Int64,      // lParam is a heap 64-bit value
  Indexed,    // wParam an element below the row's count, lParam its value
  Level,      // the set-level record: an element below the row's count, a heap
              // double; the data thread has applied it, the model is not touched
};

// How the settings push turns a queued record into the command's arguments.
enum class TriggerCommand : std::uint8_t {
  None,          // no command
  Word,          // the word at wParam
  PlainInt,      // wParam
  Wide,          // heap int64 as is
  TimeNs,        // heap int64 ns -> s
  BytePair,      // wParam, lParam
  Pattern,       // "X," for each channel before wParam, then the word at lParam
  Level,         // heap double mV -> V
  LevelAB,       // "A"/"B" by the element's low bit; heap double mV -> V
  LevelCD,       // "C"/"D" by the element's low bit; heap double mV -> V
  PatternLevel,  // wParam + 1; heap double mV -> V
};

// How the setup readback takes the row's fields from the reply.
enum class TriggerReadback : std::uint8_t {
  Source,             // a channel name (CH1-CH4); another keeps the value (trace line)
  EdgeSource,         // a channel or the external input, kept likewise; then the
                      // frame is told (SetTrigEdgeSource) whatever the field held
  Word,               // the code of the word, `other` for any other word
  WordOrKeep,         // the code of the word; another keeps the value (trace line)
  Int,                // a 32-bit integer
  Wide,               // a 64-bit integer
  TimeNs,             // seconds, stored as nanoseconds
  Ranged,             // (integer - offset) / divisor; outside lo..hi kept (trace line)
  Table,              // `count` integers for elements 0..count-1; outside lo..hi kept
  Levels,             // volts, one field per level element (see LevelFieldElement)
  LevelsAndExternal,  // as Levels, then the external input's level (not held)
};

struct TriggerWordCode {
  const char* word;
  int code;
};

// A word list indexed by code (the command words).
struct TriggerWords {
  const char* const* list = nullptr;
  int count = 0;
};

// A word-to-code list (the reply words).
struct TriggerReplyWords {
  const TriggerWordCode* list = nullptr;
  int count = 0;
};

struct TriggerRequest {
  scope::ScopeMessageId id{};
  TriggerArg arg = TriggerArg::None;
  const char* trace = nullptr;  // the dispatcher's trace line
};

struct TriggerPush {
  TriggerCommand command = TriggerCommand::None;
  const char* format = nullptr;
  TriggerWords words;
};

struct TriggerReply {
  int slot = -1;  // place of the row's first field among the trigger rows of the reply
  TriggerReadback kind = TriggerReadback::Int;
  TriggerReplyWords words;
  int other = 0;  // Word: the code of any other word; Ranged: the offset
  int divisor = 1;
  int lo = 0;
  int hi = 0;
  const char* what = "";  // the parameter's name in readback trace lines
};

// A setting the mode holds by field (CTriggerMode::GetValue): its default,
// how a stored value is kept (32-bit values are truncated as the request's
// int carries them) and the range it is clamped to.
struct TriggerValueRule {
  bool held = false;  // false: the mode's layout class keeps it (sources, lines)
  bool wide = false;  // 64-bit; otherwise kept as a 32-bit int
  std::int64_t initial = 0;
  std::int64_t first = 0;  // the default of element 0 (indexed tables)
  std::int64_t lo = 1;     // clamped to lo..hi; none when lo > hi
  std::int64_t hi = 0;

  // The value as stored: truncated to 32 bits unless wide, then clamped.
  constexpr std::int64_t Keep(std::int64_t v) const {
    if (!wide) v = static_cast<std::int32_t>(v);
    if (lo <= hi) v = v < lo ? lo : (v > hi ? hi : v);
    return v;
  }
  constexpr std::int64_t Initial(int index) const { return index == 0 ? first : initial; }
  constexpr TriggerValueRule First(std::int64_t v) const {
    TriggerValueRule r = *this;
    r.first = v;
    return r;
  }
  constexpr TriggerValueRule Clamp(std::int64_t low, std::int64_t high) const {
    TriggerValueRule r = *this;
    r.lo = low;
    r.hi = high;
    return r;
  }
};

struct TriggerParam {
  int mode;
  TriggerField field;
  int count;  // elements of an indexed parameter or of the levels; 1 otherwise
  TriggerRequest request;
  TriggerPush push;
  TriggerReply reply;
  // The value (element `index` of an indexed one); -1 when the mode is not of
  // the row's class or the element is outside its table. Null for levels.
  std::int64_t (*get)(const CTriggerMode& mode, int index);
  // Stores the value; false when nothing was stored. Null for levels.
  bool (*set)(CTriggerMode& mode, int index, std::int64_t value);
  // Levels: stores the millivolts of a level element. Null otherwise.
  void (*setLevel)(CTriggerMode& mode, int element, double millivolts);
  // Held settings: the default and the rule of a stored value.
  TriggerValueRule value{};

  constexpr bool HasRequest() const { return request.arg != TriggerArg::None; }
  // Fields the row takes in the setup reply.
  int ReplyFields() const;
};

// Every row, in mode order.
std::span<const TriggerParam> TriggerParams();
// Elements a mode may hold by field (CTriggerMode's value store).
inline constexpr int kTriggerHeldSlots = 20;
// The row of a request identifier; null for any other identifier (move-level
// identifiers, the trigger container's own requests, gaps).
const TriggerParam* FindTriggerParam(std::uint32_t requestId);
// The row of a mode's field; null when the mode has no such field.
const TriggerParam* FindTriggerParam(int mode, TriggerField field);
// The rows in the order of the setup reply's trigger fields.
std::span<const TriggerParam* const> TriggerParamsInReplyOrder();
// Fields of the trigger part of a complete setup reply.
int TriggerReplyFieldCount();

// The level element of the k-th field of a levels row with `elements`
// elements: single-level modes one field per channel; two-level and two-line
// modes four fields of level (line) 0 for CH1-CH4, then four of level 1.
int LevelFieldElement(int elements, int k);

// A mode's setting through its row: -1 for a missing trigger, mode, field or
// element.
std::int64_t GetTriggerParam(const CTrigger* trigger, int mode, TriggerField field, int index = 0);
// Stores a mode's setting through its row; false when nothing was stored.
bool SetTriggerParam(CTrigger* trigger, int mode, TriggerField field, std::int64_t value, int index = 0);
// Stores the millivolts of a mode's level element (channel for single-level
// modes, 2 x channel + level or line for the others); elements outside the
// mode's levels do nothing.
void SetTriggerLevel(CTrigger* trigger, int mode, int element, double millivolts);
