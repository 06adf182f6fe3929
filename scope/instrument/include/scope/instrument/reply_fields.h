// The field reader and the conversions that every setup reply of the
// instrument goes through ("SETUp:ALL?", "DDS:SETUp:ALL?", "SETUp:NORMal?").
//
// A reply is a run of fields, each ending with ";". Fields are not trimmed
// (callers trim the few that need it). Numbers are read without regard to
// the process locale: a German desktop still reads "5.0e-01" as 0.5.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace brisolt::link {

// Reads ";"-terminated fields from the front of a reply.
class ReplyFieldReader {
 public:
  explicit ReplyFieldReader(std::string_view text) : rest_(text) {}

  // The next field (without its ";"), which is consumed with the ";".
  // False, and nothing consumed, when no ";" remains: the reply ended early.
  bool Next(std::string_view* field);
  // Consumes a field whose value is not used; false as for Next.
  bool Skip();
  // Generator blocks are separated by one or more blanks: drops everything
  // up to the next blank, then every blank. False (nothing dropped) when no
  // blank remains.
  bool SkipToNextBlock();

  std::string_view Rest() const { return rest_; }
  // Number of fields taken so far.
  int Taken() const { return taken_; }

 private:
  std::string_view rest_;
  int taken_ = 0;
};

// One word of a reply's word table and the code it stands for.
struct ReplyWord {
  std::string_view word;
  int code;
};

// Exact, case-sensitive comparison; the first match gives its code, a field
// that matches none gives `other`.
int WordCode(std::string_view field, std::initializer_list<ReplyWord> words, int other);

// Whether the text matches one of the words; *code receives its code.
bool FindWordCode(std::string_view field, std::initializer_list<ReplyWord> words, int* code);

// A decimal number read like strtod in the "C" locale: leading white space
// skipped, the longest valid prefix taken, 0 when there is none (or when it
// is not finite).
double FieldNumber(std::string_view field);

// Signed decimal integers read like strtol/strtoll: leading white space and
// a sign, then the digits; 0 when there are none. Values beyond the type
// saturate.
int32_t FieldInt32(std::string_view field);
int64_t FieldInt64(std::string_view field);

// Decimal seconds times `factor` (1e9 for ns, 1e12 for ps), rounded to the
// nearest integer so that an exact decimal arrives exactly ("3.0e-08" is 30
// ns, never 29); saturating.
int64_t FieldTime(std::string_view field, double factor);

// Removes blanks, tabs and line breaks at both ends.
std::string_view TrimSpace(std::string_view text);

// "CHANnel1" to "CHANnel4" give 0 to 3, "EXT" gives 4, anything else -1;
// surrounding white space is ignored, case is not.
int SourceNameToIndex(std::string_view name);

// The reply text of a read: the bytes up to the first zero, at most
// `capacity` of them, whatever length the read reported.
std::string_view ReplyText(const char* buffer, int length, int capacity);

}  // namespace brisolt::link
