/*
 * Checks the byte-level archive format by writing values with ArchiveWriter, comparing the exact
 * bytes, and reading them back with ArchiveReader. Scalars are little-endian. Counts and string
 * lengths grow through escape values. Strings are written as UTF-16 behind a marker, while
 * unmarked strings read as Latin-1. The first object of a class writes a full class record, and
 * later objects of that class write a short reference. Malformed input makes the reader return
 * false, set an error text and keep failing on every later read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/archive/archive.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ArchiveWriter, LittleEndianScalars) {
  plat::ArchiveWriter w;
  w.Word(0x1234);
  w.Int32(-2);
  w.Double(1.0);
  EXPECT_EQ(w.Data(), (Bytes{0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

// A count below 0xFFFF fits in one WORD. 0xFFFF is the escape that announces a DWORD, so 0xFFFF
// itself costs six bytes: FF FF, then FF FF 00 00.
TEST(ArchiveWriter, CountEncoding) {
  struct Case {
    std::uint64_t n;
    Bytes bytes;
  } cases[] = {
      {0, {0, 0}},
      {8, {8, 0}},
      {0xFFFE, {0xFE, 0xFF}},
      {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
      {0x12345678, {0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12}},
  };
  for (const auto& c : cases) {
    plat::ArchiveWriter w;
    w.Count(c.n);
    EXPECT_EQ(w.Data(), c.bytes) << c.n;
    plat::ArchiveReader r(w.Data());
    std::uint64_t back = 0;
    // UINT64_MAX as the bound means no case here is refused for size.
    ASSERT_TRUE(r.Count(&back, UINT64_MAX));
    EXPECT_EQ(back, c.n);
    EXPECT_TRUE(r.AtEnd());
  }
}

// Unicode strings start with FF FE FF, then a length byte that counts characters, then UTF-16LE
// units: "CH1" gives length 3 and six data bytes.
TEST(ArchiveWriter, UnicodeStringEncoding) {
  plat::ArchiveWriter w;
  w.String("CH1");
  EXPECT_EQ(w.Data(), (Bytes{0xFF, 0xFE, 0xFF, 3, 'C', 0, 'H', 0, '1', 0}));

  plat::ArchiveWriter e;
  e.String("");
  EXPECT_EQ(e.Data(), (Bytes{0xFF, 0xFE, 0xFF, 0}));

  // 300 characters need the WORD length form.
  plat::ArchiveWriter l;
  l.String(std::string(300, 'x'));
  ASSERT_GE(l.Data().size(), 6u);
  // A length byte of 0xFF is the escape to a WORD length: 0x012C is 300, and 300 two-byte units
  // give the 600 data bytes.
  EXPECT_EQ(Bytes(l.Data().begin(), l.Data().begin() + 6), (Bytes{0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01}));
  EXPECT_EQ(l.Data().size(), 6u + 600u);
}

TEST(ArchiveReader, StringsRoundTripIncludingNonAscii) {
  // The inputs cover non-ASCII text, a character outside the BMP (a surrogate pair in UTF-16), and
  // both sides of each length escape. 254 fits the byte form, 255 needs the WORD form, and 70000
  // is above 0xFFFE, so it needs the DWORD form. The 100000 bound leaves all of them readable.
  for (std::string s : {std::string("500mV"), std::string("µs Ω €"), std::string("\xF0\x9F\x98\x80"),
                        std::string(254, 'a'), std::string(255, 'b'), std::string(70000, 'c')}) {
    plat::ArchiveWriter w;
    w.String(s);
    plat::ArchiveReader r(w.Data());
    std::string back;
    ASSERT_TRUE(r.String(&back, 100000)) << r.Error();
    EXPECT_EQ(back, s);
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST(ArchiveWriter, BrokenUtf8NeverSwallowsTheNextCharacter) {
  // A lead byte without its continuation becomes U+FFFD and the 'A' after it
  // stays; each byte of a sequence cut off at the end becomes U+FFFD.
  plat::ArchiveWriter w;
  // The literal is split because a hex escape takes every hex digit that follows it, so "\xC3A"
  // would be one escape.
  w.String(
      "\xC3"
      "A\xE2\x82");
  plat::ArchiveReader r(w.Data());
  std::string back;
  ASSERT_TRUE(r.String(&back, 100));
  // EF BF BD is the UTF-8 form of U+FFFD.
  EXPECT_EQ(back,
            "\xEF\xBF\xBD"
            "A\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(ArchiveReader, AnsiStringsReadAsLatin1) {
  // Without the FF FE FF marker, the first byte is the length and the following bytes are
  // single-byte characters. 0xB5 comes back as U+00B5, which is C2 B5 in UTF-8.
  Bytes b{3, 'a', 0xB5, 'V'};  // "aµV" in the ANSI code page
  plat::ArchiveReader r(b);
  std::string s;
  ASSERT_TRUE(r.String(&s));
  EXPECT_EQ(s, "a\xC2\xB5V");
}

// The first object writes FF FF, the schema WORD, the name length WORD and the name bytes. The two
// later objects of the same class each write only the two-byte class reference. The reader reports
// all three as NewObject with the class name resolved.
TEST(ArchiveWriter, ClassRecordOnFirstObjectThenReferences) {
  plat::ArchiveWriter w;
  w.BeginObject("CChannelKLX300", 0);
  w.Int32(7);
  w.BeginObject("CChannelKLX300", 0);
  w.BeginObject("CChannelKLX300", 0);
  Bytes expected{0xFF, 0xFF, 0, 0, 14, 0};
  for (char c : std::string("CChannelKLX300")) expected.push_back(static_cast<std::uint8_t>(c));
  for (std::uint8_t b : {7, 0, 0, 0}) expected.push_back(b);
  // The class took map index 1, the first object 2: references carry 0x8001.
  for (std::uint8_t b : {0x01, 0x80, 0x01, 0x80}) expected.push_back(b);
  EXPECT_EQ(w.Data(), expected);

  plat::ArchiveReader r(w.Data());
  plat::ArchiveReader::ObjectTag t;
  ASSERT_TRUE(r.ObjectHeader(&t));
  EXPECT_EQ(t.kind, plat::ArchiveReader::ObjectTag::Kind::NewObject);
  EXPECT_EQ(t.className, "CChannelKLX300");
  std::int32_t v;
  ASSERT_TRUE(r.Int32(&v));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(r.ObjectHeader(&t)) << r.Error();
    EXPECT_EQ(t.kind, plat::ArchiveReader::ObjectTag::Kind::NewObject);
    EXPECT_EQ(t.className, "CChannelKLX300");
  }
  EXPECT_TRUE(r.AtEnd());
}

TEST(ArchiveReader, BackReferencesAndNull) {
  // Class record (index 1), object (index 2), then a back-reference to object 2.
  plat::ArchiveWriter w;
  // The class takes index 1 and the object index 2. The two appended bytes form the WORD 2, which
  // has no 0x8000 bit, so it reads as a back-reference to that object.
  w.BeginObject("CX", 1);
  w.NullObject();
  Bytes b = w.Data();
  b.push_back(2);
  b.push_back(0);
  plat::ArchiveReader r(b);
  plat::ArchiveReader::ObjectTag t;
  ASSERT_TRUE(r.ObjectHeader(&t));
  EXPECT_EQ(t.schema, 1);
  ASSERT_TRUE(r.ObjectHeader(&t));
  EXPECT_EQ(t.kind, plat::ArchiveReader::ObjectTag::Kind::Null);
  ASSERT_TRUE(r.ObjectHeader(&t));
  EXPECT_EQ(t.kind, plat::ArchiveReader::ObjectTag::Kind::BackReference);
  EXPECT_EQ(t.objectIndex, 2u);
}

// Every case must fail on the first header, leave Ok() false and give a non-empty error. 0x8005
// names class index 5 and 0x0005 names object 5, and neither index has been assigned. FF 7F is
// 0x7FFF, which announces a longer tag that the single following byte cannot supply.
TEST(ArchiveReader, HostileBytesFailCleanly) {
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"half a word", {0xFF}},
      {"class record cut short", {0xFF, 0xFF, 0, 0, 14, 0, 'C'}},
      {"class name length zero", {0xFF, 0xFF, 0, 0, 0, 0}},
      {"class name too long", {0xFF, 0xFF, 0, 0, 200, 0}},
      {"class name with control bytes", {0xFF, 0xFF, 0, 0, 2, 0, 1, 2}},
      {"reference to an unknown class", {0x05, 0x80}},
      {"reference to an unknown object", {0x05, 0x00}},
      {"big tag cut short", {0xFF, 0x7F, 1}},
  };
  for (const auto& c : cases) {
    plat::ArchiveReader r(c.bytes);
    plat::ArchiveReader::ObjectTag t;
    EXPECT_FALSE(r.ObjectHeader(&t)) << c.what;
    EXPECT_FALSE(r.Ok()) << c.what;
    EXPECT_FALSE(r.Error().empty()) << c.what;
  }
}

TEST(ArchiveReader, BoundsCountsAndStrings) {
  {
    // FF FF escapes to a DWORD, and FF FF FF 7F is 0x7FFFFFFF, far above the bound of 16.
    Bytes b{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    plat::ArchiveReader r(b);
    std::uint64_t n;
    EXPECT_FALSE(r.Count(&n, 16));
  }
  {
    // After the marker, the length byte FF escapes to the WORD FFFF, which escapes to the DWORD
    // 0x7FFFFFFF. That length is refused against the bound of 1000 before any text is read.
    Bytes b{0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};  // a 2 G-character text
    plat::ArchiveReader r(b);
    std::string s;
    EXPECT_FALSE(r.String(&s, 1000));
  }
  {
    Bytes b{0xFF, 0xFE, 0xFF, 10, 'a', 0};  // ten characters announced, one present
    plat::ArchiveReader r(b);
    std::string s;
    EXPECT_FALSE(r.String(&s));
  }
  {
    Bytes b{0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF};  // the Unicode tag twice
    plat::ArchiveReader r(b);
    std::string s;
    EXPECT_FALSE(r.String(&s));
  }
}

TEST(ArchiveReader, FailureSticksAndLaterReadsFail) {
  // One byte cannot supply the four an Int32 needs.
  Bytes b{1};
  plat::ArchiveReader r(b);
  std::int32_t v;
  EXPECT_FALSE(r.Int32(&v));
  std::uint8_t x;
  EXPECT_FALSE(r.Byte(&x)) << "after a failure every read fails";
}

TEST(ArchiveReader, DoublesKeepEveryBit) {
  // -0.0 compares equal to 0.0, so the sign bit is checked on its own to prove every bit survived.
  for (double d : {0.5, -0.0, 1e-300, std::numeric_limits<double>::infinity()}) {
    plat::ArchiveWriter w;
    w.Double(d);
    plat::ArchiveReader r(w.Data());
    double back;
    ASSERT_TRUE(r.Double(&back));
    EXPECT_EQ(std::signbit(back), std::signbit(d));
    EXPECT_EQ(back, d);
  }
}

}  // namespace
