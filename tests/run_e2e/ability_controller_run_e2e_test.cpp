// A real offline run with a hero holding several actives: each casts on its
// own through the run's enemy grid, kills through the run's kill path (loot,
// kill counts) and draws its effects; the frame is saved to be looked at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "presentation/ability_vfx.h"
#include "run/ability_controller.h"
#include "run/expanded_ability_controller.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "run_e2e/rendered_game.h"

namespace vg {
namespace {

using test::RenderedGame;

using test::enemy_positions;

TEST(AbilityControllerRun, SeveralActivesFightKillAndShowTheirEffects) {
  RenderedGame g;
  ASSERT_TRUE(g.data_problems.empty()) << g.data_problems.front();
  g.boot_rendered();
  RunController& c = *g.main;
  c.selected_hero_kind = 0;
  c._select_dungeon(0);
  c._on_camp_play_pressed();
  ASSERT_EQ(c.game_state, GameState::Playing);
  VornHero& hero = *c.heroes.at(0);
  // Through the hero's own build rules, as a card would.
  for (const char* id : {"thorn_halo", "moon_boomerang", "petal_fan", "gravity_well", "meteor_garden"})
    ASSERT_TRUE(hero.apply_upgrade(id)) << id;
  AbilityController& abilities = *hero.ability_controller();
  EXPECT_EQ(abilities.weapon_levels.size(), 5u);

  int died = 0;
  auto counting = c.enemy_died.connect([&](VornEnemy*, Vec2, int, bool) { ++died; });
  int most_effects = 0;
  g.frames_for(40.0, [&] {
    g.kite(hero.position, enemy_positions(c));
    most_effects = std::max(most_effects, static_cast<int>(g.tree.group_size(AbilityVfx::GROUP)));
  });
  ASSERT_TRUE(hero.active) << "the hero fell";
  int ability_kills = 0;
  std::string by_source;
  for (const auto& [id, kills] : abilities.kills_by_source) {
    ability_kills += kills;
    by_source += id + ":" + std::to_string(kills) + " ";
  }
  std::printf("[ abilities ] %d kills, by ability %s; %d effects at most\n", hero.kills, by_source.c_str(),
              most_effects);
  EXPECT_GT(ability_kills, 0);
  EXPECT_GE(abilities.kills_by_source.size(), 2u) << by_source;
  // Ability kills are run kills: counted once by the run and the hero, with their loot.
  EXPECT_EQ(hero.kills, c.total_enemies_defeated);
  EXPECT_EQ(died, c.total_enemies_defeated);
  EXPECT_GT(most_effects, 2);
  EXPECT_LE(most_effects, AbilityVfx::MAX_ACTIVE_EFFECTS);

  // A moment when the fields are out, for the picture.
  for (int i = 0; i < 600 && abilities.expanded().fields.size() < 3; ++i) {
    g.kite(hero.position, enemy_positions(c));
    g.frame();
  }
  g.draw();
  const std::string out = std::string(VG_BINARY_DIR) + "/ability_controller_run.png";
  EXPECT_TRUE(g.save(out)) << out;
}

}  // namespace
}  // namespace vg
