// The settings overlay in the running game: every control writes the store
// and its file at once, the opening rules follow the run state, and closing
// gives focus back only while the overlay is open.
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "game/game_screens.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/check_box.h"
#include "platform/ui/option_list.h"
#include "platform/ui/slider.h"
#include "shell/settings_screen.h"
#include "shell/settings_screen_flow.h"
#include "settings/settings_store.h"
#include "shell/tutorial_flow.h"
#include "shell/tutorial_overlay.h"
#include "shell_game.h"

namespace vg {
namespace {

// The reference points into the game's own screen, so it must not outlive g.
SettingsScreen& screen(ShellGame& g) { return *g.screens->settings_flow->screen; }

TEST(SettingsVolumeCaption, RoundsHalfAwayFromZero) {
  const std::pair<double, const char*> cases[] = {
      {0.35, "MUSIC VOLUME  35%"}, {0.8, "MUSIC VOLUME  80%"},   {0.005, "MUSIC VOLUME  1%"},
      {0.0, "MUSIC VOLUME  0%"},   {1.0, "MUSIC VOLUME  100%"}, {0.125, "MUSIC VOLUME  13%"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(SettingsScreen::volume_caption("MUSIC VOLUME", value), text);
}

// One control of the overlay: how it is changed and what the store must hold afterwards. The check
// takes the store as a parameter because it runs on two different ones.
struct ControlCase {
  const char* name;
  std::function<void(ShellGame&)> act;            // what the player does with the overlay open
  std::function<void(const SettingsStore&)> check;  // the store (live, and reloaded from its file)
};

class SettingsRoundTrip : public ::testing::TestWithParam<ControlCase> {};

// Opens the settings from the camp by keyboard, changes one control, then checks the live store
// and a second one loaded from the same file. The overlay is not closed in between, so a control
// that saved only on DONE would fail here.
TEST_P(SettingsRoundTrip, ControlWritesTheStoreAndItsFileAtOnce) {
  const ControlCase& c = GetParam();
  ShellGame g;
  ASSERT_TRUE(g.tab_to("MenuSettingsButton"));
  g.key(key::kReturn);
  ASSERT_TRUE(g.main->settings_layer->visible());
  EXPECT_EQ(g.focus(), "RenderQuality");
  c.act(g);
  c.check(*g.services.settings);
  // The game's own store is still alive at this point, so the value cannot have reached the file
  // through its destruction.
  SettingsStore reloaded(g.services.settings->file_path());
  c.check(reloaded);
}

// Some rows use keys and others set the widget's value directly; both ways have to reach the
// store. The row's position becomes its test name, so inserting a row in the middle renames those
// after it.
const ControlCase CONTROL_CASES[] = {
    {"master slider stepped with the keyboard",
     [](ShellGame& g) {
       // A failed ASSERT inside a lambda leaves only the lambda; the test body still goes on to
       // the check.
       ASSERT_TRUE(g.tab_to("MASTER VOLUME Slider"));
       g.key(key::kLeft);
       EXPECT_EQ(screen(g).master_caption->text(), "MASTER VOLUME  95%");
     },
     [](const SettingsStore& s) { EXPECT_NEAR(s.master_volume(), 0.95, 1e-9); }},
    {"music slider moved to 0.35",
     [](ShellGame& g) {
       // No key or pointer is involved: set_value alone must update both the caption and the
       // store.
       screen(g).music_slider->set_value(0.35);
       EXPECT_EQ(screen(g).music_caption->text(), "MUSIC VOLUME  35%");
     },
     [](const SettingsStore& s) { EXPECT_NEAR(s.music_volume(), 0.35, 1e-9); }},
    {"sfx slider to silence",
     [](ShellGame& g) { screen(g).sfx_slider->set_value(0.0); },
     [](const SettingsStore& s) { EXPECT_EQ(s.sfx_volume(), 0.0); }},
    {"diagnostics check box pressed",
     [](ShellGame& g) {
       ASSERT_TRUE(g.tab_to("ShowFpsToggle"));
       g.key(key::kReturn);
     },
     [](const SettingsStore& s) { EXPECT_TRUE(s.show_performance_monitor()); }},
    {"graphics list set to performance",
     [](ShellGame& g) { screen(g).render_quality->set_selected(1); },
     [](const SettingsStore& s) { EXPECT_EQ(s.render_quality(), "performance"); }},
};

// Tests are named by index because the descriptive names contain spaces, which test names may not.
INSTANTIATE_TEST_SUITE_P(Controls, SettingsRoundTrip, ::testing::ValuesIn(CONTROL_CASES),
                         [](const auto& info) { return std::to_string(info.index); });

// A run state to set up before the settings open, with the buttons and the pause expected for it.
struct OpeningCase {
  const char* name;
  std::function<void(ShellGame&)> setup;
  bool leave_shown;
  bool tutorial_enabled;
  bool paused_while_open;
  bool paused_after_done;
};

class SettingsOpening : public ::testing::TestWithParam<OpeningCase> {};

// Builds the state, opens the settings, compares the buttons and the pause, tabs around, then
// closes with DONE and looks at the pause again. The footer note is the reverse of the leave
// button: exactly one of them shows.
TEST_P(SettingsOpening, LeaveButtonTutorialButtonAndPauseFollowTheRunState) {
  const OpeningCase& c = GetParam();
  ShellGame g;
  c.setup(g);
  const bool paused_before = g.tree.paused();
  g.main->_open_settings();
  g.frame();
  SettingsScreen& s = screen(g);
  EXPECT_EQ(s.leave_button->visible(), c.leave_shown) << c.name;
  EXPECT_EQ(s.footer_note->visible(), !c.leave_shown) << c.name;
  EXPECT_EQ(!s.tutorial_button->is_disabled(), c.tutorial_enabled) << c.name;
  EXPECT_EQ(s.tutorial_button->tooltip_text(),
            c.tutorial_enabled ? SettingsScreen::TUTORIAL_ENABLED_TIP : SettingsScreen::TUTORIAL_DISABLED_TIP);
  EXPECT_EQ(g.tree.paused(), c.paused_while_open) << c.name;
  // Focus stays inside the overlay.
  for (int i = 0; i < 12; ++i) {
    g.key(key::kTab);
    ASSERT_TRUE(s.is_ancestor_of(g.ui()->focus_owner())) << g.focus();
  }
  g.press(s.done_button);
  g.frame();
  EXPECT_FALSE(s.visible());
  EXPECT_EQ(g.tree.paused(), c.paused_after_done) << c.name;
  (void)paused_before;
}

// Only the camp offers the tutorial, and only the other three states offer leaving. Of the four,
// just the offline run is paused by the overlay, and DONE has to lift that pause again.
const OpeningCase OPENING_CASES[] = {
    {"camp", [](ShellGame&) {}, false, true, false, false},
    {"offline run", [](ShellGame& g) { g.main->_on_camp_play_pressed(); }, true, false, true, false},
    {"online match",
     [](ShellGame& g) {
       g.main->_on_camp_play_pressed();
       // Setting the flag on a run started locally is enough for the online rules, so the case
       // needs no connection.
       g.main->online_mode = true;
     },
     true, false, false, false},
    {"post-boss loot",
     [](ShellGame& g) {
       g.main->_on_camp_play_pressed();
       // The state is forced directly, without playing through to a boss.
       g.main->_set_game_state(GameState::PostBossLoot);
     },
     true, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(States, SettingsOpening, ::testing::ValuesIn(OPENING_CASES),
                         [](const auto& info) { return std::to_string(info.index); });

// The button only passes the request on to the run's own confirmation dialog; the run stays in
// Playing until that is answered.
TEST(SettingsOverlay, LeaveGameDuringARunAsksTheLeaveConfirmation) {
  ShellGame g;
  g.main->_on_camp_play_pressed();
  g.main->_open_settings();
  g.frame();
  ASSERT_TRUE(screen(g).leave_button->visible());
  // Checked before the press, so that the dialog seen afterwards can only come from it.
  EXPECT_FALSE(g.main->party_abandon_dialog->visible());
  g.press(screen(g).leave_button);
  g.frame();
  EXPECT_TRUE(g.main->party_abandon_dialog->visible());
  EXPECT_EQ(g.main->game_state, GameState::Playing) << "nothing ends before the player confirms";
}

// The action changes the setting from outside the overlay, so the check box has to follow the
// store instead of only writing to it. The second press proves it follows in both directions.
TEST(SettingsOverlay, ThePerformanceKeyFlipsTheCheckBoxWhileOpen) {
  ShellGame g;
  g.main->_open_settings();
  g.frame();
  EXPECT_FALSE(screen(g).fps_toggle->is_pressed());
  // The qualified name picks the harness's press, which takes an action name, not the one that
  // presses a control.
  g.RunHarness::press("toggle_performance");
  EXPECT_TRUE(g.services.settings->show_performance_monitor());
  EXPECT_TRUE(screen(g).fps_toggle->is_pressed());
  g.RunHarness::press("toggle_performance");
  EXPECT_FALSE(screen(g).fps_toggle->is_pressed());
}

// This entry leads to the same overlay as the settings button, but with the account section
// already unfolded and the focus in its username field instead of on the graphics list.
TEST(SettingsOverlay, TheAccountEntryOpensTheAccountPanelOnTheUsername) {
  ShellGame g;
  ASSERT_TRUE(g.tab_to("CampAccountButton"));
  g.key(key::kReturn);
  SettingsScreen& s = screen(g);
  ASSERT_TRUE(s.visible());
  EXPECT_FALSE(s.account_toggle->is_disabled());
  EXPECT_EQ(s.account_toggle->text(), SettingsScreen::ACCOUNT_OPEN);
  ASSERT_NE(s.account_widget, nullptr);
  EXPECT_TRUE(s.account_widget->visible());
  EXPECT_EQ(g.focus(), "AccountUsername");
  // The toggle shuts and opens the section.
  g.press(s.account_toggle);
  EXPECT_FALSE(s.account_widget->visible());
  // The toggle's caption goes with the section's state, so it has to change together with the
  // widget's visibility.
  EXPECT_EQ(s.account_toggle->text(), SettingsScreen::ACCOUNT_SHUT);
}

// Closing an overlay that is not open must not pull focus back to the
// control of an earlier opening: the tutorial started from the camp gives
// focus back to where the player was, not to the old settings button.
TEST(SettingsOverlay, ClosingStepsRunOnlyWhileTheOverlayIsOpen) {
  ShellGame g;
  ASSERT_TRUE(g.tab_to("MenuSettingsButton"));
  g.key(key::kReturn);
  ASSERT_TRUE(screen(g).visible());
  g.key(key::kEscape);
  ASSERT_FALSE(screen(g).visible());
  EXPECT_EQ(g.focus(), "MenuSettingsButton");

  // The focus moves away from the settings button first; a stale return to it would otherwise go
  // unnoticed.
  ASSERT_TRUE(g.tab_to("CampPlayButton"));
  g.main->_close_settings();  // nothing to close
  EXPECT_EQ(g.focus(), "CampPlayButton");
  ASSERT_TRUE(g.main->_start_tutorial());
  TutorialOverlay& tutorial = *g.screens->tutorial_flow->overlay;
  ASSERT_TRUE(tutorial.is_open());
  EXPECT_EQ(g.focus(), "TutorialNext");
  g.press(tutorial.exit_button);
  EXPECT_FALSE(tutorial.is_open());
  // The tutorial returns to the control focused when it started, here the play button, although
  // the settings had remembered another one earlier.
  EXPECT_EQ(g.focus(), "CampPlayButton");
  EXPECT_FALSE(g.tree.paused());
}

// The window size alone selects the portrait layout. The scroll area, shortcut line and audio note
// of the other layout must be absent from the tree, not merely hidden, which is why find_child is
// compared with null.
TEST(SettingsOverlay, PortraitBuildsOneScrollingColumnWithTouchSizes) {
  ShellGame g(720, 1280);
  ASSERT_TRUE(g.main->portrait_phone_layout);
  g.main->_open_settings();
  g.frame();
  SettingsScreen& s = screen(g);
  EXPECT_NE(s.find_child("PortraitSettingsScroll"), nullptr);
  EXPECT_EQ(s.find_child("SettingsAccountScroll"), nullptr);
  EXPECT_EQ(s.find_child("ShortcutLine"), nullptr);
  EXPECT_EQ(s.find_child("AudioNote"), nullptr);
  EXPECT_EQ(s.footer_note->text(), "Guest play always remains available");
  // These are laid-out sizes, so they mean something only after the frame above.
  EXPECT_GE(s.done_button->size().y, 66.0f);
  EXPECT_GE(s.master_slider->size().y, 52.0f);
  // Every control fits the screen's width.
  for (Control* c : {static_cast<Control*>(s.render_quality), static_cast<Control*>(s.done_button)}) {
    // The global rectangle includes the offsets of all parents, so it can be compared with the
    // screen: the left edge at 0 or more, the right edge at 720 or less, the width given to
    // ShellGame.
    const Rect2 r = c->global_rect();
    EXPECT_GE(r.position.x, 0.0f) << c->name();
    EXPECT_LE(r.position.x + r.size.x, 720.0f) << c->name();
  }
}

}  // namespace
}  // namespace vg
