/*
 * Fills a command format for the settings push. NextDirective walks the literal text and the
 * directives in order, each Int, Text or Real call uses up one directive, and Done writes the rest
 * of the format. A value that does not match its directive marks the line unfit but still uses up
 * that directive, so later values keep meeting later directives.
 */
#include "command_text.h"

#include "common/format/numtext.h"
#include "platform/trace/trace.h"
#include "scope/instrument/protocol.h"

namespace brisolt::link {

char CommandText::NextDirective(std::string* precision) {
  while (*next_ && *next_ != '%') out_.push_back(*next_++);
  // The literal text is copied first. At the end of the format this returns 0, which Done takes as
  // nothing left and the fillers take as a mismatch. Example: "CHAN%ld:" gives an empty precision,
  // the l is skipped and 'd' is returned.
  if (!*next_) return 0;
  const char* const start = next_ + 1;
  const char* const end = PrecisionEnd(start);
  precision->assign(start, end);
  next_ = ConversionAt(end);
  const char conversion = *next_;
  // When '%' is the last character, the conversion is 0 and next_ stays on the terminator, so
  // later calls do not read past the format.
  if (conversion) ++next_;
  return conversion;
}

CommandText& CommandText::Int(std::int64_t value) {
  std::string precision;
  if (NextDirective(&precision) == 'd')
    out_ += numtext::Printf("%lld", static_cast<long long>(value));
  else
    fits_ = false;
  return *this;
}

CommandText& CommandText::Text(std::string_view text) {
  std::string precision;
  if (NextDirective(&precision) == 's')
    out_ += text;
  else
    fits_ = false;
  return *this;
}

CommandText& CommandText::Real(double value) {
  std::string precision;
  const char conversion = NextDirective(&precision);
  // 'f' ignores its precision. For 'e' only .3 and .12 are kept; any other precision prints as
  // plain %e.
  if (conversion == 'f')
    out_ += numtext::Printf("%f", value);
  else if (conversion != 'e')
    fits_ = false;
  else if (precision == ".3")
    out_ += numtext::Printf("%.3e", value);
  else if (precision == ".12")
    out_ += numtext::Printf("%.12e", value);
  else
    out_ += numtext::Printf("%e", value);
  return *this;
}

std::optional<std::string> CommandText::Done() {
  std::string precision;
  // This call also copies the format's trailing text. Finding another directive here means a value
  // was not supplied.
  if (NextDirective(&precision) != 0) fits_ = false;
  if (!fits_) {
    SkipRecord(record_, "arguments do not fit the command");
    return std::nullopt;
  }
  return out_;
}

void SkipRecord(const plat::Message& record, const char* why) {
  plat::DebugTrace(numtext::Printf("Command %u skipped: %s", record.id, why));
}

std::optional<std::string> WordAt(const char* const* list, int count, const plat::Message& record, std::int64_t index) {
  if (index < 0 || index >= count) {
    SkipRecord(record, "code outside its word table");
    return std::nullopt;
  }
  return std::string(list[index]);
}

int GeneratorChannelOf(const plat::Message& record, int current) {
  // Every bit above the low 16 must equal the tag: 0x10002 gives channel 2, while 2 or 0x20001
  // keep `current`.
  if ((record.lParam & ~int64_t{0xFFFF}) == kGeneratorChannelTag) return static_cast<int>(record.lParam & 0xFFFF);
  return current;
}

}  // namespace brisolt::link
