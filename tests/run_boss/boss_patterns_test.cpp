// The boss's attack rotation on a scripted clock: which attack each cycle
// brings, how long its phases last, whom each shape reaches, that a hero is
// hurt at most once per attack, and which snapshots a replaying device takes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "run/boss_patterns.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

// Steps BossPatterns with fixed ticks of a sixtieth of a second, so each timing can be repeated
// exactly. On the runner's side advance moves an attack through Warning, Active and Recover and
// then on to the next cycle, while apply_hits turns the shape's reach into damage and notes the
// hit under that cycle in hit_sets. A replica takes the state with apply_snapshot first, and
// apply_snapshot_hits then lands the strikes that came with it. Several tests write cycle, elapsed
// or the hero's hurt timer directly, to reach one moment or to leave a single reason for a missing
// hit.
constexpr double DT = 1.0 / 60.0;

TEST(BossPatterns, EachChapterRotatesItsAttacks) {
  struct Case {
    int chapter;
    std::vector<std::string> first_six;
  };
  const Case cases[] = {
      {0, {"charge", "charge", "stamp", "charge", "charge", "stamp"}},
      {1, {"frost_tongue", "capsules", "frost_tongue", "capsules", "frost_tongue", "capsules"}},
      {2, {"vorn_ring", "vorn_pulse", "vorn_ring", "vorn_pulse", "vorn_ring", "vorn_pulse"}},
      {3, {"charge", "stamp", "capsules", "charge", "stamp", "capsules"}},
      {4, {"frost_tongue", "capsules", "frost_tongue", "capsules", "frost_tongue", "capsules"}},
      {9, {"frost_tongue", "capsules", "frost_tongue", "capsules", "frost_tongue", "capsules"}},  // clamped to 4
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.chapter);
    BossPatterns p;
    p.configure(k.chapter);
    // At the 2.75 seconds measured in the next test, six cycles take 16.5 seconds or 990 ticks.
    // The limit of 3600 ticks just ends the loop if cycle stops moving, and the comparison then
    // fails on a short list.
    std::vector<std::string> seen;
    // Driven by the clock alone: each new cycle is a new attack.
    for (int tick = 0; seen.size() < 6 && tick < 60 * 60; ++tick) {
      // The cycle number is compared, not the attack's name, because chapter 0 brings two charges
      // in a row and a name comparison would miss the second.
      const std::int64_t before = p.cycle;
      p.advance(DT, Vec2(0, 0), Vec2(200, 0));
      if (p.cycle != before) seen.push_back(p.attack);
    }
    EXPECT_EQ(seen, k.first_six);
  }
}

TEST(BossPatterns, PhasesFollowTheAttacksTimingAndTheChaptersRecovery) {
  // What cycle_length leaves after warning and active is the recovery, and that part belongs to
  // the chapter. Capsules take 1.0 + 0.7 seconds in both chapters 1 and 3, but their cycles last
  // 2.75 and 2.4 seconds, so the recoveries are 1.05 and 0.7.
  struct Case {
    int chapter;
    std::int64_t cycle;  // the first cycle of the attack measured
    double warning, active, cycle_length;
  };
  const Case cases[] = {{0, 1, 0.85, 0.55, 2.45}, {0, 3, 0.85, 0.55, 2.45}, {3, 3, 1.0, 0.7, 2.4},
                        {2, 1, 1.15, 0.55, 2.75}, {1, 2, 1.0, 0.7, 2.75}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "chapter " << k.chapter << " cycle " << k.cycle);
    BossPatterns p;
    p.configure(k.chapter);
    while (p.cycle < k.cycle) p.advance(DT, Vec2(0, 0), Vec2(200, 0));
    double t = 0.0;
    // Minus one means the phase has not been seen yet. If a phase never comes, the value stays
    // negative and the comparison below fails.
    double active_at = -1.0, recover_at = -1.0;
    // The phase is read before each advance, so t is the time since the cycle was entered and the
    // first reading belongs to t = 0. The loop ends on the tick that starts the next cycle, which
    // makes t the full length.
    while (p.cycle == k.cycle) {
      const BossPatterns::Phase phase = p.phase();
      if (phase == BossPatterns::Phase::Active && active_at < 0.0) active_at = t;
      if (phase == BossPatterns::Phase::Recover && recover_at < 0.0) recover_at = t;
      p.advance(DT, Vec2(0, 0), Vec2(200, 0));
      t += DT;
    }
    // Phases are sampled once per tick, so a change can show up to one tick late. The extra 1e-9
    // absorbs the rounding that builds up from adding DT repeatedly.
    EXPECT_NEAR(active_at, k.warning, DT + 1e-9);
    EXPECT_NEAR(recover_at, k.warning + k.active, DT + 1e-9);
    EXPECT_NEAR(t, k.cycle_length, DT + 1e-9);
  }
}

