/*
 * Lets a test drive a real hero's abilities one step at a time and read the outcome from plain
 * records. The rig ties the hero to a list world and sends its effects and sounds to recorders. A
 * test adds enemies, gives an ability, steps the controller and compares the health lost. Dead
 * enemies leave the scan list but stay in storage, so pointers held by a test remain valid as long
 * as the world does.
 */
#pragma once
// A hero with its real ability controller in a small world: enemies in a
// list (the list order is the scan order), a death removes the enemy from the
// list at once (as the registry does), and effect requests are recorded.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability_effect_sink.h"
#include "abilities/ability_expansion.h"
#include "run/ability_controller.h"
#include "run/actor_owner.h"
#include "run/expanded_ability_controller.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "run_combat/combat_fixture.h"

namespace vg::ability_test {

// Cooldowns end on whole steps of this length: 0.38 s is 22.8 ticks, so the next cast comes on the
// 23rd.
inline constexpr float TICK = 1.0f / 60.0f;

// The enemy queries, `resolve_environment_position` and the death count do real work; the other
// overrides give fixed neutral answers, so nothing but the hero's abilities shapes a result.
class ListWorld : public ActorOwner {
 public:
  // Living enemies only, not owned here; tests choose who is scanned first by the order of adding.
  std::vector<VornEnemy*> enemies;
  std::vector<float> resolve_radii;
  int deaths = 0;

  // The large default health keeps an enemy alive through repeated hits, so `lost` shows the full
  // damage; pass a small value to test kills. Health and maximum start equal, so `lost` starts at
  // 0.
  VornEnemy* add_enemy(Vec2 at, float health = 10000.0f) {
    auto enemy = std::make_unique<VornEnemy>();
    enemy->position = at;
    enemy->health = enemy->max_health = health;
    enemy->owner = this;
    VornEnemy* raw = enemy.get();
    // The signal comes from the enemy itself, so the handler only drops it from the list.
    // Destroying it here would free an object that is still running its own death.
    raw->died.connect_forever([this](VornEnemy* e, Vec2, int, bool) {
      ++deaths;
      std::erase(enemies, e);
    });
    enemies.push_back(raw);
    owned_.push_back(std::move(enemy));
    return raw;
  }
  float lost(const VornEnemy* e) const { return e->max_health - e->health; }

  // The radius is inclusive: with radius 100 an enemy exactly 100 away passes 10000 <= 10000 while
  // `best` is still null. After that only a strictly nearer one replaces it, so ties go to the
  // earlier in the list.
  VornEnemy* find_nearest_enemy(Vec2 origin, float radius) override {
    VornEnemy* best = nullptr;
    float best_d2 = radius * radius;
    for (VornEnemy* e : enemies) {
      const float d2 = origin.distance_squared_to(e->position);
      if (!e->dead && d2 <= best_d2 && (!best || d2 < best_d2)) {
        best = e;
        best_d2 = d2;
      }
    }
    return best;
  }
  // Hits come in list order, not by distance, and a limit of 0 gives none. The result is a
  // separate vector, so deaths that shorten `enemies` do not disturb a caller walking it.
  std::vector<VornEnemy*> find_enemies_near(Vec2 origin, float radius, int limit) override {
    std::vector<VornEnemy*> out;
    for (VornEnemy* e : enemies) {
      if (static_cast<int>(out.size()) >= limit) break;
      if (!e->dead && origin.distance_squared_to(e->position) <= radius * radius) out.push_back(e);
    }
    return out;
  }
  VornEnemy* find_projectile_hit(Vec2, float, const std::unordered_set<std::int64_t>&, Vec2) override { return nullptr; }
  Vec2 enemy_separation_vector(VornEnemy&, float) override { return {}; }
  bool recycle_enemy_if_outside_views(VornEnemy&) override { return false; }
  VornHero* find_nearest_active_hero(Vec2) override { return nullptr; }
  VornHero* find_personal_loot_hero(Vec2, int) override { return nullptr; }
  VornHero* find_nearest_linked_hero(Vec2) override { return nullptr; }
  // There are no obstacles, so the point comes back unchanged; the radius asked for is kept for
  // tests to check.
  Vec2 resolve_environment_position(Vec2 p, float radius) override {
    resolve_radii.push_back(radius);
    return p;
  }
  bool environment_blocks(Vec2) override { return false; }
  void show_combat_hit(Vec2, float, bool) override {}
  float party_xp_multiplier() override { return 1.0f; }
  bool submit_world_enemy_damage(VornEnemy&, float, VornHero*) override { return false; }
  bool submit_world_enemy_attack(VornEnemy&, VornHero&, float, const std::string&) override { return false; }
  bool submit_world_enemy_slow(VornEnemy&, float, float, VornHero*) override { return false; }
  bool submit_boss_damage(VornEnemy&, float, VornHero*) override { return false; }
  bool boss_is_replica() override { return false; }
  bool boss_attacks_allowed() override { return true; }

 private:
  std::vector<std::unique_ptr<VornEnemy>> owned_;
};

struct EffectCall {
  std::string id;
  Vec2 at;
  AbilityShape shape;
  float duration = 0.0f;
  bool circle_request = false;  // `spawn` (with a diameter) rather than `spawn_shape`
};

class RecordingSink : public AbilityEffectSink {
 public:
  std::vector<EffectCall> calls;
  // Makes both spawn calls report failure; the call is recorded all the same.
  bool refuse = false;
  bool spawn(Node*, const std::string& id, Vec2 at, float diameter, float duration) override {
    // Halves the diameter so that both kinds of request can be compared by radius.
    calls.push_back({id, at, AbilityShape::circle(diameter / 2), duration, true});
    return !refuse;
  }
  bool spawn_shape(Node*, const std::string& id, Vec2 at, const AbilityShape& shape, float duration) override {
    calls.push_back({id, at, shape, duration, false});
    return !refuse;
  }
  int count(const std::string& id) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const EffectCall& c) { return c.id == id; }));
  }
};

// The hero stands at the origin; its parent is a plain node so effects have somewhere to go.
struct AbilityRig {
  // `world` and `sink` are declared before `root` and so destroyed after it, because the hero
  // under `root` points at both.
  ListWorld world;
  RecordingSink sink;
  Node2D root;
  VornHero* hero = nullptr;
  AbilityController* abilities = nullptr;
  std::vector<std::string> sounds;

  explicit AbilityRig(int kind = 0) {
    combat_test::load_tables();
    hero = root.emplace_child<VornHero>();
    hero->setup(1, kind == 1 ? "Rivuvovu" : "Revorad", kind);
    hero->owner = &world;
    abilities = hero->ability_controller();
    abilities->effects = &sink;
    abilities->ability_sound = [this](std::string_view id, Vec2) { sounds.emplace_back(id); };
  }
  // Gives the ability at that rank with its first cast due at once.
  void give(const std::string& id, int rank) {
    // The rank goes first: a newly given active starts with a quarter-second wait, which the zero
    // then replaces.
    abilities->set_weapon_level(id, rank);
    abilities->_timers[id] = 0.0f;
  }
  AbilityStats stats(const std::string& id, int rank) const { return abilities->_stats(id, rank); }
  void run(float seconds, float step = TICK) {
    // The small slack keeps rounding in `t` from adding a step, so a run of two ticks makes two
    // steps.
    for (float t = 0.0f; t < seconds - 1e-6f; t += step) abilities->step(step);
  }
};

}  // namespace vg::ability_test
