// Time-domain, held, XY and logic traces.
#include <algorithm>
#include <array>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "draw_common.h"

namespace dravelin {
namespace {

// Divisors that would make every level infinite or undefined draw nothing.
bool UsableDivisor(double v) { return v != 0.0 && std::isfinite(v); }

// trunc(sample / volts + (255 - zero)) limited to 0..255 (NaN gives 0).
inline int32_t LevelOf(int16_t sample, double volts, unsigned zero) {
  const double v = sample / volts + (255.0 - zero);
  if (!(v >= 1.0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<int32_t>(v);
}

// Rows of the 256 levels in a rectangle: top + (255 - level) * H / 255,
// limited to top..bottom.
struct RowTable {
  std::array<int32_t, 256> row{};
  // The smallest level sharing a level's row: points on one pixel compare equal.
  std::array<uint8_t, 256> canonical{};
  RowTable(int32_t top, int32_t bottom) {
    const double h = static_cast<double>(bottom) - top + 1;
    for (int level = 0; level < 256; ++level) {
      const double y = top + (255 - level) * h / 255.0;
      int32_t r = TruncSat(y);
      row[level] = Limit(r, top, bottom);
    }
    for (int level = 0; level < 256; ++level)
      canonical[level] = static_cast<uint8_t>(level > 0 && row[level] == row[level - 1] ? canonical[level - 1] : level);
  }
};

int64_t WidthOf(int32_t left, int32_t right) {
  const int64_t w = static_cast<int64_t>(right) - left + 1;
  return w < 0 ? 0 : w;
}

// Sets one pixel per distinct (column, row) while the trace stays in a column.
class PixelPlotter {
 public:
  PixelPlotter(HDC hdc, COLORREF color) : hdc_(hdc), color_(color) {}
  void Plot(int32_t x, int32_t y, int key) {
    if (!started_ || x != column_) {
      started_ = true;
      column_ = x;
      ++stamp_;
    }
    if (seen_[key] == stamp_) return;
    seen_[key] = stamp_;
    SetPixel(hdc_, x, y, color_);
  }

 private:
  HDC hdc_;
  COLORREF color_;
  bool started_ = false;
  int32_t column_ = 0;
  uint32_t stamp_ = 0;
  std::array<uint32_t, 256> seen_{};
};

void PolylineRun(HDC hdc, const std::vector<POINT>& pts, size_t from, size_t to) {
  if (to > from + 1) Polyline(hdc, pts.data() + from, static_cast<int>(to - from));
}

// The points of a min/max view, one or two a column, and their columns.
struct ColumnPoints {
  std::vector<POINT> pts;
  std::vector<int32_t> column;
  explicit ColumnPoints(size_t capacity) {
    pts.reserve(capacity);
    column.reserve(capacity);
  }
  // The column's rows in sample order: one point where they are the same.
  void Add(int32_t x, int32_t first, int32_t second) {
    pts.push_back({x, first});
    column.push_back(x);
    if (second == first) return;
    pts.push_back({x, second});
    column.push_back(x);
  }
};

// The points of a min/max view joined, leaving out the eleven columns from
// the gap's column when there is a gap.
void ColumnPolyline(HDC hdc, const ColumnPoints& points, bool haveGap, int32_t gapColumn) {
  const std::vector<POINT>& pts = points.pts;
  const std::vector<int32_t>& ptColumn = points.column;
  if (!haveGap) {
    PolylineRun(hdc, pts, 0, pts.size());
    return;
  }
  // Points in the gap's columns are moved to without drawing.
  const int64_t gapEnd = static_cast<int64_t>(gapColumn) + 10;
  size_t a = 0;
  while (a < pts.size() && ptColumn[a] < gapColumn) ++a;
  size_t b = a;
  while (b < pts.size() && ptColumn[b] <= gapEnd) ++b;
  PolylineRun(hdc, pts, 0, a);
  // The pen rests on the last point of the gap; the trace resumes from it.
  PolylineRun(hdc, pts, b > a ? b - 1 : b, pts.size());
}

// Draws n levels spread over the rectangle.  Points with an index from
// gapIndex to gapIndex + 200 (pixel style) or in the eleven columns from the
// gap index's column (reduced line style) are left out.
void PointTrace(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, const std::vector<uint8_t>& levels,
                COLORREF color, bool lineStyle, int64_t gapIndex) {
  const size_t n = levels.size();
  if (n == 0) return;
  const int64_t w = WidthOf(left, right);
  const double step = n > 1 ? static_cast<double>(w) / static_cast<double>(n - 1) : 0.0;
  const RowTable rows(top, bottom);
  if (n < 2) lineStyle = false;

  // Runs stay within left .. left + w, far inside the 64-bit range.
  auto columnOf = [&](double run) {
    return static_cast<int32_t>(Clamp64(static_cast<int64_t>(run), left, right < left ? left : right));
  };

  if (!lineStyle) {
    PixelPlotter plot(hdc, color);
    double run = left;
    for (size_t k = 0; k < n; ++k, run += step) {
      const auto ki = static_cast<int64_t>(k);
      if (ki >= gapIndex && ki <= gapIndex + 200) continue;
      const uint8_t level = levels[k];
      plot.Plot(columnOf(run), rows.row[level], rows.canonical[level]);
    }
    return;
  }

  ScopedPen pen(hdc, PS_SOLID, color);
  std::vector<POINT> pts;
  if (step >= 1.0) {
    pts.reserve(n);
    double run = left;
    for (size_t k = 0; k < n; ++k, run += step) pts.push_back({columnOf(run), rows.row[levels[k]]});
    PolylineRun(hdc, pts, 0, pts.size());
    pen.Release();
    return;
  }

  // More points than pixels: per column the smallest and the largest row,
  // in sample order.
  ColumnPoints points(2 * static_cast<size_t>(std::min<int64_t>(w, static_cast<int64_t>(n))) + 2);
  int32_t gapColumn = 0;
  bool haveGap = false;
  double run = left;
  size_t k = 0;
  while (k < n) {
    const int32_t x = columnOf(run);
    size_t minK = k, maxK = k;
    int32_t minRow = rows.row[levels[k]], maxRow = minRow;
    bool gapHere = static_cast<int64_t>(k) == gapIndex;
    size_t j = k + 1;
    double next = run + step;
    for (; j < n && columnOf(next) == x; ++j, next += step) {
      const int32_t r = rows.row[levels[j]];
      if (r < minRow) minRow = r, minK = j;
      if (r > maxRow) maxRow = r, maxK = j;
      if (static_cast<int64_t>(j) == gapIndex) gapHere = true;
    }
    if (gapHere) {
      haveGap = true;
      gapColumn = x;
    }
    // The first of the smallest and of the largest row, in sample order.
    const bool minFirst = minK <= maxK;
    points.Add(x, minFirst ? minRow : maxRow, minFirst ? maxRow : minRow);
    k = j;
    run = next;
  }
  ColumnPolyline(hdc, points, haveGap, gapColumn);
  pen.Release();
}

// The level of every sample value from lo to hi. LevelOf is monotonic in
// the sample (one division by the same divisor and one addition, each
// correctly rounded, keep the order; the limits keep it too), so a range
// whose ends share a level has that level throughout: halving the range
// finds every step between levels with a few thousand divisions at most.
class LevelTable {
 public:
  LevelTable(int32_t lo, int32_t hi, double volts, unsigned zero)
      : lo_(lo), volts_(volts), zero_(zero), level_(static_cast<size_t>(hi - lo) + 1) {
    Fill(lo, hi, Level(lo), Level(hi));
  }
  // The level of sample value lo .. hi at Data()[value - lo].
  const uint8_t* Data() const { return level_.data(); }

 private:
  uint8_t Level(int32_t sample) const {
    return static_cast<uint8_t>(LevelOf(static_cast<int16_t>(sample), volts_, zero_));
  }
  // Levels of a..b given those of its ends.
  void Fill(int32_t a, int32_t b, uint8_t la, uint8_t lb) {
    if (la == lb) {
      std::fill(level_.begin() + (a - lo_), level_.begin() + (b - lo_) + 1, la);
      return;
    }
    level_[static_cast<size_t>(a - lo_)] = la;
    level_[static_cast<size_t>(b - lo_)] = lb;
    if (b - a <= 1) return;
    const int32_t m = a + (b - a) / 2;
    const uint8_t lm = Level(m);
    Fill(a, m, la, lm);
    Fill(m, b, lm, lb);
  }

  int32_t lo_;
  double volts_;
  unsigned zero_;
  std::vector<uint8_t> level_;
};

// The running sums of the column loops, run(0) = start and run(k + 1) the
// double nearest to run(k) + step, found without doing every addition.
// Between two powers of two the doubles are evenly spaced, so adding the
// same step adds the same whole number of spacings every time (unless the
// step lies exactly halfway between two of them, where the rounding depends
// on the sum): each such stretch is integer arithmetic.
class RunningSum {
 public:
  RunningSum(double start, double step) : run_(start), step_(step) {}
  double Value() const { return run_; }
  size_t Index() const { return k_; }

  // Moves on to the first index, at most limit, whose sum is at least the
  // whole number target.
  void AdvanceTo(double target, size_t limit) {
    while (k_ < limit && run_ < target) {
      if (!inStretch_ && !EnterStretch()) {
        run_ += step_;
        ++k_;
        continue;
      }
      if (d_ == 0) {  // the sum no longer moves
        k_ = limit;
        return;
      }
      // The target is a whole number of spacings (a whole number below 2^31).
      const double t = target * scale_;
      int64_t m = t <= static_cast<double>(end_) ? (static_cast<int64_t>(t) - u_ + d_ - 1) / d_ : (end_ - u_) / d_;
      m = std::min(m, static_cast<int64_t>(limit - k_));
      k_ += static_cast<size_t>(m);
      u_ += m * d_;
      run_ = static_cast<double>(u_) * unit_;
      if (u_ == end_) inStretch_ = false;
    }
  }

 private:
  // Sets up the stretch of equal steps the sum is in; false where the next
  // step must be a plain addition.
  bool EnterStretch() {
    constexpr int64_t kTop = (int64_t{1} << 53) - 1;
    if (!(run_ > 0.0)) return false;
    int e = 0;
    std::frexp(run_, &e);  // run in [2^(e-1), 2^e): spacing 2^(e-53)
    scale_ = std::ldexp(1.0, 53 - e);
    unit_ = std::ldexp(1.0, e - 53);
    const double q = step_ * scale_;
    const double whole = std::floor(q);
    if (!(q < 0x1p52) || q - whole == 0.5) return false;
    d_ = static_cast<int64_t>(q - whole < 0.5 ? whole : whole + 1);
    u_ = static_cast<int64_t>(run_ * scale_);  // in [2^52, 2^53)
    end_ = d_ == 0 ? u_ : u_ + (kTop - u_) / d_ * d_;
    if (d_ != 0 && end_ == u_) return false;
    inStretch_ = true;
    return true;
  }

  double run_;
  double step_;
  size_t k_ = 0;
  // The stretch: the sum is u_ spacings of unit_ (scale_ spacings to 1),
  // each step adds d_ of them, up to end_.
  bool inStretch_ = false;
  double scale_ = 1.0, unit_ = 1.0;
  int64_t u_ = 0, d_ = 0, end_ = 0;
};

// The smallest and the largest of n > 0 samples.
void Extremes(const int16_t* s, size_t n, int16_t& lo, int16_t& hi) {
  size_t i = 0;
  int16_t l = s[0], h = s[0];
#if defined(__SSE2__)
  if (n >= 8) {
    __m128i vl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    __m128i vh = vl;
    for (i = 8; i + 8 <= n; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      vl = _mm_min_epi16(vl, v);
      vh = _mm_max_epi16(vh, v);
    }
    vl = _mm_min_epi16(vl, _mm_srli_si128(vl, 8));
    vh = _mm_max_epi16(vh, _mm_srli_si128(vh, 8));
    vl = _mm_min_epi16(vl, _mm_srli_si128(vl, 4));
    vh = _mm_max_epi16(vh, _mm_srli_si128(vh, 4));
    vl = _mm_min_epi16(vl, _mm_srli_si128(vl, 2));
    vh = _mm_max_epi16(vh, _mm_srli_si128(vh, 2));
    l = static_cast<int16_t>(_mm_cvtsi128_si32(vl));
    h = static_cast<int16_t>(_mm_cvtsi128_si32(vh));
  }
#endif
  for (; i < n; ++i) {
    l = std::min(l, s[i]);
    h = std::max(h, s[i]);
  }
  lo = l;
  hi = h;
}

// The index of the first of n samples below `below` or above `above`, n if
// none is.
size_t FirstOutside(const int16_t* s, size_t n, int16_t below, int16_t above) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i b = _mm_set1_epi16(below);
  const __m128i a = _mm_set1_epi16(above);
  for (; i + 8 <= n; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmplt_epi16(v, b), _mm_cmpgt_epi16(v, a)));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
  }
#endif
  for (; i < n; ++i)
    if (s[i] < below || s[i] > above) return i;
  return n;
}

std::vector<uint8_t> Levels(const int16_t* samples, size_t first, size_t n, double volts, unsigned zero) {
  std::vector<uint8_t> levels(n);
  const int16_t* const s = samples + first;
  // Few samples: one division each costs less than the table.
  if (n < 1024) {
    for (size_t i = 0; i < n; ++i) levels[i] = static_cast<uint8_t>(LevelOf(s[i], volts, zero));
    return levels;
  }
  // Two running extremes each, in registers, so that the compares do not
  // wait on each other.
  int32_t lo0 = s[0], lo1 = s[0], hi0 = s[0], hi1 = s[0];
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const int32_t a = s[i], b = s[i + 1];
    lo0 = a < lo0 ? a : lo0;
    hi0 = a > hi0 ? a : hi0;
    lo1 = b < lo1 ? b : lo1;
    hi1 = b > hi1 ? b : hi1;
  }
  if (i < n) {
    lo0 = std::min<int32_t>(lo0, s[i]);
    hi0 = std::max<int32_t>(hi0, s[i]);
  }
  const int32_t low = std::min(lo0, lo1);
  const int32_t high = std::max(hi0, hi1);
  const LevelTable table(low, high, volts, zero);
  const uint8_t* const level = table.Data();
  uint8_t* const out = levels.data();
  for (size_t k = 0; k < n; ++k) out[k] = level[s[k] - low];
  return levels;
}

