// The waveform editor's model: one arbitrary waveform of up to 8192 samples,
// the parameters of the seven standard shapes, and the editing, zoom and
// download state.
//
// This class shares only its name with the scope's model root; it lives in
// its own namespace.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scope/link/device.h"
#include "scope/screen.h"
#include "scope/link/link_clock.h"

namespace quennet {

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

// Frame command of each standard shape, by wave type 0..6.
inline constexpr int kWaveTypeCommand[7] = {32772, 32771, 32773, 32774, 32775, 32776, 32790};

class CProduct {
 public:
  CProduct();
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
  int downloadPosition = 0;       // generator memory slot 0..3
  std::int16_t downloadChannel = 0;  // generator channel 0..2
  bool linked = false;

  // Path that the next CSV or ARB save writes.
  std::string filePath;
  bool drawingEnabled = false;

  // Called after a sample-count change so the view resets its scroll range.
  std::function<void()> onSampleCountChanged;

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
  // Discovery for the device's connection type: the number of instruments
  // found, 0 without a device (or, on LAN, without a dotted IPv4 address).
  int DiscoverDevices();
  // 1 when the link is open, 0 without a device.
  int OpenDevice();
  void CloseDevice();
  std::string GetDeviceIPAddress() const;
  // Writes the waveform as two block commands into the generator memory
  // downloadPosition + 1 of channel downloadChannel + 1. True only when both
  // writes succeeded; the second is made even when the first failed.
  bool DownloadToDevice();
  // The two command buffers of a download (header + 8192 sample bytes each).
  std::array<std::string, 2> DownloadBlocks() const;
  // Pauses of the download go through this clock (the real one by default).
  void SetClock(brisolt::link::LinkClock* clock) { clock_ = clock; }

  // ---- files ----
  // Writes samples 0..count-1 as CSV ("%.8lf" per line, CR LF). False when the
  // file cannot be created or a write or the close fails.
  bool WriteCsv(const std::string& path) const;
  // Writes the 16392-byte ARB file. False with *error set (the system's text)
  // when it cannot be written.
  bool WriteArb(const std::string& path, std::string* error) const;
  bool SaveCsv() const { return WriteCsv(filePath); }
  bool SaveArb(std::string* error) const { return WriteArb(filePath, error); }

 private:
  std::unique_ptr<brisolt::link::CDevice> device_;
  std::unique_ptr<CScreen> screen_;
  brisolt::link::LinkClock* clock_ = nullptr;
  std::vector<double> samples_;
  int count_ = kMaxSamples;
  int cycles_ = 2;
  int waveType_ = kWaveSine;
  int minimum_ = -50;
  int maximum_ = 50;
  int duty_ = 50;
};

// The value of sample i of n for a standard shape, before scaling.
double ShapeValue(int type, int i, int n, int cycles, int duty);

// ARB code <-> sample value. Values are limited to [-1, 1] before the
// conversion, so a code always fits 12 bits.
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
    NotANumber,      // a value that is NaN or infinite; `line` says where
    TooShort,        // an ARB file shorter than 16392 bytes
  } status = Status::Ok;
  std::string detail;
  int line = 0;  // 1-based line of a bad CSV value
};

// Reads a CSV file into the samples (at most 8192 lines; the count does not
// change; missing lines keep their values). The product is unchanged unless
// the result is Ok; then the wave type is custom and the draw mode none.
ImportResult ImportCsv(CProduct& product, const std::string& path);

// Reads an ARB file: count 8192, every code converted. The product is
// unchanged unless the result is Ok.
ImportResult ImportArb(CProduct& product, const std::string& path);

// True for a dotted IPv4 address: four decimal numbers 0..255, nothing else.
bool IsDottedIPv4(const std::string& text);

// True when the last four characters of path are ext (".csv"), ignoring case.
bool HasExtension(const std::string& path, const char* ext);

}  // namespace quennet
