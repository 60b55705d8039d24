// The eight base actives: their numbers per rank, where they strike, when they
// fire again, and the spore fields.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "run_abilities/ability_fixture.h"

namespace vg::ability_test {
namespace {

TEST(AbilityGeometry, ContainsAndQueryRadius) {
  // Offsets are added to an origin away from zero, so a test that forgot to subtract the origin
  // would fail.
  const Vec2 o{100, 50};
  struct Row {
    const char* name;
    AbilityShape shape;
    Vec2 offset;
    bool inside;
  };
  // In the wrap case the cone points at about 3.09 rad and the point lies at about -3.09. The raw
  // angles are over 6 apart, but the true gap is about 0.105 rad, inside the cone.
  const Row rows[] = {
      {"circle edge is inside", AbilityShape::circle(80), {80, 0}, true},
      {"circle just past the edge", AbilityShape::circle(80), {80.1f, 0}, false},
      {"ring with no inner edge is a circle", AbilityShape::ring(80, 0), {0, 0}, true},
      {"ring spares its middle", AbilityShape::ring(80, 30), {29, 0}, false},
      {"ring inner edge is inside", AbilityShape::ring(80, 30), {0, 30}, true},
      {"cone accepts its apex", AbilityShape::cone(100, 0.3f, 1.0f), {0, 0}, true},
      {"cone along its direction", AbilityShape::cone(100, 0.3f, PI / 2), {0, 90}, true},
      {"cone outside its angle", AbilityShape::cone(100, 0.3f, PI / 2), {90, 0}, false},
      {"cone across the wrap", AbilityShape::cone(100, 0.3f, PI - 0.05f), {-90, -5}, true},
      {"line rejects points behind its origin", AbilityShape::line(300, 20, 0), {-1, 0}, false},
      {"line accepts both long edges", AbilityShape::line(300, 20, 0), {150, 20}, true},
      {"line accepts the other edge", AbilityShape::line(300, 20, 0), {150, -20}, true},
      {"line far end", AbilityShape::line(300, 20, 0), {300, 0}, true},
      {"line ignores radius", AbilityShape::line(300, 20, PI / 2), {0, 250}, true},
  };
  for (const Row& r : rows) EXPECT_EQ(AbilityGeometry::contains(o + r.offset, o, r.shape), r.inside) << r.name;
  // The search circle must reach the strip's far corners: sqrt(300 x 300 + 40 x 40) = 302.655. The
  // width argument therefore counts from the centre line to one edge, not across the whole strip.
  EXPECT_NEAR(AbilityGeometry::query_radius(AbilityShape::line(300, 40, 1.0f)), 302.655f, 0.01f);
  EXPECT_FLOAT_EQ(AbilityGeometry::query_radius(AbilityShape::ring(90, 20)), 90.0f);
}

// Instant circle and ring actives at every rank: the reach, the damage of one
// hit and the time to the next cast, by the formulas of the ability table.
TEST(BaseActives, StrikeWithinTheirReachAtEveryRankAndRefireOnTheirCooldown) {
  struct Row {
    const char* id;
    int rank;
    float radius;
    float inner;  // ring only
    float damage;  // before the ability's power (damage multiplier 1)
    float cooldown;
  };
  // The values grow in even steps per rank. Nova damage is 28 + 15 x rank, giving 43, 58 and 103
  // at ranks 1, 2 and 5, and its radius is 420 + 45 x rank.
  const Row rows[] = {
      {"thorn_halo", 1, 104, 0, 8, 0.38f},      {"thorn_halo", 3, 128, 0, 14, 0.38f},
      {"thorn_halo", 5, 152, 0, 20, 0.38f},     {"vorn_nova", 1, 465, 0, 43, 10.4f},
      {"vorn_nova", 2, 510, 0, 58, 9.3f},       {"vorn_nova", 5, 645, 0, 103, 6.0f},
      {"moon_boomerang", 1, 255, 65, 24, 4.02f}, {"moon_boomerang", 4, 330, 65, 48, 2.58f},
      {"moon_boomerang", 5, 355, 65, 56, 2.1f},  {"fireflies", 1, 487.5f, 0, 17, 2.92f},
      {"fireflies", 5, 487.5f, 0, 41, 1.4f},     {"guardian_wisp", 1, 390, 0, 20, 4.1f},
      {"guardian_wisp", 5, 390, 0, 48, 2.1f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.id) + " rank " + std::to_string(r.rank));
    AbilityRig rig;
    // The hero's own factor for this ability is read from the hero, so the table can hold plain
    // damage.
    const float power = static_cast<float>(rig.hero->ability_power(r.id));
    // The enemies stand 1 px either side of each limit. For moon_boomerang at rank 1 that means
    // 254 is hit, 256 is not, and 64 is spared by the inner edge at 65.
    VornEnemy* inside = rig.world.add_enemy({r.radius - 1.0f, 0});
    VornEnemy* outside = rig.world.add_enemy({-(r.radius + 1.0f), 0});
    VornEnemy* hollow = r.inner > 0 ? rig.world.add_enemy({0, r.inner - 1.0f}) : nullptr;
    rig.give(r.id, r.rank);

    rig.abilities->step(TICK);
    EXPECT_NEAR(rig.world.lost(inside), r.damage * power, 0.01f);
    EXPECT_EQ(rig.world.lost(outside), 0.0f);
    if (hollow) {
      EXPECT_EQ(rig.world.lost(hollow), 0.0f) << "inside the ring's inner edge";
    }
    // The step that casts leaves the full cooldown on the timer, with no part of that tick taken
    // off.
    EXPECT_NEAR(rig.abilities->_timers[r.id], r.cooldown, 1e-4f);

    // Not again before the cooldown has run, then once as it runs out.
    const int steps = static_cast<int>(std::ceil(r.cooldown / TICK - 1e-3f));
    // For 0.38 s `steps` is 23, so 22 steps must pass without a hit. The 1e-3 taken off before
    // rounding up stops float noise from turning an exact count such as 624 (10.4 s) into 625.
    for (int i = 0; i < steps - 1; ++i) rig.abilities->step(TICK);
    EXPECT_NEAR(rig.world.lost(inside), r.damage * power, 0.01f);
    rig.abilities->step(TICK);
    // The default 10000 health leaves room for both hits, so the total is exactly double.
    EXPECT_NEAR(rig.world.lost(inside), 2 * r.damage * power, 0.01f);
  }
}

TEST(BaseActives, CooldownsScaleWithTheHeroAndFollowTheTableOverRank) {
  // max(floor, start - step × rank) before the hero's multiplier.
  struct Row {
    const char* id;
    float start, step, floor;
  };
  // Within ranks 1 to 5 the falling term stays above the floor in every row. Sunseed comes closest
  // at rank 5: 5 - 0.55 x 5 = 2.25 against 2.2.
  const Row rows[] = {{"sunseed", 5.0f, 0.55f, 2.2f},   {"root_pulse", 6.2f, 0.65f, 2.8f},
                      {"fireflies", 3.3f, 0.38f, 1.0f}, {"spore_field", 6.8f, 0.6f, 2.8f},
                      {"moon_boomerang", 4.5f, 0.48f, 1.5f}, {"guardian_wisp", 4.6f, 0.5f, 1.8f},
                      {"vorn_nova", 11.5f, 1.1f, 5.0f}};
  AbilityRig rig;
  rig.hero->cooldown_multiplier = 0.5f;
  for (const Row& r : rows)
    for (int rank = 1; rank <= 5; ++rank) {
      // The floor applies before the hero's multiplier, so a hero can go below it: nova at rank 5
      // is max(5, 6) x 0.5 = 3 s.
      const float expected = std::max(r.floor, r.start - r.step * static_cast<float>(rank)) * 0.5f;
      EXPECT_NEAR(rig.stats(r.id, rank).cooldown, expected, 1e-4f) << r.id << " rank " << rank;
    }
  EXPECT_NEAR(rig.stats("thorn_halo", 3).cooldown, 0.19f, 1e-5f) << "the fixed cooldown halves too";
}

TEST(BaseActives, FirefliesStrikeTheFirstEnemiesTheScanReturnsEachOnce) {
  AbilityRig rig;
  std::vector<VornEnemy*> line;
  // Added from the farthest, x = 400, to the nearest, x = 100, so scan order and distance order
  // disagree. The four struck are those at 400 to 250, while the three nearest are spared.
  for (int i = 0; i < 7; ++i) line.push_back(rig.world.add_enemy({400.0f - 50.0f * i, 10}));
  rig.give("fireflies", 1);  // 4 targets
  rig.abilities->step(TICK);
  const float hit = 17.0f * static_cast<float>(rig.hero->ability_power("fireflies"));
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(rig.world.lost(line[i]), i < 4 ? hit : 0.0f, 0.01f) << "enemy " << i;
  // One effect per enemy struck, so the count also shows that no target was used twice.
  EXPECT_EQ(rig.sink.count("fireflies"), 4);
}

TEST(BaseActives, GuardianWispHealsItsHeroEvenWithNothingInRange) {
  AbilityRig rig;
  // Starts well below the maximum so the whole heal of 3.5 x power shows; the world holds no enemy
  // at all.
  rig.hero->health = 50.0f;
  rig.give("guardian_wisp", 2);
  rig.abilities->step(TICK);
  EXPECT_NEAR(rig.hero->health, 50.0f + 3.5f * static_cast<float>(rig.hero->ability_power("guardian_wisp")), 1e-3f);
  rig.hero->health = rig.hero->max_health - 0.5f;
  // Makes the wisp due again without waiting out its cooldown.
  rig.abilities->_timers["guardian_wisp"] = 0.0f;
  rig.abilities->step(TICK);
  EXPECT_EQ(rig.hero->health, rig.hero->max_health) << "capped at the maximum";
}

TEST(BaseActives, SunseedFiresPlainSeedsAllAround) {
  AbilityRig rig;
  std::vector<std::pair<Vec2, Vec2>> shots;
  std::vector<int> styles;
  rig.hero->projectile_attack_style = 6;  // mid-attack: the seeds still go out plain
  // Seeds leave the hero as requests on this signal, so the handler sees them as they are sent. It
  // has to read the style there, because the hero's own style is restored once the cast is over.
  rig.hero->projectile_requested.connect_forever([&](VornHero* h, Vec2 origin, Vec2 dir, float damage, int count, int) {
    shots.emplace_back(origin, dir);
    styles.push_back(h->projectile_attack_style);
    // Rank 2 gives 18 x 0.72 = 12.96 damage per seed before the hero's power.
    EXPECT_NEAR(damage, 18.0f * 0.72f * h->ability_power("sunseed"), 1e-3f);
    // Nine separate requests of one projectile each, not a single request for nine.
    EXPECT_EQ(count, 1);
  });
  rig.give("sunseed", 2);  // 9 seeds
  rig.abilities->step(TICK);
  ASSERT_EQ(shots.size(), 9u);
  for (std::size_t i = 0; i < shots.size(); ++i) {
    const float a = TAU * static_cast<float>(i) / 9.0f;
    // The seeds are 40 degrees apart, but `angle` reports between -PI and PI. Seed 5 at 200
    // degrees therefore reads as -160, and the expected value is folded the same way.
    EXPECT_NEAR(shots[i].second.angle(), wrap_angle(a) == -PI ? PI : std::atan2(std::sin(a), std::cos(a)), 1e-4f);
    // Each seed starts 28 px out from the hero.
    EXPECT_NEAR(shots[i].first.distance_to(rig.hero->position), 28.0f, 1e-3f);
    EXPECT_EQ(styles[i], 0);
  }
  EXPECT_EQ(rig.hero->projectile_attack_style, 6) << "the attack's own style is back afterwards";
}

TEST(BaseActives, ANewActiveFiresAQuarterSecondLaterAndARankUpKeepsTheCooldown) {
  AbilityRig rig;
  VornEnemy* e = rig.world.add_enemy({60, 0});
  // Does not use `give`, which would clear the opening wait this test measures.
  rig.abilities->set_weapon_level("vorn_nova", 1);
  // 14 steps, one short of the 15 that make up 0.25 s. The two steps that follow pass the mark
  // with a tick to spare for rounding.
  rig.run(0.25f - TICK);
  EXPECT_EQ(rig.world.lost(e), 0.0f);
  rig.run(2 * TICK);
  const float first = rig.world.lost(e);
  EXPECT_GT(first, 0.0f);
  const float left = rig.abilities->_timers["vorn_nova"];
  rig.abilities->set_weapon_level("vorn_nova", 2);
  // Rank 2 has a shorter cooldown, 9.3 s against 10.4, yet the wait already running is neither cut
  // nor restarted.
  EXPECT_EQ(rig.abilities->_timers["vorn_nova"], left);
  // The fraction is the part still to wait, so it is near 1 just after a cast.
  EXPECT_GT(rig.abilities->cooldown_fraction("vorn_nova"), 0.99);
  EXPECT_EQ(rig.abilities->cooldown_fraction("basic_shot"), 0.0);
}

TEST(BaseActives, ADownedHeroFreezesEveryTimerAndFieldUntilRevived) {
  AbilityRig rig;
  rig.world.add_enemy({200, 0});
  rig.give("spore_field", 1);
  rig.give("root_pulse", 1);
  rig.abilities->step(TICK);
  ASSERT_EQ(rig.abilities->_fields.size(), 1u);
  // Root pulse keeps its field in the expanded controller's list, apart from the spore fields, so
  // both lists need the freeze check.
  ASSERT_EQ(rig.abilities->expanded().fields.size(), 1u);
  // A copy, not a reference, or the comparison below would hold the timers against themselves.
  const auto timers = rig.abilities->_timers;
  const float remaining = rig.abilities->_fields[0].remaining;
  const float field_left = rig.abilities->expanded().fields[0].remaining;
  rig.hero->active = false;
  // Ten seconds is longer than the spore field's 3.05 s life, so a field that kept counting would
  // be gone.
  rig.run(10.0f);
  EXPECT_EQ(rig.abilities->_timers, timers);
  EXPECT_EQ(rig.abilities->_fields[0].remaining, remaining);
  EXPECT_EQ(rig.abilities->expanded().fields[0].remaining, field_left);
  rig.hero->active = true;
  rig.abilities->step(TICK);
  // After the revival the count goes on from where it stopped: one tick is taken off, with nothing
  // made up for the time spent down.
  EXPECT_NEAR(rig.abilities->_fields[0].remaining, remaining - TICK, 1e-5f);
}

TEST(BaseActives, StoppedForTheLootPhaseNothingFires) {
  AbilityRig rig;
  VornEnemy* e = rig.world.add_enemy({60, 0});
  rig.give("thorn_halo", 3);
  // The halo is due and the enemy, 60 px away, is inside its 128 px reach, so the stop alone
  // prevents the hit.
  rig.abilities->stop_and_hide();
  rig.run(1.0f);
  EXPECT_EQ(rig.world.lost(e), 0.0f);
  EXPECT_FALSE(rig.abilities->visible());
}

TEST(SporeFields, PlantAtTheNearestEnemyTickAndEnd) {
  AbilityRig rig;
  // The second enemy is 80 px further out and so also inside the 88 px field; only the nearer one
  // decides where the field is planted.
  VornEnemy* near = rig.world.add_enemy({300, 0});
  rig.world.add_enemy({380, 0});
  rig.give("spore_field", 1);  // radius 88, damage 6.4, tick 0.48, duration 3.05
  rig.abilities->step(TICK);
  ASSERT_EQ(rig.abilities->_fields.size(), 1u);
  EXPECT_EQ(rig.abilities->_fields[0].position, near->position);
  EXPECT_EQ(rig.world.lost(near), 0.0f) << "the first damage comes on the next step";
  const float hit = 6.4f * static_cast<float>(rig.hero->ability_power("spore_field"));
  rig.abilities->step(TICK);
  EXPECT_NEAR(rig.world.lost(near), hit, 1e-3f);
  // 3.05 s of life: ticks at 0, 0.48, ... 2.88 (seven), then gone.
  rig.abilities->_timers["spore_field"] = 100.0f;
  // Runs past the 3.05 s life. The tick at 0 has already been counted above, so this adds the six
  // from 0.48 to 2.88; the next would fall at 3.36, after the end.
  rig.run(3.1f);
  EXPECT_NEAR(rig.world.lost(near), 7 * hit, 1e-2f);
  EXPECT_TRUE(rig.abilities->_fields.empty());
}

TEST(SporeFields, WithoutATargetTheFieldStaysUnderTheHeroUnlessTheUnionDrawsIt) {
  for (const bool mycelial : {false, true}) {
    AbilityRig rig(1);
    // Unlocked before the cast, so the field is under the fusion's rule from its first step.
    if (mycelial) rig.abilities->unlock_fusion("mycelial_sea");
    rig.give("spore_field", 5);
    rig.abilities->step(TICK);
    ASSERT_EQ(rig.abilities->_fields.size(), 1u);
    EXPECT_EQ(rig.abilities->_fields[0].position, Vec2{});
    rig.hero->position = {100, 0};
    rig.abilities->_timers["spore_field"] = 100.0f;
    // 60 steps at 0.8 px each carry the field 48 px towards the hero. With the hero 100 px away it
    // is still on its way, so the distance gives the speed.
    rig.run(1.0f);
    EXPECT_NEAR(rig.abilities->_fields[0].position.x, mycelial ? 48.0f : 0.0f, 0.5f) << "mycelial " << mycelial;
  }
}

TEST(SporeFields, TheSeventeenthIsNotPlantedButTheCooldownIsSpent) {
  AbilityRig rig;
  rig.give("spore_field", 1);
  // Fills the list by hand to the limit of 16; the entries outlast the single step below, so no
  // place becomes free.
  for (int i = 0; i < 16; ++i) rig.abilities->_fields.push_back({{float(i) * 10, 500}, 50.0f, 10.0f, 1});
  rig.abilities->step(TICK);
  EXPECT_EQ(rig.abilities->_fields.size(), 16u);
  // The full rank 1 cooldown, 6.8 - 0.6 = 6.2 s, is charged although nothing was planted.
  EXPECT_NEAR(rig.abilities->_timers["spore_field"], 6.2f, 1e-4f);
}

// Hits that kill shorten the world's enemy list as they go; the controller
// works on its own copy, so no enemy in range is skipped.
TEST(AbilityKills, KillsThatRemoveEnemiesMidSweepMissNoneAndCountBySource) {
  AbilityRig rig;
  std::vector<VornEnemy*> crowd;
  // Six enemies at 20 to 70 px, all inside the rank 1 halo's 104 px, with 1 health each so that
  // one hit kills.
  for (int i = 0; i < 6; ++i) crowd.push_back(rig.world.add_enemy({20.0f + 10.0f * i, 0}, 1.0f));
  int died = 0;
  // This handler runs beside the world's own, which takes the enemy out of the list during the
  // same signal.
  for (VornEnemy* e : crowd) e->died.connect_forever([&](VornEnemy*, Vec2, int, bool) { ++died; });
  rig.give("thorn_halo", 1);
  rig.abilities->step(TICK);
  EXPECT_EQ(died, 6);
  EXPECT_TRUE(rig.world.enemies.empty());
  EXPECT_EQ(rig.abilities->kills_by_source["thorn_halo"], 6);
  EXPECT_EQ(rig.hero->kills, 6);
  // Reading them after death is valid because the world still owns them.
  for (VornEnemy* e : crowd) EXPECT_TRUE(e->dead);
}

TEST(AbilityKills, AnEffectRefusedByTheCapChangesNothingElse) {
  for (const bool refuse : {false, true}) {
    AbilityRig rig;
    // Runs the same cast with effects accepted and refused; the damage and the single sound must
    // be the same both times.
    rig.sink.refuse = refuse;
    VornEnemy* e = rig.world.add_enemy({50, 0});
    rig.give("thorn_halo", 1);
    rig.abilities->step(TICK);
    EXPECT_NEAR(rig.world.lost(e), 8.0f * static_cast<float>(rig.hero->ability_power("thorn_halo")), 1e-3f);
    EXPECT_EQ(rig.sounds, std::vector<std::string>{"thorn_halo"});
  }
}

}  // namespace
}  // namespace vg::ability_test
