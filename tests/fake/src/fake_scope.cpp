/*
 * Simulates an oscilloscope on top of FakeSetup and FakeWaveforms. The constructor installs prefix
 * handlers that check set commands, apply them to the shared setup and report refusals. It also
 * gives FakeWaveforms an acquisition callback, so each waveform transfer reads the setup fields
 * into Settings, takes a new acquisition while running, and builds a FakeWaveConfig. That
 * configuration's bytes come from the four analog SignalSpecs and a counter for the pods, at the
 * settings' timebase, scale and trigger. A Capture copy lets deep memory records be made packet by
 * packet, and TRACe downloads are assembled into arbitrary-waveform slots. Impl's mutex guards
 * signals, seed, acquisition count and slots.
 */
#include "fake/fake_scope.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "fake_numbers.h"

namespace brisolt::fake {

using detail::ParseNumber;
using detail::Sci;
using detail::Sci3;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kLogicTick = 100e-6;  // seconds per count of the pods' counter
constexpr int kFraming = 16;           // framing samples at each end of a full-memory record
// The capture memory holds 64M samples: 64M for one channel, 32M each for
// two, 16M each for three or four (the depths the client's dialog offers).
constexpr int64_t kMinDepth = 100, kMaxDepth = 64000000, kDefaultDepth = 4000;
// A full-memory record up to this depth is also held whole in the transfer
// configuration (tests read it); deeper ones are only made packet by packet.
constexpr int64_t kHeldWhole = 64000;

// Only sine, square and triangle with a positive finite frequency vary in time; every other
// signal, a zero-frequency sine included, is the constant Mean.
bool Periodic(const SignalSpec& s) {
  return (s.kind == SignalKind::Sine || s.kind == SignalKind::Square || s.kind == SignalKind::Triangle) &&
         s.frequency > 0.0 && std::isfinite(s.frequency);
}

// A DC signal's level is amplitude plus offset, so DC -3.2 with offset 0 gives -3.2; noise and the
// periodic shapes are centred on the offset. AC coupling subtracts this.
double Mean(const SignalSpec& s) {
  switch (s.kind) {
    case SignalKind::Off:
      return 0.0;
    case SignalKind::Dc:
      return s.amplitude + s.offset;
    default:
      return s.offset;
  }
}

// The noise-free signal.
double Clean(const SignalSpec& s, double t) {
  if (!Periodic(s)) return Mean(s);
  // u is the phase within the period: at 1 kHz and t = 1.25 ms, u is 1.25, then 0.25, where the
  // sine is at +1.
  double u = s.frequency * t;
  u -= std::floor(u);
  double shape = 0.0;
  switch (s.kind) {
    case SignalKind::Sine:
      shape = std::sin(kTwoPi * u);
      break;
    case SignalKind::Square:
      shape = u < 0.5 ? 1.0 : -1.0;
      break;
    default:  // triangle: rising through the middle at a quarter period
      // Triangle values: u 0 gives -1, 0.25 gives 0, 0.5 gives +1 and 0.75 gives 0 again.
      shape = u < 0.5 ? 4.0 * u - 1.0 : 3.0 - 4.0 * u;
      break;
  }
  return s.offset + s.amplitude * shape;
}

// Scrambles all 64 bits, so neighbouring keys such as sample indices give unrelated values.
uint64_t Mix(uint64_t x) {  // splitmix64
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A standard normal value that depends only on the key.
double Gauss(uint64_t key) {
  const uint64_t a = Mix(key), b = Mix(key ^ 0x5851F42D4C957F2Dull);
  // The top 53 bits of each hash give two uniform values: u1 is shifted away from 0 so log(u1)
  // stays finite, and u2 lies in [0, 1). The sqrt-log-cos step turns them into one normal value.
  const double u1 = (static_cast<double>(a >> 11) + 1.0) / 9007199254740993.0;  // (0, 1]
  const double u2 = static_cast<double>(b >> 11) / 9007199254740992.0;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(kTwoPi * u2);
}

// Negative or non-finite noise counts as none. A Noise signal adds its amplitude in quadrature:
// noise 3 and amplitude 4 give a sigma of 5.
double Sigma(const SignalSpec& s) {
  double sigma = s.noise > 0.0 ? s.noise : 0.0;
  if (s.kind == SignalKind::Noise) sigma = std::hypot(sigma, s.amplitude);
  return std::isfinite(sigma) ? sigma : 0.0;
}

using detail::Trim;

// Saturates instead of handing llround a value outside int64_t, and maps NaN and infinities to 0.
int64_t Round64(double v) {
  if (!std::isfinite(v)) return 0;
  if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return std::llround(v);
}

// Seven characters of a volts/div value ("1.00000", "0.00500", "10000.0").
std::string VoltsPerDivText(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 5);
  std::string text(buf, r.ptr);
  // A value of 100000 or more, such as 123456.0, is cut to seven characters, not rounded.
  if (text.size() > 7) text.resize(7);
  return text;
}

std::string GeneralText(double v) {
  char buf[64];
  // At most four significant digits, trailing zeros dropped: 1000 gives "1000", 0.5 gives "0.5".
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 4);
  return std::string(buf, r.ptr);
}

// The array index is the mode number that ReadSettings' switch uses, so the order here must match
// the cases there.
const char* const kTriggerModes[] = {"EDGE",     "PULSe",      "TV",   "SLOPe", "TIMeout", "WINdow", "PATTern",
                                     "INTerval", "UNDerthrow", "UART", "LIN",   "CAN",     "SPI",    "IIC"};

}  // namespace

