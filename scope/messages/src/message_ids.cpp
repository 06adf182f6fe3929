/*
 * Finds the level pair whose move or set id matches, telling which through isSet; null when none
 * does.
 */
#include "scope/messages/message_ids.h"

namespace scope {

const LevelPair* FindLevelPair(std::uint32_t id, bool* isSet) {
  for (const LevelPair& p : kLevelPairs) {
    if (id == ToUint(p.move) || id == ToUint(p.set)) {
      if (isSet) *isSet = id == ToUint(p.set);
      return &p;
    }
  }
  return nullptr;
}

}  // namespace scope
