// The live trade overlay over the Friends screen of the whole game, drawn by
// the real renderer code on the software renderer with the real fonts and
// art, in landscape and in portrait: opened from the inbox on an active trade
// with a bag to offer from, and with an item's details open above it. Saved
// into the build folder (and /work/wt/shots when it exists) to be looked at;
// the layout is checked: nothing one can press is covered, and every text fits.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "common/layout_check.h"
#include "common/software_renderer.h"
#include "game/game_screens_trade.h"
#include "loot/vorn_item_factory.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "presentation/sprite_textures.h"
#include "screens/live_trade_overlay.h"
#include "screens/social_game.h"

namespace vg {
namespace {

struct Shot {
  const char* name;
  int width, height;
};

class LiveTradeHostedScreenshot : public ::testing::TestWithParam<Shot> {};

TEST_P(LiveTradeHostedScreenshot, TheOverlayOverTheFriendsScreen) {
  const Shot shot = GetParam();
  test::SoftwareRenderer target(shot.width, shot.height);
  ASSERT_NE(target.renderer, nullptr);
  FontCache fonts(target.renderer, VG_RESOURCE_DIR);
  ASSERT_TRUE(fonts.ok());
  TextureCache textures(target.renderer, VG_RESOURCE_DIR);
  SpriteTextures::install(&textures);
  Canvas canvas(target.renderer, &fonts);
  {
    SocialGame g(shot.width, shot.height);
    g.ui()->set_text_metrics(&fonts);
    g.sign_in("ada_vorn");
    VornItemFactory factory{2026};
    std::vector<Record> bag;
    for (int i = 0; bag.size() < 16 && i < 200; ++i) {
      Record item = factory.generate_item_for_source("frostfrog", 1 + i % 5, i % 2 ? "normal" : "elite");
      if (!item.empty() && g.services.profile->add_item(item)) bag.push_back(item);
    }
    ASSERT_EQ(bag.size(), 16u);
    g.open_hub();
    g.online->friends_received.emit(
        Record::array({Record{{"account_id", "a2"}, {"username", "tomas"}, {"online", true}},
                       Record{{"account_id", "a3"}, {"username", "lin"}, {"online", false}}}),
        Record::array(), Record::array());
    const std::string me = "acc-ada_vorn";
    const Record active{
        {"id", "t2"},
        {"status", "active"},
        {"invited_by", "a2"},
        {"participants", Record::array({Record{{"account_id", me}, {"username", "ada_vorn"}},
                                        Record{{"account_id", "a2"}, {"username", "tomas"}}})},
        {"offers", {{me, Record::array({bag[0], bag[1]})}, {"a2", Record::array({bag[2]})}}},
        {"confirmed", {{me, false}, {"a2", true}}}};
    g.online->friend_trades_received.emit(Record::array({active}));
    g.frame();
    g.click(g.in_hub("SocialOpenTradeTrade_0"));
    LiveTradeOverlay& overlay = *g.screens->social_trade->overlay;
    ASSERT_TRUE(overlay.is_visible_in_tree());
    g.hub()._set_status("Live trades updated.", false);

    auto draw = [&](const std::string& view) {
      for (int i = 0; i < 3; ++i) g.frame();
      g.ui()->layout();
      canvas.set_target(nullptr);
      canvas.clear(Color(0, 0, 0, 1));
      SceneRenderer scene;
      scene.draw(g.tree.root(), canvas);
      canvas.flush();
      const std::string name = std::string(shot.name) + "_" + view;
      EXPECT_EQ(IMG_SavePNG(target.surface, (std::string(VG_BINARY_DIR) + "/live_trade_hosted_" + name + ".png").c_str()),
                0);
      if (std::filesystem::is_directory("/work/wt/shots"))
        IMG_SavePNG(target.surface, ("/work/wt/shots/hub_live_trade_hosted_" + name + ".png").c_str());
      // Under an open help dialog nothing else takes input (the dialog is
      // modal): what lies under its card is not checked against it.
      const bool modal = g.ui()->top_modal() != nullptr;
      std::string problems;
      for (const std::string& line : test::layout_problems(*g.ui())) {
        const bool under_dialog = line.find(" overlaps 'Dialog") != std::string::npos ||
                                  line.find(" is covered by 'Dialog") != std::string::npos;
        if (!(modal && under_dialog)) problems += "\n  " + line;
      }
      EXPECT_EQ(problems, "") << name;
    };
    draw("active");
    EXPECT_TRUE(overlay.is_ancestor_of(g.ui()->focus_owner())) << g.focus();

    // An offered item's details: the Friends screen's help dialog, above the overlay.
    Control* offered = overlay.find_control("PartnerOffer")->find_control("TradeItem_" + bag[2]["id"].get<std::string>());
    ASSERT_NE(offered, nullptr);
    g.click(offered);
    ASSERT_NE(g.hub()._help_dialog, nullptr);
    ASSERT_TRUE(g.hub()._help_dialog->is_visible_in_tree());
    EXPECT_EQ(g.focus(), "DialogOk");
    draw("item_details");
    g.key(key::kEscape);
    EXPECT_FALSE(g.hub()._help_dialog->visible());
    EXPECT_TRUE(overlay.is_visible_in_tree()) << "the back key closes the dialog, not the trade";
  }
  SpriteTextures::install(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LiveTradeHostedScreenshot,
                         ::testing::Values(Shot{"landscape", 1280, 720}, Shot{"portrait", 720, 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vg
