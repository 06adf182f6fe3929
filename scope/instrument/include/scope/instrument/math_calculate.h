// CMathCalculate: the math trace. Either a point-by-point sum, difference,
// product or quotient of two analog channels, or the magnitude spectrum of one
// channel (2048-point FFT, 1024 bins). It owns its result buffer, its scale
// table (the volts/div choices of the current operator) and its span table
// (the FFT frequency spans), and draws itself with its level marker.
//
// Units: the result is in 1/25 division of the math scale, like a channel
// sample; scale values are milli-units of the shown unit per division; times
// are picoseconds; frequencies hertz.
//
// Threads: settings and results are written on the device-data thread and read
// by the user-interface thread while it draws. Settings are atomics; the result,
// the spectrum and their timing sit behind one lock that Calculate holds while
// it rewrites them and Draw holds while it reads them, and the scale table is
// an immutable snapshot replaced as a whole.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <platform/gdi/cdc.h>

#include "scope/model/trigger/trigger_mode.h"  // CChannelList

class CHorizontal;

class CMathCalculate {
 public:
  enum Operator { kOff = 0, kSum = 1, kDifference = 2, kProduct = 3, kQuotient = 4, kFFT = 5 };
  static constexpr int kResultSize = 64000;
  static constexpr int kFFTSize = 2048;
  static constexpr int kSpectrumSize = kFFTSize / 2;
  static constexpr COLORREF kDefaultFillColor = 0xC0C0C0;
  static constexpr int kDefaultSpanIndex = 22;  // 20 MHz

  struct ScaleTable {
    std::map<int, double> values;
    std::map<int, std::string> texts;
  };

  explicit CMathCalculate(const CChannelList* channels);
  virtual ~CMathCalculate() = default;
  CMathCalculate(const CMathCalculate&) = delete;
  CMathCalculate& operator=(const CMathCalculate&) = delete;

  void SetHorizontal(CHorizontal* horizontal) { m_pHorizontal.store(horizontal); }
  CHorizontal* GetHorizontal() const { return m_pHorizontal.load(); }

  // Stores the operator (0-5; others are refused, false) and rebuilds the
  // scale table. 0 turns the trace off; any other turns it on and computes,
  // and the FFT re-derives its span from the Nyquist frequency.
  bool SetOperator(int op);
  int GetOperator() const { return m_nOperator.load(); }
  bool IsOn() const { return m_bOn.load() != 0; }

  // Recomputes the result (operators 1-4) or the spectrum (5).
  void Calculate(int op);

  // Scale table of the operator and the current FFT units; the scale index
  // goes back to the table's default.
  void BuildScaleTable(int op);
  std::shared_ptr<const ScaleTable> GetScaleTable() const;
  double GetScaleValue(int index) const;      // 0.0 when absent
  std::string GetScaleText(int index) const;  // empty when absent
  int GetScaleCount() const;
  void AddScale(double value);
  int GetScaleIndex() const { return m_nScaleIndex.load(); }
  void SetScaleIndex(int index) { m_nScaleIndex.store(index); }

  // Span table (built once).
  int64_t GetSpanValue(int index) const;     // 0 when absent
  std::string GetSpanText(int index) const;  // empty when absent
  int GetSpanCount() const { return static_cast<int>(m_spanValues.size()); }
  int FindNearestSpanIndex(int64_t hertz) const;
  // Span index := index; span := that entry (1 when absent).
  void SetSpanIndex(int index);
  int GetSpanIndex() const { return m_nSpanIndex.load(); }
  int64_t GetSpan() const { return m_nSpan.load(); }
  // The span nearest the Nyquist frequency, centre at half of it.
  void AutoSpan();
  int64_t GetCentre() const { return m_nCentre.load(); }
  void SetCentre(int64_t hertz) { m_nCentre.store(hertz); }

  // Sources: channel indexes. Values outside the channel list are refused.
  bool SetSource(int which, int channel);  // 0 source 1, 1 source 2, 2 FFT source
  int GetSource1() const { return m_nSource1.load(); }
  int GetSource2() const { return m_nSource2.load(); }
  int GetFFTSource() const { return m_nFFTSource.load(); }