// A pattern set to one attack aimed from the origin along +x.
BossPatterns aimed(const std::string& attack, Vec2 aim, int chapter = 0) {
  BossPatterns p;
  p.configure(chapter);
  // Find a cycle of the wanted attack in the chapter's rotation, then begin it.
  for (std::int64_t c = 1; c < 10; ++c)
    if (BossPatterns::attack_for_cycle(chapter, c) == attack) {
      // begin moves on to the next cycle itself, so the pattern is placed one before the wanted
      // one. For a stamp in chapter 0 the first match is c = 3, cycle becomes 2, and begin then
      // makes it 3.
      p.cycle = c - 1;
      break;
    }
  p.begin(Vec2(0, 0), aim);
  // A wrong chapter for the attack leaves the search without a match, and this reports it. It has
  // to be an EXPECT because the ASSERT macros return without a value and cannot be used in a
  // function that returns one.
  EXPECT_EQ(p.attack, attack);
  return p;
}

// Places a hero by direction and distance from the boss at the origin, with 0 degrees along +x,
// the usual aim in the cases below.
Vec2 polar(float degrees, float distance) {
  return Vec2::from_angle(degrees * PI / 180.0f) * distance;
}

TEST(BossPatterns, ShapesReachWhomTheyShould) {
  // A charge dashes at least 130 and at most 300.
  EXPECT_FLOAT_EQ(aimed("charge", Vec2(50, 0)).target.x, 130.0f);
  EXPECT_FLOAT_EQ(aimed("charge", Vec2(900, 0)).target.x, 300.0f);
  // Unlike the charge, these lanes do not stop near a close aim: with the hero just 20 away they
  // still end at 245 and 420.
  EXPECT_FLOAT_EQ(aimed("frost_tongue", Vec2(20, 0), 1).target.x, 245.0f);
  EXPECT_FLOAT_EQ(aimed("vorn_pulse", Vec2(20, 0), 2).target.x, 420.0f);

  struct Case {
    std::string attack;
    int chapter;
    Vec2 aim;
    Vec2 hero;
    float radius;
    bool hit;
  };
  // Cases come in pairs around a bound, with the hero's radius added to the shape. The charge's
  // half-width of 35 plus 18 gives 53, so a hero 53 off the lane is hit and one 53.5 off is not. A
  // stamp reaches 155 + 4 = 159 for a hero of radius 4, which leaves one at 160 untouched. The
  // ring's outer bound is 310 + 18 = 328, between the cases at 327.9 and 329.
  const Case cases[] = {
      // Lanes: half-width + radius from the segment, nothing past its end.
      {"charge", 0, Vec2(200, 0), Vec2(100, 35 + 18), 18, true},
      {"charge", 0, Vec2(200, 0), Vec2(100, 35 + 18.5f), 18, false},
      {"charge", 0, Vec2(200, 0), Vec2(200 + 53, 0), 18, true},
      {"charge", 0, Vec2(200, 0), Vec2(200 + 54, 0), 18, false},
      {"frost_tongue", 1, Vec2(50, 0), Vec2(240, 29 + 18), 18, true},
      {"frost_tongue", 1, Vec2(50, 0), Vec2(240, 29 + 19), 18, false},
      {"vorn_pulse", 2, Vec2(50, 0), Vec2(400, -40), 18, true},
      // Stamp: a disc of 155 around the boss.
      {"stamp", 0, Vec2(200, 0), polar(123, 155 + 17.9f), 18, true},
      {"stamp", 0, Vec2(200, 0), polar(123, 155 + 19), 18, false},
      {"stamp", 0, Vec2(200, 0), polar(123, 160), 4, false},
      // Capsules: three discs at the aim and 110 to either side across the aim.
      {"capsules", 1, Vec2(200, 0), Vec2(200, 110 + 60), 18, true},
      {"capsules", 1, Vec2(200, 0), Vec2(200, -110 - 60), 18, true},
      {"capsules", 1, Vec2(200, 0), Vec2(270, 55), 18, false},  // off the row, between two capsules
      {"capsules", 1, Vec2(200, 0), Vec2(200 + 84, 0), 18, false},
      // Ring: 90..310 outside a 45° gap around the aim.
      {"vorn_ring", 2, Vec2(200, 0), polar(30, 200), 18, false},
      {"vorn_ring", 2, Vec2(200, 0), polar(60, 200), 18, true},
      {"vorn_ring", 2, Vec2(200, 0), polar(-60, 200), 18, true},
      {"vorn_ring", 2, Vec2(200, 0), polar(180, 75), 18, true},  // inner bound 90 - 18
      {"vorn_ring", 2, Vec2(200, 0), polar(180, 71), 18, false},
      {"vorn_ring", 2, Vec2(200, 0), polar(180, 327.9f), 18, true},
      {"vorn_ring", 2, Vec2(200, 0), polar(180, 329), 18, false},
      {"vorn_ring", 2, Vec2(0, 200), polar(90 + 170, 150), 18, true},  // across the ±180° seam
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.attack << " hero at (" << k.hero.x << ", " << k.hero.y << ")");
    // aimed has just begun the attack, so it is still in its warning. threatens answers for the
    // shape alone, and it is apply_hits that also looks at the phase.
    EXPECT_EQ(aimed(k.attack, k.aim, k.chapter).threatens(k.hero, k.radius), k.hit);
  }
  // A pattern that has begun no attack has no shape, so even a hero standing right on the origin
  // is not reached.
  BossPatterns none;
  EXPECT_FALSE(none.threatens(Vec2(0, 0)));
}

