// Throws arbitrary records, level arrays, triples, fractions and scales at
// every measurement export. The record is copied into an exact-size heap
// array, so any read past its count is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "tolvarin/tolvarin.h"

namespace {

// Hands out fixed-size values from the front of the input. When the bytes run short, a value is
// only partly filled and the rest stays zero, so even an empty input yields every parameter.
class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  template <typename T>
  T Take() {
    T v{};
    // With 3 bytes left, Take<float>() copies those 3 bytes into a zeroed float and leaves n_ at
    // 0. Later calls then copy nothing.
    const size_t k = n_ < sizeof(T) ? n_ : sizeof(T);
    std::memcpy(&v, p_, k);
    p_ += k;
    n_ -= k;
    return v;
  }
  const uint8_t* rest() const { return p_; }
  size_t left() const { return n_; }

 private:
  const uint8_t* p_;
  size_t n_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader r(data, size);
  // The header takes up to 55 bytes: 10+10 for the level arrays, 4+4+8+2+8+4+4+1 for the scalars.
  int16_t lmax[5];
  int16_t lmin[5];
  for (auto& v : lmax) v = r.Take<int16_t>();
  for (auto& v : lmin) v = r.Take<int16_t>();
  const float hi = r.Take<float>();
  const float lo = r.Take<float>();
  const double factor = r.Take<double>();
  const int16_t fullScale = r.Take<int16_t>();
  const double dt = r.Take<double>();
  const int32_t x1 = r.Take<int32_t>();
  const int32_t x2 = r.Take<int32_t>();
  const uint8_t split = r.Take<uint8_t>();

  // The same remaining bytes are read twice, once as int16 samples and once as floats. For 11
  // bytes this gives n=5 and nf=2, and any odd trailing byte is dropped. When n is 0 the arrays
  // are empty, and the memcpy copies nothing.
  const uint32_t n = static_cast<uint32_t>(r.left() / 2);
  std::unique_ptr<int16_t[]> s(new int16_t[n]);
  std::memcpy(s.get(), r.rest(), static_cast<size_t>(n) * 2);
  const uint32_t nf = static_cast<uint32_t>(r.left() / 4);
  std::unique_ptr<float[]> f(new float[nf]);
  std::memcpy(f.get(), r.rest(), static_cast<size_t>(nf) * 4);

  // volatile makes every result count as used, so no measurement call can be dropped.
  volatile double sink = 0;
  // With the level arrays from the input (any values) ...
  sink = sink + CalMaxVolt(lmax, factor, fullScale) + CalMinVolt(lmin, factor, fullScale);
  sink = sink + CalTopVolt(lmax, factor, fullScale) + CalBaseVolt(lmin, factor, fullScale);
  sink = sink + CalVpp(lmax, lmin, factor, fullScale) + CalAmplitude(lmax, lmin, factor, fullScale);
  sink = sink + CalMidVolt(lmax, lmin, factor, fullScale);
  sink = sink + CalPreShoot(lmax, lmin) + CalOverShoot(lmax, lmin);
  sink = sink + CalRiseTime(lmax, lmin, s.get(), n, dt, hi, lo);
  sink = sink + CalFallTime(lmax, lmin, s.get(), n, dt, hi, lo);
  uint32_t any[3];
  FindPeriod(any, lmax, lmin, s.get(), n);

  // ... and with the ones PreMeas derives.
  int16_t mx[5];
  int16_t mn[5];
  uint32_t idx[3];
  PreMeas(mx, mn, s.get(), n);
  FindPeriod(idx, mx, mn, s.get(), n);
  // idx[2] == 0 means no period was found. Otherwise the three indices must rise and lie inside
  // the record.
  if (idx[2] != 0 && (idx[2] >= n || idx[0] > idx[1] || idx[1] > idx[2])) __builtin_trap();
  sink = sink + CalRMS(s.get(), n, factor, fullScale) + CalMean(s.get(), n, factor, fullScale);
  sink = sink + CalAverage(s.get(), n);
  sink = sink + CalCMean(idx, s.get(), factor, fullScale) + CalCRMS(idx, s.get(), factor, fullScale);
  // The same cycle measurements also run on indices that FindPeriod derived from the unvetted
  // input levels.
  sink = sink + CalCMean(any, s.get(), factor, fullScale) + CalCRMS(any, s.get(), factor, fullScale);
  sink = sink + CalPeriod(idx, dt) + CalFrequency(idx, dt) + CalPPulseWidth(idx, dt) + CalNPulseWidth(idx, dt) +
         CalPDutyCycle(idx) + CalNDutyCycle(idx);
  sink = sink + CalRiseTime(mx, mn, s.get(), n, dt, 0.9f, 0.1f);
  sink = sink + CalFallTime(mx, mn, s.get(), n, dt, 0.9f, 0.1f);

  // Two channels: the record split in two at a point from the input.
  const uint32_t n1 = n == 0 ? 0 : static_cast<uint32_t>((static_cast<uint64_t>(n) * split) / 255);
  sink = sink + CalPDelay12(idx, any, dt, -dt);
  // The second channel starts at s+n1 with n-n1 samples, so the two halves exactly tile the
  // record.
  sink = sink + CalNDelay12(lmax, lmin, mx, mn, s.get(), n1, s.get() + n1, n - n1, dt, dt);

  // x1 is truncated to int16 for CursorTraceVoltage. For example, 70000 becomes 4464.
  sink = sink + CursorTime(x1, x2, dt) + CursorFrequency(x1, x2, dt) + CursorFFTFrequency(x1, x2, dt) +
         CursorVoltage(x1, x2, factor) + CursorTraceVoltage(static_cast<int16_t>(x1), factor);

  int16_t rmx = 0;
  int16_t rmn = 0;
  sink = sink + GetMaxMinData(&rmx, &rmn, s.get(), n) + GetAmpData(s.get(), n);
  float fmx = 0;
  float fmn = 0;
  // Runs over the float view of the same bytes, with nf values.
  sink = sink + GetAutoMotiveMaxMinData(&fmx, &fmn, f.get(), nf);
  double t1 = 0;
  double t2 = 0;
  int16_t amp = 0;
  int16_t mean = 0;
  sink = sink + AMCalSecondaryIgnitionPlugLead(s.get(), n, dt, &t1, &amp, &t2, &mean);
  (void)sink;
  return 0;
}
