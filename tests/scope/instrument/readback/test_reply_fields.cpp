/*
 * Tests the reply-field helpers that the setup readback is built on. ReplyFieldReader walks a
 * semicolon-separated reply field by field. FieldNumber, FieldInt32, FieldInt64 and FieldTime turn
 * field text into numbers. WordCode, SourceNameToIndex and ReplyText cover word lookup, source
 * names and reading a raw reply buffer. Every case is a literal reply with its exact expected
 * result, so empty, malformed and out-of-range text all have pinned outcomes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "scope/instrument/reply_fields.h"

namespace {

using namespace brisolt::link;

// A field is only returned when a ';' follows it. "tail" has none, so Next fails and Rest still
// holds it. Taken counts 3 because the empty field between ";;" counts too.
TEST(ReplyFieldReader, TakesFieldsUntilNoSemicolonRemains) {
  ReplyFieldReader r("ON; DC ;;tail");
  std::string_view f;
  ASSERT_TRUE(r.Next(&f));
  EXPECT_EQ(f, "ON");
  ASSERT_TRUE(r.Next(&f));
  EXPECT_EQ(f, " DC ");  // fields are not trimmed
  ASSERT_TRUE(r.Next(&f));
  EXPECT_EQ(f, "");
  EXPECT_FALSE(r.Next(&f));
  EXPECT_EQ(r.Rest(), "tail");
  EXPECT_EQ(r.Taken(), 3);
  EXPECT_FALSE(ReplyFieldReader("").Skip());
}

// After two Skips the rest is "   OFF;". SkipToNextBlock passes the blanks and stops at "OFF;".
// Once "OFF;" is taken no blank block remains, so it fails.
TEST(ReplyFieldReader, GeneratorBlocksAreSeparatedByBlanks) {
  ReplyFieldReader r("ON;x;   OFF;");
  ASSERT_TRUE(r.Skip());
  ASSERT_TRUE(r.Skip());
  ASSERT_TRUE(r.SkipToNextBlock());
  EXPECT_EQ(r.Rest(), "OFF;");
  ASSERT_TRUE(r.Skip());
  EXPECT_FALSE(r.SkipToNextBlock());
}

TEST(ReplyConversions, NumbersIntegersAndTimes) {
  struct Case {
    const char* text;
    double number;
    int32_t i32;
    int64_t i64;
    int64_t ns;
  };
  // FieldTime scales seconds by its second argument: "5.0e-01" x 1e9 gives 500000000. Text that is
  // not a finite number ("x1", "inf", "1e999") gives 0 as a number and as a time. The integer
  // reads still take the leading "1" of "1e999". 99999999999 x 1e9 is beyond int64, so the time
  // saturates.
  const Case cases[] = {
      {"5.0e-01", 0.5, 5, 5, 500000000},
      {"  -12abc", -12.0, -12, -12, -12000000000},
      {"3.0e-08", 3e-8, 3, 3, 30},  // exact decimal arrives exactly
      {"", 0.0, 0, 0, 0},
      {"x1", 0.0, 0, 0, 0},
      {"inf", 0.0, 0, 0, 0},
      {"1e999", 0.0, 1, 1, 0},
      {"+7", 7.0, 7, 7, 7000000000},
      {"99999999999", 99999999999.0, std::numeric_limits<int32_t>::max(), 99999999999,
       std::numeric_limits<int64_t>::max()},
      {"-99999999999999999999", -1e20, std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::min(),
       std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(FieldNumber(c.text), c.number);
    EXPECT_EQ(FieldInt32(c.text), c.i32);
    EXPECT_EQ(FieldInt64(c.text), c.i64);
    EXPECT_EQ(FieldTime(c.text, 1e9), c.ns);
  }
}

// Reply integers follow strtoll: any blanks, one sign, the digits; the
// extremes saturate, INT64_MIN included.
TEST(ReplyConversions, IntegersAtTheExtremes) {
  struct Case {
    const char* text;
    int32_t i32;
    int64_t i64;
  };
  // Every whitespace kind before the sign is skipped. A blank after the sign, or a second sign,
  // reads as 0. Values beyond either type's range clamp to that type's limit.
  const Case cases[] = {
      {"\t\v\f\r\n 42;", 42, 42},
      {"- 5", 0, 0},
      {"+-5", 0, 0},
      {"2147483647", INT32_MAX, 2147483647},
      {"-2147483648", INT32_MIN, -2147483648LL},
      {"-2147483649", INT32_MIN, -2147483649LL},
      {"9223372036854775807", INT32_MAX, INT64_MAX},
      {"9223372036854775808", INT32_MAX, INT64_MAX},
      {"-9223372036854775808", INT32_MIN, INT64_MIN},
      {"-9223372036854775809", INT32_MIN, INT64_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FieldInt32(c.text), c.i32) << c.text;
    EXPECT_EQ(FieldInt64(c.text), c.i64) << c.text;
  }
}

TEST(ReplyConversions, WordsAndSources) {
  // Words match case-sensitively and untrimmed, so "ac" and " PULSe" fall back to the default
  // given last.
  EXPECT_EQ(WordCode("AC", {{"DC", 0}, {"AC", 1}}, 2), 1);
  EXPECT_EQ(WordCode("ac", {{"DC", 0}, {"AC", 1}}, 2), 2);
  EXPECT_EQ(WordCode(" PULSe", {{"PULSe", 1}}, 0), 0);
  // Source names are trimmed of surrounding whitespace but stay case-sensitive. "EXT" is 4, and an
  // unknown, fifth or empty name is -1.
  const std::pair<const char*, int> sources[] = {{"CHANnel1", 0}, {" CHANnel3 ", 2}, {"\tCHANnel4\r\n", 3},
                                                 {"EXT", 4},      {"channel3", -1},  {"CHANnel5", -1},
                                                 {"", -1}};
  for (auto [text, index] : sources) EXPECT_EQ(SourceNameToIndex(text), index) << text;
}

TEST(ReplyConversions, ReplyTextStopsAtZeroAndCapacity) {
  // ReplyText stops at the first zero byte or at the smaller of its two counts. It gives "" for a
  // count of zero or less, and for a null buffer.
  const char buffer[] = {'a', 'b', 0, 'c', 'd'};
  EXPECT_EQ(ReplyText(buffer, 5, 5), "ab");
  EXPECT_EQ(ReplyText("abcd", 4, 3), "abc");
  EXPECT_EQ(ReplyText("abcd", 0, 4), "");
  EXPECT_EQ(ReplyText("abcd", -5, 4), "");
  EXPECT_EQ(ReplyText(nullptr, 4, 4), "");
}

}  // namespace
