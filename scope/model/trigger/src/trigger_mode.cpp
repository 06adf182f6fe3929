/*
 * Holds the state common to all trigger modes and the three level layouts built on it. The base
 * keeps a mode's table-held settings in one flat array of atomics, its marker points packed into
 * 64-bit atomics, and the conversions between millivolts, screen level units and pixels.
 * Single-level modes keep one screen level and millivolt value per analog channel, two-level modes
 * two per channel at element 2 x channel + level, two-line modes one screen level per line shared
 * by every channel. Drags and resets only post requests through PostLevel; stored levels change
 * through SetLevel or ApplyScreenLevel, which store screen units, derive millivolts and re-place
 * the marker.
 */
#include "scope/model/trigger/trigger_mode.h"

#include <platform/gdi/gdi_bits.h>
#include <algorithm>
#include <cmath>
#include <limits>

#include <dravelin/dravelin.h>
#include <scope/model/gdiops/gdiops.h>

#include "common/format/numtext.h"
#include "common/screen/screen.h"
#include "platform/trace/trace.h"
#include "scope/messages/frame_link.h"
#include "scope/model/core/channel.h"

namespace {

// x goes in the high 32 bits and y in the low, so one atomic store or load moves a whole point;
// Unpack sign-extends each half back.
uint64_t Pack(POINT p) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(p.x)) << 32) | static_cast<uint32_t>(p.y);
}
POINT Unpack(uint64_t v) {
  return POINT{static_cast<LONG>(static_cast<int32_t>(v >> 32)),
               static_cast<LONG>(static_cast<int32_t>(v & 0xFFFFFFFFu))};
}
int ClampToInt(int64_t v) {
  return static_cast<int>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
bool ValidSlot(int64_t slot) { return slot >= 0 && slot < CTriggerMode::kMarkerSlots; }

// The glyph's text position for a marker code.
POINT TextOrigin(int x, int y, int16_t code) {
  // Codes 2 and 3 shift the text origin; all others draw the text six pixels above the marker
  // point.
  if (code == 2) return POINT{x - 2, y - 5};
  if (code == 3) return POINT{x - 2, y - 7};
  return POINT{x, y - 6};
}

// Nothing is drawn without a device context that has a handle.
void DrawGlyph(CDC* dc, COLORREF color, int x, int y, int16_t code, const std::wstring& text) {
  if (dc == nullptr || dc->GetSafeHdc() == nullptr) return;
  const int16_t direction = code == 2 ? 2 : code == 3 ? 3 : code;
  DrawPentagonMarker(dc, color, x, y, direction);
  const POINT t = TextOrigin(x, y, code);
  VXDrawDefineText(dc->GetSafeHdc(), 14, L"Arial", TRANSPARENT, text.c_str(), static_cast<int32_t>(text.size()), t.x,
                   t.y);
}

}  // namespace

// ---------------------------------------------------------------------------
// CTriggerMode

CTriggerMode::CTriggerMode(int modeIndex) : CTriggerMode(modeIndex, kDefaultName) { m_markerColor.store(0); }

// Gives each held row of this mode a run of count consecutive value slots in table order: rows
// with counts 1, 4 and 1 get first slots 0, 1 and 5. ResetValues then loads the defaults.
CTriggerMode::CTriggerMode(int modeIndex, std::string name) : m_name(std::move(name)), m_nModeIndex(modeIndex) {
  m_markerColor.store(kDefaultMarkerColor);
  int next = 0;
  for (const TriggerParam& p : TriggerParams()) {
    if (p.mode != modeIndex || !p.value.held) continue;
    m_held[static_cast<size_t>(p.field)] = HeldField{&p, next};
    next += p.count;
  }
  ResetValues();
}

// An indexed row (count above 1) needs an index in 0..count-1; a single row ignores the index. A
// field with no held row yields null.
const CTriggerMode::HeldField* CTriggerMode::Held(TriggerField field, int index) const {
  const auto f = static_cast<size_t>(field);
  if (f >= m_held.size()) return nullptr;
  const HeldField& h = m_held[f];
  if (h.row == nullptr || (h.row->count > 1 && (index < 0 || index >= h.row->count))) return nullptr;
  return &h;
}

