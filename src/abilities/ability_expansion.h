#pragma once
// The twelve expansion actives and the numbers of all twenty area actives.
// Pure functions of their arguments and the hero's current fields.
#include <string>
#include <vector>

#include "platform/core/record.h"

namespace vg {

class AbilityHero;

class AbilityExpansion {
 public:
  // `UpgradeDefinition` rows; icon equals the id and max is 5.
  static const std::vector<Record>& UPGRADES();
  static const std::vector<std::string>& ACTIVE_IDS();
  // The 8 base actives and the 12 expansion actives (never the signature).
  static bool is_area_active(const std::string& id);

  // Stats record: radius, damage, cooldown, duration and heal always; the
  // other keys (count, slow, pulses, tick, ...) only where the ability has them.
  static Record stats(const std::string& id, int rank, const AbilityHero& hero);
  // The card sentence at that rank, or "" for an id that is not an area active.
  static std::string describe(const std::string& id, int rank, const AbilityHero& hero);
};

}  // namespace vg
