/*
 * Checks the frame-rate line at three levels: the strings and colours PerformanceOverlay returns
 * for fixed samples, the pixels the line leaves on a software target, and its visibility in a
 * booted run. The text tests need no game, since one shared sample supplies every number but the
 * frame rate. The drawing test builds its own small scene tree and scans the result for lit
 * pixels. The last tests drive a RunController through its states and read the label after a
 * refresh or right after a toggle.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "common/software_renderer.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/label.h"
#include "platform/ui/ui_root.h"
#include "presentation/performance_overlay.h"
#include "presentation/run_palette.h"
#include "run/run_build_menu.h"
#include "run/run_controller.h"
#include "run/booted_run.h"
#include "run/run_harness.h"

namespace vg {
namespace {

// Every field but fps is fixed, so the expected strings below can be written out whole; changing a
// number here means editing those strings too.
PerformanceSample sample(double fps) {
  PerformanceSample s;
  s.fps = fps;
  s.mobs = 412;
  s.shots = 37;
  s.nodes = 2210;
  s.world_width = 1120;
  s.world_height = 1990;
  s.tick_rate = 60;
  // Shown with one decimal in the portrait line, where this tie comes out as 1.2.
  s.physics_ms = 1.25;
  // 96 * 1048576 bytes reads as 96 MB in the portrait line; the ull suffix keeps the product in 64
  // bits.
  s.texture_bytes = 96ull * 1048576ull;
  return s;
}

// The milliseconds are 1000 / fps to one decimal, so 60 gives 16.7 and 55 gives 18.2. At 0 fps the
// text still holds a finite 1000.0 ms, the same as for one frame a second. The cases pin mint at
// 100 and above, gold at 55 and 60, and the red tone at 30 and 0.
TEST(PerformanceOverlayText, TextAndColourFollowTheFrameRate) {
  struct Case {
    double fps;
    const char* landscape;
    Color colour;
  };
  const Case cases[] = {
      {120, "120 FPS  \u2022  8.3 ms  \u2022  412 mobs  \u2022  37 shots  \u2022  2210 nodes  [F3 / SETTINGS]",
       RunPalette::MINT},
      {100, "100 FPS  \u2022  10.0 ms  \u2022  412 mobs  \u2022  37 shots  \u2022  2210 nodes  [F3 / SETTINGS]",
       RunPalette::MINT},
      {60, "60 FPS  \u2022  16.7 ms  \u2022  412 mobs  \u2022  37 shots  \u2022  2210 nodes  [F3 / SETTINGS]",
       RunPalette::GOLD},
      {55, "55 FPS  \u2022  18.2 ms  \u2022  412 mobs  \u2022  37 shots  \u2022  2210 nodes  [F3 / SETTINGS]",
       RunPalette::GOLD},
      {30, "30 FPS  \u2022  33.3 ms  \u2022  412 mobs  \u2022  37 shots  \u2022  2210 nodes  [F3 / SETTINGS]",
       Color::hex("ff7890")},
      {0, "0 FPS  \u2022  1000.0 ms  \u2022  412 mobs  \u2022  37 shots  \u2022  2210 nodes  [F3 / SETTINGS]",
       Color::hex("ff7890")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    EXPECT_EQ(PerformanceOverlay::text(sample(c.fps), false), c.landscape);
    EXPECT_EQ(PerformanceOverlay::color(c.fps), c.colour);
  }
  // A broken reading shows as no frames, never as a garbage number.
  EXPECT_EQ(PerformanceOverlay::text(sample(std::nan("")), false).rfind("0 FPS  \u2022  1000.0 ms", 0), 0u);
  // rfind with position 0 can match only at the start, so a result of 0 means "begins with"; the
  // rest of the line is left unchecked.
  EXPECT_EQ(PerformanceOverlay::text(sample(-5), false).rfind("0 FPS  \u2022  1000.0 ms", 0), 0u);
}

// A pause replaces both the rate and the milliseconds, while the counts stay. Landscape puts two
// spaces on each side of the bullet and portrait one, so the two prefixes differ.
TEST(PerformanceOverlayText, AStillWorldSaysPausedNotTheIdleFrameRate) {
  PerformanceSample s = sample(10);
  s.paused = true;
  EXPECT_EQ(PerformanceOverlay::text(s, false),
            "PAUSED  \u2022  412 mobs  \u2022  37 shots  \u2022  2210 nodes  [F3 / SETTINGS]");
  EXPECT_EQ(PerformanceOverlay::text(s, true).rfind("PAUSED \u2022 412 mobs", 0), 0u);
}

TEST(PerformanceOverlayText, PortraitHasASecondLineAboutTheWorld) {
  EXPECT_EQ(PerformanceOverlay::text(sample(60), true),
            "60 FPS \u2022 16.7ms \u2022 412 mobs \u2022 37 shots \u2022 2210 nodes"
            "\nWORLD 1120\u00d71990 \u2022 60 Hz \u2022 1.2 ms physics \u2022 96 MB graphics");
}

// The landscape line at its place, drawn with the real font on a target wider
// than the canvas: nothing of it may land right of the canvas's edge.
TEST(PerformanceOverlayText, TheLandscapeLineStaysInsideTheCanvas) {
  // The 420 spare columns on the right catch glyphs that run past the canvas; on a target of 1280
  // they would be clipped and the overflow would go unseen.
  constexpr int CANVAS_W = 1280, TARGET_W = 1700, H = 720;
  test::SoftwareRenderer target(TARGET_W, H);
  ASSERT_NE(target.renderer, nullptr);
  FontCache fonts(target.renderer, VG_RESOURCE_DIR);
  ASSERT_TRUE(fonts.ok());
  Canvas canvas(target.renderer, &fonts);
  SceneTree tree;
  auto* ui = tree.root()->emplace_child<UiRoot>();
  ui->set_text_metrics(&fonts);
  ui->set_viewport_size(Vec2(CANVAS_W, H));
  auto* label = static_cast<Label*>(ui->add_child(PerformanceOverlay::build(false)));
  // The widest line a busy run can show.
  PerformanceSample busy = sample(240);
  busy.mobs = 10000;
  busy.shots = 4000;
  busy.nodes = 99999;
  PerformanceOverlay::refresh(*label, busy, false, true);
  // Lays the label out with the text just set, so this has to come after refresh and before the
  // draw.
  ui->update(0.016);

  canvas.set_target(nullptr);
  canvas.clear(Color(0, 0, 0, 1));
  SceneRenderer scene;
  scene.draw(tree.root(), canvas);
  canvas.flush();
  // Both start outside the possible result: if no pixel is lit, rightmost stays -1 and the
  // assertion after the scan stops the test.
  int leftmost = TARGET_W, rightmost = -1;
  for (int y = 660; y < H; ++y)
    for (int x = 0; x < TARGET_W; ++x) {
      const test::Pixel p = target.at(x, y);
      // The background is cleared to black, so a channel sum above 60 marks drawn text and skips
      // very faint edge pixels.
      if (p.r + p.g + p.b > 60) {
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
      }
    }
  ASSERT_GE(rightmost, 0) << "the line is drawn";
  EXPECT_LT(rightmost, CANVAS_W);
  EXPECT_GE(leftmost, 0);
  // It still sits in the bottom-right part of the screen.
  EXPECT_GT(rightmost, CANVAS_W - 60);
}

struct Overlay : BootedRun {
  Label* label() const { return dynamic_cast<Label*>(main->performance_label); }
  // What shows after the half-second refresh.
  bool shows_after_refresh() {
    // 0.6 seconds is just past the refresh interval, so at least one refresh has run since the
    // last state change.
    h.frames_for(0.6);
    return label()->visible();
  }
};

TEST_F(Overlay, ShowsOnlyDuringPlayWhileTheSettingIsOn) {
  ASSERT_NE(label(), nullptr);
  EXPECT_EQ(label()->name(), "PerformanceLabel");
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    // The service is switched by a toggle, so it is flipped only when its current value differs
    // from the one wanted.
    if (h.services.settings->is_performance_monitor_enabled() != on) h.services.settings->toggle_performance_monitor();
    main->show_menu();
    EXPECT_FALSE(shows_after_refresh()) << "menu";
    main->_start_game(1, 0);
    EXPECT_EQ(shows_after_refresh(), on) << "playing";
    main->_on_essence_collected(20);
    ASSERT_EQ(main->game_state, GameState::LevelUp);
    EXPECT_FALSE(shows_after_refresh()) << "level_up";
    ASSERT_TRUE(main->_choose_upgrade(main->current_upgrade_choices.front().value("id", "")));
    EXPECT_EQ(shows_after_refresh(), on) << "back to playing";
    // The build menu stills the world: the line says so.
    main->_open_build_menu();
    // Called directly instead of waiting for a refresh. The text is checked in both passes, so it
    // has to be rewritten even while the setting keeps the label hidden.
    main->_update_performance_overlay();
    EXPECT_EQ(label()->text().rfind("PAUSED", 0), 0u) << label()->text();
    main->build_menu().close();
    main->_set_game_state(GameState::PostBossLoot);
    EXPECT_FALSE(shows_after_refresh()) << "post_boss_loot";
  }
}

// Compares against the visibility before the toggle, so the test holds whichever way the setting
// starts. The double spaces in the searched text show that the label already carries the landscape
// line.
TEST_F(Overlay, TheSettingTakesEffectAtOnce) {
  main->_start_game(1, 0);
  h.frame();
  const bool before = label()->visible();
  h.services.settings->toggle_performance_monitor();
  // No waiting for the next refresh.
  EXPECT_NE(label()->visible(), before);
  EXPECT_NE(label()->text().find(" mobs  \u2022  "), std::string::npos) << label()->text();
}

}  // namespace
}  // namespace vg