// -1 when Held refuses the field or index; a single row reads its one slot whatever index is
// passed.
std::int64_t CTriggerMode::GetValue(TriggerField field, int index) const {
  const HeldField* h = Held(field, index);
  if (h == nullptr) return -1;
  return m_values[static_cast<size_t>(h->first + (h->row->count > 1 ? index : 0))].load();
}

// The value passes the row's Keep first: truncated to 32 bits unless wide, then clamped. Example:
// a rule with lo 0 and hi 3 stores 7 as 3; a rule with lo above hi only truncates.
bool CTriggerMode::SetValue(TriggerField field, std::int64_t value, int index) {
  const HeldField* h = Held(field, index);
  if (h == nullptr) return false;
  m_values[static_cast<size_t>(h->first + (h->row->count > 1 ? index : 0))].store(h->row->value.Keep(value));
  return true;
}

// Element 0 of each row takes the row's first value, every other element its initial value.
void CTriggerMode::ResetValues() {
  for (const HeldField& h : m_held) {
    if (h.row == nullptr) continue;
    for (int i = 0; i < h.row->count; ++i) m_values[static_cast<size_t>(h.first + i)].store(h.row->value.Initial(i));
  }
}

// A slot outside 0..kMarkerSlots-1 reads as point (0, 0) and code 0.
POINT CTriggerMode::GetMarkerPoint(int slot) const {
  return ValidSlot(slot) ? Unpack(m_markers[static_cast<size_t>(slot)].load()) : POINT{0, 0};
}

int16_t CTriggerMode::GetMarkerCode(int slot) const {
  return ValidSlot(slot) ? m_codes[static_cast<size_t>(slot)].load() : int16_t{0};
}

// The base draws no marker, hits nothing and ignores drags and level resets; each of the three
// layout classes below overrides these.
void CTriggerMode::DrawMarkers(CDC*) {}
bool CTriggerMode::HitTest(POINT) { return false; }
void CTriggerMode::OnDrag(POINT, bool) {}
void CTriggerMode::ResetLevel() {}
void CTriggerMode::RecomputeMarkers() {}
void CTriggerMode::PlaceLevels(int) {}
// The base only restores table defaults; the layout classes below also reset sources and levels.
void CTriggerMode::SetDefaults() { ResetValues(); }

void CTriggerMode::DrawMarkerShape(CDC* dc, COLORREF color, int x, int y, int16_t code) {
  DrawGlyph(dc, color, x, y, code, L"T");
}

// The marker sits 11 pixels right of the grid; its height maps 200 level units onto the grid
// height, measuring 100 minus position minus level from the top. Example: grid 0..400, position 0,
// level 50 gives 50 x 400 / 200 = 100. Without the channel the marker goes to mid-grid.
POINT CTriggerMode::LevelToMarker(int channel, int level) const {
  const RECT g = GridRect();
  POINT p{ClampToInt(static_cast<int64_t>(g.right) + 11), 0};
  if (const CChannel* ch = Channel(channel)) {
    const int64_t units = 100 - static_cast<int64_t>(ch->GetPosition()) - level;
    const int64_t product = units * (static_cast<int64_t>(g.bottom) - g.top);
    // Rounded in 64 bits so that a far-off level saturates the point, not the sum.
    p.y = ClampToInt(static_cast<int64_t>(g.top) + numtext::RoundToNearestInt64(static_cast<double>(product) / 200.0));
  } else {
    p.y = ClampToInt((static_cast<int64_t>(g.top) + g.bottom) / 2);
  }
  return p;
}

