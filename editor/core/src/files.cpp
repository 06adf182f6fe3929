// CSV and ARB waveform files.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "common/format/numtext.h"
#include "editor/core/product.h"
#include "platform/file/regular_file.h"

namespace quennet {
namespace {

constexpr std::size_t kArbCodesBytes = 2 * kMaxSamples;
constexpr std::size_t kArbFileSize = 4 + 4 + kArbCodesBytes;
// Longest CSV line looked at; the rest of a longer line is skipped.
constexpr std::size_t kMaxCsvLine = 4096;
// The most a CSV file is read for its 8192 lines (each looked at up to its
// longest, with its line end); a file that has not brought them by then is
// refused as too large.
constexpr std::size_t kMaxCsvBytes = static_cast<std::size_t>(kMaxSamples) * (kMaxCsvLine + 2);
constexpr std::size_t kCsvReadBlock = 64 * 1024;

std::string SystemError(int err) { return std::strerror(err); }

bool CloseChecked(std::FILE* f) { return std::fclose(f) == 0; }

// What is wrong with a line that gave no number but starts like a number
// the parser refused: infinity, NaN, or a value too large for a double.
// Null when it does not (the line then reads 0).
const char* NonFiniteReason(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\v' || line[i] == '\f')) ++i;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) ++i;
  auto lower = [&](std::size_t k) { return k < line.size() ? static_cast<char>(line[k] | 0x20) : '\0'; };
  if (lower(i) == 'i' && lower(i + 1) == 'n' && lower(i + 2) == 'f') return "infinite";
  if (lower(i) == 'n' && lower(i + 1) == 'a' && lower(i + 2) == 'n') return "not a number (NaN)";
  bool digit = i < line.size() && line[i] >= '0' && line[i] <= '9';
  bool dotDigit = i + 1 < line.size() && line[i] == '.' && line[i + 1] >= '0' && line[i + 1] <= '9';
  // A number was there, so the parser refused it as too large.
  return digit || dotDigit ? "out of range" : nullptr;
}

}  // namespace

bool HasExtension(const std::string& path, const char* ext) {
  std::size_t n = std::strlen(ext);
  if (path.size() < n) return false;
  for (std::size_t k = 0; k < n; ++k) {
    char a = path[path.size() - n + k];
    char b = ext[k];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

namespace {
// Opens an import file: false with the result's status set when its name has
// another extension, or it is not a regular file or cannot be opened (a
// pipe, a device or a folder is refused before it is opened, so the window
// never waits on it).
bool OpenForImport(plat::RegularFile& f, const std::string& path, const char* ext, ImportResult* r) {
  if (!HasExtension(path, ext)) {
    r->status = ImportResult::Status::WrongExtension;
    return false;
  }
  if (f.Open(path)) return true;
  r->status = ImportResult::Status::CannotOpen;
  r->detail = f.Message();
  return false;
}
}  // namespace

std::uint16_t ArbCodeFromValue(double v) {
  if (std::isnan(v)) v = 0.0;
  v = std::clamp(v, -1.0, 1.0);
  double t = std::trunc(v * (-4095) * 0.5 + 0.5);
  return static_cast<std::uint16_t>(2048 - static_cast<int>(t));
}

double ArbValueFromCode(std::uint16_t code) { return code * 2 / 4095.0 - 1; }

std::int16_t DownloadSampleFromValue(double v) {
  if (std::isnan(v)) return 0;
  v = std::clamp(v, -1.0, 1.0);
  int s = static_cast<int>(std::trunc(v * 32767));
  return static_cast<std::int16_t>(std::clamp(s, -32767, 32767));
}

bool CProduct::WriteCsv(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  for (int i = 0; i < count_ && ok; ++i) {
    std::string line = numtext::Printf("%.8lf\r\n", samples_[static_cast<std::size_t>(i)]);
    ok = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  }
  return CloseChecked(f) && ok;
}

bool CProduct::WriteArb(const std::string& path, std::string* error) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (error) *error = SystemError(errno);
    return false;
  }
  std::uint8_t buf[kArbFileSize] = {'a', 'r', 'b', 0};
  std::uint32_t format = count_ == 2048 ? 0x2200u : 0x1100u;
  for (int k = 0; k < 4; ++k) buf[4 + k] = static_cast<std::uint8_t>(format >> (8 * k));
  for (int i = 0; i < count_; ++i) {
    std::uint16_t code = ArbCodeFromValue(samples_[static_cast<std::size_t>(i)]);
    buf[8 + 2 * i] = static_cast<std::uint8_t>(code);
    buf[9 + 2 * i] = static_cast<std::uint8_t>(code >> 8);
  }
  bool ok = std::fwrite(buf, 1, sizeof buf, f) == sizeof buf;
  int err = ok ? 0 : errno;
  if (!CloseChecked(f) && ok) {
    ok = false;
    err = errno;
  }
  if (!ok && error) *error = SystemError(err ? err : EIO);
  return ok;
}

ImportResult ImportCsv(CProduct& product, const std::string& path) {
  ImportResult r;
  plat::RegularFile f;
  if (!OpenForImport(f, path, ".csv", &r)) return r;
  std::vector<double> values;
  values.reserve(kMaxSamples);
  std::string line;
  auto finishLine = [&]() -> bool {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    double v = 0.0;
    if (numtext::ParseDoublePrefix(line, &v) == 0) {
      if (const char* reason = NonFiniteReason(line)) {
        r.detail = reason;
        return false;
      }
      v = 0.0;  // a line without a number gives 0
    }
    values.push_back(v);
    line.clear();
    return true;
  };
  // Read by count, in blocks, never past the bound of the largest file that
  // can bring its 8192 lines: a file without line ends cannot hold the
  // window.
  std::vector<char> block(kCsvReadBlock);
  std::size_t total = 0;
  bool bad = false;
  bool pending = false;
  bool more = true;
  while (more && !bad && values.size() < static_cast<std::size_t>(kMaxSamples)) {
    const std::size_t n = f.Read(block.data(), block.size());
    if (n == 0) break;
    total += n;
    for (std::size_t k = 0; k < n && values.size() < static_cast<std::size_t>(kMaxSamples); ++k) {
      const char c = block[k];
      pending = true;
      if (c == '\n') {
        pending = false;
        if (!finishLine()) {
          bad = true;
          break;
        }
        continue;
      }
      if (line.size() < kMaxCsvLine) line.push_back(c);  // the rest of a longer line is skipped
    }
    if (total >= kMaxCsvBytes && values.size() < static_cast<std::size_t>(kMaxSamples) && !bad) more = false;
  }
  if (f.Error() != plat::FileError::None) {
    r.status = ImportResult::Status::CannotOpen;
    r.detail = f.Message();
    return r;
  }
  if (!more) {
    r.status = ImportResult::Status::CannotOpen;
    r.detail = plat::FileErrorText(plat::FileError::TooLarge);
    return r;
  }
  if (!bad && pending && values.size() < static_cast<std::size_t>(kMaxSamples)) bad = !finishLine();
  f.Close();
  if (bad) {
    r.status = ImportResult::Status::NotANumber;
    r.line = static_cast<int>(values.size()) + 1;
    return r;
  }
  std::vector<double>& s = product.MutableSamples();
  for (std::size_t j = 0; j < values.size(); ++j) s[j] = values[j];
  product.drawMode = 0;
  product.SetWaveType(kWaveCustom);
  return r;
}

ImportResult ImportArb(CProduct& product, const std::string& path) {
  ImportResult r;
  plat::RegularFile f;
  if (!OpenForImport(f, path, ".arb", &r)) return r;
  std::uint8_t buf[kArbFileSize];
  std::size_t got = 0;
  while (got < sizeof buf) {
    const std::size_t n = f.Read(buf + got, sizeof buf - got);
    if (n == 0) break;
    got += n;
  }
  if (f.Error() != plat::FileError::None) {
    r.status = ImportResult::Status::CannotOpen;
    r.detail = f.Message();
    return r;
  }
  f.Close();
  if (got < sizeof buf) {
    r.status = ImportResult::Status::TooShort;
    r.size = got;
    return r;
  }
  product.SetSampleCount(kMaxSamples);
  std::vector<double>& s = product.MutableSamples();
  for (int i = 0; i < kMaxSamples; ++i) {
    std::uint16_t code = static_cast<std::uint16_t>(buf[8 + 2 * i] | (buf[9 + 2 * i] << 8));
    s[static_cast<std::size_t>(i)] = ArbValueFromCode(code);
  }
  product.drawMode = 0;
  product.SetWaveType(kWaveCustom);
  return r;
}

}  // namespace quennet
