// A player with only a keyboard, or only a gamepad, walks the game from
// launch: camp → run → result → camp → run. Every press goes in as the window
// delivers it, to the input actions and to the interface; nothing is clicked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_screens.h"
#include "platform/input/input_map.h"
#include "platform/ui/button.h"
#include "run/vorn_hero.h"
#include "run_e2e/e2e_game.h"
#include "shell/camp_screen.h"

namespace vg {
namespace {

using test::E2eGame;

struct Device {
  const char* name;
  bool pad;
  std::int32_t accept;  // key code or PadButton
  std::int32_t down;
  std::int32_t next;
};

InputEvent press_event(const Device& d, std::int32_t code, bool down) {
  if (!d.pad) return InputEvent::key_event(code, down);
  InputEvent e;
  e.type = down ? InputEventType::PadButtonDown : InputEventType::PadButtonUp;
  e.button = code;
  return e;
}

// One press and release, each in its own frame, fed like App::run feeds them.
void tap(E2eGame& g, const Device& d, std::int32_t code) {
  for (bool down : {true, false}) {
    const InputEvent e = press_event(d, code, down);
    std::vector<InputEvent> events{e};
    g.input.handle(e, events);
    for (const InputEvent& ev : events) g.main->ui_root()->handle_input(ev);
    g.frame();
  }
}

std::string focused(E2eGame& g) {
  Control* f = g.main->ui_root()->focus_owner();
  return f ? f->name() : "<nothing>";
}

class NavigationWalk : public ::testing::TestWithParam<Device> {};

TEST_P(NavigationWalk, FromLaunchThroughARunAndBackWithoutAPointer) {
  const Device d = GetParam();
  E2eGame g;
  ASSERT_TRUE(g.data_problems.empty());
  g.boot();
  RunController& c = *g.main;
  ASSERT_NE(g.screens->camp_screen, nullptr);

  // Launch: the camp opens with its play button focused, so the first accept plays.
  EXPECT_EQ(focused(g), g.screens->camp_screen->play_button->name());
  tap(g, d, d.accept);
  ASSERT_EQ(c.game_state, GameState::Playing);

  // In the run the same keys steer the hero and never wander into the HUD.
  ASSERT_FALSE(c.heroes.empty());
  VornHero* hero = c.heroes[0];
  const float y0 = hero->position.y;
  {
    const InputEvent e = press_event(d, d.down, true);
    std::vector<InputEvent> events{e};
    g.input.handle(e, events);
    for (const InputEvent& ev : events) c.ui_root()->handle_input(ev);
  }
  g.frames_for(0.5);
  {
    const InputEvent e = press_event(d, d.down, false);
    std::vector<InputEvent> events{e};
    g.input.handle(e, events);
    for (const InputEvent& ev : events) c.ui_root()->handle_input(ev);
  }
  EXPECT_GT(hero->position.y, y0 + 40.0f) << "the hero did not walk";
  EXPECT_EQ(focused(g), "<nothing>");

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    hero = c.heroes[0];
    hero->take_damage(1.0e6f);
    g.frames_for(0.25);
    ASSERT_EQ(c.game_state, GameState::Result);
    // The result screen takes focus on its return button.
    EXPECT_EQ(focused(g), "ReturnButton");
    if (run == 1) {
      // After the mouse has taken focus away, a navigation key brings it back.
      c.ui_root()->set_focus(nullptr);
      tap(g, d, d.next);
      EXPECT_EQ(focused(g), "ReturnButton");
    }
    tap(g, d, d.accept);
    ASSERT_EQ(c.game_state, GameState::Menu);
    // Back in the camp, its play button has focus again.
    EXPECT_EQ(focused(g), g.screens->camp_screen->play_button->name());
    tap(g, d, d.accept);
    ASSERT_EQ(c.game_state, GameState::Playing);
    ASSERT_FALSE(c.heroes.empty());
  }

  // In the camp with nothing focused, the first navigation press focuses a control.
  c.heroes[0]->take_damage(1.0e6f);
  g.frames_for(0.25);
  tap(g, d, d.accept);
  ASSERT_EQ(c.game_state, GameState::Menu);
  c.ui_root()->set_focus(nullptr);
  tap(g, d, d.next);
  EXPECT_NE(focused(g), "<nothing>");
}

INSTANTIATE_TEST_SUITE_P(Devices, NavigationWalk,
                         ::testing::Values(Device{"keyboard", false, key::kReturn, key::kDown, key::kTab},
                                           Device{"gamepad", true, static_cast<std::int32_t>(PadButton::A),
                                                  static_cast<std::int32_t>(PadButton::DpadDown),
                                                  static_cast<std::int32_t>(PadButton::RightShoulder)}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vg