// One boss and one hero with round numbers, so that lost health reads directly as damage. The list
// points at the hero inside the same Arena, so a copied Arena would still hold the address of the
// first one's hero.
struct Arena {
  VornEnemy boss;
  VornHero hero;
  std::vector<VornHero*> heroes{&hero};
  Arena() {
    boss.setup(1, 0.0, true, 0);
    boss.contact_damage = 20.0f;
    hero.max_health = hero.health = 1000.0f;
  }
};

TEST(BossHits, AHeroStandingInAStampIsHurtOnceForItsStampDamage) {
  Arena a;
  BossPatterns p = aimed("stamp", Vec2(100, 0));
  a.hero.position = Vec2(60, 0);
  int ticks = 0;
  // Cycle 3 is the first stamp of chapter 0. The loop runs through its warning, active and
  // recovery phases, so apply_hits gets about 33 chances during the 0.55 active seconds.
  while (p.cycle == 3) {
    p.apply_hits(a.boss, a.heroes);
    p.advance(DT, Vec2(0, 0), a.hero.position);
    a.hero._hurt_timer = 0.0f;  // no grace: only the hit set keeps it to one
    ++ticks;
  }
  // A cycle of 2.45 seconds is about 147 ticks. This makes sure the single hit below was not the
  // result of a loop that ended early.
  EXPECT_GT(ticks, 60);
  // The stamp multiplies contact damage by 1.2, which takes 24 from the hero. A charge takes the
  // plain 20, as the next test shows.
  EXPECT_FLOAT_EQ(a.hero.health, 1000.0f - 20.0f * 1.2f);
}

