/*
 * Holds the horizontal settings: the timebase table and index, position, memory depth and an
 * auxiliary text, and derives from them the trigger-position marker on the screen grid. Both
 * SetTimebaseIndex and SetPosition end in UpdateMarker, so the marker follows whichever changed
 * last. Grid geometry and division count come from the screen, falling back to an empty rectangle
 * and 10 divisions when there is none. A windowed-sinc table built at construction serves Resample
 * for fractional steps, which FindTriggerOffset also applies to a trigger snapshot.
 */
#include "scope/model/core/horizontal.h"

#include <cmath>
#include <cstdlib>

#include "common/screen/screen.h"
#include "model_math.h"

using model_math::Clamp;
using model_math::Round32;
using model_math::Round64;

CHorizontal::CHorizontal() { BuildInterpolationTable(); }

// Row p-1 holds 8 taps at sample offsets -3..+4 for a point p/1000 of a sample past tap 3. Because
// p runs from 1 to 999, f - i is never zero and the sinc never divides by zero. p = 0 needs no
// row, since Resample then copies the sample. Each row is normalised to sum 1, so a constant
// signal passes unchanged.
void CHorizontal::BuildInterpolationTable() {
  static constexpr double kPi = 3.141592653589793;
  static constexpr double kWindow[kTaps] = {0.0619, 0.1104, 0.1519, 0.1758, 0.1758, 0.1519, 0.1104, 0.0619};
  for (int p = 1; p < kPhases; ++p) {
    const double f = p / 1000.0;
    double raw[kTaps];
    double sum = 0.0;
    for (int t = 0; t < kTaps; ++t) {
      const int i = t - 3;
      const double a = kPi * (f - i);
      raw[t] = std::sin(a) / a * kWindow[t];
      sum += raw[t];
    }
    for (int t = 0; t < kTaps; ++t) m_table[p - 1][t] = raw[t] / sum;
  }
}

// The key is the count of entries so far, so entries added only here are numbered 0, 1, 2… in call
// order; FindTimebaseIndex depends on this by scanning keys 0 to size-1.
void CHorizontal::AddTimebase(int64_t nanoseconds, const std::string& text) {
  const int key = static_cast<int>(m_timebaseValues.size());
  m_timebaseValues[key] = nanoseconds;
  m_timebaseTexts[key] = text;
}

std::string CHorizontal::GetTimebaseText(int index) const {
  auto it = m_timebaseTexts.find(index);
  return it == m_timebaseTexts.end() ? std::string() : it->second;
}

// An unknown index yields kDefaultTimebase, so SetTimebaseIndex with a bad index still sets a
// usable timebase.
int64_t CHorizontal::GetTimebaseValue(int index) const {
  auto it = m_timebaseValues.find(index);
  return it == m_timebaseValues.end() ? kDefaultTimebase : it->second;
}

int CHorizontal::FindTimebaseIndex(int64_t nanoseconds) const {
  for (int i = 0; i < static_cast<int>(m_timebaseValues.size()); ++i) {
    auto it = m_timebaseValues.find(i);
    if (it != m_timebaseValues.end() && it->second == nanoseconds) return i;
  }
  return -1;
}

// The index is stored even when the table lacks it. Time per point is timebase·1000 / points per
// division; the clamp keeps the ·1000 from overflowing. Example: timebase 1000 at 50 points per
// division gives 20.
void CHorizontal::SetTimebaseIndex(int index) {
  m_nTimebaseIndex.store(index);
  const int64_t t = GetTimebaseValue(index);
  // Table values are at most 100 s per division; keep a foreign one in range.
  const int64_t limited = Clamp<int64_t>(t, INT64_MIN / 1000, INT64_MAX / 1000);
  m_nTimePerPoint.store(limited * 1000 / m_nPointsPerDivision);
  UpdateMarker(GetPosition());
}

void CHorizontal::SetPosition(int64_t position) {
  position = Clamp(position, -kMaxPosition, kMaxPosition);
  m_nPosition.store(position);
  UpdateMarker(position);
}

namespace {
constexpr int32_t kMemoryDepths[] = {4000, 16000, 32000, 64000};
}