// The min/max view of PointTrace (lines, more samples than columns) taken
// straight from n >= 2 samples, for a rectangle at column 0 or right of it
// and a positive divisor: the same points, found per column rather than per
// sample. With a positive divisor the level and so the row follow the
// sample's order, so a column's extreme rows are those of its extreme
// samples, and which of them comes first is where the first sample of
// either extreme row lies.
void ColumnTrace(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, const int16_t* s, size_t n,
                 double volts, unsigned zero, COLORREF color, int64_t gapIndex) {
  const int64_t w = WidthOf(left, right);
  const double step = static_cast<double>(w) / static_cast<double>(n - 1);
  const RowTable rows(top, bottom);
  int16_t low = 0, high = 0;
  Extremes(s, n, low, high);
  const LevelTable table(low, high, volts, zero);
  const uint8_t* const level = table.Data();
  const size_t range = static_cast<size_t>(high - low) + 1;
  // The smallest sample value of each level or above (high + 1 past all).
  std::array<int32_t, 257> from{};
  if (range <= 4096) {
    size_t lv = 0;
    for (size_t v = 0; v < range; ++v)
      for (; lv <= level[v]; ++lv) from[lv] = low + static_cast<int32_t>(v);
    for (; lv <= 256; ++lv) from[lv] = high + 1;
  } else {
    for (int lv = 0; lv <= 256; ++lv) {
      const uint8_t* p = std::partition_point(level, level + range, [lv](uint8_t v) { return v < lv; });
      from[static_cast<size_t>(lv)] = low + static_cast<int32_t>(p - level);
    }
  }
  // The largest level sharing a level's row.
  std::array<uint8_t, 256> lastShare{};
  for (int lv = 255; lv >= 0; --lv) {
    const auto i = static_cast<size_t>(lv);
    lastShare[i] = static_cast<uint8_t>(lv < 255 && rows.row[i + 1] == rows.row[i] ? lastShare[i + 1] : lv);
  }

  ColumnPoints points(2 * static_cast<size_t>(std::min<int64_t>(w, static_cast<int64_t>(n))) + 2);
  int32_t gapColumn = 0;
  bool haveGap = false;
  RunningSum run(left, step);
  size_t k = 0;
  while (k < n) {
    const auto x = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(run.Value()), right));
    if (x < right) run.AdvanceTo(static_cast<double>(x) + 1.0, n);
    const size_t j = x < right ? run.Index() : n;
    int16_t lo = 0, hi = 0;
    Extremes(s + k, j - k, lo, hi);
    const uint8_t lmin = level[lo - low], lmax = level[hi - low];
    const int32_t rowOfMin = rows.row[lmin], rowOfMax = rows.row[lmax];
    if (gapIndex >= static_cast<int64_t>(k) && gapIndex < static_cast<int64_t>(j)) {
      haveGap = true;
      gapColumn = x;
    }
    bool maxFirst = false;
    if (rowOfMin != rowOfMax) {
      // Samples from `upper` on have the largest's row, those below `lower`
      // the smallest's; lo < upper and lower <= hi.
      const int32_t upper = from[rows.canonical[lmax]];
      const int32_t lower = from[static_cast<size_t>(lastShare[lmin]) + 1];
      const size_t f = FirstOutside(s + k, j - k, static_cast<int16_t>(lower), static_cast<int16_t>(upper - 1));
      maxFirst = s[k + f] >= upper;
    }
    points.Add(x, maxFirst ? rowOfMax : rowOfMin, maxFirst ? rowOfMin : rowOfMax);
    k = j;
  }
  ScopedPen pen(hdc, PS_SOLID, color);
  ColumnPolyline(hdc, points, haveGap, gapColumn);
  pen.Release();
}

