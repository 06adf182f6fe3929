/*
 * Computes and draws a scope's math channel. The result is either a sum, difference, product or
 * quotient of two source channels, stored as clamped 8-bit samples, or a kFFTSize-point spectrum
 * of one channel made by the dsoVXFFT library call. SetOperator picks the operator, rebuilds the
 * scale table and runs Calculate once. Scale tables are replaced whole, as shared pointers under
 * m_tableLock, so a reader keeps one consistent table. Results sit in m_result or m_spectrum under
 * m_resultLock. Draw maps the stored result to grid pixels through TracePoints or SpectrumPoints,
 * then draws it clipped to the grid with a marker and, for the FFT, a caption.
 */
#include "scope/instrument/math_calculate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <common/format/format.h>
#include <common/format/numtext.h>
#include <dravelin/dravelin.h>
#include <scope/model/core/channel.h>
#include <scope/model/core/data_dso.h>
#include <scope/model/core/display_type.h>
#include <scope/model/core/horizontal.h>
#include <scope/model/core/label_font.h>
#include <scope/model/gdiops/gdiops.h>
#include <spectrel/spectrel.h>

#include "draw_util.h"

namespace {

// m x 10^e as the nearest double of its decimal text, so that table values
// equal the literals (5 x 0.01 would not be 0.05 to the last bit).
double Decimal(int mantissa, int exponent) {
  char text[32];
  // For example, Decimal(5, -2) writes "5e-2", and from_chars gives the double nearest 0.05.
  const int n = std::snprintf(text, sizeof text, "%de%d", mantissa, exponent);
  double v = 0.0;
  std::from_chars(text, text + n, v);
  return v;
}

// 1-2-5 steps from 10^firstExp up to and including 10^lastExp.
std::vector<double> Steps125(int firstExp, int lastExp) {
  // For example, Steps125(-2, 12) gives 14 decades of three values (1e-2, 2e-2, 5e-2, 1e-1, ...),
  // then 1e12, which makes 43 values at indices 0..42.
  std::vector<double> out;
  for (int e = firstExp; e < lastExp; ++e)
    for (int m : {1, 2, 5}) out.push_back(Decimal(m, e));
  out.push_back(Decimal(1, lastExp));
  return out;
}

// NaN becomes 0 and values saturate at 127 and -128. Others truncate toward zero, so 3.9 gives 3
// and -3.9 gives -3.
int16_t ClampSample(double r) {
  if (std::isnan(r)) return 0;
  if (r >= 127.0) return 127;
  if (r <= -128.0) return -128;
  return static_cast<int16_t>(std::trunc(r));
}

}  // namespace

// A span index the table lacks yields 0, which is stored as 1 so that later divisions by the span
// never see zero. The centre starts at half the span.
CMathCalculate::CMathCalculate(const CChannelList* channels)
    : m_pChannels(channels), m_result(new int16_t[kResultSize]()), m_spectrum(new double[kSpectrumSize]()) {
  BuildScaleTable(kOff);
  BuildSpanTable();
  const int64_t span = GetSpanValue(kDefaultSpanIndex);
  m_nSpanIndex.store(kDefaultSpanIndex);
  m_nSpan.store(span != 0 ? span : 1);
  m_nCentre.store(m_nSpan.load() / 2);
}

CChannel* CMathCalculate::Channel(int index) const {
  if (m_pChannels == nullptr || index < 0 || static_cast<size_t>(index) >= m_pChannels->size()) return nullptr;
  return (*m_pChannels)[static_cast<size_t>(index)].get();
}

// --- Tables ------------------------------------------------------------------

