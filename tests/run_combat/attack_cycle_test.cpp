#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "combat_fixture.h"
#include "run/hero_attack_cycle.h"
#include "platform/scene/scene_tree.h"
#include "run/shot_style.h"

namespace vg::combat_test {
namespace {

// A hero standing at the origin with one enemy in range; every request is
// recorded with the tick it left on.
struct AttackRig {
  CombatWorld world;
  std::unique_ptr<VornHero> hero;
  RecordingHooks hooks;
  Pcg32 rng;
  std::vector<ShotRequest> shots;
  int tick = 0;
  Connection connection;

  explicit AttackRig(int kind, Vec2 enemy_at = {200.0f, 0.0f}) {
    hero = make_hero(kind, &world);
    hero->ability_hooks = &hooks;
    rng.seed(7);
    hero->combat_rng = &rng;
    if (enemy_at.is_finite()) world.add_enemy(enemy_at, 1.0e9f);
    connection = hero->projectile_requested.connect([this](VornHero* h, Vec2 origin, Vec2 direction, float damage,
                                                           int count, int kind) {
      shots.push_back({tick, h->projectile_attack_style, h->projectile_attack_cast_id, count, damage, kind, origin,
                       direction});
    });
  }
  void run(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      ++tick;
      hero->physics_process(TICK);
    }
  }
};

struct Expected {
  int tick;
  int style;
  int cast_id;
  int count;
  float damage;
};

void expect_trace(const std::vector<ShotRequest>& shots, const std::vector<Expected>& expected) {
  ASSERT_EQ(shots.size(), expected.size());
  for (std::size_t i = 0; i < shots.size(); ++i) {
    SCOPED_TRACE("request " + std::to_string(i));
    EXPECT_EQ(shots[i].tick, expected[i].tick);
    EXPECT_EQ(shots[i].style, expected[i].style);
    EXPECT_EQ(shots[i].cast_id, expected[i].cast_id);
    EXPECT_EQ(shots[i].count, expected[i].count);
    EXPECT_NEAR(shots[i].damage, expected[i].damage, 1e-4);
  }
}

// Twenty-four seconds of Revorad at 60 ticks a second against one enemy (the
// ticks the cycle gives in exact arithmetic: the first attack starts at 0.25 s,
// tick 15, and releases 0.2 s later, tick 27): the nine stages with a volley at attacks 4 and 12, rapid specials at 8 and 16
// (three arrows 0.09 s apart, rounded to ticks), long recovery after stages 3,
// 6 and 9.
TEST(AttackCycleTrace, RevoradGolden) {
  AttackRig rig(0);
  rig.run(60 * 24);
  expect_trace(rig.shots, {
                              {27, 1, 0, 1, 18.0f},   {106, 2, 0, 1, 18.0f},  {173, 3, 0, 1, 18.0f},
                              {284, 4, 0, 3, 18.0f},  {357, 2, 0, 1, 18.0f},  {424, 3, 0, 1, 18.0f},
                              {529, 1, 0, 1, 18.0f},  {608, 9, 0, 1, 18.0f},  {614, 9, 0, 1, 18.0f},
                              {619, 9, 0, 1, 18.0f},  {675, 3, 0, 1, 18.0f},  {780, 1, 0, 1, 18.0f},
                              {859, 2, 0, 1, 18.0f},  {932, 4, 0, 3, 18.0f},  {1031, 1, 0, 1, 18.0f},
                              {1110, 2, 0, 1, 18.0f}, {1177, 3, 0, 1, 18.0f}, {1288, 9, 0, 1, 18.0f},
                              {1294, 9, 0, 1, 18.0f}, {1299, 9, 0, 1, 18.0f}, {1361, 2, 0, 1, 18.0f},
                              {1428, 3, 0, 1, 18.0f},
                          });
  // Every request leaves 28 units out along the aim, as arrows.
  for (const ShotRequest& s : rig.shots) {
    EXPECT_EQ(s.kind, 0);
    EXPECT_NEAR(s.origin.x, 28.0f, 1e-4);
    EXPECT_NEAR(s.direction.x, 1.0f, 1e-6);
  }
}

// Eight seconds of Rivuvovu: cast, toss and a finisher capsule at 85 % damage,
// each cast with the next cast id.
TEST(AttackCycleTrace, RivuvovuGolden) {
  AttackRig rig(1);
  rig.run(60 * 8);
  expect_trace(rig.shots, {
                              {27, 5, 1, 1, 24.0f},
                              {122, 6, 2, 1, 24.0f},
                              {207, 7, 3, 1, 20.4f},
                              {320, 5, 4, 1, 24.0f},
                              {415, 6, 5, 1, 24.0f},
                          });
  for (const ShotRequest& s : rig.shots) EXPECT_EQ(s.kind, 1);
}

// The gaps between releases follow from the animation, the release moment and
// the stage's recovery; ticks only round them up, by less than one tick.
TEST(AttackCycleTrace, GapsFollowAnimationReleaseAndRecovery) {
  struct Case {
    int kind;
    float cooldown;
    std::vector<float> release_moment;  // per stage, seconds into the animation
    std::vector<float> recovery;        // per stage
  };
  const Case cases[] = {
      {0, 0.78f, {0.2f, 0.3f, 0.2f}, {0.77f, 0.77f, 1.46f}},
      {1, 1.02f, {0.2f, 0.3f, 0.4f}, {0.85f, 0.7f, 1.45f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    AttackRig rig(c.kind);
    rig.run(60 * 5);
    ASSERT_GE(rig.shots.size(), 3u);
    for (std::size_t i = 0; i + 1 < 3; ++i) {
      const float expected = 0.6f + c.cooldown * c.recovery[i] + c.release_moment[i + 1] - c.release_moment[i];
      const float actual = static_cast<float>(rig.shots[i + 1].tick - rig.shots[i].tick) * TICK;
      // Rounded up to whole ticks, never by a tick or more.
      EXPECT_GE(actual, expected - 1e-4f);
      EXPECT_LT(actual, expected + TICK);
    }
  }
}

// Request counts of one release by build: signature union, projectile count and echo.
TEST(AttackCycleCounts, ReleasesByBuild) {
  struct Case {
    const char* name;
    int kind;
    int projectile_count;
    float echo;
    bool bloom_barrage;
    int attack_number;   // which attack to look at (1-based)
    int expected_style;
    int expected_total;  // shots over the whole release (rapid arrows included)
  };
  const Case cases[] = {
      {"plain", 0, 1, 0.0f, false, 1, 1, 1},
      {"volley of one", 0, 1, 0.0f, false, 4, 4, 3},
      {"rapid of one", 0, 1, 0.0f, false, 8, 9, 3},
      {"union plain", 0, 3, 0.0f, true, 1, 1, 6},
      {"union volley", 0, 3, 0.0f, true, 4, 4, 8},
      {"union rapid", 0, 3, 0.0f, true, 8, 9, 8},
      {"echo plain", 0, 1, 1.0f, false, 2, 2, 2},
      {"echo volley", 0, 1, 1.0f, false, 4, 4, 4},
      {"echo rapid", 0, 2, 1.0f, false, 8, 9, 5},
      {"spore cast", 1, 3, 1.0f, false, 1, 5, 4},
      {"spore toss", 1, 2, 0.0f, false, 2, 6, 2},
      {"finisher ignores count and echo", 1, 4, 1.0f, false, 3, 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AttackRig rig(c.kind);
    rig.hero->projectile_count = c.projectile_count;
    rig.hero->echo_chance = c.echo;
    if (c.bloom_barrage) {
      rig.hero->fusion_levels["bloom_barrage"] = 1;
      rig.hero->fusion_order.push_back("bloom_barrage");
    }
    rig.hero->_basic_attacks_fired = c.attack_number - 1;
    rig.run(60 * 2);
    ASSERT_FALSE(rig.shots.empty());
    const int first_tick = rig.shots.front().tick;
    int total = 0;
    for (const ShotRequest& s : rig.shots) {
      if (s.tick > first_tick + 50) break;  // the next release is at least 0.9 s away
      EXPECT_EQ(s.style, c.expected_style);
      total += s.count;
    }
    EXPECT_EQ(total, c.expected_total);
  }
}

TEST(AttackCycleCounts, RapidArrowsLeaveAlongTheStoredAimFromWhereTheHeroStands) {
  AttackRig rig(0, {0.0f, 200.0f});
  rig.hero->_basic_attacks_fired = 7;
  rig.run(36);  // the rapid special releases 0.3 s into its animation
  ASSERT_EQ(rig.shots.size(), 1u);
  rig.world.enemies.front()->position = {-200.0f, 0.0f};  // the aim does not follow
  rig.hero->position = {50.0f, 0.0f};
  rig.run(12);
  ASSERT_EQ(rig.shots.size(), 3u);
  for (const ShotRequest& s : rig.shots) EXPECT_NEAR(s.direction.y, 1.0f, 1e-6);
  EXPECT_NEAR(rig.shots[2].origin.x, 50.0f, 1e-4);
  EXPECT_NEAR(rig.shots[2].origin.y, 28.0f, 1e-4);
}

TEST(AttackCycleCounts, StageNineIsAQuickDrawWithSnapStyleAndLongRecovery) {
  const AttackStageInfo nine = HeroAttackCycle::stage_info(9, 0, false);
  EXPECT_EQ(nine.frames, HeroAttackCycle::REVORAD_QUICK_FRAMES);
  EXPECT_EQ(nine.release_step, 2);
  EXPECT_EQ(nine.shot_style, shot_style::SNAP);
  EXPECT_FLOAT_EQ(nine.recovery, 1.46f);
  EXPECT_EQ(nine.cue, AttackCueShape::QuickArc);
  const AttackStageInfo snap = HeroAttackCycle::stage_info(6, 0, false);
  EXPECT_EQ(nine.cue_color.r, snap.cue_color.r);
  EXPECT_EQ(nine.cue_color.b, snap.cue_color.b);
  // A special keeps its stage's recovery.
  EXPECT_FLOAT_EQ(HeroAttackCycle::stage_info(3, shot_style::VOLLEY, false).recovery, 1.46f);
  EXPECT_FLOAT_EQ(HeroAttackCycle::stage_info(8, shot_style::RAPID, false).recovery, 0.77f);
}

TEST(AttackCycleCounts, SpecialsRepeatEverySeventyTwoAttacks) {
  // Volleys on attacks 4, 12, 20, 28 fall on stages 4, 3, 2, 1; rapids on 8, 16, 24, 32 on stages 8, 7, 6, 5.
  const int volley_stages[] = {4, 3, 2, 1};
  const int rapid_stages[] = {8, 7, 6, 5};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(HeroAttackCycle::special_style_for(4 + 8 * k, true), shot_style::VOLLEY);
    EXPECT_EQ(HeroAttackCycle::special_style_for(8 + 8 * k, true), shot_style::RAPID);
  }
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(HeroAttackCycle::stage_for(4 + 8 * k - 1, false), volley_stages[k]);
    EXPECT_EQ(HeroAttackCycle::stage_for(8 + 8 * k - 1, false), rapid_stages[k]);
  }
  for (int n = 1; n <= 72; ++n) {
    EXPECT_EQ(HeroAttackCycle::special_style_for(n, true), HeroAttackCycle::special_style_for(n + 72, true));
    EXPECT_EQ(HeroAttackCycle::special_style_for(n, false), 0);
  }
}

TEST(AttackCycleEmission, StyleAndCastIdAreSetOnlyDuringTheEmission) {
  AttackRig rig(1);
  std::vector<int> seen_styles;
  auto probe = rig.hero->projectile_requested.connect(
      [&](VornHero* h, Vec2, Vec2, float, int, int) { seen_styles.push_back(h->projectile_attack_style); });
  rig.run(60 * 4);
  ASSERT_EQ(seen_styles.size(), 3u);
  EXPECT_EQ(seen_styles, (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(rig.hero->projectile_attack_style, 0);
  EXPECT_EQ(rig.hero->projectile_attack_cast_id, 0);
}

TEST(AttackCycleEmission, AllSporesOfOneCastShareItsId) {
  AttackRig rig(1);
  rig.hero->projectile_count = 3;
  rig.run(60 * 4);
  ASSERT_EQ(rig.shots.size(), 3u);
  EXPECT_EQ(rig.shots[0].count, 3);
  EXPECT_EQ(rig.shots[0].cast_id, 1);
  EXPECT_EQ(rig.shots[1].cast_id, 2);
  EXPECT_EQ(rig.shots[2].cast_id, 3);
  EXPECT_EQ(rig.hero->_spore_cast_id, 3);
}

TEST(AttackCycleRetries, NoEnemyInRangeRetriesWithoutMovingTheCycle) {
  AttackRig rig(0, INFINITE_POINT);
  rig.run(16);
  EXPECT_NEAR(rig.hero->_attack_timer, HeroAttackCycle::NO_TARGET_RETRY, TICK);
  rig.run(60);
  EXPECT_TRUE(rig.shots.empty());
  EXPECT_EQ(rig.hero->_basic_attacks_fired, 0);
  // An enemy walks in: the attack starts within one retry period.
  rig.world.add_enemy({100.0f, 0.0f});
  const int arrived = rig.tick;
  rig.run(8);
  EXPECT_GT(rig.hero->_attack_animation, 0.0f);
  rig.run(30);
  ASSERT_EQ(rig.shots.size(), 1u);
  EXPECT_LE(rig.shots[0].tick - arrived, 8 + 13);
  EXPECT_EQ(rig.shots[0].style, shot_style::QUICK);
}

TEST(AttackCycleRetries, TargetGoneAtReleaseAbandonsWithoutCounting) {
  AttackRig rig(0);
  rig.run(20);  // the attack has started, the release is still ahead
  ASSERT_GT(rig.hero->_attack_animation, 0.0f);
  rig.world.enemies.front()->dead = true;
  for (int i = 0; i < 30 && rig.hero->_attack_animation > 0.0f; ++i) rig.run(1);
  EXPECT_TRUE(rig.shots.empty());
  EXPECT_EQ(rig.hero->_attack_animation, 0.0f);
  EXPECT_EQ(rig.hero->_basic_attacks_fired, 0);
  EXPECT_FLOAT_EQ(rig.hero->_attack_timer, HeroAttackCycle::ABANDON_RETRY);
  EXPECT_EQ(rig.hero->pose, VornHero::Pose::Idle);
  EXPECT_EQ(rig.hero->attack_pose.sprite_offset, HeroAttackPose::SPRITE_ANCHOR);
  // A new enemy: the same first stage comes again.
  rig.world.add_enemy({150.0f, 0.0f}, 1.0e9f);
  rig.run(40);
  ASSERT_EQ(rig.shots.size(), 1u);
  EXPECT_EQ(rig.shots[0].style, shot_style::QUICK);
}

TEST(AttackCycleRetries, EnemyExactlyAtRangeIsNotChosenButKeepsAStartedAttack) {
  // The scene's own search (no owner) over the "enemies" group.
  SceneTree tree;
  auto* hero = tree.root()->emplace_child<VornHero>();
  load_tables();
  hero->setup(1, "Revorad", 0);
  auto* enemy = tree.root()->emplace_child<VornEnemy>();
  enemy->add_to_group("enemies");
  enemy->health = enemy->max_health = 1.0e9f;
  int requests = 0;
  auto c = hero->projectile_requested.connect([&](VornHero*, Vec2, Vec2, float, int, int) { ++requests; });

  enemy->position = {hero->attack_range, 0.0f};
  for (int i = 0; i < 40; ++i) hero->physics_process(TICK);
  EXPECT_EQ(requests, 0);
  EXPECT_EQ(hero->_attack_animation, 0.0f);

  enemy->position = {hero->attack_range - 1.0f, 0.0f};
  for (int i = 0; i < 9; ++i) hero->physics_process(TICK);
  ASSERT_GT(hero->_attack_animation, 0.0f);
  enemy->position = {hero->attack_range, 0.0f};  // edge: out of the query, still the remembered target
  for (int i = 0; i < 14; ++i) hero->physics_process(TICK);
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(hero->_basic_attacks_fired, 1);
}

TEST(AttackCycleCancel, FallingDropsRapidArrowsAndRestartsAtStageOne) {
  AttackRig rig(0);
  rig.hero->_basic_attacks_fired = 7;
  rig.run(36);  // the rapid special releases 0.3 s into its animation
  ASSERT_EQ(rig.shots.size(), 1u);
  ASSERT_EQ(rig.hero->_rapid_arrows_remaining, 2);
  rig.hero->take_damage(1000.0f);
  ASSERT_FALSE(rig.hero->active);
  EXPECT_EQ(rig.hero->_rapid_arrows_remaining, 0);
  EXPECT_EQ(rig.hero->_basic_attacks_fired, 0);
  EXPECT_FLOAT_EQ(rig.hero->_attack_timer, HeroAttackCycle::START_DELAY);
  rig.run(60);
  EXPECT_EQ(rig.shots.size(), 1u);  // a fallen hero never attacks

  // After a revive the first attack starts 0.25 s after the hero stands, at stage 1.
  rig.hero->revive(1.0f);
  const int stood = rig.tick;
  rig.run(60);
  ASSERT_EQ(rig.shots.size(), 2u);
  EXPECT_EQ(rig.shots[1].style, shot_style::QUICK);
  const int start_tick = rig.shots[1].tick - 13;  // release 0.2 s into the animation
  EXPECT_NEAR((start_tick - stood) * TICK, HeroAttackCycle::START_DELAY, 2.0f * TICK);
}

TEST(AttackCycleCancel, TurningTheAttackOffCancelsAndClearsSporeEffects) {
  AttackRig rig(1);
  rig.run(80);
  ASSERT_EQ(rig.shots.size(), 1u);
  rig.hero->set_basic_attack_enabled(true);  // unchanged: nothing happens
  EXPECT_EQ(rig.hero->_basic_attacks_fired, 1);
  EXPECT_EQ(rig.hooks.clears, 0);

  rig.hero->set_basic_attack_enabled(false);
  EXPECT_EQ(rig.hero->_basic_attacks_fired, 0);
  EXPECT_EQ(rig.hero->_attack_animation, 0.0f);
  EXPECT_EQ(rig.hooks.clears, 1);
  rig.run(120);
  EXPECT_EQ(rig.shots.size(), 1u);

  rig.hero->set_basic_attack_enabled(true);
  rig.run(60);
  ASSERT_EQ(rig.shots.size(), 2u);
  EXPECT_EQ(rig.shots[1].style, shot_style::SPORE_CAST);
  EXPECT_EQ(rig.shots[1].cast_id, 2);  // cast ids keep counting over the hero's life
}

TEST(AttackCyclePose, StandingMovesTheWholeSpriteRunningOnlyTheUpperBody) {
  const AttackStageInfo held = HeroAttackCycle::stage_info(2, 0, false);
  const float p = 0.5f;  // sin(pi/2) = 1: the full shift
  const HeroAttackPose standing = HeroAttackCycle::pose(held, p, 3, -1.0f, false, false);
  EXPECT_FALSE(standing.split);
  EXPECT_NEAR(standing.sprite_offset.x, 7.0f, 1e-5);  // side -1 x shift -7
  EXPECT_NEAR(standing.sprite_offset.y, -35.0f - 2.0f, 1e-5);
  EXPECT_NEAR(standing.sprite_rotation, 0.13f, 1e-5);
  EXPECT_EQ(standing.upper_offset, Vec2{});
  EXPECT_EQ(standing.frame, HeroAttackCycle::REVORAD_HELD_FRAMES[3]);

  const AttackStageInfo toss = HeroAttackCycle::stage_info(2, 0, true);
  const HeroAttackPose running = HeroAttackCycle::pose(toss, p, 1, 1.0f, true, true);
  EXPECT_TRUE(running.split);
  EXPECT_EQ(running.sprite_offset, HeroAttackPose::SPRITE_ANCHOR);
  EXPECT_EQ(running.sprite_rotation, 0.0f);
  EXPECT_NEAR(running.upper_offset.x, 11.0f, 1e-5);
  EXPECT_NEAR(running.upper_rotation, 0.12f, 1e-5);
  EXPECT_EQ(running.frame, 1);  // the toss's frame 2 shows as frame 1 on a running upper body
}

}  // namespace
}  // namespace vg::combat_test