// The acquisition's settings; the instrument keeps those of its current
// acquisition (FakeScope::Impl), so they are not file-local.
namespace scope_state {

enum class Slope { Rising, Falling, Either };

// The state the acquisitions are made from, read from the setup fields.
struct Settings {
  struct Channel {
    bool on = true;
    int coupling = 0;  // 0 DC, 1 AC, 2 GND
    double probe = 1.0;
    double voltsPerDiv = 1.0;  // reported, probe included
    int position = 0;          // 1/25 division
    bool invert = false;
  };
  std::array<Channel, 4> ch;
  std::array<bool, 4> pods{};
  bool running = true;
  int sweep = 0;  // 0 auto, 1 normal, 2 single
  // Per division; 1 ms when the field is missing or not positive.
  int64_t timebaseNs = 1000000;
  int64_t positionPs = 0;
  int64_t depth = kDefaultDepth;
  int source = 0;  // 0..3 a channel, else none
  double level = 0.0;
  Slope slope = Slope::Rising;
};

}  // namespace scope_state

namespace {

using scope_state::Settings;
using scope_state::Slope;

// Only the exact factors 1, 10, 100 and 1000 are taken; "5", or text that is not a number, gives
// 1.
double ProbeOf(const std::string& f) {
  const double v = ParseNumber(f);
  for (double p : {1.0, 10.0, 100.0, 1000.0})
    if (v == p) return p;
  return 1.0;
}

// "CHANnel3" gives 2; any other text, including a trailing word or a digit outside 1-4, gives -1.
int SourceOf(const std::string& f) {
  const std::string s = Trim(f);
  if (s.size() == 8 && s.compare(0, 7, "CHANnel") == 0 && s[7] >= '1' && s[7] <= '4') return s[7] - '1';
  return -1;
}

Settings ReadSettings(const FakeSetup& setup) {
  using F = FakeSetup;
  // One snapshot of all fields, so a set command arriving meanwhile cannot mix old and new values.
  const std::vector<std::string> f = setup.Fields();
  auto at = [&f](int i) -> const std::string& { return f[static_cast<size_t>(i)]; };
  Settings s;
  for (int c = 0; c < 4; ++c) {
    Settings::Channel& ch = s.ch[static_cast<size_t>(c)];
    ch.on = at(F::Channel(c, F::kDisplay)) == "ON";
    const std::string& coupling = at(F::Channel(c, F::kCoupling));
    ch.coupling = coupling == "AC" ? 1 : coupling == "GND" ? 2 : 0;
    ch.probe = ProbeOf(at(F::Channel(c, F::kProbe)));
    // The scale field holds ten times the volts/div, so "1.000000e+01" means 1 V/div. A zero or
    // unreadable field leaves the channel at 1 V/div at the input, which is the probe factor on
    // screen.
    const double scale = ParseNumber(at(F::Channel(c, F::kScale))) / 10.0;
    ch.voltsPerDiv = scale > 0.0 ? scale : ch.probe;
    ch.position =
        static_cast<int>(std::clamp<int64_t>(Round64(ParseNumber(at(F::Channel(c, F::kOffset)))), -32768, 32767));
    ch.invert = at(F::Channel(c, F::kInvert)) == "ON";
    s.pods[static_cast<size_t>(c)] = setup.PodShown(c);
  }
  s.running = at(F::kRun) != "OFF";
  const std::string& sweep = at(F::kSweep);
  s.sweep = sweep == "SINGle" ? 2 : sweep == "NORMal" ? 1 : 0;
  // Seconds per division to nanoseconds: "1.000000e-03" gives 1000000 ns.
  const int64_t tb = Round64(ParseNumber(at(F::kTimebase)) * 1e9);
  s.timebaseNs = tb > 0 ? tb : 1000000;
  s.positionPs = Round64(ParseNumber(at(F::kPosition)) * 1e12);
  const int64_t depth = Round64(ParseNumber(at(F::kMemoryDepth)));
  // A depth outside 100..64M, or unreadable, falls back to 4000.
  s.depth = depth >= kMinDepth && depth <= kMaxDepth ? depth : kDefaultDepth;

  // The current trigger mode's source, level (of that source) and slope.
  const std::string& mode = at(F::kTriggerMode);
  int m = 0;
  // An unknown mode name leaves m at 0, edge.
  for (int i = 0; i < 14; ++i)
    if (mode == kTriggerModes[i]) m = i;
  // The level of source s is at srcField + levelFirst + s and the slope word at slopeField; for
  // edge that is kEdge + 1 + s and kEdge + 6.
  int srcField = F::kEdge, levelFirst = 1, slopeField = F::kEdge + 6;
  bool polarity = false;  // the slope field holds a polarity word
  switch (m) {
    case 1:
      srcField = F::kPulse, slopeField = F::kPulse + 5, polarity = true;
      break;
    case 2:
      srcField = F::kVideo, slopeField = F::kVideo + 5, polarity = true;
      break;
    case 3:
      srcField = F::kSlope, slopeField = F::kSlope + 9, polarity = true;
      break;
    case 4:
      srcField = F::kOvertime, slopeField = F::kOvertime + 5, polarity = true;
      break;
    case 5:
      // Modes without a slope field keep Rising.
      srcField = F::kWindow, slopeField = -1;
      break;
    case 6:
      // levelFirst is counted from srcField, so the pattern levels land at kPattern + 5 + s; the
      // same holds for SPI (kSPI + 6 + s) and IIC (kIIC + 12 + s).
      srcField = F::kPattern + 9, levelFirst = 5 - 9, slopeField = -1;
      break;
    case 7:
      srcField = F::kInterval, levelFirst = 4, slopeField = F::kInterval + 1;
      break;
    case 8:
      srcField = F::kUnder, levelFirst = 4, slopeField = F::kUnder + 1, polarity = true;
      break;
    case 9:
      srcField = F::kUART, levelFirst = 3, slopeField = -1;
      break;
    case 10:
      srcField = F::kLIN, levelFirst = 9, slopeField = -1;
      break;
    case 11:
      srcField = F::kCAN, levelFirst = 10, slopeField = -1;
      break;
    case 12:
      srcField = F::kSPI + 1, levelFirst = 6 - 1, slopeField = F::kSPI + 2;
      break;
    case 13:
      srcField = F::kIIC + 1, levelFirst = 12 - 1, slopeField = -1;
      break;
    default:
      break;
  }
  s.source = SourceOf(at(srcField));
  // Without a channel as source, the level stays 0 and FindTrigger finds nothing.
  if (s.source >= 0) s.level = ParseNumber(at(srcField + levelFirst + s.source));
  if (slopeField >= 0) {
    const std::string w = Trim(at(slopeField));
    // In a polarity field only "POSItive" means rising. In a slope field, words other than the
    // falling and either forms, "RISIng" among them, leave Rising.
    if (polarity)
      s.slope = w == "POSItive" ? Slope::Rising : Slope::Falling;
    else if (w == "FALLing" || w == "Falling")
      s.slope = Slope::Falling;
    else if (w == "EITHer")
      s.slope = Slope::Either;
  }
  return s;
}

// What the channel's amplifier passes on, in volts at the input.
double Conditioned(const SignalSpec& sig, int coupling, double v) {
  // GND reads 0 V. AC removes the signal's mean: the default CH2 square of 2.5 ± 0.5 V reads ±0.5
  // V.
  if (coupling == 2) return 0.0;
  if (coupling == 1) return v - Mean(sig);
  return v;
}

// Conditioned(), then the sample code of channel c at signal time t (sample
// `key` of acquisition `acquisition`, for its noise): 25 per division plus
// the position.
int SampleCode(const Settings& st, const std::array<SignalSpec, 4>& signals, uint64_t seed, int64_t acquisition, int c,
               double t, uint64_t key, bool noise) {
  const SignalSpec& sig = signals[static_cast<size_t>(c)];
  const auto& ch = st.ch[static_cast<size_t>(c)];
  double v = Clean(sig, t);
  const double sigma = Sigma(sig);
  if (noise && sigma > 0.0)
    v += sigma * Gauss(Mix(seed) ^ Mix(static_cast<uint64_t>(acquisition) * 8 + static_cast<uint64_t>(c)) ^ key);
  // 1 V at the probe tip, probe 10 and 10 V/div shown give 1 * 10 / 10 * 25 = 25 units, before the
  // position is added and the result clamped to ±1000.
  double units = Conditioned(sig, ch.coupling, v) * ch.probe / ch.voltsPerDiv * 25.0;
  if (ch.invert) units = -units;
  return static_cast<int>(std::clamp<int64_t>(Round64(units) + ch.position, -1000, 1000));
}

// The pods' counter at signal time t: pod k carries bits k .. k + 7.
uint8_t PodBits(int pod, double t) {
  // The counter steps every 100 µs: at t = 25.7 ms it reads 257, so pod 0 shows 1 and pod 1 shows
  // 128 (257 >> 1).
  const double ticks = std::floor(t / kLogicTick);
  const auto count = static_cast<uint64_t>(static_cast<int64_t>(std::fmod(ticks, 4294967296.0)));
  return static_cast<uint8_t>((count >> pod) & 0xFF);
}

}  // namespace

