/*
 * Holds one channel's settings in atomics, each setter storing a single field. The volt, probe,
 * coupling, bandwidth and fine/coarse tables live together in one ChannelTables. They are changed
 * only through EditTables and read through GetTables, which hands out a shared snapshot under
 * m_tablesLock. The name has its own mutex. A position change also recomputes the level marker's
 * point and state from the grid rectangle passed in.
 */
#include "scope/model/core/channel.h"

#include <common/format/format.h>

#include "model_math.h"
#include "platform/trace/trace.h"
#include "scope/model/core/horizontal.h"

namespace {

// A missing key gives the value-initialised mapped type: 0.0 for a factor or value, an empty
// string for a text.
template <class M>
typename M::mapped_type Lookup(const M& map, int32_t key) {
  auto it = map.find(key);
  return it == map.end() ? typename M::mapped_type() : it->second;
}

}  // namespace

CChannel::CChannel() : m_tables(std::make_shared<ChannelTables>()) {}

CChannel::~CChannel() = default;

// Channels with index 4 and above are logic channels. Init drops any held sample record and
// returns the channel to volt index 6 and probe 0, with the marker inside the grid.
void CChannel::Init(int index, int position) {
  m_bLogic.store(index >= 4 ? 1 : 0);
  m_pData.reset();
  m_nIndex.store(index);
  m_nOn.store(1);
  m_nPosition.store(SaturateScreenUnits(position));
  m_nVoltIndex.store(6);
  m_nProbe.store(0);
  m_nCoupling.store(0);
  m_nInvert.store(0);
  m_nBandwidthLimit.store(0);
  m_bPenPresent.store(1);
  m_penStyle.store(PS_SOLID);
  m_penWidth.store(0);
  m_penColor.store(0);
  m_bBrushPresent.store(1);
  m_brushStyle.store(BS_SOLID);
  m_brushColor.store(0xC0C0C0);
  m_markerX.store(0);
  m_markerY.store(0);
  m_nMarkerState.store(kMarkerInside);
}

void CChannel::SetPenColor(COLORREF color, int) { m_penColor.store(color); }
void CChannel::SetBrushColor(COLORREF color, int) { m_brushColor.store(color); }
void CChannel::SetEnabled(int on) { m_nOn.store(on); }

// The position is saturated before it is stored, so the stored value and the marker computed from
// it always agree.
void CChannel::SetPosition(int position, const RECT& grid) {
  position = SaturateScreenUnits(position);
  m_nPosition.store(position);
  UpdateMarker(position, grid);
}

void CChannel::SetVoltIndex(int index) { m_nVoltIndex.store(index); }

// Rewrites each volt text as the table's value times the new probe's factor; for example, 100 with
// factor 10 is formatted from 1000. Only keys 0 to size-1 are visited. A probe with no factor
// gives 0 for every text.
void CChannel::SetProbe(int index) {
  m_nProbe.store(index);
  plat::DebugTrace(GetName() + ":Set Probe");
  EditTables([index](ChannelTables& t) {
    const double factor = Lookup(t.probeFactors, index);
    const int count = static_cast<int>(t.voltValues.size());
    for (int i = 0; i < count; ++i) t.voltTexts[i] = FormatVoltsPerDiv(Lookup(t.voltValues, i) * factor);
  });
}

void CChannel::SetCoupling(int index) { m_nCoupling.store(index); }
void CChannel::SetInvert(int invert) { m_nInvert.store(invert); }
void CChannel::SetBandwidthLimit(int index) { m_nBandwidthLimit.store(index); }
void CChannel::SetFineCoarse(int fine) { m_nFineCoarse.store(fine); }

// Compares doubles exactly and returns the first matching index, or -1 when none matches. Keys at
// or beyond the table's size are never searched.
int CChannel::FindVoltIndex(double millivolts) const {
  auto tables = GetTables();
  const int count = static_cast<int>(tables->voltValues.size());
  for (int i = 0; i < count; ++i) {
    auto it = tables->voltValues.find(i);
    if (it != tables->voltValues.end() && it->second == millivolts) return i;
  }
  return -1;
}

// Draws nothing here; CChannelKLX300 supplies the trace drawing.
void CChannel::DrawWave(CDC*, const RECT&, CHorizontal*) {}

// The new scale takes the next key, the table's current size. Its text is not scaled by the probe
// until the next SetProbe.
void CChannel::AddVoltScale(double millivolts) {
  EditTables([millivolts](ChannelTables& t) {
    const int key = static_cast<int>(t.voltValues.size());
    t.voltValues[key] = millivolts;
    t.voltTexts[key] = FormatVoltsPerDiv(millivolts);
  });
}

// Each map is keyed by its own size, so factors and texts stay paired only while both maps have
// the same size.
void CChannel::AddProbe(const std::string& text, double factor) {
  EditTables([&](ChannelTables& t) {
    t.probeFactors[static_cast<int>(t.probeFactors.size())] = factor;
    t.probeTexts[static_cast<int>(t.probeTexts.size())] = text;
  });
}

