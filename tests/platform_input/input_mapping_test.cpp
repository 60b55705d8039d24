/*
 * Feeds hand-built SDL events through SdlInput and checks the platform events that come out and
 * the action state left in Input. An SDL event goes into translate(), which appends a raw event
 * and then the presses or releases of the actions bound to it. Input combines the sources holding
 * an action, so the state tests press it from several devices, from code and through device loss.
 * The touch test covers the path from window and finger coordinates to pixels and canvas.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/sdl_input.h"

namespace vg {
namespace {

// Zero-initialised, so fields the helper does not set have a known value.
SDL_Event key_event(SDL_Keycode sym, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

// The pad number stands for the device the event came from. Most tests accept the default; the
// device-loss test passes its own so it can release that pad alone.
SDL_Event pad_button(SDL_GameControllerButton b, bool down, int pad = 3) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.button = static_cast<Uint8>(b);
  e.cbutton.which = pad;
  return e;
}

SDL_Event pad_axis(SDL_GameControllerAxis a, int value, int pad = 3) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.axis = static_cast<Uint8>(a);
  // SDL axis values run from -32768 to 32767, so callers must stay inside that range for the cast
  // to keep the number.
  e.caxis.value = static_cast<Sint16>(value);
  e.caxis.which = pad;
  return e;
}

// Drops raw events and releases but keeps the order, so the table below also fixes the order in
// which one key presses its actions.
std::vector<std::string> pressed_actions(const std::vector<InputEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.type == InputEventType::ActionPressed) out.push_back(e.text);
  return out;
}

struct Fixture {
  // Must stay ahead of sdl: members are built in this order, and sdl is constructed from this
  // object.
  Input input;
  SdlInput sdl{input};
  std::vector<InputEvent> feed(const SDL_Event& e) {
    std::vector<InputEvent> out;
    sdl.translate(e, out);
    return out;
  }
};

TEST(InputMapping, KeysAndPadButtonsPressTheirActions) {
  struct Case {
    const char* what;
    SDL_Event event;
    std::vector<std::string> actions;
  };
  const Case cases[] = {
      {"left arrow", key_event(SDLK_LEFT, true), {"move_left", "p1_left"}},
      {"a", key_event(SDLK_a, true), {"move_left", "p1_left"}},
      {"d", key_event(SDLK_d, true), {"move_right", "p1_right"}},
      {"w", key_event(SDLK_w, true), {"move_up", "p1_up"}},
      {"down arrow", key_event(SDLK_DOWN, true), {"move_down", "p1_down"}},
      {"return", key_event(SDLK_RETURN, true), {"confirm"}},
      {"space", key_event(SDLK_SPACE, true), {"confirm"}},
      {"escape", key_event(SDLK_ESCAPE, true), {"cancel", "menu", "toggle_build_menu"}},
      {"tab", key_event(SDLK_TAB, true), {"focus_next"}},
      {"F3", key_event(SDLK_F3, true), {"toggle_performance"}},
      {"unbound key", key_event(SDLK_z, true), {}},
      {"pad A", pad_button(SDL_CONTROLLER_BUTTON_A, true), {"confirm"}},
      {"pad B", pad_button(SDL_CONTROLLER_BUTTON_B, true), {"cancel", "toggle_build_menu"}},
      {"pad start", pad_button(SDL_CONTROLLER_BUTTON_START, true), {"menu", "toggle_build_menu"}},
      {"pad dpad left", pad_button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true), {"move_left", "p1_left"}},
      {"pad left shoulder", pad_button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true), {"focus_prev"}},
      {"stick left", pad_axis(SDL_CONTROLLER_AXIS_LEFTX, -32768), {"move_left", "p1_left"}},
      {"stick down", pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 30000), {"move_down", "p1_down"}},
      {"stick inside dead zone", pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 6000), {}},
      {"right stick unbound", pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each case, since an action still held from an earlier one would produce no
    // new press.
    Fixture f;
    EXPECT_EQ(pressed_actions(f.feed(c.event)), c.actions);
    for (const auto& a : c.actions) EXPECT_TRUE(f.input.is_action_pressed(a));
  }
}

TEST(InputMapping, RawEventComesFirstWithoutSdlTypes) {
  Fixture f;
  const auto events = f.feed(key_event(SDLK_RETURN, true));
  // One raw event and one action. The raw event carries the platform's own key code, so its users
  // need no SDL header.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].type, InputEventType::KeyDown);
  EXPECT_EQ(events[0].key, key::kReturn);
  EXPECT_TRUE(events[1].is_action("confirm"));
}

TEST(InputMapping, StickStrengthIsRescaledPastTheDeadZone) {
  Fixture f;
  f.feed(pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 16384));  // about 0.5
  // Strength starts at 0 at the edge of the dead zone and reaches 1 at full deflection, with no
  // jump between. With a dead zone of 0.2, half deflection would give (0.5 - 0.2) / 0.8 = 0.375.
  const float expected = (16384.0f / 32767.0f - InputMap::kStickDeadZone) / (1.0f - InputMap::kStickDeadZone);
  EXPECT_NEAR(f.input.action_strength("move_right"), expected, 1e-4);
  EXPECT_FALSE(f.input.is_action_pressed("move_left"));
  // Back into the dead zone releases.
  const auto events = f.feed(pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 3000));
  ASSERT_EQ(events.size(), 3u);  // raw axis, move_right and p1_right released
  EXPECT_EQ(events[1].type, InputEventType::ActionReleased);
  EXPECT_FALSE(f.input.is_action_pressed("move_right"));

  // Exactly on the edge still counts as rest. The second argument picks the direction, so a full
  // push the other way gives 0, and so does NaN.
  EXPECT_EQ(InputMap::axis_strength(0.2f, 1, 0.2f), 0.0f);
  EXPECT_EQ(InputMap::axis_strength(1.0f, 1, 0.2f), 1.0f);
  EXPECT_EQ(InputMap::axis_strength(-1.0f, 1, 0.2f), 0.0f);
  EXPECT_EQ(InputMap::axis_strength(NAN, 1, 0.2f), 0.0f);
}

TEST(InputState, SourcesCombineAndRepeatsAreIgnored) {
  Fixture f;
  EXPECT_EQ(pressed_actions(f.feed(key_event(SDLK_LEFT, true))).size(), 2u);
  // A second source of an already pressed action makes no new event.
  EXPECT_TRUE(pressed_actions(f.feed(pad_button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true))).empty());
  // The last argument marks the key-down as an automatic repeat of a held key.
  EXPECT_TRUE(pressed_actions(f.feed(key_event(SDLK_LEFT, true, true))).empty());
  f.feed(key_event(SDLK_LEFT, false));
  EXPECT_TRUE(f.input.is_action_pressed("move_left"));  // the pad still holds it
  f.feed(pad_button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false));
  EXPECT_FALSE(f.input.is_action_pressed("move_left"));
  // The release is reported when the last source lets go, and the flag lasts until begin_frame()
  // starts the next frame.
  EXPECT_TRUE(f.input.is_action_just_released("move_left"));
  f.input.begin_frame();
  EXPECT_FALSE(f.input.is_action_just_released("move_left"));
}

TEST(InputState, CodePressesWithStrengthAndDeviceLossReleases) {
  Input input;
  input.action_press("p1_right", 0.6f);
  input.action_press("p1_down", 0.8f);
  // Presses made by code have no SDL event to travel with, so they wait here until they are taken.
  const auto pending = input.take_pending();
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_FLOAT_EQ(pending[0].value, 0.6f);
  // 0.6 and 0.8 make a vector of length 1 (0.36 + 0.64), so it comes back unchanged. Two full
  // presses would have length 1.41 and are scaled back to 1 below.
  const Vec2 v = input.get_vector("p1_left", "p1_right", "p1_up", "p1_down");
  EXPECT_NEAR(v.x, 0.6f, 1e-5);
  EXPECT_NEAR(v.y, 0.8f, 1e-5);
  input.action_press("p1_right", 1.0f);
  input.action_press("p1_down", 1.0f);
  EXPECT_NEAR(input.get_vector("p1_left", "p1_right", "p1_up", "p1_down").length(), 1.0f, 1e-5);
  input.action_release("p1_right");
  EXPECT_FALSE(input.is_action_pressed("p1_right"));

  Fixture f;
  f.feed(pad_button(SDL_CONTROLLER_BUTTON_A, true, 7));
  f.feed(key_event(SDLK_LEFT, true));
  std::vector<InputEvent> out;
  // Losing pad 7 releases what that pad held; the arrow key belongs to another device and keeps
  // move_left pressed.
  f.input.release_device(7, out);
  EXPECT_FALSE(f.input.is_action_pressed("confirm"));
  EXPECT_TRUE(f.input.is_action_pressed("move_left"));
}

TEST(TouchInput, FingersKeepTheirIdsAndSynthesisedMouseIsDropped) {
  Fixture f;
  // A window of 640 by 360 points backed by 1280 by 720 pixels, with a canvas at half the pixel
  // scale.
  f.sdl.set_geometry({640, 360}, {1280, 720}, Transform2D::scaling({0.5f, 0.5f}));
  SDL_Event down{};
  down.type = SDL_FINGERDOWN;
  // Wider than 32 bits on purpose: an id narrowed on the way would no longer match.
  down.tfinger.fingerId = 0x7fff00001234LL;
  down.tfinger.touchId = 5;
  down.tfinger.x = 0.25f;
  down.tfinger.y = 0.5f;
  down.tfinger.pressure = 1;
  auto events = f.feed(down);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, InputEventType::TouchDown);
  EXPECT_EQ(events[0].finger_id, 0x7fff00001234LL);
  // Fingers arrive as fractions of the window: 0.25 * 1280 = 320 and 0.5 * 720 = 360 pixels,
  // halved to 160 and 180 on the canvas.
  EXPECT_EQ(events[0].pixel_position, (Vec2{320, 360}));
  EXPECT_EQ(events[0].position, (Vec2{160, 180}));
  EXPECT_EQ(events[0].normalized, (Vec2{0.25f, 0.5f}));

  SDL_Event fake{};
  fake.type = SDL_MOUSEBUTTONDOWN;
  // SDL marks the mouse events it makes up from touches with this id. Letting them through would
  // report one tap twice.
  fake.button.which = SDL_TOUCH_MOUSEID;
  fake.button.button = SDL_BUTTON_LEFT;
  EXPECT_TRUE(f.feed(fake).empty());
  fake.type = SDL_MOUSEMOTION;
  fake.motion.which = SDL_TOUCH_MOUSEID;
  EXPECT_TRUE(f.feed(fake).empty());

  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.which = 0;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.x = 100;
  click.button.y = 50;
  events = f.feed(click);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].button, pointer::kLeft);
  EXPECT_EQ(events[0].pixel_position, (Vec2{200, 100}));  // window points to pixels
  EXPECT_EQ(events[0].position, (Vec2{100, 50}));         // pixels to canvas
}

}  // namespace
}  // namespace vg