namespace scope_state {

// What a transfer's bytes are made from: a copy of the acquisition, so
// that bytes made later, packet by packet, are still this one's.
struct Capture {
  Settings st;
  std::array<SignalSpec, 4> signals;
  uint64_t seed = 1;
  int64_t acquisition = 0;
  double triggerTime = 0.0;
  int64_t firstPs = 0;  // time of sample 0 relative to the trigger point
  int64_t period = 1;   // ps
  bool memory = false;
  // k 0-3 are the analog channels, 4-7 the pods. Bit 40 of the key gives the memory and screen
  // records different noise for the same index.
  uint8_t Byte(int k, int64_t i) const {
    const double t = triggerTime + static_cast<double>(firstPs + i * period) * 1e-12;
    if (k >= 4) return PodBits(k - 4, t);
    const uint64_t key = Mix((memory ? 1ull << 40 : 0ull) + static_cast<uint64_t>(i));
    const int code = SampleCode(st, signals, seed, acquisition, k, t, key, true);
    // The memory record holds the signed code, the screen record the code plus 128: code -20 is
    // 0xEC in memory and 108 on screen.
    return memory ? static_cast<uint8_t>(static_cast<int8_t>(std::clamp(code, -128, 127)))
                  : static_cast<uint8_t>(std::clamp(code + 128, 0, 255));
  }
};

}  // namespace scope_state

namespace {

using scope_state::Capture;

}  // namespace

