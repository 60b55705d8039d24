// The live trade overlay drawn by the real renderer code on the software
// renderer, with the real fonts and icons, in landscape and in portrait:
// an active trade with both offers (one confirmed), a bag with a worn and
// a locked item, and the invitation and closed views. Saved into the build
// folder (and /work/wt/shots when it exists) to be looked at; the layout is
// checked: nothing one can press is covered, and every text fits.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/layout_check.h"
#include "common/software_renderer.h"
#include "live_trade/live_trade_fixture.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "platform/ui/panel.h"
#include "platform/ui/scroll_area.h"
#include "presentation/sprite_textures.h"

namespace vg {
namespace {

struct Shot {
  const char* name;
  int width, height;
};

class LiveTradeScreenshot : public ::testing::TestWithParam<Shot> {};

TEST_P(LiveTradeScreenshot, EveryViewOfATrade) {
  const Shot shot = GetParam();
  const bool portrait = shot.height > shot.width;
  test::SoftwareRenderer target(shot.width, shot.height);
  ASSERT_NE(target.renderer, nullptr);
  FontCache fonts(target.renderer, VG_RESOURCE_DIR);
  ASSERT_TRUE(fonts.ok());
  TextureCache textures(target.renderer, VG_RESOURCE_DIR);
  SpriteTextures::install(&textures);
  Canvas canvas(target.renderer, &fonts);
  {
    TradeGame g(shot.width, shot.height);
    g.main->ui_root()->set_text_metrics(&fonts);
    const std::string worn = g.add_item("revorad", "weapon", 4);
    ASSERT_TRUE(g.profile().equip_item(worn, 0));
    g.profile().set_selected_hero(0);
    const auto ids = g.add_items(60);
    g.profile().set_economy_item_lock(ids[5], "auction", "lst-9");
    Record theirs = Record::array();
    for (int i = 0; i < 4; ++i) {
      Record item = g.factory.generate_item_for_source("beetle", 2 + i % 3, "elite");
      if (!item.empty()) theirs.push_back(item);
    }
    const Record active = TradeGame::trade("active", g.items({ids[0], ids[1], ids[2]}), theirs, false, true);
    auto draw = [&](const std::string& view) {
      g.frame();
      g.frame();
      canvas.set_target(nullptr);
      canvas.clear(Color(0, 0, 0, 1));
      SceneRenderer scene;
      scene.draw(g.tree.root(), canvas);
      canvas.flush();
      const std::string name = std::string(shot.name) + "_" + view;
      const std::string out = std::string(VG_BINARY_DIR) + "/live_trade_" + name + ".png";
      EXPECT_EQ(IMG_SavePNG(target.surface, out.c_str()), 0) << IMG_GetError();
      if (std::filesystem::is_directory("/work/wt/shots"))
        IMG_SavePNG(target.surface, ("/work/wt/shots/x2_live_trade_" + name + ".png").c_str());
      EXPECT_EQ(test::layout_report(*g.ui()), "") << name;
      // The panel stays inside the window.
      const Rect2 panel = g.overlay->trade_panel->global_rect();
      EXPECT_GE(panel.left(), 0) << name;
      EXPECT_LE(panel.right(), static_cast<float>(shot.width)) << name;
      EXPECT_LE(panel.bottom(), static_cast<float>(shot.height)) << name;
    };
    g.overlay->_open_trade(active);
    g.overlay->_toggle_offer_item(ids[3]);
    draw("active");
    EXPECT_EQ(g.item_button(worn), nullptr);
    ASSERT_NE(g.item_button(ids[5]), nullptr);
    EXPECT_TRUE(g.item_button(ids[5])->is_disabled());
    if (portrait) {
      auto* scroll = g.at<ScrollArea>("PortraitTradeScroll");
      ASSERT_NE(scroll, nullptr);
      EXPECT_GT(scroll->max_scroll(), 0);
      scroll->set_scroll(scroll->max_scroll());
      draw("active_scrolled");
    } else {
      EXPECT_EQ(g.overlay->trade_panel->size(), Vec2(LiveTradeOverlay::LANDSCAPE_WIDTH, LiveTradeOverlay::LANDSCAPE_HEIGHT));
    }
    g.overlay->_open_trade(TradeGame::trade("invited", Record::array(), Record::array(), false, false, TradeGame::FRIEND));
    draw("invited");
    g.overlay->_open_trade(TradeGame::trade("invited"));
    draw("pending");
    g.overlay->_open_trade(TradeGame::trade("completed", g.items({ids[0]}), theirs));
    draw("completed");
  }
  SpriteTextures::install(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LiveTradeScreenshot,
                         ::testing::Values(Shot{"landscape", 1280, 720}, Shot{"portrait", 720, 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vg
