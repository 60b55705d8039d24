// The spore caster's lingering effects on a scripted clock: infections on the
// shared half-second clock, puffs, clouds, the online partner's copy, and
// enemies that die or are replaced while effects point at them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "run_combat/combat_fixture.h"
#include "run/spore_bloom_effects.h"

namespace vg {
namespace {

using combat_test::CombatWorld;
using combat_test::make_hero;

constexpr float STEP = 1.0f / 60.0f;
// With 24 damage the sources cost 2 per infection tick, 3 per cloud tick and 10.8 per puff. The
// amounts differ, so the health lost tells which source struck.
constexpr float HERO_DAMAGE = 24.0f;
constexpr float INFECTION_TICK = HERO_DAMAGE / 12.0f;  // a sixth of the damage per second, in half seconds
constexpr float CLOUD_TICK = HERO_DAMAGE * 0.125f;
constexpr float PUFF_DAMAGE = HERO_DAMAGE * 0.45f;

// The combat world with real area queries and an online switch.
class SporeWorld : public CombatWorld {
 public:
  bool online = false;
  int area_queries = 0;
  // Fills the result in list order up to the limit, not nearest first, and a limit of zero gives
  // an empty list. Dead enemies are passed over and do not use up the limit.
  std::vector<VornEnemy*> find_enemies_near(Vec2 origin, float radius, int limit) override {
    ++area_queries;
    std::vector<VornEnemy*> out;
    for (VornEnemy* e : enemies) {
      if (static_cast<int>(out.size()) >= limit) break;
      // The comparison is inclusive, so an enemy exactly on the rim counts as inside.
      if (!e->dead && origin.distance_squared_to(e->position) <= radius * radius) out.push_back(e);
    }
    return out;
  }
  bool online_mode_active() override { return online; }
};

// Gives each test a spore hero with its effect layer attached. The world is declared first and so
// outlives the hero that points at it. Time passes only when a test steps the layer; run_to waits
// on the layer's own clock, so it must not be called while the hero is down, when that clock
// stands still.
struct SporeFixture : ::testing::Test {
  SporeWorld world;
  std::unique_ptr<VornHero> hero = make_hero(1, &world);
  SporeBloomEffects* spores = nullptr;

