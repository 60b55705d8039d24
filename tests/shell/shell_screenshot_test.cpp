// Draws the settings overlay, two tutorial steps and the sandbox screens of
// the real game with the real fonts and art on the software renderer, and
// saves each as <build>/s2_<name>.png to be looked at. Each picture must show
// its screen's primary control whole and on screen.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "common/software_renderer.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "presentation/sprite_textures.h"
#include "platform/ui/option_list.h"
#include "shell/debug_sandbox.h"
#include "shell/settings_screen.h"
#include "shell/settings_screen_flow.h"
#include "shell/tutorial_flow.h"
#include "shell/tutorial_overlay.h"
#include "shell_game.h"

namespace vg {
namespace {

struct Shot {
  const char* name;
  int width, height;
  // Opens the screen and returns its primary control.
  std::function<Control*(ShellGame&)> open;
};

class ShellScreenshot : public ::testing::TestWithParam<Shot> {};

TEST_P(ShellScreenshot, ScreenIsDrawnWithItsPrimaryControlOnScreen) {
  const Shot& shot = GetParam();
  test::SoftwareRenderer target(shot.width, shot.height);
  ASSERT_NE(target.renderer, nullptr);
  {
    FontCache fonts(target.renderer, VG_RESOURCE_DIR);
    ASSERT_TRUE(fonts.ok());
    TextureCache textures(target.renderer, VG_RESOURCE_DIR);
    SpriteTextures::install(&textures);
    Canvas canvas(target.renderer, &fonts);
    ShellGame g(shot.width, shot.height);
    g.main->ui_root()->set_text_metrics(&fonts);
    g.frame();
    Control* primary = shot.open(g);
    g.frame();
    ASSERT_NE(primary, nullptr);
    EXPECT_TRUE(primary->is_visible_in_tree());
    const Rect2 r = primary->global_rect();
    EXPECT_GE(r.position.x, 0.0f);
    EXPECT_GE(r.position.y, 0.0f);
    EXPECT_LE(r.position.x + r.size.x, static_cast<float>(shot.width));
    EXPECT_LE(r.position.y + r.size.y, static_cast<float>(shot.height));

    canvas.set_target(nullptr);
    canvas.clear(Color(0, 0, 0, 1));
    SceneRenderer scene;
    scene.draw(g.tree.root(), canvas);
    canvas.flush();
    std::set<std::uint32_t> colours;
    for (int y = 0; y < shot.height; y += 7)
      for (int x = 0; x < shot.width; x += 7) {
        const test::Pixel p = target.at(x, y);
        colours.insert(static_cast<std::uint32_t>((p.r << 16) | (p.g << 8) | p.b));
      }
    EXPECT_GT(colours.size(), 80u) << "a drawn screen, not a blank one";
    const std::string out = std::string(VG_BINARY_DIR) + "/s2_" + shot.name + ".png";
    EXPECT_EQ(IMG_SavePNG(target.surface, out.c_str()), 0) << IMG_GetError();
    SpriteTextures::install(nullptr);
  }
}

Control* open_settings(ShellGame& g) {
  g.main->_open_settings();
  return g.main->settings_flow->screen->render_quality;
}

Control* tutorial_at(ShellGame& g, int step, double seconds) {
  g.main->_start_tutorial();
  TutorialOverlay& t = *g.main->tutorial_flow->overlay;
  for (int i = 0; i < step; ++i) {
    if (!t.step_complete()) t.show_me();
    for (int f = 0; f < 240 && !t.step_complete(); ++f) g.frame();
    if (t.step() == 4) t.choose(1);
    t.advance();
  }
  g.frames_for(seconds);
  return t.next_button;
}

const Shot SHOTS[] = {
    {"settings_landscape", 1280, 720, open_settings},
    {"settings_portrait", 720, 1280, open_settings},
    {"tutorial_story", 1280, 720, [](ShellGame& g) { return tutorial_at(g, 0, 13.5); }},
    {"tutorial_aiming", 1280, 720, [](ShellGame& g) { return tutorial_at(g, 2, 1.0); }},
    {"tutorial_together_portrait", 720, 1280, [](ShellGame& g) { return tutorial_at(g, 5, 5.0); }},
    {"sandbox_setup", 1280, 720,
     [](ShellGame& g) -> Control* {
       g.main->_open_debug_setup();
       return g.main->debug_sandbox->starter_select;
     }},
    {"sandbox_controls", 1280, 720,
     [](ShellGame& g) -> Control* {
       g.main->_open_debug_setup();
       g.main->debug_sandbox->start_match();
       g.frames_for(1.0);
       g.main->_open_debug_controls();
       return g.main->debug_sandbox->resume_button;
     }},
};

INSTANTIATE_TEST_SUITE_P(Screens, ShellScreenshot, ::testing::ValuesIn(SHOTS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vg