void CMathCalculate::BuildScaleTable(int op) {
  // A fresh table is filled and only then published, so readers never see it half built.
  auto table = std::make_shared<ScaleTable>();
  std::vector<double> values;
  const char* unit = "";
  int defaultIndex = 26;
  const bool dB = m_nFFTUnits.load() == 1;
  switch (op) {
    case kSum:
    case kDifference:
      // With Steps125(-2, 12), index 16 is 2e3 for sum and difference, and index 15 is 1e3 for the
      // product.
      values = Steps125(-2, 12);
      unit = "V";
      defaultIndex = 16;
      break;
    case kProduct:
      values = Steps125(-2, 12);
      unit = "V2";
      defaultIndex = 15;
      break;
    case kQuotient:
      // A ratio of two voltages has no unit.
      values = Steps125(-2, 12);
      defaultIndex = 6;
      break;
    case kFFT:
      if (dB) {
        // Steps125(3, 5) gives seven values from 1e3 to 1e5, so the default index 6 is 1e5. In the
        // linear case, index 26 of the 28 values is 5e3.
        values = Steps125(3, 5);
        unit = "dB";
        defaultIndex = 6;
      } else {
        values = Steps125(-5, 4);
        unit = "V";
        defaultIndex = 26;
      }
      break;
    default:
      // Other operators, kOff among them, leave values empty. The table then has no entries, and
      // GetScaleValue returns 0 for any index.
      defaultIndex = dB ? 6 : 26;
      break;
  }
  for (size_t i = 0; i < values.size(); ++i) {
    table->values[static_cast<int>(i)] = values[i];
    // The quotient's values are plain ratios per division (1 is a ratio of
    // 1), not milli-units as the others.
    const double milli = op == kQuotient ? values[i] * 1000.0 : values[i];
    // For example, a sum's 2000 is formatted as thousandths with "V" appended. A quotient's 1
    // becomes 1000 thousandths, so it reads as a ratio of 1.
    table->texts[static_cast<int>(i)] = FormatMilliSI(milli) + unit;
  }
  {
    // A reader still holding the old shared_ptr keeps that table alive until it lets go.
    std::lock_guard<std::mutex> lock(m_tableLock);
    m_scales = std::move(table);
  }
  // Every rebuild, including the ones from SetOperator and SetFFTUnits, puts the scale index back
  // to the operator's default.
  m_nScaleIndex.store(defaultIndex);
}

std::shared_ptr<const CMathCalculate::ScaleTable> CMathCalculate::GetScaleTable() const {
  std::lock_guard<std::mutex> lock(m_tableLock);
  return m_scales;
}

double CMathCalculate::GetScaleValue(int index) const {
  auto t = GetScaleTable();
  auto it = t->values.find(index);
  return it == t->values.end() ? 0.0 : it->second;
}

std::string CMathCalculate::GetScaleText(int index) const {
  auto t = GetScaleTable();
  auto it = t->texts.find(index);
  return it == t->texts.end() ? std::string() : it->second;
}

int CMathCalculate::GetScaleCount() const { return static_cast<int>(GetScaleTable()->values.size()); }

void CMathCalculate::AddScale(double value) {
  std::lock_guard<std::mutex> lock(m_tableLock);
  // The current table is copied, so readers of the old one are unaffected. The new entry takes the
  // next index, and its text carries no unit.
  auto next = std::make_shared<ScaleTable>(*m_scales);
  const int index = static_cast<int>(next->values.size());
  next->values[index] = value;
  next->texts[index] = FormatMilliSI(value);
  m_scales = std::move(next);
}

void CMathCalculate::BuildSpanTable() {
  m_spanValues.clear();
  m_spanTexts.clear();
  int index = 0;
  int64_t decade = 1;
  // The loop gives 1, 2 and 5 Hz per decade for exponents 0..10, then 1e11 Hz alone, which makes
  // 34 spans at indices 0..33.
  for (int e = 0; e <= 11; ++e, decade *= 10) {
    for (int64_t m : {1, 2, 5}) {
      if (e == 11 && m != 1) break;
      const int64_t v = m * decade;
      m_spanValues[index] = v;
      m_spanTexts[index] = FormatCount(v) + "Hz";
      ++index;
    }
  }
}

int64_t CMathCalculate::GetSpanValue(int index) const {
  auto it = m_spanValues.find(index);
  return it == m_spanValues.end() ? 0 : it->second;
}

std::string CMathCalculate::GetSpanText(int index) const {
  auto it = m_spanTexts.find(index);
  return it == m_spanTexts.end() ? std::string() : it->second;
}

