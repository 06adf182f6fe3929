// Tolvarin: waveform measurements over one channel's 16-bit sample array.
//
// Samples are signed 16-bit values in 1/25 division (0 = screen centre line).
// A sample s becomes a voltage as s * factor * 8.0 / fullScale, evaluated in
// that order in double precision; the scope passes factor = millivolts per
// division (times the probe factor) and fullScale = 200.
//
// Level arrays: five int16 slots each, filled by PreMeas. Slot 0 is the true
// extreme, slot 4 the top level (maximum array) or base level (minimum array).
// Index triple: three uint32 indexes from FindPeriod: [0] first rising
// middle-level passage, [1] the following falling one, [2] the next rising
// one; [2] = 0 means "no period".
//
// Call PreMeas first, then FindPeriod on the same samples with the arrays
// PreMeas produced. Every function is pure, keeps no state and only reads its
// input arrays (sample arrays only inside 0 .. count-1). -1.0 is the invalid
// result wherever a measurement can fail.
//
// Export names. The library's 32-bit build carried one stdcall-decorated
// name; ELF has no such decoration, so it exports under its plain name:
//
//   _GetAutoMotiveMaxMinData@16   ->   GetAutoMotiveMaxMinData
//
// All other exports keep their names unchanged.
//
// Rules: header `tolvarin/tolvarin.h`, exports through `TOLVARIN_API` (the
// one decorated name, `_GetAutoMotiveMaxMinData@16`, exports as
// `GetAutoMotiveMaxMinData`).
// What holds:
//   - Invalid is -1.0 wherever a count is 0, the full scale is 0, or a triple
//     or fraction is unusable.
//   - `CalCMean`/`CalCRMS` trust that their triple came from `FindPeriod` on
//     the same record.
//   - SSE2 paths are bit-identical to the scalar ones.
#pragma once

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#endif

#ifdef __cplusplus
#define TOLVARIN_API extern "C" __attribute__((visibility("default")))
#else
#define TOLVARIN_API __attribute__((visibility("default")))
#endif

// ---- Preparation --------------------------------------------------------

// Five-slot cascade of extremes. maxOut and minOut hold five slots each.
TOLVARIN_API void PreMeas(int16_t* maxOut, int16_t* minOut, const int16_t* s, uint32_t n);

// One full period around the middle level (hysteresis of 6 counts, odd
// indexes only). idxOut holds three slots; all 0 when no full period.
TOLVARIN_API void FindPeriod(uint32_t* idxOut, const int16_t* max, const int16_t* min, const int16_t* s, uint32_t n);

// ---- Voltages (unit of factor * 8 / fullScale; -1.0 when fullScale is 0) --

TOLVARIN_API double CalMaxVolt(const int16_t* max, double factor, int16_t fullScale);
TOLVARIN_API double CalMinVolt(const int16_t* min, double factor, int16_t fullScale);
// Slot 4 of the given array: the top level for a maximum array, the base
// level for a minimum array.
TOLVARIN_API double CalTopVolt(const int16_t* levels, double factor, int16_t fullScale);
TOLVARIN_API double CalBaseVolt(const int16_t* min, double factor, int16_t fullScale);
TOLVARIN_API double CalVpp(const int16_t* max, const int16_t* min, double factor, int16_t fullScale);
TOLVARIN_API double CalAmplitude(const int16_t* max, const int16_t* min, double factor, int16_t fullScale);
TOLVARIN_API double CalMidVolt(const int16_t* max, const int16_t* min, double factor, int16_t fullScale);
// -1.0 for n = 0.
TOLVARIN_API double CalRMS(const int16_t* s, uint32_t n, double factor, int16_t fullScale);
// -1.0 for n = 0.
TOLVARIN_API double CalMean(const int16_t* s, uint32_t n, double factor, int16_t fullScale);
// Over one period idx[0] .. idx[2]; 0.0 without a period. The triple must
// come from FindPeriod over the same samples (there is no count to check).
TOLVARIN_API double CalCMean(const uint32_t* idx, const int16_t* s, double factor, int16_t fullScale);
TOLVARIN_API double CalCRMS(const uint32_t* idx, const int16_t* s, double factor, int16_t fullScale);