// Sample count of window x time, 0 for anything not a positive finite value.
int64_t WindowSamples(uint32_t window, double time) {
  const double v = static_cast<double>(window) * time;
  if (!(v >= 1.0)) return 0;
  if (v >= 4294967295.0) return 4294967295LL;
  return static_cast<int64_t>(v);
}

int32_t TraceYT(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF color, int16_t style,
                const int16_t* samples, uint32_t count, uint32_t window, uint32_t index, uint16_t zero, double time,
                double volts, int16_t type, int32_t gap) {
  if (!DcIsValid(hdc) || samples == nullptr || count == 0 || !UsableDivisor(volts)) return 0;
  const int64_t n = WindowSamples(window, time);
  const int64_t w = WidthOf(left, right);
  const int64_t cnt = count;
  const int64_t idx = index;
  const bool lineStyle = style == 0;
  int64_t first = 0, last = -1;  // samples first..last
  int32_t l = left, r = right;

  if (type == 2) {
    if (n == 0) return 0;
    const double d = static_cast<double>(w) / static_cast<double>(n);
    if (idx < n) {
      first = 0;
      last = idx - 1;
      l = Sat32(static_cast<int64_t>(right) - TruncSat(idx * d));
    } else {
      first = idx - n;
      last = idx - 1;
    }
    // The newest samples may lie past the data: the trace ends at the last one.
    if (last >= cnt) {
      r = Sat32(static_cast<int64_t>(r) - TruncSat((last - (cnt - 1)) * d));
      last = cnt - 1;
    }
  } else if (n == 0) {
    if (idx >= cnt) return 0;
    const int32_t level = LevelOf(samples[idx], volts, zero);
    const int32_t x = TruncSat(left + (static_cast<double>(right) - left) / 2.0);
    const int32_t y = TruncSat(top + (255 - level) * (static_cast<double>(bottom) - top) / 255.0);
    return static_cast<int32_t>(SetPixel(hdc, x, y, color));
  } else {
    const int64_t half = n / 2;
    const int64_t rest = n - half;
    const double d = static_cast<double>(w) / static_cast<double>(n);
    const int32_t middle = Sat32(static_cast<int64_t>(left) + (static_cast<int64_t>(right) - left) / 2);
    if (idx - half >= 0 && idx + rest <= cnt) {
      first = idx - half;
      last = idx + rest - 1;
    } else if (idx < half && idx + rest < cnt) {
      first = 0;
      last = idx + rest - 1;
      l = idx == 0 ? middle : Sat32(left + static_cast<int64_t>(TruncSat(d * (half - idx))));
    } else if (idx >= half) {
      const int64_t e = idx + rest - cnt;
      first = cnt - (n - e);
      last = cnt - 1;
      r = idx == cnt - 1 ? middle : Sat32(right - static_cast<int64_t>(TruncSat(e * d)));
    } else {
      first = 0;
      last = cnt - 1;
      l = idx == 0 ? middle : Sat32(left + static_cast<int64_t>(TruncSat(d * (half - idx))));
      r = Sat32(right - static_cast<int64_t>(TruncSat((idx + rest - cnt) * d)));
    }
  }
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, cnt - 1);
  if (last < first) return 0;
  const auto m = static_cast<size_t>(last - first + 1);
  const int64_t gapIndex = (type == 1 && gap != 0) ? static_cast<int64_t>(gap) - first : static_cast<int64_t>(m) + 1000;
  const int64_t columns = WidthOf(l, r);
  if (lineStyle && l >= 0 && volts > 0.0 && columns >= 1 && columns < static_cast<int64_t>(m) - 1) {
    ColumnTrace(hdc, l, top, r, bottom, samples + first, m, volts, zero, color, gapIndex);
    return 0;
  }
  const std::vector<uint8_t> levels = Levels(samples, static_cast<size_t>(first), m, volts, zero);
  PointTrace(hdc, l, top, r, bottom, levels, color, lineStyle, gapIndex);
  return 0;
}

