/*
 * Matches the kinds of the active heroes against a table of specials, and turns the party's spread
 * into a reward factor. Both are pure lookups without stored state, so they can be called in any
 * order.
 */
#include "run/vorn_party_rules.h"

#include <algorithm>
#include <cmath>

#include "run/vorn_hero.h"

namespace vg {

Record VornPartyRules::SPECIALS() {
  Record bloom = Record::object();
  bloom["id"] = "bloom_burst";
  bloom["name"] = "Bloom Burst";
  bloom["required_hero_kinds"] = Record::array({0, 1});
  bloom["activation"] = "fresh_hitbox_contact";
  bloom["passive_charge_per_second"] = 0.62;
  bloom["normal_kill_charge"] = 0.12;
  bloom["elite_kill_charge"] = 2.5;
  bloom["damage_base"] = 28.0;
  bloom["damage_per_team_level"] = 1.8;
  bloom["damage_radius"] = 340.0;
  return Record::array({bloom});
}

Record VornPartyRules::special_for_heroes(const std::vector<VornHero*>& heroes) {
  std::vector<int> kinds;
  // Null and inactive heroes drop out first. If one of a pair is down, a single kind is left,
  // which does not match the two-kind row.
  for (const VornHero* hero : heroes)
    if (hero && hero->active) kinds.push_back(hero->hero_kind);
  return special_for_kinds(kinds);
}

Record VornPartyRules::special_for_kinds(const std::vector<int>& kinds) {
  std::vector<int> wanted = kinds;
  // Sorting both sides ignores the order but keeps duplicates: {1, 0} matches {0, 1}, {0, 0, 1}
  // does not.
  std::sort(wanted.begin(), wanted.end());
  for (const Record& row : SPECIALS()) {
    std::vector<int> required;
    for (const Record& k : row["required_hero_kinds"]) required.push_back(k.get<int>());
    std::sort(required.begin(), required.end());
    if (required == wanted) return row;
  }
  return Record::object();
}

double VornPartyRules::coop_xp_multiplier(int active_players, double furthest_distance) {
  if (active_players <= 1) return 1.0;
  if (!std::isfinite(furthest_distance) || furthest_distance > COOP_XP_OUTER_DISTANCE) return COOP_XP_DISTANT_MULTIPLIER;
  // At a distance of 287 the closeness is 1 - 233 / 466 = 0.5, giving 0.72 + 0.46 * 0.5 = 0.95.
  // Just past 520 the factor drops from 0.72 to 0.45.
  const double closeness = std::clamp(
      1.0 - (furthest_distance - COOP_XP_INNER_DISTANCE) / (COOP_XP_OUTER_DISTANCE - COOP_XP_INNER_DISTANCE), 0.0, 1.0);
  return COOP_XP_EDGE_MULTIPLIER + (COOP_XP_CLOSE_MULTIPLIER - COOP_XP_EDGE_MULTIPLIER) * closeness;
}

}  // namespace vg
