// Every control within reach of the keyboard and the pad, as a player without
// a mouse meets them: settings during a run, the leave dialog's safe first
// choice, Escape on an open dropdown, the tutorial's walking step and a
// focus that reads as highlighted.
#include <gtest/gtest.h>

#include <string>

#include "platform/input/input_event.h"
#include "platform/ui/dialog.h"
#include "platform/ui/option_list.h"
#include "platform/ui/switch.h"
#include "presentation/menu_ui_kit.h"
#include "run/run_build_menu.h"
#include "shell/settings_screen.h"
#include "shell/settings_screen_flow.h"
#include "shell/tutorial_flow.h"
#include "shell/tutorial_overlay.h"
#include "shell_game.h"

namespace vg {
namespace {

struct Reach : ::testing::Test {
  ShellGame g;
  void SetUp() override {
    g.main->_on_camp_play_pressed();
    ASSERT_EQ(g.main->game_state, GameState::Playing);
    g.frame();
  }
  bool settings_shown() const { return g.main->layer_shows(g.main->settings_layer); }
};

TEST_F(Reach, SettingsOpenDuringARunByKeyByPadAndFromTheBuildMenu) {
  // The options key, then Escape back to the run.
  g.key(key::letter('o'));
  ASSERT_TRUE(settings_shown());
  g.key(key::kEscape);
  EXPECT_FALSE(settings_shown());
  EXPECT_EQ(g.main->game_state, GameState::Playing);
  // The pad's Back button.
  g.pad(PadButton::Back);
  ASSERT_TRUE(settings_shown());
  g.key(key::kEscape);
  ASSERT_FALSE(settings_shown());
  // The build menu lists OPTIONS between RESUME and LEAVE GAME.
  g.key(key::kEscape);
  ASSERT_TRUE(g.main->build_menu_open);
  ASSERT_TRUE(g.tab_to("BuildOptionsButton"));
  g.key(key::kReturn);
  EXPECT_TRUE(settings_shown());
  EXPECT_FALSE(g.main->build_menu_open);
  g.key(key::kEscape);
  // The HUD's OPTIONS takes keyboard focus like any button.
  auto* hud_options = g.find<Button>("IngameSettingsButton");
  ASSERT_NE(hud_options, nullptr);
  EXPECT_EQ(hud_options->focus_mode(), FocusMode::All);
}

TEST_F(Reach, TheLeaveDialogOpensOnItsSafeChoice) {
  g.key(key::kEscape);
  ASSERT_TRUE(g.tab_to("BuildLeaveGameButton"));
  g.key(key::kReturn);
  Dialog* dialog = g.main->build_menu().dialog();
  ASSERT_TRUE(g.main->build_menu().dialog_open());
  EXPECT_EQ(g.ui()->focus_owner(), dialog->cancel_button());
  // Enter, Enter from the build menu never leaves the run.
  g.key(key::kReturn);
  EXPECT_FALSE(g.main->build_menu().dialog_open());
  EXPECT_EQ(g.main->game_state, GameState::Playing);
}

TEST_F(Reach, EscapeOnAnOpenDropdownClosesOnlyTheDropdown) {
  g.main->_open_settings();
  ASSERT_TRUE(settings_shown());
  OptionList* quality = g.screens->settings_flow->screen->render_quality;
  quality->grab_focus();
  g.key(key::kReturn);
  ASSERT_TRUE(quality->is_open());
  g.key(key::kEscape);
  EXPECT_FALSE(quality->is_open());
  EXPECT_TRUE(settings_shown()) << "Escape closed the whole settings screen";
  g.key(key::kEscape);
  EXPECT_FALSE(settings_shown());
}

TEST(TutorialReach, MovementKeysMoveTheHeroNeverTheFocus) {
  ShellGame g;
  ASSERT_TRUE(g.main->_start_tutorial());
  TutorialOverlay& t = *g.screens->tutorial_flow->overlay;
  t.advance();  // the walk to the ring
  g.frame();
  ASSERT_EQ(t.step(), 1);
  Control* before = g.ui()->focus_owner();
  ASSERT_NE(before, nullptr);
  const bool calm = t.calm_switch->is_pressed();
  for (std::int32_t k : {key::kLeft, key::kUp, key::kRight, key::kDown, key::kLeft, key::kLeft})
    g.key(k);
  for (PadButton b : {PadButton::DpadLeft, PadButton::DpadUp}) g.pad(b);
  EXPECT_EQ(g.ui()->focus_owner(), before) << "focus moved to " << g.focus();
  g.key(key::kReturn);
  EXPECT_TRUE(t.is_open()) << "Enter after walking left quit the tutorial";
  EXPECT_EQ(t.calm_switch->is_pressed(), calm) << "Enter toggled Calm motion";
  // Tab still reaches every button of the step.
  EXPECT_TRUE(g.tab_to("ExitTutorial"));
}

// Painting the focus ring over a kit button makes it lighter, never darker.
TEST(FocusStyle, AFocusedKitButtonReadsHighlighted) {
  for (const bool accent : {false, true}) {
    SCOPED_TRACE(accent ? "accent" : "plain");
    auto button = MenuUiKit::_make_button("GO", accent);
    const StyleBox* normal = button->get_style("normal");
    const StyleBox* focus = button->get_style("focus");
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->shadow_size <= 0 || focus->shadow_color.a <= 0.0f) << "a shadow under the whole button";
    const Color under = normal->bg_color;
    const Color wash = focus->draw_center ? focus->bg_color : Color(0, 0, 0, 0);
    auto over = [&](float u, float w) { return u * (1.0f - wash.a) + w * wash.a; };
    const float lum_before = 0.3f * under.r + 0.59f * under.g + 0.11f * under.b;
    const float lum_after = 0.3f * over(under.r, wash.r) + 0.59f * over(under.g, wash.g) + 0.11f * over(under.b, wash.b);
    EXPECT_GT(lum_after, lum_before);
    EXPECT_GE(focus->border_width[kSideTop], 3.0f);
  }
}

}  // namespace
}  // namespace vg