int CMathCalculate::FindNearestSpanIndex(int64_t hertz) const {
  if (m_spanValues.empty()) return 0;
  // Starting from the largest distance there is, the nearest span always
  // wins; starting from the last span's value would give the 1 Hz span to
  // any frequency more than that value above it.
  uint64_t best = UINT64_MAX;
  int bestIndex = 0;
  for (const auto& [i, v] : m_spanValues) {
    // |h - v| without overflow.
    const uint64_t d = hertz >= v ? static_cast<uint64_t>(hertz) - static_cast<uint64_t>(v)
                                  : static_cast<uint64_t>(v) - static_cast<uint64_t>(hertz);
    if (d == 0) return i;
    if (d <= best) {
      best = d;
      bestIndex = i;
    }
  }
  return bestIndex;
}

void CMathCalculate::SetSpanIndex(int index) {
  // The index is stored even when the table lacks it, and the span then falls back to 1.
  m_nSpanIndex.store(index);
  const int64_t span = GetSpanValue(index);
  m_nSpan.store(span != 0 ? span : 1);
}

void CMathCalculate::AutoSpan() {
  // The span nearest the Nyquist frequency is chosen, and the centre is set to half of it.
  // m_dNyquist is set by CalculateFFT, which SetOperator runs before this call.
  SetSpanIndex(FindNearestSpanIndex(numtext::SaturateToInt64(m_dNyquist.load())));
  m_nCentre.store(m_nSpan.load() / 2);
}

// --- Settings ----------------------------------------------------------------

bool CMathCalculate::SetOperator(int op) {
  // Only kOff..kFFT are accepted. kOff just switches the channel off. Any other operator is
  // computed once at once, and the FFT also picks its span from the sample rate that calculation
  // read.
  if (op < kOff || op > kFFT) return false;
  m_nOperator.store(op);
  BuildScaleTable(op);
  if (op == kOff) {
    m_bOn.store(0);
    return true;
  }
  m_bOn.store(1);
  Calculate(op);
  if (op == kFFT) AutoSpan();
  return true;
}

bool CMathCalculate::SetSource(int which, int channel) {
  // The channel must exist in the list. which then chooses the first source (0), the second source
  // (1) or the FFT source (2).
  if (Channel(channel) == nullptr) return false;
  switch (which) {
    case 0:
      m_nSource1.store(channel);
      return true;
    case 1:
      m_nSource2.store(channel);
      return true;
    case 2:
      m_nFFTSource.store(channel);
      return true;
    default:
      return false;
  }
}

void CMathCalculate::SetFFTUnits(int units) {
  // Any value other than 1 means linear. The scale table is rebuilt because decibel and linear
  // steps differ, and this also resets the scale index.
  m_nFFTUnits.store(units == 1 ? 1 : 0);
  BuildScaleTable(m_nOperator.load());
}

void CMathCalculate::UpdateMarker(int offset, const RECT& grid) {
  m_markerX.store(grid.left - 10);
  // The offset maps linearly from the grid's top (100) to its bottom (-100): d = height x (100 -
  // offset) / 200. With top 0 and bottom 400, offset 0 gives 200 and offset 150 gives -100. That
  // value is above the top, so it is clamped with state 2. State 3 means clamped at the bottom,
  // and state 1 means inside.
  const double d = static_cast<double>(static_cast<int64_t>(grid.bottom) - grid.top) *
                   static_cast<double>(100 - static_cast<int64_t>(offset)) / 200.0;
  const int64_t y = static_cast<int64_t>(grid.top) + UserRound(d);
  if (y < grid.top) {
    m_markerY.store(grid.top);
    m_nMarkerState.store(2);
  } else if (y > grid.bottom) {
    m_markerY.store(grid.bottom);
    m_nMarkerState.store(3);
  } else {
    m_markerY.store(static_cast<int>(y));
    m_nMarkerState.store(1);
  }
}

// --- Calculation -------------------------------------------------------------

void CMathCalculate::Calculate(int op) {
  if (op == kFFT)
    CalculateFFT();
  else if (op >= kSum && op <= kQuotient)
    CalculateMath(op);
}

