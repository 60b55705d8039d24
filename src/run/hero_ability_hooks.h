#pragma once
// What a hero's build and attack rules tell its ability controller and, for
// the spore caster, its spore bloom layer. The run core's controller and
// effects implement it; a hero without hooks simply skips these calls.
#include <string>

#include "platform/core/math.h"

namespace vg {

class VornEnemy;

class HeroAbilityHooks {
 public:
  virtual ~HeroAbilityHooks() = default;

  // Ability controller.
  virtual void set_weapon_level(const std::string& /*ability_id*/, int /*rank*/) {}
  virtual void refresh_synergies() {}
  virtual void unlock_fusion(const std::string& /*fusion_id*/) {}
  virtual bool has_synergy(const std::string& /*union_id*/) const { return false; }

  // Spore bloom layer: a spore hit (an enemy, or none for a capsule that opens
  // where it stops) and the clearing of every effect when the attack is cancelled.
  virtual void on_projectile_hit(VornEnemy* /*enemy*/, int /*attack_style*/, int /*cast_id*/, Vec2 /*impact*/) {}
  virtual void clear_effects() {}

  // HUD: the share of the ability's cooldown still to run, 0 (ready, or an id
  // without a timer) to 1 (just fired).
  virtual double cooldown_fraction(const std::string& /*ability_id*/) const { return 0.0; }
};

}  // namespace vg
