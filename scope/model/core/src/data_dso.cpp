#include "scope/model/core/data_dso.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <span>

#include "model_math.h"
#include "platform/trace/trace.h"
#include "scope/model/core/horizontal.h"

using model_math::Clamp;

namespace {

std::unique_ptr<CDataDSO> Refuse(const char* why) {
  plat::DebugTrace(std::string("CDataDSO: record refused: ") + why + "\n");
  return nullptr;
}

// H: half the screen width in picoseconds.
int64_t HalfScreen(const CHorizontal& h) {
  const int64_t t = Clamp<int64_t>(h.GetTimebase(), 0, int64_t{1} << 40);
  const int64_t d = Clamp<int64_t>(h.GetXDivisions(), 0, 1000);
  return d * t * 500;
}

// Minimum and maximum of src[begin, end) with the index of the first
// occurrence of each. The scan runs over fixed blocks (which the compiler
// can vectorise) and only looks for the index inside the block that first
// reached the extreme.
void BucketExtremes(const int16_t* src, int64_t begin, int64_t end, int16_t* loOut, int64_t* loAtOut, int16_t* hiOut,
                    int64_t* hiAtOut) {
  constexpr int kBlock = 16;
  int lo = INT_MAX, hi = INT_MIN;  // any sample replaces these
  int64_t loBlock = -1, hiBlock = -1;
  int64_t loAt = begin, hiAt = begin;
  int64_t i = begin;
  for (; i + kBlock <= end; i += kBlock) {
    const int16_t* block = src + i;
    int16_t bl = block[0], bh = block[0];
    for (int k = 0; k < kBlock; ++k) {
      bl = block[k] < bl ? block[k] : bl;
      bh = block[k] > bh ? block[k] : bh;
    }
    if (bl < lo) {
      lo = bl;
      loBlock = i;
    }
    if (bh > hi) {
      hi = bh;
      hiBlock = i;
    }
  }
  if (loBlock >= 0) {
    loAt = loBlock;
    while (src[loAt] != lo) ++loAt;
  }
  if (hiBlock >= 0) {
    hiAt = hiBlock;
    while (src[hiAt] != hi) ++hiAt;
  }
  for (; i < end; ++i) {
    if (src[i] < lo) {
      lo = src[i];
      loAt = i;
    }
    if (src[i] > hi) {
      hi = src[i];
      hiAt = i;
    }
  }
  *loOut = static_cast<int16_t>(lo);
  *loAtOut = loAt;
  *hiOut = static_cast<int16_t>(hi);
  *hiAtOut = hiAt;
}

// The memory of records that are gone, handed to the next records: a
// stream of records then reuses the same few buffers instead of allocating
// and clearing new ones for every record. Records die on the data thread
// and are made on the communication thread, hence the lock.
class RecordMemory {
 public:
  static constexpr size_t kKept = 8;  // one waveform set

  static RecordMemory& Instance() {
    static RecordMemory* memory = new RecordMemory;  // outlives every record
    return *memory;
  }

