// viFindRsrc expressions and resource strings.
#include <gtest/gtest.h>

#include "platform/visa/visa.h"
#include "platform/visa/visa_detail.h"

using namespace brisolt::visa;

namespace {

// Holds one pattern, one candidate text, and whether the text must match the pattern.
struct MatchCase {
  const char* pattern;
  const char* text;
  bool match;
};

// From these cases: '?' is one character, '*' repeats the item before it zero or more times, '+'
// repeats it one or more times, [..] and [^..] are classes, a backslash makes the next character
// literal, and letters match without regard to case. "?*" can span "::" parts, as in "SN::2".
TEST(VisaPattern, MatchesTheSubsetDiscoveryUses) {
  const MatchCase cases[] = {
      {"ASRL?*INSTR", "ASRL/dev/ttyUSB0::INSTR", true},
      {"ASRL?*INSTR", "ASRL1::INSTR", true},
      {"ASRL?*INSTR", "ASRL::INSTR", true},  // "?*": any run, also none
      {"ASRL?*INSTR", "TCPIP0::1.2.3.4::5025::SOCKET", false},
      {"USB[0-9]*::4660::22136::?*INSTR", "USB0::4660::22136::SN1::INSTR", true},
      {"USB[0-9]*::4660::22136::?*INSTR", "USB::4660::22136::SN1::INSTR", true},  // '*' allows none
      {"USB[0-9]*::4660::22136::?*INSTR", "USB12::4660::22136::A::INSTR", true},
      {"USB[0-9]*::4660::22136::?*INSTR", "USBX::4660::22136::A::INSTR", false},
      {"USB[0-9]*::4660::22136::?*INSTR", "USB0::4660::22137::A::INSTR", false},
      {"USB[0-9]*::0x1234::0x5678::?*::INSTR", "USB0::0x1234::0x5678::SN::INSTR", true},
      {"USB[0-9]*::0x1234::0x5678::?*::INSTR", "usb0::0X1234::0x5678::sn::instr", true},  // no case
      {"USB[0-9]*::0x1234::0x5678::?*::INSTR", "USB0::0x1234::0x5678::SN::2::INSTR", true},
      {"USB[0-9]*::0x1234::0x5678::?*::INSTR", "USB0::0x1234::0x5678::SN::INST", false},
      {"?", "", false},
      {"?*", "", true},
      {"?*", "x", true},
      {"a+b", "ab", true},
      {"a+b", "aaab", true},
      {"a+b", "b", false},
      {"[^0-9]*", "abc", true},
      {"[^0-9]*", "ab1", false},
      {"\\?", "?", true},
      {"\\?", "x", false},
      {"[]x]", "]", true},
      {"a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},  // stays linear
  };
  // Each failing case prints its pattern and text, so the report shows which pair went wrong.
  for (const auto& c : cases) EXPECT_EQ(MatchesPattern(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

// The refused patterns are a '*' with nothing before it, a doubled '*', an unclosed class, a
// trailing backslash, a reversed range and a lone '+'. An invalid pattern matches no text at all.
TEST(VisaPattern, RejectsMalformedPatterns) {
  for (const char* bad : {"*abc", "a**", "[0-9", "abc\\", "[9-0]", "+"}) {
    EXPECT_FALSE(IsValidPattern(bad)) << bad;
    EXPECT_FALSE(MatchesPattern(bad, "abc")) << bad;
  }
  // One character over kMaxExpressionLength already makes a pattern invalid.
  EXPECT_FALSE(IsValidPattern(std::string(kMaxExpressionLength + 1, 'a')));
}

// The pattern ends at '{'. Filters are joined by &&, each with == or != and a decimal or hex value
// (0x6 gives 6); spaces around the operator are optional.
TEST(VisaFindExpression, SplitsPatternAndAttributeFilter) {
  auto e = ParseFindExpression("ASRL?*INSTR{VI_ATTR_ASRL_BAUD == 115200}");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->pattern, "ASRL?*INSTR");
  ASSERT_EQ(e->filters.size(), 1u);
  EXPECT_EQ(e->filters[0].attribute, VI_ATTR_ASRL_BAUD);
  EXPECT_TRUE(e->filters[0].equal);
  EXPECT_EQ(e->filters[0].value, 115200u);

  // Two filters joined by &&: the first uses != with a hex value, and the second has no spaces
  // around ==.
  auto two = ParseFindExpression("?*{VI_ATTR_INTF_TYPE != 0x6 && VI_ATTR_ASRL_BAUD==9600}");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->filters.size(), 2u);
  EXPECT_FALSE(two->filters[0].equal);
  EXPECT_EQ(two->filters[0].value, 6u);

  // The refused expressions are an unclosed brace, an unknown attribute, a single '=', a value
  // that is no number, empty braces, and an invalid pattern before the brace.
  for (const char* bad : {"?*{VI_ATTR_ASRL_BAUD == 115200", "?*{VI_ATTR_UNKNOWN == 1}", "?*{VI_ATTR_ASRL_BAUD = 1}",
                          "?*{VI_ATTR_ASRL_BAUD == x}", "?*{}", "[{VI_ATTR_ASRL_BAUD == 1}"})
    EXPECT_FALSE(ParseFindExpression(bad)) << bad;
}

// A TCPIP socket gives host and port. ASRL takes a device path, or a number n that maps to
// /dev/ttyS(n-1). A USB name gives the board from its digits, the vendor and product in hex or
// decimal, the serial, and an interface of -1 when none is given.
TEST(VisaResourceName, ParsesTheThreeKinds) {
  auto t = ParseResourceName("TCPIP0::127.0.0.2::5025::SOCKET");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->kind, ResourceKind::Tcpip);
  EXPECT_EQ(t->host, "127.0.0.2");
  EXPECT_EQ(t->port, 5025);

  auto s = ParseResourceName("ASRL/dev/ttyUSB0::INSTR");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kind, ResourceKind::Serial);
  EXPECT_EQ(s->devicePath, "/dev/ttyUSB0");
  // Case does not matter: "asrl3::instr" is ASRL number 3, mapped to /dev/ttyS2.
  auto n = ParseResourceName("asrl3::instr");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->devicePath, "/dev/ttyS2");

