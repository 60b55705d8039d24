#pragma once
// The hero's numbers: the damage intake and hit constants, and the raw effect
// and tier scaling of upgrade ranks over the 24 scalar stats. VornHero's
// build operations (vorn_hero_stats.cpp) put these together.
#include <array>
#include <string>

namespace vg {

class VornHero;

class HeroStats {
 public:
  static constexpr float CLOSE_RANGE = 150.0f;
  // Grace after a hit that got through, and after a dodge.
  static constexpr float HIT_GRACE = 0.45f;
  static constexpr float DODGE_GRACE = 0.18f;
  static constexpr float COOLDOWN_FLOOR = 0.2f;
  static constexpr float BASIC_SHOT_COOLDOWN_FLOOR = 0.24f;
  static constexpr std::size_t SCALAR_STAT_COUNT = 24;
  using Snapshot = std::array<float, SCALAR_STAT_COUNT>;

  // The stats in the order of UpgradeRarity::SCALAR_STATS.
  static Snapshot snapshot(const VornHero& hero);

  // The unscaled change of one rank (the rank already counted); ability ranks
  // change no stat, they are the controller's.
  static void apply_raw_upgrade_step(VornHero& hero, const std::string& upgrade_id);
  // remembered + (current - remembered) * power for every scalar stat (speed
  // kept for "overcharge"), then the caps and the cooldown floors.
  static void scale_and_cap(VornHero& hero, const Snapshot& remembered, double power, bool keep_speed);
};

}  // namespace vg
