// Serial ports present on the system, and the extra resources of tests.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>

#include "internal.h"
#include "platform/visa/visa_test.h"

namespace brisolt::visa {
namespace {

// Returns the link target, or empty when the path is not a link or readlink fails. A target longer
// than 511 bytes comes back truncated.
std::string ReadLink(const std::string& path) {
  char buf[512];
  ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  return buf;
}

// Guards gExtra, which brisoltVisaSetTestResources writes and CurrentExtraResources reads.
std::mutex gExtraMutex;
// While it is empty, the environment variables decide.
std::optional<ExtraResources> gExtra;  // set through brisoltVisaSetTestResources

}  // namespace

// A tty is listed when a device stands behind it; a legacy 8250 port is
// listed only when the kernel found a UART there (its "type" is not 0).
std::vector<std::string> ListSerialPorts(const std::string& ttyClassDir, const std::string& devDir) {
  std::vector<std::string> ports;
  DIR* dir = ::opendir(ttyClassDir.c_str());
  if (!dir) return ports;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    std::string base = ttyClassDir + "/" + name;
    struct stat st;
    // A tty class entry without a "device" entry is not listed.
    if (::stat((base + "/device").c_str(), &st) != 0) continue;
    std::string driver = ReadLink(base + "/device/driver");
    // When the driver is empty, find_last_of gives npos, and npos + 1 wraps to 0, so driverName is
    // empty as well.
    std::string driverName = driver.substr(driver.find_last_of('/') + 1);
    std::ifstream type(base + "/type");
    int uart = -1;
    // Without a readable "type" file, only serial8250 ports are dropped, because the UART check
    // cannot confirm them. Ports of other drivers are kept.
    if (type >> uart) {
      if (uart == 0) continue;  // PORT_UNKNOWN: no hardware at this legacy address
    } else if (driverName == "serial8250") {
      continue;
    }
    std::string dev = devDir + "/" + name;
    // The node under devDir must exist and be a character device.
    if (::stat(dev.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    ports.push_back("ASRL/dev/" + name + "::INSTR");
  }
  ::closedir(dir);
  // Sorted, so the listed order does not depend on readdir order.
  std::sort(ports.begin(), ports.end());
  return ports;
}

// Entries are split at ';' and trimmed of spaces. An entry "NAME=TARGET" splits at its first '=',
// and an entry without '=' is its own target. For example, "A=B; C" gives A opened as B, and C
// opened as C.
ExtraResources ParseExtraResources(const char* list, bool includeSystem) {
  ExtraResources r;
  r.includeSystem = includeSystem;
  if (!list) return r;
  std::string_view s(list);
  while (!s.empty()) {
    size_t semi = s.find(';');
    std::string_view entry = s.substr(0, semi);
    s = semi == std::string_view::npos ? std::string_view() : s.substr(semi + 1);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    if (entry.empty()) continue;
    size_t eq = entry.find('=');
    ExtraResource x;
    x.name = std::string(entry.substr(0, eq));
    x.target = eq == std::string_view::npos ? x.name : std::string(entry.substr(eq + 1));
    // Both strings must parse as resources, and the listed name must fit a VI_FIND_BUFLEN buffer
    // with its terminator. Entries that fail are skipped without an error.
    if (!ParseResourceName(x.name) || !ParseResourceName(x.target)) continue;
    if (x.name.size() >= VI_FIND_BUFLEN) continue;
    r.entries.push_back(std::move(x));
  }
  return r;
}

ExtraResources CurrentExtraResources() {
  {
    std::lock_guard<std::mutex> lock(gExtraMutex);
    // A list set in code wins over the environment. It is returned as a copy, so the lock is not
    // held past this block.
    if (gExtra) return *gExtra;
  }
  const char* only = std::getenv("BRISOLT_VISA_ONLY_LISTED");
  // System resources are hidden when BRISOLT_VISA_ONLY_LISTED is set to anything other than empty
  // or "0".
  bool includeSystem = !(only && *only && std::string(only) != "0");
  return ParseExtraResources(std::getenv("BRISOLT_VISA_RESOURCES"), includeSystem);
}

}  // namespace brisolt::visa

extern "C" void brisoltVisaSetTestResources(const char* list, ViBoolean includeSystem) {
  using namespace brisolt::visa;
  std::lock_guard<std::mutex> lock(gExtraMutex);
  // Only a null list with includeSystem true clears the override. A null list with VI_FALSE
  // installs an empty list that hides the system's resources.
  if (!list && includeSystem != VI_FALSE) {
    gExtra.reset();  // back to what the environment gives
    return;
  }
  gExtra = ParseExtraResources(list, includeSystem != VI_FALSE);
}