  // 0 rectangle, 1 Hanning, 2 Hamming, 3 Blackman; used at the next calculation.
  void SetFFTWindow(int window) { m_nFFTWindow.store(window); }
  int GetFFTWindow() const { return m_nFFTWindow.load(); }
  // 0 linear, 1 decibels (any other value counts as linear); rebuilds the
  // scale table for the current operator.
  void SetFFTUnits(int units);
  int GetFFTUnits() const { return m_nFFTUnits.load(); }
  double GetNyquist() const { return m_dNyquist.load(); }

  // Vertical position of the trace, 1/25 division.
  void SetOffset(int offset) { m_nOffset.store(offset); }
  int GetOffset() const { return m_nOffset.load(); }
  void UpdateMarker(int offset, const RECT& grid);
  POINT GetMarkerPoint() const { return POINT{m_markerX.load(), m_markerY.load()}; }
  int GetMarkerState() const { return m_nMarkerState.load(); }

  void SetColors(COLORREF line, COLORREF fill) {
    m_lineColor.store(line);
    m_fillColor.store(fill);
  }
  COLORREF GetLineColor() const { return m_lineColor.load(); }
  COLORREF GetFillColor() const { return m_fillColor.load(); }

  // A consistent copy of the last computation.
  struct Result {
    int64_t pointCount = 0;
    int64_t firstTime = 0;
    int64_t interval = 0;
    double scaleValue = 0.0;
    std::vector<int16_t> trace;    // pointCount entries (operators 1-4)
    std::vector<double> spectrum;  // kSpectrumSize entries after an FFT
  };
  Result GetResult() const;
  int64_t GetPointCount() const;

  // Marker, then the trace or the spectrum into the grid. Draws nothing
  // without a horizontal; the caller (CProduct::Draw) has checked the device
  // context.
  void Draw(CDC* dc);
  // The points that Draw would plot, relative to the grid's top left.
  std::vector<POINT> TracePoints(const RECT& grid) const;
  std::vector<POINT> SpectrumPoints(const RECT& grid) const;
  // "FFT(CH1)   Scale:...   Span:...   Resolution:..."
  std::string FFTCaption() const;

  // The factor that brings the spectrum of a record of `count` samples,
  // placed at inputs first .. first + count - 1 of the 2048 and zeros
  // elsewhere, to the level of a whole record under the same window (1 for
  // a record of 2048 samples or more).
  static double ShortRecordGain(int64_t first, int64_t count, int window);

  // Three operations without a purpose in this system; they answer true.
  virtual bool Reserved1() { return true; }
  virtual bool Reserved2() { return true; }
  virtual bool Reserved3() { return true; }

 private:
  void BuildSpanTable();
  CChannel* Channel(int index) const;
  void CalculateMath(int op);
  void CalculateFFT();
  void DrawMarker(CDC* dc);
  void DrawTrace(CDC* dc, const RECT& grid);
  void DrawSpectrum(CDC* dc, const RECT& grid);

  std::atomic<int> m_nSource1{0};
  std::atomic<int> m_nSource2{1};
  std::atomic<int> m_nFFTSource{0};
  std::atomic<int> m_nOperator{0};
  const CChannelList* const m_pChannels;
  std::atomic<int> m_bOn{0};
  std::atomic<int> m_nOffset{0};
  std::atomic<int> m_nScaleIndex{26};
  std::atomic<int> m_markerX{0};
  std::atomic<int> m_markerY{0};
  std::atomic<int16_t> m_nMarkerState{1};
  std::atomic<CHorizontal*> m_pHorizontal{nullptr};
  std::atomic<COLORREF> m_lineColor{0};
  std::atomic<COLORREF> m_fillColor{kDefaultFillColor};

  mutable std::mutex m_resultLock;
  std::unique_ptr<int16_t[]> m_result;
  int64_t m_nPointCount = 0;
  int64_t m_nFirstTime = 0;
  int64_t m_nInterval = 0;
  double m_dScaleValue = 0.0;
  std::unique_ptr<double[]> m_spectrum;

  std::atomic<int> m_nFFTWindow{0};
  std::atomic<int> m_nFFTUnits{0};
  std::atomic<int64_t> m_nSpan{1};
  std::atomic<int> m_nSpanIndex{kDefaultSpanIndex};
  std::atomic<int64_t> m_nCentre{0};
  std::atomic<double> m_dNyquist{1.0};

  mutable std::mutex m_tableLock;
  std::shared_ptr<const ScaleTable> m_scales;
  std::map<int, int64_t> m_spanValues;
  std::map<int, std::string> m_spanTexts;
};
