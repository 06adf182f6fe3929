/*
 * Computes and draws a scope's automatic measurements. m_state marks which items are on for each
 * channel, and an item that is on holds its own number. m_list keeps the (channel, item) pairs
 * that are on, in the order they were turned on, at most kMaxShown of them; the oldest is turned
 * off to make room. MeasureAll walks each channel, prepares the max, min and period data once
 * through PreMeas and FindPeriod, then fills m_text from the library's Cal functions. Draw copies
 * the listed texts under m_lock and lays them out in four columns.
 */
#include "scope/instrument/measure.h"

#include <algorithm>

#include <common/format/format.h>
#include <common/format/numtext.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/data_dso.h>
#include <scope/model/core/label_font.h>
#include <tolvarin/tolvarin.h>

#include "draw_util.h"

namespace {
constexpr int16_t kFullScale = 200;
bool ValidChannel(int c) { return c >= 0 && c < CMeasure::kChannels; }
bool ValidItem(int i) { return i >= 0 && i < CMeasure::kItems; }
std::string Time(double seconds) { return FormatTimeNsCaps(seconds * 1e9); }
}  // namespace

CMeasure::CMeasure(const CChannelList* channels) : m_pChannels(channels) {
  // The max arrays start at the lowest sample and the min arrays at the highest, with every item
  // off and every text the no-value text.
  for (auto& a : m_max) a.fill(-128);
  for (auto& a : m_min) a.fill(127);
  for (auto& a : m_state) a.fill(kOff);
  for (auto& a : m_text) a.fill(kInvalidText);
}

CChannel* CMeasure::Channel(int index) const {
  if (m_pChannels == nullptr || index < 0 || static_cast<size_t>(index) >= m_pChannels->size()) return nullptr;
  return (*m_pChannels)[static_cast<size_t>(index)].get();
}

bool CMeasure::SetSource(int channel) {
  // Only the index range is checked here, not whether the channel exists in the list.
  if (!ValidChannel(channel)) return false;
  m_nSource.store(channel);
  return true;
}

int CMeasure::GetItemState(int channel, int item) const {
  if (!ValidChannel(channel) || !ValidItem(item)) return kOff;
  std::lock_guard<std::mutex> lock(m_lock);
  return m_state[channel][item];
}

std::string CMeasure::GetItemText(int channel, int item) const {
  if (!ValidChannel(channel) || !ValidItem(item)) return std::string();
  std::lock_guard<std::mutex> lock(m_lock);
  return m_text[channel][item];
}

std::vector<std::pair<int, int>> CMeasure::GetDisplayList() const {
  std::lock_guard<std::mutex> lock(m_lock);
  return std::vector<std::pair<int, int>>(m_list.begin(), m_list.end());
}

// --- Computing ---------------------------------------------------------------

void CMeasure::MeasureAll() {
  for (int c = 0; c < kChannels; ++c) {
    CChannel* channel = Channel(c);
    const CDataDSO* rec = channel ? channel->GetSampleRecord() : nullptr;
    if (channel == nullptr || channel->GetEnabled() == 0 || rec == nullptr) {
      std::lock_guard<std::mutex> lock(m_lock);
      m_text[c].fill(kInvalidText);
      continue;
    }
    const int16_t* samples = rec->GetDisplayData(0);
    // The display count is clamped to the uint32 range the library takes. Null samples count as 0.
    const int64_t n = std::clamp<int64_t>(rec->GetDisplayCount(0), 0, UINT32_MAX);
    const uint32_t count = samples != nullptr ? static_cast<uint32_t>(n) : 0;
    if (count == 0) {
      // The view holds no sample (the position moved past the record):
      // nothing was measured, every item shows the no-value text.
      std::lock_guard<std::mutex> lock(m_lock);
      m_text[c].fill(kInvalidText);
      continue;
    }
    // The display interval is divided by 1e12 to give the seconds that Time and the Cal functions
    // are passed.
    const double interval = static_cast<double>(rec->GetDisplayInterval(0)) / 1e12;
    const auto tables = channel->GetTables();
    const auto volts = tables->voltValues.find(channel->GetVoltIndex());
    const auto probe = tables->probeFactors.find(channel->GetProbe());
    // The factor is 0 when the volt index or the probe is missing from the channel's tables.
    const double factor =
        volts != tables->voltValues.end() && probe != tables->probeFactors.end() ? volts->second * probe->second : 0.0;
    std::array<int16_t, kItems> states;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      // The states are copied under the lock, so SetItem can change them while the long library
      // calls run without it.
      states = m_state[c];
    }
    bool prepared = false;
    for (int item = 0; item < kItems; ++item) {
      // Only an on item holds its own number, so kOff and any other value are skipped.
      if (states[item] != item) continue;
      // PreMeas and FindPeriod run only when at least one item is on, and before the first item,
      // because ItemText reads m_max, m_min and m_period.
      if (!prepared) {
        PreMeas(m_max[c].data(), m_min[c].data(), samples, count);
        FindPeriod(m_period[c].data(), m_max[c].data(), m_min[c].data(), samples, count);
        prepared = true;
      }
      MeasureItem(c, item, samples, count, interval, factor);
    }
  }
}

