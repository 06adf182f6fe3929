// CDataDSO: one captured record of one channel -- the samples as they
// arrived (signed 16-bit, 1/25 division of the capture setting), the timing
// that places them on the time axis (picoseconds), and the display series
// derived for the current timebase and horizontal position (at most 64000
// points: a copy of the visible samples, a min/max decimation, or a
// windowed-sinc interpolation).
//
// Records are made only through CDataDSO::Create, which refuses a record
// whose header values would place reads outside its samples or overflow its
// time arithmetic. After installation in a channel a record is used only
// under the product's sample-record mutex.
//
// Rules: `common_screen` (links only `platform_gdi`) holds `CScreen` (scope and
// editor variants) and the `CGrid` family. `scope_model` (links
// `common_screen` and Dravelin) holds `CDDS`, `CHorizontal`, `CDataDSO`,
// `CChannel`/`CChannelDSO`/`CChannelKLX300` and the display type; debug trace
// lines go to `plat::DebugTrace`.
// What holds:
//   - A `CDataDSO` is made only through `CDataDSO::Create`, which refuses a
//     header that breaks the record rules. A screen record's data are the
//     samples after its start skip.
//   - Display series are at most 64000 points; interpolation steps are at
//     least a thousandth of a sample, its points kept on the data.
//   - A record gone gives its sample and display memory to the next records
//     (`CDataDSO::RecycledSamples`): at most 8 buffers of together at most
//     the deepest full memory (64M samples) are kept, none with room for more
//     than the memory depth, and none above 1M samples once the link closes;
//     display buffers are not cleared, since only the points a view writes
//     are read.
//   - Channel positions and trigger levels are saturated at
//     +-`CChannel::kMaxScreenUnits` (1000000, in 1/25 division) where they
//     enter.
//   - The channels' option tables are immutable snapshots published under a
//     lock.
//   - The display type is one `std::atomic<int>`, starting at 1 (vectors).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CHorizontal;

class CDataDSO {
 public:
  static constexpr int64_t kDisplaySize = 64000;
  // Format 2: every sample is data; any other: 16 framing samples precede
  // and 16 follow the data.
  static constexpr int16_t kFormatScreen = 2;
  static constexpr int64_t kFraming = 16;
  // Limits of what a record may claim.
  static constexpr int64_t kMaxSamples = int64_t{1} << 28;
  static constexpr double kMaxSampleRate = 1e12;             // period >= 1 ps
  static constexpr int64_t kMaxPeriod = 1000000000000000LL;  // 1000 s
  static constexpr int64_t kMaxCentreTime = 1000000000000000000LL;
  static constexpr int64_t kMaxSpan = 1000000000000000000LL;  // samples x period
  static constexpr double kMaxInterpolationFactor = 1e6;

  using Snapshot = std::array<int16_t, 9>;

  // Builds a record, or null (with a debug trace line) when the values break
  // the record rules: a horizontal, a sample count within the buffer (and at
  // least 32 for a framed record), a finite sample rate in (0, 1e12] with a
  // period of at most kMaxPeriod, a finite capture scale, a centre time within
  // +-kMaxCentreTime, a start skip that keeps the data inside the samples and
  // a finite interpolation factor of at most kMaxInterpolationFactor.
  static std::unique_ptr<CDataDSO> Create(CHorizontal* horizontal, int16_t format, std::vector<int16_t> samples,
                                          int64_t sampleCount, double sampleRate, double captureScale,
                                          int64_t centreTime, const Snapshot& triggerSnapshot,
                                          double interpolationFactor, int32_t triggerSubStep);

  CDataDSO(const CDataDSO&) = delete;
  CDataDSO& operator=(const CDataDSO&) = delete;
  // Gives the record's memory to the kept buffers (RecycledSamples).
  ~CDataDSO();

  // Sample memory of records that are gone, for the next record's samples:
  // the kept buffer with the least room for at least `samples` samples
  // (its size may be smaller: growing it stays within its memory), and no
  // more than four times that (or kRecycledSamples) room, else an empty
  // one. It holds an earlier record's samples: the caller writes every
  // sample it hands on. At most 8 buffers of together at most
  // kRecycledBudget samples are kept, from any thread.
  static std::vector<int16_t> RecycledSamples(int64_t samples);
  // Keeps a sample buffer that no record took, as a record gone does.
  static void RecycleSamples(std::vector<int16_t>&& samples);
  // Frees the kept buffers with room for more than `samples` samples: the
  // memory depth went down, or the link closed.
  static void TrimRecycled(int64_t samples);
  // Samples of room the kept buffers hold together.
  static size_t RecycledRoom();
  static constexpr size_t kRecycledSamples = size_t{1} << 20;
  // The deepest full memory of all channels together (64M samples of one
  // channel, 16M of each of four): what the deepest read needs again.
  static constexpr size_t kRecycledBudget = 64000000;