// Reads "KIND,FREQUENCY,AMPLITUDE,OFFSET,NOISE"; missing or empty fields keep base's value.
// "square,,2" gives a square with base's frequency and amplitude 2. Kind names are lower case
// only; on failure out is untouched and error, if given, explains.
bool ParseSignal(const std::string& text, const SignalSpec& base, SignalSpec* out, std::string* error) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // Text without a comma, even empty text, still gives one part, so parts[0] always exists.
    parts.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  SignalSpec s = base;
  static const std::pair<const char*, SignalKind> kKinds[] = {
      {"sine", SignalKind::Sine}, {"square", SignalKind::Square}, {"triangle", SignalKind::Triangle},
      {"dc", SignalKind::Dc},     {"noise", SignalKind::Noise},   {"off", SignalKind::Off}};
  bool known = false;
  for (const auto& [name, kind] : kKinds)
    if (parts[0] == name) s.kind = kind, known = true;
  if (!known) {
    if (error) *error = "unknown signal kind \"" + parts[0] + "\" (sine, square, triangle, dc, noise, off)";
    return false;
  }
  if (parts.size() > 5) {
    if (error) *error = "too many values in \"" + text + "\" (KIND,FREQUENCY,AMPLITUDE,OFFSET,NOISE)";
    return false;
  }
  static const char* const kNames[] = {"", "frequency", "amplitude", "offset", "noise"};
  double* fields[] = {nullptr, &s.frequency, &s.amplitude, &s.offset, &s.noise};
  for (size_t i = 1; i < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    double v = 0.0;
    const bool ok = detail::ParseWholeNumber(parts[i], &v);
    // Limits that keep every computation finite and the records meaningful.
    const bool inRange = ok && (i == 1 ? v >= 0.0 && v <= 1e9 : i == 4 ? v >= 0.0 && v <= 1e4 : std::fabs(v) <= 1e4);
    if (!inRange) {
      if (error)
        *error = std::string("bad ") + kNames[i] + " \"" + parts[i] + "\"" +
                 (i == 1   ? " (0..1e9 Hz)"
                  : i == 4 ? " (0..1e4 V)"
                           : " (-1e4..1e4 V)");
      return false;
    }
    *fields[i] = v;
  }
  *out = s;
  return true;
}

