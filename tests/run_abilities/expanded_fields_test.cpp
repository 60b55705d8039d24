// The expansion actives and the timed fields on a scripted step: pulses,
// arming, delayed strikes, leaps, pulls, chains and the field cap.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "run_abilities/ability_fixture.h"

namespace vg::ability_test {
namespace {

// Records each change of an enemy's health with the step's time.
struct HitLog {
  std::vector<std::pair<float, float>> hits;  // (time, amount)
  float last = 0.0f;
  void sample(float t, const ListWorld& w, const VornEnemy* e) {
    const float lost = w.lost(e);
    if (lost > last + 1e-4f) hits.emplace_back(t, lost - last);
    last = lost;
  }
};

HitLog run_logged(AbilityRig& rig, const VornEnemy* e, float seconds, const std::string& only = "") {
  HitLog log;
  float t = 0.0f;
  const int steps = static_cast<int>(std::lround(seconds / TICK));
  for (int i = 0; i < steps; ++i) {
    t += TICK;
    rig.abilities->step(TICK);
    // One cast only: the ability does not fire again inside the window.
    if (!only.empty()) rig.abilities->_timers[only] = std::max(rig.abilities->_timers[only], 100.0f);
    log.sample(t, rig.world, e);
  }
  return log;
}

// When each ability strikes an enemy standing on its target, over one cast.
TEST(ExpandedFields, StrikeSequencesOnAScriptedStep) {
  struct Row {
    const char* id;
    int rank;
    std::vector<float> times;  // expected hit times (s, ±1 tick)
    float total;               // total damage before the ability's power, as a share of its stats' damage
  };
  const Row rows[] = {
      // Three pulses share the damage: at once, then every (lifetime − 0.04) / 2.
      {"root_pulse", 1, {TICK, TICK + 0.755f, TICK + 1.51f}, 1.0f},
      {"petal_fan", 1, {TICK, TICK + 0.32f, TICK + 0.64f}, 1.0f},
      // Arms for 0.9 s, then three waves over the active 1.25 s.
      {"bramble_mine", 1, {TICK + 0.9f, TICK + 0.9f + 0.605f, TICK + 0.9f + 1.21f}, 1.0f},
      // One full strike per meteor once its 0.9 s delay ends (the enemy stands in all three).
      {"meteor_garden", 1, {TICK + 0.9f}, 3.0f},
      // Damage every tick, the first on the field's first step; the tick's start is one
      // step into the life, so a life of whole ticks ends just before its last tick.
      {"sunbeam", 1, {2 * TICK, 2 * TICK + 0.3f, 2 * TICK + 0.6f, 2 * TICK + 0.9f, 2 * TICK + 1.2f}, 5.0f},
      {"gravity_well", 1, {2 * TICK, 2 * TICK + 0.5f, 2 * TICK + 1.0f, 2 * TICK + 1.5f, 2 * TICK + 2.0f, 2 * TICK + 2.5f},
       6.0f},
      // Slows only, then one burst at the end of its 2 s.
      {"time_bloom", 1, {TICK + 2.0f}, 1.0f},
      // Three leaps 0.25 s apart; a lone enemy is the prey each time.
      {"spirit_pack", 1, {TICK + 0.25f, TICK + 0.5f, TICK + 0.75f}, 3.0f},
      {"seed_lance", 1, {TICK}, 1.0f},
      {"chain_bolt", 1, {TICK}, 1.0f},
      {"frost_orbit", 1, {TICK}, 1.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    AbilityRig rig;
    // frost buds circle at the orbit radius; every other enemy stands at 120 on +x.
    const AbilityStats s = rig.stats(r.id, r.rank);
    const Vec2 at = std::string(r.id) == "frost_orbit" ? Vec2{s.orbit_radius, 0} : Vec2{120, 0};
    VornEnemy* e = rig.world.add_enemy(at);
    rig.give(r.id, r.rank);
    const HitLog log = run_logged(rig, e, 4.0f, r.id);
    ASSERT_EQ(log.hits.size(), r.times.size());
    for (std::size_t i = 0; i < r.times.size(); ++i) EXPECT_NEAR(log.hits[i].first, r.times[i], TICK + 1e-3f) << "hit " << i;
    EXPECT_NEAR(rig.world.lost(e), r.total * s.damage, 0.05f);
    EXPECT_TRUE(rig.abilities->expanded().fields.empty()) << "every field ends";
  }
}

TEST(ExpandedFields, WithoutATargetLanesPointAlongXAndFieldsStandAtTheHero) {
  AbilityRig rig;
  rig.hero->position = {40, -30};
  for (const char* id : {"seed_lance", "petal_fan", "sunbeam", "bramble_mine", "gravity_well", "meteor_garden"})
    rig.give(id, 1);
  rig.abilities->step(TICK);
  for (const auto& call : rig.sink.calls) {
    if (call.id == "seed_lance" || call.id == "sunbeam" || call.id == "petal_fan") {
      EXPECT_EQ(call.shape.direction, 0.0f) << call.id;
      EXPECT_EQ(call.at, rig.hero->position) << call.id;
    }
  }
  for (const auto& f : rig.abilities->expanded().fields) {
    if (f.id == "meteor_garden") {
      EXPECT_NEAR(f.origin.distance_to(rig.hero->position), 0.85f * f.stats.radius, 1e-3f);
    } else {
      EXPECT_EQ(f.origin, rig.hero->position) << f.id;
    }
  }
}

TEST(ExpandedFields, AChainStrikesEachEnemyOnceAndStopsWhenNoneIsLeft) {
  AbilityRig rig;
  VornEnemy* a = rig.world.add_enemy({100, 0});
  VornEnemy* b = rig.world.add_enemy({200, 0});
  VornEnemy* c = rig.world.add_enemy({300, 0});
  VornEnemy* far = rig.world.add_enemy({700, 0});  // beyond the jump range of c
  rig.give("chain_bolt", 2);                       // 5 links, 166 jump range
  rig.abilities->step(TICK);
  const float hit = rig.stats("chain_bolt", 2).damage;
  for (VornEnemy* e : {a, b, c}) EXPECT_NEAR(rig.world.lost(e), hit, 1e-3f);
  EXPECT_EQ(rig.world.lost(far), 0.0f);
  EXPECT_EQ(rig.sink.count("chain_bolt"), 3);
}

TEST(ExpandedFields, FrostBudsCircleTheHeroAndStrikeEachEnemyOncePerCast) {
  AbilityRig rig;
  const AbilityStats s = rig.stats("frost_orbit", 5);  // 4 buds
  std::vector<VornEnemy*> under;
  // The buds' phase after one step, then a quarter turn apart.
  const float phase = 1.7f * TICK;
  for (int i = 0; i < 4; ++i) under.push_back(rig.world.add_enemy(Vec2::from_angle(phase + TAU * i / 4) * s.orbit_radius));
  VornEnemy* centre = rig.world.add_enemy({0, 0});
  rig.give("frost_orbit", 5);
  rig.abilities->step(TICK);
  EXPECT_EQ(rig.sink.count("frost_orbit"), 4);
  for (VornEnemy* e : under) {
    EXPECT_NEAR(rig.world.lost(e), s.damage, 1e-3f);
    EXPECT_TRUE(e->slowed());
  }
  EXPECT_EQ(rig.world.lost(centre), 0.0f) << "the hero's own spot lies between the buds";
}

TEST(ExpandedFields, GravityWellPullsOrdinaryAndEliteEnemiesButNeverTheBoss) {
  AbilityRig rig;
  VornEnemy* normal = rig.world.add_enemy({150, 20});
  VornEnemy* elite = rig.world.add_enemy({150, -20});
  elite->elite = true;
  VornEnemy* boss = rig.world.add_enemy({150, 0});
  boss->boss = true;
  rig.give("gravity_well", 1);  // placed on the nearest (the boss), radius 144, pull 42
  rig.abilities->step(TICK);
  ASSERT_EQ(rig.abilities->expanded().fields.size(), 1u);
  const Vec2 centre = rig.abilities->expanded().fields[0].origin;
  const float d_normal = normal->position.distance_to(centre);
  rig.world.resolve_radii.clear();
  rig.run(1.0f);
  EXPECT_NEAR(normal->position.distance_to(centre), d_normal - 20.0f, 1.0f) << "no further than the centre";
  EXPECT_LT(elite->position.distance_to(centre), 20.0f);
  EXPECT_EQ(boss->position, (Vec2{150, 0}));
  EXPECT_NE(std::find(rig.world.resolve_radii.begin(), rig.world.resolve_radii.end(), 26.0f), rig.world.resolve_radii.end());
  EXPECT_NE(std::find(rig.world.resolve_radii.begin(), rig.world.resolve_radii.end(), 18.0f), rig.world.resolve_radii.end());
}

TEST(ExpandedFields, TheFieldCapSpendsTheCooldownAndDropsTheMeteorsBeyondIt) {
  for (const int alive : {22, 24}) {
    AbilityRig rig;
    auto& fields = rig.abilities->expanded().fields;
    for (int i = 0; i < alive; ++i) {
      ExpandedAbilityController::TimedField f;
      f.id = "healing_rain";
      f.remaining = 50.0f;
      f.tick = 50.0f;
      fields.push_back(f);
    }
    rig.give("meteor_garden", 1);
    rig.abilities->step(TICK);
    EXPECT_EQ(fields.size(), 24u) << alive << " alive";
    EXPECT_NEAR(rig.abilities->_timers["meteor_garden"], rig.stats("meteor_garden", 1).cooldown, 1e-4f);
  }
}

TEST(ExpandedFields, AMineArmingInALongStepCreditsTheOvershoot) {
  AbilityRig rig;
  VornEnemy* e = rig.world.add_enemy({100, 0});
  rig.give("bramble_mine", 1);
  rig.abilities->step(TICK);
  rig.abilities->_timers["bramble_mine"] = 100.0f;
  rig.abilities->step(0.8f);
  auto& f = rig.abilities->expanded().fields.at(0);
  EXPECT_TRUE(f.delayed);
  rig.abilities->step(0.3f);  // arming ends 0.2 s before the end of this step
  EXPECT_FALSE(f.delayed);
  EXPECT_NEAR(f.remaining, 1.25f - 0.2f, 1e-3f);
  EXPECT_NEAR(f.tick, 0.605f - 0.2f, 1e-3f);
  EXPECT_EQ(f.pulses_left, 2);
  EXPECT_NEAR(rig.world.lost(e), rig.stats("bramble_mine", 1).damage / 3.0f, 1e-3f);
}

TEST(ExpandedFields, ASpiritLeapThatFindsNobodyLosesItsStrikeAndTriesAgainFromTheSamePoint) {
  AbilityRig rig;
  rig.give("spirit_pack", 1);  // radius 250
  VornEnemy* first = rig.world.add_enemy({200, 0});
  rig.abilities->step(TICK);
  rig.abilities->_timers["spirit_pack"] = 100.0f;
  rig.run(0.25f);  // the pack starts where the hero stood
  ASSERT_GT(rig.world.lost(first), 0.0f);
  rig.world.enemies.clear();
  rig.run(0.25f);
  auto& f = rig.abilities->expanded().fields.at(0);
  EXPECT_EQ(f.stats.remaining_strikes, 1);
  EXPECT_EQ(f.origin, (Vec2{200, 0}));
  VornEnemy* next = rig.world.add_enemy({400, 0});
  rig.run(0.25f);
  EXPECT_GT(rig.world.lost(next), 0.0f) << "the last leap searches from the last victim";
  EXPECT_TRUE(rig.abilities->expanded().fields.empty());
}

TEST(ExpandedFields, StarfallMarksTheFirstEnemiesInScanOrderAndHealsThePartyWithoutMarks) {
  AbilityRig rig;
  std::vector<VornEnemy*> marks;
  for (int i = 0; i < 5; ++i) marks.push_back(rig.world.add_enemy({500.0f - 100.0f * i, 300}));
  rig.hero->health = 10.0f;
  rig.give("starfall_covenant", 1);  // 4 marks, 0.8 s + i × 0.22 s
  rig.abilities->step(TICK);
  const auto& fields = rig.abilities->expanded().fields;
  ASSERT_EQ(fields.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(fields[i].origin, marks[i]->position) << "not the nearest: the first found";
    EXPECT_NEAR(fields[i].remaining, 0.8f + 0.22f * i, 1e-4f);
  }
  EXPECT_NEAR(rig.hero->health, 10.0f + rig.stats("starfall_covenant", 1).heal, 1e-3f);

  AbilityRig lonely;
  lonely.hero->health = 10.0f;
  lonely.give("starfall_covenant", 1);
  lonely.abilities->step(TICK);
  EXPECT_TRUE(lonely.abilities->expanded().fields.empty());
  EXPECT_NEAR(lonely.hero->health, 10.0f + lonely.stats("starfall_covenant", 1).heal, 1e-3f);
}

TEST(ExpandedFields, HealingRainHealsHeroesInsideItsCircleEveryTickFirstAtOnce) {
  AbilityRig rig;
  rig.hero->health = 10.0f;
  rig.give("healing_rain", 1);  // 3 s, tick 0.75
  rig.abilities->step(TICK);
  rig.abilities->step(TICK);  // the rain's first step
  const float heal = rig.stats("healing_rain", 1).heal;
  EXPECT_NEAR(rig.hero->health, 10.0f + heal, 1e-3f);
  rig.abilities->_timers["healing_rain"] = 100.0f;
  rig.hero->position = {500, 0};  // walks out of the rain
  rig.run(3.0f);
  EXPECT_NEAR(rig.hero->health, 10.0f + heal, 1e-3f);
}

TEST(ExpandedFields, AFieldKeepsItsPlacementStats) {
  AbilityRig rig;
  VornEnemy* e = rig.world.add_enemy({100, 0});
  rig.give("sunbeam", 1);
  rig.abilities->step(TICK);
  rig.abilities->step(TICK);
  const float first = rig.world.lost(e);
  rig.abilities->_timers["sunbeam"] = 100.0f;
  rig.hero->damage *= 3.0f;  // a stronger hero from now on
  rig.run(0.3f);
  EXPECT_NEAR(rig.world.lost(e), 2 * first, 1e-3f);
}

}  // namespace
}  // namespace vg::ability_test