TEST(BossHits, OnlyHeroesThisDeviceControlsAndOnlyWhileActive) {
  Arena a;
  BossPatterns p = aimed("charge", Vec2(200, 0));
  a.hero.position = Vec2(100, 0);
  p.apply_hits(a.boss, a.heroes);  // warning
  EXPECT_FLOAT_EQ(a.hero.health, 1000.0f);
  p.elapsed = p.warning_duration() + 0.01;
  a.hero.locally_controlled = false;
  p.apply_hits(a.boss, a.heroes);
  // A hero controlled elsewhere must not be entered in the hit set either. If it were, the same
  // cycle would pass over the hero once this device controls it, and the hit below would not land.
  EXPECT_TRUE(p.hit_sets[p.cycle].empty());
  a.hero.locally_controlled = true;
  p.apply_hits(a.boss, a.heroes);
  EXPECT_FLOAT_EQ(a.hero.health, 980.0f);
  p.elapsed = p.warning_duration() + p.active_duration() + 0.01;  // recover
  a.hero._hurt_timer = 0.0f;
  // With the grace and the hit set both cleared, the phase is the one thing left that can stop
  // this hit.
  p.hit_sets.clear();
  p.apply_hits(a.boss, a.heroes);
  EXPECT_FLOAT_EQ(a.hero.health, 980.0f);
}

TEST(BossHits, FrostChaptersSlowAHeroEvenWhenItsGraceTakesTheDamage) {
  // Chapter 0 is the counterexample: its charge reaches the same hero but must not slow it.
  for (int chapter : {1, 4, 0}) {
    SCOPED_TRACE(chapter);
    Arena a;
    BossPatterns p = aimed(chapter == 0 ? "charge" : "frost_tongue", Vec2(200, 0), chapter);
    a.hero.position = Vec2(100, 0);
    a.hero._hurt_timer = 0.3f;  // still invulnerable from an earlier hurt
    p.elapsed = p.warning_duration() + 0.01;
    p.apply_hits(a.boss, a.heroes);
    EXPECT_FLOAT_EQ(a.hero.health, 1000.0f);
    // The slow does not depend on damage going through. Health stayed at 1000 because of the
    // grace, yet the frost chapters still start the timer.
    EXPECT_EQ(a.hero._movement_slow_timer > 0.0f, chapter != 0);
  }
}

// Builds a sound snapshot of a chapter 0 charge with no strikes. Callers vary cycle and elapsed,
// which decide whether it counts as newer.
Record good_snapshot(std::int64_t cycle, double elapsed) {
  return Record{{"x", 10.0},         {"y", 20.0},         {"chapter", 0},         {"cycle", cycle},
                {"elapsed", elapsed}, {"attack", "charge"}, {"origin", {1.0, 2.0}}, {"target", {200.0, 2.0}},
                {"angle", 0.0},       {"strikes", Record::array()}};
}

