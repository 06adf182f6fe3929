// The waveform editor's model: one arbitrary waveform of up to 8192 samples,
// the parameters of the seven standard shapes, and the editing, zoom and
// download state.
//
// This class shares only its name with the scope's model root; it lives in
// its own namespace.
//
// Rules: the waveform editor's model (`quennet::CProduct`): generators, CSV
// and ARB files, the download, editing, zoom and drawing.
// It links none of the three libraries (ctest
// `QuennetCoreNeedsNoFunctionLibrary`, also in the sanitizer trees).
// What holds:
//   - The model reaches the view and frame only through its `std::function`
//     hooks (`onShowHorizontalScrollBar`, `onSetHorizontalScroll`,
//     `onRedrawNow`, `onStatusText`, `onSampleCountChanged`).
//   - The frame's and view's commands are model methods: `ToggleDrawMode`,
//     `SetZoomMode`, `ZoomToFull`, `ScrollTo`, `ChooseShape` (generates only
//     when the type changes), `ResetDefaults` (Default Setup, one reset).
//   - The toolbar's rules and the validation of stored values are
//     `editor/core/edit_rules.h`: spin edits correct, never refuse; the band
//     is restored as one range; a stored "Samples" other than 8192 becomes
//     8192; a stored type -1 keeps the construction's samples.
//   - `DownloadJob` runs discovery, open and the two writes on a thread of its
//     own, with blocks made on the caller's thread.
//   - The curve is drawn anti-aliased on a grid-sized black picture, laid on
//     with black transparent.
//   - On a plain 32-bit screen target the product keeps that picture between
//     repaints (`editor/core/curve_picture.h`: only the rows the curve may
//     touch are cleared and laid on, a local change re-strokes only the
//     columns it reaches). It also keeps the screen's background and
//     graticule as a copy per layout, target size and mix mode, copied back
//     only where the last repaint drew (curve rows, label boxes) while the
//     bitmap's write stamp shows nothing else wrote to it, and keeps the
//     curve's points, computed again only where a sample changed.
//   - Other targets (recorder, mapping, clip, printed page) take a fresh
//     picture and the shared `TransparentStretchBlt`.
//   - Under a scaled mapping (a printed page) that picture is made in device
//     pixels and laid on one to one. `DrawForPrint` keeps the page white,
//     starts the curve's picture as a copy of the page under it so its edges
//     blend with the page, draws the graticule one screen pixel wide stretched
//     onto the page, and every colour in its shade for paper.
//   - Mouse hits count the grid's edge lines as inside; zoom widths are never
//     0.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/screen/screen.h"
#include "common/transport/device.h"
#include "common/transport/link_clock.h"

namespace quennet {

struct CurvePicture;

inline constexpr int kMaxSamples = 8192;
inline constexpr int kMinCycles = 1;
inline constexpr int kMaxCycles = 200;

enum WaveType : int {
  kWaveCustom = -1,
  kWaveSine = 0,
  kWaveSquare = 1,
  kWaveTriangle = 2,
  kWaveRampUp = 3,
  kWaveRampDown = 4,
  kWaveExpRise = 5,
  kWaveExpFall = 6,
};

// Highest zoom level; level k shows count / 2^k samples.
inline constexpr int kMaxZoomLevel = 3;
// The curve (ARGB, opaque) and the labels (COLORREF) of the editor screen.
inline constexpr std::uint32_t kCurveArgb = 0xFFFFA0CCu;
inline constexpr std::uint32_t kLabelColor = 0x0080FF80u;  // RGB(128, 255, 128)
// Message of the cursor status text (WM_USER + 101) and its language text.
inline constexpr int kStatusTextMessage = 0x0400 + 101;
inline constexpr int kCursorAtText = 10013;

// Frame command of each standard shape, by wave type 0..6.
inline constexpr int kWaveTypeCommand[7] = {32772, 32771, 32773, 32774, 32775, 32776, 32790};

class CProduct {
 public:
  // The clock is the one of the product's link work: the transport's pauses
  // and the download's go through it. The creator hands it over (tests a
  // FakeLinkClock); the default is the real one.
  CProduct();
  explicit CProduct(brisolt::link::LinkClock& clock);
  virtual ~CProduct();
  CProduct(const CProduct&) = delete;
  CProduct& operator=(const CProduct&) = delete;