// Roll placement of the newest samples: the newest at the right edge, the
// trace spread over the shrunk rectangle.
constexpr double kRollFraction = 1.0;

std::vector<uint8_t> BackupLevels(const int16_t* samples, uint32_t count, uint32_t n, uint32_t index, uint16_t zero,
                                  float volts) {
  std::vector<uint8_t> levels;
  if (samples == nullptr || index >= count || volts == 0.0f || !std::isfinite(volts)) return levels;
  const uint64_t available = static_cast<uint64_t>(count) - index;
  const uint64_t m = std::min<uint64_t>(std::max<uint32_t>(n, 1), available);
  levels.resize(static_cast<size_t>(m));
  for (size_t i = 0; i < levels.size(); ++i) {
    const float q = std::trunc(static_cast<float>(samples[index + i]) / volts);
    double v = static_cast<double>(q) + 255.0 - zero;
    levels[i] = static_cast<uint8_t>(!(v > 0.0) ? 0 : (v >= 255.0 ? 255 : static_cast<int>(v)));
  }
  return levels;
}

}  // namespace
}  // namespace dravelin

using namespace dravelin;

extern "C" DRAVELIN_API int32_t WINAPI VXDrawWaveInYT(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                      COLORREF color, int16_t style, const int16_t* samples,
                                                      uint32_t count, uint32_t window, uint32_t index, uint16_t zero,
                                                      double time, double volts, int16_t type, int32_t gap) {
  return TraceYT(hdc, left, top, right, bottom, color, style, samples, count, window, index, zero, time, volts, type,
                 gap);
}