  void SetUp() override {
    hero->damage = HERO_DAMAGE;
    spores = SporeBloomEffects::attach(*hero);
    // A fatal failure in SetUp skips the test body, so the tests can use the pointer without
    // checking it.
    ASSERT_NE(spores, nullptr);
  }
  // Steps until the layer's clock reaches `t`.
  void run_to(double t) {
    while (spores->time() + 1e-6 < t) spores->step(STEP);
  }
  // Measured from full health, so it adds up all losses since the enemy was made, not just those
  // of the last step.
  float lost(const VornEnemy* e) const { return e->max_health - e->health; }
};

TEST_F(SporeFixture, OnlyTheSporeCasterGetsTheLayerAndOnlyOnce) {
  auto archer = make_hero(0, &world);
  EXPECT_EQ(SporeBloomEffects::attach(*archer), nullptr);
  // A second attach hands back the existing layer. A second layer on the same hero would run its
  // own infections and double the damage.
  EXPECT_EQ(SporeBloomEffects::attach(*hero), spores);
  EXPECT_EQ(spores->name(), "SporeBloomEffects");
  EXPECT_EQ(spores->pause_mode(), PauseMode::Stop);
}

TEST_F(SporeFixture, InfectionsTickOnTheSharedClockAndExpire) {
  struct Case {
    const char* what;
    std::vector<double> hits;         // cast-1 spore hits on the same enemy
    std::vector<double> tick_times;   // when it loses health
  };
  const Case cases[] = {
      {"a hit on a tick waits for the next one; six ticks in three seconds", {0.0},
       {0.5, 1.0, 1.5, 2.0, 2.5, 3.0}},
      {"a hit between ticks joins the shared clock", {0.75}, {1.0, 1.5, 2.0, 2.5, 3.0, 3.5}},
      {"a refresh at 2.9 s extends the life and adds no tick at the refresh", {0.0, 2.9},
       {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5, 4.0, 4.5, 5.0, 5.5}},
      {"hits a tick apart never double a tick", {0.1, 0.3, 0.45, 0.6}, {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own world, hero and layer, so the clock starts at zero and the listed
    // times are absolute.
    SporeWorld w;
    auto h = make_hero(1, &w);
    h->damage = HERO_DAMAGE;
    SporeBloomEffects* layer = SporeBloomEffects::attach(*h);
    VornEnemy* e = w.add_enemy({300, 0}, 1000.0f);
    std::vector<double> ticks;
    std::size_t next_hit = 0;
    float health = e->health;
    // Eight seconds is well past the latest expiry at 5.9, so the checks after the loop see an
    // infection that has ended.
    while (layer->time() < 8.0) {
      if (next_hit < c.hits.size() && layer->time() + 1e-6 >= c.hits[next_hit]) {
        layer->on_projectile_hit(e, SporeBloomEffects::STYLE_INFECT, static_cast<int>(next_hit) + 1, e->position);
        // Life is reset, not added up: four quick hits still leave 3 s and not 12.
        EXPECT_NEAR(layer->infection_remaining(e), 3.0f, 1e-4f);
        ++next_hit;
      }
      layer->step(STEP);
      if (e->health < health) {
        // Two ticks landing in one step would show a loss of 4 instead of 2 and fail here.
        EXPECT_NEAR(health - e->health, INFECTION_TICK, 1e-4f);
        ticks.push_back(layer->time());
        health = e->health;
      }
    }
    ASSERT_EQ(ticks.size(), c.tick_times.size());
    // A loss is seen only after the step containing it ends, so the recorded time can be up to one
    // step late.
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.tick_times[i], STEP + 1e-4) << i;
    EXPECT_EQ(layer->infection_remaining(e), 0.0f);
    EXPECT_EQ(layer->infection_count(), 0);
  }
}

TEST_F(SporeFixture, AHitchRunsEveryTickThatFellDueAtItsOwnTime) {
  VornEnemy* e = world.add_enemy({300, 0}, 1000.0f);
  spores->on_projectile_hit(e, SporeBloomEffects::STYLE_INFECT, 1, e->position);
  spores->on_projectile_hit(nullptr, SporeBloomEffects::STYLE_CAPSULE, 2, e->position);
  // One long step has to make up both missed slots: two infection ticks of 2 and two cloud ticks
  // of 3, a loss of 10. Running a single tick per step would give only 5.
  spores->step(1.2f);
  // Infection and cloud at 0.5 and 1.0; the clock is at its next slot.
  EXPECT_NEAR(lost(e), 2 * INFECTION_TICK + 2 * CLOUD_TICK, 1e-4f);
  // The next slot stays on the half-second grid. Counting from the end of the step instead would
  // give 1.7 and let a hitch shift later ticks.
  EXPECT_NEAR(spores->next_damage_tick(), 1.5, 1e-9);
  spores->step(1.7f);  // to 2.9: ticks at 1.5, 2.0, 2.5
  EXPECT_NEAR(lost(e), 5 * INFECTION_TICK + 5 * CLOUD_TICK, 1e-3f);
}

TEST_F(SporeFixture, ASecondCastPuffsOnceOnItsFirstInfectedVictim) {
  VornEnemy* a = world.add_enemy({300, 0}, 1000.0f);
  VornEnemy* b = world.add_enemy({330, 0}, 1000.0f);     // within the puff of a
  VornEnemy* far = world.add_enemy({900, 0}, 1000.0f);   // infected, far from a
  VornEnemy* fresh = world.add_enemy({1500, 0}, 1000.0f);
  // The losses checked below are read before the first shared tick at 0.5, so they come from the
  // puff alone.
  run_to(0.1);
  for (VornEnemy* e : {a, b, far}) spores->on_projectile_hit(e, SporeBloomEffects::STYLE_INFECT, 1, e->position);
  EXPECT_TRUE(spores->puffs().empty());

  // Cast 2: its first spore strikes infected a and puffs; its others only refresh.
  spores->on_projectile_hit(a, SporeBloomEffects::STYLE_BURST, 2, a->position);
  ASSERT_EQ(spores->puffs().size(), 1u);
  EXPECT_FLOAT_EQ(spores->puffs()[0].radius, SporeBloomEffects::PUFF_RADIUS);
  EXPECT_NEAR(lost(a), PUFF_DAMAGE, 1e-4f);
  EXPECT_NEAR(lost(b), PUFF_DAMAGE, 1e-4f);
  EXPECT_EQ(lost(far), 0.0f);
  // This enemy is infected, so it would qualify for a puff, but cast 2 has already used its one
  // puff on another victim.
  spores->on_projectile_hit(far, SporeBloomEffects::STYLE_BURST, 2, far->position);
  spores->on_projectile_hit(b, SporeBloomEffects::STYLE_BURST, 2, b->position);
  EXPECT_EQ(spores->puffs().size(), 1u);
  EXPECT_EQ(lost(far), 0.0f);

  // A burst spore on a fresh enemy only infects it.
  spores->on_projectile_hit(fresh, SporeBloomEffects::STYLE_BURST, 3, fresh->position);
  EXPECT_EQ(spores->puffs().size(), 1u);
  EXPECT_GT(spores->infection_remaining(fresh), 2.9f);
  // Cast 0 is no cast: it never puffs.
  spores->on_projectile_hit(a, SporeBloomEffects::STYLE_BURST, 0, a->position);
  EXPECT_EQ(spores->puffs().size(), 1u);

  // The puff ring is visual and short; a wider hero puffs wider.
  run_to(0.5);
  EXPECT_TRUE(spores->puffs().empty());
  hero->area_multiplier = 1.5f;
  // Cast 3 infected this enemy without puffing, so the infection is still running and a new cast
  // can puff on it. The radius follows the hero's area multiplier as it stands at the puff.
  spores->on_projectile_hit(fresh, SporeBloomEffects::STYLE_BURST, 4, fresh->position);
  ASSERT_EQ(spores->puffs().size(), 1u);
  EXPECT_FLOAT_EQ(spores->puffs()[0].radius, SporeBloomEffects::PUFF_RADIUS * 1.5f);
}

TEST_F(SporeFixture, OnlyTheLastEightPuffedCastsAreRemembered) {
  VornEnemy* e = world.add_enemy({300, 0}, 100000.0f);
  spores->on_projectile_hit(e, SporeBloomEffects::STYLE_INFECT, 1, e->position);
  // Nine casts, 10 to 18, each puff once, and remembering the last one pushes out cast 10. The
  // clock is not stepped in this test, so no ring expires and the list size counts every puff so
  // far.
  for (int cast = 10; cast < 19; ++cast) spores->on_projectile_hit(e, SporeBloomEffects::STYLE_BURST, cast, e->position);
  EXPECT_EQ(spores->puffs().size(), 9u);
  spores->on_projectile_hit(e, SporeBloomEffects::STYLE_BURST, 18, e->position);  // remembered
  EXPECT_EQ(spores->puffs().size(), 9u);
  spores->on_projectile_hit(e, SporeBloomEffects::STYLE_BURST, 10, e->position);  // forgotten: puffs again
  EXPECT_EQ(spores->puffs().size(), 10u);
}

TEST_F(SporeFixture, CloudsCapAtFourAndOverlapsStrikeOnceWithTheStrongest) {
  VornEnemy* both = world.add_enemy({300, 0}, 1000.0f);
  VornEnemy* edge = world.add_enemy({300 + 125, 0}, 1000.0f);  // only inside a bloom cloud's reach
  // An ordinary cloud, then a rank-5 bloom cloud over the same enemy.
  spores->on_projectile_hit(nullptr, SporeBloomEffects::STYLE_CAPSULE, 1, {300, 0});
  // The rank is raised between the two openings, and the first cloud must keep its ordinary
  // radius. The rank therefore counts when a cloud opens, not later.
  hero->upgrade_levels["basic_shot"] = 5;
  spores->on_projectile_hit(nullptr, SporeBloomEffects::STYLE_CAPSULE, 2, {300, 0});
  ASSERT_EQ(spores->cloud_count(), 2);
  EXPECT_FLOAT_EQ(spores->cloud_radius(0), SporeBloomEffects::CLOUD_RADIUS);
  EXPECT_FLOAT_EQ(spores->cloud_radius(1), SporeBloomEffects::BLOOM_RADIUS);
  EXPECT_EQ(spores->cloud_radius(2), 0.0f);
  EXPECT_EQ(spores->cloud_radius(-1), 0.0f);
  run_to(0.5);
  // This enemy stands in both clouds but takes only the stronger tick, 3 * 1.3 = 3.9. Adding the
  // two would cost 6.9.
  EXPECT_NEAR(lost(both), CLOUD_TICK * 1.3f, 1e-4f);
  EXPECT_NEAR(lost(edge), CLOUD_TICK * 1.3f, 1e-4f);

  // Five capsules: the oldest cloud goes at once.
  for (int i = 0; i < 3; ++i) spores->on_projectile_hit(nullptr, SporeBloomEffects::STYLE_CAPSULE, 3 + i, {2000, 0});
  EXPECT_EQ(spores->cloud_count(), 4);
  // The ordinary cloud was the oldest, so it made room and the bloom cloud moved up to index 0.
  EXPECT_FLOAT_EQ(spores->cloud_radius(0), SporeBloomEffects::BLOOM_RADIUS);
  // Clouds live three seconds from their opening.
  run_to(3.45);
  // The bloom cloud opened at 0 and ended at 3.0. The three later ones opened at 0.5 and last
  // until 3.5, so all of them are still there at 3.45.
  EXPECT_EQ(spores->cloud_count(), 3);
  run_to(3.6);
  EXPECT_EQ(spores->cloud_count(), 0);
}

TEST_F(SporeFixture, DownedHeroLosesEverythingAndRestartsTheClockOnRevive) {
  VornEnemy* e = world.add_enemy({300, 0}, 1000.0f);
  spores->on_projectile_hit(e, SporeBloomEffects::STYLE_INFECT, 1, e->position);
  for (int i = 0; i < 3; ++i) spores->on_projectile_hit(nullptr, SporeBloomEffects::STYLE_CAPSULE, 2 + i, e->position);
  run_to(1.2);
  const float before = lost(e);
  // Going down cancels the attack, which clears the layer; the clock stands still.
  spores->clear_effects();
  hero->active = false;
  // Ten seconds of steps while the hero is down must not move the clock, which the check on time()
  // below confirms.
  for (int i = 0; i < 600; ++i) spores->step(STEP);
  spores->on_projectile_hit(e, SporeBloomEffects::STYLE_INFECT, 5, e->position);  // ignored while down
  EXPECT_EQ(spores->cloud_count(), 0);
  EXPECT_EQ(spores->infection_remaining(e), 0.0f);
  EXPECT_NEAR(spores->time(), 1.2, STEP);

  hero->active = true;
  spores->on_projectile_hit(e, SporeBloomEffects::STYLE_INFECT, 6, e->position);
  const double revived = spores->time();
  while (lost(e) == before) spores->step(STEP);
  // The first tick comes a full half second after the revive. On the old grid the next slot would
  // be 1.5, only about 0.3 s after the revive at 1.2.
  EXPECT_NEAR(spores->time() - revived, 0.5, STEP + 1e-4);
  EXPECT_NEAR(lost(e), before + INFECTION_TICK, 1e-4f);
}

TEST_F(SporeFixture, OnlineThePartnersCopyShowsItsEffectsButDealsNoDamage) {
  struct Case {
    bool online;
    bool local;
    bool damages;
  };
  // Damage is withheld only when the game is online and the hero is not locally controlled.
  // Offline, the local flag makes no difference.
  for (const Case c : {Case{false, false, true}, Case{true, true, true}, Case{true, false, false}}) {
    SCOPED_TRACE(testing::Message() << "online " << c.online << " local " << c.local);
    SporeWorld w;
    w.online = c.online;
    auto h = make_hero(1, &w);
    h->damage = HERO_DAMAGE;
    h->locally_controlled = c.local;
    SporeBloomEffects* layer = SporeBloomEffects::attach(*h);
    VornEnemy* a = w.add_enemy({300, 0}, 1000.0f);
    VornEnemy* b = w.add_enemy({320, 0}, 1000.0f);
    layer->on_projectile_hit(a, SporeBloomEffects::STYLE_INFECT, 1, a->position);
    layer->on_projectile_hit(a, SporeBloomEffects::STYLE_BURST, 2, a->position);
    layer->on_projectile_hit(nullptr, SporeBloomEffects::STYLE_CAPSULE, 3, {300, 0});
    EXPECT_EQ(layer->cloud_count(), 1);
    EXPECT_EQ(layer->puffs().size(), 1u);
    EXPECT_GT(layer->infection_remaining(a), 0.0f);
    // Two seconds cover several shared ticks, so a partner's copy that dealt damage on the clock
    // would be noticed as well as one whose puff hurt at once.
    for (int i = 0; i < 120; ++i) layer->step(STEP);
    EXPECT_EQ(a->health < a->max_health, c.damages);
    EXPECT_EQ(b->health < b->max_health, c.damages);
  }
}

TEST_F(SporeFixture, ANewEnemyInADeadOnesPlaceInheritsNoInfection) {
  // The new enemy is built in the very memory of the dead one, so an address
  // (or any reused key) would match.
  alignas(VornEnemy) unsigned char place[sizeof(VornEnemy)];
  // Built by placement new in a local buffer, so the world's list holds a plain pointer and the
  // destructor has to be called by hand. The list is cleared before each destructor call so that
  // no query can reach a destroyed enemy.
  auto* old_enemy = new (place) VornEnemy();
  old_enemy->position = {300, 0};
  old_enemy->owner = &world;
  world.enemies.push_back(old_enemy);
  spores->on_projectile_hit(old_enemy, SporeBloomEffects::STYLE_INFECT, 1, old_enemy->position);
  ASSERT_GT(spores->infection_remaining(old_enemy), 0.0f);
  const ObjectId old_id = old_enemy->object_id();
  old_enemy->take_damage(old_enemy->health + 1.0f);
  ASSERT_TRUE(old_enemy->dead);
  // The infection reads as over as soon as its enemy is dead, before another step has had a chance
  // to remove the entry.
  EXPECT_EQ(spores->infection_remaining(old_enemy), 0.0f);
  world.enemies.clear();
  old_enemy->~VornEnemy();

  auto* new_enemy = new (place) VornEnemy();
  new_enemy->position = {300, 0};
  new_enemy->health = new_enemy->max_health = 100.0f;
  new_enemy->owner = &world;
  world.enemies.push_back(new_enemy);
  // If the address differed, a layer that recognised enemies by pointer would pass too and the
  // test would prove nothing.
  ASSERT_EQ(static_cast<void*>(new_enemy), static_cast<void*>(place));
  EXPECT_NE(new_enemy->object_id(), old_id);
  EXPECT_EQ(spores->infection_remaining(new_enemy), 0.0f);
  // A burst spore finds it fresh: no puff; no stale tick reaches it.
  spores->on_projectile_hit(new_enemy, SporeBloomEffects::STYLE_BURST, 2, new_enemy->position);
  EXPECT_TRUE(spores->puffs().empty());
  for (int i = 0; i < 20; ++i) spores->step(STEP);  // to 0.33 s, before the first tick
  EXPECT_EQ(new_enemy->health, 100.0f);
  world.enemies.clear();
  new_enemy->~VornEnemy();
  // These steps carry the clock from 0.33 to about 0.67 s, across the tick at 0.5. The layer must
  // find out that the enemy is gone without touching its memory, and then drop the entry.
  for (int i = 0; i < 20; ++i) spores->step(STEP);  // the tick finds its enemy gone
  EXPECT_EQ(spores->infection_count(), 0);
}

TEST_F(SporeFixture, SporeKillsTakeTheNormalKillPathAndAreCountedBySource) {
  struct Case {
    const char* what;
    int style;
    float health;
  };
  // Each enemy has exactly the health that one strike of its source takes, so the first strike has
  // to kill it: 2 for the infection, 3 for the cloud and 10.8 for the puff.
  const Case cases[] = {
      {"infection", SporeBloomEffects::STYLE_INFECT, INFECTION_TICK},
      {"cloud", SporeBloomEffects::STYLE_CAPSULE, CLOUD_TICK},
      {"puff", SporeBloomEffects::STYLE_BURST, PUFF_DAMAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SporeWorld w;
    auto h = make_hero(1, &w);
    h->damage = HERO_DAMAGE;
    SporeBloomEffects* layer = SporeBloomEffects::attach(*h);
    VornEnemy* e = w.add_enemy({300, 0}, c.health);
    int deaths = 0;
    auto conn = e->died.connect([&](VornEnemy*, Vec2, int, bool) { ++deaths; });
    // A puff needs a victim that is already infected, so cast 1 infects and cast 2 bursts. The
    // kill comes at once with no step taken, which keeps the infection from being its source.
    if (c.style == SporeBloomEffects::STYLE_BURST) {
      layer->on_projectile_hit(e, SporeBloomEffects::STYLE_INFECT, 1, e->position);
      layer->on_projectile_hit(e, SporeBloomEffects::STYLE_BURST, 2, e->position);
    } else {
      layer->on_projectile_hit(c.style == SporeBloomEffects::STYLE_CAPSULE ? nullptr : e, c.style, 1, e->position);
      // Forty steps reach about 0.67 s and so contain only the tick at 0.5.
      for (int i = 0; i < 40; ++i) layer->step(STEP);
    }
    EXPECT_TRUE(e->dead);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(h->kills, 1);
    EXPECT_EQ(layer->kills_by_infection, c.style == SporeBloomEffects::STYLE_INFECT ? 1 : 0);
    EXPECT_EQ(layer->kills_by_cloud, c.style == SporeBloomEffects::STYLE_CAPSULE ? 1 : 0);
    EXPECT_EQ(layer->kills_by_puff, c.style == SporeBloomEffects::STYLE_BURST ? 1 : 0);
  }
}

TEST_F(SporeFixture, AnEnemyRemovedByAnotherDeathInTheSameTickIsNotStruck) {
  VornEnemy* first = world.add_enemy({300, 0}, CLOUD_TICK);
  VornEnemy* second = world.add_enemy({310, 0}, 1000.0f);
  // The first death removes its neighbour, as the run controller removes enemies.
  auto conn = first->died.connect([&](VornEnemy*, Vec2, int, bool) { second->dead = true; });
  spores->on_projectile_hit(nullptr, SporeBloomEffects::STYLE_CAPSULE, 1, {300, 0});
  run_to(0.5);
  EXPECT_TRUE(first->dead);
  EXPECT_EQ(second->health, 1000.0f);
}

TEST_F(SporeFixture, RedrawsArePacedToTwentyASecondWithReducedVisuals) {
  struct Case {
    bool reduced;
    int low, high;  // redraws over the cloud's 3 s life
  };
  // A cloud lives 3 s, so full visuals redraw on each of about 180 steps, while twenty a second
  // gives about 60. The margins allow for rounding at the start and end.
  for (const Case c : {Case{false, 180, 181}, Case{true, 58, 62}}) {
    SCOPED_TRACE(c.reduced);
    bool reduced = c.reduced;
    // The layer reads the setting through this pointer, so the local must stay alive for as long
    // as the steps of its case run.
    spores->reduced_visuals_source = &reduced;
    spores->on_projectile_hit(nullptr, SporeBloomEffects::STYLE_CAPSULE, 1, {0, 0});
    // The same layer serves both cases and its counter keeps growing, so only the difference from
    // here is compared.
    const int start = spores->redraws;
    int steps = 0;
    while (spores->cloud_count() > 0) {
      spores->step(STEP);
      ++steps;
    }
    const int during = spores->redraws - start;
    EXPECT_GE(during, c.low) << steps;
    EXPECT_LE(during, c.high) << steps;
    // Nothing left to show: no more redraws.
    const int after = spores->redraws;
    for (int i = 0; i < 60; ++i) spores->step(STEP);
    EXPECT_EQ(spores->redraws, after);
  }
}

}  // namespace
}  // namespace vg