  // Fills samples 0..count-1 with the shape of the type from the current
  // cycles and duty, then scales them into the minimum..maximum band. Any type
  // outside 0..6 (custom included) leaves the samples untouched.
  void Generate(int type);

  // Changes the sample count (clamped to 1..8192) and shows the whole
  // waveform at zoom level 0; nothing happens when it is the current count.
  void SetSampleCount(int n);

  // Default Setup: draw mode none, a 2-cycle sine of -50..50 % with duty 50,
  // the whole record shown at zoom level 0 (the view is told as after a
  // sample-count change). The shape is generated once.
  void ResetDefaults();

  // A shape command: draw mode none and the wave type; the samples are
  // generated only when the type differs from the current one (choosing
  // the current shape again changes nothing). True when they were generated.
  bool ChooseShape(int type);

  // The whole record at zoom level 0 (anchor and cursor at 0), and the view
  // told to reset its scroll range as after a sample-count change.
  void ShowWholeRecord();

  // Setters of the toolbar and of the stored settings. Each value is
  // validated (clamped into its range) and the current shape regenerated.
  void SetCycles(int cycles);
  void SetMinimum(int minimum);
  void SetMaximum(int maximum);
  void SetDuty(int duty);
  void SetWaveType(int type);
  // Both band limits at once (stored settings): each clamped to -100..100,
  // then the pair ordered so that minimum <= maximum.
  void SetRange(int minimum, int maximum);

  int SampleCount() const { return count_; }
  int Cycles() const { return cycles_; }
  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  int Duty() const { return duty_; }
  int WaveTypeCode() const { return waveType_; }

  // The whole sample block (8192 values, the first SampleCount() valid).
  const std::vector<double>& Samples() const { return samples_; }
  std::vector<double>& MutableSamples() { return samples_; }

  // Editing and zoom state.
  int drawMode = 0;  // 0 none, 1 freehand, 2 straight lines
  int viewStart = 0;
  int viewEnd = kMaxSamples - 1;
  int anchorIndex = 0;
  int cursorIndex = 0;
  int zoomLevel = 0;
  int zoomMode = 0;  // 0 none, 1 zoom in on click, 2 zoom out on click
  int lastIndex = kMaxSamples - 1;
  int firstIndex = 0;
  bool buttonDown = false;
  bool firstLinePoint = true;
  std::array<int, 4> zoomWidths{kMaxSamples, kMaxSamples / 2, kMaxSamples / 4, kMaxSamples / 8};

  // Download target.
  int downloadPosition = 0;          // generator memory slot 0..3
  std::int16_t downloadChannel = 0;  // generator channel 0..2
  bool linked = false;

  // Path that the next CSV or ARB save writes.
  std::string filePath;
  bool drawingEnabled = false;

  // Called after a sample-count change so the view resets its scroll range.
  std::function<void()> onSampleCountChanged;

  // What the model asks of the active view and the main window while it
  // edits and zooms. Each may be left empty (no view: nothing happens).
  // Shows (true) or hides (false) the view's horizontal scroll bar.
  std::function<void(bool show)> onShowHorizontalScrollBar;
  // Sets the horizontal scroll range and then the position.
  std::function<void(int minimum, int maximum, int position)> onSetHorizontalScroll;
  // Redraws the view at once (update now, erase, invalidate).
  std::function<void()> onRedrawNow;
  // The cursor status text for status pane 1 of the main window.
  std::function<void(std::string text)> onStatusText;

  // ---- editing and zoom ----
  // The sample index under x: the view start at or left of the grid's left
  // edge, the view end at or right of its right edge, linear in between.
  int SampleIndexAtX(int x) const;
  // The value at y, limited to the grid: +1 at its top edge, -1 at its
  // bottom edge (0 for a grid without height).
  double ValueAtY(int y) const;
  // True when (x, y) lies on the grid: its edge lines included.
  bool IsOnGrid(int x, int y) const;