// Mean of the raw samples in sample units; records above 500 samples skip 16
// samples at each end. -1.0 for n = 0.
TOLVARIN_API double CalAverage(const int16_t* s, uint32_t n);

// ---- Aberrations (plain fractions of the amplitude) ----------------------

TOLVARIN_API double CalPreShoot(const int16_t* max, const int16_t* min);
TOLVARIN_API double CalOverShoot(const int16_t* max, const int16_t* min);

// ---- Period-based times (seconds) and ratios -----------------------------

TOLVARIN_API double CalPeriod(const uint32_t* idx, double dt);
TOLVARIN_API double CalFrequency(const uint32_t* idx, double dt);
TOLVARIN_API double CalPPulseWidth(const uint32_t* idx, double dt);
TOLVARIN_API double CalNPulseWidth(const uint32_t* idx, double dt);
TOLVARIN_API double CalPDutyCycle(const uint32_t* idx);
TOLVARIN_API double CalNDutyCycle(const uint32_t* idx);

// ---- Edge times (hi, lo: fractions of the amplitude, the scope passes
// 0.9f and 0.1f). 0.0 when no edge starts, -1.0 when it starts but does not
// end, or for n = 0 or a NaN fraction.
TOLVARIN_API double CalRiseTime(const int16_t* max, const int16_t* min, const int16_t* s, uint32_t n, double dt,
                                float hi, float lo);
TOLVARIN_API double CalFallTime(const int16_t* max, const int16_t* min, const int16_t* s, uint32_t n, double dt,
                                float hi, float lo);

// ---- Channel-to-channel delays (seconds, may be negative) ----------------

TOLVARIN_API double CalPDelay12(const uint32_t* idx1, const uint32_t* idx2, double dt1, double dt2);
// -1.0 when either channel has no falling middle-level crossing.
TOLVARIN_API double CalNDelay12(const int16_t* max1, const int16_t* min1, const int16_t* max2, const int16_t* min2,
                                const int16_t* s1, uint32_t count1, const int16_t* s2, uint32_t count2, double dt1,
                                double dt2);

// ---- Cursor readouts ------------------------------------------------------

TOLVARIN_API double CursorTime(int32_t x1, int32_t x2, double dt);
TOLVARIN_API double CursorFrequency(int32_t x1, int32_t x2, double dt);
TOLVARIN_API double CursorFFTFrequency(int32_t x1, int32_t x2, double df);
TOLVARIN_API double CursorVoltage(int32_t y1, int32_t y2, double factor);
TOLVARIN_API double CursorTraceVoltage(int16_t y, double factor);

// ---- Raw extremes ---------------------------------------------------------

// Extremes with -255/255 as floor and ceiling; records above 2048 samples skip
// 512 samples at each end. Returns max - min in 16 bits, 0 unless max > min.
TOLVARIN_API int16_t GetMaxMinData(int16_t* maxOut, int16_t* minOut, const int16_t* s, uint32_t n);
TOLVARIN_API int32_t GetAmpData(const int16_t* s, uint32_t n);

// Exported in the 32-bit build as _GetAutoMotiveMaxMinData@16.
// Extremes of single-precision samples with peak smoothing; 0.0 and nothing
// written for n = 0.
TOLVARIN_API float GetAutoMotiveMaxMinData(float* maxOut, float* minOut, const float* s, uint32_t n);

// Secondary ignition pattern: peak-to-opposite time and amplitude, time to
// the second peak and the mean between. Returns 1.0; -1.0 for n = 0 (all
// four outputs then written as 0).
TOLVARIN_API double AMCalSecondaryIgnitionPlugLead(const int16_t* s, uint32_t n, double dt, double* t1Out,
                                                   int16_t* ampOut, double* t2Out, int16_t* meanOut);