// Makes a command line readable for reports. A definite-length block keeps its head and shows the
// number of bytes after it: "...,#48192<data>" becomes "...,#48192 <8192 bytes>". Any other line
// has bytes outside printable ASCII written as "\xHH", so "\r" shows as "\x0D".
std::string SummariseLine(const std::string& line) {
  // A definite-length block: "#<d><d digits>" then the data.
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    if (line[i] != '#' || line[i + 1] < '1' || line[i + 1] > '9') continue;
    const size_t digits = static_cast<size_t>(line[i + 1] - '0');
    const size_t data = i + 2 + digits;
    // A block head cut off by the end of the line stops the search, and the whole line is escaped
    // instead.
    if (data > line.size()) break;
    bool numeric = true;
    for (size_t k = i + 2; k < data; ++k) numeric = numeric && line[k] >= '0' && line[k] <= '9';
    if (!numeric) continue;
    return line.substr(0, data) + " <" + std::to_string(line.size() - data) + " bytes>";
  }
  std::string out;
  for (char c : line) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out.push_back(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

std::string SignalText(const SignalSpec& s) {
  // Indexed by the enum's numeric value, so this table's order must follow SignalKind's. The
  // output is in ParseSignal's field order.
  static const char* const kNames[] = {"off", "sine", "square", "triangle", "dc", "noise"};
  return std::string(kNames[static_cast<int>(s.kind)]) + "," + GeneralText(s.frequency) + "," +
         GeneralText(s.amplitude) + "," + GeneralText(s.offset) + "," + GeneralText(s.noise);
}

std::array<SignalSpec, 4> DefaultSignals() {
  // CH4 is DC at -3.2 V, since its level is amplitude plus offset.
  return {SignalSpec{SignalKind::Sine, 1000.0, 1.0, 0.0, 0.0}, SignalSpec{SignalKind::Square, 1000.0, 0.5, 2.5, 0.0},
          SignalSpec{SignalKind::Triangle, 250.0, 0.5, -2.0, 0.0}, SignalSpec{SignalKind::Dc, 0.0, -3.2, 0.0, 0.0}};
}

struct FakeScope::Impl {
  explicit Impl(std::shared_ptr<FakeSetup> s) : setup(std::move(s)) {}

  std::shared_ptr<FakeSetup> setup;
  mutable std::mutex mutex;
  std::array<SignalSpec, 4> signals;
  uint64_t seed = 1;
  // 0 until the first acquisition; the first transfer or config request then takes one.
  int64_t acquisitions = 0;  // the current acquisition is number `acquisitions`
  double triggerTime = 0.0;  // signal time of the current acquisition's trigger point, s
  Settings taken;            // the settings the current acquisition was made with
  std::function<void(const std::string&)> report;
  std::array<std::vector<int16_t>, 4> arb;
  std::array<int, 4> arbChannel{};
  // The first half of a download waiting per slot for its second half, with the generator channel
  // it was sent for.
  std::array<std::vector<int16_t>, 4> firstHalf;
  std::array<int, 4> firstHalfChannel{};
  std::string folder;

  // The hook is copied under the lock and called outside it, so a hook may call back into
  // FakeScope.
  void Report(const std::string& text) {
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard<std::mutex> lock(mutex);
      hook = report;
    }
    if (hook) hook(text);
  }

  // The displayed volts of channel c at signal time t (noise-free), before invert.
  double Shown(const Settings& st, int c, double t) const {
    const SignalSpec& sig = signals[static_cast<size_t>(c)];
    const auto& ch = st.ch[static_cast<size_t>(c)];
    return Conditioned(sig, ch.coupling, Clean(sig, t)) * ch.probe;
  }

  // The first time in (0, 2 periods] where the trigger source crosses its
  // level with the slope; false when it never does.
  bool FindTrigger(const Settings& st, double* when) const {
    if (st.source < 0 || st.source > 3) return false;
    const SignalSpec& sig = signals[static_cast<size_t>(st.source)];
    if (!Periodic(sig) || st.ch[static_cast<size_t>(st.source)].coupling == 2) return false;
    const double period = 1.0 / sig.frequency;
    constexpr int kSteps = 2048;
    auto crosses = [&](double a, double b) {
      const bool up = a < st.level && b >= st.level, down = a > st.level && b <= st.level;
      return st.slope == Slope::Rising ? up : st.slope == Slope::Falling ? down : (up || down);
    };
    double prevT = 0.0, prev = Shown(st, st.source, 0.0);
    // Two periods: a crossing at the period's end may round to either side.
    for (int k = 1; k <= 2 * kSteps; ++k) {
      const double t = period * k / kSteps;
      const double v = Shown(st, st.source, t);
      if (crosses(prev, v)) {
        double lo = prevT, hi = t;
        // Keeps the crossing inside (lo, hi]; 60 halvings of a step of period/2048 leave far less
        // than a picosecond.
        for (int i = 0; i < 60; ++i) {
          const double mid = 0.5 * (lo + hi);
          if (crosses(Shown(st, st.source, lo), Shown(st, st.source, mid)))
            hi = mid;
          else
            lo = mid;
        }
        *when = hi;
        return true;
      }
      prevT = t, prev = v;
    }
    return false;
  }

  // A new acquisition (with the lock held). Sweep NORMal without a trigger
  // keeps the last one.
  void TakeLocked(const Settings& st) {
    double t = 0.0;
    if (FindTrigger(st, &t)) {
      ++acquisitions;
      triggerTime = t;
      taken = st;
      return;
    }
    // Sweep NORMal without a trigger keeps the last acquisition and its count; with none taken
    // yet, one is still made free-running.
    if (st.sweep == 1 && acquisitions > 0) return;
    ++acquisitions;
    triggerTime = static_cast<double>(acquisitions) * 1.2345678e-4;  // free-running: the display rolls
    taken = st;
  }

  // A transfer of the current acquisition. While stopped the memory holds
  // the record as it was captured: settings changed since then change the
  // screen data, not the memory.
  FakeWaveConfig Transfer(const Settings& st, bool memory) const {
    // Screen data always follow the current settings; only a stopped memory transfer uses the
    // taken ones.
    if (!memory || st.running) return Build(st, memory);
    FakeWaveConfig c = Build(taken, true);
    c.runState = '0';
    return c;
  }

  // The sample code of channel c at signal time t (sample `key` of this
  // acquisition, for its noise): 25 per division plus the position.
  int Code(const Settings& st, int c, double t, uint64_t key, bool noise) const {
    return SampleCode(st, signals, seed, acquisitions, c, t, key, noise);
  }

  // The samples per channel the memory holds with `channels` present.
  static int64_t Capacity(int channels) { return kMaxDepth / (channels <= 1 ? 1 : channels == 2 ? 2 : 4); }

  // The configuration of a transfer of the current acquisition.
  FakeWaveConfig Build(const Settings& st, bool memory) const {
    FakeWaveConfig c;
    int channels = 0;
    for (int k = 0; k < 4; ++k) {
      c.present[static_cast<size_t>(k)] = st.ch[static_cast<size_t>(k)].on ? 1 : 0;
      c.present[static_cast<size_t>(k + 4)] = st.pods[static_cast<size_t>(k)] ? 1 : 0;
    }
    for (int p : c.present) channels += p;
    const int64_t depth = std::min(st.depth, Capacity(channels));
    const double tbSeconds = static_cast<double>(st.timebaseNs) * 1e-9;
    const int64_t samples = memory ? depth : kPointsPerDivision * kDivisions;
    const double wanted = static_cast<double>(samples) / (static_cast<double>(kDivisions) * tbSeconds);
    const bool capped = wanted > kMaxSampleRate;
    // The rate goes through its "%.3e" text and back, so the period matches what the client
    // derives: "2.500e+05" gives 4,000,000 ps.
    c.sampleRate = Sci3(capped ? kMaxSampleRate : wanted);
    const double rate = ParseNumber(c.sampleRate);
    const int64_t period = static_cast<int64_t>(1e12 / rate);  // ps, as the client derives it
    const int64_t tbPs = st.timebaseNs * 1000;
    int64_t n = samples;
    // At the capped rate the screen holds only as many samples as fit the screen span at that
    // period, never fewer than 2.
    if (!memory && capped) n = std::max<int64_t>(2, kDivisions * tbPs / std::max<int64_t>(period, 1));
    n = std::min(n, depth);
    // Decimation is the maximum rate over the actual one, at four significant digits and at most
    // six characters.
    c.decimation = GeneralText(kMaxSampleRate / rate);
    if (c.decimation.size() > 6) c.decimation.resize(6);
    c.timePerDivision = tbPs;
    c.centreTime = st.positionPs;
    c.format = memory ? 1 : 2;
    c.runState = st.running ? '1' : '0';
    for (int k = 0; k < 4; ++k) {
      const auto& ch = st.ch[static_cast<size_t>(k)];
      c.zeroOffset[static_cast<size_t>(k)] = static_cast<int16_t>(ch.position);
      c.voltsPerDiv[static_cast<size_t>(k)] = VoltsPerDivText(ch.voltsPerDiv);
    }
    auto capture = std::make_shared<Capture>();
    capture->st = st;
    capture->signals = signals;
    capture->seed = seed;
    capture->acquisition = acquisitions;
    capture->triggerTime = triggerTime;
    capture->period = period;
    capture->memory = memory;
    // Sample i's time relative to the trigger point, ps.
    capture->firstPs = memory ? st.positionPs - ((n - 2 * kFraming) * period) / 2 - kFraming * period
                              : st.positionPs + kDivisions * tbPs / 2 - (n - 1) * period;
    if (memory) {
      // The function holds the shared Capture, so packets made later still carry this acquisition
      // even after new ones are taken.
      c.memorySource = [capture](int k, int64_t first, int64_t count, uint8_t* out) {
        for (int64_t j = 0; j < count; ++j) out[j] = capture->Byte(k, first + j);
      };
    }
    // Screen records and memory records up to 64000 samples are also filled in whole for tests;
    // deeper ones exist only through memorySource.
    if (!memory || n <= kHeldWhole) {
      for (int k = 0; k < 8; ++k) {
        if (!c.present[static_cast<size_t>(k)]) continue;
        std::vector<uint8_t> bytes(static_cast<size_t>(n));
        for (int64_t i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = capture->Byte(k, i);
        (memory ? c.memoryBytes : c.screenBytes)[static_cast<size_t>(k)] = std::move(bytes);
      }
    }
    // The trigger level and eight samples around the trigger point, the
    // fourth at it, in the source's sample units.
    if (st.source >= 0 && st.source < 4) {
      const auto& ch = st.ch[static_cast<size_t>(st.source)];
      // The level is in displayed volts, so dividing by the shown volts/div gives divisions; it is
      // clamped to a signed byte like the samples after it.
      double levelUnits = st.level / ch.voltsPerDiv * 25.0;
      if (ch.invert) levelUnits = -levelUnits;
      c.triggerSnapshot[0] = static_cast<int8_t>(std::clamp<int64_t>(Round64(levelUnits) + ch.position, -128, 127));
      for (int j = 0; j < 8; ++j) {
        // Samples 3 periods before to 4 after the trigger, the fourth at it, without noise, at the
        // same trigger time for screen and memory.
        const double t = triggerTime + static_cast<double>((j - 3) * period) * 1e-12;
        c.triggerSnapshot[static_cast<size_t>(j + 1)] =
            static_cast<int8_t>(std::clamp(Code(st, st.source, t, 0, false), -128, 127));
      }
    }
    // The count of the other kind of transfer is set to 2.
    c.screenSamples = memory ? 2 : n;
    c.memorySamples = memory ? n : 2;
    c.screenPacketBytes = kPacketDataBytes;
    // Each channel's share of one packet's data bytes, at least one sample.
    c.memoryBlock = std::max<int64_t>(1, kPacketDataBytes / std::max(channels, 1));
    return c;
  }

  // Writes the fields directly with SetField, bypassing Apply and Refusal. Channels whose signal
  // is Off are hidden. Every other channel gets the smallest 1-2-5 step, times the probe, at which
  // it fits. The first periodic channel not on GND becomes the edge source, at its mid level, and
  // the timebase is chosen from its period. The instrument is then left running.
  void AutoScale() {
    using F = FakeSetup;
    const Settings st = ReadSettings(*setup);
    std::array<SignalSpec, 4> sigs;
    {
      std::lock_guard<std::mutex> lock(mutex);
      sigs = signals;
    }
    static const double kVoltsPerDiv[] = {1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 5e-2, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0};
    int trigger = -1;
    double triggerLevel = 0.0;
    for (int c = 0; c < 4; ++c) {
      const SignalSpec& sig = sigs[static_cast<size_t>(c)];
      const auto& ch = st.ch[static_cast<size_t>(c)];
      if (sig.kind == SignalKind::Off) {
        setup->SetField(F::Channel(c, F::kDisplay), "OFF");
        continue;
      }
      setup->SetField(F::Channel(c, F::kDisplay), "ON");
      double lo = 0.0, hi = 0.0;
      // A periodic signal is sampled at 1000 points over one period; a constant needs one point.
      const int steps = Periodic(sig) ? 1000 : 1;
      for (int k = 0; k < steps; ++k) {
        const double t = Periodic(sig) ? k / (sig.frequency * steps) : 0.0;
        const double v = Conditioned(sig, ch.coupling, Clean(sig, t)) * ch.probe;
        lo = k == 0 ? v : std::min(lo, v), hi = k == 0 ? v : std::max(hi, v);
      }
      // Three sigmas of noise widen the range on each side, except on GND.
      const double spread = ch.coupling == 2 ? 0.0 : 3.0 * Sigma(sig) * ch.probe;
      lo -= spread, hi += spread;
      const double pp = hi - lo, mid = 0.5 * (hi + lo);
      // A level (pp 0) stays at position 0 within two divisions; a signal
      // is centred by the position (at most four divisions) and, with what
      // the position cannot take up, lies within 2.5 divisions of the centre.
      double vdiv = kVoltsPerDiv[12] * ch.probe;
      for (double v : kVoltsPerDiv) {
        const double shown = v * ch.probe;
        const double centre = mid / shown;
        const double rest = pp > 0.0 ? centre + std::clamp(-centre, -4.0, 4.0) : centre;
        // Sine of amplitude 1: pp 2, mid 0, so 1 / shown <= 2.5 first holds at 0.5 V/div. Square
        // 2.5 ± 0.5: at 0.2 V/div the centre is 12.5 divisions and 8.5 remain after the position,
        // too many. At 0.5 V/div, 5 - 4 = 1 remains and 1 + 1 <= 2.5 fits. DC -3.2: |-3.2 / shown|
        // <= 2 first holds at 2 V/div.
        if (std::fabs(rest) + pp / (2.0 * shown) <= (pp > 0.0 ? 2.5 : 2.0)) {
          vdiv = shown;
          break;
        }
      }
      // A signal that is 0 everywhere gets 1 V/div at the input.
      if (pp == 0.0 && mid == 0.0) vdiv = ch.probe;
      const int64_t position =
          pp > 0.0 ? std::clamp<int64_t>(Round64(-mid / vdiv * 25.0 * (ch.invert ? -1 : 1)), -100, 100) : 0;
      // Stored at ten times the volts/div, as ReadSettings expects.
      setup->SetField(F::Channel(c, F::kScale), Sci(vdiv * 10.0));
      setup->SetField(F::Channel(c, F::kOffset), std::to_string(position));
      if (trigger < 0 && Periodic(sig) && ch.coupling != 2) trigger = c, triggerLevel = mid;
    }
    if (trigger >= 0) {
      const double period = 1.0 / sigs[static_cast<size_t>(trigger)].frequency;
      // The scope's timebases: 2, 5, 10 ns and on, to 100 s per division.
      int64_t chosen = 100000000000;
      for (int64_t decade = 1; decade <= 10000000000; decade *= 10) {
        bool found = false;
        for (int64_t m : {2, 5, 10})
          if (static_cast<double>(m * decade) * 1e-9 * kDivisions >= 2.0 * period) {
            chosen = m * decade;
            found = true;
            break;
          }
        if (found) break;
      }
      setup->SetField(F::kTimebase, Sci(static_cast<double>(chosen) * 1e-9));
      setup->SetField(F::kPosition, Sci(0.0));
      setup->SetField(F::kTriggerMode, "EDGE");
      setup->SetField(F::kEdge, "CHANnel" + std::to_string(trigger + 1));
      setup->SetField(F::kEdge + 1 + trigger, Sci(triggerLevel));
      // ReadSettings reads this word as Rising, since it is neither a falling nor an either form.
      setup->SetField(F::kEdge + 6, "RISIng");
    }
    setup->SetField(F::kRun, "ON");
  }

  // "TRACe<n>:DATA:DAC16 CHANnel<g>,#<d><length><data>".
  void Download(const std::string& line) {
    // Every refusal is reported, and the slot keeps whatever it held.
    auto bad = [&](const std::string& why) { Report("download refused (" + why + "): " + line.substr(0, 40)); };
    const std::string head = "TRACe";
    const std::string mid = ":DATA:DAC16 CHANnel";
    if (line.size() < head.size() + 1 + mid.size() + 4 || line.compare(0, head.size(), head) != 0)
      return bad("not a download");
    // The slot is the single character after "TRACe"; a second digit makes the next comparison
    // fail.
    const int slot = line[5] - '0';
    if (slot < 1 || slot > 4) return bad("slot outside 1..4");
    if (line.compare(6, mid.size(), mid) != 0) return bad("not a DAC16 block");
    size_t at = 6 + mid.size();
    const int channel = line[at] - '0';
    if (channel < 1 || channel > 3) return bad("generator channel outside 1..3");
    ++at;
    // The line must go on past ",#" so that the digit count below exists.
    if (line.compare(at, 2, ",#") != 0 || at + 3 > line.size()) return bad("no block");
    at += 2;
    const int digits = line[at] - '0';
    if (digits < 1 || digits > 9 || at + 1 + static_cast<size_t>(digits) > line.size()) return bad("bad block length");
    size_t length = 0;
    for (int i = 0; i < digits; ++i) {
      const char d = line[at + 1 + static_cast<size_t>(i)];
      if (d < '0' || d > '9') return bad("bad block length");
      length = length * 10 + static_cast<size_t>(d - '0');
    }
    const size_t data = at + 1 + static_cast<size_t>(digits);
    // Every byte after the length digits counts, so a trailing "\r" makes the sizes differ.
    if (line.size() - data != length) return bad("the block's data do not match its length");
    if (length != kArbSamples) return bad("a block of " + std::to_string(length) + " bytes, 8192 expected");
    std::vector<int16_t> half(kArbSamples / 2);
    for (size_t i = 0; i < half.size(); ++i) {
      const auto lo = static_cast<uint8_t>(line[data + 2 * i]), hi = static_cast<uint8_t>(line[data + 2 * i + 1]);
      // Each sample is two bytes, low byte first, read as signed 16-bit.
      half[i] = static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    }
    std::string folderNow;
    std::vector<int16_t> complete;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto& first = firstHalf[static_cast<size_t>(slot - 1)];
      // A half for another generator channel starts over: it becomes the new first half, and the
      // old one is dropped.
      if (first.empty() || firstHalfChannel[static_cast<size_t>(slot - 1)] != channel) {
        first = std::move(half);
        firstHalfChannel[static_cast<size_t>(slot - 1)] = channel;
        return;
      }
      complete = std::move(first);
      first.clear();
      complete.insert(complete.end(), half.begin(), half.end());
      // The slot holds the two halves in the order they came, replacing any earlier waveform.
      arb[static_cast<size_t>(slot - 1)] = complete;
      arbChannel[static_cast<size_t>(slot - 1)] = channel;
      folderNow = folder;
    }
    // The file is written outside the lock, and only when a folder is set, as little-endian 16-bit
    // samples in "arb<slot>.bin", replacing an older file.
    if (folderNow.empty()) return;
    const std::string path = folderNow + "/arb" + std::to_string(slot) + ".bin";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int16_t v : complete) {
      const auto u = static_cast<uint16_t>(v);
      const char b[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
      out.write(b, 2);
    }
    out.close();
    if (!out) Report("cannot write " + path);
  }
};