void CChannel::SetCouplingText(int key, const std::string& text) {
  EditTables([&](ChannelTables& t) { t.couplingTexts[key] = text; });
}
void CChannel::SetBandwidthText(int key, const std::string& text) {
  EditTables([&](ChannelTables& t) { t.bandwidthTexts[key] = text; });
}
void CChannel::SetFineCoarseText(int key, const std::string& text) {
  EditTables([&](ChannelTables& t) { t.fineCoarseTexts[key] = text; });
}

// The returned pointer keeps its snapshot alive and unchanged even if the tables are replaced
// afterwards.
std::shared_ptr<const ChannelTables> CChannel::GetTables() const {
  std::lock_guard<std::mutex> lock(m_tablesLock);
  return m_tables;
}

// An unknown index gives 0.0. Otherwise the value is multiplied by the current probe's factor: 50
// with factor 10 gives 500.
double CChannel::GetVoltsPerDiv(int index) const {
  auto t = GetTables();
  auto it = t->voltValues.find(index);
  if (it == t->voltValues.end()) return 0.0;
  return it->second * Lookup(t->probeFactors, GetProbe());
}

std::string CChannel::GetVoltText(int key) const { return Lookup(GetTables()->voltTexts, key); }
std::string CChannel::GetProbeText(int key) const { return Lookup(GetTables()->probeTexts, key); }
std::string CChannel::GetCouplingText(int key) const { return Lookup(GetTables()->couplingTexts, key); }
std::string CChannel::GetBandwidthText(int key) const { return Lookup(GetTables()->bandwidthTexts, key); }
std::string CChannel::GetFineCoarseText(int key) const { return Lookup(GetTables()->fineCoarseTexts, key); }
double CChannel::GetProbeFactor(int key) const { return Lookup(GetTables()->probeFactors, key); }
int CChannel::GetVoltScaleCount() const { return static_cast<int>(GetTables()->voltValues.size()); }

std::string CChannel::GetName() const {
  std::lock_guard<std::mutex> lock(m_nameLock);
  return m_name;
}

void CChannel::SetName(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_nameLock);
  m_name = name;
}

// Only the x part of the width is kept, and the present flag is not part of the result.
LOGPEN CChannel::GetLogPen() const {
  LOGPEN p{};
  p.lopnStyle = m_penStyle.load();
  p.lopnWidth = POINT{m_penWidth.load(), 0};
  p.lopnColor = m_penColor.load();
  return p;
}

void CChannel::SetLogPen(int present, const LOGPEN& pen) {
  m_bPenPresent.store(present);
  m_penStyle.store(pen.lopnStyle);
  m_penWidth.store(pen.lopnWidth.x);
  m_penColor.store(pen.lopnColor);
}

void CChannel::SetLogBrush(int present, const LOGBRUSH& brush) {
  m_bBrushPresent.store(present);
  m_brushStyle.store(brush.lbStyle);
  m_brushColor.store(brush.lbColor);
}

void CChannel::SetVoltTables(const std::map<int32_t, double>& values, const std::map<int32_t, std::string>& texts) {
  EditTables([&](ChannelTables& t) {
    t.voltValues = values;
    t.voltTexts = texts;
  });
}

LOGBRUSH CChannel::GetLogBrush() const {
  LOGBRUSH b{};
  b.lbStyle = m_brushStyle.load();
  b.lbColor = m_brushColor.load();
  b.lbHatch = 0;
  return b;
}

// Maps positions 100 to -100 onto the grid's top to bottom: y = top + round(h x (100 - position) /
// 200). With top 0 and bottom 400, position 0 gives 200. Position 200 gives -200, which is clamped
// to the top with state top. The arithmetic is done in 64 bits so that large inputs do not
// overflow.
void CChannel::UpdateMarker(int position, const RECT& grid) {
  const int64_t h = static_cast<int64_t>(grid.bottom) - grid.top;
  const int64_t product = h * (100 - static_cast<int64_t>(position));
  int64_t y = static_cast<int64_t>(grid.top) + model_math::Round64(static_cast<double>(product) / 200.0);
  int state = kMarkerInside;
  if (y < grid.top) {
    y = grid.top;
    state = kMarkerTop;
  } else if (y > grid.bottom) {
    y = grid.bottom;
    state = kMarkerBottom;
  }
  // The marker sits 10 pixels left of the grid, clamped to the int32 range.
  m_markerX.store(
      static_cast<int32_t>(model_math::Clamp<int64_t>(static_cast<int64_t>(grid.left) - 10, INT32_MIN, INT32_MAX)));
  m_markerY.store(static_cast<int32_t>(y));
  m_nMarkerState.store(static_cast<int16_t>(state));
}

// Swaps in the new record and hands the previous one back to the caller; passing null clears the
// record.
std::unique_ptr<CDataDSO> CChannel::SetSampleRecord(std::unique_ptr<CDataDSO> record) {
  std::swap(m_pData, record);
  return record;
}
