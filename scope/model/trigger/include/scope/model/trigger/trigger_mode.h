// CTriggerMode: the common base of the fourteen trigger-mode settings objects,
// and the three level layouts the modes keep their trigger levels in.
//
// A mode's settings other than its sources and levels are values held by
// field (GetValue/SetValue), each with the default and the rule of its row in
// the trigger table (trigger_params.h); the classes differ only in how they
// keep, draw and drag their levels.
//
// Units: a screen level is an int in 1/25 division relative to the source
// channel's position (+-100 is +-4 divisions); a level in millivolts is a
// double. A channel's scale is its mV per division including the probe
// factor (CChannel::GetVoltsPerDiv of its current volts/div index); 0 when a
// table has no value, and then a level in millivolts cannot be converted: the
// level is left as it was.
//
// Markers are left-pointing pentagons at the grid's right edge, one marker
// slot per level (slot = channel for single-level modes, level or line +
// 2 x channel for the others). Drags and resets only post the mode's level
// message pair to the device-data thread, which applies the level.
//
// Every channel, level, line or slot index is checked: negative values, the
// logic pods (channels 4-7) and anything beyond the list do nothing.
//
// Threads: settings and levels are written by the communication thread
// (dispatcher, readback) and the data thread (level messages) and read by the
// user-interface thread; every field is an atomic scalar (a marker point is one
// 64-bit word). The channel list and screen are attached once, before the
// worker threads start.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <platform/gdi/cdc.h>

#include "scope/messages/message_ids.h"
#include "scope/model/trigger/trigger_params.h"

class CChannel;
class CScreen;

// The product's channel list: position N is channel index N (0-3 CH1-CH4,
// 4-7 the logic pods). Owned by the product.
using CChannelList = std::vector<std::unique_ptr<CChannel>>;

enum class TriggerLevelLayout { Single, TwoLevel, TwoLine };

class CTriggerMode {
 public:
  static constexpr int kMarkerSlots = 16;
  static constexpr int kAnalogChannels = 4;
  static constexpr COLORREF kDefaultMarkerColor = 0x0080FF;
  static constexpr const char* kDefaultName = "Trigger Mode Name";

  // Dynamic creation: the default name, all marker points (0, 0), colour 0.
  // Both constructors give every held value its row's default.
  explicit CTriggerMode(int modeIndex);
  // Named: marker colour 0x0080FF, all marker points and codes 0.
  CTriggerMode(int modeIndex, std::string name);
  virtual ~CTriggerMode() = default;
  CTriggerMode(const CTriggerMode&) = delete;
  CTriggerMode& operator=(const CTriggerMode&) = delete;

  // Binds the product's channel list and screen (not owned).
  void Attach(const CChannelList* channels, CScreen* screen) {
    m_pChannels.store(channels);
    m_pScreen.store(screen);
  }
  const CChannelList* GetChannelList() const { return m_pChannels.load(); }
  CScreen* GetScreen() const { return m_pScreen.load(); }

  const std::string& GetName() const { return m_name; }
  int GetModeIndex() const { return m_nModeIndex; }
  COLORREF GetMarkerColor() const { return m_markerColor.load(); }
  void SetMarkerColor(COLORREF color) { m_markerColor.store(color); }
  // Slots outside 0..15 give (0, 0) and code 0.
  POINT GetMarkerPoint(int slot) const;
  int16_t GetMarkerCode(int slot) const;

  virtual TriggerLevelLayout GetLevelLayout() const = 0;
  // The mode's (move, set) level message pair.
  const scope::LevelPair& GetLevelPair() const { return scope::kLevelPairs[m_nModeIndex]; }

  // A held setting (element `index` of an indexed one; the index is ignored
  // otherwise); -1 for a field the mode does not hold or an element outside
  // its table.
  std::int64_t GetValue(TriggerField field, int index = 0) const;
  // Stores it as its row says (32-bit or 64-bit, clamped where the row has a
  // range); false, nothing stored, where GetValue gives -1.
  bool SetValue(TriggerField field, std::int64_t value, int index = 0);