TEST(BossSnapshots, OnlyStrictlyNewerWellFormedStatesAreTaken) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    Record snapshot;
    bool taken;
  };
  // The record is taken by value, so each case spoils its own copy and changes a single field.
  auto with = [](Record r, const char* key, Record value) {
    r[key] = std::move(value);
    return r;
  };
  // Cycle is compared first and elapsed decides within the same cycle: (6, 0.0) is newer than (5,
  // 1.0), while (4, 2.0) is older. The malformed cases use cycle 6, so age cannot be the reason
  // they are refused.
  const Record base = good_snapshot(5, 1.0);
  const Case cases[] = {
      {"newer elapsed", good_snapshot(5, 1.2), true},
      {"newer cycle", good_snapshot(6, 0.0), true},
      {"equal", good_snapshot(5, 1.0), false},
      {"older elapsed", good_snapshot(5, 0.9), false},
      {"older cycle", good_snapshot(4, 2.0), false},
      {"attack outside the six", with(good_snapshot(6, 0.1), "attack", "bite"), false},
      {"elapsed not finite", with(good_snapshot(6, 0.1), "elapsed", nan), false},
      {"elapsed negative", with(good_snapshot(6, 0.1), "elapsed", -0.5), false},
      {"elapsed as text", with(good_snapshot(6, 0.1), "elapsed", "0.5"), false},
      {"cycle not whole", with(good_snapshot(6, 0.1), "cycle", 6.5), false},
      {"cycle as text", with(good_snapshot(6, 0.1), "cycle", "7"), false},
      {"angle not finite", with(good_snapshot(6, 0.1), "angle", inf), false},
      {"angle missing", [] { Record r = good_snapshot(6, 0.1); r.erase("angle"); return r; }(), false},
      {"origin of three numbers", with(good_snapshot(6, 0.1), "origin", {1.0, 2.0, 3.0}), false},
      {"target not finite", with(good_snapshot(6, 0.1), "target", {nan, 2.0}), false},
      {"origin as text", with(good_snapshot(6, 0.1), "origin", {"1", 2.0}), false},
      {"not a record", Record::array(), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    BossPatterns p;
    ASSERT_TRUE(p.apply_snapshot(base));
    // Both snapshots are given the same position, so a difference can come just from the pattern.
    // A refused state must leave nothing behind, not even the fields that were sound.
    const Record before = p.snapshot(Vec2(0, 0));
    EXPECT_EQ(p.apply_snapshot(k.snapshot), k.taken);
    if (!k.taken) {
      EXPECT_EQ(p.snapshot(Vec2(0, 0)), before);
    }
  }
}

TEST(BossSnapshots, AReplicaHurtsOnceFromAStrikeItMissedBetweenSnapshots) {
  // The runner: a chapter-0 charge that turned active and went into recovery.
  BossPatterns runner;
  runner.configure(0);
  runner.advance(DT, Vec2(0, 0), Vec2(200, 0));
  while (runner.phase() != BossPatterns::Phase::Recover) runner.advance(DT, Vec2(0, 0), Vec2(200, 0));
  // Turning active adds one strike, and it is still listed in recovery. That is how a replica
  // learns of a hit whose active phase fell between two snapshots.
  ASSERT_EQ(runner.strikes.size(), 1u);
  const Record snap = runner.snapshot(Vec2(0, 0));

  VornEnemy body;
  body.setup_boss(1, 0.0, 0, "The Warden");
  body.contact_damage = 20.0f;
  VornHero hero;
  hero.max_health = hero.health = 1000.0f;
  hero.position = Vec2(100, 0);  // inside the lane the strike swept
  std::vector<VornHero*> heroes{&hero};
  ASSERT_TRUE(body.boss_patterns->apply_snapshot(snap));
  body.boss_patterns->apply_snapshot_hits(body, heroes);
  EXPECT_FLOAT_EQ(hero.health, 980.0f);
  // The next snapshot still carries the strike: no second hit.
  hero._hurt_timer = 0.0f;
  // One more tick makes this snapshot strictly newer. Without it the replica would refuse the
  // state and the test would say nothing about the repeated strike.
  runner.advance(DT, Vec2(0, 0), Vec2(200, 0));
  ASSERT_TRUE(body.boss_patterns->apply_snapshot(runner.snapshot(Vec2(0, 0))));
  body.boss_patterns->apply_snapshot_hits(body, heroes);
  EXPECT_FLOAT_EQ(hero.health, 980.0f);
}