  // First data sample (after framing and start skip) and their number.
  const int16_t* GetRecordData() const { return m_samples.data() + m_nDataOffset; }
  int64_t GetDataCount() const { return m_nDataCount; }

  // With flag 0 (dots) on an interpolated record: the raw data samples from
  // the first to the last visible one, their number and the sample period.
  // Otherwise the display series, its count and its interval.
  const int16_t* GetDisplayData(int flag) const;
  int64_t GetDisplayCount(int flag) const;
  int64_t GetDisplayInterval(int flag) const;

  // Recomputes the display series for the horizontal's current timebase and
  // position.
  void UpdateView();

  // Visible data-sample range of a record of n samples in a time window,
  // with one extra sample either side. (-1, -1) when the record begins after
  // the window, (n, n) when it ends before it.
  struct Range {
    int64_t first;
    int64_t last;
  };
  static Range ComputeVisibleRange(int64_t n, int64_t period, int64_t rs, int64_t re, int64_t ws, int64_t we);

  double GetCaptureScale() const { return m_dCaptureScale; }
  int64_t GetCentreTime() const { return m_nCentreTime; }
  const Snapshot& GetTriggerSnapshot() const { return m_triggerSnapshot; }
  int64_t GetSampleCount() const { return m_nSampleCount; }
  double GetSampleRate() const { return m_dSampleRate; }
  int64_t GetSamplePeriod() const { return m_nSamplePeriod; }
  int64_t GetFirstVisible() const { return m_nFirstVisible; }
  int64_t GetLastVisible() const { return m_nLastVisible; }
  int16_t GetFormat() const { return m_nFormat; }
  int64_t GetRecordStart() const { return m_nRecordStart; }
  int64_t GetRecordEnd() const { return m_nRecordEnd; }
  int32_t GetTriggerSubStep() const { return m_nTriggerSubStep; }
  int64_t GetTriggerShift() const { return m_nTriggerShift; }
  int64_t GetDisplayStart() const { return m_nDisplayStart; }
  int64_t GetStartSkip() const { return m_nStartSkip; }
  int64_t GetStartRemainder() const { return m_nStartRemainder; }
  CHorizontal* GetHorizontal() const { return m_pHorizontal; }
  bool IsInterpolated() const { return m_bInterpolated != 0; }
  double GetInterpolationFactor() const { return m_dInterpolationFactor; }
  const int16_t* GetSamples() const { return m_samples.data(); }

 private:
  CDataDSO() = default;
  void ComputeRecordTimes();
  void DecimateMinMax();
  void Interpolate(double x);
  void SetEmptyView();

  double m_dCaptureScale = 0.0;
  int64_t m_nCentreTime = 0;
  Snapshot m_triggerSnapshot{};
  std::vector<int16_t> m_samples;
  int64_t m_nSampleCount = 0;
  double m_dSampleRate = 0.0;
  int64_t m_nSamplePeriod = 0;
  int64_t m_nFirstVisible = 0;
  int64_t m_nLastVisible = 0;
  int16_t m_nFormat = 0;
  int64_t m_nRecordStart = 0;
  int64_t m_nRecordEnd = 0;
  int32_t m_nTriggerSubStep = 0;
  int64_t m_nTriggerShift = 0;
  std::unique_ptr<int16_t[]> m_display;
  int64_t m_nDisplayCount = 0;
  int64_t m_nDisplayStart = 0;
  int64_t m_nDisplayInterval = 0;
  int64_t m_nStartSkip = 0;
  int64_t m_nStartRemainder = 0;
  CHorizontal* m_pHorizontal = nullptr;
  int32_t m_bInterpolated = 0;
  double m_dInterpolationFactor = 0.0;
  // Derived: index of the first data sample in m_samples, and how many there are.
  int64_t m_nDataOffset = 0;
  int64_t m_nDataCount = 0;
};
