/*
 * Builds the trigger-setup dialog: a tab sheet with one page per trigger mode, each page editing
 * that mode's settings and posting changes to the comm thread. Every page builds the same grid of
 * controls, several of them sharing a cell. StartMode then shows only the ids that the static
 * table from BuildPages (read through RowsOf) lists for the mode, and fills them from the model.
 * List choices, Enter or focus loss in the hex and baud entries, the time edit's focus loss and
 * the up-down arrows reach OnSelChange, OnEntry, ApplyTimeEdit and OnDeltaPos. These mostly
 * compare with the model's value and post only a difference. The sheet activates a page on its
 * first show and on each tab change after it; activation starts the page once and posts the mode
 * switch when the model is in another mode. While shown, the sheet filters application key presses
 * so that Ctrl+Tab steps through the pages.
 */
#include "scope/ui/trigger_sheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <common/format/format.h>
#include <common/format/numtext.h>
#include <common/lang/langtable.h>
#include <platform/thread/message.h>
#include <platform/trace/trace.h>
#include <scope/messages/frame_link.h>
#include <scope/model/trigger/trigger.h>
#include <scope/model/trigger/trigger_params.h>

#include "common/appui/qt_lang.h"
#include "scope/ui/my_edit.h"

namespace scope::ui {
namespace {

using F = TriggerField;

// The combos that get an activated handler in the page constructor; kRow4List is listed but
// skipped there.
constexpr int kListIds[] = {kRow1List, kRow1RightList, kRow2List, kRow3List, kRow3RightList, kRow4RightList, kRow4List};

// Used only without a language table; the constructor indexes this by page number, so page i shows
// entry i.
const char* const kBuiltinCaptions[] = {"Edge",     "Pulse Width", "Video", "Slope", "Overtime", "Window", "Pattern",
                                        "Interval", "Under Amp",   "UART",  "LIN",   "CAN",      "SPI",    "IIC"};

// The largest UART data byte for a data-width code (0-3: 5-8 bits).
std::int64_t UARTDataBound(std::int64_t code) {
  // The code is clamped to 0..3 first, so the shift is 5 to 8: code 0 gives (1 << 5) - 1 = 31,
  // code 3 gives 255, and -2 is treated as 0.
  if (code < 0) code = 0;
  if (code > 3) code = 3;
  return (std::int64_t{1} << (code + 5)) - 1;
}

// The request of a mode's setting, from the trigger table; nothing when the
// mode has no such setting.
std::optional<ScopeMessageId> RequestOf(int mode, TriggerField field) {
  // A mode counts as having a field only when its table row exists and carries a request; callers
  // post nothing otherwise.
  const TriggerParam* row = FindTriggerParam(mode, field);
  if (row == nullptr || !row->HasRequest()) return std::nullopt;
  return row->request.id;
}

// A mode is a time mode exactly when its Time row has a request; IsTimeMode and PostTime both rest
// on this.
std::optional<ScopeMessageId> TimeMessage(int mode) { return RequestOf(mode, F::Time); }

// --- The pages' rows ----------------------------------------------------------------

// A text of a page: its language key and built-in text (key 0: never
// translated).
struct Text {
  int key;
  const char* builtin;
};

// What a list shows as selected.
enum class Selected {
  Value,        // the field's value
  EdgeSource,   // the field's value; the external input (4) shows none
  DataIndexed,  // the field's value at the edited data byte
  DataIndex,    // the edited data byte (LIN, CAN, IIC)
  PatternSlot,  // the pattern slot being edited
};

// One combo of a page: StartMode fills it from `texts` or the channel names, selects what
// `selected` asks for, and binds it to the field's request when `posts` is set.
struct ListRow {
  int id;
  TriggerField field;
  // A choice posts the field's request (when it differs from the model);
  // false: the page's own handler takes it.
  bool posts;
  bool channels;  // the analog channels' names, else `texts`
  std::vector<Text> texts;
  Selected selected = Selected::Value;
};

// A hexadecimal entry. StartMode reshapes it only when `start` is not null, then writes the
// field's value into it, read at data_index_ when `indexed` is set.
struct HexRow {
  int id;
  bool wide;          // eight digits, else two
  const char* start;  // the shape's first text (before the model is read)
  TriggerField field;
  bool indexed;  // the edited data byte's value
};

// How the time edit starts: left as it was, a time in seconds, the Video line.
enum class TimeSetup { Keep, Seconds, Line };

// All StartMode needs for one mode. Every control whose id is not in `shown` is hidden, and a null
// `bauds` leaves the baud combo's items untouched.
struct PageRows {
  std::vector<int> shown;
  std::vector<std::pair<int, Text>> labels;
  TimeSetup time = TimeSetup::Keep;
  std::vector<ListRow> lists;
  std::vector<HexRow> hex;
  const std::vector<std::int64_t>* bauds = nullptr;  // the baud presets of kBaudCombo
};

// Each preset goes into kBaudCombo with the rate as item data; OnBaudChosen posts that data, not
// the item's text.
const std::vector<std::int64_t> kSerialBauds = {110,   300,   600,   1200,   2400,   4800,   9600,   14400,
                                                19200, 38400, 57600, 115200, 230400, 380400, 460400, 921600};
const std::vector<std::int64_t> kCANBauds = {10000,  20000,  33300,  50000,  62500,  83300,
                                             100000, 125000, 250000, 500000, 800000, 1000000};

const std::vector<Text> kPosNeg = {{10052, "Positive"}, {10053, "Negative"}};
// Key 0 on each, so these operators are always shown in their built-in form.
const std::vector<Text> kConditions = {{0, "=="}, {0, "<>"}, {0, ">"}, {0, "<"}};
const std::vector<Text> kRisingFalling = {{10061, "Rising"}, {10062, "Falling"}};
const std::vector<Text> kHighLow = {{10063, "High"}, {10064, "Low"}};
const std::vector<Text> kOffOn = {{10001, "OFF"}, {10000, "ON"}};
const std::vector<Text> kIndexes = {{0, "0"}, {0, "1"}, {0, "2"}, {0, "3"}};
const std::vector<Text> kLines = {{0, "SCL"}, {0, "SDA"}};

constexpr Text kSource{1008, "Source"};
constexpr Text kCondition{1012, "Condition"};
constexpr Text kTime{32786, "Time"};

// The grid rows of a single-level analog mode with a time: source, the
// second list, the condition and the time.
PageRows TimedPage(Text second, std::vector<Text> secondTexts, TriggerField secondField, bool condition, Text time,
                   TimeSetup setup) {
  PageRows r;
  // kTimeEdit makes Show reveal the time cell as well, while kTimeUpDown must be listed on its own
  // because Show toggles each control by id.
  r.shown = {kRow1Label, kRow1List, kRow1RightLabel, kRow1RightList, kRow2RightLabel, kTimeEdit, kTimeUpDown};
  r.labels = {{kRow1Label, kSource}, {kRow1RightLabel, second}, {kRow2RightLabel, time}};
  r.lists = {{kRow1List, F::Source, true, true, {}},
             {kRow1RightList, secondField, true, false, std::move(secondTexts)}};
  if (condition) {
    // With a condition the page also shows row 2; Overtime passes false and keeps that row hidden.
    r.shown.insert(r.shown.end(), {kRow2Label, kRow2List});
    r.labels.push_back({kRow2Label, kCondition});
    r.lists.push_back({kRow2List, F::Condition, true, false, kConditions});
  }
  r.time = setup;
  return r;
}

// The rows of LIN and CAN, which differ only in the texts.
PageRows LinCanPage(bool lin) {
  PageRows r;
  r.shown = {kRow1Label,      kRow1List,  kRow1RightLabel, kRow1RightList, kRow2Label,      kRow2List,
             kRow2RightLabel, kBaudCombo, kRow3Label,      kRow3List,      kRow3RightLabel, kRow3RightHex,
             kRow4Label,      kRow4Hex,   kRow4RightLabel, kRow4RightList};
  r.labels = {{kRow1Label, kSource},
              {kRow1RightLabel, {10021, "Idle Level"}},
              {kRow2Label, {10025, "Data Mask"}},
              {kRow2RightLabel, {10022, "Baud Rate"}},
              {kRow3Label, {10026, "Data Index"}},
              {kRow3RightLabel, {10027, "Identifier"}},
              {kRow4Label, {1023, "Data"}},
              {kRow4RightLabel, {1012, "Condition"}}};
  r.lists = {
      {kRow1List, F::Source, true, true, {}},
      {kRow1RightList, F::IdleLevel, true, false, lin ? kHighLow : std::vector<Text>{{10064, "Low"}, {10063, "High"}}},
      {kRow2List, F::DataMask, false, false, kOffOn, Selected::DataIndexed},
      {kRow3List, F::Data, false, false, kIndexes, Selected::DataIndex},
      {kRow4RightList, F::Condition, true, false,
       lin ? std::vector<Text>{{10073, "Interval Filed"},
                               {10074, "Sync Field"},
                               {10075, "ID Field"},
                               {10077, "Sync Code"},
                               {10027, "Identifier"},
                               {10076, "ID And Data"}}
           : std::vector<Text>{{10078, "Frame Start"},
                               {10079, "Remote Frame ID"},
                               {10080, "Data Frame ID"},
                               {10081, "Remote/Data ID"},
                               {10082, "ID and Data"},
                               {10083, "Wrong Frame"},
                               {10084, "All Error"},
                               {10085, "Ack Error"},
                               {10086, "Overload Frame"}}}};
  // The CAN identifier takes eight digits, the LIN one two. The data entry has no start text and
  // keeps the two-digit shape that Start gave it.
  r.hex = {{kRow3RightHex, !lin, lin ? "0x00" : "0x0000FFFF", F::Identifier, false},
           {kRow4Hex, false, nullptr, F::Data, true}};
  // LIN offers the serial presets, CAN its own bus rates.
  r.bauds = lin ? &kSerialBauds : &kCANBauds;
  return r;
}

std::vector<PageRows> BuildPages() {
  // One entry per mode; a mode not set below keeps an empty PageRows, so its page shows no
  // control.
  std::vector<PageRows> pages(CTrigger::kModeCount);
  {
    PageRows& r = pages[CTrigger::kEdge];
    r.shown = {kRow1Label, kRow1List, kRow1RightLabel, kRow1RightList};
    r.labels = {{kRow1Label, kSource}, {kRow1RightLabel, {10016, "Slope"}}};
    // The edge source list selects nothing when the model's source is 4, the external input.
    r.lists = {{kRow1List, F::Source, true, true, {}, Selected::EdgeSource},
               {kRow1RightList, F::Slope, true, false, {{10049, "Rise"}, {10050, "Fall"}, {10051, "Either"}}}};
  }
  pages[CTrigger::kPulse] =
      TimedPage({10012, "Polarity"}, kPosNeg, F::Polarity, true, {1014, "Pulse Width"}, TimeSetup::Seconds);
  {
    PageRows& r = pages[CTrigger::kVideo];
    r.shown = {kRow1Label,      kRow1List, kRow1RightLabel, kRow1RightList, kRow2Label, kRow2List,
               kRow2RightLabel, kTimeEdit, kTimeUpDown,     kRow3Label,     kRow3List};
    r.labels = {{kRow1Label, kSource},
                {kRow1RightLabel, {10012, "Polarity"}},
                {kRow2Label, {10013, "Standard"}},
                {kRow2RightLabel, {10014, "Line Number"}},
                {kRow3Label, {10015, "Sync"}}};
    // Line makes StartMode set the edit to plain digits and show the Video line number rather than
    // a time.
    r.time = TimeSetup::Line;
    r.lists = {
        {kRow1List, F::Source, true, true, {}},
        {kRow1RightList, F::Polarity, true, false, kPosNeg},
        {kRow2List, F::Standard, true, false, {{0, "NTSC"}, {0, "PAL/SECAM"}}},
        {kRow3List,
         F::Sync,
         true,
         false,
         {{10054, "ScanLine"}, {10055, "LineNum"}, {10056, "OddField"}, {10057, "EvenField"}, {10058, "AllFields"}}}};
  }
  pages[CTrigger::kSlope] = TimedPage({10016, "Slope"}, kPosNeg, F::Polarity, true, kTime, TimeSetup::Seconds);
  pages[CTrigger::kOvertime] = TimedPage({10012, "Polarity"}, kPosNeg, F::Polarity, false, kTime, TimeSetup::Keep);
  {
    PageRows& r = pages[CTrigger::kWindow];
    r.shown = {kRow1Label, kRow1List};
    r.labels = {{kRow1Label, kSource}};
    r.lists = {{kRow1List, F::Source, true, true, {}}};
  }
  {
    PageRows& r = pages[CTrigger::kPattern];
    r.shown = {kRow1Label, kRow1List, kRow1RightLabel, kRow1RightList, kRow3Label, kRow3List};
    r.labels = {{kRow1Label, {10017, "Pattern CH"}},
                {kRow1RightLabel, {10018, "Pattern"}},
                {kRow3Label, {10019, "CH Level"}},
                {kRow2Label, {1025, "Logic"}}};  // stays hidden with its list
    std::vector<Text> slot_texts;
    static const char* const kSlots[] = {"1.1", "1.2", "1.3", "1.4", "2.1", "2.2", "2.3", "2.4",
                                         "3.1", "3.2", "3.3", "3.4", "4.1", "4.2", "4.3", "4.4"};
    for (const char* slot : kSlots) slot_texts.push_back({0, slot});
    // Both Code lists have posts false; OnSelChange's pattern branch handles them. The Logic list
    // posts but stays hidden, since kRow2List is not in `shown`.
    r.lists = {{kRow1List, F::Code, false, false, slot_texts, Selected::PatternSlot},
               {kRow1RightList, F::Code, false, false, {{0, "H"}, {0, "L"}, {0, "X"}}},
               {kRow2List, F::Logic, true, false, {{10059, "And"}, {10060, "Or"}}},
               {kRow3List, F::Source, true, true, {}}};
  }
  pages[CTrigger::kInterval] = TimedPage({10016, "Slope"}, kRisingFalling, F::Slope, true, kTime, TimeSetup::Keep);
  pages[CTrigger::kUnderAmplitude] =
      TimedPage({10012, "Polarity"}, kPosNeg, F::Polarity, true, {10020, "Width"}, TimeSetup::Keep);
  {
    PageRows& r = pages[CTrigger::kUART];
    r.shown = {kRow1Label,      kRow1List,  kRow1RightLabel, kRow1RightList, kRow2Label,      kRow2List,
               kRow2RightLabel, kBaudCombo, kRow3Label,      kRow3List,      kRow3RightLabel, kRow3RightList,
               kRow4Label,      kRow4Hex,   kRow4RightLabel, kRow4RightList};
    r.labels = {{kRow1Label, kSource},           {kRow1RightLabel, {10021, "Idle Level"}},
                {kRow2Label, kCondition},        {kRow2RightLabel, {10022, "Baud Rate"}},
                {kRow3Label, {10023, "Parity"}}, {kRow3RightLabel, {1021, "Data Bits"}},
                {kRow4Label, {1023, "Data"}},    {kRow4RightLabel, {10024, "When"}}};
    r.lists = {{kRow1List, F::Source, true, true, {}},
               {kRow1RightList, F::IdleLevel, true, false, kHighLow},
               {kRow2List,
                F::Condition,
                true,
                false,
                {{10065, "Start"}, {10066, "Stop"}, {10067, "Spec Data"}, {10068, "Parity ERR"}, {10069, "COM ERR"}}},
               {kRow3List, F::Parity, true, false, {{10070, "None"}, {10071, "Odd"}, {10072, "Even"}}},
               {kRow3RightList, F::DataBits, false, false, {{0, "5"}, {0, "6"}, {0, "7"}, {0, "8"}}},
               {kRow4RightList, F::When, true, false, kConditions}};
    // Single data byte, not indexed; the entry keeps Start's two-digit shape.
    r.hex = {{kRow4Hex, false, nullptr, F::Data, false}};
    r.bauds = &kSerialBauds;
  }
  pages[CTrigger::kLIN] = LinCanPage(true);
  pages[CTrigger::kCAN] = LinCanPage(false);
  {
    PageRows& r = pages[CTrigger::kSPI];
    r.shown = {kRow1Label,      kRow1List,  kRow1RightLabel, kRow1RightList,  kRow2Label,    kRow2List,
               kRow2RightLabel, kTimeEdit,  kTimeUpDown,     kRow3Label,      kRow3List,     kRow3RightLabel,
               kRow3RightHex,   kRow4Label, kRow4Hex,        kRow4RightLabel, kRow4RightList};
    r.labels = {{kRow1Label, {0, "SCL"}},       {kRow1RightLabel, {0, "SDA"}},
                {kRow2Label, {10016, "Slope"}}, {kRow2RightLabel, {10028, "Overtime"}},
                {kRow3Label, {10029, "Level"}}, {kRow3RightLabel, {10025, "Data Mask"}},
                {kRow4Label, {1023, "Data"}},   {kRow4RightLabel, {10030, "Data Width"}}};
    r.lists = {{kRow1List, F::Source, true, true, {}},
               {kRow1RightList, F::SdaSource, true, true, {}},
               {kRow2List, F::Slope, true, false, kRisingFalling},
               {kRow3List, F::ActiveLine, true, false, kLines},
               {kRow4RightList, F::DataWidth, true, false, {{0, "4"}, {0, "8"}, {0, "16"}, {0, "24"}, {0, "32"}}}};
    // Both SPI entries are eight digits wide, the mask starting at zeros and the data at all F's.
    r.hex = {{kRow3RightHex, true, "0x00000000", F::DataMask, false}, {kRow4Hex, true, "0xFFFFFFFF", F::Data, false}};
  }
  {
    PageRows& r = pages[CTrigger::kIIC];
    r.shown = {kRow1Label,      kRow1List,  kRow1RightLabel, kRow1RightList, kRow2Label,      kRow2List,
               kRow2RightLabel, kBaudCombo, kRow3Label,      kRow3List,      kRow3RightLabel, kRow3RightHex,
               kRow4Label,      kRow4Hex,   kRow4RightLabel, kRow4RightList};
    r.labels = {{kRow1Label, {0, "SCL"}},           {kRow1RightLabel, {0, "SDA"}},
                {kRow2Label, {10025, "Data Mask"}}, {kRow2RightLabel, {10026, "Data Index"}},
                {kRow3Label, {10029, "Level"}},     {kRow3RightLabel, {1023, "Data"}},
                {kRow4Label, {10031, "Address"}},   {kRow4RightLabel, {1012, "Condition"}}};
    r.lists = {{kRow1List, F::Source, true, true, {}},
               {kRow1RightList, F::SdaSource, true, true, {}},
               {kRow2List, F::DataMask, false, false, kOffOn, Selected::DataIndexed},
               {kBaudCombo, F::Data, false, false, kIndexes, Selected::DataIndex},
               {kRow3List, F::ActiveLine, true, false, kLines},
               {kRow4RightList,
                F::Condition,
                true,
                false,
                {{10087, "Start Bit"},
                 {10088, "Stop Bit"},
                 {10089, "Data No Ack"},
                 {10090, "Address No Ack"},
                 {10091, "Data"},
                 {10092, "Restart"}}}};
    // The IIC data byte sits in row 3 at data_index_; the address sits in row 4.
    r.hex = {{kRow3RightHex, false, "0x00", F::Data, true}, {kRow4Hex, false, nullptr, F::Address, false}};
  }
  return pages;
}

// The rows of a mode's page; a page with nothing for a mode outside the list.
const PageRows& RowsOf(int mode) {
  // Built on the first call and shared by every page after it.
  static const std::vector<PageRows> pages = BuildPages();
  static const PageRows none;
  // A mode outside 0..size-1 gets the empty rows, so Show hides every control of that page.
  return mode >= 0 && mode < static_cast<int>(pages.size()) ? pages[static_cast<std::size_t>(mode)] : none;
}

}  // namespace

namespace {
// Blanks the C library skips before a number: space and \t \n \v \f \r.
std::size_t SkipBlanks(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  return i;
}
}  // namespace

long ReadLeadingInt(const std::string& text) {
  // Blanks are skipped as the C library would, then the leading integer is clamped to the 32-bit
  // range: "  70abc" gives 70, and a value past INT32_MAX gives INT32_MAX.
  const std::int64_t v = numtext::ParseInt64Prefix(std::string_view(text).substr(SkipBlanks(text))).value;
  return static_cast<long>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int64_t ReadHex(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // Only spaces are skipped, and a 0x or 0X prefix is optional: "0x1F" and "1F" both give 31.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
  // No sign: the digits follow at once.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) return 0;
  // Reads the leading hex digits of what remains after the prefix.
  return numtext::ParseInt64Prefix(std::string_view(text).substr(i), 16).value;
}

std::int64_t ReadDecimal64(const std::string& text) {
  // Like ReadLeadingInt, but the 64-bit value is returned without clamping.
  return numtext::ParseInt64Prefix(std::string_view(text).substr(SkipBlanks(text))).value;
}

// ---------------------------------------------------------------- time texts

std::optional<std::int64_t> ParseTriggerTimeText(const std::string& text, double nudge) {
  const std::size_t blank = text.find(' ');
  // A number, one space and a unit are required: "8ns" or " 8 ns" give nothing.
  if (text.empty() || blank == std::string::npos || blank == 0) return std::nullopt;
  double number = 0.0;
  numtext::ParseDoublePrefix(std::string_view(text).substr(0, blank), &number);
  // Only the first character after the blank is used as the prefix; a text ending at the blank
  // gives an empty prefix.
  const std::string prefix = blank + 1 < text.size() ? text.substr(blank + 1, 1) : std::string();
  return numtext::TruncateNearWholeToInt64(SIPrefixFactor(prefix) * (number + nudge) * 1e9);  // "90 ns" is 90
}

std::optional<std::int64_t> TriggerTimeStepDown(std::int64_t v) {
  // Steps down by one unit of the value's leading decimal place: 100 gives b = 10 and so 90; 25
  // gives 20; 10 gives 9; 9 gives 8. Below 9 or above kTimeMax there is no step.
  if (v < 9 || v > CPageTriggerMode::kTimeMax) return std::nullopt;
  std::int64_t b = 1;
  while (v > b * 10) b *= 10;
  return v % b != 0 ? v - v % b : v - b;
}

std::optional<std::int64_t> TriggerTimeStepUp(std::int64_t v) {
  // Steps up to the next multiple of the leading place: 8 gives 9, 10 gives 20, 25 gives 30, 90
  // gives 100. Below 8 or at kTimeMax and above there is no step.
  if (v >= CPageTriggerMode::kTimeMax || v < 8) return std::nullopt;
  std::int64_t b = 1;
  while (b * 10 <= v) b *= 10;
  return v - v % b + b;
}

// ---------------------------------------------------------------- up-down

CTriggerUpDown::CTriggerUpDown(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setFocusPolicy(Qt::NoFocus);  // the edit keeps the focus while stepping
    b->setAutoRepeat(true);
    b->setFixedSize(16, 11);
    layout->addWidget(b);
  }
  // The up arrow emits -1 and the down arrow +1; OnDeltaPos takes a positive delta as a step down.
  connect(up_, &QToolButton::clicked, this, [this] { emit deltaPos(-1); });
  connect(down_, &QToolButton::clicked, this, [this] { emit deltaPos(1); });
}

void CTriggerUpDown::SetBuddy(QWidget* buddy) {
  // Only one buddy is watched at a time, so the filter moves from the old buddy to the new one.
  if (buddy_ != nullptr) buddy_->removeEventFilter(this);
  buddy_ = buddy;
  if (buddy_ != nullptr) buddy_->installEventFilter(this);
}

bool CTriggerUpDown::eventFilter(QObject* watched, QEvent* e) {
  // Only while the arrows are visible: on a page without a time the buddy keeps its Up and Down
  // keys.
  if (watched == buddy_ && e->type() == QEvent::KeyPress && isVisible()) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      emit deltaPos(key == Qt::Key_Up ? -1 : 1);
      // The key is consumed, so the edit does not act on it as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------- page

CPageTriggerMode::CPageTriggerMode(int mode, CTriggerPropSheet* sheet) : mode_(mode), sheet_(sheet) {
  // With a table the caption is text 10032 + mode_; otherwise the built-in caption, and "Default"
  // for a page number outside the sheet's range.
  const CLanguageTable* table = sheet_ != nullptr ? sheet_->Table() : nullptr;
  if (mode_ >= 0 && mode_ < CTriggerPropSheet::kPageCount)
    caption_ =
        table != nullptr ? appui::ToQ(table->GetText(10032 + mode_)) : QString::fromUtf8(kBuiltinCaptions[mode_]);
  else
    caption_ = QStringLiteral("Default");

  // First texts of the labels only; StartMode replaces them from the page's rows.
  static const struct {
    int id;
    const char* text;
  } kLabels[] = {{kRow1Label, "Source"},    {kRow1RightLabel, "Slope"},
                 {kRow2Label, "Condition"}, {kRow2RightLabel, "Pulse Width"},
                 {kRow3Label, "Sync"},      {kRow3RightLabel, "Data Bits"},
                 {kRow4Label, "Data"},      {kRow4RightLabel, "Logic"}};
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(16, 12, 16, 12);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(14);
  // Only ids found in kLabels get a label; each one is recorded in controls_ so that Show and
  // SetLabelText can reach it.
  auto place_label = [&](int id, int row, int col) {
    for (const auto& l : kLabels) {
      if (l.id != id) continue;
      auto* w = new QLabel(QString::fromUtf8(l.text), this);
      appui::SetControlId(w, id);
      controls_[id] = w;
      grid->addWidget(w, row, col);
    }
  };
  auto place = [&](QWidget* w, int id, int row, int col) {
    appui::SetControlId(w, id);
    controls_[id] = w;
    w->setMinimumWidth(120);
    grid->addWidget(w, row, col);
  };
  auto list = [this] { return new QComboBox(this); };

  place_label(kRow1Label, 0, 0);
  place(list(), kRow1List, 0, 1);
  place_label(kRow1RightLabel, 0, 2);
  place(list(), kRow1RightList, 0, 3);
  place_label(kRow2Label, 1, 0);
  place(list(), kRow2List, 1, 1);
  place_label(kRow2RightLabel, 1, 2);
  {
    // The time edit and its arrows share one cell, which is not in controls_; Show toggles it
    // through the edit's parent.
    auto* cell = new QWidget(this);
    auto* h = new QHBoxLayout(cell);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    time_edit_ = new CMyEdit(cell);
    appui::SetControlId(time_edit_, kTimeEdit);
    controls_[kTimeEdit] = time_edit_;
    up_down_ = new CTriggerUpDown(cell);
    appui::SetControlId(up_down_, kTimeUpDown);
    controls_[kTimeUpDown] = up_down_;
    h->addWidget(time_edit_, 1);
    h->addWidget(up_down_, 0, Qt::AlignRight);
    cell->setMinimumWidth(120);
    grid->addWidget(cell, 1, 3);
    auto* baud = new QComboBox(this);
    baud->setEditable(true);
    // The baud combo goes into the same grid cell as the time cell; which one appears is left to
    // Show.
    place(baud, kBaudCombo, 1, 3);
  }
  place_label(kRow3Label, 2, 0);
  place(list(), kRow3List, 2, 1);
  place_label(kRow3RightLabel, 2, 2);
  place(list(), kRow3RightList, 2, 3);
  // The row-3 hex entry shares its cell with the row-3 right list, and row 4's hex entry shares a
  // cell with kRow4List.
  place(new QLineEdit(this), kRow3RightHex, 2, 3);
  place_label(kRow4Label, 3, 0);
  place(new QLineEdit(this), kRow4Hex, 3, 1);
  place(list(), kRow4List, 3, 1);
  place_label(kRow4RightLabel, 3, 2);
  place(list(), kRow4RightList, 3, 3);
  grid->setRowStretch(4, 1);

  for (int id : kListIds) {
    if (id == kRow4List) continue;  // never shown, no handler
    // activated fires only on a user's choice, so the selections that Fill and ShowDataIndex set
    // post nothing.
    connect(Combo(id), &QComboBox::activated, this, [this, id] { OnSelChange(id); });
  }
  // Leaving the time edit applies what was typed in it.
  connect(time_edit_, &CMyEdit::focusLost, this, [this] { ApplyTimeEdit(); });
  // Typed rates are never added as items, so the presets stay as StartMode filled them.
  Combo(kBaudCombo)->setInsertPolicy(QComboBox::NoInsert);
  // A typed rate is sent as typed: no completion from the presets (30 is
  // not 300).
  Combo(kBaudCombo)->setCompleter(nullptr);
  connect(Combo(kBaudCombo), &QComboBox::activated, this, [this] { OnSelChange(kBaudCombo); });
  // These three entries send Enter and focus loss to OnEntry through the page's eventFilter.
  for (int id : {kBaudCombo, kRow4Hex, kRow3RightHex}) Control(id)->installEventFilter(this);
  connect(up_down_, &CTriggerUpDown::deltaPos, this, [this](int delta) { OnDeltaPos(delta); });
}

IScopeModel* CPageTriggerMode::Model() const { return sheet_ != nullptr ? sheet_->Model() : nullptr; }

QWidget* CPageTriggerMode::Control(int id) const {
  const auto it = controls_.find(id);
  // Unknown ids give null; Combo and Label also give null when the control is of another type.
  return it == controls_.end() ? nullptr : it->second;
}
QComboBox* CPageTriggerMode::Combo(int id) const { return qobject_cast<QComboBox*>(Control(id)); }
QLabel* CPageTriggerMode::Label(int id) const { return qobject_cast<QLabel*>(Control(id)); }
QLineEdit* CPageTriggerMode::HexEdit(int id) const {
  // Only the two hex ids are answered, so SetHexShape, SetHexText and HexValue do nothing for any
  // other id.
  return id == kRow4Hex || id == kRow3RightHex ? qobject_cast<QLineEdit*>(Control(id)) : nullptr;
}

QString CPageTriggerMode::Lang(int key, const char* builtin) const {
  const CLanguageTable* table = sheet_ != nullptr ? sheet_->Table() : nullptr;
  return table != nullptr ? appui::ToQ(table->GetText(key)) : QString::fromUtf8(builtin);
}

void CPageTriggerMode::SetLabel(int id, int key, const char* builtin) { SetLabelText(id, Lang(key, builtin)); }

void CPageTriggerMode::SetLabelText(int id, const QString& text) {
  if (QLabel* l = Label(id)) l->setText(text);
}

void CPageTriggerMode::Show(const std::vector<int>& ids) {
  // Every control is hidden first, so only the listed ids end up visible.
  for (auto& [id, w] : controls_) w->setVisible(false);
  // The time cell is not in controls_, so it is hidden and shown on its own, along with kTimeEdit.
  time_edit_->parentWidget()->setVisible(false);
  for (int id : ids) {
    if (QWidget* w = Control(id)) w->setVisible(true);
    if (id == kTimeEdit) time_edit_->parentWidget()->setVisible(true);
  }
}

void CPageTriggerMode::Fill(int id, const std::vector<QString>& texts, std::int64_t selected) {
  QComboBox* c = Combo(id);
  if (c == nullptr) return;
  c->clear();
  for (const QString& t : texts) c->addItem(t);
  // A selection outside the items, such as the -1 that Value gives without a model, leaves nothing
  // selected.
  c->setCurrentIndex(selected >= 0 && selected < c->count() ? static_cast<int>(selected) : -1);
}

void CPageTriggerMode::FillChannels(int id, std::int64_t selected) {
  IScopeModel* m = Model();
  std::vector<QString> names;
  // Without a model the list is emptied and stays empty.
  for (int ch = 0; m != nullptr && ch < m->AnalogChannelCount(); ++ch) names.push_back(appui::ToQ(m->ChannelName(ch)));
  Fill(id, names, selected);
}

// A later Bind for the same id replaces the earlier one.
void CPageTriggerMode::Bind(int id, ScopeMessageId msg, TriggerField field) { bindings_[id] = Binding{msg, field}; }

void CPageTriggerMode::Post(ScopeMessageId id, std::uint64_t w, std::int64_t l) const {
  if (Model() == nullptr) return;
  PostToCommThread(id, w, l);
}

void CPageTriggerMode::PostTime(std::int64_t ns) const {
  const auto msg = TimeMessage(mode_);
  if (!msg || Model() == nullptr) return;
  // The time goes in the payload, in nanoseconds, with 0 as the first argument.
  PostToCommThread(*msg, 0, plat::MakePayload<std::int64_t>(ns));
}

bool CPageTriggerMode::IsTimeMode() const { return TimeMessage(mode_).has_value(); }

void CPageTriggerMode::Start() {
  // Runs once per page; later activations only check the trigger mode.
  if (started_) return;
  started_ = true;
  if (sheet_ != nullptr && sheet_->Table() != nullptr) {
    appui::QtDialogAdapter adapter(this);
    sheet_->Table()->TranslateDialog(adapter);
  }
  // The three upper lists start empty until StartMode fills them.
  for (int id : {kRow1List, kRow1RightList, kRow2List}) Combo(id)->clear();
  up_down_->SetBuddy(time_edit_);
  time_edit_->SetText("");
  // The byte-wide hexadecimal entries: "0x" and two hex digits, '0' filled.
  SetHexShape(kRow4Hex, false, "0x00");
  SetHexShape(kRow3RightHex, false, "0x00");
  StartMode();
}

// Every control's shape and text is set before the model check, so a page without a model still
// shows its layout, only without values.
void CPageTriggerMode::StartMode() {
  const PageRows& rows = RowsOf(mode_);
  auto text = [this](const Text& t) { return t.key != 0 ? Lang(t.key, t.builtin) : QString::fromUtf8(t.builtin); };
  Show(rows.shown);
  for (const auto& [id, label] : rows.labels) SetLabelText(id, text(label));
  // Keep leaves the edit's format as it was, which is the case for Overtime, Interval and Under
  // Amp.
  if (rows.time != TimeSetup::Keep) {
    const bool seconds = rows.time == TimeSetup::Seconds;
    time_edit_->decimal = seconds ? 1 : 0;
    time_edit_->unit = seconds ? MyEditRules::kSeconds : MyEditRules::kNone;
    time_edit_->SetFormat(MyEditRules::kDigits, "");
    time_edit_->SetText(seconds ? "8 ns" : "1");
  }
  for (const HexRow& h : rows.hex)
    if (h.start != nullptr) SetHexShape(h.id, h.wide, h.start);
  if (Model() == nullptr) return;

  for (const ListRow& l : rows.lists) {
    // Starts from the field's own value and replaces it for the indexed cases; EdgeSource maps the
    // external input 4 to -1, so nothing is selected.
    std::int64_t selected = Value(l.field);
    switch (l.selected) {
      case Selected::Value:
        break;
      case Selected::EdgeSource:
        if (selected == 4) selected = -1;  // the external input is not offered
        break;
      case Selected::DataIndexed:
        selected = Value(l.field, data_index_);
        break;
      case Selected::DataIndex:
        selected = data_index_;
        break;
      case Selected::PatternSlot:
        selected = pattern_slot_;
        break;
    }
    if (l.channels) {
      FillChannels(l.id, selected);
    } else {
      std::vector<QString> texts;
      for (const Text& t : l.texts) texts.push_back(text(t));
      Fill(l.id, texts, selected);
    }
    // Only posting lists whose mode has a request for the field get a binding; OnSelChange uses
    // bindings for the lists it has no branch for.
    if (l.posts)
      if (const auto msg = RequestOf(mode_, l.field)) Bind(l.id, *msg, l.field);
  }
  if (rows.bauds != nullptr) {
    QComboBox* c = Combo(kBaudCombo);
    c->clear();
    for (const std::int64_t b : *rows.bauds)
      c->addItem(appui::ToQ(numtext::Printf("%lld", static_cast<long long>(b))), QVariant::fromValue<qlonglong>(b));
    // No preset is selected; the edit shows the model's rate, and baud_shown_ keeps that text so
    // later typing can be told apart from it.
    c->setCurrentIndex(-1);
    baud_shown_ = appui::ToQ(numtext::Printf("%lld", static_cast<long long>(Value(F::BaudRate))));
    c->setEditText(baud_shown_);
  }
  for (const HexRow& h : rows.hex) SetHexText(h.id, Value(h.field, h.indexed ? data_index_ : 0), h.wide);
  // Time modes show the model's time; Video shows its line number in the same edit.
  if (IsTimeMode())
    time_edit_->SetText(FormatTimeNs(Value(F::Time)));
  else if (rows.time == TimeSetup::Line)
    time_edit_->SetText(numtext::Printf("%ld", static_cast<long>(Value(F::LineNumber))));
}

std::int64_t CPageTriggerMode::Value(TriggerField f, int index) const {
  IScopeModel* m = Model();
  // -1 without a model; Fill turns that into no selection.
  return m != nullptr ? m->TriggerValue(mode_, f, index) : -1;
}

void CPageTriggerMode::PostValueOf(TriggerField field, std::int64_t value) const {
  const auto id = RequestOf(mode_, field);
  if (Model() == nullptr || !id) return;
  // The value travels in the payload with 0 as the first argument. PostOf instead passes its two
  // arguments as given, and each mode's request decides which form it takes.
  PostToCommThread(*id, 0, plat::MakePayload<std::int64_t>(value));
}

void CPageTriggerMode::PostOf(TriggerField field, std::uint64_t w, std::int64_t l) const {
  if (const auto id = RequestOf(mode_, field)) Post(*id, w, l);
}

void CPageTriggerMode::SetHexShape(int id, bool wide, const char* start) {
  QLineEdit* hex = HexEdit(id);
  if (hex == nullptr) return;
  // "0x" is fixed, then two or eight hexadecimal digits. Digits not typed
  // are left out of the text rather than filled with '0' (a fill digit would
  // read back as typed: "0x5" would become 0x50).
  hex->setInputMask(wide ? QStringLiteral("\\0\\xhhhhhhhh") : QStringLiteral("\\0\\xhh"));
  hex->setText(QString::fromUtf8(start));
}

void CPageTriggerMode::SetHexText(int id, std::int64_t value, bool wide) {
  QLineEdit* hex = HexEdit(id);
  if (hex == nullptr) return;
  // Always every digit: the edit reads back exactly what it shows.
  const unsigned v = static_cast<unsigned>(static_cast<std::uint64_t>(value) & (wide ? 0xFFFFFFFFu : 0xFFu));
  hex->setText(appui::ToQ(numtext::Printf(wide ? "0x%.8X" : "0x%.2X", v)));
}

std::int64_t CPageTriggerMode::HexValue(int id) const {
  QLineEdit* hex = HexEdit(id);
  // 0 for an id that is not a hex entry.
  return hex != nullptr ? ReadHex(appui::FromQ(hex->text())) : 0;
}

void CPageTriggerMode::ShowDataIndex() {
  // The IIC data byte sits in row 3, the LIN and CAN byte in row 4; the mask list follows the same
  // index.
  const int data_edit = mode_ == CTrigger::kIIC ? kRow3RightHex : kRow4Hex;
  SetHexText(data_edit, Value(F::Data, data_index_), false);
  if (QComboBox* mask = Combo(kRow2List)) {
    const std::int64_t flag = Value(F::DataMask, data_index_);
    mask->setCurrentIndex(flag >= 0 && flag < mask->count() ? static_cast<int>(flag) : -1);
  }
}

void CPageTriggerMode::OnBaudChosen() {
  QComboBox* c = Combo(kBaudCombo);
  const int sel = c->currentIndex();
  // No entry is selected when the text was typed rather than picked.
  if (sel < 0) return;
  const std::int64_t baud = c->itemData(sel).toLongLong();
  // A preset typed whole is matched to its entry when the edit is left; it
  // went out as typed already.
  const bool shown_already = c->itemText(sel) == baud_shown_;
  baud_shown_ = c->itemText(sel);
  // Clears the edit's modified flag, so the focus loss that follows does not post the rate again
  // through OnEntry.
  if (c->lineEdit() != nullptr) c->lineEdit()->setModified(false);
  // Nothing goes out when the model already has the rate or OnEntry already sent it.
  if (shown_already || baud == Value(F::BaudRate)) return;
  PostValueOf(F::BaudRate, baud);
}

void CPageTriggerMode::OnUARTDataBits(int code) {
  // Nothing when no code is chosen or the width is unchanged.
  if (code < 0 || code == Value(F::DataBits)) return;
  const std::int64_t bound = UARTDataBound(code);
  // Example: data 0xFF and code 0 give bound 31, so the entry shows 0x1F and Data 31 is posted
  // before the new width.
  if (bound < Value(F::Data)) {
    SetHexText(kRow4Hex, bound, false);
    PostOf(F::Data, static_cast<std::uint64_t>(bound), 0);
  }
  PostOf(F::DataBits, static_cast<std::uint64_t>(code), 0);
}

void CPageTriggerMode::OnEntry(int id) {
  // Entries are ignored before Start, so a focus loss while the page is being built posts nothing.
  if (Model() == nullptr || !started_) return;
  const auto index = static_cast<std::uint64_t>(data_index_);
  if (id == kBaudCombo) {
    QComboBox* c = Combo(kBaudCombo);
    const std::string text = appui::FromQ(c->currentText().trimmed());
    if (mode_ == CTrigger::kIIC) {
      std::int64_t i = text.empty() ? 0 : ReadDecimal64(text);
      // The typed index is clamped to 0..3: "7" selects byte 3 and "-2" selects byte 0.
      data_index_ = static_cast<int>(i < 0 ? 0 : i > 3 ? 3 : i);
      c->setEditText(appui::ToQ(numtext::Printf("%ld", static_cast<long>(data_index_))));
      ShowDataIndex();
      return;
    }
    // The other modes have no baud entry; for them the combo's text is ignored.
    if (mode_ != CTrigger::kUART && mode_ != CTrigger::kLIN && mode_ != CTrigger::kCAN) return;
    // Only a rate the user typed since the page last showed one goes out,
    // once: a visit or a second Enter sends nothing.
    const bool typed = (c->lineEdit() != nullptr && c->lineEdit()->isModified()) || c->currentText() != baud_shown_;
    if (!typed) return;
    if (c->lineEdit() != nullptr) c->lineEdit()->setModified(false);
    baud_shown_ = c->currentText();
    const std::int64_t stored = Value(F::BaudRate);
    // An empty text is not posted; the model's rate is shown again instead.
    if (text.empty()) {
      baud_shown_ = appui::ToQ(numtext::Printf("%lld", static_cast<long long>(stored)));
      c->setEditText(baud_shown_);
      return;
    }
    const std::int64_t baud = ReadDecimal64(text);
    // A rate equal to the model's is not posted.
    if (baud == stored) return;
    PostValueOf(F::BaudRate, baud);
    return;
  }
  if (id != kRow4Hex && id != kRow3RightHex) return;
  std::int64_t value = HexValue(id);
  // Each mode maps its two entries to its own fields. The indexed bytes post the index as the
  // first argument and the value as the second.
  switch (mode_) {
    case CTrigger::kUART:
      if (id != kRow4Hex) return;
      // A typed byte above the current width is capped: with code 0 the bound is 31, so 0x40
      // becomes 0x1F on screen and is posted as 31.
      if (value > UARTDataBound(Value(F::DataBits))) {
        value = UARTDataBound(Value(F::DataBits));
        SetHexText(kRow4Hex, value, false);
      }
      if (value != Value(F::Data)) PostOf(F::Data, static_cast<std::uint64_t>(value), 0);
      break;
    case CTrigger::kLIN:
      if (id == kRow3RightHex) {
        if (value != Value(F::Identifier)) PostOf(F::Identifier, static_cast<std::uint64_t>(value), 0);
      } else if (value != Value(F::Data, data_index_)) {
        PostOf(F::Data, index, value);
      }
      break;
    case CTrigger::kCAN:
      if (id == kRow3RightHex) {
        if (value != Value(F::Identifier)) PostValueOf(F::Identifier, value);
      } else if (value != Value(F::Data, data_index_)) {
        PostOf(F::Data, index, value);
      }
      break;
    case CTrigger::kSPI:
      if (id == kRow3RightHex) {
        if (value != Value(F::DataMask)) PostValueOf(F::DataMask, value);
      } else if (value != Value(F::Data)) {
        PostValueOf(F::Data, value);
      }
      break;
    case CTrigger::kIIC:
      if (id == kRow3RightHex) {
        if (value != Value(F::Data, data_index_)) PostOf(F::Data, index, value);
      } else if (value != Value(F::Address)) {
        PostOf(F::Address, static_cast<std::uint64_t>(value), 0);
      }
      break;
    default:
      break;
  }
}

bool CPageTriggerMode::eventFilter(QObject* watched, QEvent* e) {
  // Finds which of the three filtered entries was hit; 0 means none of them.
  int id = 0;
  for (int candidate : {kBaudCombo, kRow4Hex, kRow3RightHex})
    if (watched == Control(candidate)) id = candidate;
  if (id != 0) {
    if (e->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(e)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        OnEntry(id);
        return true;  // the page takes the Enter
      }
    } else if (e->type() == QEvent::FocusOut) {
      // Focus loss applies the entry too, but the event still goes on to the control.
      OnEntry(id);
    }
  }
  return QWidget::eventFilter(watched, e);
}

void CPageTriggerMode::OnSetActive() {
  Start();
  IScopeModel* m = Model();
  // Activating a page also switches the model's trigger mode to it, unless the model is in that
  // mode already.
  if (m != nullptr && mode_ != m->TriggerMode())
    Post(ScopeMessageId::SetTrigMode, static_cast<std::uint64_t>(mode_), 0);
}

void CPageTriggerMode::OnSelChange(int id) {
  IScopeModel* m = Model();
  QComboBox* c = Combo(id);
  if (m == nullptr || c == nullptr) return;
  // sel is -1 when nothing is selected; the branches below treat that case one by one.
  const int sel = c->currentIndex();
  if (mode_ == CTrigger::kPattern && id == kRow1List) {
    // Another slot to edit: its pattern starts as "X"; nothing is posted.
    pattern_slot_ = sel;
    if (QComboBox* pattern = Combo(kRow1RightList)) {
      // Index 2 is the "X" item of the pattern list.
      pattern->setCurrentIndex(2);
      pattern->update();
    }
    return;
  }
  if (mode_ == CTrigger::kPattern && id == kRow1RightList) {
    // Always posted; the model keeps codes for its four channels only and
    // refuses any other slot.
    PostOf(F::Code, static_cast<std::uint64_t>(pattern_slot_), sel);
    return;
  }
  // From UART on, the serial modes have their own branches before the binding lookup.
  if (mode_ >= CTrigger::kUART) {
    const bool indexed = mode_ == CTrigger::kLIN || mode_ == CTrigger::kCAN || mode_ == CTrigger::kIIC;
    if (id == kBaudCombo && mode_ == CTrigger::kIIC) {
      if (sel < 0) return;
      data_index_ = sel;
      // The edit shows the chosen index as a number, as OnEntry does for a typed one.
      Combo(kBaudCombo)->setEditText(appui::ToQ(numtext::Printf("%ld", static_cast<long>(sel))));
      ShowDataIndex();
      return;
    }
    if (id == kBaudCombo) return OnBaudChosen();
    if (id == kRow3List && (mode_ == CTrigger::kLIN || mode_ == CTrigger::kCAN)) {
      // Another data byte to edit; nothing is posted.
      if (sel < 0) return;
      data_index_ = sel;
      ShowDataIndex();
      return;
    }
    if (id == kRow2List && indexed) {
      // Nothing goes out when the flag for this byte is unchanged.
      if (sel < 0 || sel == Value(F::DataMask, data_index_)) return;
      PostOf(F::DataMask, static_cast<std::uint64_t>(data_index_), sel);
      return;
    }
    if (id == kRow3RightList && mode_ == CTrigger::kUART) return OnUARTDataBits(sel);
  }
  // Lists with no branch above post through their binding; lists without one post nothing.
  const auto it = bindings_.find(id);
  if (it == bindings_.end() || sel < 0) return;
  // The model already holds this choice, so nothing is posted.
  if (m->TriggerValue(mode_, it->second.field) == sel) return;
  Post(it->second.msg, static_cast<std::uint64_t>(sel), 0);
  // After the post, the sheet hears of a new edge source.
  if (mode_ == CTrigger::kEdge && id == kRow1List && sheet_ != nullptr) sheet_->EdgeSourceChosen(sel);
}

std::int64_t CPageTriggerMode::VideoTopLine() const {
  IScopeModel* m = Model();
  const std::int64_t standard = m != nullptr ? m->TriggerValue(CTrigger::kVideo, F::Standard) : -1;
  return standard != 0 ? 626 : 525;  // PAL/SECAM (or no Video mode), NTSC
}

void CPageTriggerMode::ApplyTimeEdit() {
  IScopeModel* m = Model();
  if (m == nullptr) return;
  if (IsTimeMode()) {
    // What the user typed, as typed; a visit posts nothing.
    ApplyTypedEntry<std::int64_t>(
        *time_edit_, m->TriggerValue(mode_, F::Time),
        [this](double seconds) -> std::optional<std::int64_t> {
          // Seconds become nanoseconds and are clamped to kTimeMin..kTimeMax. The edit is
          // rewritten with the bound's text, so it shows the value that is posted.
          std::int64_t ns = numtext::TruncateNearWholeToInt64(seconds * 1e9);  // "90 ns" is 90
          if (ns < kTimeMin) {
            ns = kTimeMin;
            time_edit_->SetText("8 ns");
          } else if (ns > kTimeMax) {
            ns = kTimeMax;
            time_edit_->SetText("10 s");
          }
          return ns;
        },
        [this](std::int64_t ns) { PostTime(ns); });
  } else if (mode_ == CTrigger::kVideo) {
    // Nothing was typed since the last apply, so there is nothing to post.
    const std::optional<std::string> typed = time_edit_->TakeTyped();
    if (!typed) return;
    long line = ReadLeadingInt(*typed);
    const long top = static_cast<long>(VideoTopLine());
    // The line is clamped to 1..top: "700" under NTSC becomes 525, and "0" becomes 1.
    if (line < 1) line = 1;
    if (line > top) line = top;
    time_edit_->SetText(numtext::Printf("%ld", line));
    // Posted only when it differs from the model's line.
    if (line != m->TriggerValue(CTrigger::kVideo, F::LineNumber))
      PostOf(F::LineNumber, static_cast<std::uint64_t>(line), 0);
  } else {
    return;
  }
  plat::DebugTrace("EditTime End\n");
}

std::optional<std::int64_t> CPageTriggerMode::StepTimeDown() {
  // The text is normalised first, so ParseTriggerTimeText finds its number, blank and prefix.
  time_edit_->Normalise();
  const auto v = ParseTriggerTimeText(appui::FromQ(time_edit_->text()));
  if (!v) return std::nullopt;
  return TriggerTimeStepDown(*v);
}

std::optional<std::int64_t> CPageTriggerMode::StepTimeUp() {
  time_edit_->Normalise();
  // Adds 1e-10 to the number before scaling; the step down uses no nudge.
  const auto v = ParseTriggerTimeText(appui::FromQ(time_edit_->text()), 1e-10);
  if (!v) return std::nullopt;
  return TriggerTimeStepUp(*v);
}

void CPageTriggerMode::OnDeltaPos(int delta) {
  if (Model() == nullptr || delta == 0) return;
  if (IsTimeMode()) {
    // Positive deltas step down and negative ones up, matching the arrows' signals.
    const auto next = delta > 0 ? StepTimeDown() : StepTimeUp();
    if (!next) return;
    time_edit_->SetText(FormatTimeNs(*next));
    PostTime(*next);
  } else if (mode_ == CTrigger::kVideo) {
    const long top = static_cast<long>(VideoTopLine());
    long line = ReadLeadingInt(appui::FromQ(time_edit_->text()));
    // A line typed beyond the standard's range steps from its end.
    if (line < 0) line = 0;
    if (line > top) line = top;
    // The line wraps: a step down from 1 gives top, a step up from top gives 1, and a typed 0
    // steps down to top.
    if (delta > 0)
      line = line > 1 ? line - 1 : top;
    else
      line = line < top ? line + 1 : 1;
    time_edit_->SetText(numtext::Printf("%ld", line));
    // Each step is posted, without comparing with the model.
    PostOf(F::LineNumber, static_cast<std::uint64_t>(line), 0);
  }
}

void CPageTriggerMode::keyPressEvent(QKeyEvent* e) {
  if (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) {
    QWidget::keyPressEvent(e);
    return;
  }
  // The page takes every Enter: it never reaches the sheet's default button.
  e->accept();
  QWidget* focus = QApplication::focusWidget();
  if (focus == time_edit_) ApplyTimeEdit();  // the edit has normalised its text already
}

// ---------------------------------------------------------------- sheet

CTriggerPropSheet::CTriggerPropSheet(IScopeModel* model, const CLanguageTable* table, QWidget* parent)
    : QDialog(parent), model_(model), table_(table) {
  // Texts 10046 and 10047 are used with a table, the built-in title and button text without one.
  setWindowTitle(table_ != nullptr ? appui::ToQ(table_->GetText(10046)) : QStringLiteral("Trigger Setup"));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);
  // Page i edits mode i; its caption is the tab's text.
  for (int i = 0; i < kPageCount; ++i) {
    auto* page = new CPageTriggerMode(i, this);
    pages_.push_back(page);
    tabs_->addTab(page, page->Caption());
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // OK is hidden, there is no Apply: Close (Cancel) is the one button.
  close_ = new QPushButton(table_ != nullptr ? appui::ToQ(table_->GetText(10047)) : QStringLiteral("Close"), this);
  close_->setDefault(true);
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  // Close rejects the dialog; changes have already been posted as they were made.
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);