  // The left button went down at (x, y): starts a freehand stroke, sets a
  // straight-line point, or zooms in or out around x. True asks the view
  // for a redraw.
  bool OnMouseDown(int x, int y);
  // The mouse moved to (x, y): the cursor follows it, the status text says
  // where it is, and a freehand stroke writes the value at y. True asks the
  // view for a redraw.
  bool OnMouseMove(int x, int y);
  // Writes the value at y at the cursor index and fills the samples between
  // the anchor and the cursor with a straight line; the cursor becomes the
  // anchor.
  void SetValueAtY(int y);
  // Places the view window of the current zoom level around the sample
  // under x (the whole record at level 0).
  void ZoomAt(int x);

  // Draw mode 0 none, 1 freehand, 2 straight lines (anything else is none).
  // A drawing mode makes the waveform custom and ends a zoom mode; straight
  // lines start again from a first point.
  void SetDrawMode(int mode);
  // The frame's freehand and straight-line commands: choosing the active
  // mode again ends it.
  void ToggleDrawMode(int mode);
  // The frame's zoom-in (1) and zoom-out (2) commands (0 ends the zoom
  // mode); a zoom mode ends drawing.
  void SetZoomMode(int mode);
  // The frame's zoom-to-full command: the whole record at level 0, the
  // scroll bar hidden.
  void ZoomToFull();
  // The view's horizontal scroll to a new position: the window of the
  // current level starting there (limited to the record). True when the
  // view start changed.
  bool ScrollTo(int position);
  // Samples the window of the current zoom level spans (never 0).
  int ZoomWidth() const;
  // The last position of the horizontal scroll bar: last index - width.
  int ScrollMaximum() const;

  // ---- drawing ----
  // Draws the screen with its graticule, the curve of the view window and
  // the level and index labels. Nothing until drawing is enabled, or without
  // a screen or device context.
  void Draw(CDC* dc);
  // The same for a printed page: no black background (the page stays
  // white), the graticule's lines, the curve and the labels, at the page's
  // mapping. Drawn whether or not drawing is enabled.
  void DrawForPrint(CDC* dc);
  // Replaces the screen's memory device context and bitmap by new ones
  // compatible with the window's context, sized to the screen rectangle.
  // False without a screen or when they could not be made.
  bool CreateScreenDC(CDC* windowDC);

  // ---- drawing surface ----
  // Takes the screen and asks it to create its grid.
  void SetScreen(std::unique_ptr<CScreen> screen);
  CScreen* Screen() const { return screen_.get(); }
  // Passes the rectangle to the screen, which places its grid.
  void Layout(const RECT& rect);

  // ---- instrument link (opened only for a download) ----
  // Deletes the device and the screen; afterwards the product holds neither.
  void ReleaseAll();
  // Takes the device (the editor's transport variant by default).
  void SetDevice(std::unique_ptr<brisolt::link::CDevice> device);
  brisolt::link::CDevice* Device() const { return device_.get(); }
  // Replaces an interrupted transport device by a fresh one of the same
  // variant (on the product's clock), keeping its connection type and LAN address; any
  // other device stays.
  void RenewDevice();
  // Discovery for the device's connection type: the number of instruments
  // found, 0 without a device (or, on LAN, without a dotted IPv4 address).
  int DiscoverDevices();
  // 1 when the link is open; 0 without a device, or when the open failed
  // (then the device is closed again: nothing of the attempt stays open).
  int OpenDevice();
  void CloseDevice();
  std::string GetDeviceIPAddress() const;
  // Writes the waveform as two block commands into the generator memory
  // downloadPosition + 1 of channel downloadChannel + 1. True only when both
  // writes succeeded; the second is made even when the first failed.
  bool DownloadToDevice();
  // The same with blocks made beforehand (DownloadBlocks), so the writes can
  // run on another thread while the samples stay with their owner.
  bool WriteDownloadBlocks(const std::array<std::string, 2>& blocks);
  // The two command buffers of a download (header + 8192 sample bytes each).
  std::array<std::string, 2> DownloadBlocks() const;

  // ---- files ----
  // Both writers write beside the target and put the new file in its place
  // only when all of it was written (plat::ReplacingFile): after a failure
  // the old file is as it was. A target that is not a regular file (a pipe,
  // a device, a folder) is refused at once.
  // Writes samples 0..count-1 as CSV ("%.8lf" per line, CR LF). False, with
  // *error (when given) saying why, when the file cannot be created or a
  // write or the close fails.
  bool WriteCsv(const std::string& path, std::string* error = nullptr) const;
  // Writes the 16392-byte ARB file. False with *error set (the system's text)
  // when it cannot be written.
  bool WriteArb(const std::string& path, std::string* error) const;
  bool SaveCsv(std::string* error = nullptr) const { return WriteCsv(filePath, error); }
  bool SaveArb(std::string* error) const { return WriteArb(filePath, error); }