  // Hex identifiers are read as numbers: 0x1209 gives vendor 4617 and 0x0001 gives product 1.
  auto u = ParseResourceName("USB0::0x1209::0x0001::SN7::INSTR");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->kind, ResourceKind::Usb);
  EXPECT_EQ(u->vendorId, 0x1209);
  EXPECT_EQ(u->productId, 1);
  EXPECT_EQ(u->serial, "SN7");
  EXPECT_EQ(u->interfaceNumber, -1);
  auto d = ParseResourceName("USB1::4617::1::SN7::2::INSTR");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->board, 1u);
  EXPECT_EQ(d->vendorId, 4617);
  EXPECT_EQ(d->interfaceNumber, 2);
}

// The refused names include a port of 0 or above 65535, a space in the host, INSTR on a socket,
// ASRL0 and bare ASRL, paths outside /dev or with "..", a vendor id above 16 bits, an empty
// serial, interface 999, a RAW suffix, GPIB, and a board that is not digits.
TEST(VisaResourceName, RefusesMalformedOrUnsafeNames) {
  for (const char* bad :
       {"", "TCPIP0::host::5025", "TCPIP0::::5025::SOCKET", "TCPIP0::h::0::SOCKET", "TCPIP0::h::65536::SOCKET",
        "TCPIP0::h::50x5::SOCKET", "TCPIP0::h o::5025::SOCKET", "TCPIP0::h::5025::INSTR", "ASRL0::INSTR", "ASRL::INSTR",
        "ASRL/etc/passwd::INSTR", "ASRL/dev/../etc/passwd::INSTR", "ASRL/dev/::INSTR", "USB0::0x10000::1::S::INSTR",
        "USB0::1::2::::INSTR", "USB0::1::2::S::999::INSTR", "USB0::1::2::S::RAW", "GPIB0::1::INSTR",
        "TCPIPX::h::1::SOCKET"})
    EXPECT_FALSE(ParseResourceName(bad)) << bad;
  // The length 21 keeps the embedded NUL (12 + 1 + 8 bytes); a name containing NUL is refused.
  EXPECT_FALSE(ParseResourceName(std::string("ASRL/dev/tty\0x::INSTR", 21)));
}

// A USB name yields itself plus a form with decimal identifiers (0x1209 gives 4617, 0x0001 gives
// 1), so patterns written either way can match; a serial name has one form.
TEST(VisaResourceName, UsbMatchFormsCarryDecimalAndHexIdentifiers) {
  auto forms = MatchForms("USB0::0x1209::0x0001::SN::INSTR");
  EXPECT_EQ(forms, (std::vector<std::string>{"USB0::0x1209::0x0001::SN::INSTR", "USB0::4617::1::SN::INSTR"}));
  EXPECT_EQ(MatchForms("ASRL/dev/ttyUSB0::INSTR").size(), 1u);
}

// A device without a serial-number string is named by its bus and port
// path, which the discovery's expressions match and viOpen parses back.
TEST(VisaResourceName, ADeviceWithoutASerialNumberIsNamedByItsPortPath) {
  // Without a serial number, the field is the bus and the port path: bus 1 with ports {2, 4} gives
  // "1-2.4". With no port path either it is empty, and the device is not listed.
  EXPECT_EQ(UsbSerialField("SN42", 1, {2, 4}), "SN42");
  EXPECT_EQ(UsbSerialField("", 1, {2, 4}), "1-2.4");
  EXPECT_EQ(UsbSerialField("", 3, {7}), "3-7");
  EXPECT_EQ(UsbSerialField("", 1, {}), "") << "neither: not listed";
  // An interface of -1 leaves the interface field out of the name.
  const std::string name = UsbResourceString(0, 0x1209, 0x0001, UsbSerialField("", 1, {2, 4}), -1);
  EXPECT_EQ(name, "USB0::0x1209::0x0001::1-2.4::INSTR");
  auto r = ParseResourceName(name);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->serial, "1-2.4");
  // A name counts as found when any of its forms matches: the decimal pattern matches the decimal
  // form, and the hex pattern matches the name as built.
  bool scope = false, editor = false;
  for (const auto& form : MatchForms(name)) {
    scope = scope || MatchesPattern("USB[0-9]*::4617::1::?*INSTR", form);
    editor = editor || MatchesPattern("USB[0-9]*::0x1209::0x0001::?*::INSTR", form);
  }
  EXPECT_TRUE(scope);
  EXPECT_TRUE(editor);
}

}  // namespace