// Inverse of LevelToMarker: above the grid reads 100, below it -100, otherwise (mid - y) / height
// x 200, then the channel position is subtracted. Example: grid 0..400, y 100, position 10 gives
// 50, then 40. A missing channel gives 0.
int CTriggerMode::ScreenYToLevel(int channel, int y, const RECT& grid) const {
  const CChannel* ch = Channel(channel);
  if (ch == nullptr) return 0;
  int v;
  if (y < grid.top) {
    v = 100;
  } else if (y > grid.bottom) {
    v = -100;
  } else {
    const int64_t mid = (static_cast<int64_t>(grid.top) + grid.bottom) / 2;
    const double height = static_cast<double>(static_cast<int64_t>(grid.bottom) - grid.top);
    v = static_cast<int16_t>(UserRound(static_cast<double>(mid - y) / height * 200.0));
  }
  return ClampToInt(static_cast<int64_t>(v) - ch->GetPosition());
}

// A box 17 pixels wide (x - 9 to x + 7) and 11 high (y - 5 to y + 5), computed in 64 bits so a
// marker near the int limits does not wrap.
bool CTriggerMode::InHitBox(POINT m, POINT pt) {
  const int64_t x = m.x, y = m.y;
  return pt.x >= x - 9 && pt.x < x + 8 && pt.y >= y - 5 && pt.y < y + 6;
}

int CTriggerMode::ChannelCount() const {
  const CChannelList* list = m_pChannels.load();
  return list ? static_cast<int>(list->size()) : 0;
}

CChannel* CTriggerMode::Channel(int channel) const {
  const CChannelList* list = m_pChannels.load();
  if (list == nullptr || channel < 0 || static_cast<size_t>(channel) >= list->size()) return nullptr;
  return (*list)[static_cast<size_t>(channel)].get();
}

double CTriggerMode::Scale(int channel) const {
  const CChannel* ch = Channel(channel);
  return ch ? ch->GetVoltsPerDiv(ch->GetVoltIndex()) : 0.0;
}

// Screen level is millivolts x 25 / scale, the inverse of the x 0.04 used when millivolts are
// derived back; scale 1000 and 500 mV give 12.5, rounded by UserRound. A zero or non-finite scale
// or input leaves *level untouched and returns false.
bool CTriggerMode::MillivoltsToScreen(int channel, double millivolts, int* level) const {
  const double scale = Scale(channel);
  if (scale == 0.0 || !std::isfinite(scale) || !std::isfinite(millivolts)) {
    plat::DebugTrace(numtext::Printf("%s: level of channel %d kept (scale unknown)\n", m_name.c_str(), channel));
    return false;
  }
  const double q = millivolts * 25 / scale;
  if (std::isnan(q)) return false;
  // An overrange level (9.9E37) stays far off the screen, never at the
  // edge of the integer range.
  const double limit = CChannel::kMaxScreenUnits;
  *level = q >= limit ? CChannel::kMaxScreenUnits : (q <= -limit ? -CChannel::kMaxScreenUnits : UserRound(q));
  return true;
}

RECT CTriggerMode::GridRect() const {
  const CScreen* s = m_pScreen.load();
  return s ? s->GetGridRect() : RECT{0, 0, 0, 0};
}

void CTriggerMode::StoreMarker(int slot, POINT p) {
  if (!ValidSlot(slot)) return;
  m_markers[static_cast<size_t>(slot)].store(Pack(p));
  m_codes[static_cast<size_t>(slot)].store(0);
}

// False when the channel is not in the list; the colour is then kept, and the source setters stop
// there with levels untouched.
bool CTriggerMode::TakeChannelColor(int channel) {
  const CChannel* ch = Channel(channel);
  if (ch == nullptr) return false;
  m_markerColor.store(ch->GetPenColor());
  return true;
}

// Posts the element and screen level under the pair's set identifier when set is true, else its
// move identifier; nothing is stored here, and PostToDataThread's result is returned.
bool CTriggerMode::PostLevel(bool set, int64_t element, int level) const {
  const scope::LevelPair& pair = GetLevelPair();
  return scope::PostToDataThread(set ? pair.set : pair.move, static_cast<uint64_t>(element), level);
}

// ---------------------------------------------------------------------------
// Single level

namespace {
bool IsAnalog(int channel) { return channel >= 0 && channel < CTriggerMode::kAnalogChannels; }
}  // namespace

