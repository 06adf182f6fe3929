/*
 * Splits an instrument reply into ';'-terminated fields and blank-separated blocks, and turns
 * fields into word codes, numbers, clamped integers and scaled times. ReplyFieldReader eats its
 * remaining text from the front and counts each field it takes. The converters return 0, or the
 * caller's fallback code, for text they cannot read, so they never fail.
 */
#include "scope/instrument/reply_fields.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/format/numtext.h"

namespace brisolt::link {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// strtoll-like: white space, sign, digits; saturates; 0 without digits.
int64_t ParseWidePrefix(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return numtext::ParseInt64Prefix(text.substr(i)).value;
}

}  // namespace

bool ReplyFieldReader::Next(std::string_view* field) {
  const size_t end = rest_.find(';');
  // A last field with no closing ';' is never returned, so "1;2" gives "1" and then false.
  if (rest_.empty() || end == std::string_view::npos) return false;
  if (field) *field = rest_.substr(0, end);
  rest_.remove_prefix(end + 1);
  ++taken_;
  return true;
}

bool ReplyFieldReader::Skip() { return Next(nullptr); }

// The blank search starts at the current position, so skipping does not count as a taken field.
// All blanks are then dropped, leaving the next block's first character in front.
bool ReplyFieldReader::SkipToNextBlock() {
  const size_t blank = rest_.find(' ');
  if (blank == std::string_view::npos) return false;
  rest_.remove_prefix(blank);
  while (!rest_.empty() && rest_.front() == ' ') rest_.remove_prefix(1);
  return true;
}

// Words are compared exactly and in list order, so the first exact match wins.
int WordCode(std::string_view field, std::initializer_list<ReplyWord> words, int other) {
  int code = other;
  FindWordCode(field, words, &code);
  return code;
}

bool FindWordCode(std::string_view field, std::initializer_list<ReplyWord> words, int* code) {
  for (const ReplyWord& w : words) {
    if (field == w.word) {
      *code = w.code;
      return true;
    }
  }
  return false;
}

double FieldNumber(std::string_view field) {
  double value = 0.0;
  // A field with no number, or one that reads as infinity or NaN, gives 0.
  if (numtext::ParseDoublePrefix(field, &value) == 0 || !std::isfinite(value)) return 0.0;
  return value;
}

int32_t FieldInt32(std::string_view field) {
  const int64_t v = ParseWidePrefix(field);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int64_t FieldInt64(std::string_view field) { return ParseWidePrefix(field); }

int64_t FieldTime(std::string_view field, double factor) {
  // For example, "1.5e-3" with a factor of 1e9 gives 1500000.
  return numtext::RoundToNearestInt64(FieldNumber(field) * factor);
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

int SourceNameToIndex(std::string_view name) {
  // Only the exact spellings match after trimming, so "CHAN1" gives -1.
  return WordCode(TrimSpace(name), {{"CHANnel1", 0}, {"CHANnel2", 1}, {"CHANnel3", 2}, {"CHANnel4", 3}, {"EXT", 4}},
                  -1);
}

std::string_view ReplyText(const char* buffer, int length, int capacity) {
  if (buffer == nullptr || length <= 0 || capacity <= 0) return {};
  // For example, with length 10, capacity 6 and a NUL at offset 3, the text is 3 characters long.
  const size_t n = static_cast<size_t>(length < capacity ? length : capacity);
  const void* zero = std::memchr(buffer, 0, n);
  return std::string_view(buffer, zero ? static_cast<size_t>(static_cast<const char*>(zero) - buffer) : n);
}

}  // namespace brisolt::link
