// The pieces every command writer of the settings push shares: the filler
// of a command format, the words of a code, the generator channel of a
// record and the trace line of a record that writes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/thread/message.h"

namespace brisolt::link {

// Fills the directives of a command format (%d %ld %I64d %s %e %.3e %.12e
// %f), in order, each with a value of its type, every number in the C
// locale. Done() gives nullopt (with a trace line naming the record) when a
// value did not fit its directive or directives are left.
class CommandText {
 public:
  CommandText(const char* format, const plat::Message& record) : next_(format), record_(record) {}
  CommandText& Int(std::int64_t value);
  CommandText& Text(std::string_view text);
  CommandText& Real(double value);
  std::optional<std::string> Done();

 private:
  // Copies the text before the next directive and returns its conversion
  // (0 when there is none), its precision in *precision.
  char NextDirective(std::string* precision);

  const char* next_;
  const plat::Message& record_;
  std::string out_;
  bool fits_ = true;
};

// Past a directive's precision (digits, '.', the I of I64) to its
// conversion letter, skipping one length 'l': where p follows the '%'.
constexpr const char* PrecisionEnd(const char* p) {
  while ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'I') ++p;
  return p;
}
constexpr const char* ConversionAt(const char* precisionEnd) {
  return *precisionEnd == 'l' ? precisionEnd + 1 : precisionEnd;
}

// The directives of a format as a writer fills them: d, s or e (a number),
// one letter each; what CommandText takes.
constexpr bool FormatFills(const char* format, const char* fills) {
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    p = ConversionAt(PrecisionEnd(p + 1));
    const char want = *p == 'f' ? 'e' : *p;
    if (want != 'd' && want != 's' && want != 'e') return false;
    if (*fills != want) return false;
    ++fills;
  }
  return *fills == '\0';
}

// "Command <id> skipped: <why>" to the trace.
void SkipRecord(const plat::Message& record, const char* why);
// The word at `index` of a word list, or nullopt (with a trace line) outside it.
std::optional<std::string> WordAt(const char* const* list, int count, const plat::Message& record, std::int64_t index);
// The record's heap value of type T, or null (with a trace line) without one.
template <class T>
const T* HeapValue(const plat::Message& record) {
  const T* value = record.PayloadAs<T>();
  if (value == nullptr) SkipRecord(record, "no value");
  return value;
}
// The generator channel a record carries in lParam, or `current` without the tag.
int GeneratorChannelOf(const plat::Message& record, int current);

}  // namespace brisolt::link