TEST(BossSnapshots, StrikesWithBrokenGeometryOrCycleAreSkippedAndDiscardedOnesNeverLand) {
  // Cycle and origin are Records, not numbers, so the cases can pass text or lists of the wrong
  // length.
  auto strike = [](Record cycle, Record origin) {
    return Record{{"cycle", cycle},         {"attack", "stamp"}, {"origin", origin},
                  {"target", {0.0, 0.0}},   {"angle", 0.0},      {"age", 0.1}};
  };
  struct Case {
    const char* what;
    Record strike;
    bool hurts;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The snapshot around these strikes is at cycle 4. A strike from cycle 3 may still land, while
  // one from cycle 2 is too old.
  const Case cases[] = {
      {"sound strike", strike(3, {0.0, 0.0}), true},
      {"cycle not whole", strike(2.5, {0.0, 0.0}), false},
      {"cycle as text", strike("3", {0.0, 0.0}), false},
      {"origin not finite", strike(3, {nan, 0.0}), false},
      {"origin of one number", strike(3, {0.0}), false},
      {"cycle two before", strike(2, {0.0, 0.0}), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    VornEnemy body;
    body.setup_boss(1, 0.0, 0, "The Warden");
    body.contact_damage = 20.0f;
    VornHero hero;
    hero.max_health = hero.health = 1000.0f;
    std::vector<VornHero*> heroes{&hero};
    // The current attack (cycle 4, a charge still warning) hurts nobody by itself.
    Record snap = good_snapshot(4, 0.1);
    snap["strikes"] = Record::array({k.strike});
    // A broken strike does not spoil the snapshot that carries it. The state is taken and the
    // strike alone is passed over.
    ASSERT_TRUE(body.boss_patterns->apply_snapshot(snap));
    body.boss_patterns->apply_snapshot_hits(body, heroes);
    EXPECT_EQ(hero.health < 1000.0f, k.hurts);
  }
  // While attacks are not allowed, received strikes are spent without landing.
  VornEnemy body;
  body.setup_boss(1, 0.0, 0, "The Warden");
  VornHero hero;
  std::vector<VornHero*> heroes{&hero};
  hero.max_health = hero.health = 1000.0f;
  Record snap = good_snapshot(4, 0.1);
  snap["strikes"] = Record::array({strike(3, {0.0, 0.0})});
  ASSERT_TRUE(body.boss_patterns->apply_snapshot(snap));
  // Discarding has to mark the strike as used for these heroes. It is the same strike that hurts
  // in the first case above, and here the call that follows must find nothing left to land.
  body.boss_patterns->discard_snapshot_hits(heroes);
  body.boss_patterns->apply_snapshot_hits(body, heroes);
  EXPECT_FLOAT_EQ(hero.health, 1000.0f);
}

TEST(BossBody, SetUpAsTheChaptersBossAndKeepsItsPlaceOnBadCoordinates) {
  VornEnemy body;
  body.setup_boss(0, 0.0, 2, "Moth Queen");
  EXPECT_TRUE(body.boss);
  EXPECT_TRUE(body.elite);
  EXPECT_EQ(body.boss_name, "Moth Queen");
  EXPECT_EQ(body.essence, 18);
  ASSERT_NE(body.boss_patterns, nullptr);
  EXPECT_EQ(body.boss_patterns->chapter, 2);
  EXPECT_FLOAT_EQ(body.sprite().scale, 1.55f);
  body.position = Vec2(5, 6);
  Record snap = good_snapshot(1, 0.2);
  // One coordinate is infinite and the other is text. Position and pattern are checked separately,
  // so the body stays at (5, 6) while the pattern still moves to cycle 1.
  snap["x"] = std::numeric_limits<double>::infinity();
  snap["y"] = "12";
  body.apply_boss_snapshot(snap);
  EXPECT_EQ(body.boss_patterns->cycle, 1);  // the pattern part was sound
  EXPECT_FLOAT_EQ(body.position.x, 5.0f);
  EXPECT_FLOAT_EQ(body.position.y, 6.0f);
  // An enemy that was not set up as a boss has no boss state to send, and its snapshot is an empty
  // record.
  EXPECT_TRUE(VornEnemy().boss_snapshot().empty());
}

}  // namespace
}  // namespace vg
