// The test command (scripts/test.sh, scripts/fuzz.sh) runs every test in a
// network namespace of its own with only loopback up, and says so with
// BRISOLT_NET_ISOLATED=1. Here the interfaces are listed (never connected
// to): every interface that is up is a loopback one with loopback addresses.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// What an interface list shows that a loopback-only namespace would not have,
// one line per finding, and the interfaces that are up.
struct Findings {
  std::vector<std::string> lines;
  std::set<std::string> up;
};

std::string AddressText(const sockaddr* sa) {
  char text[INET6_ADDRSTRLEN] = {};
  if (sa->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
  } else if (sa->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text, sizeof text);
  }
  return text;
}

Findings Inspect(const ifaddrs* list) {
  Findings f;
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if ((a->ifa_flags & IFF_UP) == 0) continue;
    const std::string name = a->ifa_name != nullptr ? a->ifa_name : "?";
    // An interface has an entry per address: name it once.
    const bool first = f.up.insert(name).second;
    if (first && (a->ifa_flags & IFF_LOOPBACK) == 0) f.lines.push_back(name + " is up and is not a loopback interface");
    const sockaddr* sa = a->ifa_addr;
    if (sa == nullptr) continue;
    bool loopback = true;
    if (sa->sa_family == AF_INET) {
      const uint32_t host = ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr);
      loopback = (host >> 24) == 127;
    } else if (sa->sa_family == AF_INET6) {
      loopback = IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr);
    }
    if (!loopback) f.lines.push_back(name + " carries " + AddressText(sa) + ", not a loopback address");
  }
  return f;
}

// A hand-made interface list: the check itself must see what it is there for.
struct FakeInterface {
  const char* name;
  unsigned flags;
  int family;  // AF_INET, AF_INET6 or 0 (no address)
  const char* address;
};

struct FakeList {
  std::vector<ifaddrs> entries;
  std::vector<sockaddr_in> v4;
  std::vector<sockaddr_in6> v6;
  explicit FakeList(const std::vector<FakeInterface>& rows) : entries(rows.size()), v4(rows.size()), v6(rows.size()) {
    for (size_t i = 0; i < rows.size(); ++i) {
      ifaddrs& e = entries[i];
      std::memset(&e, 0, sizeof e);
      e.ifa_name = const_cast<char*>(rows[i].name);
      e.ifa_flags = rows[i].flags;
      if (rows[i].family == AF_INET) {
        v4[i].sin_family = AF_INET;
        inet_pton(AF_INET, rows[i].address, &v4[i].sin_addr);
        e.ifa_addr = reinterpret_cast<sockaddr*>(&v4[i]);
      } else if (rows[i].family == AF_INET6) {
        v6[i].sin6_family = AF_INET6;
        inet_pton(AF_INET6, rows[i].address, &v6[i].sin6_addr);
        e.ifa_addr = reinterpret_cast<sockaddr*>(&v6[i]);
      }
      e.ifa_next = i + 1 < rows.size() ? &entries[i + 1] : nullptr;
    }
  }
  const ifaddrs* Head() const { return entries.empty() ? nullptr : &entries[0]; }
};

constexpr unsigned kLoUp = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;

TEST(InterfaceCheck, SeesEveryWayOut) {
  struct Case {
    const char* what;
    std::vector<FakeInterface> rows;
    size_t findings;
  };
  const std::vector<Case> cases = {
      {"loopback only", {{"lo", kLoUp, AF_INET, "127.0.0.1"}, {"lo", kLoUp, AF_INET6, "::1"}}, 0},
      {"a down card is no way out", {{"lo", kLoUp, AF_INET, "127.0.0.1"}, {"sit0", 0, 0, nullptr}}, 0},
      {"an up card", {{"lo", kLoUp, 0, nullptr}, {"eth0", IFF_UP | IFF_RUNNING, 0, nullptr}}, 1},
      {"an up card with an address", {{"eth0", IFF_UP, AF_INET, "192.168.1.20"}}, 2},
      {"an up card with two entries", {{"eth0", IFF_UP, 0, nullptr}, {"eth0", IFF_UP, AF_INET6, "::1"}}, 1},
      {"a routable address on loopback", {{"lo", kLoUp, AF_INET, "10.1.2.3"}}, 1},
      {"a routable IPv6 address on loopback", {{"lo", kLoUp, AF_INET6, "2001:db8::1"}}, 1},
  };
  for (const Case& c : cases) {
    const FakeList list(c.rows);
    EXPECT_EQ(Inspect(list.Head()).lines.size(), c.findings) << c.what;
  }
}

TEST(NetworkIsolation, OnlyLoopbackIsUp) {
  const char* isolated = std::getenv("BRISOLT_NET_ISOLATED");
  if (isolated == nullptr || std::string(isolated) != "1") {
    GTEST_SKIP() << "not run in a network namespace of its own (scripts/test.sh sets BRISOLT_NET_ISOLATED=1 where "
                    "the machine allows one): the host's interfaces are not ours to judge";
  }
  ifaddrs* list = nullptr;
  ASSERT_EQ(getifaddrs(&list), 0) << std::strerror(errno);
  const Findings f = Inspect(list);
  freeifaddrs(list);
  for (const std::string& line : f.lines) ADD_FAILURE() << line;
  EXPECT_EQ(f.up, std::set<std::string>{"lo"}) << "the tests' own addresses need loopback up";
}

}  // namespace
