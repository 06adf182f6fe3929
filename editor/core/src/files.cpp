// CSV and ARB waveform files.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "common/format/numtext.h"
#include "editor/core/product.h"
#include "platform/file/regular_file.h"
#include "platform/file/replacing_file.h"

namespace quennet {
namespace {

constexpr std::size_t kArbCodesBytes = 2 * kMaxSamples;
constexpr std::size_t kArbFileSize = 4 + 4 + kArbCodesBytes;
// The generator's codes: 12 bits.
constexpr int kArbCodes = 4096;
// A spreadsheet's "CSV UTF-8" starts with the byte-order mark.
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
// Longest CSV line kept; the rest of a longer line may hold only blanks.
constexpr std::size_t kMaxCsvLine = 4096;
// The most a CSV file is read for its 8192 lines (each looked at up to its
// longest, with its line end); a file that has not brought them by then is
// refused as too large.
constexpr std::size_t kMaxCsvBytes = static_cast<std::size_t>(kMaxSamples) * (kMaxCsvLine + 2);
constexpr std::size_t kCsvReadBlock = 64 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// True when the whole text is a decimal number in form: a sign, digits with
// a point (or a point and digits), an exponent.
bool IsDecimalShape(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && Lower(t[i]) == 'e') {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == t.size();
}

// True when the whole text is the word w (any case), optionally signed.
bool IsSignedWord(std::string_view t, std::string_view w) {
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) t.remove_prefix(1);
  if (t.size() != w.size()) return false;
  for (std::size_t k = 0; k < w.size(); ++k)
    if (Lower(t[k]) != w[k]) return false;
  return true;
}

// What is wrong with a line that is one value the parser refused: infinity,
// NaN, or a number too large for a double. Null for anything else.
const char* NonFiniteReason(std::string_view line) {
  const std::string_view t = Trimmed(line);
  if (IsSignedWord(t, "inf") || IsSignedWord(t, "infinity")) return "infinite";
  if (IsSignedWord(t, "nan")) return "not a number (NaN)";
  std::string_view u = t;
  if (!u.empty() && (u[0] == '+' || u[0] == '-')) u.remove_prefix(1);
  // nan(chars), as the C library writes a NaN with its payload.
  if (u.size() > 4 && Lower(u[0]) == 'n' && Lower(u[1]) == 'a' && Lower(u[2]) == 'n' && u[3] == '(' && u.back() == ')')
    return "not a number (NaN)";
  // A number in form that the parser refused is too large.
  return IsDecimalShape(t) ? "out of range" : nullptr;
}

// Most characters of a refused line that its message shows.
constexpr std::size_t kMaxShownCharacters = 40;

// A refused line as its message shows it: blanks around it dropped, at most
// kMaxShownCharacters, and every byte that is not printable ASCII written as
// \xNN, so that text from the file cannot shape the box.
std::string Shown(std::string_view line, bool longer) {
  const std::string_view t = Trimmed(line);
  std::string out;
  std::size_t k = 0;
  for (; k < t.size() && k < kMaxShownCharacters; ++k) {
    const auto c = static_cast<unsigned char>(t[k]);
    if (c >= 0x20 && c < 0x7F)
      out.push_back(static_cast<char>(c));
    else
      out += numtext::Printf("\\x%02X", c);
  }
  if (k < t.size() || longer) out += "...";
  return out;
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

namespace {

// What the CSV line of each code reads back as: the code's value written with
// the CSV's eight decimals and read again.
const std::array<double, kArbCodes>& CsvValueOfCode() {
  static const std::array<double, kArbCodes> table = [] {
    std::array<double, kArbCodes> t{};
    for (int c = 0; c < kArbCodes; ++c) {
      double v = 0.0;
      const bool read =
          numtext::ParseDouble(numtext::Printf("%.8lf", ArbValueFromCode(static_cast<std::uint16_t>(c))), &v);
      t[static_cast<std::size_t>(c)] = read ? v : ArbValueFromCode(static_cast<std::uint16_t>(c));
    }
    return t;
  }();
  return table;
}

}  // namespace

std::uint16_t ArbCodeFromValue(double v) {
  if (std::isnan(v)) v = 0.0;
  v = std::clamp(v, -1.0, 1.0);
  // Truncated toward zero, except that a value within rounding error of a
  // whole number is that number: a value read from code c gives 2048 - c
  // give or take the last bit, and a plain truncation of 2047.9999999 would
  // write c + 1, one more step with every open and save.
  const std::int64_t t = numtext::TruncateNearWholeToInt64(v * (-4095) * 0.5 + 0.5);
  const auto code = static_cast<std::uint16_t>(2048 - t);
  // A value that is exactly what a CSV line of a code reads back as is that
  // code: the eight decimals name every code, but round its value by up to
  // half a hundred-millionth, more than the window above takes, so an ARB
  // file taken through a CSV file would move half of its codes one step.
  const auto nearest = static_cast<int>(std::lround((v + 1) * 4095 / 2));
  if (nearest >= 0 && nearest < kArbCodes && nearest != code &&
      CsvValueOfCode()[static_cast<std::size_t>(nearest)] == v)
    return static_cast<std::uint16_t>(nearest);
  return code;
}

double ArbValueFromCode(std::uint16_t code) { return code * 2 / 4095.0 - 1; }

std::int16_t DownloadSampleFromValue(double v) {
  if (std::isnan(v)) return 0;
  v = std::clamp(v, -1.0, 1.0);
  int s = static_cast<int>(std::trunc(v * 32767));
  return static_cast<std::int16_t>(std::clamp(s, -32767, 32767));
}

bool CProduct::WriteCsv(const std::string& path, std::string* error) const {
  std::string text;
  text.reserve(static_cast<std::size_t>(count_) * 12);
  for (int i = 0; i < count_; ++i) text += numtext::Printf("%.8lf\r\n", samples_[static_cast<std::size_t>(i)]);
  // Written beside the old file and put in its place only when complete.
  std::string why;
  if (plat::ReplaceFileContent(path, text, &why)) return true;
  if (error) *error = why;
  return false;
}

bool CProduct::WriteArb(const std::string& path, std::string* error) const {
  std::uint8_t buf[kArbFileSize] = {'a', 'r', 'b', 0};
  std::uint32_t format = count_ == 2048 ? 0x2200u : 0x1100u;
  for (int k = 0; k < 4; ++k) buf[4 + k] = static_cast<std::uint8_t>(format >> (8 * k));
  for (int i = 0; i < count_; ++i) {
    std::uint16_t code = ArbCodeFromValue(samples_[static_cast<std::size_t>(i)]);
    buf[8 + 2 * i] = static_cast<std::uint8_t>(code);
    buf[9 + 2 * i] = static_cast<std::uint8_t>(code >> 8);
  }
  // Written beside the old file and put in its place only when complete.
  std::string why;
  if (plat::ReplaceFileContent(path, std::string_view(reinterpret_cast<const char*>(buf), sizeof buf), &why))
    return true;
  if (error) *error = why;
  return false;
}

ImportResult ImportCsv(CProduct& product, const std::string& path) {
  ImportResult r;
  plat::RegularFile f;
  if (!OpenForImport(f, path, ".csv", &r)) return r;
  std::vector<double> values;
  values.reserve(kMaxSamples);
  std::string line;
  bool longerNonBlank = false;  // the line went on past what is kept of it, with more than blanks
  int lineNumber = 0;
  int firstBlank = 0;  // the first of the blank lines since the last value
  // One line holds one number, with blanks around it and its line end. A
  // blank line counts only at the end of the file, where it moves nothing;
  // before a value it would, and is refused like any other line.
  auto finishLine = [&]() -> bool {
    ++lineNumber;
    const bool restNonBlank = longerNonBlank;
    longerNonBlank = false;
    if (Trimmed(line).empty() && !restNonBlank) {
      if (firstBlank == 0) firstBlank = lineNumber;
      line.clear();
      return true;
    }
    if (firstBlank != 0) {
      r.line = firstBlank;
      r.blankLine = true;
      return false;
    }
    double v = 0.0;
    if (!restNonBlank && numtext::ParseDouble(line, &v)) {
      values.push_back(v);
      line.clear();
      return true;
    }
    r.line = lineNumber;
    // A line cut after blanks holds a second word: what it holds is shown.
    const bool secondWord = restNonBlank && !line.empty() && IsBlank(line.back());
    if (const char* reason = secondWord ? nullptr : NonFiniteReason(line)) {
      r.detail = reason;
    } else {
      r.found = Shown(line, restNonBlank);
    }
    return false;
  };
  // Read by count, in blocks, never past the bound of the largest file that
  // can bring its 8192 lines: a file without line ends cannot hold the
  // window.
  std::vector<char> block(kCsvReadBlock);
  std::size_t total = 0;
  bool bad = false;
  bool pending = false;
  bool more = true;
  bool first = true;
  while (more && !bad && values.size() < static_cast<std::size_t>(kMaxSamples)) {
    std::size_t n = f.Read(block.data(), block.size());
    // The first block holds at least the mark's three bytes of any file
    // that has them: a regular file's read returns all it has.
    while (first && n > 0 && n < 3) {
      const std::size_t more_bytes = f.Read(block.data() + n, block.size() - n);
      if (more_bytes == 0) break;
      n += more_bytes;
    }
    if (n == 0) break;
    total += n;
    std::size_t k = 0;
    // A byte-order mark at the start of the file is no part of the first line.
    if (first && n >= 3 && std::memcmp(block.data(), kUtf8Bom, 3) == 0) k = 3;
    first = false;
    for (; k < n && values.size() < static_cast<std::size_t>(kMaxSamples); ++k) {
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
      if (line.size() < kMaxCsvLine) {
        line.push_back(c);
      } else {
        // The rest of a longer line is not kept; it may hold only blanks.
        if (!IsBlank(c)) longerNonBlank = true;
      }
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
    return r;
  }
  if (values.empty()) {
    r.status = ImportResult::Status::NoValue;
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
  auto codeAt = [&buf](int i) { return static_cast<std::uint16_t>(buf[8 + 2 * i] | (buf[9 + 2 * i] << 8)); };
  // The generator holds 12-bit codes: a file with a larger one (16-bit
  // codes of another tool) would become a line far outside the band.
  for (int i = 0; i < kMaxSamples; ++i) {
    if (codeAt(i) >= kArbCodes) {
      r.status = ImportResult::Status::CodeTooLarge;
      r.sample = i;
      r.code = codeAt(i);
      return r;
    }
  }
  product.SetSampleCount(kMaxSamples);
  std::vector<double>& s = product.MutableSamples();
  for (int i = 0; i < kMaxSamples; ++i) s[static_cast<std::size_t>(i)] = ArbValueFromCode(codeAt(i));
  product.drawMode = 0;
  product.SetWaveType(kWaveCustom);
  return r;
}

}  // namespace quennet