void CMathCalculate::CalculateMath(int op) {
  // The sources and the scale are read before the lock. m_resultLock is then held for the whole
  // loop, so GetResult never sees a half-written trace.
  CChannel* c1 = Channel(m_nSource1.load());
  CChannel* c2 = Channel(m_nSource2.load());
  const CDataDSO* r1 = c1 ? c1->GetSampleRecord() : nullptr;
  const CDataDSO* r2 = c2 ? c2->GetSampleRecord() : nullptr;
  const double scale = GetScaleValue(m_nScaleIndex.load());
  std::lock_guard<std::mutex> lock(m_resultLock);
  m_dScaleValue = scale;
  // Without both records, or with a scale of 0 (an index the table does not
  // hold), there is nothing to show.
  if (r1 == nullptr || r2 == nullptr || !(scale > 0.0) || !std::isfinite(scale)) {
    m_nPointCount = 0;
    return;
  }
  const int type = GetDisplayType();
  const int16_t* s1 = r1->GetDisplayData(type);
  const int16_t* s2 = r2->GetDisplayData(type);
  int64_t n = std::min(r1->GetDisplayCount(type), r2->GetDisplayCount(type));
  // The point count is the shorter record, capped at kResultSize and never negative.
  n = std::max<int64_t>(0, std::min<int64_t>(n, kResultSize));
  const double f1 = c1->GetVoltsPerDiv(c1->GetVoltIndex());
  const double f2 = c2->GetVoltsPerDiv(c2->GetVoltIndex());
  m_nInterval = r1->GetDisplayInterval(type);
  // The start time comes from the first record only, and TracePoints places the samples from it.
  m_nFirstTime = r1->GetDisplayStart() - r1->GetStartRemainder() - r1->GetTriggerShift();
  int16_t* out = m_result.get();
  for (int64_t i = 0; i < n; ++i) {
    // Worked example: s1 = s2 = 10 with 100 per division gives a = b = 1000. At scale 2000 the sum
    // gives 1.5 and stores 1, and the product gives 0.02 and stores 0. At scale 1 the quotient
    // gives 25.
    const double a = s1[i] * f1;
    const double b = s2[i] * f2;
    double r = 0.0;
    switch (op) {
      case kSum:
        r = (a + b) / scale + 0.5;
        break;
      case kDifference:
        r = (a - b) / scale + 0.5;
        break;
      case kProduct:
        r = a * b / (scale * 25000.0);
        break;
      default:
        // With a zero divisor the result is full scale with the sign of the first sample, or 0
        // when that sample is 0.
        if (b == 0.0)
          r = s1[i] > 0 ? 127.0 : (s1[i] < 0 ? -128.0 : 0.0);
        else
          r = a * 25.0 / (b * scale);
        break;
    }
    out[i] = ClampSample(r);
  }
  m_nPointCount = n;
}

namespace {

// The library's decibel rule: 20 log10 of each magnitude; a zero one takes
// the converted value before it, and a zero first bin stays 0.
void ToDecibels(std::vector<double>& bins) {
  // For example, the bins 0, 0.1, 0 become 0, -20, -20.
  for (size_t k = 0; k < bins.size(); ++k) {
    if (bins[k] != 0.0)
      bins[k] = 20.0 * std::log(bins[k]) / std::log(10.0);
    else if (k > 0)
      bins[k] = bins[k - 1];
  }
}

}  // namespace

// The library divides by half the sum of its window over all 2048 inputs.
// A record shorter than that fills only the middle of the inputs, so a sine
// would read low by the share of the window that falls on the zeros (and by
// a different share for each window). The level is put right by the ratio of
// the whole window's sum to the sum over the inputs that hold samples. The
// library itself gives that ratio: the spectrum of 1 where a sample is and 0
// elsewhere has the DC bin 2 x (sum over the samples) / (whole sum).
double CMathCalculate::ShortRecordGain(int64_t first, int64_t count, int window) {
  // Full-length records and empty ones need no correction. A failed library call, or a zero DC bin
  // that makes the gain infinite, also gives 1.
  if (count >= kFFTSize || count <= 0) return 1.0;
  std::vector<double> mask(kFFTSize, 0.0);
  for (int64_t i = std::max<int64_t>(first, 0); i < std::min<int64_t>(first + count, kFFTSize); ++i)
    mask[static_cast<size_t>(i)] = 1.0;
  std::vector<double> bins(kSpectrumSize, 0.0);
  if (dsoVXFFT(mask.data(), kFFTSize, static_cast<uint16_t>(window), bins.data(), 0) != 1) return 1.0;
  // If the samples cover half of the window's sum, bins[0] is 1 and the gain is 2.
  const double gain = 2.0 / bins[0];
  return std::isfinite(gain) && gain > 0.0 ? gain : 1.0;
}