  // --- Virtual operations ----------------------------------------------------
  virtual void DrawMarkers(CDC* dc);
  virtual bool HitTest(POINT pt);
  virtual void OnDrag(POINT pt, bool final);
  virtual void ResetLevel();
  virtual void RecomputeMarkers();
  // After the channel's position, volts/div or probe changed: its levels are
  // placed again from their millivolts on the channel's current scale (the
  // instrument keeps its levels in volts), and their markers follow the
  // channel. The millivolts stay as they are; with the scale unknown the
  // screen levels stay and only the markers move. Base: nothing.
  virtual void PlaceLevels(int channel);
  // Every held value back to its default; the layouts reset their sources
  // and levels too.
  virtual void SetDefaults();
  // The marker glyph: a pentagon (code 2 top, 3 bottom, 1 right, else left)
  // with "T" in Arial 14 on a transparent background.
  virtual void DrawMarkerShape(CDC* dc, COLORREF color, int x, int y, int16_t code);

  // The data thread's side of a level message: element = the message's
  // wParam. Stores the screen level, recomputes the millivolts and re-places
  // the marker; false (nothing changed) for an element the mode has no level
  // for. Video goes through the same steps.
  virtual bool ApplyScreenLevel(int64_t element, int64_t screenLevel) = 0;
  // The millivolts of an element (0.0 when it has none), what the set message
  // forwards to the communication thread.
  virtual double GetElementMillivolts(int64_t element) const = 0;

  // --- Non-virtual helpers ---------------------------------------------------
  // Marker point for a level of a channel: x = grid right + 11; y from the
  // channel's position and the level (grid middle when the channel is not
  // listed). Never clipped.
  POINT LevelToMarker(int channel, int level) const;
  // Level for a mouse y while a marker of the channel is dragged: 100 above
  // the grid, -100 below it, else scaled from the grid middle; minus the
  // channel's position. 0 when the channel is not listed.
  int ScreenYToLevel(int channel, int y, const RECT& grid) const;

  // Hit box of a marker at p: x - 9 <= x' < x + 8, y - 5 <= y' < y + 6.
  static bool InHitBox(POINT marker, POINT pt);

 protected:
  int ChannelCount() const;
  // The listed channel, or null (negative, beyond the list, no list).
  CChannel* Channel(int channel) const;
  // Listed and one of the analog channels 0-3.
  bool IsLevelChannel(int channel) const { return channel >= 0 && channel < kAnalogChannels && Channel(channel); }
  // Scale in mV/div including the probe; 0 when unknown or not listed.
  double Scale(int channel) const;
  // Screen level for a millivolt level on the channel; false when the scale
  // is 0 or the value is not a number.
  bool MillivoltsToScreen(int channel, double millivolts, int* level) const;
  RECT GridRect() const;
  bool HasGrid() const { return m_pScreen.load() != nullptr; }
  void StoreMarker(int slot, POINT p);
  // Colour of a listed channel becomes the marker colour; false when not listed.
  bool TakeChannelColor(int channel);
  // Posts the move or set message to the data thread; false when dropped.
  bool PostLevel(bool set, int64_t element, int level) const;
  // Every held value to its row's default.
  void ResetValues();

 private:
  // The row of a held field and the place of its first element, or null.
  struct HeldField {
    const TriggerParam* row = nullptr;
    int first = 0;
  };
  const HeldField* Held(TriggerField field, int index) const;

  const std::string m_name;
  const int m_nModeIndex;
  // Filled when constructed, before any thread reads the mode.
  std::array<HeldField, kTriggerFieldCount> m_held{};
  std::array<std::atomic<int64_t>, kTriggerHeldSlots> m_values{};
  std::atomic<const CChannelList*> m_pChannels{nullptr};
  std::atomic<CScreen*> m_pScreen{nullptr};
  std::atomic<COLORREF> m_markerColor{0};
  std::array<std::atomic<uint64_t>, kMarkerSlots> m_markers{};
  std::array<std::atomic<int16_t>, kMarkerSlots> m_codes{};
};