void CMeasure::MeasureItem(int channel, int item, const int16_t* samples, uint32_t count, double interval,
                           double scaleFactor) {
  if (!ValidChannel(channel) || !ValidItem(item)) return;
  {
    std::lock_guard<std::mutex> lock(m_lock);
    // The no-value text is shown while the item is being computed, instead of the previous value.
    m_text[channel][item] = kInvalidText;
  }
  std::string text = ItemText(channel, item, samples, count, interval, scaleFactor);
  std::lock_guard<std::mutex> lock(m_lock);
  m_text[channel][item] = std::move(text);
}

std::string CMeasure::ItemText(int c, int item, const int16_t* s, uint32_t n, double dt, double f) {
  const int16_t* mx = m_max[c].data();
  const int16_t* mn = m_min[c].data();
  const uint32_t* idx = m_period[c].data();
  // Without samples, the items that read them get -1.0 or 0 in place of a library call.
  if (s == nullptr) n = 0;
  switch (item) {
    case kMaximum:
      return "Vmax = " + FormatVoltage(CalMaxVolt(mx, f, kFullScale));
    case kMinimum:
      return "Vmin = " + FormatVoltage(CalMinVolt(mn, f, kFullScale));
    case kPeakPeak:
      return "Vpp = " + FormatVoltage(CalVpp(mx, mn, f, kFullScale));
    case kTop:
      return "Vtop = " + FormatVoltage(CalTopVolt(mx, f, kFullScale));
    case kBase:
      return "Vbas = " + FormatVoltage(CalTopVolt(mn, f, kFullScale));
    case kMiddle:
      return "Vmid = " + FormatVoltage(CalMidVolt(mx, mn, f, kFullScale));
    case kRMS:
      return "Vrms = " + FormatVoltage(n != 0 ? CalRMS(s, n, f, kFullScale) : -1.0);
    case kAmplitude:
      return "Vamp = " + FormatVoltage(CalAmplitude(mx, mn, f, kFullScale));
    case kAverage:
      return "Vavg = " + FormatVoltage(n != 0 ? CalMean(s, n, f, kFullScale) : -1.0);
    case kCycleMean:
      // The triple comes from FindPeriod over these samples; without a
      // period it is all zero and the library reads nothing.
      return "Vcavg = " + FormatVoltage(n != 0 ? CalCMean(idx, s, f, kFullScale) : 0.0);
    case kPreshoot: {
      const double v = CalPreShoot(mx, mn);
      return v > 0 ? numtext::Printf("Preshoot = %.2f%%", v * 100) : "Preshoot = 0.00%";
    }
    case kOvershoot: {
      const double v = CalOverShoot(mx, mn);
      return v > 0 ? numtext::Printf("Overshoot = %.2f%%", v * 100) : "Overshoot = 0.00%";
    }
    case kPeriod: {
      const double v = CalPeriod(idx, dt);
      return v > 0 ? "Period = " + Time(v) : "Period = *****";
    }
    case kFrequency: {
      const double v = CalFrequency(idx, dt);
      return v > 0 ? "Freq = " + FormatFrequency(v) : "Freq = *****";
    }
    case kRise: {
      const double v = n != 0 ? CalRiseTime(mx, mn, s, n, dt, 0.9f, 0.1f) : -1.0;
      // A non-positive rise time is shown as less than one sample interval.
      return v > 0 ? "Rise = " + Time(v) : "Rise < " + Time(dt);
    }
    case kFall: {
      const double v = n != 0 ? CalFallTime(mx, mn, s, n, dt, 0.9f, 0.1f) : -1.0;
      return v > 0 ? "Fall = " + Time(v) : "Fall < " + Time(dt);
    }
    case kPositiveDuty: {
      const double v = CalPDutyCycle(idx);
      return v > 0 ? numtext::Printf("+Duty = %.1f%%", v * 100) : "+Duty = *****";
    }
    case kNegativeDuty: {
      const double v = CalNDutyCycle(idx);
      return v > 0 ? numtext::Printf("-Duty = %.1f%%", v * 100) : "-Duty = *****";
    }
    case kPositiveWidth: {
      const double v = CalPPulseWidth(idx, dt);
      return v > 0 ? "+Width = " + Time(v) : "+Width = *****";
    }
    case kNegativeWidth: {
      const double v = CalNPulseWidth(idx, dt);
      return v > 0 ? "-Width = " + Time(v) : "-Width = *****";
    }
    default:
      return kInvalidText;
  }
}