  if (model_ != nullptr) {
    const int current = model_->TriggerMode();
    // Opens on the model's current mode. No page is activated yet, because the tab signal is
    // connected after this and showEvent activates the first page.
    if (current >= 0 && current < kPageCount) tabs_->setCurrentIndex(current);
  }
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
    // Tab changes before the first show do not start pages.
    if (shown_) Activate(index);
  });
}

CTriggerPropSheet::~CTriggerPropSheet() {
  // The sheet may be destroyed while shown, so the application-wide filter is removed here as well
  // as in hideEvent.
  qApp->removeEventFilter(this);
  // Hiding the pages moves the focus out of their edits; the sheet's model
  // and links are no longer there to act on.
  for (CPageTriggerMode* page : pages_) page->Detach();
}

CPageTriggerMode* CTriggerPropSheet::Page(int index) const {
  // Null outside 0..PageCount() - 1; SetActivePage and Activate rely on this.
  return index >= 0 && index < PageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int CTriggerPropSheet::ActiveIndex() const { return tabs_->currentIndex(); }
CPageTriggerMode* CTriggerPropSheet::ActivePage() const { return Page(ActiveIndex()); }

void CTriggerPropSheet::SetActivePage(int index) {
  if (Page(index) != nullptr) tabs_->setCurrentIndex(index);
}

void CTriggerPropSheet::hideEvent(QHideEvent* e) {
  // The key filter lives only while the sheet is shown.
  qApp->removeEventFilter(this);
  QDialog::hideEvent(e);
}

void CTriggerPropSheet::Activate(int index) {
  if (CPageTriggerMode* page = Page(index)) page->OnSetActive();
}

bool CTriggerPropSheet::StepPageByKey(const QKeyEvent* e) {
  // Only Ctrl without Alt steps. Ctrl+Tab steps forward; Ctrl+Shift+Tab or Backtab step back.
  if (!(e->modifiers() & Qt::ControlModifier) || (e->modifiers() & Qt::AltModifier)) return false;
  int step = 0;
  if (e->key() == Qt::Key_Backtab)
    step = -1;
  else if (e->key() == Qt::Key_Tab)
    step = (e->modifiers() & Qt::ShiftModifier) ? -1 : 1;
  const int count = tabs_->count();
  if (step == 0 || count < 1) return false;
  // The step wraps in both directions: with 14 tabs, a step of -1 from 0 gives ((-1 % 14) + 14) %
  // 14 = 13.
  const int index = ((tabs_->currentIndex() + step) % count + count) % count;
  tabs_->setCurrentIndex(index);
  // The focus goes to the tab row, as a click on a tab leaves it: no
  // entry of the new page is visited (leaving one applies it).
  tabs_->tabBar()->setFocus(Qt::TabFocusReason);
  return true;
}

bool CTriggerPropSheet::eventFilter(QObject* watched, QEvent* e) {
  // The sheet sees the page keys before the focused control does: a list
  // takes Ctrl+Tab as a search for a tab character, and the tab widget
  // steps only while the focus is on its tab row, so after the first step
  // the keys reached no one.
  if (e->type() == QEvent::KeyPress && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this &&
      StepPageByKey(static_cast<QKeyEvent*>(e))) {
    e->accept();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void CTriggerPropSheet::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Removing before installing keeps at most one installation, however often the sheet shows.
  qApp->removeEventFilter(this);  // once, however often it shows
  qApp->installEventFilter(this);
  if (shown_) return;
  shown_ = true;
  // Only the first show activates the current page; tab changes activate pages from then on.
  Activate(ActiveIndex());
}

}  // namespace scope::ui
