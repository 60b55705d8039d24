// A whole offline run of chapter 0 as `--autoplay` plays it: PLAY from the
// camp, the first card at every level-up. The player only keeps the hero
// moving; essence from the kills must raise the team level and the picks
// must show in the hero's numbers.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "abilities/upgrade_rarity.h"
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

TEST(AutoplayRun, DISABLED_ChapterZeroReachesTeamLevelFiveAndTheHeroGrows) {
  test::E2eGame g;
  ASSERT_TRUE(g.data_problems.empty()) << g.data_problems.front();
  g.boot();
  RunController& c = *g.main;
  c._select_dungeon(0);
  c.start_autoplay();
  ASSERT_EQ(c.game_state, "playing");
  ASSERT_EQ(c.heroes.size(), 1u);
  VornHero* hero = c.heroes[0];
  const auto before = numbers_of(*hero);
  const double chapter = RunDirector::duration(0);

  int level_ups_seen = 0;
  bool was_level_up = false;
  while (c.team_level < 5 && c.elapsed < chapter && hero->active && c.game_state != "result") {
    std::vector<Vec2> around;
    for (VornEnemy* e : c.enemy_registry.enemies()) around.push_back(e->position);
    g.kite(hero->position, around);
    g.frame();
    const bool level_up = c.game_state == "level_up";
    level_ups_seen += level_up && !was_level_up;
    was_level_up = level_up;
  }
  g.frames_for(0.5);  // the last level-up's card is taken

  EXPECT_GE(c.team_level, 5) << "after " << c.elapsed << " s";
  EXPECT_LT(c.elapsed, chapter);
  EXPECT_TRUE(hero->active);
  EXPECT_EQ(c.game_state, "playing");
  // Every level gained while playing opened a level-up, and each took a card.
  EXPECT_EQ(level_ups_seen, c.team_level - 1);
  EXPECT_TRUE(c.upgrade_queue.empty());
  // The picks show in the hero's numbers.
  const auto after = numbers_of(*hero);
  std::string changed;
  for (const auto& [stat, value] : before)
    if (after.at(stat) != value) changed += stat + " ";
  EXPECT_FALSE(changed.empty()) << "no stat of the hero changed";
  EXPECT_GE(hero->upgrades_chosen + static_cast<int>(hero->pickup_radius != before.at("pickup_radius")), 1);
  std::printf("[ autoplay ] level %d at %.0f s; changed: %s\n", c.team_level, c.elapsed, changed.c_str());
}

}  // namespace
}  // namespace vg