  std::vector<int16_t> TakeSamples(int64_t want) {
    std::lock_guard<std::mutex> lock(mu_);
    // The one with the least room that still holds `want` samples without
    // growing; none when no kept buffer can (a larger read would only
    // reallocate and throw the kept one away), and none that is far larger
    // than asked for (a screen record does not hold a deep memory's worth).
    const size_t most = std::max(CDataDSO::kRecycledSamples, 4 * static_cast<size_t>(std::max<int64_t>(want, 0)));
    size_t pick = samples_.size();
    for (size_t i = 0; i < samples_.size(); ++i) {
      const size_t room = samples_[i].capacity();
      if (static_cast<int64_t>(room) >= want && room <= most &&
          (pick == samples_.size() || room < samples_[pick].capacity()))
        pick = i;
    }
    if (pick == samples_.size()) return {};
    return Remove(pick);
  }
  void GiveSamples(std::vector<int16_t>&& v) {
    const size_t room = v.capacity();
    if (room == 0 || room > CDataDSO::kRecycledBudget) return;
    std::vector<std::vector<int16_t>> freed;  // freed after the lock
    // Kept at its size: a next record of no more samples is written over it
    // without a clear. When the kept ones leave no place, smaller ones make
    // way: a deep buffer is the one that costs fresh memory to make again.
    std::lock_guard<std::mutex> lock(mu_);
    while (!samples_.empty() && (samples_.size() >= kKept || kept_ + room > CDataDSO::kRecycledBudget)) {
      size_t smallest = 0;
      for (size_t i = 1; i < samples_.size(); ++i)
        if (samples_[i].capacity() < samples_[smallest].capacity()) smallest = i;
      if (samples_[smallest].capacity() >= room) return;
      freed.push_back(Remove(smallest));
    }
    kept_ += room;
    samples_.push_back(std::move(v));
  }
  // Frees the kept buffers with room for more than `most` samples (outside
  // the lock).
  void Trim(size_t most) {
    std::vector<std::vector<int16_t>> freed;
    std::lock_guard<std::mutex> lock(mu_);
    for (size_t i = 0; i < samples_.size();) {
      if (samples_[i].capacity() > most)
        freed.push_back(Remove(i));
      else
        ++i;
    }
  }
  size_t KeptSamples() {
    std::lock_guard<std::mutex> lock(mu_);
    return kept_;
  }
  std::unique_ptr<int16_t[]> TakeDisplay() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!display_.empty()) {
        std::unique_ptr<int16_t[]> d = std::move(display_.back());
        display_.pop_back();
        return d;
      }
    }
    // Only what a view writes is read (GetDisplayCount): no clear needed.
    return std::make_unique_for_overwrite<int16_t[]>(static_cast<size_t>(CDataDSO::kDisplaySize));
  }
  void GiveDisplay(std::unique_ptr<int16_t[]>&& d) {
    if (!d) return;
    std::lock_guard<std::mutex> lock(mu_);
    if (display_.size() < kKept) display_.push_back(std::move(d));
  }

 private:
  // Takes kept buffer i out (under the lock).
  std::vector<int16_t> Remove(size_t i) {
    std::vector<int16_t> v = std::move(samples_[i]);
    kept_ -= v.capacity();
    samples_[i] = std::move(samples_.back());
    samples_.pop_back();
    return v;
  }

  std::mutex mu_;
  std::vector<std::vector<int16_t>> samples_;
  size_t kept_ = 0;  // samples of room in samples_
  std::vector<std::unique_ptr<int16_t[]>> display_;
};

}  // namespace

CDataDSO::~CDataDSO() {
  RecordMemory& memory = RecordMemory::Instance();
  memory.GiveSamples(std::move(m_samples));
  memory.GiveDisplay(std::move(m_display));
}

std::vector<int16_t> CDataDSO::RecycledSamples(int64_t samples) {
  return RecordMemory::Instance().TakeSamples(samples);
}

void CDataDSO::RecycleSamples(std::vector<int16_t>&& samples) {
  RecordMemory::Instance().GiveSamples(std::move(samples));
}

void CDataDSO::TrimRecycled(int64_t samples) {
  RecordMemory::Instance().Trim(static_cast<size_t>(std::max<int64_t>(samples, 0)));
}

size_t CDataDSO::RecycledRoom() { return RecordMemory::Instance().KeptSamples(); }

