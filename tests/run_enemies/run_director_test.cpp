/*
 * Pins RunDirector's numbers and its spawn step. The first tests call the pacing, chance, health,
 * damage and experience functions directly and compare them with worked values. The later ones
 * drive advance_spawns with a chosen clock: SpawnState holds the timers and flags that live
 * between ticks, and FakeSpawns answers the placement requests and counts them. Order matters
 * there, since each call continues from the state the previous one left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "enemy_fixture.h"
#include "run/run_director.h"

namespace vg {
namespace {

// Chapter 0 is neutral and lasts 600 s; chapters 1 to 4 share the 900 s row, so a chapter mix-up
// shows in the results.
class Director : public ::testing::Test {
 protected:
  void SetUp() override { test::install_chapters({{600, 1, 1, 1}, {900, 1.1, 2.0, 1.5}}); }
  void TearDown() override { ExpeditionChapters::unload(); }
};

TEST_F(Director, PacingMatchesTheWorkedValuesOfASixHundredSecondChapter) {
  struct Row {
    double elapsed;
    int phase;
    double pulse, density;
    int limit;
    double interval;
  };
  // The phase follows the share of the chapter that has passed: 312 / 600 = 52 % is phase 4, 540 /
  // 600 = 90 % is phase 7. The first three rows stay in phase 0, so their limits and intervals
  // differ through the pulse alone.
  const Row rows[] = {
      {0, 0, 1.18, 0.7316, 57, 2.597},  {20, 0, 1.0, 0.62, 52, 2.998},   {61, 0, 0.78, 0.4836, 50, 3.668},
      {100, 1, 1.0, 0.85, 60, 1.992},   {312, 4, 1.18, 0.767, 60, 1.637}, {400, 5, 1.0, 1.2, 60, 0.894},
      {540, 7, 1.18, 1.534, 60, 0.511},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.elapsed);
    EXPECT_EQ(RunDirector::phase_index(r.elapsed, 0), r.phase);
    // The pulse takes no chapter: it depends on the clock in seconds, not on the chapter's length.
    EXPECT_DOUBLE_EQ(RunDirector::wave_pulse(r.elapsed), r.pulse);
    const DirectorPacing p = RunDirector::pacing(r.elapsed, 0);
    EXPECT_EQ(p.limit, r.limit);
    EXPECT_NEAR(p.interval, r.interval, 0.0005);
    EXPECT_EQ(p.spawn_count, 5);
    // Only phase 0 has the chapter index in its name, which proves the name came from chapter 0's
    // row.
    EXPECT_EQ(p.name, r.phase == 0 ? "P0 0" : "P" + std::to_string(r.phase));
  }
  const Record record = RunDirector::pacing(0, 0).to_record();
  // The fallback values differ from the expected ones, so a missing key fails the check.
  EXPECT_EQ(int_or(record, "limit", -1), 57);
  EXPECT_EQ(string_or(record, "name", ""), "P0 0");
}

TEST_F(Director, PhaseIndexEdges) {
  EXPECT_EQ(RunDirector::phase_index(-50, 0), 0);
  EXPECT_EQ(RunDirector::phase_index(89.9, 0), 0);
  EXPECT_EQ(RunDirector::phase_index(90, 0), 1);    // exactly 15 %
  EXPECT_EQ(RunDirector::phase_index(270, 0), 3);   // exactly 45 %
  EXPECT_EQ(RunDirector::phase_index(5000, 0), 7);  // not clamped, still the last phase
  EXPECT_EQ(RunDirector::phase_index(135, 1), 1);   // 15 % of 900 s
  EXPECT_EQ(RunDirector::phase_index(135, 9), 1);   // chapter 9 reads chapter 4 (same row as 1 here)
  // Interval bounds: at most about 3.93 s, never below 0.46 s.
  for (double t = 0; t < 1200; t += 7.5) {
    // Samples run to 1192.5 s, almost twice the duration, so the bounds are also checked well past
    // the chapter's end.
    const double interval = RunDirector::pacing(t, 0).interval;
    EXPECT_GE(interval, 0.46 - 1e-12);
    EXPECT_LE(interval, 3.94);
  }
}

TEST_F(Director, KindSharesHealthDamageAndEssence) {
  // Before the opening time the chance is exactly zero, then it jumps onto a ramp: at 180 s it is
  // 0.07 + 0.036 = 0.106. At 600 s the ramp would give 0.19, so the 0.18 cap applies.
  EXPECT_EQ(RunDirector::frog_chance(179.9, 0), 0.0);
  EXPECT_NEAR(RunDirector::frog_chance(180, 0), 0.07 + 0.12 * 180 / 600, 1e-12);
  EXPECT_DOUBLE_EQ(RunDirector::frog_chance(600, 0), 0.18);  // capped in chapter 0
  EXPECT_EQ(RunDirector::frog_chance(89.9, 1), 0.0);
  EXPECT_NEAR(RunDirector::frog_chance(90, 1), 0.07 + 0.12 * 90 / 900, 1e-12);
  EXPECT_DOUBLE_EQ(RunDirector::frog_chance(5000, 1), 0.28);

  EXPECT_EQ(RunDirector::moth_chance(89.9, 0), 0.0);
  EXPECT_DOUBLE_EQ(RunDirector::moth_chance(90, 0), 0.26);   // phase 1
  EXPECT_DOUBLE_EQ(RunDirector::moth_chance(180, 0), 0.16);  // phase 2
  EXPECT_DOUBLE_EQ(RunDirector::moth_chance(400, 0), 0.26);  // phase 5

  // The last two entries are equal: growth has stopped by 960 s, which is 1.6 times the 600 s
  // scale.
  const std::pair<double, double> health[] = {{0, 15.5}, {300, 52.1}, {600, 115.5}, {960, 213.2}, {5000, 213.2}};
  for (auto [t, hp] : health) EXPECT_NEAR(RunDirector::health(t, 0), hp, 0.05) << t;
  EXPECT_NEAR(RunDirector::health(300, 1), 52.1 * 2.0, 0.1);  // chapter factor; fixed 600 s scale
  // Damage grows linearly, by 14.56 per 600 s, and stops at 690 s, 1.15 times the scale: 8.06 +
  // 14.56 * 1.15 = 24.81.
  const std::pair<double, double> damage[] = {{0, 8.06}, {300, 15.34}, {600, 22.62}, {690, 24.81}, {2000, 24.81}};
  for (auto [t, dmg] : damage) EXPECT_NEAR(RunDirector::contact_damage(t, 0), dmg, 0.005) << t;
  EXPECT_NEAR(RunDirector::contact_damage(0, 1), 7.2 * 1.5 * 1.12, 1e-9);

  const std::pair<int, int> xp[] = {{1, 10}, {2, 12}, {3, 14}, {10, 29}, {18, 45},
                                    {19, 48}, {20, 51}, {30, 79}, {50, 141}};
  for (auto [level, need] : xp) EXPECT_EQ(RunDirector::xp_needed(level), need) << level;
}

TEST_F(Director, KindChoiceNeverMakesAnEliteMoth) {
  int elite_frogs = 0, normal_moths = 0;
  for (int i = 0; i < 100; ++i) {
    // Takes the middle of 100 equal steps (0.005, 0.015 and so on), so no sample sits on a
    // threshold and a share of 0.26 gives exactly 26 hits.
    const double u = (i + 0.5) / 100.0;
    const int elite = RunDirector::choose_kind(u, 0.1, 0.26, true);
    const int normal = RunDirector::choose_kind(u, 0.1, 0.26, false);
    EXPECT_NE(elite, 2);
    elite_frogs += elite == 0;
    normal_moths += normal == 2;
  }
  EXPECT_EQ(elite_frogs, 10);
  EXPECT_EQ(normal_moths, 26);
}

// A scripted controller side of the spawn step.
struct FakeSpawns : DirectorSpawnPort {
  int registered = 0;
  bool placement_ok = true;
  bool boss_ok = false;
  int normal = 0, elites = 0, vanguards = 0, boss_calls = 0;
  int registered_enemy_count() override { return registered; }
  bool spawn_enemy(bool elite) override {
    if (!placement_ok) return false;
    // A placed enemy counts at once, so the director sees the registry fill up during a wave.
    ++registered;
    (elite ? elites : normal)++;
    return true;
  }
  // Returns nothing, so the director can't learn whether the vanguard found a place. The call is
  // counted even when placement_ok is false.
  void spawn_vanguard() override { ++vanguards; }
  // Answers from its own flag, so a test can refuse the boss while ordinary enemies are still
  // placed.
  bool spawn_boss() override {
    ++boss_calls;
    return boss_ok;
  }
};

// Keeps the values the director changes from tick to tick. fields() gives access to these very
// members, so the object must outlive the call and tests can read the results from it.
struct SpawnState {
  double spawn_timer = 0.0;
  double next_elite_at = RunDirector::ELITE_INTERVAL;
  std::map<double, bool> midboss_events;
  bool boss_spawned = false;
  DirectorSpawnFields fields() { return {spawn_timer, next_elite_at, midboss_events, boss_spawned}; }
};

TEST_F(Director, WavesRespectTheLiveLimit) {
  {
    SpawnState s;
    FakeSpawns port;
    RunDirector::advance_spawns(s.fields(), 0.0, 0, 1.0 / 60.0, port);
    EXPECT_EQ(port.normal, 5);  // the first wave comes on the first tick
    // Re-armed with the full interval: carrying over the 1/60 s overshoot would miss this
    // tolerance.
    EXPECT_NEAR(s.spawn_timer, 2.597, 0.0005);
    RunDirector::advance_spawns(s.fields(), 1.0 / 60.0, 0, 1.0 / 60.0, port);
    EXPECT_EQ(port.normal, 5);
  }
  // At 60 live enemies allowed, 58 leave room for 2 of the 5, while 75 is already over the limit
  // and must give 0, not a negative count.
  const std::pair<int, int> room[] = {{58, 2}, {60, 0}, {75, 0}, {55, 5}};
  for (auto [registered, expected] : room) {
    SpawnState s;
    FakeSpawns port;
    port.registered = registered;
    RunDirector::advance_spawns(s.fields(), 100.0, 0, 1.0 / 60.0, port);  // limit 60
    EXPECT_EQ(port.normal, expected) << registered;
  }
  // A failed placement ends the wave; the timer is still re-armed.
  SpawnState s;
  FakeSpawns port;
  port.placement_ok = false;
  RunDirector::advance_spawns(s.fields(), 0.0, 0, 1.0 / 60.0, port);
  EXPECT_EQ(port.normal, 0);
  EXPECT_GT(s.spawn_timer, 2.0);
}

TEST_F(Director, ElitesComeEveryFiftyFiveSecondsEvenWhenOneIsLost) {
  SpawnState s;
  // Puts the next wave out of reach, so the registry changes only through elites and the test
  // itself.
  s.spawn_timer = 1e9;
  FakeSpawns port;
  RunDirector::advance_spawns(s.fields(), 54.99, 0, 0.01, port);
  EXPECT_EQ(port.elites, 0);
  RunDirector::advance_spawns(s.fields(), 55.0, 0, 0.01, port);
  EXPECT_EQ(port.elites, 1);
  EXPECT_DOUBLE_EQ(s.next_elite_at, 110.0);
  port.placement_ok = false;
  RunDirector::advance_spawns(s.fields(), 110.5, 0, 0.01, port);
  // The next slot counts from the attempt, not from the missed due time: 110.5 + 55 = 165.5.
  EXPECT_DOUBLE_EQ(s.next_elite_at, 165.5);  // the slot is lost, the next one still comes
  port.placement_ok = true;
  port.registered = 60;
  RunDirector::advance_spawns(s.fields(), 170.0, 0, 0.01, port);
  EXPECT_EQ(port.elites, 1);  // full registry: no elite
  // A full registry uses up the slot just like a failed placement: 170 + 55 = 225.
  EXPECT_DOUBLE_EQ(s.next_elite_at, 225.0);
}

TEST_F(Director, VanguardMilestonesAreTriedOnceAndTheBossIsRetriedEveryTick) {
  SpawnState s;
  // An infinite due time never arrives, which keeps elites out of this test.
  s.next_elite_at = std::numeric_limits<double>::infinity();
  FakeSpawns port;
  port.placement_ok = false;  // no hidden spot anywhere
  // The milestones lie at 45 % and 78 % of the duration: 270 s and 468 s here.
  RunDirector::advance_spawns(s.fields(), 269.9, 0, 0.1, port);
  EXPECT_EQ(port.vanguards, 0);
  RunDirector::advance_spawns(s.fields(), 270.0, 0, 0.1, port);
  EXPECT_EQ(port.vanguards, 1);
  RunDirector::advance_spawns(s.fields(), 300.0, 0, 0.1, port);
  EXPECT_EQ(port.vanguards, 1);
  RunDirector::advance_spawns(s.fields(), 468.0, 0, 0.1, port);
  EXPECT_EQ(port.vanguards, 2);
  // Tried milestones are remembered by their entries in this map, which is why the call at 300 s
  // adds none.
  EXPECT_EQ(s.midboss_events.size(), 2u);

  port.placement_ok = true;
  RunDirector::advance_spawns(s.fields(), 599.9, 0, 0.1, port);
  EXPECT_EQ(port.boss_calls, 0);
  // Makes a wave due on the first boss attempt, so the check for normal spawns below has something
  // to count.
  s.spawn_timer = 0.0;
  for (int i = 0; i < 3; ++i) RunDirector::advance_spawns(s.fields(), 600.0 + i, 0, 0.1, port);
  EXPECT_EQ(port.boss_calls, 3);
  EXPECT_FALSE(s.boss_spawned);
  EXPECT_GT(port.normal, 0);  // waves go on while the boss cannot be placed
  port.boss_ok = true;
  RunDirector::advance_spawns(s.fields(), 604.0, 0, 0.1, port);
  EXPECT_TRUE(s.boss_spawned);
  // Once it stands nothing spawns; the timer only counts down.
  const int normal = port.normal;
  s.spawn_timer = 0.0;
  RunDirector::advance_spawns(s.fields(), 700.0, 0, 0.5, port);
  EXPECT_EQ(port.normal, normal);
  EXPECT_EQ(port.boss_calls, 4);
  // A wave was due, yet the timer wasn't re-armed: 0 - 0.5 stays at -0.5.
  EXPECT_DOUBLE_EQ(s.spawn_timer, -0.5);
}

TEST_F(Director, SandboxClockAtTheDurationTriesBothMilestonesOnTheFirstTick) {
  SpawnState s;
  s.spawn_timer = 9999;
  s.next_elite_at = std::numeric_limits<double>::infinity();
  FakeSpawns port;
  RunDirector::advance_spawns(s.fields(), 600.0, 0, 1.0 / 60.0, port);
  // One call can pass several milestones: 600 s is beyond both 270 s and 468 s, and the boss is
  // tried in the same tick.
  EXPECT_EQ(port.vanguards, 2);
  EXPECT_EQ(port.normal, 0);
  EXPECT_EQ(port.elites, 0);
  EXPECT_EQ(port.boss_calls, 1);
}

TEST_F(Director, MissingTableAndBrokenClockReadSafely) {
  ExpeditionChapters::unload();
  EXPECT_DOUBLE_EQ(RunDirector::duration(0), 600.0);
  // Comparisons with NaN are false, so a broken clock has to end up in a defined phase, here the
  // first.
  EXPECT_EQ(RunDirector::phase_index(std::numeric_limits<double>::quiet_NaN(), 0), 0);
  const DirectorPacing p = RunDirector::pacing(std::numeric_limits<double>::infinity(), 0);
  EXPECT_TRUE(std::isfinite(p.interval));
  EXPECT_EQ(p.name, "");
}

}  // namespace
}  // namespace vg