extern "C" DRAVELIN_API int32_t WINAPI VXDrawWaveInYTVB(HDC hdc, int32_t left, int32_t top, int32_t right,
                                                        int32_t bottom, int32_t red, int32_t green, int32_t blue,
                                                        int16_t style, const int16_t* samples, uint32_t count,
                                                        uint32_t window, uint32_t index, uint16_t zero, double time,
                                                        double volts, int16_t type, int32_t gap) {
  const COLORREF color =
      RGB(static_cast<BYTE>(red & 0xFF), static_cast<BYTE>(green & 0xFF), static_cast<BYTE>(blue & 0xFF));
  return TraceYT(hdc, left, top, right, bottom, color, style, samples, count, window, index, zero, time, volts, type,
                 gap);
}

extern "C" DRAVELIN_API int32_t WINAPI VXDrawWaveInYTNew(HDC hdc, int32_t left, int32_t top, int32_t right,
                                                         int32_t bottom, COLORREF color, int32_t /*reserved*/,
                                                         const int16_t* samples, uint32_t count, uint32_t window,
                                                         int64_t position, uint16_t zero, double time, double volts,
                                                         int32_t, int32_t) {
  if (!DcIsValid(hdc) || samples == nullptr || window == 0) return 0;
  const double w = static_cast<double>(WidthOf(left, right));
  const double h = static_cast<double>(bottom) - top + 1;
  const double dx = (w / window) / time;
  const double dy = (h / 255.0) / volts;
  if (!std::isfinite(dx) || !std::isfinite(dy)) return 0;
  const double cx = left + w / 2.0;
  const int64_t half = window / 2;
  const int64_t rest = static_cast<int64_t>(window) - half;
  const int64_t cnt = count;
  // Positions far outside the data cannot overflow below: anything beyond
  // the 64-bit range minus a window lies outside.
  if (position >= INT64_MAX - rest || position <= INT64_MIN + half) return 0;
  if (position >= cnt + half || position + rest <= 0) return 0;
  const int64_t first = std::max<int64_t>(0, position - half + 1);
  const int64_t last = std::min<int64_t>(cnt - 1, position + rest - 1);
  ScopedPen pen(hdc, PS_SOLID, color);
  if (last > first) {
    std::vector<POINT> pts;
    pts.reserve(static_cast<size_t>(last - first + 1));
    for (int64_t k = first; k <= last; ++k) {
      const int32_t x = RoundHalfAway(cx + static_cast<double>(k - position) * dx);
      const int32_t y = RoundHalfAway(top + (static_cast<double>(zero) - samples[k]) * dy);
      pts.push_back({x, y});
    }
    Polyline(hdc, pts.data(), static_cast<int>(pts.size()));
  }
  return pen.Release();
}

