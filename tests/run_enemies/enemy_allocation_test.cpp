// The crowd's fixed-rate update allocates nothing: thousands of enemies tick
// sixty times a second.
#include <gtest/gtest.h>

#include "common/allocation_counter.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "enemy_fixture.h"
#include "platform/core/pcg32.h"


namespace vg {
namespace {

// Answers like a controller that keeps no record of the calls.
class QuietOwner : public test::FakeOwner {
 public:
  // The four hooks return false, so the enemy goes on to apply each hit and slow itself and that
  // local path is measured too. A record that grew here would itself be counted.
  bool submit_world_enemy_attack(VornEnemy&, VornHero&, float, const std::string&) override { return false; }
  void show_combat_hit(Vec2, float, bool) override {}
  bool submit_world_enemy_damage(VornEnemy&, float, VornHero*) override { return false; }
  bool submit_world_enemy_slow(VornEnemy&, float, float, VornHero*) override { return false; }
};

TEST(EnemyAllocation, TicksHitsAndSlowsAllocateNothing) {
  test::install_chapters({{600, 1, 1, 1}});
  QuietOwner owner;
  VornHero hero;
  hero.max_health = hero.health = 1e9f;
  owner.hero = &hero;
  owner.separation = {0.3f, -0.2f};
  Pcg32 rng(5);
  std::vector<std::unique_ptr<VornEnemy>> crowd;
  for (int i = 0; i < 300; ++i) {
    auto e = std::make_unique<VornEnemy>();
    e->owner = &owner;
    e->rng = &rng;
    // Kind 2 is never elite: i = 7 gives an elite of kind 1, while i = 14 would be of kind 2 and
    // stays normal.
    e->setup(i % 3, 120.0, i % 7 == 0 && i % 3 != 2);
    e->position = Vec2::from_angle(i * 0.37f) * (20.0f + i * 2.0f);
    // No enemy may die during the run, as a dead one stops ticking; thirty hits of one point are
    // nothing against this health.
    e->max_health = e->health = 1e9f;
    crowd.push_back(std::move(e));
  }
  // Counting starts once the crowd is built, because make_unique and push_back allocate, and stops
  // before the check and the unloading.
  counting = true;
  for (int t = 0; t < 600; ++t) {
    hero.position = Vec2::from_angle(t * 0.01f) * 60.0f;
    hero._hurt_timer = 0.0f;
    for (auto& e : crowd) {
      e->tick(1.0f / 60.0f);
      if (t % 20 == 0) {
        e->take_damage(1.0f, &hero);
        e->apply_slow(0.3f, 0.5f, &hero);
      }
    }
  }
  counting = false;
  EXPECT_EQ(allocations, 0u);
  ExpeditionChapters::unload();
}

}  // namespace
}  // namespace vg