std::unique_ptr<CDataDSO> CDataDSO::Create(CHorizontal* horizontal, int16_t format, std::vector<int16_t> samples,
                                           int64_t sampleCount, double sampleRate, double captureScale,
                                           int64_t centreTime, const Snapshot& triggerSnapshot,
                                           double interpolationFactor, int32_t triggerSubStep) {
  if (horizontal == nullptr) return Refuse("no horizontal");
  if (sampleCount < 0 || sampleCount > static_cast<int64_t>(samples.size()) || sampleCount > kMaxSamples)
    return Refuse("sample count outside the buffer");
  const bool framed = format != kFormatScreen;
  if (framed && sampleCount < 2 * kFraming) return Refuse("framed record shorter than its framing");
  if (!std::isfinite(sampleRate) || !(sampleRate > 0.0) || sampleRate > kMaxSampleRate) return Refuse("sample rate");
  const double periodExact = 1e12 / sampleRate;
  if (!(periodExact < static_cast<double>(kMaxPeriod))) return Refuse("sample period too long");
  const int64_t period = static_cast<int64_t>(periodExact);
  if (period < 1) return Refuse("sample period below 1 ps");
  if (!std::isfinite(captureScale)) return Refuse("capture scale");
  if (centreTime < -kMaxCentreTime || centreTime > kMaxCentreTime) return Refuse("centre time");
  if (!std::isfinite(interpolationFactor) || std::fabs(interpolationFactor) > kMaxInterpolationFactor)
    return Refuse("interpolation factor");

  int64_t dataCount = framed ? sampleCount - 2 * kFraming : sampleCount;
  if (static_cast<__int128>(dataCount) * period > kMaxSpan) return Refuse("record span");
  const int64_t startSkip = (centreTime % 8000) / period;
  const int64_t dataOffset = (framed ? kFraming : 0) + startSkip;
  // A screen record has no framing: the samples after its start skip are
  // its data, and they still end at the screen's right edge.
  if (!framed && startSkip > 0 && startSkip < sampleCount) dataCount = sampleCount - startSkip;
  if (dataOffset < 0 || dataOffset + dataCount > sampleCount) return Refuse("start skip outside the samples");

  std::unique_ptr<CDataDSO> r(new CDataDSO());
  r->m_pHorizontal = horizontal;
  r->m_nFormat = format;
  samples.resize(static_cast<size_t>(sampleCount));
  r->m_samples = std::move(samples);
  r->m_nSampleCount = sampleCount;
  r->m_dSampleRate = sampleRate;
  r->m_dCaptureScale = captureScale;
  r->m_nCentreTime = centreTime;
  r->m_triggerSnapshot = triggerSnapshot;
  r->m_dInterpolationFactor = interpolationFactor;
  r->m_nTriggerSubStep = triggerSubStep;
  r->m_nSamplePeriod = period;
  r->m_nStartSkip = startSkip;
  r->m_nStartRemainder = centreTime % period;
  if (interpolationFactor != 0.0) {
    const double shift = static_cast<double>(triggerSubStep) * static_cast<double>(period) / interpolationFactor;
    r->m_nTriggerShift = Clamp<int64_t>(numtext::SaturateToInt64(shift), -kMaxSpan, kMaxSpan);
  }
  r->m_nDataOffset = dataOffset;
  r->m_nDataCount = dataCount;
  r->m_nDisplayInterval = period;
  r->m_display = RecordMemory::Instance().TakeDisplay();
  r->ComputeRecordTimes();
  r->m_bInterpolated = 0;
  return r;
}

void CDataDSO::ComputeRecordTimes() {
  const int64_t p = m_nSamplePeriod;
  if (m_nFormat == kFormatScreen) {
    // A record of the screen ends at its right edge.
    m_nRecordEnd = HalfScreen(*m_pHorizontal) + m_pHorizontal->GetPosition();
    m_nRecordStart = m_nRecordEnd - (m_nDataCount - 1) * p;
  } else {
    const int64_t n = m_nSampleCount - 2 * kFraming;
    m_nRecordStart = m_nCentreTime - (n * p) / 2;
    m_nRecordEnd = m_nCentreTime + (n / 2 - 1) * p;
  }
}

CDataDSO::Range CDataDSO::ComputeVisibleRange(int64_t n, int64_t period, int64_t rs, int64_t re, int64_t ws,
                                              int64_t we) {
  if (period < 1) period = 1;
  if (rs >= we) return {-1, -1};
  if (ws < re) {
    int64_t first = 0;
    if (rs < ws) {
      first = (ws - rs) / period;
      if (first > 0) first -= 1;
    }
    int64_t last = n - 1;
    if (we < re) {
      last = (we - rs) / period + 1;
      if (last > n - 1) last = n - 1;
    }
    return {first, last};
  }
  return {n, n};
}

void CDataDSO::SetEmptyView() { m_nDisplayCount = 0; }

const int16_t* CDataDSO::GetDisplayData(int flag) const {
  if (flag == 0 && m_bInterpolated) {
    return m_nDisplayCount > 0 ? GetRecordData() + m_nFirstVisible : GetRecordData();
  }
  return m_display.get();
}

int64_t CDataDSO::GetDisplayCount(int flag) const {
  if (flag == 0 && m_bInterpolated) return m_nDisplayCount > 0 ? m_nLastVisible - m_nFirstVisible + 1 : 0;
  return m_nDisplayCount;
}

int64_t CDataDSO::GetDisplayInterval(int flag) const {
  if (flag == 0 && m_bInterpolated) return m_nSamplePeriod;
  return m_nDisplayInterval;
}

