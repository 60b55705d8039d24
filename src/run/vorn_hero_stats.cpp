// VornHero's build rules: upgrade ranks scaled by their tier, unions and
// the sandbox's union grant, the inventories and the hit formula.
#include <algorithm>
#include <cmath>
#include <set>

#include "abilities/ability_catalog.h"
#include "abilities/ability_expansion.h"
#include "abilities/upgrade_rarity.h"
#include "run/hero_ability_hooks.h"
#include "run/hero_stats.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {

// Ability ranks that go straight to the ability controller.
bool is_controller_weapon(const std::string& id) {
  static const std::set<std::string> ids = {"thorn_halo",   "sunseed",        "root_pulse",    "fireflies",
                                            "spore_field",  "moon_boomerang", "guardian_wisp", "vorn_nova"};
  return ids.count(id) > 0;
}

// The row's requirements and the given ones name the same ids with the same ranks.
bool same_requirements(const std::vector<FusionRequirement>& row, const Record& given) {
  // Equal sizes plus a match for each id of the row rule out surplus entries, without a second
  // pass over the given record.
  if (!given.is_object() || given.size() != row.size()) return false;
  for (const FusionRequirement& req : row) {
    const Record* rank = find_field(given, req.id);
    if (!rank) return false;
    const std::optional<std::int64_t> value = as_int(*rank);
    if (!value || *value != req.rank) return false;
  }
  return true;
}

// Close range, then execute.
float hit_damage_before_crit(const VornHero& hero, float base_damage, const VornEnemy* enemy) {
  // A broken base value becomes zero damage here, before it could reach an enemy's health.
  if (!is_finite(base_damage)) return 0.0f;
  float result = base_damage;
  if (enemy) {
    if (hero.position.distance_squared_to(enemy->position) < HeroStats::CLOSE_RANGE * HeroStats::CLOSE_RANGE) {
      result *= 1.0f + hero.close_damage_bonus;
    }
    // The execute raises the hit to the enemy's remaining health and cannot lower it: 12 damage
    // against 30 health becomes 30, while 40 stays 40.
    if (enemy->health_fraction_at_most(hero.execute_threshold)) result = std::max(result, enemy->health);
  }
  return is_finite(result) ? result : 0.0f;
}

// A row without "max" yields 0. apply_upgrade then refuses it, and a requirement with a positive
// rank exceeds it.
int catalogue_max(const std::string& id) {
  return static_cast<int>(int_or(AbilityCatalog::definition(id), "max", 0));
}

}  // namespace

// ---------------------------------------------------------------- upgrades

bool VornHero::apply_upgrade(const std::string& upgrade_id, const std::string& /*rarity*/) {
  // 1. Refusals.
  if (!AbilityCatalog::has_definition(upgrade_id)) return false;
  // The refusals all come before the first write, so false means that the hero is unchanged.
  const int max_rank = catalogue_max(upgrade_id);
  if (max_rank <= 0) return false;  // unions and run bonuses have no ranks
  if (!AbilityCatalog::allowed_for_class(upgrade_id, class_id)) return false;
  if (is_ability_consumed(upgrade_id)) return false;
  if (get_upgrade_level(upgrade_id) >= max_rank) return false;

  // 2. The row's fixed rarity decides the strength of the rank.
  const std::string rarity = AbilityCatalog::rarity_for(upgrade_id);
  const double power = UpgradeRarity::tier_power(rarity);
  last_offer_rarity = string_or(UpgradeRarity::tier(rarity), "id", "common");

  // 3-5. Remember, count, apply the raw step.
  const HeroStats::Snapshot remembered = HeroStats::snapshot(*this);
  // Health is kept from before the raw step, since recovery_burst must heal from what the hero had
  // then.
  const float remembered_health = health;
  ++upgrades_chosen;
  // This test has to precede the increment: operator[] creates the entry, after which a first rank
  // would look like a repeat and be missing from upgrade_order.
  if (!upgrade_levels.count(upgrade_id)) upgrade_order.push_back(upgrade_id);
  const int rank = ++upgrade_levels[upgrade_id];
  HeroStats::apply_raw_upgrade_step(*this, upgrade_id);

  // 6. Ability ranks.
  const auto& expansion = AbilityExpansion::ACTIVE_IDS();
  const bool expansion_active = std::find(expansion.begin(), expansion.end(), upgrade_id) != expansion.end();
  if (ability_hooks && (expansion_active || is_controller_weapon(upgrade_id))) {
    // The hook receives the total rank reached, not the step.
    ability_hooks->set_weapon_level(upgrade_id, rank);
  }

  // 7. Scale by the tier, then every cap and floor, touched or not.
  HeroStats::scale_and_cap(*this, remembered, power, upgrade_id == "overcharge");

  // 8. Health and the echo share of extra shots.
  const float s = static_cast<float>(power);
  // Healing waits until the tier and the caps have settled max_health. With max_health 100, 40
  // health before and a power of 1.5, recovery_burst gives 40 + 100 * 0.28 * 1.5 = 82.
  if (upgrade_id == "health") {
    health = max_health;
  } else if (upgrade_id == "recovery_burst") {
    health = std::min(max_health, remembered_health + max_health * 0.28f * s);
  } else if (upgrade_id == "projectile" || upgrade_id == "pierce") {
    // The part of the power above 1 becomes echo chance: 1.5 adds 0.03 and 1.0 adds nothing. The
    // sum stops at 0.65.
    echo_chance = std::min(0.65f, echo_chance + 0.06f * (s - 1.0f));
  }

  // 9.
  if (ability_hooks) ability_hooks->refresh_synergies();
  queue_redraw();
  return true;
}