bool CHorizontal::SetMemoryDepthIndex(int index) {
  if (index < 0 || index > 3) return false;
  m_nMemoryDepthIndex.store(index);
  m_nMemoryDepth.store(kMemoryDepths[index]);
  return true;
}

// A depth equal to a table entry also sets its index. Any other positive depth is stored, and the
// index keeps its old value.
bool CHorizontal::SetMemoryDepth(int depth) {
  if (depth < 1) return false;
  for (int i = 0; i < 4; ++i)
    if (kMemoryDepths[i] == depth) return SetMemoryDepthIndex(i);
  m_nMemoryDepth.store(depth);  // a depth of the dialog's decade list
  return true;
}

std::string CHorizontal::GetAuxText() const {
  std::lock_guard<std::mutex> lock(m_textLock);
  return m_auxText;
}

void CHorizontal::SetAuxText(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_textLock);
  m_auxText = text;
}

RECT CHorizontal::GetGridRect() const {
  CScreen* screen = GetScreen();
  return screen != nullptr ? screen->GetGridRect() : RECT{0, 0, 0, 0};
}

int CHorizontal::GetXDivisions() const {
  CScreen* screen = GetScreen();
  return screen != nullptr && screen->GetMainGrid() != nullptr ? screen->GetXDivisions() : 10;
}

// x = centre − width·position·0.001 / (divisions·timebase), so a positive position moves the
// marker left. Example: width 500, 10 divisions, timebase 1000, position 1,000,000 gives centre −
// 50. The 128-bit product cannot overflow. Past either grid edge the marker is pinned to that
// edge, and the state records the side. Y sits 10 pixels above the grid top.
void CHorizontal::UpdateMarker(int64_t position) {
  const RECT g = GetGridRect();
  const int64_t w = static_cast<int64_t>(g.right) - g.left;
  const int64_t c = (static_cast<int64_t>(g.left) + g.right) / 2;
  const double dt = static_cast<double>(GetXDivisions()) * static_cast<double>(GetTimebase());
  int64_t x = c;
  if (dt > 0.0) {
    const double product = static_cast<double>(static_cast<__int128>(w) * position);
    x = model_math::SatAdd(c, Round64(-product * 0.001 / dt));
  }
  int state = kMarkerInside;
  if (x < g.left) {
    x = g.left;
    state = kMarkerLeft;
  } else if (x > g.right) {
    x = g.right;
    state = kMarkerRight;
  }
  m_markerX.store(static_cast<int32_t>(x));
  m_markerY.store(static_cast<int32_t>(Clamp<int64_t>(static_cast<int64_t>(g.top) - 10, INT32_MIN, INT32_MAX)));
  m_nMarkerState.store(static_cast<int16_t>(state));
}

// Inverse of UpdateMarker, quantised to fiftieths of a division: u counts those steps from the
// centre, and u·t·1000/50 turns them into a position. Example: width 500, 10 divisions, a click 25
// pixels left of centre gives u = 25 and position 500·t, which UpdateMarker maps back to 25 pixels
// left. A click at or beyond an edge gives ±half a screen.
int64_t CHorizontal::PositionFromX(POINT point) const {
  const RECT g = GetGridRect();
  const int64_t t = GetTimebase();
  const int64_t d = GetXDivisions();
  const int64_t halfScreen = Clamp<int64_t>(t * d * 500, -kMaxPosition, kMaxPosition);
  if (point.x <= g.left) return halfScreen;
  if (point.x >= g.right) return -halfScreen;
  // Here left < x < right, so the width is at least 2.
  const int64_t w = static_cast<int64_t>(g.right) - g.left;
  const int64_t c = (static_cast<int64_t>(g.left) + g.right) / 2;
  const int64_t u = Round64(static_cast<double>(c - point.x) * static_cast<double>(d * 50) / static_cast<double>(w));
  return Clamp<int64_t>(u * t * 1000 / 50, -kMaxPosition, kMaxPosition);
}

