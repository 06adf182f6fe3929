// CCursorMeas: the two measurement cursors on the waveform grid and their
// one-line readout of the time difference, the matching frequency and the
// voltage difference, scaled by the timebase and the source channel's
// volts/div.
//
// The cursors' stored positions are fractions of the grid (not limited to
// 0..1), so they keep their place when the window is resized; the pixel
// points are derived from them.
//
// Threads: the user-interface thread places the cursors and draws; the
// device-data thread formats the readout. Fractions, points and the readout
// text sit behind one lock; readers take copies.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include <platform/gdi/cdc.h>

#include "scope/model/trigger/trigger_mode.h"

class CHorizontal;

class CCursorMeas {
 public:
  static constexpr COLORREF kLineColor = 0xFFC800;
  static constexpr int kMinFontHeight = 15;
  static constexpr int kMaxFontHeight = 20;

  CCursorMeas() = default;
  virtual ~CCursorMeas() = default;
  CCursorMeas(const CCursorMeas&) = delete;
  CCursorMeas& operator=(const CCursorMeas&) = delete;

  // Binds the screen, the horizontal and the channel list (not owned).
  void Attach(CScreen* screen, CHorizontal* horizontal, const CChannelList* channels) {
    m_pScreen.store(screen);
    m_pHorizontal.store(horizontal);
    m_pChannels.store(channels);
  }

  // Analog channel 0-3 whose scale, colour, name and on state the readout
  // uses; other values are refused (false).
  bool SetSource(int channel);
  int GetSource() const { return m_nSource.load(); }
  // 0 off, 1 on; any other value counts as on.
  void SetMode(int mode) { m_nMode.store(mode != 0 ? 1 : 0); }
  int GetMode() const { return m_nMode.load(); }

  // Index 0 cursor 1, 1 cursor 2 (other indexes: nothing). Stores the point
  // and its fractions of the current grid; along an axis on which the grid
  // has no extent the fraction is kept.
  void SetCursor(int index, int x, int y);
  // Recomputes both points from the fractions and the current grid.
  void UpdatePositions();

  // Formats, stores and returns the readout ("" in mode 0, which also empties
  // the stored one).
  std::string FormatReadout();
  // The stored readout (a copy).
  std::string GetReadout() const;
  // True when the stored readout's source is still the source and its
  // volts/div (with the probe) is no longer the one the readout used.
  bool ReadoutScaleChanged() const;
  // The text the readout line shows ("" when none).
  std::wstring ReadoutText() const;
  // The readout's font for the grid.
  static LOGFONTW ReadoutFont(const RECT& g);

  // Fractions (x along the width, y down the height) and points.
  double GetFractionX(int index) const;
  double GetFractionY(int index) const;
  POINT GetPoint(int index) const;

  // Nothing in mode 0; else the lines and the readout.
  void Draw(CDC* dc);
  // Crosshairs clamped into the grid: cursor 2 dotted, then cursor 1 solid.
  void DrawLines(CDC* dc, const RECT& g, POINT c1, POINT c2);
  // The readout (or "<name> OFF." when the source channel is off) along the
  // grid's bottom edge in the source channel's colour.
  void DrawReadout(CDC* dc, const RECT& grid);
  // Where the readout line's text begins (its top y) when drawn on the DC
  // for the grid; below the grid (bottom + 1) when no readout is drawn.
  int ReadoutTop(CDC* dc, const RECT& g);

  // The readout's font height for a grid width: width / 40 limited to 15..20.
  static int FontHeight(int gridWidth);

 private:
  RECT GridRect() const;
  CChannel* SourceChannel() const;

  std::atomic<CScreen*> m_pScreen{nullptr};
  std::atomic<CHorizontal*> m_pHorizontal{nullptr};
  std::atomic<const CChannelList*> m_pChannels{nullptr};
  std::atomic<int> m_nSource{0};
  std::atomic<int> m_nMode{0};

  mutable std::mutex m_lock;
  double m_fx[2] = {0.2, 0.8};
  double m_fy[2] = {0.2, 0.8};
  POINT m_point[2] = {{0, 0}, {0, 0}};
  std::string m_readout;
  // The source and its volts/div the stored readout was formatted with.
  int m_readoutSource = -1;
  double m_readoutScale = 0.0;
};