// --- The display list --------------------------------------------------------

void CMeasure::TurnOffOldest() {
  // The caller holds m_lock and guarantees the list is not empty.
  const auto [c, i] = m_list.front();
  m_list.pop_front();
  m_state[c][i] = kOff;
}

// The item is set for the current source channel. A duplicate turn-on keeps its place in the list.
// When the list is full, the oldest entry is turned off first.
bool CMeasure::SetItem(int item, int state) {
  if (!ValidItem(item)) return false;
  const int source = m_nSource.load();
  if (!ValidChannel(source)) return false;
  const std::pair<int, int> entry{source, item};
  std::lock_guard<std::mutex> lock(m_lock);
  const auto listed = std::find(m_list.begin(), m_list.end(), entry);
  if (state == kOff) {
    m_state[source][item] = kOff;
    if (listed != m_list.end()) m_list.erase(listed);
    return true;
  }
  // An item that is on is measured under its own number.
  m_state[source][item] = static_cast<int16_t>(item);
  if (listed != m_list.end()) return true;
  if (static_cast<int>(m_list.size()) >= kMaxShown) TurnOffOldest();
  m_list.push_back(entry);
  return true;
}

void CMeasure::ClearAll() {
  std::lock_guard<std::mutex> lock(m_lock);
  while (!m_list.empty()) TurnOffOldest();
}

void CMeasure::SetAll(bool on) {
  // Each item is turned on for the current source with its own number. If kItems exceeds
  // kMaxShown, the earliest items are dropped again and only the last kMaxShown stay listed.
  ClearAll();
  if (!on) return;
  for (int i = 0; i < kItems; ++i) SetItem(i, i);
}

// --- Drawing -----------------------------------------------------------------

POINT CMeasure::EntryOrigin(int i, const RECT& grid) {
  static constexpr int kColumns[4] = {-260, -110, 20, 180};
  const int mid = (grid.left + grid.right) / 2;
  // The columns lie at fixed offsets from the grid's middle, and the rows are 20 pixels apart from
  // 100 above the bottom. For example, entry 5 is at mid - 110, bottom - 80.
  return POINT{mid + kColumns[i % 4], grid.bottom - 100 + 20 * (i / 4)};
}

void CMeasure::Draw(CDC* dc, const RECT& grid, int keepAbove) {
  std::vector<std::pair<int, std::string>> shown;
  {
    // The texts are copied under the lock, so drawing runs without it.
    std::lock_guard<std::mutex> lock(m_lock);
    for (const auto& [c, i] : m_list) shown.emplace_back(c, m_text[c][i]);
  }
  if (shown.empty()) return;
  const model_draw::LabelFont font(dc, 15);
  dc->SetBkMode(TRANSPARENT);
  std::vector<std::wstring> texts;
  texts.reserve(shown.size());
  int64_t blockBottom = INT64_MIN;
  for (size_t i = 0; i < shown.size(); ++i) {
    texts.push_back(product_draw::Widen(shown[i].second));
    const POINT p = EntryOrigin(static_cast<int>(i), grid);
    blockBottom = std::max<int64_t>(blockBottom, static_cast<int64_t>(p.y) + dc->GetTextExtent(texts.back()).cy);
  }
  // The whole block moves up, rows kept, so that its last row ends above
  // the line it must leave free (the cursor readout).
  const int64_t shift = std::max<int64_t>(0, blockBottom - keepAbove);
  for (size_t i = 0; i < shown.size(); ++i) {
    const CChannel* channel = Channel(shown[i].first);
    // A channel missing from the list is drawn in white.
    dc->SetTextColor(ColorForDC(dc, channel ? channel->GetPenColor() : 0xFFFFFF));
    const POINT p = EntryOrigin(static_cast<int>(i), grid);
    dc->TextOut(p.x, static_cast<int>(std::max<int64_t>(static_cast<int64_t>(p.y) - shift, INT32_MIN)), texts[i]);
  }
}
