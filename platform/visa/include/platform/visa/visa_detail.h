// Pure parts of the instrument I/O library, exposed for tests and fuzzing:
// the resource-expression matcher of viFindRsrc and the resource-string
// parser of viOpen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisolt::visa {

// Longest expression and resource string accepted (longer ones are refused).
inline constexpr size_t kMaxExpressionLength = 1024;
inline constexpr size_t kMaxResourceLength = 1024;

// Matches a whole resource string against a VISA regular expression,
// ignoring case. Supported: literal characters, '?' (any one character),
// '[...]' sets with ranges and a leading '^' for negation, '*' (zero or more of
// the preceding element), '+' (one or more of it), and '\' to quote the next
// character. Returns false for a malformed pattern. Time O(pattern x text).
bool MatchesPattern(std::string_view pattern, std::string_view text);

// True when the pattern is well formed.
bool IsValidPattern(std::string_view pattern);

// One attribute comparison of the "{...}" part of an expression.
struct AttributeFilter {
  uint32_t attribute = 0;
  bool equal = true;  // "==" (true) or "!=" (false)
  uint64_t value = 0;
};

struct FindExpression {
  std::string pattern;
  std::vector<AttributeFilter> filters;  // all must hold ("&&")
};

// Splits "pattern{ATTR == value && ...}" into its parts. Known attribute
// names: VI_ATTR_ASRL_BAUD, VI_ATTR_INTF_TYPE. Values are decimal or 0x-hex.
std::optional<FindExpression> ParseFindExpression(std::string_view expression);

enum class ResourceKind { Tcpip, Serial, Usb };

struct ResourceName {
  ResourceKind kind = ResourceKind::Tcpip;
  unsigned board = 0;
  // TCPIP
  std::string host;
  uint16_t port = 0;
  // ASRL
  std::string devicePath;
  // USB
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  std::string serial;
  int interfaceNumber = -1;  // -1: the first USBTMC interface
};

// Parses a resource string (case-insensitive keywords). Returns nothing for
// a malformed or unsupported one.
std::optional<ResourceName> ParseResourceName(std::string_view name);

// Canonical USB resource string "USB0::0x1209::0x0001::SN::INSTR".
std::string UsbResourceString(unsigned board, uint16_t vid, uint16_t pid, const std::string& serial,
                              int interfaceNumber);

// The serial field of a USB device's resource string: its serial number, or,
// for a device without one, its bus and port path ("1-2.4", as the kernel
// names it), so that it is listed and opened all the same. Empty when there
// is neither.
std::string UsbSerialField(const std::string& serialNumber, unsigned bus, const std::vector<uint8_t>& ports);

// The textual forms of a resource that an expression may be written against:
// the resource itself and, for USB, the same with decimal identifiers.
std::vector<std::string> MatchForms(const std::string& resource);

}  // namespace brisolt::visa