extern "C" DRAVELIN_API void WINAPI VXDrawSquareWaveInYT(HDC hdc, int32_t left, int32_t top, int32_t right,
                                                         int32_t bottom, COLORREF color, int16_t style,
                                                         const int16_t* samples, uint32_t count, uint32_t window,
                                                         uint32_t /*index*/, uint16_t zero, double time, double volts,
                                                         int16_t /*type*/, int32_t /*gap*/) {
  if (!DcIsValid(hdc) || samples == nullptr || !UsableDivisor(volts)) return;
  const int64_t n = WindowSamples(window, time);
  if (n == 0) return;
  // The held trace takes the first n samples, never more than there are.
  const size_t m = static_cast<size_t>(std::min<int64_t>(n, count));
  if (m == 0) return;
  const std::vector<uint8_t> levels = Levels(samples, 0, m, volts, zero);
  const RowTable rows(top, bottom);
  const double w = static_cast<double>(WidthOf(left, right));
  auto X = [&](size_t k) {
    return Limit(TruncSat(left + static_cast<double>(k) * w / static_cast<double>(n)), left, right);
  };

  if (style != 0) {
    PixelPlotter plot(hdc, color);
    for (size_t k = 0; k < m; ++k) plot.Plot(X(k), rows.row[levels[k]], rows.canonical[levels[k]]);
    return;
  }
  std::vector<POINT> pts;
  pts.reserve(2 * m + 1);
  pts.push_back({X(0), rows.row[levels[0]]});
  for (size_t k = 1; k < m; ++k) {
    const int32_t x = X(k);
    pts.push_back({x, pts.back().y});
    pts.push_back({x, rows.row[levels[k]]});
  }
  pts.push_back({right, pts.back().y});
  ScopedPen pen(hdc, PS_SOLID, color);
  Polyline(hdc, pts.data(), static_cast<int>(pts.size()));
}

