/*
 * Drives one enemy at a time in steps of a sixtieth of a second and checks its movement, special
 * windows, contact hits, slows, steering, recycling and replica motion. The enemy asks a fake
 * owner for a hero, for separation, for recycling and for the environment push, and offers it
 * attacks and slows. The owner records these calls, and its switches decide whether the enemy
 * applies the effect itself. Tests call setup first and then write positions and timers directly,
 * which puts the enemy in the wanted state without waiting for it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "enemy_fixture.h"
#include "platform/core/pcg32.h"

namespace vg {
namespace {

using test::TICK;

// The enemy keeps raw pointers to the generator and the owner, and the owner to the hero. The
// enemy is declared last and so is destroyed first, while everything it points to still exists.
class EnemyBehaviour : public ::testing::Test {
 protected:
  void SetUp() override { test::install_chapters({{600, 1, 1, 1}}); }
  void TearDown() override { ExpeditionChapters::unload(); }

  // Configures the fixture's one enemy and returns that same object, so a second call in a test
  // would change the first enemy instead of adding another.
  VornEnemy& spawn(int kind, Vec2 at, bool elite = false) {
    enemy.rng = &rng;
    enemy.owner = &owner;
    enemy.setup(kind, 0.0, elite, 0);
    enemy.position = at;
    enemy._recycle_timer = 1e9f;  // no recycling unless a test asks for it
    return enemy;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) enemy.tick(TICK);
  }

  Pcg32 rng{77};
  VornHero hero;
  test::FakeOwner owner;
  VornEnemy enemy;

 public:
  EnemyBehaviour() { owner.hero = &hero; }
};

// Follows one charge from the first cooldown to the end of its window. The walking step is
// measured on update 132, at about the 2.2 s mark, and the charge must be running after update
// 133. The hero stands 3000 away, so distance plays no part in opening the window.
TEST_F(EnemyBehaviour, BeetleChargesEveryFewSecondsEvenFarFromAnyHero) {
  hero.position = {3000.0f, 0.0f};
  spawn(1, {0.0f, 0.0f});
  // The first window opens once 2.2 s of updates have passed.
  ticks(131);
  EXPECT_FALSE(enemy.charging());
  Vec2 before = enemy.position;
  enemy.tick(TICK);
  const float walk_step = (enemy.position - before).length();
  ticks(1);
  ASSERT_TRUE(enemy.charging());
  // The next cooldown is already drawn when the window opens, not when it closes, and falls in the
  // range from 3.2 s up to 4.4 s.
  EXPECT_GE(enemy.special_cooldown(), 3.2f);
  EXPECT_LT(enemy.special_cooldown(), 4.4f);
  EXPECT_EQ(enemy.sprite().tint, VornEnemy::CHARGE_TINT);
  before = enemy.position;
  enemy.tick(TICK);
  const float charge_step = (enemy.position - before).length();
  EXPECT_NEAR(charge_step / walk_step, 2.05f, 0.02f);
  // The window lasts 0.72 s.
  int open = 2;
  // The count starts at 2 because the opening update and the one that measured the charge step are
  // already behind. At 0.72 s the window covers about 43 updates; the limit of 100 ends the loop
  // if it never closes.
  while (enemy.charging() && open < 100) {
    enemy.tick(TICK);
    ++open;
  }
  EXPECT_NEAR(open * TICK, 0.72f, 2 * TICK);
  EXPECT_EQ(enemy.sprite().tint, Color());
}

// A kind 2 enemy gets a special window too, but it only raises contact damage: the step stays at
// plain speed and the sprite keeps its default tint.
TEST_F(EnemyBehaviour, MothWindowHitsHarderButNeitherChargesNorTints) {
  hero.position = {3000.0f, 0.0f};
  spawn(2, {0.0f, 0.0f});
  enemy._special_cooldown = 0.0f;
  Vec2 before = enemy.position;
  enemy.tick(TICK);
  EXPECT_GT(enemy.special_time_left(), 0.0f);
  EXPECT_FALSE(enemy.charging());
  EXPECT_EQ(enemy.sprite().tint, Color());
  const float step = (enemy.position - before).length();
  EXPECT_NEAR(step, enemy.speed * TICK, enemy.speed * TICK * 0.01f);

  struct Case {
    int kind;
    float cooldown;
    float factor;
  };
  // A cooldown of 0 opens the window in the same tick that makes contact, so the 1.35 factor
  // already applies to that first hit. With 5 s left the window stays shut and the hit is plain.
  // Zero speed keeps the hero 20 away, within reach.
  for (const Case c : {Case{2, 0.0f, 1.35f}, Case{2, 5.0f, 1.0f}, Case{1, 0.0f, 1.35f}, Case{1, 5.0f, 1.0f}}) {
    test::FakeOwner o;
    o.hero = &hero;
    o.take_attacks_over = true;
    VornEnemy e;
    e.owner = &o;
    e.setup(c.kind, 0.0);
    e.speed = 0.0f;
    e._special_cooldown = c.cooldown;
    hero.position = {20.0f, 0.0f};
    e.tick(TICK);
    ASSERT_EQ(o.attacks.size(), 1u);
    EXPECT_FLOAT_EQ(o.attacks[0].damage, e.contact_damage * c.factor) << c.kind << " " << c.cooldown;
    EXPECT_EQ(o.attacks[0].kind, "contact");
  }
}

// Standing exactly at 34, or 50 for an elite, is out of reach, and 0.01 closer is in. Speed 0
// holds that distance exactly, and the long special cooldown keeps a charge from changing it.
TEST_F(EnemyBehaviour, ContactNeedsToBeStrictlyInRangeAndWaitsBetweenHits) {
  owner.take_attacks_over = true;
  for (const bool elite : {false, true}) {
    // Both rounds share the fixture's owner, so hits recorded for the normal enemy must not count
    // for the elite.
    owner.attacks.clear();
    VornEnemy e;
    e.owner = &owner;
    e.setup(1, 0.0, elite);
    e.speed = 0.0f;
    e._special_cooldown = 100.0f;
    const float range = elite ? 50.0f : 34.0f;
    hero.position = {range, 0.0f};
    for (int i = 0; i < 10; ++i) e.tick(TICK);
    EXPECT_TRUE(owner.attacks.empty()) << elite;
    hero.position = {range - 0.01f, 0.0f};
    e.tick(TICK);
    ASSERT_EQ(owner.attacks.size(), 1u);
    for (int i = 0; i < 43; ++i) e.tick(TICK);
    EXPECT_EQ(owner.attacks.size(), 1u);  // 0.717 s later: still cooling down
    e.tick(TICK);
    EXPECT_EQ(owner.attacks.size(), 2u);  // 0.733 s later
  }
}

// Traces the whole tongue with the hero at exactly 170, which still counts as in range. The first
// tick opens the window; the hit comes 22 ticks later as the animation reaches frame 3 of 0 to 5.
// The window is still open 43 ticks after the start (0.717 s) and over after 44 (0.733 s).
TEST_F(EnemyBehaviour, FrogTongueStartsAtItsRangeAndLandsOnceHalfwayThrough) {
  owner.take_attacks_over = true;
  hero.position = {170.0f, 0.0f};
  spawn(0, {0.0f, 0.0f});
  enemy._special_cooldown = 0.0f;
  enemy.tick(TICK);
  ASSERT_GT(enemy.special_time_left(), 0.0f);
  EXPECT_EQ(enemy.sprite().attack_frame, 0);
  EXPECT_GE(enemy.special_cooldown(), 3.2f);
  EXPECT_LT(enemy.special_cooldown(), 4.2f);
  const Vec2 start = enemy.position;
  ticks(21);
  EXPECT_TRUE(owner.attacks.empty());
  EXPECT_EQ(enemy.sprite().attack_frame, 2);
  enemy.tick(TICK);  // 0.367 s in: frame 3
  ASSERT_EQ(owner.attacks.size(), 1u);
  EXPECT_EQ(owner.attacks[0].kind, "frostfrog");
  EXPECT_FLOAT_EQ(owner.attacks[0].damage, enemy.contact_damage * 0.8f);
  ticks(21);
  EXPECT_EQ(owner.attacks.size(), 1u);
  EXPECT_EQ(enemy.position, start);  // stands still for the whole tongue
  EXPECT_EQ(enemy.sprite().attack_frame, 5);
  ticks(1);
  EXPECT_LE(enemy.special_time_left(), 0.0f);
}

// The range is tested again when the tongue lands, so stepping from 170 to 170.5 during the
// animation avoids the hit. The 51 ticks in total outlast the window, and the new cooldown of at
// least 3.2 s rules out a second tongue meanwhile.
TEST_F(EnemyBehaviour, FrogTongueMissesATargetThatLeftItsRange) {
  owner.take_attacks_over = true;
  hero.position = {170.0f, 0.0f};
  spawn(0, {0.0f, 0.0f});
  enemy._special_cooldown = 0.0f;
  enemy.tick(TICK);
  ticks(10);
  hero.position = {170.5f, 0.0f};
  ticks(40);
  EXPECT_TRUE(owner.attacks.empty());
  // Just outside the range with the tongue ready: the frog walks instead.
  VornEnemy far;
  far.owner = &owner;
  far.setup(0, 0.0);
  far._special_cooldown = 0.0f;
  hero.position = {170.01f, 0.0f};
  far.tick(TICK);
  EXPECT_LE(far.special_time_left(), 0.0f);
  EXPECT_GT(far.position.x, 0.0f);
}

TEST_F(EnemyBehaviour, FrogTongueHitsAndSlowsTheHeroUnlessTheAttackIsHandedOver) {
  for (const bool handed_over : {false, true}) {
    VornHero target;
    test::FakeOwner o;
    o.hero = &target;
    o.take_attacks_over = handed_over;
    VornEnemy frog;
    frog.owner = &o;
    frog.setup(0, 0.0);
    frog._special_cooldown = 0.0f;
    target.position = {100.0f, 0.0f};
    // The tongue lands on the 23rd tick, so the loop ends right there. The hero is never ticked,
    // which is why its slow timer still shows the full 2 s.
    for (int i = 0; i < 23; ++i) frog.tick(TICK);
    ASSERT_EQ(o.attacks.size(), 1u);
    if (handed_over) {
      EXPECT_FLOAT_EQ(target.health, target.max_health);
      EXPECT_FLOAT_EQ(target._movement_slow_multiplier, 1.0f);
    } else {
      EXPECT_NEAR(target.health, target.max_health - frog.contact_damage * 0.8f, 1e-4);
      EXPECT_NEAR(target._movement_slow_multiplier, 0.58f, 1e-6);
      EXPECT_FLOAT_EQ(target._movement_slow_timer, 2.0f);
    }
  }
}

// A hero 60 away is too close: the frog steps back along -x yet keeps looking right, towards the
// hero. At 300 it walks closer. The cooldown of 10 s prevents a tongue, which would hold it still,
// and the zero wander bias keeps sideways drift out of the step.
TEST_F(EnemyBehaviour, FrogKeepsItsDistanceFacingItsTarget) {
  struct Case {
    float hero_x;
    float expect_sign;  // direction of the frog's step along x
    bool facing_left;
  };
  for (const Case c : {Case{60.0f, -1.0f, false}, Case{-60.0f, 1.0f, true}, Case{300.0f, 1.0f, false}}) {
    test::FakeOwner o;
    o.hero = &hero;
    VornEnemy frog;
    frog.owner = &o;
    frog.setup(0, 0.0);
    frog._special_cooldown = 10.0f;
    frog._wander_bias = 0.0f;
    hero.position = {c.hero_x, 0.0f};
    frog.tick(TICK);
    EXPECT_GT(frog.position.x * c.expect_sign, 0.0f) << c.hero_x;
    EXPECT_EQ(frog.sprite().facing_left, c.facing_left) << c.hero_x;
  }
}

// Strength and duration are merged separately. A slow of 0.3 for 5 s and one of 0.6 for 1 s leave
// the multiplier at 1 - 0.6 = 0.4 for the full 5 s, so the stronger slow outlives its own second.
TEST_F(EnemyBehaviour, SlowsKeepTheStrongestMultiplierAndTheLongestTimer) {
  hero.position = {3000.0f, 0.0f};
  spawn(1, {0.0f, 0.0f});
  enemy._special_cooldown = 100.0f;
  enemy.apply_slow(0.3f, 5.0f);
  enemy.apply_slow(0.6f, 1.0f);
  EXPECT_FLOAT_EQ(enemy.slow_multiplier(), 0.4f);
  EXPECT_FLOAT_EQ(enemy.slow_time_left(), 5.0f);
  ticks(2);
  Vec2 before = enemy.position;
  enemy.tick(TICK);
  const float slowed_step = (enemy.position - before).length();
  EXPECT_NEAR(slowed_step, enemy.speed * 0.4f * TICK, enemy.speed * TICK * 0.01f);
  ticks(60 * 5);
  EXPECT_FLOAT_EQ(enemy.slow_multiplier(), 1.0f);
  EXPECT_FALSE(enemy.slowed());

  enemy.apply_authoritative_slow(1.5f, 1.0f);
  EXPECT_FLOAT_EQ(enemy.slow_multiplier(), 0.2f);  // strength counts as at most 0.8
  // A slow with either value not finite is dropped whole: the 9 s that come with the NaN strength
  // must not reach the timer.
  enemy.apply_authoritative_slow(std::numeric_limits<float>::quiet_NaN(), 9.0f);
  enemy.apply_authoritative_slow(0.5f, std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(enemy.slow_time_left(), 1.0f);
}

// The hook is asked in both cases with the unchanged strength and duration; its answer alone
// decides whether the enemy slows itself.
TEST_F(EnemyBehaviour, SlowHookDecidesWhetherTheSlowAppliesHere) {
  for (const bool over : {false, true}) {
    test::FakeOwner o;
    o.take_slows_over = over;
    VornEnemy e;
    e.owner = &o;
    e.setup(1, 0.0);
    e.apply_slow(0.5f, 2.0f, &hero);
    ASSERT_EQ(o.slows_submitted.size(), 1u);
    EXPECT_EQ(o.slows_submitted[0], std::make_pair(0.5f, 2.0f));
    EXPECT_EQ(e.slowed(), !over);
  }
}

TEST_F(EnemyBehaviour, SeparationRefreshesFifteenTimesASecondNearAndFiveFar) {
  struct Case {
    float distance;
    int refreshes;
  };
  for (const Case c : {Case{200.0f, 15}, Case{1500.0f, 5}}) {
    test::FakeOwner o;
    VornHero h;
    o.hero = &h;
    VornEnemy e;
    e.owner = &o;
    e.setup(1, 0.0);
    e.speed = 0.0f;
    e._recycle_timer = 1e9f;
    h.position = {c.distance, 0.0f};
    e.tick(TICK);  // settles the interval
    const int before = o.separation_calls;
    for (int i = 0; i < 60; ++i) e.tick(TICK);
    // The refresh timer may stand anywhere in its period when counting begins, so a span of one
    // second can hold one refresh more or fewer.
    EXPECT_NEAR(o.separation_calls - before, c.refreshes, 1) << c.distance;
  }
}

TEST_F(EnemyBehaviour, CrossingTheNearDistanceKeepsTheSameFractionOfTheRefreshPeriod) {
  hero.position = {1000.0f, 0.0f};
  spawn(1, {0.0f, 0.0f});
  enemy.speed = 0.0f;
  ticks(3);
  ASSERT_FLOAT_EQ(enemy.steering_interval(), VornEnemy::FAR_STEERING_INTERVAL);
  const float before = enemy.separation_time_left();
  hero.position = {100.0f, 0.0f};
  enemy.tick(TICK);
  EXPECT_FLOAT_EQ(enemy.steering_interval(), VornEnemy::NEAR_STEERING_INTERVAL);
  // The far period is three times the near one, so the time left shrinks to a third and then loses
  // the current tick. With 0.15 s left that gives 0.05 - 0.017 = 0.033 s; with 0.03 s left it
  // drops below zero, and one near period is added.
  float expected = before / 3.0f - TICK;
  if (expected <= 0.0f) expected += VornEnemy::NEAR_STEERING_INTERVAL;
  EXPECT_NEAR(enemy.separation_time_left(), expected, 1e-5);
}

TEST_F(EnemyBehaviour, SteeringBlendsTowardsSeparationAndRestartsAfterInvalidation) {
  owner.separation = {0.0f, 1.0f};
  hero.position = {1000.0f, 0.0f};
  spawn(1, {0.0f, 0.0f});
  enemy._wander_bias = 0.0f;
  enemy._wander_phase = 0.0f;
  enemy.tick(TICK);
  // The first steering is taken at once.
  ASSERT_TRUE(enemy.steering_ready());
  EXPECT_NEAR(enemy.movement_direction().length(), 1.0f, 1e-4);
  ticks(30);
  // Separation weighs 1.15 against a pursuit of length 1, so the blend settles near (0.66, 0.75).
  // The hero is far enough away that the pursuit direction hardly turns during the 30 ticks, and
  // the tolerance covers what the blend still lacks.
  const Vec2 expected = (Vec2{1.0f, 0.0f} + Vec2{0.0f, 1.15f}).normalized();
  EXPECT_NEAR(enemy.steering_direction().x, expected.x, 0.02f);
  EXPECT_NEAR(enemy.steering_direction().y, expected.y, 0.02f);
  enemy.invalidate_steering();
  EXPECT_FALSE(enemy.steering_ready());
  EXPECT_EQ(enemy.movement_direction(), Vec2{});
  EXPECT_EQ(enemy.cached_separation(), Vec2{});
}

// A successful recycle ends the tick before the environment push, so the enemy stays exactly where
// the owner put it. The timer is drawn anew all the same, between 1.1 s and 1.6 s.
TEST_F(EnemyBehaviour, RecycledEnemySkipsTheRestOfItsTick) {
  hero.position = {500.0f, 0.0f};
  spawn(1, {0.0f, 0.0f});
  owner.recycle_moves = true;
  owner.recycle_to = {900.0f, 900.0f};
  enemy._recycle_timer = 0.0f;
  enemy.tick(TICK);
  EXPECT_EQ(owner.recycle_calls, 1);
  EXPECT_EQ(enemy.position, (Vec2{900.0f, 900.0f}));
  EXPECT_EQ(owner.resolve_calls, 0);
  EXPECT_GE(enemy.recycle_time_left(), 1.1f);
  EXPECT_LT(enemy.recycle_time_left(), 1.6f);
  owner.recycle_moves = false;
  enemy._recycle_timer = 0.0f;
  enemy.tick(TICK);
  EXPECT_EQ(owner.recycle_calls, 2);
  EXPECT_EQ(owner.resolve_calls, 1);  // not moved: the tick goes on
}

// Having no target stops the cooldown as well as the movement: after two seconds of ticks it has
// not run down, so no special is saved up for the hero's return.
TEST_F(EnemyBehaviour, WithoutAStandingHeroTheEnemyStandsStillWithFrozenTimers) {
  hero.active = false;
  spawn(1, {5.0f, 5.0f});
  const float cooldown = enemy.special_cooldown();
  ticks(120);
  EXPECT_EQ(enemy.position, (Vec2{5.0f, 5.0f}));
  EXPECT_FLOAT_EQ(enemy.special_cooldown(), cooldown);
  EXPECT_EQ(owner.resolve_calls, 0);
  // Without an owner and outside a tree there is nobody to chase either.
  VornEnemy alone;
  alone.setup(1, 0.0);
  alone.tick(TICK);
  EXPECT_EQ(alone.position, Vec2{});
}

TEST_F(EnemyBehaviour, ReplicaGlidesToTheHostsRowsAndJumpsBeyondThreeHundred) {
  spawn(1, {0.0f, 0.0f});
  enemy.world_replica = true;
  enemy.set_world_motion({40.0f, 0.0f}, 2, false, true, true);
  EXPECT_EQ(enemy.position, (Vec2{40.0f, 0.0f}));  // initial: always a jump
  const int resets = enemy.interpolation_resets();
  enemy.set_world_motion({340.0f, 0.0f}, -1, false, false);  // exactly 300 away: glide
  EXPECT_EQ(enemy.position, (Vec2{40.0f, 0.0f}));
  enemy.tick(TICK);
  // The glide covers a fixed share of the remaining way: 1 - exp(-0.2) is about 0.181, so the
  // first tick moves 54.4 of 300, to about 94.4.
  EXPECT_NEAR(enemy.position.x, 40.0f + 300.0f * (1.0f - std::exp(-12.0f * TICK)), 1e-3);
  EXPECT_EQ(enemy.interpolation_resets(), resets);
  enemy.set_world_motion({641.0f, 0.0f}, 9, true, false);  // 301 away: jump
  EXPECT_EQ(enemy.position, (Vec2{641.0f, 0.0f}));
  EXPECT_EQ(enemy.interpolation_resets(), resets + 1);
  // The frame 9 that was sent is limited to 5, the last attack frame.
  EXPECT_EQ(enemy.world_attack_frame, 5);
  EXPECT_FALSE(enemy.steering_ready());
  // A position that is not finite discards the whole row, even an initial one: the target stays
  // and the attack frame remains 5 instead of becoming 0.
  enemy.set_world_motion({std::numeric_limits<float>::quiet_NaN(), 0.0f}, 0, false, false, true);
  EXPECT_EQ(enemy.world_target_position, (Vec2{641.0f, 0.0f}));
  enemy.tick(TICK);
  EXPECT_EQ(enemy.sprite().attack_frame, 5);
  // A replica asks its owner nothing.
  EXPECT_EQ(owner.nearest_hero_calls, 0);
  EXPECT_EQ(owner.resolve_calls, 0);
  // Its slow only tints it.
  enemy.apply_authoritative_slow(0.5f, 0.05f);
  enemy.tick(TICK);
  EXPECT_EQ(enemy.sprite().tint, VornEnemy::REPLICA_SLOW_TINT);
  ticks(3);
  EXPECT_EQ(enemy.sprite().tint, Color());
  // A frame of -1 ends the attack animation and lets the walking frames run again.
  enemy.set_world_motion({641.0f, 0.0f}, -1, false, false);
  ticks(13);
  EXPECT_GE(enemy.sprite().frame, 0);
  EXPECT_EQ(enemy.sprite().attack_frame, -1);
}

// A freshly set up enemy reports a relocation on the first question, and asking clears the report.
// A move of exactly 300 is no jump, while 300 to 601 is.
TEST_F(EnemyBehaviour, BatchRelocationIsReportedOnceAfterAJump) {
  spawn(1, {0.0f, 0.0f});
  EXPECT_TRUE(enemy.consume_batch_relocation());
  EXPECT_FALSE(enemy.consume_batch_relocation());
  enemy.position = {300.0f, 0.0f};
  EXPECT_FALSE(enemy.consume_batch_relocation());
  enemy.position = {601.0f, 0.0f};
  EXPECT_TRUE(enemy.consume_batch_relocation());
  EXPECT_FALSE(enemy.consume_batch_relocation());
}

// Both conditions stop the tick before the owner is even asked for a hero, as the zero call count
// shows.
TEST_F(EnemyBehaviour, UnconfirmedOrDeadEnemiesDoNotTick) {
  hero.position = {500.0f, 0.0f};
  spawn(1, {0.0f, 0.0f});
  enemy.set_tick_enabled(false);
  ticks(10);
  EXPECT_EQ(enemy.position, Vec2{});
  enemy.set_tick_enabled(true);
  enemy.dead = true;
  ticks(10);
  EXPECT_EQ(enemy.position, Vec2{});
  EXPECT_EQ(owner.nearest_hero_calls, 0);
}

}  // namespace
}  // namespace vg