// The source is stored even when it is not a listed channel; for an analog one the current
// millivolts are applied again, so screen level and marker follow that channel's present scale.
void CTriggerModeSingleLevel::SetSource(int channel) {
  m_nSource.store(channel);
  if (!TakeChannelColor(channel)) return;
  if (IsAnalog(channel)) SetLevel(channel, GetLevel(channel));
}

// Millivolts become rounded screen units, and millivolts are then derived back from those units so
// both agree; a failed conversion leaves everything as it was.
void CTriggerModeSingleLevel::SetLevel(int channel, double millivolts) {
  if (Channel(channel) == nullptr || !IsAnalog(channel)) return;
  int v = 0;
  if (!MillivoltsToScreen(channel, millivolts, &v)) return;
  m_level[static_cast<size_t>(channel)].store(v);
  UpdateLevelFromScreen(channel);
  SetMarkerPosition(channel, v);
}

// Millivolts are screen level x scale x 0.04: level 13 at scale 1000 gives 520.
void CTriggerModeSingleLevel::UpdateLevelFromScreen(int channel) {
  if (!IsLevelChannel(channel)) return;
  const size_t i = static_cast<size_t>(channel);
  m_mv[i].store(m_level[i].load() * Scale(channel) * 0.04);
}

void CTriggerModeSingleLevel::SetMarkerPosition(int channel, int level) {
  StoreMarker(channel, LevelToMarker(channel, level));
}

double CTriggerModeSingleLevel::GetLevel(int channel) const {
  return IsAnalog(channel) ? m_mv[static_cast<size_t>(channel)].load() : 0.0;
}

int CTriggerModeSingleLevel::GetScreenLevel(int channel) const {
  return IsAnalog(channel) ? m_level[static_cast<size_t>(channel)].load() : 0;
}

void CTriggerModeSingleLevel::SetScreenLevel(int channel, int level) {
  if (IsAnalog(channel)) m_level[static_cast<size_t>(channel)].store(CChannel::SaturateScreenUnits(level));
}

void CTriggerModeSingleLevel::DrawMarkers(CDC* dc) {
  const int src = GetSource();
  if (!IsAnalog(src)) return;
  const POINT p = GetMarkerPoint(src);
  DrawMarkerShape(dc, GetMarkerColor(), p.x, p.y, GetMarkerCode(src));
}

bool CTriggerModeSingleLevel::HitTest(POINT pt) {
  const int src = GetSource();
  return IsLevelChannel(src) && InHitBox(GetMarkerPoint(src), pt);
}

// While dragging, a move is posted only when the level differs from the stored one; the final call
// always posts a set.
void CTriggerModeSingleLevel::OnDrag(POINT pt, bool final) {
  const int src = GetSource();
  if (!IsAnalog(src) || !HasGrid()) return;
  const int v = ScreenYToLevel(src, pt.y, GridRect());
  if (!final && v == GetScreenLevel(src)) return;
  PostLevel(final, src, v);
}

// A set to 0 is posted only when the source's level is not already 0.
void CTriggerModeSingleLevel::ResetLevel() {
  const int src = GetSource();
  if (IsAnalog(src) && GetScreenLevel(src) != 0) PostLevel(true, src, 0);
}

void CTriggerModeSingleLevel::RecomputeMarkers() {
  const int src = GetSource();
  SetMarkerPosition(src, GetScreenLevel(src));
}

// Keeps the millivolts and recomputes screen units for the channel's new scale; when the scale is
// unknown the old screen level stays. The marker is placed either way.
void CTriggerModeSingleLevel::PlaceLevels(int channel) {
  if (!IsLevelChannel(channel)) return;
  int v = 0;
  if (MillivoltsToScreen(channel, GetLevel(channel), &v)) SetScreenLevel(channel, v);
  SetMarkerPosition(channel, GetScreenLevel(channel));
}

void CTriggerModeSingleLevel::SetDefaults() {
  CTriggerMode::SetDefaults();
  m_nSource.store(0);
  ZeroLevels();
}

void CTriggerModeSingleLevel::ZeroLevels() {
  for (auto& v : m_mv) v.store(0.0);
  for (auto& v : m_level) v.store(0);
}

