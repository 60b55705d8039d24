/*
 * Checks what VornEnemy::setup derives from kind, elapsed time, rank and chapter, then the
 * vanguard upgrade and the staggered separation timers. Expected health and damage come from
 * RunDirector's curves multiplied by factors listed here, so these tests pin the factors, while
 * the director tests pin the curves. Each test starts with a freshly installed chapter table.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "enemy_fixture.h"
#include "platform/core/pcg32.h"
#include "platform/scene/scene_tree.h"
#include "run/run_director.h"

namespace vg {
namespace {

using test::ChapterFactors;

class EnemySetup : public ::testing::Test {
 protected:
  void SetUp() override {
    // Chapter 1 has its own factors so the stats show they come from the right row.
    test::install_chapters({{600, 1.0, 1.0, 1.0}, {660, 1.06, 1.35, 1.15}});
  }
  void TearDown() override { ExpeditionChapters::unload(); }
};

// The three factors multiply the chapter's base values; the other numbers are expected as they
// stand.
struct StatCase {
  int kind;
  bool elite;
  double hp_factor, speed_factor, damage_factor;
  int essence;
  float height, lift, separation, environment, contact, tongue;
  bool elite_tint;
};

TEST_F(EnemySetup, StatsAndGeometryPerKindAndRank) {
  // Elite rows multiply the kind's factor by the rank's: kind 0 gets 1.2 * 4.5 = 5.4 times the
  // health and 0.9 * 0.78 = 0.702 times the speed.
  const StatCase cases[] = {
      {0, false, 1.2, 0.9, 1.0, 1, 76, 16, 48, 18, 34, 170, false},
      {1, false, 1.0, 1.0, 1.0, 1, 70, 9, 48, 18, 34, 170, false},
      {2, false, 0.62, 1.32, 0.72, 1, 70, 9, 48, 18, 34, 170, false},
      {0, true, 1.2 * 4.5, 0.9 * 0.78, 1.7, 5, 112, 16, 66, 28, 50, 205, true},
      {1, true, 4.5, 0.78, 1.7, 5, 112, 9, 66, 28, 50, 205, true},
  };
  // 900 s lies past the clamp in both chapters: 900 / 600 = 1.5 and 900 / 660 = 1.36 both become
  // 1.15.
  for (const double elapsed : {0.0, 300.0, 900.0}) {
    for (const int chapter : {0, 1}) {
      for (const StatCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " elite " << c.elite << " at " << elapsed
                                          << " s, chapter " << chapter);
        Pcg32 rng(1234 + c.kind);
        // Copied before setup draws, so the copy yields the same first number without moving the
        // enemy's generator.
        Pcg32 copy = rng;
        const double u = copy.range_float(-7.0f, 10.0f);  // the speed jitter is the first draw
        VornEnemy enemy;
        // Must be set before setup, which takes its random draws from it.
        enemy.rng = &rng;
        enemy.setup(c.kind, elapsed, c.elite, chapter);

        const double duration = chapter == 0 ? 600.0 : 660.0;
        const double p = std::clamp(elapsed / duration, 0.0, 1.15);
        const double chapter_speed = chapter == 0 ? 1.0 : 1.06;
        // The jitter sits inside the bracket, so the chapter factor scales it too. At 300 s in
        // chapter 1, p = 0.4545 and the base is (77.45 + u) * 1.06.
        const double base_speed = (62.0 + u + 34.0 * p) * chapter_speed;
        EXPECT_NEAR(enemy.max_health, RunDirector::health(elapsed, chapter) * c.hp_factor, 1e-3);
        EXPECT_FLOAT_EQ(enemy.health, enemy.max_health);
        EXPECT_NEAR(enemy.speed, base_speed * c.speed_factor, 1e-3);
        EXPECT_NEAR(enemy.contact_damage, RunDirector::contact_damage(elapsed, chapter) * c.damage_factor, 1e-4);
        EXPECT_EQ(enemy.essence, c.essence);
        EXPECT_EQ(enemy.enemy_kind, c.kind);
        EXPECT_EQ(enemy.elite, c.elite);
        EXPECT_FLOAT_EQ(enemy.sprite().display_height, c.height);
        EXPECT_FLOAT_EQ(enemy.sprite().lift, c.lift);
        EXPECT_FLOAT_EQ(enemy.separation_radius(), c.separation);
        EXPECT_FLOAT_EQ(enemy.environment_radius(), c.environment);
        EXPECT_FLOAT_EQ(enemy.contact_range(), c.contact);
        EXPECT_FLOAT_EQ(enemy.tongue_range(), c.tongue);
        EXPECT_EQ(enemy.sprite().tint, c.elite_tint ? VornEnemy::ELITE_TINT : Color());
        // Wander and recycling draws stay in their ranges.
        EXPECT_GE(enemy._wander_phase, 0.0f);
        // The upper end is excluded because a full turn is the same angle as 0.
        EXPECT_LT(enemy._wander_phase, TAU);
        EXPECT_GE(enemy._wander_bias, -1.0f);
        EXPECT_LE(enemy._wander_bias, 1.0f);
        EXPECT_GE(enemy._recycle_timer, 0.35f);
        EXPECT_LE(enemy._recycle_timer, 1.55f);
      }
    }
  }
}

TEST_F(EnemySetup, KindIsClampedAndTheEnemyJoinsItsGroupAndStopsWhilePaused) {
  SceneTree tree;
  auto* low = tree.root()->emplace_child<VornEnemy>();
  auto* high = tree.root()->emplace_child<VornEnemy>();
  // No generator is assigned in this test, so setup has to work without one as well.
  low->setup(-4, 0.0);
  high->setup(9, 0.0);
  EXPECT_EQ(low->enemy_kind, 0);
  EXPECT_EQ(high->enemy_kind, 2);
  EXPECT_EQ(low->kind, 0);  // the older name reads the same field
  EXPECT_TRUE(low->is_in_group("enemies"));
  EXPECT_EQ(tree.group_size("enemies"), 2u);
  EXPECT_EQ(low->pause_mode(), PauseMode::Stop);
}

TEST_F(EnemySetup, VanguardDoublesHealthAndCarriesItsEssence) {
  VornEnemy enemy;
  enemy.setup(1, 300.0, true, 0);
  const float max_before = enemy.max_health;
  // Lowered first, so the check below shows a refill to the new maximum; merely doubling the
  // current health would give 2.
  enemy.health = 1.0f;
  enemy.make_vanguard();
  EXPECT_FLOAT_EQ(enemy.max_health, max_before * 2.0f);
  EXPECT_FLOAT_EQ(enemy.health, enemy.max_health);
  // Replaces the 5 essence of an ordinary elite.
  EXPECT_EQ(enemy.essence, 16);
  EXPECT_FLOAT_EQ(enemy.sprite().scale, 1.22f);
}

TEST_F(EnemySetup, SeparationRefreshesAreSpreadOverTwelveSlots) {
  // The serial is shared by all enemies, so it is reset here to make the slots independent of
  // enemies made earlier.
  VornEnemy::_steering_serial = 0;
  for (int i = 1; i <= 25; ++i) {
    VornEnemy enemy;
    enemy.setup(1, 0.0);
    // Enemy 1 waits 1/12 of the interval, enemy 12 waits 0, and enemy 13 is back at 1/12.
    // Twenty-five enemies cover two full rounds and the start of a third.
    EXPECT_FLOAT_EQ(enemy.separation_time_left(), VornEnemy::FAR_STEERING_INTERVAL * (i % 12) / 12.0f) << i;
  }
  EXPECT_EQ(VornEnemy::_steering_serial, 25);
}

TEST_F(EnemySetup, MissingChapterTableFallsBackToNeutralFactors) {
  ExpeditionChapters::unload();
  VornEnemy enemy;
  enemy.setup(1, 300.0);
  // The same values the director tests expect for chapter 0 at 300 s, where every factor is 1.
  EXPECT_NEAR(enemy.max_health, 52.1, 0.05);
  EXPECT_NEAR(enemy.contact_damage, 15.34, 0.01);
  // Speed contains a random part, so only its being finite is checked.
  EXPECT_TRUE(std::isfinite(enemy.speed));
}

}  // namespace
}  // namespace vg
