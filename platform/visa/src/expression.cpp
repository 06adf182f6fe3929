// viFindRsrc expression matching and resource-string parsing.
#include <algorithm>
#include <bitset>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "platform/visa/visa.h"
#include "platform/visa/visa_detail.h"

namespace brisolt::visa {
namespace {

// One compiled pattern position: the bytes it accepts, and whether it may repeat.
struct Element {
  std::bitset<256> set;  // characters this element accepts
  bool repeat = false;   // '*': zero or more
};

unsigned char Lower(unsigned char c) { return static_cast<unsigned char>(std::tolower(c)); }
unsigned char Upper(unsigned char c) { return static_cast<unsigned char>(std::toupper(c)); }

// Sets c in both cases so that matching ignores case. For a non-letter, all three calls set the
// same bit.
void AddCaseless(std::bitset<256>& set, unsigned char c) {
  set.set(c);
  set.set(Lower(c));
  set.set(Upper(c));
}

// Compiles the pattern into elements; '+' becomes the element followed by a
// repeated copy of it.
bool Compile(std::string_view p, std::vector<Element>& out) {
  // An over-long pattern is refused before any compilation work.
  if (p.size() > kMaxExpressionLength) return false;
  out.clear();
  size_t i = 0;
  while (i < p.size()) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '*' || c == '+') {
      // A quantifier needs a preceding element that does not already repeat, so "*a", "a**" and
      // "a*+" are malformed.
      if (out.empty() || out.back().repeat) return false;
      if (c == '*') {
        out.back().repeat = true;
      } else {
        // "a+" compiles to a required 'a' followed by a repeating 'a'.
        Element copy = out.back();
        copy.repeat = true;
        out.push_back(copy);
      }
      ++i;
      continue;
    }
    Element e;
    if (c == '?') {
      // '?' accepts every byte value.
      e.set.set();
      ++i;
    } else if (c == '\\') {
      // A trailing backslash has nothing to quote, so the pattern is malformed.
      if (i + 1 >= p.size()) return false;
      AddCaseless(e.set, static_cast<unsigned char>(p[i + 1]));
      i += 2;
    } else if (c == '[') {
      size_t j = i + 1;
      bool negate = false;
      if (j < p.size() && p[j] == '^') {
        negate = true;
        ++j;
      }
      size_t first = j;
      std::bitset<256> set;
      // A ']' right after '[' or '[^' is taken as a member, so "[]a]" accepts ']' and 'a'.
      while (j < p.size() && (p[j] != ']' || j == first)) {
        unsigned char lo = static_cast<unsigned char>(p[j]);
        // A range needs a '-' followed by something other than ']'. In "[a-]", the '-' is a plain
        // member.
        if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
          unsigned char hi = static_cast<unsigned char>(p[j + 2]);
          // A reversed range such as "[z-a]" is malformed.
          if (hi < lo) return false;
          for (unsigned v = lo; v <= hi; ++v) AddCaseless(set, static_cast<unsigned char>(v));
          j += 3;
        } else {
          AddCaseless(set, lo);
          ++j;
        }
      }
      if (j >= p.size()) return false;  // no closing bracket
      // Negation is applied after case folding, so "[^a]" rejects both 'a' and 'A'.
      e.set = negate ? ~set : set;
      i = j + 1;
    } else {
      AddCaseless(e.set, c);
      ++i;
    }
    out.push_back(e);
  }
  return true;
}

}  // namespace

bool IsValidPattern(std::string_view pattern) {
  std::vector<Element> elements;
  return Compile(pattern, elements);
}

// Runs the elements as a set of states. cur[k] means element k is the next one to consume, and
// index n means the whole pattern has been consumed.
bool MatchesPattern(std::string_view pattern, std::string_view text) {
  std::vector<Element> el;
  if (!Compile(pattern, el)) return false;
  const size_t n = el.size();
  // Set of states (element index, n = end) reachable after the consumed text.
  std::vector<char> cur(n + 1, 0), next(n + 1, 0);
  // A repeating element may match nothing, so reaching it also reaches the next element. Scanning
  // k upward carries this through chains of repeats: for "a*b*", state 0 also reaches states 1 and
  // 2.
  auto close = [&](std::vector<char>& s) {
    for (size_t k = 0; k < n; ++k)
      if (s[k] && el[k].repeat) s[k + 1] = 1;
  };
  cur.at(0) = 1;
  close(cur);
  for (unsigned char c : text) {
    std::fill(next.begin(), next.end(), 0);
    bool any = false;
    for (size_t k = 0; k < n; ++k) {
      if (!cur[k] || !el[k].set.test(c)) continue;
      // A repeating element stays put after it consumes a byte; any other element advances.
      next[el[k].repeat ? k : k + 1] = 1;
      any = true;
    }
    // No state accepts this byte, so the text cannot match and the loop stops early.
    if (!any) return false;
    close(next);
    cur.swap(next);
  }
  // The whole text must be consumed and end in the final state. For "a*b" against "b": the start
  // states are {0,1}, 'b' is accepted by element 1 into state 2, so the result is true.
  return cur[n] != 0;
}

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Compares lengths first, then each byte after lowercasing.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(static_cast<unsigned char>(a[i])) != Lower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool StartsNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