// The element is the channel; the level is saturated, stored, turned into millivolts and its
// marker moved. Elements outside the analog channels return false.
bool CTriggerModeSingleLevel::ApplyScreenLevel(int64_t element, int64_t screenLevel) {
  if (element < 0 || element >= kAnalogChannels) return false;
  const int channel = static_cast<int>(element);
  const int v = CChannel::SaturateScreenUnits(screenLevel);
  SetScreenLevel(channel, v);
  UpdateLevelFromScreen(channel);
  SetMarkerPosition(channel, v);
  return true;
}

double CTriggerModeSingleLevel::GetElementMillivolts(int64_t element) const {
  return element >= 0 && element < kAnalogChannels ? GetLevel(static_cast<int>(element)) : 0.0;
}

// ---------------------------------------------------------------------------
// Two levels

void CTriggerModeTwoLevel::SetSource(int channel) {
  // As the single-level SetSource, for both of the channel's levels.
  m_nSource.store(channel);
  if (!TakeChannelColor(channel)) return;
  if (!IsAnalog(channel)) return;
  SetLevel(channel, 0, GetLevel(channel, 0));
  SetLevel(channel, 1, GetLevel(channel, 1));
}

void CTriggerModeTwoLevel::SetLevel(int channel, int level, double millivolts) {
  if (Channel(channel) == nullptr || !IsAnalog(channel) || !ValidLevel(level)) return;
  int v = 0;
  if (!MillivoltsToScreen(channel, millivolts, &v)) return;
  m_level[static_cast<size_t>(2 * channel + level)].store(v);
  UpdateLevelFromScreen(channel, level);
  SetMarkerPosition(channel, level, v);
}

void CTriggerModeTwoLevel::UpdateLevelFromScreen(int channel, int level) {
  if (!IsLevelChannel(channel) || !ValidLevel(level)) return;
  const size_t i = static_cast<size_t>(2 * channel + level);
  m_mv[i].store(m_level[i].load() * Scale(channel) * 0.04);
}

void CTriggerModeTwoLevel::SetMarkerPosition(int channel, int level, int screenLevel) {
  if (channel < 0 || !ValidLevel(level)) return;
  // The slot is formed in 64 bits so a large channel cannot overflow before ValidSlot rejects it.
  const int64_t slot = 2 * static_cast<int64_t>(channel) + level;
  if (ValidSlot(slot)) StoreMarker(static_cast<int>(slot), LevelToMarker(channel, screenLevel));
}

double CTriggerModeTwoLevel::GetLevel(int channel, int level) const {
  return IsAnalog(channel) && ValidLevel(level) ? m_mv[static_cast<size_t>(2 * channel + level)].load() : 0.0;
}

int CTriggerModeTwoLevel::GetScreenLevel(int channel, int level) const {
  return IsAnalog(channel) && ValidLevel(level) ? m_level[static_cast<size_t>(2 * channel + level)].load() : 0;
}

void CTriggerModeTwoLevel::SetScreenLevel(int channel, int level, int screenLevel) {
  if (IsAnalog(channel) && ValidLevel(level))
    m_level[static_cast<size_t>(2 * channel + level)].store(CChannel::SaturateScreenUnits(screenLevel));
}

void CTriggerModeTwoLevel::DrawLabelledMarker(CDC* dc, COLORREF color, int x, int y, int16_t code,
                                              const std::string& label) {
  DrawGlyph(dc, color, x, y, code, GdiWidenUtf8(label));
}

// Both levels of the source are drawn, labelled 1 and 2.
void CTriggerModeTwoLevel::DrawMarkers(CDC* dc) {
  const int src = GetSource();
  if (!IsAnalog(src)) return;
  for (int level = 0; level < 2; ++level) {
    const int slot = 2 * src + level;
    const POINT p = GetMarkerPoint(slot);
    DrawLabelledMarker(dc, GetMarkerColor(), p.x, p.y, GetMarkerCode(slot),
                       numtext::Printf("%ld", static_cast<long>(level) + 1));
  }
}

