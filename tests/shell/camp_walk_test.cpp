// Every camp screen walked with the keyboard alone and with a controller
// alone: each screen opens on its primary control, every overlay returns
// focus to what opened it, and a run goes out from the camp and comes back.
#include <gtest/gtest.h>

#include <functional>

#include "shell/camp_screen.h"
#include "shell/hero_details.h"
#include "shell/menu_help.h"
#include "shell/placeholder_panel.h"
#include "shell/shell_game.h"
#include "shell/version_gate.h"

namespace vg {
namespace {

struct Controls {
  const char* name;
  std::function<void(ShellGame&)> next;     // moves focus one step
  std::function<void(ShellGame&)> accept;   // presses the focused control
  std::function<void(ShellGame&)> back;     // the back action
};

const Controls KEYBOARD{"keyboard", [](ShellGame& g) { g.key(key::kTab); }, [](ShellGame& g) { g.key(key::kReturn); },
                        [](ShellGame& g) { g.key(key::kEscape); }};
const Controls GAMEPAD{"gamepad", [](ShellGame& g) { g.pad(PadButton::RightShoulder); },
                       [](ShellGame& g) { g.pad(PadButton::A); }, [](ShellGame& g) { g.pad(PadButton::B); }};

void PrintTo(const Controls& c, std::ostream* out) { *out << c.name; }

class CampWalk : public ::testing::TestWithParam<Controls> {};

TEST_P(CampWalk, EveryCampScreenWithoutThePointer) {
  const Controls& c = GetParam();
  ShellGame g;
  MenuScreens& m = g.menus();
  auto go_to = [&](const std::string& name) { return g.step_to(name, [&] { c.next(g); }); };

  // The camp opens on its play button.
  ASSERT_TRUE(g.main->menu_layer->visible());
  EXPECT_EQ(g.focus(), "CampPlayButton");

  // A locked chapter explains itself; the card gives focus back.
  ASSERT_TRUE(go_to("CampChapter_1"));
  c.accept(g);
  ASSERT_TRUE(m.help->is_open());
  EXPECT_EQ(m.help->title_label->text(), "Chapter locked");
  EXPECT_EQ(g.focus(), "CloseHelp");
  c.next(g);
  EXPECT_EQ(g.focus(), "CloseHelp");  // the card keeps focus
  c.accept(g);
  EXPECT_FALSE(m.help->is_open());
  EXPECT_EQ(g.focus(), "CampChapter_1");
  EXPECT_EQ(g.main->selected_dungeon, 0);

  // Heroes: opens on the selected card; a press selects, a second opens the sheet.
  ASSERT_TRUE(go_to("CampChangeHeroButton"));
  c.accept(g);
  ASSERT_TRUE(g.main->hero_select_layer->visible());
  EXPECT_FALSE(g.main->menu_layer->visible());
  EXPECT_EQ(g.focus(), "HeroPortrait_0");
  ASSERT_TRUE(go_to("HeroPortrait_1"));
  c.accept(g);
  EXPECT_EQ(g.main->selected_hero_kind, 1);
  EXPECT_EQ(g.services.profile->selected_hero(), 1);
  EXPECT_FALSE(m.details->is_open());
  c.accept(g);
  ASSERT_TRUE(m.details->is_open());
  EXPECT_EQ(g.focus(), "CloseHeroDetails");
  // Focus stays inside the sheet, whatever is pressed.
  for (int i = 0; i < 6; ++i) {
    c.next(g);
    Control* f = g.ui()->focus_owner();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(m.details->is_ancestor_of(f)) << f->name();
  }
  c.back(g);
  EXPECT_FALSE(m.details->is_open());
  EXPECT_EQ(g.focus(), "HeroPortrait_1");
  EXPECT_TRUE(g.find<Button>("HeroPortrait_1")->is_pressed());

  // Back to the camp, which now shows the new hero.
  c.back(g);
  ASSERT_TRUE(g.main->menu_layer->visible());
  EXPECT_FALSE(g.main->hero_select_layer->visible());
  EXPECT_EQ(g.focus(), "CampPlayButton");
  EXPECT_EQ(m.camp->menu_hero_name_label->text(), "Rivuvovu");

  // The Friends screen opens focused (offline: on the way to the account
  // settings), and the back action returns to the camp.
  ASSERT_TRUE(go_to("Nav_social"));
  c.accept(g);
  ASSERT_TRUE(g.main->social_layer->visible());
  EXPECT_EQ(g.focus(), "SocialAccountSettings");
  c.back(g);
  EXPECT_FALSE(g.main->social_layer->visible());
  EXPECT_TRUE(g.main->menu_layer->visible());
  // The sandbox setup and the settings (through the account entry, on the
  // account panel's username) open focused and give focus back to their entry.
  for (const char* entry : {"CampDebugButton", "CampAccountButton"}) {
    ASSERT_TRUE(go_to(entry)) << entry;
    c.accept(g);
    const bool debug = std::string(entry) == "CampDebugButton";
    UiLayer* layer = debug ? g.main->debug_setup_layer : g.main->settings_layer;
    ASSERT_TRUE(layer && layer->visible()) << entry;
    EXPECT_EQ(g.focus(), debug ? "DebugStarterAbility" : "AccountUsername") << entry;
    c.back(g);
    EXPECT_FALSE(layer->visible()) << entry;
    EXPECT_EQ(g.focus(), entry);
    EXPECT_TRUE(g.main->menu_layer->visible());
  }

  // Co-op while offline: the version gate, trapped, and back to the entry.
  ASSERT_TRUE(go_to("Nav_online"));
  c.accept(g);
  ASSERT_TRUE(m.gate->is_open());
  EXPECT_EQ(m.gate->title->text(), "PLAYING OFFLINE");
  EXPECT_EQ(g.focus(), "VersionRetryButton");
  c.next(g);
  EXPECT_EQ(g.focus(), "VersionContinueButton");
  c.next(g);
  EXPECT_EQ(g.focus(), "VersionRetryButton");  // the ring wraps inside the gate
  c.back(g);
  EXPECT_FALSE(m.gate->is_open());
  EXPECT_EQ(g.focus(), "Nav_online");

  // The Heroes entry of the navigation, and the Camp entry back.
  ASSERT_TRUE(go_to("Nav_heroes"));
  c.accept(g);
  ASSERT_TRUE(g.main->hero_select_layer->visible());
  EXPECT_EQ(g.focus(), "HeroPortrait_1");
  ASSERT_TRUE(go_to("Nav_camp"));
  c.accept(g);
  ASSERT_TRUE(g.main->menu_layer->visible());
  EXPECT_EQ(g.focus(), "CampPlayButton");

  // Out on a run with the chosen hero, and home again.
  c.accept(g);
  ASSERT_EQ(g.main->game_state, GameState::Playing);
  EXPECT_FALSE(g.main->menu_layer->visible());
  g.main->_end_run(false);
  ASSERT_EQ(g.main->game_state, GameState::Result);
  EXPECT_EQ(g.focus(), "ReturnButton");  // the results open on their way home
  c.accept(g);
  EXPECT_EQ(g.main->game_state, GameState::Menu);
  ASSERT_TRUE(g.main->menu_layer->visible());
  EXPECT_EQ(g.focus(), "CampPlayButton");
}

INSTANTIATE_TEST_SUITE_P(Inputs, CampWalk, ::testing::Values(KEYBOARD, GAMEPAD),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vg
