// Screens of a run drawn the way the window draws them, in both layouts, each
// put through the layout check: the leave dialog reached by keys (from the
// build menu and from the options), the build menu of two full builds, and
// the loot phase after the boss with the world's "BOSS LOOT SAVED" marker.
// With VORNGLADE_SHOT_DIR set the pictures are saved for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "abilities/ability_catalog.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/image_rect.h"
#include "platform/ui/ui_root.h"
#include "run/run_build_menu.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"
#include "common/layout_check.h"
#include "run_e2e/rendered_game.h"

namespace vg {
namespace {

struct Layout {
  const char* name;
  int width, height;
};

class ScreenLayout : public ::testing::TestWithParam<Layout> {};

void shot(test::RenderedGame& g, const std::string& name) {
  g.draw();
  EXPECT_EQ(test::layout_report(*g.main->ui_root()), "") << name;
  if (const char* dir = std::getenv("VORNGLADE_SHOT_DIR")) g.save(std::string(dir) + "/" + name + ".png");
}

// A key as the main loop hands it on: to the input actions and the interface.
void key(test::RenderedGame& g, std::int32_t code) {
  for (const bool down : {true, false}) {
    const InputEvent e = InputEvent::key_event(code, down, 0);
    std::vector<InputEvent> actions;
    g.input.handle(e, actions);
    g.main->ui_root()->handle_input(e);
    for (const InputEvent& a : actions) g.main->ui_root()->handle_input(a);
  }
  g.frame();
}

std::string focus(test::RenderedGame& g) {
  Control* f = g.main->ui_root()->focus_owner();
  return f ? f->name() : "<none>";
}

bool tab_to(test::RenderedGame& g, const std::string& name) {
  for (int i = 0; i < 40 && focus(g) != name; ++i) key(g, key::kTab);
  return focus(g) == name;
}

void expect_focus_in_dialog(test::RenderedGame& g) {
  Dialog* dialog = g.main->build_menu().dialog();
  ASSERT_TRUE(dialog && dialog->is_open());
  Control* f = g.main->ui_root()->focus_owner();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(dialog->is_ancestor_of(f)) << focus(g);
  EXPECT_EQ(f, dialog->cancel_button()) << "the safe choice first";
}

TEST_P(ScreenLayout, TheLeaveDialogReachedByKeysHidesTheScreenBelow) {
  const Layout l = GetParam();
  test::RenderedGame g(l.width, l.height);
  ASSERT_TRUE(g.data_problems.empty());
  g.boot_rendered();
  RunController& c = *g.main;
  c._on_camp_play_pressed();
  g.frames_for(1.0);
  // From the build menu.
  key(g, key::kEscape);
  ASSERT_TRUE(c.build_menu_open);
  ASSERT_TRUE(tab_to(g, "BuildLeaveGameButton"));
  key(g, key::kReturn);
  expect_focus_in_dialog(g);
  shot(g, std::string("leave_dialog_from_build_menu_") + l.name);
  key(g, key::kEscape);
  EXPECT_FALSE(c.build_menu().dialog_open());
  // From the options in the run.
  if (!c.build_menu_open) key(g, key::kEscape);
  ASSERT_TRUE(c.build_menu_open);
  ASSERT_TRUE(tab_to(g, "BuildOptionsButton"));
  key(g, key::kReturn);
  ASSERT_TRUE(c.layer_shows(c.settings_layer));
  shot(g, std::string("options_in_run_") + l.name);
  ASSERT_TRUE(tab_to(g, "SettingsLeaveGameButton"));
  key(g, key::kReturn);
  expect_focus_in_dialog(g);
  shot(g, std::string("leave_dialog_from_options_") + l.name);
  EXPECT_EQ(c.game_state, GameState::Playing);
}

// Two heroes with five actives and five passives each.
TEST_P(ScreenLayout, TheBuildMenuOfTwoFullBuildsFitsTheWindow) {
  const Layout l = GetParam();
  test::RenderedGame g(l.width, l.height);
  g.boot_rendered();
  RunController& c = *g.main;
  c._start_game(2, 0, true);
  g.frames_for(0.5);
  ASSERT_EQ(c.heroes.size(), 2u);
  for (VornHero* hero : c.heroes) {
    for (const Record& row : RunController::UPGRADES()) {
      const std::string id = row.value("id", "");
      const bool passive = AbilityCatalog::is_passive(id);
      const auto actives = hero->active_inventory(RunController::ACTIVE_ABILITY_IDS()).size();
      const auto passives = hero->passive_inventory(RunController::ACTIVE_ABILITY_IDS()).size();
      if ((passive && passives >= 5) || (!passive && actives >= 5)) continue;
      c._apply_upgrade_or_fusion(hero, id);
    }
  }
  g.press("toggle_build_menu");
  ASSERT_TRUE(c.build_menu_open);
  shot(g, std::string("build_menu_two_full_builds_") + l.name);
}

// The loot phase after a boss: the panel at the top and the world's marker
// over the place of the boss never lie over one another.
TEST_P(ScreenLayout, TheLootPanelLeavesTheBossLootMarkerInView) {
  const Layout l = GetParam();
  test::RenderedGame g(l.width, l.height);
  g.boot_rendered();
  RunController& c = *g.main;
  c._on_camp_play_pressed();
  c.heroes[0]->max_health = c.heroes[0]->health = 1e9f;
  c.elapsed = 600.0;
  ASSERT_TRUE(c._spawn_boss());
  auto* boss = dynamic_cast<VornEnemy*>(c.active_boss.get());
  ASSERT_NE(boss, nullptr);
  // Felled right over the hero: the marker stands where the party is.
  boss->position = c.heroes[0]->position;
  boss->take_damage(1e9f, c.heroes[0]);
  g.frames_for(0.5);
  ASSERT_EQ(c.game_state, GameState::PostBossLoot);
  g.frames_for(1.0);
  shot(g, std::string("post_boss_loot_") + l.name);
  auto* panel = dynamic_cast<Control*>(c.post_boss_panel.get());
  ASSERT_NE(panel, nullptr);
  // The marker's words: their top 88 units above its place, one line of 20.
  auto* marker = dynamic_cast<Node2D*>(c.post_boss_feedback.get());
  ASSERT_NE(marker, nullptr);
  const ViewRecord view = c._local_world_view();
  const Vec2 screen = c.ui_root()->viewport_size();
  const float scale = screen.x / (2.0f * view.half.x);
  const Vec2 at = (marker->position - view.center) * scale + screen * 0.5f;
  const Rect2 words(at + Vec2(-110, -88 * scale), Vec2(220, 26 * scale));
  EXPECT_FALSE(words.intersects(panel->global_rect()))
      << "marker at " << words.position.x << "," << words.position.y << " panel bottom " << panel->global_rect().bottom();
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScreenLayout,
                         ::testing::Values(Layout{"landscape", 1280, 720}, Layout{"portrait", 720, 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vg
