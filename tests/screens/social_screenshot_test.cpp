// The account panel and the Friends screen drawn by the real renderer code
// on the software renderer, with the real fonts and art, in landscape and in
// portrait. Saved into the build folder (and /work/wt/shots when it exists)
// to be looked at; each picture's layout is checked: no two visible controls
// one can press or type into overlap or cover each other, and every text fits.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/layout_check.h"
#include "common/software_renderer.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "platform/ui/scroll_area.h"
#include "presentation/sprite_textures.h"
#include "screens/social_game.h"

namespace vg {
namespace {

struct Shot {
  const char* name;
  int width, height;
};

class SocialScreenshot : public ::testing::TestWithParam<Shot> {
 protected:
  void SetUp() override {
    shot = GetParam();
    target = std::make_unique<test::SoftwareRenderer>(shot.width, shot.height);
    ASSERT_NE(target->renderer, nullptr);
    fonts = std::make_unique<FontCache>(target->renderer, VG_RESOURCE_DIR);
    ASSERT_TRUE(fonts->ok());
    textures = std::make_unique<TextureCache>(target->renderer, VG_RESOURCE_DIR);
    SpriteTextures::install(textures.get());
    canvas = std::make_unique<Canvas>(target->renderer, fonts.get());
  }
  void TearDown() override { SpriteTextures::install(nullptr); }

  std::unique_ptr<SocialGame> game() {
    auto g = std::make_unique<SocialGame>(shot.width, shot.height);
    g->ui()->set_text_metrics(fonts.get());
    return g;
  }
  bool portrait() const { return shot.height > shot.width; }

  // Draws, saves and checks one picture.
  void take(SocialGame& g, const std::string& what) {
    for (int i = 0; i < 3; ++i) g.frame();
    g.ui()->layout();
    canvas->set_target(nullptr);
    canvas->clear(Color(0, 0, 0, 1));
    SceneRenderer scene;
    scene.draw(g.tree.root(), *canvas);
    canvas->flush();
    const std::string name = what + "_" + shot.name;
    EXPECT_EQ(IMG_SavePNG(target->surface, (std::string(VG_BINARY_DIR) + "/x3_" + name + ".png").c_str()), 0);
    if (std::filesystem::is_directory("/work/wt/shots"))
      IMG_SavePNG(target->surface, ("/work/wt/shots/x3_" + name + ".png").c_str());
    // Under an open help dialog nothing else takes input (the dialog is
    // modal): what lies under its card is not checked against it.
    const bool modal = g.ui()->find_child("AccountHelpDialog", true) || g.ui()->find_child("SocialHelpDialog", true);
    std::string problems;
    for (const std::string& line : test::layout_problems(*g.ui())) {
      const bool under_dialog = line.find(" overlaps 'Dialog") != std::string::npos ||
                                line.find(" is covered by 'Dialog") != std::string::npos ||
                                line.find(" lies under 'Dialog") != std::string::npos;
      if (!(modal && under_dialog)) problems += "\n  " + line;
    }
    EXPECT_EQ(problems, "") << name;
  }
  // Portrait Settings scroll to the account section.
  void scroll_settings_to(SocialGame& g, Control* c) {
    g.ui()->layout();
    auto* scroll = g.screens->settings_flow->screen->find<ScrollArea>(
        portrait() ? "PortraitSettingsScroll" : "SettingsAccountScroll");
    ASSERT_NE(scroll, nullptr);
    scroll->ensure_visible(c);
  }