namespace {

void PlotXY(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom, const int16_t* xs, const int16_t* ys,
            uint16_t xoffset, uint16_t yoffset, uint32_t count, COLORREF color, bool inset) {
  if (!DcIsValid(hdc) || xs == nullptr || ys == nullptr) return;
  const int64_t span = (static_cast<int64_t>(right) - left) / 10;
  const int32_t l = inset ? Sat32(left + span) : left;
  const int32_t r = inset ? Sat32(right - span) : right;
  const float sx = static_cast<float>(static_cast<double>(r) - l) / 255.0f;
  const float sy = static_cast<float>(static_cast<double>(bottom) - top) / 255.0f;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t xv = inset ? xs[i] - xoffset + 255 : xoffset + xs[i];
    const float fx = static_cast<float>(xv) * sx;
    const float fy = static_cast<float>(yoffset + ys[i]) * sy;
    const int32_t x = Limit(Sat32(static_cast<int64_t>(TruncSat(fx)) + l), l, r);
    const int32_t y = Limit(Sat32(static_cast<int64_t>(TruncSat(fy)) + top), top, bottom);
    SetPixel(hdc, x, y, color);
  }
}

}  // namespace

extern "C" DRAVELIN_API void WINAPI VXDrawWaveInXY(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                   const int16_t* xs, const int16_t* ys, uint16_t xoffset,
                                                   uint16_t yoffset, uint32_t count, COLORREF color) {
  PlotXY(hdc, left, top, right, bottom, xs, ys, xoffset, yoffset, count, color, true);
}

extern "C" DRAVELIN_API void WINAPI VXDrawWaveInXYNew(HDC hdc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                                      const int16_t* xs, const int16_t* ys, uint16_t xoffset,
                                                      uint16_t yoffset, uint32_t count, COLORREF color) {
  PlotXY(hdc, left, top, right, bottom, xs, ys, xoffset, yoffset, count, color, false);
}