// a counts whole fiftieths of a division dragged since the anchor, and delta = a·t·20. m works out
// equal to a, so the anchor advances only by the pixels those whole steps cover, and leftover
// pixels count toward the next drag. Subtracting delta makes a drag to the right move the marker
// right.
int64_t CHorizontal::DragPosition(POINT point) {
  const RECT g = GetGridRect();
  const int64_t w = static_cast<int64_t>(g.right) - g.left;
  const int64_t d = GetXDivisions();
  const int64_t t = GetTimebase();
  const int64_t position = GetPosition();
  if (w <= 0 || d <= 0 || t <= 0) return position;  // nothing to drag across
  const int64_t a = (static_cast<int64_t>(point.x) - m_anchorX.load()) * d * 50 / w;
  const int64_t delta = a * t * 20;
  if (delta != 0) {
    const int64_t m = delta * 50 / (t * 1000);
    m_anchorX.store(static_cast<int32_t>(m_anchorX.load() + m * w / (d * 50)));
  }
  return Clamp(model_math::SatSub(position, delta), -kMaxPosition, kMaxPosition);
}

// step is in thousandths of a sample: point k lies at start + k·step/1000. Whole positions copy a
// sample; fractional ones weight 8 neighbours with the table row for that fraction. Example: step
// 250 gives points at s, s+0.25, s+0.5, s+0.75. Taps past either end reuse the first or last
// sample. An empty buffer, a bad start or a negative step fills zeros. Results are rounded and
// clamped to int16.
void CHorizontal::Resample(std::span<const int16_t> buffer, int64_t start, int16_t* destination, int count,
                           int step) const {
  if (destination == nullptr || count <= 0) return;
  const int64_t size = static_cast<int64_t>(buffer.size());
  if (size == 0 || start < 0 || start >= size || step < 0) {
    for (int k = 0; k < count; ++k) destination[k] = 0;
    return;
  }
  const int16_t* src = buffer.data();
  for (int k = 0; k < count; ++k) {
    const int64_t q = static_cast<int64_t>(k) * step;
    const int64_t s = start + q / 1000;
    const int p = static_cast<int>(q % 1000);
    if (p == 0) {
      destination[k] = src[Clamp<int64_t>(s, 0, size - 1)];
      continue;
    }
    const std::array<double, kTaps>& row = m_table[p - 1];
    double acc = 0.0;
    if (s - 3 >= 0 && s + 4 < size) {
      const int16_t* base = src + (s - 3);
      for (int t = 0; t < kTaps; ++t) acc += base[t] * row[t];
    } else {
      for (int t = 0; t < kTaps; ++t) acc += src[Clamp<int64_t>(s + t - 3, 0, size - 1)] * row[t];
    }
    destination[k] = static_cast<int16_t>(Clamp<int32_t>(Round32(acc), INT16_MIN, INT16_MAX));
  }
}

// snapshot[0] is the trigger level and snapshot[1..8] are eight samples. Points are resampled from
// the fifth entry, snapshot[4], in steps of 1000/factor thousandths; the result is the first
// sub-step k ≥ 1 hitting the level exactly, else the nearest. Example: factor 4 gives points at 0,
// 0.25, 0.5 and 0.75 of a sample. It returns 0 when snapshot[4] already equals the level, or when
// every difference is at least 4095.
int CHorizontal::FindTriggerOffset(double factor, const int16_t* snapshot) const {
  if (snapshot == nullptr || !(factor > 1.0)) return 0;  // NaN too
  const int level = snapshot[0];
  if (snapshot[4] == level) return 0;
  // Beyond 1000 sub-steps the step is 0 and every point is the trigger
  // sample, so more points cannot change the answer.
  const int n = factor >= 1001.0 ? 1001 : static_cast<int>(factor);
  const int step = static_cast<int>(1000.0 / factor);
  int16_t points[1001];
  Resample(std::span<const int16_t>(snapshot + 1, 8), 3, points, n, step);
  int best = 0;
  int bestDiff = 4095;
  for (int k = 1; k < n; ++k) {
    const int diff = std::abs(points[k] - level);
    if (diff == 0) return k;
    if (diff < bestDiff) {
      bestDiff = diff;
      best = k;
    }
  }
  return best;
}