namespace {

// Values the instrument refuses: "" when the line is fine.
std::string Refusal(const std::string& line) {
  const size_t blank = line.find(' ');
  const std::string h = line.substr(0, blank);
  const std::string arg = blank == std::string::npos ? std::string() : Trim(line.substr(blank));
  bool ok = false;
  const double v = ParseNumber(arg, &ok);
  auto is = [&h](const char* tail) {
    // Matches "CHANnel" plus two characters plus the tail, as in "CHANnel2:SCALe"; those two
    // characters are not checked.
    return h.size() == 9 + std::char_traits<char>::length(tail) && h.compare(0, 7, "CHANnel") == 0 &&
           h.compare(9, std::string::npos, tail) == 0;
  };
  if (is("SCALe") && (!ok || v <= 0.0 || v > 1e6)) return "a volts/div must be a positive number";
  if (is("OFFSet") && !ok) return "an offset must be a number";
  if (h == "TIMebase:SCALe" && (!ok || v < 1e-10 || v > 1000.0)) return "a timebase must lie in 1e-10..1000 s";
  if (h == "TIMebase:POSition" && (!ok || std::fabs(v) > 1000.0)) return "a position must lie in -1000..1000 s";
  if (h == ":ACQuire:MDEPth" &&
      (!ok || v != std::floor(v) || v < static_cast<double>(kMinDepth) || v > static_cast<double>(kMaxDepth)))
    return "a memory depth must be a whole number in 100..64000000";
  return {};
}

}  // namespace

