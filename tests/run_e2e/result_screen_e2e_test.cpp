// The result screen after a solo defeat, drawn the way the window draws it:
// it covers the world, so nothing of the run (the fallen hero's "REVIVE IN 30",
// enemies, the ground) shows through around or over its panel.
#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>
#include <string>

#include "platform/ui/image_rect.h"
#include "run/vorn_hero.h"
#include "common/layout_check.h"
#include "platform/ui/panel.h"
#include "run_e2e/rendered_game.h"

namespace vg {
namespace {

float luminance(const test::SoftwareRenderer& sw, int x, int y) {
  const auto p = sw.at(x, y);
  return (0.2126f * p.r + 0.7152f * p.g + 0.0722f * p.b) / 255.0f;
}

TEST(ResultScreen, ASoloDefeatCoversTheWorld) {
  test::RenderedGame g;
  ASSERT_TRUE(g.data_problems.empty());
  g.boot_rendered();
  RunController& c = *g.main;
  c._on_camp_play_pressed();
  for (int i = 0; i < 120; ++i) g.frame();
  g.draw();
  // Beside the result panel (1000 wide in landscape).
  const int side = 40;
  float world_light = 0.0f;
  for (int y = 200; y < 520; y += 8) world_light = std::max(world_light, luminance(g.target, side, y));

  ASSERT_FALSE(c.heroes.empty());
  c.heroes[0]->take_damage(1.0e6f);
  for (int i = 0; i < 20; ++i) g.frame();
  ASSERT_EQ(c.game_state, GameState::Result);
  EXPECT_TRUE(c.heroes[0]->revive_indicator_visible);  // set by the fall, under the result
  g.draw();
  if (const char* dir = std::getenv("VORNGLADE_SHOT_DIR")) g.save(std::string(dir) + "/f1run_result_after_defeat.png");
  g.save(std::string(VG_BINARY_DIR) + "/result_after_defeat.png");
  EXPECT_EQ(test::layout_report(*c.ui_root()), "");
  // The player card: a thin accent edge, its words in the card's middle.
  auto* card = c.result_layer->find<PanelBox>("ResultCard_1");
  ASSERT_NE(card, nullptr);
  const StyleBox* frame = card->get_style("panel");
  ASSERT_NE(frame, nullptr);
  EXPECT_LE(frame->border_width[kSideLeft], 3.0f);
  auto* words = c.result_layer->find<Control>("ResultCardColumn");
  ASSERT_NE(words, nullptr);
  const Rect2 inside = card->global_rect();
  Rect2 used;
  bool any = false;
  for (Control* child : words->child_controls(true)) {
    const Rect2 r = child->global_rect();
    used = any ? used.merge(r) : r;
    any = true;
  }
  ASSERT_TRUE(any);
  const float above = used.position.y - inside.position.y, below = inside.end().y - used.end().y;
  EXPECT_LT(std::abs(above - below), 16.0f) << "the card is empty below its words: " << above << " above, " << below << " below";

  // The layer opens with a full-screen backdrop at 0.9 under its panel.
  const auto* backdrop = c.result_layer->find<ColorRect>("ResultBackdrop");
  ASSERT_NE(backdrop, nullptr);
  EXPECT_GE(backdrop->color().a, 0.9f);
  EXPECT_EQ(c.result_layer->child(0), backdrop);
  // Beside the panel the world is dimmed to a tenth of its light or less.
  float covered = 0.0f;
  for (int y = 200; y < 520; y += 8) covered = std::max(covered, luminance(g.target, side, y));
  EXPECT_LT(covered, 0.1f * std::max(world_light, 0.3f) + 0.08f);
}

}  // namespace
}  // namespace vg
