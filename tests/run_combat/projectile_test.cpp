/*
 * Fires projectiles from a hero into a CombatWorld and checks how they are launched, how they
 * sweep for hits and how they end. The usual path is to set the hero's multipliers, fire through
 * the rig, place enemies or walls, step the projectile by hand with a fixed tick, then read enemy
 * health, the projectile's own fields and the spore hits recorded by the hooks. One test drives
 * the same path through a SceneTree, so that several fixed ticks fall in one frame. Multipliers
 * are set before firing because the tests read their results from the new projectile.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "combat_fixture.h"
#include "platform/scene/scene_tree.h"
#include "run/shot_style.h"
#include "run/vorn_projectile.h"

namespace vg::combat_test {
namespace {

// A projectile fired by a hero (or by nobody) into a CombatWorld. The style
// and cast id are set on the hero as its emission would set them.
struct ShotRig {
  // Members are destroyed in reverse order, so the parent node goes before the hero and the world
  // that its projectiles were given.
  CombatWorld world;
  std::unique_ptr<VornHero> hero;
  RecordingHooks hooks;
  Pcg32 rng;
  Node parent;

  explicit ShotRig(int kind = 0) {
    hero = make_hero(kind, &world);
    hero->ability_hooks = &hooks;
    rng.seed(3);
    hero->combat_rng = &rng;
    // With no critical hits, a hit costs exactly the damage passed in. The tests rely on this when
    // they expect 50 health to become 40.
    hero->crit_chance = 0.0f;
  }

  // Returns the fan in pellet order. With with_hero false the projectile gets a null hero, yet the
  // kind is still taken from the rig's hero, so a spore can fly with nobody behind it.
  std::vector<VornProjectile*> fire(int count, int style, Vec2 origin = {}, Vec2 direction = {1.0f, 0.0f},
                                    float damage = 10.0f, int cast_id = 0, bool with_hero = true) {
    hero->projectile_attack_style = style;
    hero->projectile_attack_cast_id = cast_id;
    auto fan = VornProjectile::create_fan(parent, &world, with_hero ? hero.get() : nullptr, origin, direction, damage,
                                          count, hero->hero_kind);
    // Style and cast id are cleared as soon as the fan exists, so a projectile has to carry its
    // own copies. The capsule test depends on this: it expects cast 7 at the hit, long after the
    // hero's id is back to 0.
    hero->projectile_attack_style = 0;
    hero->projectile_attack_cast_id = 0;
    return fan;
  }
};

// Does not stop when the projectile finishes. Some tests use that to show that further ticks on a
// finished projectile change nothing.
void fly(VornProjectile& p, int ticks) {
  for (int i = 0; i < ticks; ++i) p.tick(TICK);
}

// Pellets spread evenly around the aim, at (index - (count - 1) / 2) times a spacing that depends
// on the style. Four volley pellets with spacing 0.18 start at -1.5 * 0.18 = -0.27, and two quick
// ones with spacing 0.16 sit at -0.08 and 0.08.
TEST(ProjectileFan, OffsetsAroundTheAim) {
  struct Case {
    int count;
    int style;
    std::vector<float> angles;
  };
  const Case cases[] = {
      {1, shot_style::QUICK, {0.0f}},
      {2, shot_style::QUICK, {-0.08f, 0.08f}},
      {3, shot_style::VOLLEY, {-0.18f, 0.0f, 0.18f}},
      {3, shot_style::SNAP, {-0.16f, 0.0f, 0.16f}},
      {4, shot_style::VOLLEY, {-0.27f, -0.09f, 0.09f, 0.27f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ShotRig rig;
    const auto fan = rig.fire(c.count, c.style);
    // A fatal check, because the loop below indexes the expected angles by fan position.
    ASSERT_EQ(fan.size(), c.angles.size());
    for (std::size_t i = 0; i < fan.size(); ++i) {
      EXPECT_NEAR(fan[i]->velocity.angle(), c.angles[i], 1e-5);
      EXPECT_NEAR(fan[i]->rotation, c.angles[i], 1e-5);
      EXPECT_EQ(fan[i]->_pellet_index, static_cast<int>(i));
      EXPECT_EQ(fan[i]->_pellet_count, c.count);
      EXPECT_TRUE(fan[i]->is_in_group("projectiles"));
      EXPECT_EQ(fan[i]->attack_style, c.style);
    }
  }
  EXPECT_EQ(VornProjectile::request_sound(0, shot_style::RAPID), "arrow");
  EXPECT_EQ(VornProjectile::request_sound(1, shot_style::SPORE_CAPSULE), "field");
  EXPECT_EQ(VornProjectile::request_sound(1, shot_style::SPORE_TOSS), "spore");
}

// The full-damage pellet has index (count - 1) / 2 in whole numbers: 0 of two, 1 of four, 2 of
// five. The others deal 0.45 of the damage, 4.5 out of 10. The rig is a spore hero in each row, so
// the last row shows that the share follows the style and not the hero's kind.
TEST(ProjectileFan, OnlyTheMiddleSporeDealsFullDamage) {
  struct Case {
    int count;
    int style;
    std::vector<float> damage;
  };
  const Case cases[] = {
      {2, shot_style::SPORE_CAST, {10.0f, 4.5f}},
      {4, shot_style::SPORE_TOSS, {4.5f, 10.0f, 4.5f, 4.5f}},
      {5, shot_style::SPORE_CAST, {4.5f, 4.5f, 10.0f, 4.5f, 4.5f}},
      {3, shot_style::QUICK, {10.0f, 10.0f, 10.0f}},  // arrows have no side share
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ShotRig rig(1);
    const auto fan = rig.fire(c.count, c.style);
    ASSERT_EQ(fan.size(), c.damage.size());
    for (std::size_t i = 0; i < fan.size(); ++i) EXPECT_FLOAT_EQ(fan[i]->damage, c.damage[i]);
  }
}

// Multipliers scale the base values: the fast long arrow flies at 720 * 1.5 = 1080 for 1.55 * 2 =
// 3.1 s with a radius of 34 * 1.5 = 51. Hits are pierce plus one, so pierce 2 gives 3. The capsule
// is the exception and keeps a single hit even with pierce 4.
TEST(ProjectileSetup, SpeedLifetimeRadiusAndHitsFromTheHero) {
  struct Case {
    const char* name;
    int kind;
    int style;
    float speed_mult, duration_mult, area_mult;
    int pierce;
    float speed, lifetime, radius, sprite_scale;
    int hits;
  };
  const Case cases[] = {
      {"arrow", 0, shot_style::QUICK, 1.0f, 1.0f, 1.0f, 0, 720.0f, 1.55f, 34.0f, 1.0f, 1},
      {"fast long arrow", 0, shot_style::HELD, 1.5f, 2.0f, 1.5f, 2, 1080.0f, 3.1f, 51.0f, 1.5f, 3},
      {"spore", 1, shot_style::SPORE_CAST, 1.0f, 1.0f, 1.0f, 1, 520.0f, 1.55f, 34.0f, 1.0f, 2},
      {"capsule", 1, shot_style::SPORE_CAPSULE, 1.0f, 1.0f, 1.0f, 4, 430.0f, 1.55f, 34.0f, 1.16f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShotRig rig(c.kind);
    rig.hero->projectile_speed_multiplier = c.speed_mult;
    rig.hero->duration_multiplier = c.duration_mult;
    rig.hero->area_multiplier = c.area_mult;
    rig.hero->projectile_pierce = c.pierce;
    VornProjectile* p = rig.fire(1, c.style).front();
    EXPECT_NEAR(p->velocity.length(), c.speed, 1e-3);
    EXPECT_NEAR(p->lifetime, c.lifetime, 1e-5);
    EXPECT_NEAR(p->hit_radius, c.radius, 1e-4);
    EXPECT_NEAR(p->_sprite.scale, c.sprite_scale, 1e-5);
    EXPECT_EQ(p->remaining_hits, c.hits);
    EXPECT_EQ(p->z_index, VornProjectile::DRAW_DEPTH);
    EXPECT_FLOAT_EQ(p->_sprite.cell_height, c.kind == 0 ? 36.0f : 40.0f);
  }
}

// The rig's hero has pierce, area and slow set, and fire is given cast 9, so a value leaking from
// the hero would show up in one of the checks.
TEST(ProjectileSetup, WithoutAHeroEveryFactorIsNeutral) {
  ShotRig rig(1);
  rig.hero->projectile_pierce = 3;
  rig.hero->area_multiplier = 2.0f;
  rig.hero->slow_strength = 0.5f;
  VornProjectile* p = rig.fire(1, shot_style::SPORE_CAST, {}, {1, 0}, 10.0f, 9, false).front();
  EXPECT_EQ(p->attack_style, 0);
  EXPECT_EQ(p->attack_cast_id, 0);
  EXPECT_EQ(p->remaining_hits, 1);
  EXPECT_FLOAT_EQ(p->hit_radius, 34.0f);
  // At 20 units the enemy is already inside the 34-unit radius, so one tick is enough for the hit.
  VornEnemy* enemy = rig.world.add_enemy({20.0f, 0.0f}, 50.0f);
  fly(*p, 1);
  EXPECT_FLOAT_EQ(enemy->health, 40.0f);
  EXPECT_TRUE(rig.hooks.spore_hits.empty());
  EXPECT_FALSE(enemy->slowed());
}

// A NaN subtracted from health would make the health NaN too. Comparisons against it would then
// fail, so such an enemy could never be found at or below zero.
TEST(ProjectileSetup, DamageThatIsNotFiniteDealsNothing) {
  ShotRig rig;
  VornProjectile* p = rig.fire(1, shot_style::QUICK, {}, {1, 0}, std::nanf("")).front();
  VornEnemy* enemy = rig.world.add_enemy({10.0f, 0.0f}, 50.0f);
  fly(*p, 1);
  EXPECT_FLOAT_EQ(enemy->health, 50.0f);
}

// An arrow at three times its speed covers 36 units a tick; an enemy standing
// between two of its positions, farther from both than the hit radius, is
// still hit because the test sweeps the whole step.
TEST(ProjectileSweep, FastArrowHitsAnEnemyBetweenTwoPositions) {
  ShotRig rig;
  rig.hero->projectile_speed_multiplier = 3.0f;
  rig.hero->area_multiplier = 0.25f;  // hit radius 8.5
  VornProjectile* p = rig.fire(1, shot_style::QUICK).front();
  fly(*p, 2);  // at x = 72
  VornEnemy* enemy = rig.world.add_enemy({90.0f, 0.0f}, 50.0f);
  // Both distance checks guard the setup: the enemy is 18 units from x = 72 and from x = 108,
  // while the radius is 8.5. If either failed, a test of the end points alone could also find the
  // enemy and the sweep would go unproven.
  ASSERT_GT(std::fabs(p->position.x - enemy->position.x), p->hit_radius);
  fly(*p, 1);  // to x = 108
  ASSERT_GT(std::fabs(p->position.x - enemy->position.x), p->hit_radius);
  EXPECT_FLOAT_EQ(enemy->health, 40.0f);
  EXPECT_TRUE(p->finished());
}

// A fast enemy dashing across the flight line: whichever step it is crossing
// when the arrow passes, the swept test catches it once.
TEST(ProjectileSweep, FastEnemyCrossingTheFlightLineIsHitOnce) {
  ShotRig rig;
  rig.hero->projectile_speed_multiplier = 2.0f;  // 24 units a tick
  rig.hero->projectile_pierce = 5;
  VornProjectile* p = rig.fire(1, shot_style::QUICK).front();
  VornEnemy* enemy = rig.world.add_enemy({48.0f, -150.0f}, 500.0f);
  // The enemy moves before the arrow in each round. In round 2 the arrow reaches x = 48 with the
  // enemy at y = -30, and in round 3 it leaves x = 48 with the enemy at y = 30. Both are within 34
  // units, so only the memory of enemies already hit prevents a second strike.
  const float enemy_step = 3600.0f * TICK;  // 60 units a tick, across the line and beyond
  int hits = 0;
  float last_health = enemy->health;
  for (int i = 0; i < 30; ++i) {
    enemy->position.y += enemy_step;
    p->tick(TICK);
    if (enemy->health < last_health) ++hits;
    last_health = enemy->health;
  }
  EXPECT_EQ(hits, 1);
  // Pierce 5 starts with six hits and one is spent. This also catches a double hit inside a single
  // tick, which the loop above would count as one.
  EXPECT_EQ(p->remaining_hits, 5);
}

TEST(ProjectileSweep, PierceHitsDistinctEnemiesOnePerTick) {
  ShotRig rig;
  rig.hero->projectile_pierce = 2;
  VornProjectile* p = rig.fire(1, shot_style::HELD).front();
  // Two enemies inside the first step, a third farther on, a fourth beyond.
  VornEnemy* a = rig.world.add_enemy({4.0f, 0.0f}, 100.0f);
  VornEnemy* b = rig.world.add_enemy({8.0f, 0.0f}, 100.0f);
  VornEnemy* c = rig.world.add_enemy({100.0f, 0.0f}, 100.0f);
  VornEnemy* d = rig.world.add_enemy({200.0f, 0.0f}, 100.0f);
  // The arrow moves 12 units a tick, so both near enemies are in reach on the first tick. The
  // second has to wait a tick although the arrow has hits left.
  fly(*p, 1);
  EXPECT_FLOAT_EQ(a->health, 90.0f);
  EXPECT_FLOAT_EQ(b->health, 100.0f);  // at most one enemy per tick
  fly(*p, 1);
  EXPECT_FLOAT_EQ(b->health, 90.0f);
  EXPECT_FLOAT_EQ(a->health, 90.0f);  // never the same enemy twice
  fly(*p, 20);
  EXPECT_FLOAT_EQ(c->health, 90.0f);
  // The 22 ticks would carry the arrow 264 units, past the fourth enemy at 200. It stays unhurt
  // because the three hits are spent on the others, not because of distance.
  EXPECT_FLOAT_EQ(d->health, 100.0f);
  EXPECT_TRUE(p->finished());
  EXPECT_EQ(p->_hit_ids.size(), 3u);
}

TEST(ProjectileSweep, BlockedStepEndsBeforeAnyHitTest) {
  ShotRig rig;
  // The wall spans x from 10 to 50, so the first step from 0 to 12 runs into it. The enemy at x =
  // 5 stands in front of the wall and within the hit radius, yet the blocked step still must not
  // strike it.
  rig.world.walls.push_back(Rect2{10.0f, -50.0f, 40.0f, 100.0f});
  VornEnemy* enemy = rig.world.add_enemy({5.0f, 0.0f}, 100.0f);
  VornProjectile* p = rig.fire(1, shot_style::QUICK).front();
  fly(*p, 1);
  EXPECT_TRUE(p->finished());
  EXPECT_TRUE(p->is_queued_for_deletion());
  // The query counter shows that no search was made at all, which enemy health alone could not
  // tell apart from a search that found nothing.
  EXPECT_EQ(rig.world.hit_queries, 0);
  EXPECT_FLOAT_EQ(enemy->health, 100.0f);
}

TEST(ProjectileSweep, RemovedProjectileNeverActsAgainInLaterTicksOfTheFrame) {
  ShotRig rig;
  VornProjectile* p = rig.fire(1, shot_style::QUICK).front();
  VornEnemy* first = rig.world.add_enemy({10.0f, 0.0f}, 100.0f);
  fly(*p, 1);
  ASSERT_TRUE(p->finished());
  // Placed 10 units ahead of the spent arrow, well within its radius, so an extra tick that still
  // tested for hits would strike it.
  VornEnemy* second = rig.world.add_enemy(p->position + Vec2{10.0f, 0.0f}, 100.0f);
  const int queries = rig.world.hit_queries;
  const Vec2 at = p->position;
  fly(*p, 3);  // more fixed ticks before the end of the frame
  EXPECT_EQ(rig.world.hit_queries, queries);
  EXPECT_EQ(p->position, at);
  EXPECT_FLOAT_EQ(first->health, 90.0f);
  EXPECT_FLOAT_EQ(second->health, 100.0f);
}

TEST(ProjectileSweep, SeveralFixedTicksInOneFrameOfTheSceneTree) {
  load_tables();
  SceneTree tree;
  tree.set_physics_rate(60, 8);
  CombatWorld world;
  auto* hero = tree.root()->emplace_child<VornHero>();
  hero->setup(1, "Revorad", 0);
  // The hero is in the tree and runs along with the arrow, so its own attack is switched off to
  // keep other shots from hurting the two enemies.
  hero->basic_attack_enabled = false;
  hero->crit_chance = 0.0f;
  VornEnemy* first = world.add_enemy({10.0f, 0.0f}, 100.0f);
  hero->projectile_attack_style = shot_style::QUICK;
  auto fan = VornProjectile::create_fan(*tree.root(), &world, hero, {}, {1, 0}, 10.0f, 1, 0);
  hero->projectile_attack_style = 0;
  // After the first tick the arrow is at x = 12, only 18 units from this enemy. Five more ticks
  // follow in the same frame, so it stays unhurt only if the finished arrow does nothing in them.
  VornEnemy* second = world.add_enemy({30.0f, 0.0f}, 100.0f);
  tree.process_frame(0.1);  // six fixed ticks
  EXPECT_FLOAT_EQ(first->health, 90.0f);
  EXPECT_FLOAT_EQ(second->health, 100.0f);
}

TEST(ProjectileCapsule, OpensAtItsFirstHitAndIsGone) {
  ShotRig rig(1);
  VornProjectile* p = rig.fire(1, shot_style::SPORE_CAPSULE, {}, {1, 0}, 20.0f, 7).front();
  VornEnemy* enemy = rig.world.add_enemy({60.0f, 0.0f}, 100.0f);
  fly(*p, 10);
  ASSERT_TRUE(p->finished());
  ASSERT_EQ(rig.hooks.spore_hits.size(), 1u);
  EXPECT_EQ(rig.hooks.spore_hits[0].enemy, enemy);
  EXPECT_EQ(rig.hooks.spore_hits[0].style, shot_style::SPORE_CAPSULE);
  EXPECT_EQ(rig.hooks.spore_hits[0].cast_id, 7);
  // The cloud opens where the capsule is, not at the enemy's x = 60: with a radius of 34 the hit
  // comes well before the centres meet.
  EXPECT_NEAR(rig.hooks.spore_hits[0].impact.x, p->position.x, 1e-4);
  EXPECT_EQ(p->attack_style, 0);
  // These ticks run past the 1.55 s lifetime, so a capsule that could still expire would open a
  // second time here.
  fly(*p, 200);
  EXPECT_EQ(rig.hooks.spore_hits.size(), 1u);
}

TEST(ProjectileCapsule, OpensOnceWhereItsTimeRunsOutOrAtAWall) {
  {
    ShotRig rig(1);
    rig.hero->duration_multiplier = 2.0f;
    VornProjectile* p = rig.fire(1, shot_style::SPORE_CAPSULE, {}, {1, 0}, 20.0f, 4).front();
    // The doubled lifetime of 3.1 s is 186 ticks, so 185 stop just short of the end and the next
    // ten pass it.
    fly(*p, 185);
    EXPECT_FALSE(p->finished());  // 3.1 s of flight
    EXPECT_TRUE(rig.hooks.spore_hits.empty());
    fly(*p, 10);
    ASSERT_TRUE(p->finished());
    ASSERT_EQ(rig.hooks.spore_hits.size(), 1u);
    EXPECT_EQ(rig.hooks.spore_hits[0].enemy, nullptr);
    // The capsule covers about 7.2 units a tick, so the tolerance of 8 allows the expiry to fall
    // one tick early or late.
    EXPECT_NEAR(rig.hooks.spore_hits[0].impact.x, 430.0f * 3.1f, 8.0f);
    fly(*p, 10);
    EXPECT_EQ(rig.hooks.spore_hits.size(), 1u);
  }
  {
    ShotRig rig(1);
    rig.world.walls.push_back(Rect2{100.0f, -50.0f, 40.0f, 100.0f});
    VornProjectile* p = rig.fire(1, shot_style::SPORE_CAPSULE, {}, {1, 0}, 20.0f, 5).front();
    // One second of flight is shorter than the 1.55 s lifetime, so the opening can only come from
    // the wall at x = 100.
    fly(*p, 60);
    ASSERT_EQ(rig.hooks.spore_hits.size(), 1u);
    EXPECT_EQ(rig.hooks.spore_hits[0].enemy, nullptr);
    EXPECT_LT(rig.hooks.spore_hits[0].impact.x, 110.0f);
  }
}

TEST(ProjectileCapsule, GoneHeroOpensNoCloud) {
  ShotRig rig(1);
  VornProjectile* p = rig.fire(1, shot_style::SPORE_CAPSULE).front();
  // The hero is destroyed in mid-flight, so the projectile has to notice that it is gone before
  // using it. The hooks object belongs to the rig and lives on, which makes its empty list a real
  // result.
  rig.hero.reset();
  fly(*p, 200);
  EXPECT_TRUE(p->finished());
  EXPECT_TRUE(rig.hooks.spore_hits.empty());
}

TEST(ProjectileCapsule, LobPeaksAndLandsWhileTheHitTestStaysOnTheGround) {
  ShotRig rig(1);
  VornProjectile* p = rig.fire(1, shot_style::SPORE_CAPSULE).front();
  float highest = 0.0f;
  for (int i = 0; i < 35; ++i) {
    p->tick(TICK);
    highest = std::max(highest, p->_sprite.lift);
  }
  // Lift is sampled once a tick, so the true peak may fall between two samples; the tolerance
  // covers that gap.
  EXPECT_NEAR(highest, VornProjectile::LOB_HEIGHT, 0.2f);
  EXPECT_NEAR(p->_sprite.lift, 0.0f, 1e-3);
  // The arc moves only the sprite. If the height went into the position, the hit test would follow
  // it off the flight line.
  EXPECT_FLOAT_EQ(p->position.y, 0.0f);
}

TEST(ProjectileHits, SporesInfectAndHeroSlowApplies) {
  ShotRig rig(1);
  rig.hero->slow_strength = 0.3f;
  VornProjectile* p = rig.fire(1, shot_style::SPORE_TOSS, {}, {1, 0}, 10.0f, 12).front();
  VornEnemy* enemy = rig.world.add_enemy({40.0f, 0.0f}, 100.0f);
  fly(*p, 5);
  ASSERT_EQ(rig.hooks.spore_hits.size(), 1u);
  EXPECT_EQ(rig.hooks.spore_hits[0].style, shot_style::SPORE_TOSS);
  EXPECT_EQ(rig.hooks.spore_hits[0].cast_id, 12);
  EXPECT_TRUE(enemy->slowed());
  EXPECT_NEAR(enemy->slow_multiplier(), 0.7f, 1e-5);
  // Only the projectile is ticked here, so the slow has not started to run down and its full
  // duration is left.
  EXPECT_NEAR(enemy->slow_time_left(), VornProjectile::SLOW_DURATION, 1e-5);
  EXPECT_FLOAT_EQ(rig.hero->damage_done, 10.0f);
}

TEST(ProjectileHits, ArrowsHandNothingToTheSporeLayer) {
  ShotRig rig(0);
  VornProjectile* p = rig.fire(1, shot_style::SNAP).front();
  rig.world.add_enemy({40.0f, 0.0f}, 100.0f);
  fly(*p, 5);
  EXPECT_TRUE(rig.hooks.spore_hits.empty());
  // Five ticks are far too few for the arrow to expire and there is no wall, so being finished
  // proves that it did hit. The empty spore list is therefore not just the result of a miss.
  EXPECT_TRUE(p->finished());
}

TEST(ProjectileHits, NoHitHookMeansNoHits) {
  ShotRig rig;
  rig.world.offer_hit_hook = false;
  VornProjectile* p = rig.fire(1, shot_style::QUICK).front();
  VornEnemy* enemy = rig.world.add_enemy({10.0f, 0.0f}, 100.0f);
  fly(*p, 10);
  EXPECT_FLOAT_EQ(enemy->health, 100.0f);
  // The arrow passes through the enemy without spending its hit and is still flying after 120
  // units, so a world that offers no hook is not treated as a hit or an obstacle.
  EXPECT_FALSE(p->finished());
}

}  // namespace
}  // namespace vg::combat_test