FakeScope::FakeScope(FakeInstrument& fake, const std::array<SignalSpec, 4>& inputs)
    : setup_(InstallSetupReplies(fake)), waves_(fake), impl_(std::make_shared<Impl>(setup_)) {
  impl_->signals = inputs;
  std::weak_ptr<Impl> weak = impl_;
  // Refused or unknown set commands are reported and change nothing. No set command ever gets a
  // reply, as on the instrument.
  auto set = [weak](const std::string& line) -> std::optional<FakeReply> {
    auto impl = weak.lock();
    if (!impl) return std::nullopt;
    const std::string refused = Refusal(line);
    if (!refused.empty()) {
      impl->Report("refused: \"" + line + "\": " + refused);
      return std::nullopt;
    }
    if (!impl->setup->Apply(line)) {
      impl->Report("unknown command: \"" + line + "\"");
      return std::nullopt;
    }
    // "TRIGger:SWEep" is 13 characters, so the rest is the argument. SINGle takes one acquisition
    // at once and sets RUN OFF, so later transfers reuse it.
    if (line.rfind("TRIGger:SWEep", 0) == 0 && Trim(line.substr(13)) == "SINGle") {
      // One acquisition, then the instrument stops.
      const Settings st = ReadSettings(*impl->setup);
      {
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->TakeLocked(st);
      }
      impl->setup->SetField(FakeSetup::kRun, "OFF");
    }
    return std::nullopt;
  };
  for (const char* prefix : {"CHANnel", "RUN", "STOP", "TIMebase:", "ACQuire:", ":ACQuire:", "TRIGger:", ":TRIGger:",
                             ":SOURce", ":LA:", "DISPlay:"})
    fake.OnPrefix(prefix, set);
  fake.On("AUToscale", [weak](const std::string&) -> std::optional<FakeReply> {
    if (auto impl = weak.lock()) impl->AutoScale();
    return std::nullopt;
  });
  fake.OnPrefix("TRACe", [weak](const std::string& line) -> std::optional<FakeReply> {
    if (auto impl = weak.lock()) impl->Download(line);
    return std::nullopt;
  });
  // Replaces any unmatched-line hook set before.
  fake.SetUnmatchedHook([weak](const std::string& line) {
    if (auto impl = weak.lock()) impl->Report("unknown command: \"" + line + "\"");
  });
  waves_.SetAcquisition([weak](bool memory) {
    auto impl = weak.lock();
    if (!impl) return FakeWaveConfig{};
    const Settings st = ReadSettings(*impl->setup);
    std::lock_guard<std::mutex> lock(impl->mutex);
    // While running, or before the first acquisition, each transfer gets a new acquisition; while
    // stopped, every transfer reuses the one taken.
    if (st.running || impl->acquisitions == 0) impl->TakeLocked(st);
    return impl->Transfer(st, memory);
  });
}