// Decimal or 0x-hex unsigned number, the whole text.
template <typename T>
bool ParseNumber(std::string_view s, T* out) {
  int base = 10;
  // The text is treated as hex only when at least one character follows "0x". "0x" alone stays
  // decimal and then fails at the 'x'.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  if (s.empty()) return false;
  T v{};
  // from_chars refuses signs and reports overflow of T as an error.
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // The digits must fill the whole text, so "12a" fails.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  *out = v;
  return true;
}

// Splits at every "::". An empty input gives one empty field, and "a::" gives "a" and "".
std::vector<std::string_view> SplitFields(std::string_view s) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find("::", start);
    if (pos == std::string_view::npos) {
      fields.push_back(s.substr(start));
      return fields;
    }
    fields.push_back(s.substr(start, pos - start));
    start = pos + 2;
  }
}

// The board number after a keyword: empty means 0.
bool ParseBoard(std::string_view digits, unsigned* board) {
  if (digits.empty()) {
    *board = 0;
    return true;
  }
  // At most four decimal digits, so a board number is 0..9999. The digit check also refuses "0x1",
  // which ParseNumber alone would accept.
  if (digits.size() > 4) return false;
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return ParseNumber(digits, board);
}

}  // namespace

std::optional<FindExpression> ParseFindExpression(std::string_view expression) {
  if (expression.size() > kMaxExpressionLength) return std::nullopt;
  FindExpression result;
  // Everything before the first '{' is the pattern. With no brace, the whole expression is the
  // pattern and there are no filters.
  size_t brace = expression.find('{');
  std::string_view pattern = expression.substr(0, brace);
  if (!IsValidPattern(pattern)) return std::nullopt;
  result.pattern = std::string(pattern);
  if (brace == std::string_view::npos) return result;
  std::string_view rest = expression.substr(brace + 1);
  // The filter part must end in '}' and hold no other braces. An empty "{}" still fails later,
  // because its term has no operator.
  if (rest.empty() || rest.back() != '}') return std::nullopt;
  rest.remove_suffix(1);
  if (rest.find_first_of("{}") != std::string_view::npos) return std::nullopt;
  for (;;) {
    // Terms are split at "&&", and in each term "==" is tried before "!=". For example,
    // "ASRL?*{VI_ATTR_ASRL_BAUD == 9600 && VI_ATTR_INTF_TYPE != 7}" yields two filters.
    size_t andPos = rest.find("&&");
    std::string_view term = Trim(rest.substr(0, andPos));
    size_t op = term.find("==");
    bool equal = true;
    if (op == std::string_view::npos) {
      op = term.find("!=");
      equal = false;
    }
    if (op == std::string_view::npos) return std::nullopt;
    std::string_view name = Trim(term.substr(0, op));
    std::string_view value = Trim(term.substr(op + 2));
    AttributeFilter f;
    f.equal = equal;
    // Attribute names are matched exactly, with case, unlike the pattern.
    if (name == "VI_ATTR_ASRL_BAUD") {
      f.attribute = VI_ATTR_ASRL_BAUD;
    } else if (name == "VI_ATTR_INTF_TYPE") {
      f.attribute = VI_ATTR_INTF_TYPE;
    } else {
      return std::nullopt;
    }
    if (!ParseNumber(value, &f.value)) return std::nullopt;
    result.filters.push_back(f);
    if (andPos == std::string_view::npos) break;
    rest = rest.substr(andPos + 2);
  }
  return result;
}