// Level 0 is tried first, so it wins where the two boxes overlap; a hit selects the level and
// forgets the previous drag's sent values.
bool CTriggerModeTwoLevel::HitTest(POINT pt) {
  const int src = GetSource();
  if (!IsLevelChannel(src)) return false;
  for (int level = 0; level < 2; ++level) {
    if (InHitBox(GetMarkerPoint(2 * src + level), pt)) {
      m_nSelected.store(level);
      ClearDrag();
      return true;
    }
  }
  return false;
}

// The value this drag last posted for the level, or the model's level before any post.
int CTriggerModeTwoLevel::DragLevel(int source, int level) const {
  const size_t i = static_cast<size_t>(level);
  return m_sentValid[i].load() ? m_sent[i].load() : GetScreenLevel(source, level);
}

void CTriggerModeTwoLevel::ClearDrag() {
  for (auto& v : m_sentValid) v.store(false);
  for (auto& v : m_sent) v.store(0);
}

// Keeps level 0 at or above level 1 while dragging: moving level 0 down to or past level 1 pushes
// level 1 along, and moving level 1 up to or past level 0 pushes level 0. Example: levels 20 and
// 10, level 0 dragged to 5: level 1 moves to 5, then level 0. Moves that fail to post are not
// recorded.
void CTriggerModeTwoLevel::OnDrag(POINT pt, bool final) {
  const int src = GetSource();
  if (!IsAnalog(src) || !HasGrid()) return;
  const int sel = GetSelectedLevel() == 1 ? 1 : 0;
  const int other = 1 - sel;
  const int v = ScreenYToLevel(src, pt.y, GridRect());
  auto move = [&](int level) {
    if (PostLevel(false, 2 * src + level, v)) {
      m_sent[static_cast<size_t>(level)].store(v);
      m_sentValid[static_cast<size_t>(level)].store(true);
    }
  };
  if (final) {
    // The other level as this drag last pushed it, not as the model holds it
    // while the data thread may still be working through the moves.
    PostLevel(true, 2 * src + other, DragLevel(src, other));
    PostLevel(true, 2 * src + sel, v);
    ClearDrag();
    return;
  }
  const int cur = DragLevel(src, sel);
  if (v == cur) return;
  if (sel == 0) {
    if (v < cur && v <= DragLevel(src, 1)) move(1);
  } else {
    if (v > cur && v >= DragLevel(src, 0)) move(0);
  }
  move(sel);
}

// Resetting the selected level to 0 also resets the other where they would cross: a level 0 reset
// pulls a level 1 at or above 0 down, a level 1 reset lifts a level 0 at or below 0. Example:
// levels 30 and 10, level 0 reset: both become 0.
void CTriggerModeTwoLevel::ResetLevel() {
  const int src = GetSource();
  if (!IsAnalog(src)) return;
  const int sel = GetSelectedLevel() == 1 ? 1 : 0;
  ClearDrag();
  if (GetScreenLevel(src, sel) == 0) return;
  if (sel == 0) {
    if (GetScreenLevel(src, 1) >= 0) PostLevel(true, 2 * src + 1, 0);
  } else {
    if (GetScreenLevel(src, 0) <= 0) PostLevel(true, 2 * src, 0);
  }
  PostLevel(true, 2 * src + sel, 0);
}

void CTriggerModeTwoLevel::RecomputeMarkers() {
  const int src = GetSource();
  for (int level = 0; level < 2; ++level) SetMarkerPosition(src, level, GetScreenLevel(src, level));
}

void CTriggerModeTwoLevel::PlaceLevels(int channel) {
  if (!IsLevelChannel(channel)) return;
  for (int level = 0; level < 2; ++level) {
    int v = 0;
    if (MillivoltsToScreen(channel, GetLevel(channel, level), &v)) SetScreenLevel(channel, level, v);
    SetMarkerPosition(channel, level, GetScreenLevel(channel, level));
  }
}

void CTriggerModeTwoLevel::SetDefaults() {
  CTriggerMode::SetDefaults();
  m_nSource.store(0);
  m_nSelected.store(0);
  ZeroLevels();
  ClearDrag();
}

