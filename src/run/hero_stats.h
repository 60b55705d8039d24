#pragma once
// The hero's numbers: its 24 scalar stats by field name, the damage intake
// and hit constants, and the raw effect and tier scaling of upgrade ranks. VornHero's
// build operations (vorn_hero_stats.cpp) put these together.
#include <array>
#include <string>
#include <string_view>

#include "platform/core/record.h"

namespace vg {

class VornHero;

class HeroStats {
 public:
  static constexpr float CLOSE_RANGE = 150.0f;
  static constexpr float HIT_GRACE = 0.45f;
  static constexpr float DODGE_GRACE = 0.18f;
  static constexpr float COOLDOWN_FLOOR = 0.2f;
  static constexpr float BASIC_SHOT_COOLDOWN_FLOOR = 0.24f;
  static constexpr float FUSION_BONUS_LIMIT = 0.13f;
  static constexpr std::size_t SCALAR_STAT_COUNT = 24;
  using Snapshot = std::array<float, SCALAR_STAT_COUNT>;

  // The field of one of the 24 scalar stats; nullptr for any other name.
  static float* scalar_field(VornHero& hero, std::string_view name);
  static const float* scalar_field(const VornHero& hero, std::string_view name);
  // The stats in the order of UpgradeRarity::SCALAR_STATS.
  static Snapshot snapshot(const VornHero& hero);

  // Flat armor first, then the reduction; never below 0.
  static float mitigated_damage(float amount, float armor, float damage_reduction);

  // The unscaled change of one rank (the rank already counted); ability ranks
  // change no stat, they are the controller's.
  static void apply_raw_upgrade_step(VornHero& hero, const std::string& upgrade_id);
  // remembered + (current - remembered) * power for every scalar stat (speed
  // kept for "overcharge"), then the caps and the cooldown floors.
  static void scale_and_cap(VornHero& hero, const Snapshot& remembered, double power, bool keep_speed);
};

}  // namespace vg
