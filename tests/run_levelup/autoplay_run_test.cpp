// `--autoplay` as the game runs it: start_autoplay (what main calls) and then
// nothing but frames. The stand-in player moves by itself: it must kite the
// horde, collect the essence that raises the team level, take the level-up
// cards, bank the first checkpoint and live. Nobody here steers the hero.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "abilities/upgrade_rarity.h"
#include "run/ability_controller.h"
#include "run/autoplay_pilot.h"
#include "run/run_checkpoint_driver.h"
#include "run/run_director.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "run_e2e/e2e_game.h"

namespace vg {
namespace {

std::map<std::string, double> numbers_of(const VornHero& hero) {
  std::map<std::string, double> out;
  for (const std::string& stat : UpgradeRarity::SCALAR_STATS()) out[stat] = hero.stat_value(stat);
  out["projectile_count"] = hero.projectile_count;
  out["projectile_pierce"] = hero.projectile_pierce;
  return out;
}

struct Outcome {
  double survived = 0.0;
  int level = 1;
  int level_at_300 = 1;
  std::int64_t checkpoint = 0;
  float walked = 0.0f;
  int kills = 0;
  // What the level-up cards did (checked with check_growth only): one run's
  // cards may all be stats or all abilities, so tests ask these across runs.
  bool stat_changed = false;
  bool ability_taken = false;
  bool abilities_killed = false;
};

// One autoplayed offline run of chapter 0, until `until` seconds of run
// clock or the hero's fall.
Outcome autoplay(std::uint64_t seed, test::E2eGame& g, bool check_growth, double until) {
  g.services.random.seed(seed);
  g.clock.set_unix_ms(1'790'000'000'000 + static_cast<std::int64_t>(seed) * 7919);
  g.boot();
  RunController& c = *g.main;
  c._select_dungeon(0);
  c.start_autoplay();
  EXPECT_EQ(c.game_state, GameState::Playing);
  EXPECT_EQ(c.heroes.size(), 1u);
  VornHero* hero = c.heroes.at(0);
  const auto before = numbers_of(*hero);
  Outcome out;
  Vec2 last = hero->position;
  int level_ups_seen = 0;
  bool was_level_up = false;
  while (c.elapsed < until && hero->active && c.game_state != GameState::Result) {
    g.frame();
    out.walked += hero->position.distance_to(last);
    last = hero->position;
    const bool level_up = c.game_state == GameState::LevelUp;
    level_ups_seen += level_up && !was_level_up;
    was_level_up = level_up;
  }
  out.survived = c.elapsed;
  out.level = c.team_level;
  out.checkpoint = c.checkpoint_last_saved_index;
  out.kills = hero->kills;
  if (check_growth && hero->active) {
    g.frames_for(0.5);  // the last level-up's card is taken
    EXPECT_EQ(level_ups_seen, c.team_level - 1) << "every level gained opened a level-up";
    EXPECT_TRUE(c.upgrade_queue.empty());
    const auto after = numbers_of(*hero);
    std::string changed;
    for (const auto& [stat, value] : before)
      if (after.at(stat) != value) changed += stat + " ";
    out.stat_changed = !changed.empty();
    const AbilityController& abilities = *hero->ability_controller();
    int ability_kills = 0;
    for (const auto& [id, kills] : abilities.kills_by_source) ability_kills += kills;
    out.ability_taken = !abilities.weapon_levels.empty();
    out.abilities_killed = ability_kills > 0;
    EXPECT_EQ(hero->kills, c.total_enemies_defeated);
  }
  std::printf("[ autoplay ] seed %llu: %.0f s, level %d, checkpoint %lld, kills %d, walked %.0f px\n",
              static_cast<unsigned long long>(seed), out.survived, out.level, static_cast<long long>(out.checkpoint),
              out.kills, out.walked);
  return out;
}

// Three runs with their own seeds: like a player, the stand-in may fall to a
// bad wave now and then, so two runs of three must make it.
TEST(AutoplayRun, TheStandInPlayerReachesLevelFiveAndTheFirstCheckpoint) {
  int made_it = 0;
  bool stat_changed = false, ability_taken = false, abilities_killed = false;
  for (const std::uint64_t seed : {11u, 12u, 13u}) {
    test::E2eGame g;
    ASSERT_TRUE(g.data_problems.empty()) << g.data_problems.front();
    const Outcome run = autoplay(seed, g, true, RunCheckpointDriver::CHECKPOINT_SECONDS + 2.0);
    EXPECT_GT(run.walked, 5000.0f) << "the hero hardly moved";
    EXPECT_GE(run.level, 2) << "no essence was gathered";
    made_it += run.level >= 5 && run.survived >= RunCheckpointDriver::CHECKPOINT_SECONDS && run.checkpoint >= 1;
    stat_changed |= run.stat_changed;
    ability_taken |= run.ability_taken;
    abilities_killed |= run.abilities_killed;
  }
  EXPECT_TRUE(stat_changed) << "no stat of the hero changed in any run";
  EXPECT_TRUE(ability_taken) << "no ability card taken in any run";
  EXPECT_TRUE(abilities_killed) << "the abilities killed nothing in any run";
  EXPECT_GE(made_it, 2) << "the stand-in player did not reach level five and bank the first checkpoint";
}

TEST(AutoplayRun, MostSeedsSurviveThreeMinutes) {
  int survived = 0;
  const std::uint64_t seeds[] = {3, 5, 8};
  for (const std::uint64_t seed : seeds) {
    test::E2eGame g;
    if (autoplay(seed, g, false, 180.0).survived >= 180.0) ++survived;
  }
  EXPECT_GE(survived, 2);
}

}  // namespace
}  // namespace vg