extern "C" DRAVELIN_API BOOL WINAPI VXDrawLASquareSignal(HDC hdc, const RECT* rect, COLORREF color,
                                                         const uint32_t* samples, uint32_t count, uint32_t index,
                                                         double step, uint32_t mask) {
  if (!DcIsValid(hdc) || rect == nullptr || !std::isfinite(step)) return FALSE;
  if (samples == nullptr && count > 0) return FALSE;
  const int32_t left = rect->left, right = rect->right;
  const int32_t cx = Sat32(static_cast<int64_t>(left) + (static_cast<int64_t>(right) - left) / 2);
  const int32_t high = Sat32(static_cast<int64_t>(rect->top) + 2);
  const int32_t low = Sat32(static_cast<int64_t>(rect->bottom) - 3);
  auto row = [&](uint32_t i) { return (samples[i] & mask) != 0 ? high : low; };

  ScopedPen pen(hdc, PS_SOLID, color);
  if (samples != nullptr && index < count) {
    int32_t prevRow = row(index);
    MoveToEx(hdc, cx, prevRow, nullptr);
    double run = cx;
    for (uint32_t i = index + 1; i < count; ++i) {
      run += step;
      const int32_t x = TruncSat(run);
      if (x > right) {
        LineTo(hdc, right, prevRow);
        break;
      }
      LineTo(hdc, x, prevRow);
      prevRow = row(i);
      LineTo(hdc, x, prevRow);
    }
  }
  if (samples != nullptr && index > 0 && count > 0) {
    // A centre beyond the data: the trace starts at the last sample, where
    // it would lie had the samples up to the centre existed.
    uint32_t start = index;
    double run = cx;
    if (start >= count) {
      run = cx - static_cast<double>(start - (count - 1)) * step;
      start = count - 1;
    }
    int32_t prevX = TruncSat(run);
    if (prevX >= left || start == index) {
      int32_t prevRow = row(start);
      MoveToEx(hdc, prevX, prevRow, nullptr);
      for (uint32_t i = start; i-- > 0;) {
        run -= step;
        const int32_t x = TruncSat(run);
        prevRow = row(i);
        LineTo(hdc, prevX, prevRow);
        if (x < left) {
          LineTo(hdc, left, prevRow);
          break;
        }
        LineTo(hdc, x, prevRow);
        prevX = x;
      }
    }
  }
  return pen.Release();
}

extern "C" DRAVELIN_API void WINAPI Backup1_VXDrawWaveInYT(HDC hdc, int32_t, int32_t, int32_t, int32_t,
                                                           const int16_t* samples, uint32_t count, uint32_t n,
                                                           uint32_t index, uint16_t zero, int32_t, float volts,
                                                           COLORREF, int16_t) {
  // Kept for callers that bind it: the levels are computed, nothing is drawn.
  (void)hdc;
  const std::vector<uint8_t> levels = BackupLevels(samples, count, n, index, zero, volts);
  (void)levels;
}

extern "C" DRAVELIN_API void WINAPI Backup_VXDrawWaveInRoll(HDC hdc, int32_t left, int32_t top, int32_t right,
                                                            int32_t bottom, const int16_t* samples, uint32_t count,
                                                            uint32_t n, uint32_t index, uint16_t zero, int32_t,
                                                            float volts, COLORREF color, int16_t style) {
  if (!DcIsValid(hdc)) return;
  if (n < 1) n = 1;
  const std::vector<uint8_t> levels = BackupLevels(samples, count, n, index, zero, volts);
  if (levels.empty()) return;
  const bool lineStyle = style == 0 && n >= 50 && levels.size() >= 2;
  const int32_t shrunk = Sat32(static_cast<int64_t>(right) -
                               TruncSat(static_cast<double>(n) * (static_cast<double>(right) - left) / 2500.0));
  const int32_t l = std::max(shrunk, left);
  const double wShrunk = static_cast<double>(WidthOf(shrunk, right));
  const int64_t anchor = std::min<int64_t>(TruncSat(n * kRollFraction), static_cast<int64_t>(n) - 1);
  const double anchorX = shrunk + wShrunk * kRollFraction;
  const double perSample = n > 1 ? wShrunk / static_cast<double>(n - 1) : 0.0;
  const RowTable rows(top, bottom);
  auto X = [&](size_t k) {
    return Limit(TruncSat(anchorX + (static_cast<double>(k) - static_cast<double>(anchor)) * perSample), l, right);
  };

  if (!lineStyle) {
    PixelPlotter plot(hdc, color);
    for (size_t k = 0; k < levels.size(); ++k) plot.Plot(X(k), rows.row[levels[k]], rows.canonical[levels[k]]);
    return;
  }
  // Reduced per pixel column: smallest and largest row in sample order.
  std::vector<POINT> pts;
  size_t k = 0;
  while (k < levels.size()) {
    const int32_t x = X(k);
    size_t minK = k, maxK = k;
    size_t j = k + 1;
    for (; j < levels.size() && X(j) == x; ++j) {
      if (rows.row[levels[j]] < rows.row[levels[minK]]) minK = j;
      if (rows.row[levels[j]] > rows.row[levels[maxK]]) maxK = j;
    }
    const size_t a = std::min(minK, maxK), b = std::max(minK, maxK);
    pts.push_back({x, rows.row[levels[a]]});
    if (b != a) pts.push_back({x, rows.row[levels[b]]});
    k = j;
  }
  ScopedPen pen(hdc, PS_SOLID, color);
  if (pts.size() > 1) Polyline(hdc, pts.data(), static_cast<int>(pts.size()));
}