// Takes the callback away from FakeWaveforms before Impl is released; after that only
// already-built configurations, with their own Capture, are in use.
FakeScope::~FakeScope() { waves_.SetAcquisition({}); }

void FakeScope::SetSignal(int channel, const SignalSpec& s) {
  // Channels outside 0..3 are ignored. A new signal shows from the next Build; configurations
  // already built keep their copy.
  if (channel < 0 || channel > 3) return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->signals[static_cast<size_t>(channel)] = s;
}

SignalSpec FakeScope::Signal(int channel) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return channel >= 0 && channel < 4 ? impl_->signals[static_cast<size_t>(channel)] : SignalSpec{};
}

void FakeScope::SetSeed(uint64_t seed) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->seed = seed;
}

void FakeScope::SetReportHook(std::function<void(const std::string&)> hook) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->report = std::move(hook);
}

std::optional<std::vector<int16_t>> FakeScope::Arb(int slot) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // A copy of the slot's waveform; nothing for an empty slot or a slot outside 1..4.
  if (slot < 1 || slot > 4 || impl_->arb[static_cast<size_t>(slot - 1)].empty()) return std::nullopt;
  return impl_->arb[static_cast<size_t>(slot - 1)];
}

int FakeScope::ArbChannel(int slot) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // 0 for a slot outside 1..4 or one that never received a waveform.
  return slot >= 1 && slot <= 4 ? impl_->arbChannel[static_cast<size_t>(slot - 1)] : 0;
}

void FakeScope::SetArbFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->folder = folder;
}

int64_t FakeScope::Acquisitions() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->acquisitions;
}

FakeWaveConfig FakeScope::ScreenConfig(bool take) {
  const Settings st = ReadSettings(*setup_);
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // take forces a new acquisition; without it the current one is used, and the first call always
  // takes one.
  if (take || impl_->acquisitions == 0) impl_->TakeLocked(st);
  return impl_->Build(st, false);
}

FakeWaveConfig FakeScope::MemoryConfig(bool take) {
  const Settings st = ReadSettings(*setup_);
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (take || impl_->acquisitions == 0) impl_->TakeLocked(st);
  // Goes through Transfer, so while stopped this is the record as captured, with runState '0'.
  return impl_->Transfer(st, true);
}

}  // namespace brisolt::fake
