// Resources embedded in the program, looked up by type and identifier.
#include <map>
#include <mutex>
#include <utility>

#include "platform/profile/profile.h"

namespace plat {
namespace {

// All registered resources sit behind one mutex. Each span only views the caller's bytes, so those
// bytes must stay alive while they are registered.
struct Registry {
  std::mutex mutex;
  std::map<std::pair<std::string, int>, std::span<const unsigned char>, std::less<>> resources;
};

// A function-local static, so the registry is built on first use, whatever order static objects
// are initialised in.
Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterResource(std::string_view type, int id, std::span<const unsigned char> bytes) {
  auto& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  // Registering the same type and id again replaces the earlier bytes.
  r.resources[{std::string(type), id}] = bytes;
}

void UnregisterResource(std::string_view type, int id) {
  auto& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  r.resources.erase({std::string(type), id});
}

std::optional<std::span<const unsigned char>> FindResource(std::string_view type, int id) {
  auto& r = GetRegistry();
  std::lock_guard lock(r.mutex);
  const auto it = r.resources.find(std::pair<std::string, int>{std::string(type), id});
  if (it == r.resources.end()) return std::nullopt;
  // Returns a copy of the span, which still points at the registered bytes.
  return it->second;
}

}  // namespace plat
