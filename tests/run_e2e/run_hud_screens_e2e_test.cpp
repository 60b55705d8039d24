// The run HUD, the build menu and the touch stick drawn the way the window
// draws them, in landscape and portrait: the HUD's pieces never lie over one
// another, and the stick shows while a finger is down. With
// VORNGLADE_SHOT_DIR set the pictures are saved for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "abilities/ability_catalog.h"
#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"
#include "presentation/run_hud.h"
#include "platform/ui/dialog.h"
#include "run/run_build_menu.h"
#include "run/vorn_hero.h"
#include "run/vorn_touch_movement_controller.h"
#include "common/layout_check.h"
#include "run_e2e/rendered_game.h"

namespace vg {
namespace {

// The draw comes first, so the layout check and the picture both describe the frame just rendered.
// The name must carry its own extension, and it also labels a failed check.
void shot(test::RenderedGame& g, const std::string& name) {
  g.draw();
  EXPECT_EQ(test::layout_report(*g.main->ui_root()), "") << name;
  if (const char* dir = std::getenv("VORNGLADE_SHOT_DIR")) g.save(std::string(dir) + "/" + name);
}

// Strict comparisons let pieces touch: a box ending at x = 100 and one starting at x = 100 do not
// overlap.
bool overlap(Rect2 a, Rect2 b) {
  return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

// Boss line and toast with words in them, and a build for the dock.
void fill_hud(test::RenderedGame& g) {
  RunController& c = *g.main;
  VornHero* hero = c.heroes.front();
  for (const char* id : {"thorn_halo", "sunseed", "thorn_halo"}) c._apply_upgrade_or_fusion(hero, id);
  for (const Record& row : RunController::UPGRADES()) {
    const std::string id = row.value("id", "");
    // The upgrade is applied inside this condition. An active never reaches the call because the
    // test short-circuits, and a refused passive moves on to the next row.
    if (!AbilityCatalog::is_passive(id) || c._apply_upgrade_or_fusion(hero, id) == false) continue;
    // Counted after each accepted passive, so the loop ends as soon as the hero holds three.
    if (hero->passive_inventory(RunController::ACTIVE_ABILITY_IDS()).size() >= 3) break;
  }
  c.run_gold_collected = 1240;
  c.hud->boss_label->set_text("BOSS \u2014 THE THORN MOTHER");
  c._show_loot_toast("CHECKPOINT SAVED \u2014 1240 GOLD BANKED", RunController::MINT);
  c._update_hud();
  g.frame();
}

void expect_hud_apart(RunController& c) {
  RunHud& hud = *c.hud;
  // Lays the tree out again before the rectangles are copied below; texts set since the last
  // layout could otherwise be measured at their old size.
  c.ui_root()->layout();
  const std::vector<std::pair<const char*, Rect2>> pieces = {
      {"top panel", hud.top_panel->global_rect()},
      {"dock", hud.ability_dock->global_rect()},
      {"boss line", hud.boss_label->global_rect()},
      {"toast", hud.loot_toast->global_rect()},
      {"options", static_cast<Control*>(hud.settings_button)->global_rect()}};
  // Starting j after i compares each pair once: five pieces give ten pairs, or nine in portrait.
  // The exemption below relies on "top panel" being listed before "options".
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (std::size_t j = i + 1; j < pieces.size(); ++j) {
      // The portrait options button lives inside the top panel.
      if (hud.portrait() && (std::string(pieces[j].first) == "options") && std::string(pieces[i].first) == "top panel")
        continue;
      EXPECT_FALSE(overlap(pieces[i].second, pieces[j].second)) << pieces[i].first << " over " << pieces[j].first;
    }
  }
  const Vec2 screen = c.ui_root()->viewport_size();
  for (const auto& [name, r] : pieces) {
    EXPECT_GE(r.left(), 0.0f) << name;
    EXPECT_LE(r.right(), screen.x) << name;
  }
}

TEST(RunHudScreens, LandscapeEarlyAndWithTheBossLine) {
  test::RenderedGame g(1280, 720);
  ASSERT_TRUE(g.data_problems.empty());
  g.boot_rendered();
  RunController& c = *g.main;
  c._on_camp_play_pressed();
  g.frames_for(3.0);
  shot(g, "v2_hud_landscape_early.png");
  // Three seconds into the run the countdown stands a little under ten minutes; leaving out the
  // last digit keeps the check free of exact frame timing.
  EXPECT_EQ(c.hud->time_label->text().substr(0, 4), "09:5");

  fill_hud(g);
  // With the boss marked as spawned, the clock counts the finale instead: at 600 s of play it has
  // 90 s left, shown as 01:30.
  c.elapsed = 600.0;
  c.boss_spawned = true;
  c._update_hud();
  g.frame();
  EXPECT_EQ(c.hud->time_label->text(), "01:30");
  expect_hud_apart(c);
  shot(g, "v2_hud_landscape_boss.png");

  g.press("toggle_build_menu");
  ASSERT_TRUE(c.build_menu_open);
  shot(g, "v2_build_menu_landscape.png");
  c.build_layer->find<Button>("BuildLeaveGameButton")->pressed.emit();
  g.frame();
  shot(g, "v2_leave_dialog_landscape.png");
  // Confirming the dialog ends the run, which the Result state after the next frame proves.
  c.build_menu().dialog()->ok_button()->pressed.emit();
  g.frame();
  EXPECT_EQ(c.game_state, GameState::Result);
}

TEST(RunHudScreens, PortraitWithTheStickUnderAFinger) {
  test::RenderedGame g(720, 1280);
  ASSERT_TRUE(g.data_problems.empty());
  // Set before booting, so the start-up already sees a touch device when it picks the layout.
  g.display.touch_screen = true;
  g.boot_rendered();
  RunController& c = *g.main;
  ASSERT_TRUE(c.is_portrait_phone_layout());
  c._on_camp_play_pressed();
  g.frames_for(3.0);
  shot(g, "v2_hud_portrait_early.png");

  fill_hud(g);
  expect_hud_apart(c);
  VornTouchMovementController* stick = c.touch_movement();
  ASSERT_TRUE(stick->gameplay_active());
  const Vec2 centre{300, 900};
  c.ui_root()->handle_event(UiEvent::touch(UiEvent::Type::TouchDown, 1, centre));
  // The finger goes from (300, 900) to (360, 860) and stays down through the shot, so the stick is
  // drawn deflected; it lifts only afterwards.
  c.ui_root()->handle_event(UiEvent::touch(UiEvent::Type::TouchMove, 1, centre + Vec2(60, -40)));
  ASSERT_EQ(stick->owner_finger(), 1);
  g.frame();
  shot(g, "v2_hud_portrait_stick.png");
  c.ui_root()->handle_event(UiEvent::touch(UiEvent::Type::TouchUp, 1, centre));

  g.press("toggle_build_menu");
  ASSERT_TRUE(c.build_menu_open);
  shot(g, "v2_build_menu_portrait.png");
}

}  // namespace
}  // namespace vg