void CTriggerModeTwoLevel::ZeroLevels() {
  for (auto& v : m_mv) v.store(0.0);
  for (auto& v : m_level) v.store(0);
}

// Element 2 x channel + level: element 5 is channel 2, level 1.
bool CTriggerModeTwoLevel::ApplyScreenLevel(int64_t element, int64_t screenLevel) {
  if (element < 0 || element >= 2 * kAnalogChannels) return false;
  const int channel = static_cast<int>(element / 2), level = static_cast<int>(element % 2);
  const int v = CChannel::SaturateScreenUnits(screenLevel);
  SetScreenLevel(channel, level, v);
  UpdateLevelFromScreen(channel, level);
  SetMarkerPosition(channel, level, v);
  return true;
}

double CTriggerModeTwoLevel::GetElementMillivolts(int64_t element) const {
  if (element < 0 || element >= 2 * kAnalogChannels) return 0.0;
  return GetLevel(static_cast<int>(element / 2), static_cast<int>(element % 2));
}

// ---------------------------------------------------------------------------
// Two lines

int CTriggerModeTwoLine::GetLineSource(int line) const {
  if (line == 0) return m_nScl.load();
  if (line == 1) return m_nSda.load();
  return -1;
}

// Any line other than 0 writes the SDA source; only when the changed line is the active one are
// the marker colour and that line's level re-applied.
void CTriggerModeTwoLine::SetLineSource(int line, int channel) {
  (line == 0 ? m_nScl : m_nSda).store(channel);
  if (m_nActive.load() != line) return;
  if (!TakeChannelColor(channel)) return;
  // The levels are kept for the analog channels only; a logic pod has none.
  if (IsAnalog(channel)) SetLevel(channel, line, GetLevel(channel, line));
}

void CTriggerModeTwoLine::SetSclSource(int channel) { SetLineSource(0, channel); }
void CTriggerModeTwoLine::SetSdaSource(int channel) { SetLineSource(1, channel); }

// A refused line is traced and leaves the active line. An accepted one takes its source's colour
// and re-applies that source's level under the present scale.
bool CTriggerModeTwoLine::SetActiveLine(int line) {
  if (!ValidLine(line)) {
    plat::DebugTrace(numtext::Printf("%s: active line %d refused\n", GetName().c_str(), line));
    return false;
  }
  m_nActive.store(line);
  const int src = GetLineSource(line);
  if (TakeChannelColor(src) && IsAnalog(src)) SetLevel(src, line, GetLevel(src, line));
  return true;
}

void CTriggerModeTwoLine::SetLevel(int channel, int line, double millivolts) {
  if (Channel(channel) == nullptr || !IsAnalog(channel) || !ValidLine(line)) return;
  int v = 0;
  if (!MillivoltsToScreen(channel, millivolts, &v)) return;
  SetLineLevel(line, v);
}

// The one screen level of a line is written into that line's element for every analog channel,
// each deriving millivolts from its own scale and moving its marker. Example: level 10 gives 400
// mV at scale 1000 and 40 mV at scale 100.
void CTriggerModeTwoLine::SetLineLevel(int line, int screenLevel) {
  if (!ValidLine(line)) return;
  screenLevel = CChannel::SaturateScreenUnits(screenLevel);
  for (int channel = 0; channel < kAnalogChannels; ++channel) {
    m_level[static_cast<size_t>(2 * channel + line)].store(screenLevel);
    UpdateLevelFromScreen(channel, line);
    SetMarkerPosition(channel, line, screenLevel);
  }
}

void CTriggerModeTwoLine::UpdateLevelFromScreen(int channel, int line) {
  if (!IsLevelChannel(channel) || !ValidLine(line)) return;
  const size_t i = static_cast<size_t>(2 * channel + line);
  m_mv[i].store(m_level[i].load() * Scale(channel) * 0.04);
}

