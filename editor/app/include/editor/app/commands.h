// Command identifiers of the waveform editor. Every menu item, toolbar
// button and toolbar control keeps its numeric identifier: the language
// table keys tooltips and labels by it.
#pragma once

namespace quennet::app::cmd {

// Shapes, by wave type 0..6 (sine, square, triangle, ramp up, ramp down,
// exponential rise, exponential fall).
inline constexpr int kSquare = 32771, kSine = 32772, kTriangle = 32773, kRampUp = 32774, kRampDown = 32775;
inline constexpr int kExpRise = 32776, kExpFall = 32790;
inline constexpr int kShapeOfType[7] = {kSine, kSquare, kTriangle, kRampUp, kRampDown, kExpRise, kExpFall};
// The toolbar's values.
inline constexpr int kCyclesLabel = 32777, kCycles = 32778, kMinimumLabel = 32779, kMinimum = 32780;
inline constexpr int kMaximumLabel = 32781, kMaximum = 32782, kDutyLabel = 32783, kDuty = 32784;
inline constexpr int kSamples = 32802, kDefaultSetup = 32801;
// Drawing and zoom.
inline constexpr int kFreehand = 32785, kLines = 32786, kZoomFull = 32787, kZoomIn = 32788, kZoomOut = 32789;
// Files and the download.
inline constexpr int kImportCsv = 32791, kExportCsv = 32792, kImportArb = 32796, kExportArb = 32795;
inline constexpr int kDownload = 32793;
// Class-library commands of the File and About menus.
inline constexpr int kPrint = 57607, kPrintPreview = 57609, kPrintSetup = 57606, kExit = 57665;
inline constexpr int kAbout = 57664, kHelpContents = 32800;
inline constexpr int kLanguageDefault = 32799, kLanguageFirst = 9001, kLanguageLast = 9101;
inline constexpr int kCustomize = 126;

}  // namespace quennet::app::cmd
