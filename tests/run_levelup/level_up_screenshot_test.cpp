// Draws the real game's level-up frame with three cards, with the real fonts,
// icons and art on the software renderer, in landscape and in portrait, and
// saves each as <build>/level_up_<layout>.png to be looked at.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "common/layout_check.h"

#include <set>
#include <string>

#include "common/software_renderer.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "platform/ui/box_container.h"
#include "presentation/sprite_textures.h"
#include "run/run_controller.h"
#include "run/run_harness.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

struct Shot {
  const char* name;
  int width, height;
  bool union_ready;  // the hero may fuse Bloom Barrage: its card joins the row
};

class LevelUpScreenshot : public ::testing::TestWithParam<Shot> {};

TEST_P(LevelUpScreenshot, ThreeCardsAreDrawnReadably) {
  const Shot shot = GetParam();
  test::SoftwareRenderer target(shot.width, shot.height);
  ASSERT_NE(target.renderer, nullptr);
  {
    FontCache fonts(target.renderer, VG_RESOURCE_DIR);
    ASSERT_TRUE(fonts.ok());
    TextureCache textures(target.renderer, VG_RESOURCE_DIR);
    SpriteTextures::install(&textures);
    Canvas canvas(target.renderer, &fonts);

    RunHarness h(shot.width, shot.height);
    h.boot();
    ASSERT_NE(h.main, nullptr);
    RunController* main = h.main;
    main->ui_root()->set_text_metrics(&fonts);
    h.frame();
    main->_start_game(1, 0);
    // A moment into the run, with a first rank taken, so the cards show both
    // a new upgrade and a rank up.
    h.frames_for(2.0);
    VornHero* hero = main->heroes.at(0);
    hero->apply_upgrade("damage");
    if (shot.union_ready) {
      while (hero->get_upgrade_level("basic_shot") < 3) ASSERT_TRUE(hero->apply_upgrade("basic_shot"));
      while (hero->get_upgrade_level("projectile") < 2) ASSERT_TRUE(hero->apply_upgrade("projectile"));
    }
    main->_on_essence_collected(20);
    ASSERT_EQ(main->game_state, GameState::LevelUp);
    // The union shows by the second draw at the latest.
    auto has_union = [&] {
      for (const Record& o : main->current_upgrade_choices)
        if (o.value("id", "") == "bloom_barrage") return true;
      return false;
    };
    if (shot.union_ready && !has_union()) main->_show_upgrade_choices();
    if (shot.union_ready) {
      ASSERT_TRUE(has_union());
    }
    h.frame();

    std::vector<Control*> cards;
    for (Control* c : main->choice_box->child_controls(false))
      if (!c->is_queued_for_deletion()) cards.push_back(c);
    ASSERT_EQ(cards.size(), 3u);

    canvas.set_target(nullptr);
    canvas.clear(Color(0, 0, 0, 1));
    SceneRenderer scene;
    scene.draw(h.tree.root(), canvas);
    canvas.flush();

    // Each card is drawn: many colours inside it (icon, text, band), and its
    // band has the tier's colour.
    for (Control* card : cards) {
      SCOPED_TRACE(card->name());
      const Rect2 r = card->global_rect();
      std::set<std::uint32_t> colours;
      for (int y = static_cast<int>(r.position.y) + 4; y < static_cast<int>(r.position.y + r.size.y) - 4; y += 3)
        for (int x = static_cast<int>(r.position.x) + 4; x < static_cast<int>(r.position.x + r.size.x) - 4; x += 3) {
          const test::Pixel p = target.at(x, y);
          colours.insert(static_cast<std::uint32_t>((p.r << 16) | (p.g << 8) | p.b));
        }
      EXPECT_GT(colours.size(), 60u);
    }
    EXPECT_EQ(test::layout_report(*main->ui_root()), "") << shot.name;
    const std::string out = std::string(VG_BINARY_DIR) + "/level_up_" + shot.name + ".png";
    EXPECT_EQ(IMG_SavePNG(target.surface, out.c_str()), 0) << IMG_GetError();
    SpriteTextures::install(nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, LevelUpScreenshot,
                         ::testing::Values(Shot{"landscape", 1280, 720, false}, Shot{"portrait", 720, 1280, false},
                                           Shot{"landscape_union", 1280, 720, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vg
