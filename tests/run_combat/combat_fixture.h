#pragma once
// Shared pieces of the combat tests: a small world that answers the owner
// hooks over a plain list of enemies and wall rectangles, recorders for shot
// requests and ability calls, and the data tables the build rules read.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability_catalog.h"
#include "platform/core/math.h"
#include "platform/core/pcg32.h"
#include "platform/core/signal.h"
#include "run/actor_owner.h"
#include "run/hero_ability_hooks.h"
#include "run/registry_class_directory.h"
#include "run/vorn_class_registry.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg::combat_test {

inline constexpr float TICK = 1.0f / 60.0f;

// Loads the hero-class table and the ability scopes once per test binary.
inline void load_tables() {
  static const bool loaded = [] {
    VornClassRegistry::load_file(std::string(VG_SOURCE_DIR) + "/data/hero_classes.json");
    static RegistryClassDirectory directory;
    AbilityCatalog::set_class_directory(&directory);
    AbilityCatalog::install_scopes(AbilityCatalog::load_scopes(VG_SOURCE_DIR));
    return true;
  }();
  (void)loaded;
}

// Owner hooks over a list of enemies: the nearest-enemy query is strict at its
// radius, the swept hit takes the enemy met first along the step, walls block
// within 3 units. Authority hooks never take an action over.
class CombatWorld : public ActorOwner {
 public:
  std::vector<VornEnemy*> enemies;
  std::vector<Rect2> walls;
  std::vector<float> hurt_numbers;
  std::vector<float> hit_numbers;
  int hit_queries = 0;
  int block_queries = 0;
  bool offer_hit_hook = true;

  VornEnemy* add_enemy(Vec2 at, float health = 100.0f) {
    auto enemy = std::make_unique<VornEnemy>();
    enemy->position = at;
    enemy->health = enemy->max_health = health;
    enemy->owner = this;
    enemies.push_back(enemy.get());
    owned_.push_back(std::move(enemy));
    return enemies.back();
  }

  VornEnemy* find_nearest_enemy(Vec2 origin, float radius) override {
    VornEnemy* best = nullptr;
    float best_d2 = radius * radius;
    for (VornEnemy* e : enemies) {
      if (e->dead) continue;
      const float d2 = origin.distance_squared_to(e->position);
      if (d2 < best_d2) {
        best_d2 = d2;
        best = e;
      }
    }
    return best;
  }
  std::vector<VornEnemy*> find_enemies_near(Vec2, float, int) override { return {}; }
  VornEnemy* find_projectile_hit(Vec2 origin, float radius, const std::unordered_set<std::int64_t>& excluded,
                                 Vec2 previous) override {
    ++hit_queries;
    if (!offer_hit_hook) return nullptr;
    const Vec2 start = previous.is_finite() ? previous : origin;
    const Vec2 seg = origin - start;
    VornEnemy* best = nullptr;
    float best_key = 0.0f;
    for (VornEnemy* e : enemies) {
      if (e->dead || excluded.count(e->object_id())) continue;
      const float len2 = seg.length_squared();
      const float t = len2 > 0.0f ? clampf((e->position - start).dot(seg) / len2, 0.0f, 1.0f) : 0.0f;
      const Vec2 closest = start + seg * t;
      if (closest.distance_squared_to(e->position) >= radius * radius) continue;
      const float key = start.distance_squared_to(closest);
      if (!best || key < best_key) {
        best = e;
        best_key = key;
      }
    }
    return best;
  }
  Vec2 enemy_separation_vector(VornEnemy&, float) override { return {}; }
  bool recycle_enemy_if_outside_views(VornEnemy&) override { return false; }
  VornHero* find_nearest_active_hero(Vec2) override { return nullptr; }
  VornHero* find_personal_loot_hero(Vec2, int) override { return nullptr; }
  VornHero* find_nearest_linked_hero(Vec2) override { return nullptr; }
  Vec2 resolve_environment_position(Vec2 p, float) override { return p; }
  bool environment_blocks(Vec2 p) override {
    ++block_queries;
    return std::any_of(walls.begin(), walls.end(), [p](const Rect2& r) { return r.grow(3.0f).contains(p); });
  }
  void show_combat_hit(Vec2, float amount, bool hurt) override {
    (hurt ? hurt_numbers : hit_numbers).push_back(amount);
  }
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

struct SporeHit {
  VornEnemy* enemy;
  int style;
  int cast_id;
  Vec2 impact;
};

// Records what the build and attack rules tell the ability controller and spore layer.
class RecordingHooks : public HeroAbilityHooks {
 public:
  std::vector<std::pair<std::string, int>> weapon_levels;
  std::vector<std::string> unlocked;
  std::vector<SporeHit> spore_hits;
  int refreshes = 0;
  int clears = 0;

  void set_weapon_level(const std::string& id, int rank) override { weapon_levels.emplace_back(id, rank); }
  void refresh_synergies() override { ++refreshes; }
  void unlock_fusion(const std::string& id) override { unlocked.push_back(id); }
  void on_projectile_hit(VornEnemy* enemy, int style, int cast_id, Vec2 impact) override {
    spore_hits.push_back({enemy, style, cast_id, impact});
  }
  void clear_effects() override { ++clears; }
};

// One shot request as the handler sees it during the emission.
struct ShotRequest {
  int tick = 0;
  int style = 0;
  int cast_id = 0;
  int count = 0;
  float damage = 0.0f;
  int kind = 0;
  Vec2 origin;
  Vec2 direction;
};

inline std::unique_ptr<VornHero> make_hero(int kind, CombatWorld* world = nullptr) {
  load_tables();
  auto hero = std::make_unique<VornHero>();
  hero->setup(1, kind == 1 ? "Rivuvovu" : "Revorad", kind);
  hero->owner = world;
  return hero;
}

}  // namespace vg::combat_test