bool VornHero::apply_fusion(const std::string& fusion_id, const Record& requirements) {
  // As in apply_upgrade, the checks are finished before anything is written. The given
  // requirements must equal the catalogue row, and the hero must also own those ranks.
  if (!AbilityCatalog::is_fusion(fusion_id)) return false;
  const std::vector<FusionRequirement>& row = AbilityCatalog::fusion_requirements(fusion_id);
  if (row.empty()) return false;
  if (!AbilityCatalog::allowed_for_class(fusion_id, class_id)) return false;
  if (has_fusion(fusion_id)) return false;
  if (!same_requirements(row, requirements)) return false;
  for (const FusionRequirement& req : row) {
    // Consumption is a separate test because a union leaves upgrade_levels as it was; a spent
    // ability still has its rank there.
    if (is_ability_consumed(req.id) || get_upgrade_level(req.id) < req.rank) return false;
  }
  // From here on apply_upgrade refuses further ranks of these abilities, and no second union can
  // be paid with them through apply_fusion.
  for (const FusionRequirement& req : row) consumed_abilities.insert(req.id);
  fusion_levels[fusion_id] = 1;
  fusion_order.push_back(fusion_id);
  ++upgrades_chosen;
  if (ability_hooks) ability_hooks->unlock_fusion(fusion_id);
  return true;
}

bool VornHero::debug_unlock_fusion(const std::string& fusion_id, const Record& requirements) {
  if (has_fusion(fusion_id)) return false;
  if (!AbilityCatalog::is_fusion(fusion_id)) return false;
  const std::vector<FusionRequirement>& row = AbilityCatalog::fusion_requirements(fusion_id);
  if (row.empty()) return false;
  if (!AbilityCatalog::allowed_for_class(fusion_id, class_id)) return false;
  if (!same_requirements(row, requirements)) return false;
  for (const FusionRequirement& req : row) {
    if (!AbilityCatalog::allowed_for_class(req.id, class_id)) return false;
    if (req.rank > catalogue_max(req.id)) return false;
    // Missing ranks go through apply_upgrade with all their effects. Going from rank 1 to a
    // required 3 takes two calls, so upgrades_chosen rises by 3 once the union is counted. The
    // loop ends because a call either raises a rank or returns false.
    while (get_upgrade_level(req.id) < req.rank) {
      if (!apply_upgrade(req.id)) return false;  // ranks raised so far stay
    }
  }
  // Unlike apply_fusion, this path does not add the requirements to consumed_abilities, so they
  // can still be ranked up afterwards.
  fusion_levels[fusion_id] = 1;
  fusion_order.push_back(fusion_id);
  ++upgrades_chosen;
  if (ability_hooks) ability_hooks->unlock_fusion(fusion_id);
  return true;
}

// ---------------------------------------------------------------- hits

float VornHero::calculate_hit_damage(float base_damage, VornEnemy* enemy, Pcg32& rng) const {
  float result = hit_damage_before_crit(*this, base_damage, enemy);
  // One number is drawn per call even at a crit chance of zero, so the generator advances equally
  // for all builds. The critical factor comes after the execute and multiplies the raised damage
  // too.
  if (rng.randf() < crit_chance) result *= crit_multiplier;
  // The product can overflow to infinity although both factors are finite, hence the second check.
  return is_finite(result) ? result : 0.0f;
}

// With combat_rng set, even this const call advances the hero's generator, so a mere preview of
// the damage would change later rolls.
float VornHero::calculate_hit_damage(float base_damage, VornEnemy* enemy) const {
  // Without a generator nothing is a critical hit.
  if (combat_rng) return calculate_hit_damage(base_damage, enemy, *combat_rng);
  return hit_damage_before_crit(*this, base_damage, enemy);
}

bool VornHero::has_synergy(const std::string& union_id) const {
  // Synergies live in the hooks; a hero without them has none.
  return ability_hooks && ability_hooks->has_synergy(union_id);
}

}  // namespace vg