void CMathCalculate::CalculateFFT() {
  CChannel* c = Channel(m_nFFTSource.load());
  const CDataDSO* rec = c ? c->GetSampleRecord() : nullptr;
  if (c == nullptr || c->GetEnabled() == 0 || rec == nullptr) {
    std::lock_guard<std::mutex> lock(m_resultLock);
    m_nPointCount = 0;
    return;
  }
  // The Nyquist value is stored before the transform, so AutoSpan and the caption use it even if
  // the library call fails.
  m_dNyquist.store(rec->GetSampleRate() * 0.5);
  const int64_t count = rec->GetSampleCount();
  // The FFT input is centred on the record. A 5000-sample record starts at 1476. A 1000-sample
  // record starts at -524, so its samples fill x[524..1523] with zeros on both sides, and -start
  // is the first filled input passed to ShortRecordGain.
  const int64_t start = (count - kFFTSize) / 2;
  const int16_t* samples = rec->GetSamples();
  // Raw samples are scaled by the record's capture scale, then by 0.04 and 0.001.
  const double k = rec->GetCaptureScale() * 0.04 * 0.001;
  std::vector<double> x(kFFTSize, 0.0);
  for (int64_t i = 0; i < kFFTSize; ++i) {
    const int64_t j = start + i;
    if (samples != nullptr && j >= 0 && j < count) x[static_cast<size_t>(i)] = samples[j] * k;
  }
  const int window = m_nFFTWindow.load();
  const int16_t units = static_cast<int16_t>(m_nFFTUnits.load());
  std::vector<double> spectrum(kSpectrumSize, 0.0);
  int ok = 0;
  // When the record is padded, the library is asked for linear magnitudes. The gain must multiply
  // magnitudes, because applied to decibels it would scale the logarithm instead of adding to it.
  const bool padded = samples != nullptr && count > 0 && count < kFFTSize;
  if (!padded) {
    ok = dsoVXFFT(x.data(), kFFTSize, static_cast<uint16_t>(window), spectrum.data(), units);
  } else {
    // Linear magnitudes, levelled, then decibels by the library's rule.
    ok = dsoVXFFT(x.data(), kFFTSize, static_cast<uint16_t>(window), spectrum.data(), 0);
    const double gain = ShortRecordGain(-start, count, window);
    for (double& v : spectrum) v *= gain;
    if (units == 1) ToDecibels(spectrum);
  }
  // The transform runs without the lock, which is taken only to publish the result. A failure
  // clears the point count, so readers draw nothing.
  std::lock_guard<std::mutex> lock(m_resultLock);
  if (ok != 1) {
    m_nPointCount = 0;
    return;
  }
  std::memcpy(m_spectrum.get(), spectrum.data(), sizeof(double) * kSpectrumSize);
  m_nPointCount = kSpectrumSize;
}

CMathCalculate::Result CMathCalculate::GetResult() const {
  Result r;
  std::lock_guard<std::mutex> lock(m_resultLock);
  r.pointCount = m_nPointCount;
  r.firstTime = m_nFirstTime;
  r.interval = m_nInterval;
  r.scaleValue = m_dScaleValue;
  // For the FFT the whole spectrum buffer is returned, whatever pointCount holds. Callers decide
  // by pointCount whether it is valid.
  if (m_nOperator.load() == kFFT)
    r.spectrum.assign(m_spectrum.get(), m_spectrum.get() + kSpectrumSize);
  else
    r.trace.assign(m_result.get(), m_result.get() + std::min<int64_t>(m_nPointCount, kResultSize));
  return r;
}

int64_t CMathCalculate::GetPointCount() const {
  std::lock_guard<std::mutex> lock(m_resultLock);
  return m_nPointCount;
}

// --- Drawing -----------------------------------------------------------------

