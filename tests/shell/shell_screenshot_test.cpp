// Draws the settings overlay, two tutorial steps, the sandbox screens and the
// first camp after a damaged profile of the real game with the real fonts and
// art on the software renderer, and saves each as <build>/s2_<name>.png to be
// looked at. Each picture must show its screen's primary control whole and on
// screen.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <tuple>

#include "platform/ui/image_rect.h"

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "game/game_screens.h"
#include "common/layout_check.h"
#include "common/software_renderer.h"
#include "loot/profile_store.h"
#include "platform/core/log.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "presentation/sprite_textures.h"
#include "platform/ui/option_list.h"
#include "shell/camp_screen.h"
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

// The real fonts and art over a software target of the given size.
struct Drawing {
  Drawing(int width, int height)
      : target(width, height), fonts(target.renderer, VG_RESOURCE_DIR), textures(target.renderer, VG_RESOURCE_DIR),
        canvas(target.renderer, &fonts) {
    SpriteTextures::install(&textures);
  }
  ~Drawing() { SpriteTextures::install(nullptr); }
  test::SoftwareRenderer target;
  FontCache fonts;
  TextureCache textures;
  Canvas canvas;
};

// `control` is shown whole inside the picture.
void expect_on_screen(Control* control, int width, int height) {
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(control->is_visible_in_tree());
  const Rect2 r = control->global_rect();
  EXPECT_GE(r.position.x, 0.0f);
  EXPECT_GE(r.position.y, 0.0f);
  EXPECT_LE(r.position.x + r.size.x, static_cast<float>(width));
  EXPECT_LE(r.position.y + r.size.y, static_cast<float>(height));
}

// No ancestor that clips its contents cuts `control` off.
void expect_not_clipped(Control* control) {
  const Rect2 r = control->global_rect();
  for (Control* up = control->parent_control(); up; up = up->parent_control()) {
    if (!up->clip_contents()) continue;
    const Rect2 box = up->global_rect();
    EXPECT_TRUE(box.encloses(r)) << control->name() << " is cut off by " << up->name() << ": " << r.position.y << "+"
                                 << r.size.y << " inside " << box.position.y << "+" << box.size.y;
  }
}

// Draws the whole tree and saves it as <build>/s2_<name>.png.
void draw_and_save(Drawing& d, SceneTree& tree, int width, int height, const std::string& name) {
  d.canvas.set_target(nullptr);
  d.canvas.clear(Color(0, 0, 0, 1));
  SceneRenderer scene;
  scene.draw(tree.root(), d.canvas);
  d.canvas.flush();
  std::set<std::uint32_t> colours;
  for (int y = 0; y < height; y += 7)
    for (int x = 0; x < width; x += 7) {
      const test::Pixel p = d.target.at(x, y);
      colours.insert(static_cast<std::uint32_t>((p.r << 16) | (p.g << 8) | p.b));
    }
  EXPECT_GT(colours.size(), 80u) << "a drawn screen, not a blank one";
  const std::string out = std::string(VG_BINARY_DIR) + "/s2_" + name + ".png";
  EXPECT_EQ(IMG_SavePNG(d.target.surface, out.c_str()), 0) << IMG_GetError();
}

TEST_P(ShellScreenshot, ScreenIsDrawnWithItsPrimaryControlOnScreen) {
  const Shot& shot = GetParam();
  Drawing d(shot.width, shot.height);
  ASSERT_NE(d.target.renderer, nullptr);
  ASSERT_TRUE(d.fonts.ok());
  ShellGame g(shot.width, shot.height);
  g.main->ui_root()->set_text_metrics(&d.fonts);
  g.frame();
  Control* primary = shot.open(g);
  g.frame();
  expect_on_screen(primary, shot.width, shot.height);
  draw_and_save(d, g.tree, shot.width, shot.height, shot.name);
  EXPECT_EQ(test::layout_report(*g.main->ui_root()), "") << shot.name;
}

Control* open_settings(ShellGame& g) {
  g.main->_open_settings();
  return g.screens->settings_flow->screen->render_quality;
}

Control* tutorial_at(ShellGame& g, int step, double seconds) {
  g.main->_start_tutorial();
  TutorialOverlay& t = *g.screens->tutorial_flow->overlay;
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
       return g.screens->debug_sandbox->starter_select;
     }},
    {"sandbox_controls", 1280, 720,
     [](ShellGame& g) -> Control* {
       g.main->_open_debug_setup();
       g.screens->debug_sandbox->start_match();
       g.frames_for(1.0);
       g.main->_open_debug_controls();
       return g.screens->debug_sandbox->resume_button;
     }},
};