// The single-level layout: one level per analog channel; the marker, drags
// and resets follow the source channel (Edge, Pulse, Video, Overtime,
// Interval, UART, LIN, CAN; Pattern through its level source).
class CTriggerModeSingleLevel : public CTriggerMode {
 public:
  TriggerLevelLayout GetLevelLayout() const override { return TriggerLevelLayout::Single; }

  // Stores the source (any value: the readback stores -1 for a name it does
  // not know). A listed channel gives its colour; for 0-3 its stored
  // millivolt level is applied again so the screen level follows the scale.
  void SetSource(int channel);
  int GetSource() const { return m_nSource.load(); }

  // mV -> screen level of the channel (0-3 only, scale known): stores the
  // screen level, the millivolts recomputed from it, and places the marker.
  void SetLevel(int channel, double millivolts);
  // Millivolts from the stored screen level.
  void UpdateLevelFromScreen(int channel);
  void SetMarkerPosition(int channel, int level);

  double GetLevel(int channel) const;           // mV; 0 for channels outside 0-3
  int GetScreenLevel(int channel) const;        // 0 for channels outside 0-3
  void SetScreenLevel(int channel, int level);  // stores only (0-3)

  void DrawMarkers(CDC* dc) override;
  bool HitTest(POINT pt) override;
  void OnDrag(POINT pt, bool final) override;
  void ResetLevel() override;
  void RecomputeMarkers() override;
  void PlaceLevels(int channel) override;
  void SetDefaults() override;
  bool ApplyScreenLevel(int64_t element, int64_t screenLevel) override;
  double GetElementMillivolts(int64_t element) const override;

 protected:
  explicit CTriggerModeSingleLevel(int modeIndex) : CTriggerMode(modeIndex) {}
  CTriggerModeSingleLevel(int modeIndex, std::string name) : CTriggerMode(modeIndex, std::move(name)) {}
  void StoreSource(int channel) { m_nSource.store(channel); }
  void ZeroLevels();

 private:
  std::atomic<int> m_nSource{0};
  std::array<std::atomic<double>, kAnalogChannels> m_mv{};
  std::array<std::atomic<int>, kAnalogChannels> m_level{};
};

// The two-level layout: an upper (0, drawn "1") and a lower (1, drawn "2")
// level per analog channel and the selected level that drags and resets act
// on (Slope, Under Amp, Window). Drags and resets keep the upper level at or
// above the lower one by pushing the other along.
class CTriggerModeTwoLevel : public CTriggerMode {
 public:
  TriggerLevelLayout GetLevelLayout() const override { return TriggerLevelLayout::TwoLevel; }

  void SetSource(int channel);
  int GetSource() const { return m_nSource.load(); }
  int GetSelectedLevel() const { return m_nSelected.load(); }

  void SetLevel(int channel, int level, double millivolts);
  void UpdateLevelFromScreen(int channel, int level);
  void SetMarkerPosition(int channel, int level, int screenLevel);

  double GetLevel(int channel, int level) const;
  int GetScreenLevel(int channel, int level) const;
  void SetScreenLevel(int channel, int level, int screenLevel);

  // Like DrawMarkerShape with the label in place of "T".
  virtual void DrawLabelledMarker(CDC* dc, COLORREF color, int x, int y, int16_t code, const std::string& label);

  void DrawMarkers(CDC* dc) override;
  bool HitTest(POINT pt) override;
  void OnDrag(POINT pt, bool final) override;
  void ResetLevel() override;
  void RecomputeMarkers() override;
  void PlaceLevels(int channel) override;
  void SetDefaults() override;
  bool ApplyScreenLevel(int64_t element, int64_t screenLevel) override;
  double GetElementMillivolts(int64_t element) const override;