std::vector<POINT> CMathCalculate::TracePoints(const RECT& grid) const {
  std::vector<POINT> points;
  CHorizontal* h = m_pHorizontal.load();
  if (h == nullptr) return points;
  const int64_t width = static_cast<int64_t>(grid.right) - grid.left;
  const int64_t height = static_cast<int64_t>(grid.bottom) - grid.top;
  // The time across the screen is divisions x timebase x 1000, in the same units as the record
  // times.
  const int64_t screenTime = static_cast<int64_t>(h->GetXDivisions()) * h->GetTimebase() * 1000;
  if (screenTime <= 0) return points;
  const int64_t position = h->GetPosition();
  const int64_t half = (static_cast<int64_t>(grid.left) + grid.right) / 2 - grid.left;
  const int64_t offset = m_nOffset.load();
  std::lock_guard<std::mutex> lock(m_resultLock);
  // The FFT has no time trace, so the loop then makes no points.
  const int64_t n = m_nOperator.load() == kFFT ? 0 : std::min<int64_t>(m_nPointCount, kResultSize);
  points.reserve(static_cast<size_t>(std::max<int64_t>(n, 0)));
  for (int64_t i = 0; i < n; ++i) {
    // Wide products go through __int128 so that far-off points clamp
    // instead of wrapping.
    const __int128 t = static_cast<__int128>(m_nFirstTime) + static_cast<__int128>(i) * m_nInterval - position;
    // Worked example: width 500, screen time 10000 and t = 2000 give 100, plus half (250), so x =
    // 350. With height 400 and offset 0, sample 0 gives y = 200 and sample 100 gives y = 0.
    const __int128 x = static_cast<__int128>(width) * t / screenTime + half;
    const __int128 y = static_cast<__int128>(100 - offset - m_result[i]) * height / 200;
    const auto clamp = [](__int128 v) {
      return static_cast<LONG>(v < -100000000 ? -100000000 : (v > 100000000 ? 100000000 : v));
    };
    points.push_back(POINT{clamp(x), clamp(y)});
  }
  return points;
}

std::vector<POINT> CMathCalculate::SpectrumPoints(const RECT& grid) const {
  std::vector<POINT> points;
  // full is the value covering the whole height: the scale in thousandths times 8. topValue is the
  // value at the top edge, which is full / 2 at offset 0.
  const double full = GetScaleValue(m_nScaleIndex.load()) * 8.0 / 1000.0;
  const double span = static_cast<double>(m_nSpan.load());
  if (!(full != 0.0) || !std::isfinite(full) || !(span > 0.0)) return points;  // nothing to scale by
  const double topValue = static_cast<double>(100 - static_cast<int64_t>(m_nOffset.load())) * full / 200.0;
  const double width = static_cast<double>(static_cast<int64_t>(grid.right) - grid.left);
  const double height = static_cast<double>(static_cast<int64_t>(grid.bottom) - grid.top);
  const double half = static_cast<double>((static_cast<int64_t>(grid.left) + grid.right) / 2 - grid.left);
  const double centre = static_cast<double>(m_nCentre.load());
  const double nyquist = m_dNyquist.load();
  std::lock_guard<std::mutex> lock(m_resultLock);
  // The operator is checked again under the lock, because the spectrum belongs to the FFT only.
  if (m_nOperator.load() != kFFT) return points;
  const int64_t n = std::min<int64_t>(m_nPointCount, kSpectrumSize);
  if (n <= 0) return points;
  // Bin i is at i x nyquist / (n - 1) Hz, so the last bin lands exactly on the Nyquist frequency.
  const double step = n > 1 ? nyquist / static_cast<double>(n - 1) : 0.0;
  points.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    const double f = static_cast<double>(i) * step;
    // The centre frequency maps to the grid's middle. With span 1000, centre 500 and width 500, 0
    // Hz lands at x = 0 and 1000 Hz at x = 500.
    const double x = std::trunc(width * (f - centre) / span + half);
    // For example, dB scale 1e5 gives full = 800 and topValue = 400. A 0 dB bin on a 400-pixel
    // grid then lands at y = 200.
    const double y = std::trunc(height * (topValue - m_spectrum[i]) / full);
    points.push_back(POINT{static_cast<LONG>(product_draw::ClampCoordinate(x)),
                           static_cast<LONG>(product_draw::ClampCoordinate(y))});
  }
  return points;
}

