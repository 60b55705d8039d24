// A whole offline run of chapter 0 as `--autoplay` plays it: PLAY from the
// camp, the first ability card (else the first card) at every level-up. The
// player only keeps the hero moving; essence from the kills must raise the
// team level, the picks must show in the hero's numbers and the abilities
// taken must kill.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "abilities/upgrade_rarity.h"
#include "run/ability_controller.h"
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

// A player's way through: away from what comes close, towards the nearest
// essence crystal no enemy stands on, round the arena's middle otherwise.
void steer(test::E2eGame& g, const VornHero& hero) {
  const float danger = 160.0f;
  const float pull = 1.5f;
  std::vector<Vec2> enemies;
  for (VornEnemy* e : g.main->enemy_registry.enemies()) enemies.push_back(e->position);
  Vec2 away;
  for (const Vec2 e : enemies) {
    const Vec2 d = hero.position - e;
    const float len = d.length();
    if (len > 1e-3f && len < danger) away += d / (len * len) * danger;
  }
  Vec2 crystal;
  float best = 1e9f;
  for (Node* node : g.tree.nodes_in_group("essence")) {
    const auto* pickup = dynamic_cast<const Node2D*>(node);
    if (!pickup) continue;
    float crowd = 1e9f;
    for (const Vec2 e : enemies) crowd = std::min(crowd, e.distance_to(pickup->position));
    if (crowd < 90.0f) continue;
    const float d = pickup->position.distance_to(hero.position);
    if (d < best && d < 700.0f) {
      best = d;
      crystal = pickup->position - hero.position;
    }
  }
  if (best > 1e8f) {
    g.kite(hero.position, enemies);
    return;
  }
  g.steer((away + crystal.normalized() * pull).normalized());
}

TEST(AutoplayRun, ChapterZeroReachesTeamLevelFiveAndTheHeroGrows) {
  test::E2eGame g;
  ASSERT_TRUE(g.data_problems.empty()) << g.data_problems.front();
  g.boot();
  RunController& c = *g.main;
  c._select_dungeon(0);
  c.start_autoplay();
  ASSERT_EQ(c.game_state, GameState::Playing);
  ASSERT_EQ(c.heroes.size(), 1u);
  VornHero* hero = c.heroes[0];
  const auto before = numbers_of(*hero);
  const double chapter = RunDirector::duration(0);

  int level_ups_seen = 0;
  bool was_level_up = false;
  while (c.team_level < 5 && c.elapsed < chapter && hero->active && c.game_state != GameState::Result) {
    steer(g, *hero);
    g.frame();
    const bool level_up = c.game_state == GameState::LevelUp;
    level_ups_seen += level_up && !was_level_up;
    was_level_up = level_up;
  }
  g.frames_for(0.5);  // the last level-up's card is taken

  EXPECT_GE(c.team_level, 5) << "after " << c.elapsed << " s";
  EXPECT_LT(c.elapsed, chapter);
  EXPECT_TRUE(hero->active);
  EXPECT_EQ(c.game_state, GameState::Playing);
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
  // The ability cards it took fight: kills by each ability, beside the shots' kills.
  const AbilityController& abilities = *hero->ability_controller();
  int ability_kills = 0;
  std::string by_source;
  for (const auto& [id, kills] : abilities.kills_by_source) {
    ability_kills += kills;
    by_source += id + ":" + std::to_string(kills) + " ";
  }
  EXPECT_FALSE(abilities.weapon_levels.empty()) << "no ability card taken";
  EXPECT_GT(ability_kills, 0) << "the abilities killed nothing";
  EXPECT_GT(hero->kills, ability_kills) << "the shots killed nothing";
  EXPECT_EQ(hero->kills, c.total_enemies_defeated);
  std::printf("[ autoplay ] kills %d, by ability %s\n", hero->kills, by_source.c_str());
  std::string picks;
  for (const auto& [id, rank] : hero->upgrade_levels) picks += id + ":" + std::to_string(rank) + " ";
  std::printf("[ autoplay ] level %d at %.0f s; changed: %s; ranks: %s\n", c.team_level, c.elapsed, changed.c_str(),
              picks.c_str());
}

}  // namespace
}  // namespace vg