 protected:
  explicit CTriggerModeTwoLevel(int modeIndex) : CTriggerMode(modeIndex) {}
  CTriggerModeTwoLevel(int modeIndex, std::string name) : CTriggerMode(modeIndex, std::move(name)) {}
  void ZeroLevels();

 private:
  static bool ValidLevel(int level) { return level == 0 || level == 1; }
  // A level as the drag last sent it, else as the model holds it.
  int DragLevel(int source, int level) const;
  void ClearDrag();

  std::atomic<int> m_nSource{0};
  std::atomic<int> m_nSelected{0};
  std::array<std::atomic<double>, 2 * kAnalogChannels> m_mv{};
  std::array<std::atomic<int>, 2 * kAnalogChannels> m_level{};
  // Drag state: what this drag last posted per level (the user-interface
  // thread drags; a reset to defaults may clear it from another thread).
  std::array<std::atomic<bool>, 2> m_sentValid{};
  std::array<std::atomic<int>, 2> m_sent{};
};

// The two-line layout: a clock line (0, SCL) and a data line (1, SDA), each
// on its own source channel, with one screen level per line shared by the
// four analog channels (SPI, IIC). The active line's threshold is shown and
// edited.
class CTriggerModeTwoLine : public CTriggerMode {
 public:
  TriggerLevelLayout GetLevelLayout() const override { return TriggerLevelLayout::TwoLine; }

  void SetSclSource(int channel);
  void SetSdaSource(int channel);
  // Lines other than 0 and 1 are refused (false, nothing stored).
  bool SetActiveLine(int line);
  int GetSclSource() const { return m_nScl.load(); }
  int GetSdaSource() const { return m_nSda.load(); }
  int GetActiveLine() const { return m_nActive.load(); }
  // The source of a line (-1 for a line other than 0 and 1).
  int GetLineSource(int line) const;

  // mV on the channel's scale -> one screen level for the line on all four
  // channels (SetLineLevel). Channels 0-3 only.
  void SetLevel(int channel, int line, double millivolts);
  void SetLineLevel(int line, int screenLevel);
  void UpdateLevelFromScreen(int channel, int line);
  void SetMarkerPosition(int channel, int line, int screenLevel);

  double GetLevel(int channel, int line) const;
  int GetScreenLevel(int channel, int line) const;

  void DrawMarkers(CDC* dc) override;
  bool HitTest(POINT pt) override;
  void OnDrag(POINT pt, bool final) override;
  void ResetLevel() override;
  void RecomputeMarkers() override;
  void PlaceLevels(int channel) override;
  // Sources SCL 0, SDA 1, SCL active, all levels 0, the held values.
  void SetDefaults() override;
  bool ApplyScreenLevel(int64_t element, int64_t screenLevel) override;
  double GetElementMillivolts(int64_t element) const override;

 protected:
  explicit CTriggerModeTwoLine(int modeIndex) : CTriggerMode(modeIndex) {}
  CTriggerModeTwoLine(int modeIndex, std::string name) : CTriggerMode(modeIndex, std::move(name)) {}

 private:
  static bool ValidLine(int line) { return line == 0 || line == 1; }
  void SetLineSource(int line, int channel);
  int ActiveSource() const { return GetLineSource(m_nActive.load()); }

  std::atomic<int> m_nScl{0};
  std::atomic<int> m_nSda{1};
  std::atomic<int> m_nActive{0};
  std::array<std::atomic<double>, 2 * kAnalogChannels> m_mv{};
  std::array<std::atomic<int>, 2 * kAnalogChannels> m_level{};
};

// A mode that behaves as its layout does: its index and name are all that set
// it apart. Each index is its own type, for CTrigger::ModeAs.
template <class Layout, int Index>
class CTriggerModeOf final : public Layout {
 public:
  static constexpr int kModeIndex = Index;
  CTriggerModeOf() : Layout(Index) {}
  explicit CTriggerModeOf(std::string name) : Layout(Index, std::move(name)) {}
};