INSTANTIATE_TEST_SUITE_P(Screens, ShellScreenshot, ::testing::ValuesIn(SHOTS),
                         [](const auto& info) { return std::string(info.param.name); });

// A damaged profile found at start: the first camp says, drawn whole on
// screen in both layouts, which file was kept aside and what was recovered.
TEST(CampScreenshot, DamagedProfileNoticeIsDrawnOnTheFirstCamp) {
  struct Case {
    const char* name;
    int width, height;
    bool with_backup;
    const char* recovered;
  };
  const Case cases[] = {
      {"camp_damaged_profile", 1280, 720, false, "a new profile was started"},
      {"camp_damaged_profile_restored_portrait", 720, 1280, true, "was restored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d(c.width, c.height);
    ASSERT_TRUE(d.fonts.ok());
    RunHarness g(c.width, c.height);
    // The player of this device has seen the tutorial, so the camp comes first.
    const std::string device = HeadlessServiceOptions{}.device_id;
    const auto main = g.dir / ProfileStore::PROFILE_FILE;
    std::ofstream(main, std::ios::trunc) << "{\"device_id\": \"abc";
    if (c.with_backup) std::ofstream(main.string() + ".bak") << "{\"device_id\":\"" << device << "\",\"gold\":40}";
    {
      LogCapture logs;
      g.services.profile = std::make_unique<ProfileStore>(g.clock, g.dir, [device] { return device; });
      g.services.profile->load();
    }
    g.boot();
    g.main->ui_root()->set_text_metrics(&d.fonts);
    g.frame();
    g.frame();
    Label* notice = g.screens->camp_screen->profile_notice_label;
    expect_on_screen(notice, c.width, c.height);
    expect_not_clipped(notice);
    const std::string text = notice->text();
    EXPECT_NE(text.find("Your profile could not be read and was kept aside as vornglade_profile.json.corrupt-"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(c.recovered), std::string::npos) << text;
    expect_on_screen(g.screens->camp_screen->play_button, c.width, c.height);
    // The words are drawn: the notice's box holds the gold of its text.
    draw_and_save(d, g.tree, c.width, c.height, c.name);
    const Rect2 r = notice->global_rect();
    int gold = 0;
    for (int y = int(r.position.y); y < int(r.position.y + r.size.y); ++y)
      for (int x = int(r.position.x); x < int(r.position.x + r.size.x); ++x) {
        const test::Pixel p = d.target.at(x, y);
        gold += p.r > 180 && p.g > 140 && p.b < 120;
      }
    EXPECT_GT(gold, 200) << "the notice is drawn, not only set";
  }
}


// The camp's banner shows its picture whole, in both layouts: never cut at
// the sides or the top, the words beside it on the shade.
TEST(CampScreenshot, TheBannerShowsItsWholePicture) {
  for (const auto& [name, w, h] : {std::tuple{"camp_banner", 1280, 720}, std::tuple{"camp_banner_portrait", 720, 1280}}) {
    SCOPED_TRACE(name);
    Drawing d(w, h);
    ASSERT_TRUE(d.fonts.ok());
    RunHarness g(w, h);
    g.boot();
    g.main->ui_root()->set_text_metrics(&d.fonts);
    g.frame();
    g.frame();
    auto* picture = dynamic_cast<ImageRect*>(g.main->ui_root()->find_child("CampPicture", true));
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(picture->image().valid());
    g.main->ui_root()->layout();
    const Rect2 box = picture->global_rect();
    const Rect2 shown = picture->image_dest();
    const Rect2 room(box.position - Vec2(1, 1), box.size + Vec2(2, 2));
    EXPECT_TRUE(room.encloses(shown)) << "the picture is cut: " << shown.size.x << "x" << shown.size.y << " in "
                                      << box.size.x << "x" << box.size.y;
    EXPECT_GE(shown.size.y, box.size.y - 1.0f) << "the picture fills the banner's height";
    const Vec2 art = picture->image().source.size;
    EXPECT_NEAR(shown.size.x / shown.size.y, art.x / art.y, 0.01f);
    EXPECT_EQ(test::layout_report(*g.main->ui_root()), "");
    draw_and_save(d, g.tree, w, h, name);
  }
}

}  // namespace
}  // namespace vg
