// Text decoding of profile files.
#include "platform/profile/profile.h"
#include "platform/text/text.h"

namespace plat {
namespace {

// Bytes are paired into 16-bit units and an odd trailing byte is dropped. Surrogates are passed
// through unchecked.
std::u16string DecodeUtf16(std::string_view bytes, bool big_endian) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    // For example, the bytes 41 00 give 0x0041 as little-endian and 0x4100 as big-endian.
    out.push_back(static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a));
  }
  return out;
}

}  // namespace

std::u16string DecodeText(std::string_view bytes, TextEncoding* detected) {
  auto set = [&](TextEncoding e) {
    if (detected) *detected = e;
  };
  // Byte order marks are tested first and left out of the result, in the order UTF-16 LE, UTF-16
  // BE, UTF-8.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    set(TextEncoding::Utf16Le);
    return DecodeUtf16(bytes.substr(2), false);
  }
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
      static_cast<unsigned char>(bytes[1]) == 0xFF) {
    set(TextEncoding::Utf16Be);
    return DecodeUtf16(bytes.substr(2), true);
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    set(TextEncoding::Utf8Bom);
    return Utf8ToUtf16(bytes.substr(3));
  }
  // Without a mark, text is read as UTF-8 only if all of it is valid; a single broken sequence
  // sends the whole text to Latin-1.
  if (IsValidUtf8(bytes)) {
    set(TextEncoding::Utf8);
    return Utf8ToUtf16(bytes);
  }
  set(TextEncoding::Latin1);
  std::u16string out;
  out.reserve(bytes.size());
  // Each byte becomes the code point of the same value; the unsigned cast keeps bytes above 0x7F
  // from turning negative.
  for (char c : bytes) out.push_back(static_cast<unsigned char>(c));
  return out;
}

}  // namespace plat
