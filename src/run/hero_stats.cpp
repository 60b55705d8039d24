/*
 * Changes a hero's stats for one upgrade in three steps that must run in order. snapshot()
 * remembers the scalar stats, apply_raw_upgrade_step() changes them by the upgrade's plain amount,
 * and scale_and_cap() recomputes each from the remembered value, the new value and a power. The
 * first and last steps walk the same list of member pointers, so an index means the same stat in
 * both.
 */
#include "run/hero_stats.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "abilities/upgrade_rarity.h"
#include "run/vorn_hero.h"

namespace vg {

namespace {

using Field = float VornHero::*;

// The hero's fields of the scalar stats, in the order of UpgradeRarity::SCALAR_STATS.
const std::array<Field, HeroStats::SCALAR_STAT_COUNT>& scalar_fields() {
  static const std::array<Field, HeroStats::SCALAR_STAT_COUNT> fields = [] {
    std::array<Field, HeroStats::SCALAR_STAT_COUNT> out{};
    const auto& names = UpgradeRarity::SCALAR_STATS();
    // A position must keep the meaning it has in the name list, because scale_and_cap() reads
    // names[i] beside fields[i]. Entries beyond the list stay null, and users of the array test
    // for that.
    for (std::size_t i = 0; i < out.size() && i < names.size(); ++i) out[i] = VornHero::real_stat_field(names[i]);
    return out;
  }();
  return fields;
}

float as_f(double v) { return static_cast<float>(v); }

}  // namespace

HeroStats::Snapshot HeroStats::snapshot(const VornHero& hero) {
  Snapshot values{};
  const auto& fields = scalar_fields();
  // A stat without a field is recorded as 0 to keep the later positions aligned.
  for (std::size_t i = 0; i < fields.size(); ++i) values[i] = fields[i] ? hero.*fields[i] : 0.0f;
  return values;
}

void HeroStats::apply_raw_upgrade_step(VornHero& h, const std::string& id) {
  // An id that matches no branch changes nothing. Multiplied stats compound from rank to rank:
  // damage 10 becomes 11.8, then about 13.9, while added ones such as armor grow by the same
  // amount each time.
  if (id == "basic_shot") {
    h.damage *= 1.12f;
    h.attack_cooldown = std::max(BASIC_SHOT_COOLDOWN_FLOOR, h.attack_cooldown * 0.94f);
    // The rank is whatever the hero reports at this moment, so raising it before or after this
    // call decides which upgrade brings the extra projectile.
    const int rank = h.get_upgrade_level(id);
    if (rank == 3 || rank == 5) h.projectile_count += 1;
  } else if (id == "damage") {
    h.damage *= 1.18f;
  } else if (id == "cooldown") {
    h.attack_cooldown = std::max(COOLDOWN_FLOOR, h.attack_cooldown * 0.9f);
    // No floor is applied to the multiplier here; scale_and_cap() holds it at COOLDOWN_FLOOR.
    h.cooldown_multiplier *= 0.9f;
  } else if (id == "speed") {
    h.speed *= 1.1f;
  } else if (id == "health") {
    h.max_health *= 1.18f;
  } else if (id == "projectile") {
    h.projectile_count += 1;
  } else if (id == "range") {
    h.attack_range *= 1.2f;
  } else if (id == "magnet") {
    h.pickup_radius += 45.0f;
  } else if (id == "armor") {
    h.armor += 1.5f;
  } else if (id == "regen") {
    h.regeneration += 0.45f;
  } else if (id == "projectile_speed") {
    h.projectile_speed_multiplier *= 1.14f;
  } else if (id == "pierce") {
    h.projectile_pierce += 1;
  } else if (id == "crit") {
    h.crit_chance += 0.08f;
  } else if (id == "crit_power") {
    h.crit_multiplier += 0.35f;
  } else if (id == "dodge") {
    // Capped at the step itself: starting from 0, six ranks give 0.42 and the seventh stops at
    // 0.45 rather than 0.49.
    h.dodge_chance = std::min(0.45f, h.dodge_chance + 0.07f);
  } else if (id == "lifesteal") {
    h.lifesteal += 0.012f;
  } else if (id == "area") {
    h.area_multiplier *= 1.14f;
  } else if (id == "duration") {
    h.duration_multiplier *= 1.15f;
  } else if (id == "thorns") {
    h.thorns_damage += 7.0f;
  } else if (id == "execution") {
    h.execute_threshold += 0.035f;
  } else if (id == "echo") {
    h.echo_chance = std::min(0.65f, h.echo_chance + 0.1f);
  } else if (id == "slow") {
    h.slow_strength = std::min(0.6f, h.slow_strength + 0.1f);
  } else if (id == "focus") {
    h.focus_gain_multiplier += 0.18f;
  } else if (id == "vitality") {
    h.damage_reduction = std::min(0.45f, h.damage_reduction + 0.06f);
  } else if (id == "overcharge") {
    // A trade: each rank multiplies damage by 1.22 but costs 2% of the current speed, so five
    // ranks leave about 90% of it.
    h.damage *= 1.22f;
    h.speed *= 0.98f;
  } else if (id == "xp_gain") {
    h.xp_multiplier += 0.12f;
  } else if (id == "close_damage") {
    h.close_damage_bonus += 0.16f;
  }
  // "recovery_burst" heals after scaling; the ability ranks change no stat.
}

void HeroStats::scale_and_cap(VornHero& hero, const Snapshot& remembered, double power, bool keep_speed) {
  const auto& fields = scalar_fields();
  const auto& names = UpgradeRarity::SCALAR_STATS();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Skips the same null entries snapshot() filled with 0, since there is no member to write.
    if (!fields[i]) continue;
    const std::string& name = names[i];
    float& value = hero.*fields[i];
    // With keep_speed the speed step is passed on at power 1, while the other stats still use the
    // given power.
    const double scale = (keep_speed && name == "speed") ? 1.0 : power;
    value = as_f(UpgradeRarity::scaled_stat(name, remembered[i], value, scale));
  }
  // Repeated after scaling because the loop has rewritten the stats, and a high power could carry
  // a cooldown below the floor the raw step had kept.
  hero.attack_cooldown = std::max(COOLDOWN_FLOOR, hero.attack_cooldown);
  hero.cooldown_multiplier = std::max(COOLDOWN_FLOOR, hero.cooldown_multiplier);
}

}  // namespace vg
