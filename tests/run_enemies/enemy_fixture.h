/*
 * Gives enemy and director tests a chapter table they control and an owner they can question
 * afterwards. install_chapters writes its rows as JSON text and hands it to
 * ExpeditionChapters::load_text; the loaded table is shared state, so the test fixtures call
 * unload when they finish. FakeOwner stands where the run would: an enemy calls its hooks, each
 * submit hook stores what it was given and then answers with the matching flag. A test sets the
 * flags first, runs the enemy, then reads the lists and counters.
 */
#pragma once
// Shared pieces of the enemy and director tests: a chapter table with chosen
// factors, and an owner whose hooks record their calls and may take actions over.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "run/actor_owner.h"
#include "run/expedition_chapters.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg::test {

struct ChapterFactors {
  double duration = 600.0;
  double speed = 1.0;
  double health = 1.0;
  double damage = 1.0;
};

// Installs a five-row chapter table; chapter i takes rows[i] (missing rows repeat the last).
inline void install_chapters(std::vector<ChapterFactors> rows) {
  // An empty list becomes one default row; without it rows.size() - 1 below would wrap around and
  // the index would run past the end.
  if (rows.empty()) rows.push_back({});
  std::string text = "[";
  for (int i = 0; i < ExpeditionChapters::COUNT; ++i) {
    // With two rows given, index 4 reads min(4, 1) = 1, so chapters 1 to 4 all share the second
    // row.
    const ChapterFactors& f = rows[std::min<std::size_t>(static_cast<std::size_t>(i), rows.size() - 1)];
    if (i) text += ",";
    // The JSON chapter number counts from one, while the first phase name carries the zero-based
    // index: i = 1 gives "Chapter 2" and "P0 1".
    text += "{\"chapter\":" + std::to_string(i + 1) + ",\"name\":\"Chapter " + std::to_string(i + 1) +
            "\",\"story\":\"s\",\"boss\":\"b\",\"boss_kind\":0,\"boss_hp\":1000,\"duration\":" +
            std::to_string(f.duration) + ",\"speed\":" + std::to_string(f.speed) +
            ",\"health\":" + std::to_string(f.health) + ",\"damage\":" + std::to_string(f.damage) +
            ",\"phase_names\":[\"P0 " + std::to_string(i) + "\",\"P1\",\"P2\",\"P3\",\"P4\",\"P5\",\"P6\",\"P7\"]"
            ",\"accent\":\"#8fe1bd\",\"tint\":\"#ffffff\",\"ground\":0,\"source\":\"beetle\"}";
  }
  text += "]";
  ExpeditionChapters::load_text(text, "test chapters");
}

// Both pointers are borrowed, so read them only while the actors are alive.
struct RecordedAttack {
  VornEnemy* enemy;
  VornHero* target;
  float damage;
  std::string kind;
};

class FakeOwner : public ActorOwner {
 public:
  // Not owned; while it is null the hero lookups find nobody.
  VornHero* hero = nullptr;
  // What the authority hooks answer (true: taken over).
  bool take_damage_over = false;
  bool take_attacks_over = false;
  bool take_slows_over = false;
  bool take_boss_damage_over = false;
  Vec2 separation;
  // Run inside submit_world_enemy_attack before it answers (e.g. thorns striking back).
  std::function<void(VornEnemy&)> on_attack;
  // Moves the enemy on a recycle call when set.
  bool recycle_moves = false;
  Vec2 recycle_to;

  int nearest_hero_calls = 0;
  int separation_calls = 0;
  int recycle_calls = 0;
  int resolve_calls = 0;
  std::vector<RecordedAttack> attacks;
  std::vector<float> damage_submitted;
  std::vector<float> boss_damage_submitted;
  std::vector<std::pair<float, float>> slows_submitted;
  std::vector<float> combat_hits;

  VornEnemy* find_nearest_enemy(Vec2, float) override { return nullptr; }
  std::vector<VornEnemy*> find_enemies_near(Vec2, float, int) override { return {}; }
  VornEnemy* find_projectile_hit(Vec2, float, const std::unordered_set<std::int64_t>&, Vec2) override {
    return nullptr;
  }
  Vec2 enemy_separation_vector(VornEnemy& subject, float) override {
    ++separation_calls;
    // The enemy's own sample count moves in step with separation_calls, whatever vector is
    // returned.
    ++subject._separation_sample;
    return separation;
  }
  bool recycle_enemy_if_outside_views(VornEnemy& enemy) override {
    // Counted before the flag is checked, so refused calls show up too.
    ++recycle_calls;
    if (!recycle_moves) return false;
    enemy.position = recycle_to;
    enemy.reset_motion_interpolation();
    enemy.invalidate_steering();
    return true;
  }
  VornHero* find_nearest_active_hero(Vec2) override {
    ++nearest_hero_calls;
    // Only this lookup filters out an inactive hero; the two below return the pointer as it is.
    return hero && hero->active ? hero : nullptr;
  }
  VornHero* find_personal_loot_hero(Vec2, int) override { return hero; }
  VornHero* find_nearest_linked_hero(Vec2) override { return hero; }
  Vec2 resolve_environment_position(Vec2 point, float) override {
    ++resolve_calls;
    return point;
  }
  bool environment_blocks(Vec2) override { return false; }
  void show_combat_hit(Vec2, float amount, bool) override { combat_hits.push_back(amount); }
  float party_xp_multiplier() override { return 1.0f; }

  bool submit_world_enemy_damage(VornEnemy&, float amount, VornHero*) override {
    damage_submitted.push_back(amount);
    return take_damage_over;
  }
  bool submit_world_enemy_attack(VornEnemy& enemy, VornHero& target, float damage,
                                 const std::string& attack_kind) override {
    // Recorded before the callback runs, so on_attack already finds this attack in the list. The
    // flag is read last, so the callback can still change the answer.
    attacks.push_back({&enemy, &target, damage, attack_kind});
    if (on_attack) on_attack(enemy);
    return take_attacks_over;
  }
  bool submit_world_enemy_slow(VornEnemy&, float strength, float duration, VornHero*) override {
    slows_submitted.emplace_back(strength, duration);
    return take_slows_over;
  }
  bool submit_boss_damage(VornEnemy&, float amount, VornHero*) override {
    boss_damage_submitted.push_back(amount);
    return take_boss_damage_over;
  }
  bool boss_is_replica() override { return false; }
  bool boss_attacks_allowed() override { return true; }
};

inline constexpr float TICK = 1.0f / 60.0f;

}  // namespace vg::test
