#pragma once
// The hooks an actor (hero, enemy, boss, projectile, pickup, effect) uses to
// reach the run controller that owns it. Actors hold a nullable pointer to
// their owner; without one they fall back to simple local behaviour (the
// nearest standing hero of the "heroes" group, no separation, no recycling,
// no environment push, local damage).
//
// Authority hooks return true when the controller (and through it the online
// service) has taken the action over; the actor then does nothing more with it.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/math.h"

namespace vg {

class VornEnemy;
class VornHero;

class ActorOwner {
 public:
  virtual ~ActorOwner() = default;

  // Spatial queries.
  virtual VornEnemy* find_nearest_enemy(Vec2 origin, float radius) = 0;
  virtual std::vector<VornEnemy*> find_enemies_near(Vec2 origin, float radius, int limit = 999) = 0;
  // `previous` is the projectile's position before this step; an infinite point makes it a point test.
  virtual VornEnemy* find_projectile_hit(Vec2 origin, float radius, const std::unordered_set<std::int64_t>& excluded_ids,
                                         Vec2 previous) = 0;
  virtual Vec2 enemy_separation_vector(VornEnemy& subject, float radius) = 0;
  virtual bool recycle_enemy_if_outside_views(VornEnemy& enemy) = 0;
  virtual VornHero* find_nearest_active_hero(Vec2 origin) = 0;
  virtual VornHero* find_personal_loot_hero(Vec2 origin, int owner_player_id) = 0;
  virtual VornHero* find_nearest_linked_hero(Vec2 origin) = 0;
  virtual Vec2 resolve_environment_position(Vec2 point, float radius) = 0;
  virtual bool environment_blocks(Vec2 point) = 0;
  virtual void show_combat_hit(Vec2 at, float amount, bool hurt = false) = 0;
  virtual float party_xp_multiplier() = 0;
  // The run clock in seconds (pickups stamp their first touch with it); 0 without a run.
  virtual double run_elapsed_seconds() { return 0.0; }
  // True while an online match runs (a teammate's copy then shows its effects without dealing damage).
  virtual bool online_mode_active() { return false; }

  // Authority hooks.
  virtual bool submit_world_enemy_damage(VornEnemy& enemy, float amount, VornHero* source) = 0;
  virtual bool submit_world_enemy_attack(VornEnemy& enemy, VornHero& target, float damage,
                                         const std::string& attack_kind) = 0;
  virtual bool submit_world_enemy_slow(VornEnemy& enemy, float strength, float duration, VornHero* source) = 0;
  virtual bool submit_boss_damage(VornEnemy& boss, float amount, VornHero* source) = 0;
  virtual bool boss_is_replica() = 0;
  virtual bool boss_attacks_allowed() = 0;
};

}  // namespace vg