 private:
  // The whole record at zoom level 0 with the zoom widths of the count.
  void ResetView();

  std::unique_ptr<brisolt::link::CDevice> device_;
  std::unique_ptr<CScreen> screen_;
  std::unique_ptr<CurvePicture> curve_;  // the screen's curve picture, kept between repaints
  std::vector<RECT> drawn_;              // the boxes a repaint draws in (storage kept)
  brisolt::link::LinkClock* clock_;
  std::vector<double> samples_;
  int count_ = kMaxSamples;
  int cycles_ = 2;
  int waveType_ = kWaveSine;
  int minimum_ = -50;
  int maximum_ = 50;
  int duty_ = 50;
};

// The cursor's status text: the label (text 10013), the value in percent
// with one decimal and the sample index.
std::string CursorStatusText(const std::string& label, double value, int index);

// The value of sample i of n for a standard shape, before scaling.
double ShapeValue(int type, int i, int n, int cycles, int duty);

// ARB code <-> sample value. Values are limited to [-1, 1] before the
// conversion, so a code always fits 12 bits. The code truncates toward zero
// but takes a value within rounding error of a code as that code, so a value
// read from a code writes that code again, and so does the value a CSV line
// of that code ("%.8lf") reads back as.
std::uint16_t ArbCodeFromValue(double v);
double ArbValueFromCode(std::uint16_t code);

// Generator sample of the download block: trunc(v * 32767) limited to
// -32767..32767; NaN gives 0.
std::int16_t DownloadSampleFromValue(double v);

// ---- imports ----
struct ImportResult {
  enum class Status {
    Ok,
    WrongExtension,  // language text 10004 (CSV) or 10008 (ARB)
    CannotOpen,      // "Can not open file: %s" with `detail`
    NotANumber,      // a CSV line that is not one number; `line` says where, and `detail`, `found` or `blankLine` what
    NoValue,         // a CSV file without any value (empty, or blank lines only)
    TooShort,        // an ARB file shorter than 16392 bytes; `size` says how long
    CodeTooLarge,    // an ARB file with a code above 4095; `sample` and `code` say the first
  } status = Status::Ok;
  std::string detail;      // the system's text, or why a CSV value was refused (infinite, NaN, out of range)
  std::string found;       // a CSV line that holds something else: its text (at most 40 characters, printable)
  bool blankLine = false;  // a blank CSV line before a value
  int line = 0;            // 1-based line of a bad CSV value
  std::size_t size = 0;    // bytes of a short ARB file
  int sample = 0;          // 0-based sample of the first code too large
  std::uint16_t code = 0;  // that code
};

// The size of every ARB file.
inline constexpr std::size_t kArbFileBytes = 4 + 4 + 2 * kMaxSamples;

// Reads a CSV file into the samples (at most 8192 lines; the count does not
// change; missing lines keep their values). Each line holds one decimal
// number (read without regard to the locale) with blanks around it and its
// line end; any other line refuses the whole file with its line number, and
// so does a file without any value. Blank lines after the last value are
// ignored; before a value they are refused. A UTF-8 byte-order mark at the
// start of the file (a spreadsheet's "CSV UTF-8") is skipped. The product is unchanged unless
// the result is Ok; then the wave type is custom and the draw mode none.
ImportResult ImportCsv(CProduct& product, const std::string& path);

// Reads an ARB file: count 8192, every code converted. A file with a code
// the generator cannot hold (above 4095) is refused. The product is
// unchanged unless the result is Ok.
ImportResult ImportArb(CProduct& product, const std::string& path);

// True for a dotted IPv4 address: four decimal numbers 0..255, nothing else
// (the transport's check, the only one).
using brisolt::link::IsDottedIPv4;

// True when the last four characters of path are ext (".csv"), ignoring case.
bool HasExtension(const std::string& path, const char* ext);

}  // namespace quennet