std::optional<ResourceName> ParseResourceName(std::string_view name) {
  if (name.empty() || name.size() > kMaxResourceLength) return std::nullopt;
  // A name with a NUL byte is refused.
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  ResourceName r;
  if (StartsNoCase(name, "TCPIP")) {
    auto f = SplitFields(name);
    if (f.size() != 4 || !EqualsNoCase(f[3], "SOCKET")) return std::nullopt;
    // The board digits follow the keyword inside the first field, so "TCPIP" gives board 0 and
    // "TCPIP3" gives board 3.
    if (!ParseBoard(f[0].substr(5), &r.board)) return std::nullopt;
    // The host is 1..253 characters of letters, digits, '.', '-', '_' or ':'.
    if (f[1].empty() || f[1].size() > 253) return std::nullopt;
    for (char c : f[1]) {
      unsigned char u = static_cast<unsigned char>(c);
      if (!(std::isalnum(u) || c == '.' || c == '-' || c == '_' || c == ':')) return std::nullopt;
    }
    r.kind = ResourceKind::Tcpip;
    r.host = std::string(f[1]);
    unsigned port = 0;
    if (f[2].empty() || f[2].size() > 5) return std::nullopt;
    for (char c : f[2])
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    // The port must be 1..65535 in plain decimal. The digit check above already refuses a "0x"
    // form.
    if (!ParseNumber(f[2], &port) || port == 0 || port > 65535) return std::nullopt;
    r.port = static_cast<uint16_t>(port);
    return r;
  }
  if (StartsNoCase(name, "ASRL")) {
    auto f = SplitFields(name);
    if (f.size() != 2 || !EqualsNoCase(f[1], "INSTR")) return std::nullopt;
    std::string_view id = f[0].substr(4);
    r.kind = ResourceKind::Serial;
    if (!id.empty() && id[0] == '/') {
      // A device path: only below /dev, no parent references.
      if (id.substr(0, 5) != "/dev/" || id.size() == 5) return std::nullopt;
      // Refuses "/../" anywhere and a trailing "/..". The id is at least six characters here, so
      // taking its last three is in range.
      if (id.find("/../") != std::string_view::npos || id.substr(id.size() - 3) == "/..") return std::nullopt;
      r.devicePath = std::string(id);
      return r;
    }
    unsigned n = 0;
    // "ASRL1" maps to /dev/ttyS0, and "ASRL0" is refused.
    if (id.empty() || !ParseBoard(id, &n) || n == 0) return std::nullopt;
    r.board = n;
    r.devicePath = "/dev/ttyS" + std::to_string(n - 1);
    return r;
  }
  if (StartsNoCase(name, "USB")) {
    auto f = SplitFields(name);
    // Five fields, or six when an interface number comes before INSTR.
    if (f.size() != 5 && f.size() != 6) return std::nullopt;
    if (!EqualsNoCase(f.back(), "INSTR")) return std::nullopt;
    if (!ParseBoard(f[0].substr(3), &r.board)) return std::nullopt;
    unsigned vid = 0, pid = 0;
    if (f[1].size() > 8 || f[2].size() > 8) return std::nullopt;
    // The vendor and product IDs may be decimal or hex, so "4617" and "0x1209" give the same ID.
    // The 8-character cap keeps the value within unsigned before the range check.
    if (!ParseNumber(f[1], &vid) || !ParseNumber(f[2], &pid) || vid > 0xFFFF || pid > 0xFFFF) return std::nullopt;
    r.kind = ResourceKind::Usb;
    r.vendorId = static_cast<uint16_t>(vid);
    r.productId = static_cast<uint16_t>(pid);
    // The serial field must be non-empty and at most 255 characters. Any text other than "::" is
    // accepted.
    if (f[3].empty() || f[3].size() > 255) return std::nullopt;
    r.serial = std::string(f[3]);
    if (f.size() == 6) {
      unsigned intf = 0;
      // The interface number is 0..255, in decimal or hex.
      if (f[4].size() > 3 || !ParseNumber(f[4], &intf) || intf > 255) return std::nullopt;
      r.interfaceNumber = static_cast<int>(intf);
    }
    return r;
  }
  return std::nullopt;
}

// For example, a device with no serial number on bus 1, ports {2, 4}, gives "1-2.4".
std::string UsbSerialField(const std::string& serialNumber, unsigned bus, const std::vector<uint8_t>& ports) {
  if (!serialNumber.empty()) return serialNumber;
  if (ports.empty()) return {};
  std::string path = std::to_string(bus) + "-";
  for (size_t i = 0; i < ports.size(); ++i) {
    if (i) path += '.';
    path += std::to_string(ports[i]);
  }
  return path;
}

// The IDs are written as four uppercase hex digits. For example, board 0 with 0x1209 and 0x1 gives
// "USB0::0x1209::0x0001::" followed by the serial, then "::intf" only when the interface number is
// not negative.
std::string UsbResourceString(unsigned board, uint16_t vid, uint16_t pid, const std::string& serial,
                              int interfaceNumber) {
  char head[64];
  std::snprintf(head, sizeof head, "USB%u::0x%04X::0x%04X::", board, vid, pid);
  std::string s = head + serial;
  if (interfaceNumber >= 0) s += "::" + std::to_string(interfaceNumber);
  return s + "::INSTR";
}

// "USB0::0x1209::0x0001::SN::INSTR" gives itself and "USB0::4617::1::SN::INSTR". A resource
// written in decimal or lowercase hex also gains its canonical hex form. A non-USB or unparseable
// resource yields only itself.
std::vector<std::string> MatchForms(const std::string& resource) {
  std::vector<std::string> forms{resource};
  auto r = ParseResourceName(resource);
  if (r && r->kind == ResourceKind::Usb) {
    std::string dec = "USB" + std::to_string(r->board) + "::" + std::to_string(r->vendorId) +
                      "::" + std::to_string(r->productId) + "::" + r->serial;
    if (r->interfaceNumber >= 0) dec += "::" + std::to_string(r->interfaceNumber);
    forms.push_back(dec + "::INSTR");
    std::string hex = UsbResourceString(r->board, r->vendorId, r->productId, r->serial, r->interfaceNumber);
    // The canonical form is skipped when it equals the input, so the list holds no duplicate.
    if (hex != resource) forms.push_back(hex);
  }
  return forms;
}

}  // namespace brisolt::visa