std::string CMathCalculate::FFTCaption() const {
  // The channel is shown 1-based. The resolution is the sample rate divided by the FFT size,
  // because 2 x Nyquist is the sample rate.
  return numtext::Printf("FFT(CH%ld)   Scale:%s   Span:%s   Resolution:%s", static_cast<long>(m_nFFTSource.load()) + 1,
                         GetScaleText(m_nScaleIndex.load()).c_str(), GetSpanText(m_nSpanIndex.load()).c_str(),
                         FormatFrequency(m_dNyquist.load() * 2.0 / kFFTSize).c_str());
}

void CMathCalculate::DrawMarker(CDC* dc) {
  const POINT p = GetMarkerPoint();
  const int state = GetMarkerState();
  DrawPentagonMarker(dc, m_lineColor.load(), p.x, p.y, static_cast<int16_t>(state));
  // The letter sits 7 pixels left of the point when the marker is inside the grid, and 4 pixels
  // left when it is clamped to an edge.
  const int x = state == 1 ? p.x - 7 : p.x - 4;
  VXDrawDefineText(dc->GetSafeHdc(), 13, L"Fixedsys", TRANSPARENT, L"M", 1, x, p.y - 6);
}

void CMathCalculate::Draw(CDC* dc) {
  CHorizontal* h = m_pHorizontal.load();
  if (h == nullptr) return;
  // The marker is drawn first, and the trace or spectrum over it.
  DrawMarker(dc);
  const RECT grid = h->GetGridRect();
  if (m_nOperator.load() == kFFT)
    DrawSpectrum(dc, grid);
  else
    DrawTrace(dc, grid);
}

void CMathCalculate::DrawTrace(CDC* dc, const RECT& grid) {
  const std::vector<POINT> points = TracePoints(grid);
  // The +1 keeps the grid's right and bottom edge lines inside the clip.
  product_draw::DrawPointsClipped(dc, grid.left, grid.top, grid.right - grid.left + 1, grid.bottom - grid.top + 1,
                                  points, ColorForDC(dc, m_lineColor.load()), GetDisplayType() == kDisplayVectors);
}

void CMathCalculate::DrawSpectrum(CDC* dc, const RECT& grid) {
  const std::vector<POINT> points = SpectrumPoints(grid);
  if (points.empty()) return;
  const int width = grid.right - grid.left + 1;
  const int height = grid.bottom - grid.top + 1;
  const COLORREF color = ColorForDC(dc, m_lineColor.load());
  const bool vectors = GetDisplayType() == kDisplayVectors;
  product_draw::DrawPointsClipped(dc, grid.left, grid.top, width, height, points, color, vectors);
  // The caption goes through a black picture of its own size, which also
  // holds the part of the spectrum under it, so that its edges blend as they
  // would in one picture of the whole grid.
  const std::wstring caption = product_draw::Widen(FFTCaption());
  SIZE extent{0, 0};
  {
    const model_draw::LabelFont font(dc, 15);
    // The caption is measured in the same 15-size font used to draw it into the picture, so the
    // box fits the text.
    extent = dc->GetTextExtent(caption);
  }
  // For example, a caption 300 wide and 15 high needs 2 + 300 + 30 = 332 by 32 pixels, capped at
  // the grid's size.
  const int boxWidth = std::min(width, 2 + static_cast<int>(extent.cx) + 2 * static_cast<int>(extent.cy));
  const int boxHeight = std::min(height, 2 + 2 * static_cast<int>(extent.cy));
  product_draw::Scratch scratch(dc, boxWidth, boxHeight);
  if (!scratch.ok()) return;
  // The points are drawn again into the picture before the text. Black is transparent when the
  // picture is composed, so only the trace and the text are copied over.
  scratch.Points(points, color, vectors);
  CDC& pic = scratch.dc();
  {
    const model_draw::LabelFont font(&pic, 15);
    pic.SetBkMode(TRANSPARENT);
    pic.SetTextColor(ColorForDC(dc, 0xCCA0FF));
    pic.TextOut(2, 2, caption);
  }
  scratch.ComposeOnto(dc, grid.left, grid.top);
}