void CTriggerModeTwoLine::SetMarkerPosition(int channel, int line, int screenLevel) {
  if (channel < 0 || !ValidLine(line)) return;
  const int64_t slot = 2 * static_cast<int64_t>(channel) + line;
  if (ValidSlot(slot)) StoreMarker(static_cast<int>(slot), LevelToMarker(channel, screenLevel));
}

double CTriggerModeTwoLine::GetLevel(int channel, int line) const {
  return IsAnalog(channel) && ValidLine(line) ? m_mv[static_cast<size_t>(2 * channel + line)].load() : 0.0;
}

int CTriggerModeTwoLine::GetScreenLevel(int channel, int line) const {
  return IsAnalog(channel) && ValidLine(line) ? m_level[static_cast<size_t>(2 * channel + line)].load() : 0;
}

// Only the active line's marker on its own source is drawn.
void CTriggerModeTwoLine::DrawMarkers(CDC* dc) {
  const int src = ActiveSource();
  if (!IsAnalog(src)) return;
  const int slot = 2 * src + m_nActive.load();
  const POINT p = GetMarkerPoint(slot);
  DrawMarkerShape(dc, GetMarkerColor(), p.x, p.y, GetMarkerCode(slot));
}

bool CTriggerModeTwoLine::HitTest(POINT pt) {
  const int src = ActiveSource();
  return IsLevelChannel(src) && InHitBox(GetMarkerPoint(2 * src + m_nActive.load()), pt);
}

// Drags the active line's level through its source; as in the single-level drag, a move is posted
// only on change.
void CTriggerModeTwoLine::OnDrag(POINT pt, bool final) {
  const int line = m_nActive.load();
  const int src = GetLineSource(line);
  if (!IsAnalog(src) || !HasGrid()) return;
  const int v = ScreenYToLevel(src, pt.y, GridRect());
  if (!final && v == GetScreenLevel(src, line)) return;
  PostLevel(final, 2 * src + line, v);
}

void CTriggerModeTwoLine::ResetLevel() {
  const int line = m_nActive.load();
  const int src = GetLineSource(line);
  if (IsAnalog(src) && GetScreenLevel(src, line) != 0) PostLevel(true, 2 * src + line, 0);
}

void CTriggerModeTwoLine::RecomputeMarkers() {
  const int line = m_nActive.load();
  const int src = GetLineSource(line);
  SetMarkerPosition(src, line, GetScreenLevel(src, line));
}

void CTriggerModeTwoLine::PlaceLevels(int channel) {
  if (!IsLevelChannel(channel)) return;
  for (int line = 0; line < 2; ++line) {
    const size_t i = static_cast<size_t>(2 * channel + line);
    const double millivolts = m_mv[i].load();
    int v = 0;
    const bool known = MillivoltsToScreen(channel, millivolts, &v);
    if (known && GetLineSource(line) == channel) {
      // The line's own channel sets the line's one screen level; the other
      // channels' millivolts follow it, this channel's stay as they were.
      SetLineLevel(line, v);
      m_mv[i].store(millivolts);
      continue;
    }
    // Another channel's view of the line: the line's screen level stays and
    // this channel's millivolts follow its new scale (kept when unknown).
    if (known) UpdateLevelFromScreen(channel, line);
    SetMarkerPosition(channel, line, GetScreenLevel(channel, line));
  }
}

void CTriggerModeTwoLine::SetDefaults() {
  CTriggerMode::SetDefaults();
  m_nScl.store(0);
  m_nSda.store(1);
  m_nActive.store(0);
  for (auto& v : m_mv) v.store(0.0);
  for (auto& v : m_level) v.store(0);
}

bool CTriggerModeTwoLine::ApplyScreenLevel(int64_t element, int64_t screenLevel) {
  if (element < 0 || element >= 2 * kAnalogChannels) return false;
  SetLineLevel(static_cast<int>(element % 2), CChannel::SaturateScreenUnits(screenLevel));
  return true;
}

double CTriggerModeTwoLine::GetElementMillivolts(int64_t element) const {
  if (element < 0 || element >= 2 * kAnalogChannels) return 0.0;
  return GetLevel(static_cast<int>(element / 2), static_cast<int>(element % 2));
}
