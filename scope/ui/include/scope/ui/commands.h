// Command identifiers of the scope application; the registry that binds
// them to handlers and rules is the shared one (common/appui/commands.h).
#pragma once

#include <common/appui/commands.h>
#include <common/appui/language_menu.h>
#include <common/appui/looks.h>

namespace scope::ui {

namespace cmd {
// Channels.
inline constexpr int kCh1Menu = 32771;  // .. 32774
// Each channel's on and off ids are consecutive, with on first; channel 1 gets 32795 and 32796,
// channel 4 gets 32801 and 32802.
inline constexpr int kCh1On = 32795, kCh1Off = 32796, kCh2On = 32797, kCh2Off = 32798;
inline constexpr int kCh3On = 32799, kCh3Off = 32800, kCh4On = 32801, kCh4Off = 32802;
inline constexpr int kCh1Setup = 32803, kCh2Setup = 32804, kCh3Setup = 32805, kCh4Setup = 32807;
// The four-entry tables are indexed by channel 0-3, so kVoltDiv[2] is the third channel's
// volts/div id; ids within a table need not be consecutive.
inline constexpr int kVoltDiv[4] = {32777, 32779, 32780, 32781};
inline constexpr int kCoupling[4] = {32789, 32792, 32793, 32794};
inline constexpr int kProbe[4] = {32782, 32783, 32784, 32785};
// These tables hold the same ids as the named per-channel constants above, so kChannelOn[1] equals
// kCh2On.
inline constexpr int kChannelMenu[4] = {32771, 32772, 32773, 32774};
inline constexpr int kChannelOn[4] = {32795, 32797, 32799, 32801};
inline constexpr int kChannelOff[4] = {32796, 32798, 32800, 32802};
inline constexpr int kChannelSetup[4] = {32803, 32804, 32805, 32807};
inline constexpr int kMath = 32861, kMathOperator = 32862, kVerticalSpare = 32872;
// Trigger toolbar.
inline constexpr int kRunStateLabel = 32815, kRun = 32816, kStop = 32817, kAutoScale = 32860;
inline constexpr int kTimeLabel = 32786, kTimebase = 32787;
inline constexpr int kTrigger = 32808, kTriggerSweep = 32809, kSingle = 32863, kTriggerSetup = 32814;
// The rise, fall and either slopes take three consecutive ids.
inline constexpr int kEdgeSource = 32810, kRise = 32811, kFall = 32812, kEither = 32813;
inline constexpr int kCursors = 32790, kCursorSource = 32791, kMeasure = 32864;
inline constexpr int kVector = 32826, kDot = 32827, kDDS = 32870, kLA = 32874;
// Menus.
inline constexpr int kConnect = 32871, kExportData = 32825, kExit = 57665;
inline constexpr int kFullScreen = 32819, kSaveImageNormal = 32821, kSaveImageInverse = 32822;
inline constexpr int kCopyImageNormal = 32823, kCopyImageInverse = 32824;
inline constexpr int kTimeModeYT = 32834, kTimeModeXY = 32835;
// Numbered families name only their first id, and the trailing comment gives the last, so entry n
// is the first id plus n: kAcquireMode0 + 2 is 32831.
inline constexpr int kAcquireMode0 = 32829;   // .. 32832
inline constexpr int kXSource0 = 32839;       // .. 32842
inline constexpr int kYSource0 = 32844;       // .. 32847
// This family spans six ids, 32849 through 32854, one more than the source families.
inline constexpr int kAverageCount0 = 32849;  // .. 32854
inline constexpr int kMemoryDepth = 32875;
inline constexpr int kHelpContents = 32865, kAbout = 57664;
inline constexpr int kSave = 57603, kPrint = 57607;
inline constexpr int kPrintSetup = 57606, kPrintDirect = 57608, kPrintPreview = 57609;
inline constexpr int kLanguageDefault = 32867;
}  // namespace cmd

}  // namespace scope::ui
