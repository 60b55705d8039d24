#pragma once
// The party's rules: which pair of heroes has a party special (the bloom
// burst of one Revorad and one Rivuvovu) and how much essence a party earns
// by how far apart its heroes stand.
#include <vector>

#include "platform/core/record.h"

namespace vg {

class VornHero;

class VornPartyRules {
 public:
  static constexpr double COOP_XP_INNER_DISTANCE = 54.0;
  static constexpr double COOP_XP_OUTER_DISTANCE = 520.0;
  static constexpr double COOP_XP_CLOSE_MULTIPLIER = 1.18;
  static constexpr double COOP_XP_EDGE_MULTIPLIER = 0.72;
  static constexpr double COOP_XP_DISTANT_MULTIPLIER = 0.45;

  // Every special, in order of precedence (copies).
  static Record SPECIALS();
  // The special of the heroes that exist and stand, or an empty map.
  static Record special_for_heroes(const std::vector<VornHero*>& heroes);
  // A copy of the first special whose required kinds are `kinds` as a multiset, or an empty map.
  static Record special_for_kinds(const std::vector<int>& kinds);
  static double coop_xp_multiplier(int active_players, double furthest_distance);
};

}  // namespace vg
