// The co-op lobby screen drawn by the real renderer code on the software
// renderer, with the real fonts and art, in landscape and in portrait: the
// open parties, the joined party's roster and an empty list with an error.
// Saved into the build folder (and /work/wt/shots when it exists) to be
// looked at; each picture's layout is checked: no two visible controls one
// can press or type into overlap or cover each other, and every text fits.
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
#include "screens/lobby_screen.h"
#include "screens/social_game.h"

namespace vg {
namespace {

struct Shot {
  const char* name;
  int width, height;
};

class LobbyScreenshot : public ::testing::TestWithParam<Shot> {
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
    EXPECT_EQ(IMG_SavePNG(target->surface, (std::string(VG_BINARY_DIR) + "/lobby_" + name + ".png").c_str()), 0);
    if (std::filesystem::is_directory("/work/wt/shots"))
      IMG_SavePNG(target->surface, ("/work/wt/shots/x3_" + name + ".png").c_str());
    std::string problems;
    for (const std::string& line : test::layout_problems(*g.ui())) problems += "\n  " + line;
    EXPECT_EQ(problems, "") << name;
  }
  Shot shot{};
  std::unique_ptr<test::SoftwareRenderer> target;
  std::unique_ptr<FontCache> fonts;
  std::unique_ptr<TextureCache> textures;
  std::unique_ptr<Canvas> canvas;
};

Record open_party(int i, int players, int chapter) {
  const char* hosts[] = {"ada", "bob_the_brave", "mira_longname_19ch", "kai", "lin", "Wanderer-3FA9C1-77E2"};
  return Record{{"id", "p" + std::to_string(i)},
                {"code", "ROOM" + std::to_string(10 + i)},
                {"host_name", hosts[i % 6]},
                {"players", players},
                {"capacity", 2},
                {"host_dungeon", chapter}};
}

void open(SocialGame& g) {
  g.guest_online();
  g.online->usable = true;
  g.main->screens().show_online_lobbies();
  g.settle();
}

TEST_P(LobbyScreenshot, OpenParties) {
  auto g = game();
  open(*g);
  Record rows = Record::array();
  for (int i = 0; i < 6; ++i) rows.push_back(open_party(i, i == 1 ? 2 : 1, i % 5));
  g->online->lobby_list_received.emit(rows);
  g->online->connection_status_changed.emit("PUBLIC LOBBIES UPDATED", false);
  take(*g, "open_parties");
}

TEST_P(LobbyScreenshot, TheJoinedParty) {
  auto g = game();
  g->sign_in("mira_longname_19ch");
  open(*g);
  g->online->lobby_changed.emit(
      Record{{"code", "ROOM10"}, {"capacity", 2}},
      Record::array({Record{{"seat", 1}, {"name", "bob_the_brave"}, {"hero", 1}, {"connected", false}},
                     Record{{"seat", 0}, {"name", "mira_longname_19ch"}, {"hero", 0}, {"is_host", true}}}));
  take(*g, "joined_party");
}

TEST_P(LobbyScreenshot, NoPartiesAndAnError) {
  auto g = game();
  open(*g);
  g->online->lobby_list_received.emit(Record::array());
  g->online->connection_status_changed.emit(
      "The service could not be reached. Check your connection and try again in a moment.", true);
  take(*g, "no_parties");
}

INSTANTIATE_TEST_SUITE_P(Layouts, LobbyScreenshot,
                         ::testing::Values(Shot{"landscape", 1280, 720}, Shot{"portrait", 720, 1280}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vg