  Shot shot{};
  std::unique_ptr<test::SoftwareRenderer> target;
  std::unique_ptr<FontCache> fonts;
  std::unique_ptr<TextureCache> textures;
  std::unique_ptr<Canvas> canvas;
};

TEST_P(SocialScreenshot, TheAccountPanelSignedOut) {
  auto g = game();
  g->open_account();
  VornAccountSettings& p = g->panel();
  g->type(p.username_edit, "ada_vorn");
  g->type(p.password_edit, "0123456789");
  g->click(p.create_button);  // the confirmation shows
  g->type(p.confirmation_edit, "0123456780");
  g->click(p.create_button);  // "Passwords do not match."
  scroll_settings_to(*g, p.status_label);
  take(*g, "account_signed_out");
  for (Control* c : {static_cast<Control*>(p.username_edit), static_cast<Control*>(p.confirmation_edit),
                     static_cast<Control*>(p.create_button)})
    EXPECT_TRUE(c->is_visible_in_tree()) << c->name();
}

TEST_P(SocialScreenshot, TheAccountPanelWarning) {
  auto g = game();
  ASSERT_TRUE(g->services.profile->transact([](Record& d) {
    d["gold"] = 40;
    return true;
  }));
  g->open_account();
  VornAccountSettings& p = g->panel();
  g->type(p.username_edit, "ada_vorn");
  g->type(p.password_edit, "x");
  g->online->usable = true;
  g->press(p.sign_in_button);
  ASSERT_TRUE(p.login_warning->visible());
  scroll_settings_to(*g, p.archive_login_button);
  take(*g, "account_warning");
}

TEST_P(SocialScreenshot, TheAccountPanelSignedIn) {
  auto g = game();
  g->sign_in("ada_vorn");
  g->open_account();
  VornAccountSettings& p = g->panel();
  g->click(p.security_toggle);
  g->click(p.change_password_button);  // "Enter your current password."
  scroll_settings_to(*g, p.status_label);
  take(*g, "account_signed_in");
}

TEST_P(SocialScreenshot, TheAccountHelp) {
  auto g = game();
  g->open_account();
  g->click(g->panel().help_button);
  take(*g, "account_help");
}

TEST_P(SocialScreenshot, TheFriendsScreen) {
  auto g = game();
  g->sign_in("ada_vorn");
  g->open_hub();
  Record friends = Record::array();
  const char* names[] = {"ozel", "mira_longname_19ch", "tomas", "lin", "kai"};
  for (int i = 0; i < 5; ++i)
    friends.push_back(Record{{"account_id", "a" + std::to_string(i)}, {"username", names[i]}, {"online", i % 2 == 0}});
  const Record incoming = Record::array({Record{{"id", "r1"}, {"from", {{"username", "sunny_fox"}}}}});
  const Record outgoing = Record::array({Record{{"id", "r2"}, {"to", {{"username", "grey_owl"}}}}});
  g->online->friends_received.emit(friends, incoming, outgoing);
  const Record trades = Record::array(
      {Record{{"id", "t1"}, {"status", "invited"}, {"invited_by", "a0"},
              {"participants", Record::array({Record{{"account_id", "a0"}, {"username", "ozel"}}})}},
       Record{{"id", "t2"}, {"status", "active"}, {"invited_by", "acc-ada_vorn"},
              {"participants", Record::array({Record{{"account_id", "a2"}, {"username", "tomas"}}})}}});
  g->online->friend_trades_received.emit(trades);
  g->type(g->hub().friend_username_edit, "grey_owl");
  g->click(g->in_hub("SocialFriendRemove_0"));  // armed: coral CONFIRM
  g->hub().show_party_feedback("Sending party invitation to @ozel\u2026", true);
  take(*g, "friends");
  if (portrait()) {
    auto* scroll = g->in_hub<ScrollArea>("PortraitSocialScroll");
    ASSERT_NE(scroll, nullptr);
    scroll->set_scroll(scroll->max_scroll());
    take(*g, "friends_inbox");
  }
}

TEST_P(SocialScreenshot, TheFriendsScreenConnecting) {
  auto g = game();
  g->open_hub();
  take(*g, "friends_connecting");
}

TEST_P(SocialScreenshot, TheFriendsHelp) {
  auto g = game();
  g->guest_online();
  g->open_hub();
  g->click(g->in_hub("SocialHelpButton"));
  take(*g, "friends_help");
}

INSTANTIATE_TEST_SUITE_P(Layouts, SocialScreenshot,
                         ::testing::Values(Shot{"landscape", 1280, 720}, Shot{"portrait", 720, 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vg
