/*
 * Tests how the waveform editor saves and imports files, and how it converts between sample values
 * in -1..1 and 12-bit ARB codes. An ARB file is 16392 bytes: an 8-byte tag, then 8192
 * little-endian 16-bit codes. A CSV file holds one number per line. The EditorFiles fixture gives
 * each test its own folder under the system temp directory and removes it afterwards, and Path,
 * Read and Write move raw bytes in and out of that folder. Most tests build a CProduct, import or
 * save through quennet's functions, and check three things: the status, the bytes written, and
 * that a refused import left the samples and wave type as they were.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "editor/core/product.h"
#include "testsupport/small_filesystem.h"
#include "testsupport/special_files.h"

namespace {

namespace fs = std::filesystem;
using quennet::CProduct;
using quennet::ImportResult;

class EditorFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name in the folder name keep parallel runs, and separate tests
    // in one run, from sharing files.
    dir_ = fs::temp_directory_path() / ("quennet-files-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  // remove_all also deletes whatever a failed test left behind in the folder.
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::vector<std::uint8_t> Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    // Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, which
    // the size checks that follow then catch.
    return {std::istreambuf_iterator<char>(f), {}};
  }
  static void Write(const std::string& path, const std::string& bytes) {
    // Binary mode writes CR LF pairs and zero bytes exactly as given.
    std::ofstream f(path, std::ios::binary);
    f << bytes;
  }
  fs::path dir_;
};

// A worked pair from the table: 0.5 maps to 3071 and -0.5 maps to 1024. Values outside -1..1 go to
// the end codes 0 and 4095, and NaN goes to the middle code 2048.
TEST(ArbConversion, CodeTable) {
  struct Case {
    double v;
    std::uint16_t code;
  } cases[] = {{1.0, 4095},
               {0.0, 2048},
               {-1.0, 0},
               {0.5, 3071},
               {-0.5, 1024},
               // beyond the band: limited before the conversion, so never wraps
               {1.5, 4095},
               {-7.0, 0},
               {1e300, 4095},
               {-INFINITY, 0},
               {NAN, 2048}};
  for (const auto& c : cases) EXPECT_EQ(quennet::ArbCodeFromValue(c.v), c.code) << c.v;
  EXPECT_DOUBLE_EQ(quennet::ArbValueFromCode(4095), 1.0);
  EXPECT_DOUBLE_EQ(quennet::ArbValueFromCode(0), -1.0);
  // Code 2048 is not exactly zero: 2048 * 2 / 4095 - 1 = 1/4095, about 0.000244, the same formula
  // the foreign-tag check uses below.
  EXPECT_NEAR(quennet::ArbValueFromCode(2048), 0.000244, 1e-6);
}

// Every code read and written again is the same code, and a second open
// and save gives the same file again.
TEST(ArbConversion, EveryCodeSurvivesAReadAndAWrite) {
  // Covers all 4096 12-bit codes. ASSERT stops at the first mismatch instead of reporting
  // thousands of them.
  for (int c = 0; c < 4096; ++c) {
    const auto code = static_cast<std::uint16_t>(c);
    ASSERT_EQ(quennet::ArbCodeFromValue(quennet::ArbValueFromCode(code)), code);
  }
}

TEST_F(EditorFiles, ArbFileOfEveryCodeComesBackUnchanged) {
  // Codes 0..4095 rising, then falling.
  std::string bytes("arb\0", 4);
  // These tag bytes read as 0x1100, the tag WriteArb gives an 8192-sample product, so the byte
  // comparison below can include the header.
  bytes += std::string("\x00\x11\x00\x00", 4);
  for (int i = 0; i < 8192; ++i) {
    // For i from 0 to 4095 the code is i; for i from 4096 to 8191 it is 8191 - i, which runs from
    // 4095 back down to 0. Each code therefore appears twice.
    const int code = i < 4096 ? i : 8191 - i;
    bytes.push_back(static_cast<char>(code & 0xFF));
    bytes.push_back(static_cast<char>(code >> 8));
  }
  Write(Path("codes.arb"), bytes);
  const auto original = Read(Path("codes.arb"));
  std::string path = Path("codes.arb");
  // Round 2 imports the file that round 1 wrote, so a second open and save is checked as well.
  // Both rounds compare against the original bytes.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    CProduct p;
    ASSERT_EQ(quennet::ImportArb(p, path).status, ImportResult::Status::Ok);
    std::string err;
    const std::string next = Path("round" + std::to_string(round) + ".arb");
    ASSERT_TRUE(p.WriteArb(next, &err)) << err;
    const auto written = Read(next);
    ASSERT_EQ(written.size(), original.size());
    int changed = 0;
    for (std::size_t k = 0; k < written.size(); k += 2)
      changed += written[k] != original[k] || written[k + 1] != original[k + 1];
    EXPECT_EQ(changed, 0) << "codes changed by a read and a write";
    path = next;
  }
}

TEST(ArbConversion, RoundTripWithinOneCodeStep) {
  for (int k = -1000; k <= 1000; ++k) {
    double v = k / 1000.0;
    double back = quennet::ArbValueFromCode(quennet::ArbCodeFromValue(v));
    // One code step is 2/4095 of the value range. The extra 1e-12 absorbs floating-point error.
    ASSERT_LE(std::fabs(back - v), 2.0 / 4095 + 1e-12) << v;
  }
}

// ±1 maps to ±32767. 0.5 * 32767 = 16383.5 becomes 16383, and -16383.5 becomes -16383, so the half
// is dropped toward zero. Values past ±1 are limited to ±32767, and NaN gives 0.
TEST(DownloadConversion, SampleTable) {
  struct Case {
    double v;
    std::int16_t s;
  } cases[] = {{1.0, 32767},   {-1.0, -32767}, {0.5, 16383}, {-0.5, -16383}, {2.0, 32767},
               {-2.0, -32767}, {1e300, 32767}, {NAN, 0},     {0.0, 0}};
  for (const auto& c : cases) EXPECT_EQ(quennet::DownloadSampleFromValue(c.v), c.s) << c.v;
}

TEST_F(EditorFiles, CsvOfTheDefaultWaveform) {
  CProduct p;
  ASSERT_TRUE(p.WriteCsv(Path("w.csv")));
  auto bytes = Read(Path("w.csv"));
  std::string text(bytes.begin(), bytes.end());
  // The default sine starts at 0, written with eight decimals and CR LF: 12 bytes.
  EXPECT_EQ(text.substr(0, 12), "0.00000000\r\n");
  std::size_t lines = 0, pos = 0, line1025 = 0;
  while ((pos = text.find("\r\n", pos)) != std::string::npos) {
    ++lines;
    pos += 2;
    if (lines == 1024) line1025 = pos;
  }
  // One line per sample of the 8192.
  EXPECT_EQ(lines, 8192u);
  EXPECT_EQ(text.substr(line1025, 12), "0.50000000\r\n");
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "every line ends in CR LF";
  EXPECT_NE(text.find("-0.50000000\r\n"), std::string::npos);
}

TEST_F(EditorFiles, ArbGoldenHeaderAndCodes) {
  // 8192 and 1000 samples expect tag 0x1100, and 2048 samples expects 0x2200. The file size stays
  // 16392 whatever the count.
  for (int count : {8192, 2048, 1000}) {
    CProduct p;
    p.SetRange(-100, 100);
    p.SetSampleCount(count);
    std::string err;
    ASSERT_TRUE(p.WriteArb(Path("w.arb"), &err)) << err;
    auto b = Read(Path("w.arb"));
    ASSERT_EQ(b.size(), 16392u);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 4), (std::vector<std::uint8_t>{'a', 'r', 'b', 0}));
    // Assembles the little-endian tag. The top byte is cast to unsigned before the 24-bit shift so
    // that a high bit cannot overflow an int.
    std::uint32_t format = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<std::uint32_t>(b[7]) << 24);
    EXPECT_EQ(format, count == 2048 ? 0x2200u : 0x1100u) << count;
    auto code = [&](int i) { return static_cast<std::uint16_t>(b[8 + 2 * i] | (b[9 + 2 * i] << 8)); };
    EXPECT_EQ(code(0), 2048);          // sin(0) = 0
    // With 8192 samples, count / 8 = 1024: each of the two cycles is 4096 samples long, and its
    // peak is a quarter of the way in.
    EXPECT_EQ(code(count / 8), 4095);  // two cycles: the first peak, +1
    for (int i = count; i < 8192; ++i) ASSERT_EQ(code(i), 0) << "codes past the count are 0";
  }
}

TEST_F(EditorFiles, ArbRoundTrip) {
  CProduct p;
  p.SetRange(-100, 100);
  p.SetWaveType(quennet::kWaveTriangle);
  std::string err;
  // An upper-case extension in the file name, which the import must accept.
  ASSERT_TRUE(p.WriteArb(Path("t.ARB"), &err));
  CProduct q;
  // A count of 100 set beforehand shows that the import resets the count to 8192 whatever it was.
  q.SetSampleCount(100);
  ASSERT_EQ(quennet::ImportArb(q, Path("t.ARB")).status, ImportResult::Status::Ok) << "upper-case extension accepted";
  EXPECT_EQ(q.SampleCount(), 8192);
  EXPECT_EQ(q.WaveTypeCode(), quennet::kWaveCustom);
  // After the round trip every sample may differ by at most one code step.
  for (int i = 0; i < 8192; ++i) ASSERT_NEAR(q.Samples()[i], p.Samples()[i], 2.0 / 4095 + 1e-12) << i;
}

TEST_F(EditorFiles, ArbImportRefusals) {
  CProduct p;
  // A snapshot of the samples, to prove that none of the refusals below touches them.
  auto before = p.Samples();
  // 4 + 100 = 104 bytes, far short of 16392. The result reports the size it found.
  Write(Path("short.arb"), std::string("arb\0", 4) + std::string(100, '\x10'));
  const ImportResult shortFile = quennet::ImportArb(p, Path("short.arb"));
  EXPECT_EQ(shortFile.status, ImportResult::Status::TooShort);
  EXPECT_EQ(shortFile.size, 104u);
  // The size is right but the extension is not, so the file is refused by its name, not its
  // content.
  Write(Path("data.bin"), std::string(16392, '\0'));
  EXPECT_EQ(quennet::ImportArb(p, Path("data.bin")).status, ImportResult::Status::WrongExtension);
  auto missing = quennet::ImportArb(p, Path("missing.arb"));
  EXPECT_EQ(missing.status, ImportResult::Status::CannotOpen);
  EXPECT_FALSE(missing.detail.empty());
  EXPECT_EQ(p.Samples(), before) << "a refused import changes nothing";
  EXPECT_EQ(p.WaveTypeCode(), 0);

  // A foreign tag is read all the same.
  Write(Path("foreign.arb"), std::string(8, '\xFF') + std::string(16384, '\x0F'));
  ASSERT_EQ(quennet::ImportArb(p, Path("foreign.arb")).status, ImportResult::Status::Ok);
  EXPECT_DOUBLE_EQ(p.Samples()[0], 0x0F0F * 2 / 4095.0 - 1);
}

// A code the generator cannot hold (16-bit codes of another tool) refuses
// the file, saying which sample holds which code; nothing changes.
TEST_F(EditorFiles, ArbCodesAboveTwelveBitsAreRefused) {
  struct Case {
    int sample;
    std::uint16_t code;
  } kCases[] = {{0, 4096}, {0, 65535}, {8191, 4096}, {1234, 61440}, {5000, 0x8000}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sample);
    SCOPED_TRACE(c.code);
    std::string bytes = std::string("arb\0", 4) + std::string("\x00\x11\x00\x00", 4);
    for (int i = 0; i < 8192; ++i) {
      // Samples before the bad one hold 4095, the largest valid code, and samples after it hold
      // 0xFFFF. Later samples are therefore also too large, and only a report of the first one
      // passes.
      const std::uint16_t code = i == c.sample ? c.code : (i > c.sample ? 0xFFFF : 4095);
      bytes.push_back(static_cast<char>(code & 0xFF));
      bytes.push_back(static_cast<char>(code >> 8));
    }
    Write(Path("wide.arb"), bytes);
    CProduct p;
    // A count of 100 differs from the file's 8192, so an unchanged count shows that nothing of the
    // file was applied.
    p.SetSampleCount(100);
    const auto before = p.Samples();
    const ImportResult r = quennet::ImportArb(p, Path("wide.arb"));
    EXPECT_EQ(r.status, ImportResult::Status::CodeTooLarge);
    EXPECT_EQ(r.sample, c.sample) << "the first code too large";
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(p.Samples(), before);
    EXPECT_EQ(p.SampleCount(), 100);
    EXPECT_EQ(p.WaveTypeCode(), quennet::kWaveSine);
  }
}

// An ARB file taken through a CSV file and back keeps every code, however
// often; the program's own shapes are written as before.
TEST_F(EditorFiles, ArbThroughCsvKeepsEveryCode) {
  std::string original = std::string("arb\0", 4) + std::string("\x00\x11\x00\x00", 4);
  for (int i = 0; i < 8192; ++i) {
    const int code = i < 4096 ? i : 8191 - i;
    original.push_back(static_cast<char>(code & 0xFF));
    original.push_back(static_cast<char>(code >> 8));
  }
  Write(Path("codes.arb"), original);
  std::string arb = Path("codes.arb");
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE(round);
    CProduct p;
    ASSERT_EQ(quennet::ImportArb(p, arb).status, ImportResult::Status::Ok);
    // Each round goes ARB, then CSV, then a fresh product q, then ARB again. The next round starts
    // from the ARB this round wrote, so any drift would build up over the five rounds.
    ASSERT_TRUE(p.WriteCsv(Path("round.csv")));
    CProduct q;
    ASSERT_EQ(quennet::ImportCsv(q, Path("round.csv")).status, ImportResult::Status::Ok);
    std::string err;
    arb = Path("round" + std::to_string(round) + ".arb");
    ASSERT_TRUE(q.WriteArb(arb, &err)) << err;
    const auto written = Read(arb);
    ASSERT_EQ(written.size(), original.size());
    int moved = 0;
    // Starts at offset 8, past the tag, because a CSV file carries only the samples.
    for (std::size_t k = 8; k < written.size(); k += 2)
      moved += written[k] != static_cast<std::uint8_t>(original[k]) ||
               written[k + 1] != static_cast<std::uint8_t>(original[k + 1]);
    EXPECT_EQ(moved, 0) << "codes moved by the CSV round";
  }
}

// The CSV rule takes only values that are what a code's CSV line reads
// back as: every shape the program makes writes the codes of a plain
// truncation (give or take the rounding of whole numbers) as it did.
TEST(ArbConversion, GeneratedShapesWriteTheirCodesAsBefore) {
  // The reference rule. For v = 0.5: x = 0.5 * -4095 * 0.5 + 0.5 = -1023.25, which is not within
  // 1e-6 of -1023, so it is truncated to -1023 and the code is 2048 + 1023 = 3071. For v = 1, x is
  // exactly -2047 and the code is 4095.
  auto before = [](double v) {
    v = std::clamp(v, -1.0, 1.0);
    const double x = v * (-4095) * 0.5 + 0.5;
    const double nearest = std::nearbyint(x);
    const double t = std::fabs(x - nearest) <= 1e-6 ? nearest : std::trunc(x);
    return static_cast<std::uint16_t>(2048 - static_cast<int>(t));
  };
  int compared = 0;
  // Loops over every type code from kWaveSine to kWaveExpFall.
  for (int type = quennet::kWaveSine; type <= quennet::kWaveExpFall; ++type) {
    for (const auto& [minimum, maximum, cycles, duty] :
         std::vector<std::array<int, 4>>{{-50, 50, 2, 50}, {-100, 100, 1, 30}, {-37, 81, 7, 71}, {0, 100, 200, 0}}) {
      CProduct p;
      p.SetRange(minimum, maximum);
      p.SetCycles(cycles);
      p.SetDuty(duty);
      p.SetWaveType(type);
      for (int i = 0; i < p.SampleCount(); ++i, ++compared) {
        const double v = p.Samples()[static_cast<std::size_t>(i)];
        ASSERT_EQ(quennet::ArbCodeFromValue(v), before(v)) << "type " << type << " sample " << i << " value " << v;
      }
    }
  }
  // Guards against the loops having compared too few samples.
  EXPECT_GT(compared, 200000);
}

TEST_F(EditorFiles, CsvImportCases) {
  {
    CProduct p;
    double s3 = p.Samples()[3];
    // Three lines: one plain, one with blanks around the number, one with a leading tab and an
    // exponent.
    Write(Path("three.csv"), "0.25\r\n  -0.75 \r\n\t1e-1\r\n");
    ASSERT_EQ(quennet::ImportCsv(p, Path("three.csv")).status, ImportResult::Status::Ok);
    EXPECT_EQ(p.Samples()[0], 0.25);
    EXPECT_EQ(p.Samples()[1], -0.75) << "blanks around the number";
    EXPECT_EQ(p.Samples()[2], 0.1);
    // The file has fewer lines than there are samples, so the samples past its end keep their old
    // values.
    EXPECT_EQ(p.Samples()[3], s3) << "samples past the lines keep their values";
    EXPECT_EQ(p.WaveTypeCode(), quennet::kWaveCustom);
    EXPECT_EQ(p.SampleCount(), 8192);
  }
  {
    CProduct p;
    std::string big;
    // 10000 lines: the first 8192 hold 0.5 and the rest hold 9. The import still succeeds, so the
    // lines past 8192 are not applied.
    for (int i = 0; i < 10000; ++i) big += (i < 8192 ? "0.5\n" : "9\n");
    Write(Path("long.CSV"), big);
    ASSERT_EQ(quennet::ImportCsv(p, Path("long.CSV")).status, ImportResult::Status::Ok);
    for (int i = 0; i < 8192; ++i) ASSERT_EQ(p.Samples()[i], 0.5);
  }
  {
    CProduct p;
    Write(Path("values.txt"), "0.1\n");
    EXPECT_EQ(quennet::ImportCsv(p, Path("values.txt")).status, ImportResult::Status::WrongExtension);
    Write(Path("nolf.csv"), "0.125");
    ASSERT_EQ(quennet::ImportCsv(p, Path("nolf.csv")).status, ImportResult::Status::Ok);
    EXPECT_EQ(p.Samples()[0], 0.125) << "a last line without a line end counts";
    Write(Path("huge.csv"), "3.5\n" + std::string(100000, '7') + "\n0.5\n");
    auto r = quennet::ImportCsv(p, Path("huge.csv"));
    EXPECT_EQ(r.status, ImportResult::Status::NotANumber) << "a number too large for a double is refused";
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.detail, "out of range");
  }
}

// A line that holds anything but one number refuses the whole file, with
// its line and what it holds; nothing of the file reaches the samples.
TEST_F(EditorFiles, CsvLinesThatAreNotOneNumberRefuseTheFile) {
  struct Case {
    std::string bytes;
    int line;
    const char* found;  // null: a blank line
  };
  // Each case gives the bytes, the line refused and the text shown. Control and zero bytes are
  // shown as \xNN, a long line is cut and ends in "...", and a null found marks a blank line. A
  // comma is accepted neither as a separator nor as a decimal mark.
  const Case kCases[] = {
      {"index,value\r\n0,0.5\r\n1,0.25\r\n", 1, "index,value"},
      {"0,0.5\n1,0.25\n", 1, "0,0.5"},
      {"0,5\n0,25\n", 1, "0,5"},
      {"Volt\n0.5\n", 1, "Volt"},
      {"0.5\n-0.75 volts\n", 2, "-0.75 volts"},
      {"0.5\n0.25 0.125\n", 2, "0.25 0.125"},
      {"0.5\n0.25;\n", 2, "0.25;"},
      {"5 apples\n", 1, "5 apples"},
      {"info\n", 1, "info"},
      {"0x10\n", 1, "0x10"},
      {"0.5\n1e\n", 2, "1e"},
      {"0.5\n0.25\nabc", 3, "abc"},
      {"0.5\n\xEF\xBB\xBF"
       "0.25\n",
       2, "\\xEF\\xBB\\xBF0.25"},  // the mark only at the start of the file
      {"\xEF\xBB\xBF\xEF\xBB\xBF"
       "0.5\n",
       1, "\\xEF\\xBB\\xBF0.5"},
      {"0.5\nab\x1B[31mc" + std::string(1, '\0') + "\n", 2, "ab\\x1B[31mc\\x00"},
      {std::string(50, 'x') + "\n", 1, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..."},
      {"0.5" + std::string(5000, ' ') + "1\n", 1, "0.5..."},
      {"0.5\n\n0.25\n", 2, nullptr},
      {"0.5\r\n \t\r\n\r\n0.25\r\n", 2, nullptr},
      {"\n0.5\n", 1, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    SCOPED_TRACE(c.found ? c.found : "(blank)");
    CProduct p;
    const auto before = p.Samples();
    Write(Path("bad.csv"), c.bytes);
    const ImportResult r = quennet::ImportCsv(p, Path("bad.csv"));
    EXPECT_EQ(r.status, ImportResult::Status::NotANumber);
    EXPECT_EQ(r.line, c.line);
    // A blank line reports an empty found and sets blankLine instead.
    EXPECT_EQ(r.found, c.found ? c.found : "");
    EXPECT_EQ(r.blankLine, c.found == nullptr);
    // Even when earlier lines were valid numbers, none of them reaches the samples.
    EXPECT_EQ(p.Samples(), before) << "the model is unchanged";
    EXPECT_EQ(p.WaveTypeCode(), quennet::kWaveSine);
  }
}

// A spreadsheet's "CSV UTF-8" starts with a byte-order mark: skipped.
TEST_F(EditorFiles, CsvByteOrderMarkIsSkipped) {
  struct Case {
    std::string bytes;
    std::vector<double> values;
  } kCases[] = {
      {"\xEF\xBB\xBF"
       "0.5\r\n-0.25\r\n",
       {0.5, -0.25}},
      {"\xEF\xBB\xBF"
       "  0.125\n",
       {0.125}},
      {"\xEF\xBB\xBF"
       "1",
       {1.0}},
  };
  for (const Case& c : kCases) {
    CProduct p;
    Write(Path("bom.csv"), c.bytes);
    const ImportResult r = quennet::ImportCsv(p, Path("bom.csv"));
    ASSERT_EQ(r.status, ImportResult::Status::Ok) << r.found;
    for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(p.Samples()[i], c.values[i]) << i;
  }
  // A file holding only the mark, with or without one line end, has no value at all. It gives
  // NoValue, not NotANumber.
  for (const char* only : {"\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n"}) {
    CProduct p;
    Write(Path("bom.csv"), only);
    EXPECT_EQ(quennet::ImportCsv(p, Path("bom.csv")).status, ImportResult::Status::NoValue);
  }
}

TEST_F(EditorFiles, CsvWithoutAnyValueIsRefused) {
  // These files are empty or hold only line ends and blanks. They give NoValue, while a blank line
  // before a value elsewhere gives NotANumber.
  for (const char* bytes : {"", "\n", "\r\n\r\n", "  \t\r\n   "}) {
    CProduct p;
    const auto before = p.Samples();
    Write(Path("empty.csv"), bytes);
    const ImportResult r = quennet::ImportCsv(p, Path("empty.csv"));
    EXPECT_EQ(r.status, ImportResult::Status::NoValue) << '"' << bytes << '"';
    EXPECT_EQ(p.Samples(), before);
    EXPECT_EQ(p.WaveTypeCode(), quennet::kWaveSine);
  }
}

// Blank lines after the last value move nothing and are ignored; a line of
// blanks past the part of it looked at is still blanks.
TEST_F(EditorFiles, CsvTrailingBlankLinesAndLongBlanksAreTaken) {
  CProduct p;
  const double s2 = p.Samples()[2];
  // The 6000 spaces are longer than the part of a line the reader looks at. The three blank lines
  // come after the last value.
  Write(Path("tail.csv"), "0.5\r\n-0.25" + std::string(6000, ' ') + "\r\n\r\n \n\t\r\n");
  ASSERT_EQ(quennet::ImportCsv(p, Path("tail.csv")).status, ImportResult::Status::Ok);
  EXPECT_EQ(p.Samples()[0], 0.5);
  EXPECT_EQ(p.Samples()[1], -0.25);
  EXPECT_EQ(p.Samples()[2], s2);
}

// The program's own CSV file comes back as it was written.
TEST_F(EditorFiles, CsvOwnFileComesBack) {
  CProduct p;
  p.SetRange(-100, 100);
  p.SetWaveType(quennet::kWaveExpRise);
  ASSERT_TRUE(p.WriteCsv(Path("own.csv")));
  CProduct q;
  ASSERT_EQ(quennet::ImportCsv(q, Path("own.csv")).status, ImportResult::Status::Ok);
  // The CSV holds eight decimals, so a value read back is within half of 1e-8 of the value
  // written.
  for (int i = 0; i < 8192; ++i) ASSERT_NEAR(q.Samples()[i], p.Samples()[i], 5e-9) << i;
  ASSERT_TRUE(q.WriteCsv(Path("again.csv")));
  // The second save must be byte for byte the same as the first.
  EXPECT_EQ(Read(Path("again.csv")), Read(Path("own.csv")));
}

// Numbers are read as the program writes them, whatever the desktop's
// locale: a point is the decimal mark, a comma is not.
TEST_F(EditorFiles, CsvIgnoresTheLocale) {
  const char* kept = std::setlocale(LC_ALL, nullptr);
  // setlocale's returned string can be overwritten by the next setlocale call, so it is copied,
  // with "C" used if the query gave null.
  const std::string before = kept ? kept : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no comma-decimal locale (de_DE.UTF-8)";
  CProduct p;
  Write(Path("point.csv"), "0.5\n-0.125\n");
  const ImportResult point = quennet::ImportCsv(p, Path("point.csv"));
  Write(Path("comma.csv"), "0,5\n");
  const ImportResult comma = quennet::ImportCsv(p, Path("comma.csv"));
  // The locale is restored before any assertion, so a failing ASSERT cannot leave the
  // comma-decimal locale set for later tests.
  std::setlocale(LC_ALL, before.c_str());
  ASSERT_EQ(point.status, ImportResult::Status::Ok);
  EXPECT_EQ(p.Samples()[0], 0.5);
  EXPECT_EQ(p.Samples()[1], -0.125);
  EXPECT_EQ(comma.status, ImportResult::Status::NotANumber);
  // Refused even though the active locale uses a comma as its decimal mark.
  EXPECT_EQ(comma.found, "0,5");
}

TEST_F(EditorFiles, CsvNonFiniteValuesAreRefused) {
  for (const char* bad : {"nan", "-inf", "Infinity", " NAN(123)", "1e999"}) {
    CProduct p;
    auto before = p.Samples();
    Write(Path("bad.csv"), std::string("0.5\n") + bad + "\n0.25\n");
    auto r = quennet::ImportCsv(p, Path("bad.csv"));
    EXPECT_EQ(r.status, ImportResult::Status::NotANumber) << bad;
    EXPECT_EQ(r.line, 2) << bad;
    EXPECT_EQ(p.Samples(), before) << bad;
  }
}

TEST_F(EditorFiles, SavesReportFailure) {
  CProduct p;
  std::string err;
  // The parent folders do not exist, so opening the file fails.
  EXPECT_FALSE(p.WriteCsv(Path("no/such/dir/w.csv")));
  EXPECT_FALSE(p.WriteArb(Path("no/such/dir/w.arb"), &err));
  EXPECT_FALSE(err.empty());
  // /dev/full opens, but every write to it fails with ENOSPC. A save must therefore check for
  // write errors, not just the open.
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(p.WriteCsv("/dev/full")) << "a failed write is not reported as success";
    EXPECT_FALSE(p.WriteArb("/dev/full", &err));
  }
}

// A save onto a full disk fails and leaves the old file as it was, with
// nothing beside it; so does one onto a target that is not a regular file,
// at once.
TEST_F(EditorFiles, AFailedSaveLeavesTheOldFile) {
  // Runs the lambda on a 120 KiB filesystem, handing it the mount folder. The lambda returns its
  // failures as text, which is empty when everything passed.
  const auto run = testsupport::OnSmallFileSystem(120 * 1024, [](const std::string& dir) -> std::string {
    std::string failures;
    for (const bool arb : {false, true}) {
      const std::string path = dir + (arb ? "/old.arb" : "/old.csv");
      // The old file is 16392 bytes for the ARB pass and 100000 bytes for the CSV pass.
      std::string old_bytes(arb ? 16392 : 100000, arb ? '\x01' : '7');
      {
        std::ofstream f(path, std::ios::binary);
        f << old_bytes;
      }
      // Fill the disk but for a little room.
      const std::string filler = dir + "/filler";
      {
        std::ofstream f(filler, std::ios::binary);
        // The filler leaves about 8192 bytes free. That is less than a 16392-byte ARB, and less
        // than an 8192-line CSV, needs.
        f << std::string(arb ? 120 * 1024 - 16392 - 8192 : 120 * 1024 - 100000 - 8192, 'f');
      }
      CProduct p;
      std::string err;
      const bool saved = arb ? p.WriteArb(path, &err) : p.WriteCsv(path, &err);
      std::string now;
      {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        // Opening with ate puts the position at the end, so tellg gives the size. A file that
        // cannot be opened reads as empty and fails the comparison.
        now.resize(in ? static_cast<std::size_t>(in.tellg()) : 0);
        in.seekg(0);
        in.read(now.data(), static_cast<std::streamsize>(now.size()));
      }
      const char* what = arb ? "ARB: " : "CSV: ";
      if (saved) failures += std::string(what) + "a save onto a full disk succeeded; ";
      // The failure text must be exactly the system's message for ENOSPC.
      if (err != std::strerror(ENOSPC)) failures += std::string(what) + "the failure says \"" + err + "\"; ";
      if (now != old_bytes) failures += std::string(what) + "the old file changed; ";
      int entries = 0;
      // Only the old file and the filler may remain. A third entry would be something the failed
      // save left behind.
      for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
      if (entries != 2) failures += std::string(what) + "a file is left beside the old one; ";
      // Both files are removed so that the ARB pass starts with the whole filesystem free.
      fs::remove(filler);
      fs::remove(path);
    }
    return failures;
  });
  // ran is false when no small filesystem could be set up.
  if (!run.ran) GTEST_SKIP() << run.skip_reason;
  EXPECT_EQ(run.failure, "");
}

TEST_F(EditorFiles, ASaveOntoAPipeADeviceOrAFolderIsRefusedAtOnce) {
  for (const char* ext : {".csv", ".arb"}) {
    // Each entry has a path and a kind. Fewer than three means the system could not make all of
    // them.
    const auto special = testsupport::MakeSpecialFiles(dir_.string(), ext);
    if (special.size() < 3) GTEST_SKIP() << "this system would not make a FIFO, a link to /dev/zero and a folder";
    for (const auto& s : special) {
      CProduct p;
      std::string err;
      const bool saved = std::string(ext) == ".csv" ? p.WriteCsv(s.path, &err) : p.WriteArb(s.path, &err);
      EXPECT_FALSE(saved) << s.kind << ext;
      // The reason must name the target as not a regular file.
      EXPECT_NE(err.find("not a regular file"), std::string::npos) << s.kind << ext << ": " << err;
    }
  }
}

}  // namespace

namespace {

// A pipe, a device or a folder under an import's name is refused at once,
// with a reason, and changes nothing.
TEST_F(EditorFiles, SpecialFilesAreRefusedAtOnce) {
  for (const char* ext : {".csv", ".arb"}) {
    const auto special = testsupport::MakeSpecialFiles(dir_.string(), ext);
    if (special.size() < 3) GTEST_SKIP() << "this system would not make a FIFO, a link to /dev/zero and a folder";
    for (const auto& s : special) {
      CProduct p;
      const auto before = p.Samples();
      const ImportResult r = std::string(ext) == ".csv" ? quennet::ImportCsv(p, s.path) : quennet::ImportArb(p, s.path);
      // Every kind, under either extension, must be refused as CannotOpen.
      EXPECT_EQ(r.status, ImportResult::Status::CannotOpen) << s.kind << ext;
      EXPECT_NE(r.detail.find("not a regular file"), std::string::npos) << s.kind << ext << ": " << r.detail;
      EXPECT_EQ(p.Samples(), before) << s.kind << ext;
      EXPECT_EQ(p.WaveTypeCode(), 0) << s.kind << ext;
    }
  }
}

// A CSV file is read only as far as 8192 lines can reach: one without line
// ends past that bound is refused as too large instead of being read to its
// end; lines far longer than the part looked at still count one by one.
TEST_F(EditorFiles, CsvReadIsBounded) {
  {
    const std::string path = Path("oneline.csv");
    {
      std::ofstream f(path, std::ios::binary);
      const std::string block(1 << 20, '1');
      // 40 blocks of 1 MiB, 40 MiB in all, with no line end anywhere.
      for (int i = 0; i < 40; ++i) f << block;  // 40 MB, no line end
    }
    CProduct p;
    const auto before = p.Samples();
    const ImportResult r = quennet::ImportCsv(p, path);
    EXPECT_EQ(r.status, ImportResult::Status::CannotOpen);
    EXPECT_NE(r.detail.find("too large"), std::string::npos) << r.detail;
    EXPECT_EQ(p.Samples(), before);
  }
  {
    // 8192 lines of 4 KB each and more after them: the lines are all taken.
    const std::string path = Path("wide.csv");
    {
      std::ofstream f(path, std::ios::binary);
      // Each line is 4005 bytes. 9000 of them make about 36 MB, and all the first 8192 must still
      // be taken.
      const std::string line = "0.5" + std::string(4000, ' ') + "\r\n";
      for (int i = 0; i < 9000; ++i) f << line;
    }
    CProduct p;
    ASSERT_EQ(quennet::ImportCsv(p, path).status, ImportResult::Status::Ok);
    EXPECT_EQ(p.Samples()[0], 0.5);
    EXPECT_EQ(p.Samples()[8191], 0.5);
  }
}

}  // namespace