void CDataDSO::UpdateView() {
  const int64_t n = m_nDataCount;
  const int64_t h = HalfScreen(*m_pHorizontal);
  const int64_t position = m_pHorizontal->GetPosition();
  const int64_t ws = model_math::SatSub(position, h);
  const int64_t we = model_math::SatAdd(position, h);

  Range r = ComputeVisibleRange(n, m_nSamplePeriod, m_nRecordStart, m_nRecordEnd, ws, we);
  m_nFirstVisible = r.first;
  m_nLastVisible = r.last;
  if (n <= 0 || (r.first == r.last && (r.first == -1 || r.first == n))) {
    SetEmptyView();
    return;
  }
  // Keep the view inside the data whatever the record times say.
  const int64_t first = Clamp<int64_t>(r.first, 0, n - 1);
  const int64_t last = Clamp<int64_t>(r.last, 0, n - 1);
  if (last < first) {
    m_nFirstVisible = m_nLastVisible = n;
    SetEmptyView();
    return;
  }
  m_nFirstVisible = first;
  m_nLastVisible = last;
  m_nDisplayCount = last - first + 1;
  m_nDisplayStart = first * m_nSamplePeriod + m_nRecordStart;

  const double t = static_cast<double>(m_pHorizontal->GetTimebase());
  const double pointsPerDiv = static_cast<double>(m_pHorizontal->GetDisplayPointsPerDivision());
  const double x = t > 0.0 ? pointsPerDiv * 1e12 / (t * 1000.0) / m_dSampleRate : 0.0;
  if (x > 1.0 && m_dInterpolationFactor > 1.0) {
    Interpolate(x);
    return;
  }
  if (m_nDisplayCount <= kDisplaySize) {
    std::memcpy(m_display.get(), GetRecordData() + first, static_cast<size_t>(m_nDisplayCount) * sizeof(int16_t));
    m_nDisplayInterval = m_nSamplePeriod;
    return;
  }
  DecimateMinMax();
}

void CDataDSO::DecimateMinMax() {
  const int16_t* src = GetRecordData() + m_nFirstVisible;
  const int64_t c = m_nDisplayCount;
  const int64_t b = (2 * c) / 4000;
  int16_t* out = m_display.get();
  int64_t written = 0;

  auto bucket = [&](int64_t begin, int64_t end) {
    int16_t lo, hi;
    int64_t loAt, hiAt;
    BucketExtremes(src, begin, end, &lo, &loAt, &hi, &hiAt);
    if (hiAt > loAt) {
      out[written++] = lo;
      out[written++] = hi;
    } else {
      out[written++] = hi;
      out[written++] = lo;
    }
  };

  if (c == 2000 * b) {
    for (int64_t s = 0; s < c; s += b) bucket(s, s + b);
  } else {
    out[written++] = src[0];
    for (int64_t s = 1; s < c - 2; s += b) bucket(s, s + b < c ? s + b : c);
    out[written++] = src[c - 2];
    out[written++] = src[c - 1];
  }
  m_nDisplayCount = written;
  m_nDisplayInterval = m_nSamplePeriod * b / 2;
}

void CDataDSO::Interpolate(double x) {
  // Above 1000 display points per sample, 1000 / x truncates to 0 and every
  // point would be the first sample: the step stays one thousandth of a
  // sample, each point then a thousandth of a sample period apart.
  const int exactStep = numtext::SaturateToInt32(1000.0 / x);
  const int step = std::max(exactStep, 1);
  const double points = static_cast<double>(m_nDisplayCount) * x;
  int64_t m = points >= static_cast<double>(kDisplaySize) ? kDisplaySize : numtext::SaturateToInt32(points);
  if (exactStep < 1) {
    // So fine a step could run past the data: the points stay on the data
    // samples from the first visible one on.
    const int64_t available = m_nDataCount - m_nFirstVisible;
    const int64_t within = available > 0 ? (available - 1) * 1000 / step + 1 : 0;
    m = std::clamp<int64_t>(m, 0, within);
  }
  m_pHorizontal->Resample(std::span<const int16_t>(m_samples.data(), m_samples.size()), m_nDataOffset + m_nFirstVisible,
                          m_display.get(), static_cast<int>(m), step);
  if (exactStep >= 1) {
    const double t = static_cast<double>(m_pHorizontal->GetTimebase());
    const double pointsPerDiv = static_cast<double>(m_pHorizontal->GetDisplayPointsPerDivision());
    m_nDisplayInterval = numtext::SaturateToInt64(1e12 / (pointsPerDiv * 1e12 / (t * 1000.0)));
  } else {
    m_nDisplayInterval = std::max<int64_t>(m_nSamplePeriod * step / 1000, 1);
  }
  m_nDisplayCount = m;
  m_bInterpolated = 1;
}
