/*
 * Drives a booted run controller to check how a hero's shot requests become projectiles in the
 * scene tree. The first test lets the hero fire by itself and follows the shot until it hits; the
 * others emit projectile_requested by hand, so the style and number of shots are known. Shots are
 * counted through the "projectiles" group, and h.frame() moves the whole run on by one frame.
 * Tests that place a target rebuild the enemy grid before the first frame.
 */
#include <gtest/gtest.h>

#include "platform/scene/scene_tree.h"
#include "run/run_controller.h"
#include "run/booted_run.h"
#include "run/run_harness.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "run/vorn_projectile.h"

namespace vg {
namespace {

struct ControllerShots : BootedRun {
  // Health and maximum start equal, so a test can read damage as the drop from the starting value.
  // The grid is not rebuilt here; the caller does that once the enemy is in place.
  VornEnemy* enemy(Vec2 at, float health) {
    auto* e = main->emplace_child<VornEnemy>();
    e->position = at;
    e->health = e->max_health = health;
    e->owner = main;
    e->add_to_group("enemies");
    main->enemy_registry.register_enemy(e);
    return e;
  }
  std::size_t projectiles() { return h.tree.group_size("projectiles"); }
};

TEST_F(ControllerShots, AHerosReleaseBecomesProjectilesThatHit) {
  main->_start_game(1, 0);
  ASSERT_EQ(main->heroes.size(), 1u);
  VornHero* hero = main->heroes[0];
  // Without critical hits the lost health must equal hero->damage exactly.
  hero->crit_chance = 0.0f;
  VornEnemy* target = enemy(hero->position + Vec2{200.0f, 0.0f}, 1000.0f);
  main->enemy_grid.rebuild();
  std::size_t most = 0;
  // Stops at the first frame that costs the target health, so a single hit is measured. If nothing
  // hits within 60 frames, the health check below fails.
  for (int i = 0; i < 60 && target->health == 1000.0f; ++i) {
    h.frame();
    most = std::max(most, projectiles());
  }
  EXPECT_EQ(most, 1u);
  EXPECT_FLOAT_EQ(target->health, 1000.0f - hero->damage);
  EXPECT_FLOAT_EQ(hero->damage_done, hero->damage);
  h.frame();
  EXPECT_EQ(projectiles(), 0u);  // its only hit used, it is gone by the end of the frame
}

TEST_F(ControllerShots, RequestsDuringThePostBossLootPhaseMakeNoShots) {
  main->_start_game(1, 0);
  VornHero* hero = main->heroes[0];
  for (GameState state : {GameState::PostBossLoot, GameState::PostBossSaving}) {
    main->game_state = state;
    // The style is read while the signal is emitted, so it is set just before and put back to 0
    // right after. The style 4 shots below keep their 4 although the hero is back on 0 by then.
    hero->projectile_attack_style = 1;
    hero->projectile_requested.emit(hero, hero->position, Vec2{1, 0}, 10.0f, 3, 0);
    hero->projectile_attack_style = 0;
    EXPECT_EQ(projectiles(), 0u) << state;
  }
  // The same request yields three shots while playing, so the zeros above come from the game state
  // and not from the request itself.
  main->game_state = GameState::Playing;
  hero->projectile_attack_style = 4;
  hero->projectile_requested.emit(hero, hero->position, Vec2{1, 0}, 10.0f, 3, 0);
  hero->projectile_attack_style = 0;
  ASSERT_EQ(projectiles(), 3u);
  for (Node* node : h.tree.nodes_in_group("projectiles")) {
    auto* p = dynamic_cast<VornProjectile*>(node);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->parent(), main);
    EXPECT_EQ(p->attack_style, 4);
  }
}

// The controller runs while the tree is paused (menus, level-ups); every actor
// it owns freezes. An arrow in flight during a pause neither moves nor ages,
// and an enemy in its path keeps its health.
TEST_F(ControllerShots, ShotsInFlightStandStillWhileTheTreeIsPaused) {
  main->_start_game(1, 0);
  VornHero* hero = main->heroes[0];
  VornEnemy* target = enemy(hero->position + Vec2{600.0f, 0.0f}, 1000.0f);
  main->enemy_grid.rebuild();
  hero->projectile_attack_style = 1;
  hero->projectile_requested.emit(hero, hero->position, Vec2{1, 0}, 10.0f, 1, 0);
  hero->projectile_attack_style = 0;
  ASSERT_EQ(projectiles(), 1u);
  auto* arrow = dynamic_cast<VornProjectile*>(h.tree.nodes_in_group("projectiles").front());
  ASSERT_NE(arrow, nullptr);
  h.frame();
  const Vec2 at = arrow->position;
  const float lifetime = arrow->lifetime;

  h.tree.set_paused(true);
  for (int i = 0; i < 15; ++i) h.frame();  // 0.25 s
  EXPECT_EQ(arrow->position, at);
  EXPECT_EQ(arrow->lifetime, lifetime);
  EXPECT_FLOAT_EQ(target->health, 1000.0f);
  // Every other actor under the controller is frozen with it.
  for (const char* group : {"heroes", "enemies", "projectiles", "loot", "essence", "magnet_pickup", "ability_vfx"}) {
    for (Node* node : h.tree.nodes_in_group(group)) EXPECT_FALSE(node->can_process()) << group << " " << node->name();
  }

  h.tree.set_paused(false);
  h.frame();
  EXPECT_GT(arrow->position.x, at.x);
  EXPECT_LT(arrow->lifetime, lifetime);
}

}  // namespace
}  // namespace vg
