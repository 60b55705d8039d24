// The touch movement stick: where a stick may start, the strength its drag
// gives, and the stick in the running game, where it sees touches before the
// widgets, presses the movement actions like a pad and lets go whenever play stops.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/ui_root.h"
#include "presentation/run_hud.h"
#include "run/run_harness.h"
#include "run/vorn_touch_movement_controller.h"

using namespace vg;

namespace {
using Stick = VornTouchMovementController;
using T = UiEvent::Type;

// Checks the four edges rather than position and size, so a failure shows which side moved, and
// `what` names the case. The tolerance absorbs float rounding.
void expect_rect(Rect2 r, float l, float t, float rr, float b, const char* what) {
  EXPECT_NEAR(r.left(), l, 1e-3) << what;
  EXPECT_NEAR(r.top(), t, 1e-3) << what;
  EXPECT_NEAR(r.right(), rr, 1e-3) << what;
  EXPECT_NEAR(r.bottom(), b, 1e-3) << what;
}

}  // namespace

// At 1280 x 720 the right edge is 0.48 of the width, 614.4, while both portrait screens keep the
// bottom edge 166 px above the screen's: 1280 - 166 = 1114 and 2400 - 166 = 2234.
TEST(TouchStickZone, TheZoneFollowsTheScreensShape) {
  expect_rect(Stick::movement_zone({720, 1280}), 126, 556, 594, 1114, "portrait phone");
  expect_rect(Stick::movement_zone({1280, 720}), 98, 180, 614.4f, 622, "landscape");
  expect_rect(Stick::movement_zone({720, 2400}), 126, 768, 594, 2234, "tall portrait: 0.32 of the height");
  // On a screen this small the margins could cross each other; the rule checked is that the zone's
  // size still never turns negative.
  const Rect2 tiny = Stick::movement_zone({100, 50});
  EXPECT_GE(tiny.size.x, 0.0f);
  EXPECT_GE(tiny.size.y, 0.0f);
}

// A drag of length d gives (d - 9.36) / (78 - 9.36), held between 0 and 1, along the drag's
// direction. For 39 px that is 29.64 / 68.64 = 0.4318. Counting from the dead zone's edge avoids a
// jump as the finger leaves it.
TEST(TouchStickVector, StrengthRisesFromTheDeadZoneEdgeToTheRing) {
  struct Case {
    const char* what;
    Vec2 drag;
    Vec2 want;
  };
  // Each component is 70.7 px, which makes the drag 100 px long and puts it past the 78 px ring.
  // Full strength is then split as 0.7071 per axis, not 1 on both.
  const float diagonal = 100.0f / std::sqrt(2.0f);
  const Case cases[] = {
      {"inside the dead zone", {9, 0}, {0, 0}},
      {"at the dead zone's edge", {9.36f, 0}, {0, 0}},
      {"39 px right", {39, 0}, {0.4318f, 0}},
      {"78 px down: full", {0, 78}, {0, 1}},
      {"beyond the ring stays full", {0, -300}, {0, -1}},
      {"100 px up-left at 45 degrees", {-diagonal, -diagonal}, {-0.7071f, -0.7071f}},
  };
  // A centre away from the origin shows that only the difference between the two points counts.
  const Vec2 centre{300, 500};
  for (const Case& c : cases) {
    const Vec2 v = Stick::vector_for(centre, centre + c.drag);
    EXPECT_NEAR(v.x, c.want.x, 1e-3) << c.what;
    EXPECT_NEAR(v.y, c.want.y, 1e-3) << c.what;
  }
}

namespace {

struct TouchRun : ::testing::Test {
  RunHarness h{720, 1280};
  RunController* main = nullptr;
  Stick* stick = nullptr;

  void SetUp() override {
    // Set before `boot` so the game starts on a touch device; with the flag left alone the stick
    // stays off, as the last test shows.
    h.display.touch_screen = true;
    h.boot();
    main = h.main;
    ASSERT_NE(main, nullptr);
    stick = main->touch_movement();
    h.frame();
    main->_on_camp_play_pressed();
    h.frame();
    // A fatal failure in SetUp skips the test body, so no test runs its drags against a stick that
    // is off.
    ASSERT_TRUE(stick->gameplay_active());
  }
  // Sends the event through the UI root and returns whether it was taken: true for the stick's own
  // finger, false for a finger that is passed on.
  bool touch(T type, std::int64_t finger, Vec2 at) {
    return main->ui_root()->handle_event(UiEvent::touch(type, finger, at));
  }
  float strength(const char* action) const { return h.input.action_strength(action); }
};

}  // namespace

TEST_F(TouchRun, ADragPressesTheMovementActionsLikeAPad) {
  const Vec2 centre{360, 800};
  EXPECT_TRUE(touch(T::TouchDown, 3, centre));
  EXPECT_EQ(stick->owner_finger(), 3);
  EXPECT_TRUE(stick->surface()->visible());

  // 9 px is short of the 9.36 px dead zone, so the stick takes the event and keeps the finger but
  // presses nothing.
  EXPECT_TRUE(touch(T::TouchMove, 3, centre + Vec2(9, 0)));
  for (const char* a : Stick::ACTIONS) EXPECT_FALSE(h.input.is_action_pressed(a)) << a;
  touch(T::TouchMove, 3, centre + Vec2(39, 0));
  EXPECT_NEAR(strength("p1_right"), 0.432f, 1e-3);
  EXPECT_FALSE(h.input.is_action_pressed("p1_left"));
  // The hero reads the strength as given: no second dead zone on the way.
  EXPECT_NEAR(h.input.get_vector("p1_left", "p1_right", "p1_up", "p1_down").x, 0.432f, 1e-3);

  // A second finger is not the stick's: it passes on to the interface.
  EXPECT_FALSE(touch(T::TouchDown, 4, centre + Vec2(100, 100)));
  // Lifting a finger that does not own the stick must not end the drag, so finger 3 is still the
  // owner afterwards.
  EXPECT_FALSE(touch(T::TouchUp, 4, centre + Vec2(100, 100)));
  EXPECT_EQ(stick->owner_finger(), 3);

  // The owner keeps the stick anywhere, even over the top panel; the centre stays.
  touch(T::TouchMove, 3, Vec2(centre.x - 100 / std::sqrt(2.0f), centre.y - 100 / std::sqrt(2.0f)));
  // The drag is 100 px long and counts as full, so each of the two actions gets 1 / sqrt(2).
  EXPECT_NEAR(strength("p1_left"), 0.707f, 1e-3);
  EXPECT_NEAR(strength("p1_up"), 0.707f, 1e-3);
  EXPECT_EQ(stick->stick_centre(), centre);

  // Left and up are both held at this moment; lifting the owner must release every action and set
  // the owner to -1, meaning no finger.
  EXPECT_TRUE(touch(T::TouchUp, 3, centre));
  EXPECT_EQ(stick->owner_finger(), -1);
  for (const char* a : Stick::ACTIONS) EXPECT_FALSE(h.input.is_action_pressed(a)) << a;
}

TEST_F(TouchRun, StartsOnlyInTheZoneAndClearOfTheHudsControls) {
  const Rect2 button = main->hud->settings_button->global_rect();
  const Rect2 zone = Stick::movement_zone({720, 1280});
  struct Case {
    const char* what;
    Vec2 at;
    bool starts;
  };
  const Case cases[] = {
      {"middle of the zone", {360, 900}, true},
      {"zone's top-left corner counts", zone.position, true},
      {"zone's right edge does not", {zone.right(), 900}, false},
      {"above the zone", {360, 300}, false},
  };
  for (const Case& c : cases) {
    touch(T::TouchDown, 1, c.at);
    EXPECT_EQ(stick->owner_finger() == 1, c.starts) << c.what;
    // Lifts the finger after each case, so a stick started by one case cannot still be held in the
    // next.
    touch(T::TouchUp, 1, c.at);
  }
  // A touch on the options button is the button's: it opens the settings.
  touch(T::TouchDown, 1, button.position + button.size * 0.5f);
  EXPECT_EQ(stick->owner_finger(), -1);
  touch(T::TouchUp, 1, button.position + button.size * 0.5f);
  EXPECT_TRUE(main->layer_shows(main->settings_layer));
  // Within 92 px of a blocked rectangle is blocked too.
  stick->set_blocked_rects({Rect2(300, 800, 40, 40)});
  // The rectangle spans 300 to 340 across and 800 to 840 down. All three points lie inside the
  // zone, so only the margin can refuse them: 91 px away is blocked, 93 px is free.
  EXPECT_FALSE(stick->can_start_at({300 - 91, 820}));
  EXPECT_TRUE(stick->can_start_at({300 - 93, 820}));
  EXPECT_FALSE(stick->can_start_at({360, 840 + 91}));
}

// The point used is the middle of the zone, where a real touch does start the stick, so it is the
// kind of event that keeps the stick still here, not the place.
TEST_F(TouchRun, MouseEventsAndTheMouseCopiesOfTouchesNeverMoveTheStick) {
  EXPECT_FALSE(main->ui_root()->handle_event(UiEvent::pointer_down({360, 900})));
  main->ui_root()->handle_event(UiEvent::pointer_up({360, 900}));
  UiEvent copy = UiEvent::pointer_down({360, 900});
  copy.from_touch = true;
  main->ui_root()->handle_event(copy);
  EXPECT_EQ(stick->owner_finger(), -1);
  for (const char* a : Stick::ACTIONS) EXPECT_FALSE(h.input.is_action_pressed(a)) << a;
}

TEST_F(TouchRun, OpeningAMenuMidDragLetsGoAtOnceAndTheFingerMustComeDownAgain) {
  const Vec2 centre{360, 900};
  touch(T::TouchDown, 2, centre);
  touch(T::TouchMove, 2, centre + Vec2(0, 78));
  ASSERT_NEAR(strength("p1_down"), 1.0f, 1e-4);
  main->_open_settings();
  // The frame lets the run notice the open settings before the release is checked.
  h.frame();
  EXPECT_FALSE(stick->gameplay_active());
  EXPECT_FALSE(h.input.is_action_pressed("p1_down"));
  main->_close_settings();
  h.frame();
  ASSERT_TRUE(stick->gameplay_active());
  // Closing the menu does not give the finger its stick back: ownership was dropped, and only a
  // new TouchDown can claim it.
  touch(T::TouchMove, 2, centre + Vec2(0, 78));  // the same finger, still down
  EXPECT_FALSE(h.input.is_action_pressed("p1_down"));
  EXPECT_EQ(stick->owner_finger(), -1);

  touch(T::TouchDown, 5, centre);
  touch(T::TouchMove, 5, centre + Vec2(-78, 0));
  ASSERT_TRUE(h.input.is_action_pressed("p1_left"));
  // The build menu is a second way to interrupt play, and it must release a held direction just as
  // the settings do.
  h.press("toggle_build_menu");
  EXPECT_TRUE(main->build_menu_open);
  EXPECT_FALSE(h.input.is_action_pressed("p1_left"));
}

TEST(TouchStickDevice, WithoutATouchScreenTheStickNeverTurnsOn) {
  RunHarness h;
  h.boot();
  h.frame();
  h.main->_on_camp_play_pressed();
  h.frame();
  Stick* stick = h.main->touch_movement();
  // Even a direct request to switch on is refused, so the stick stays off without relying on the
  // run never to ask.
  stick->set_gameplay_active(true);
  EXPECT_FALSE(stick->gameplay_active());
  EXPECT_FALSE(h.main->ui_root()->handle_event(UiEvent::touch(T::TouchDown, 1, {300, 500})));
  for (const char* a : Stick::ACTIONS) EXPECT_FALSE(h.input.is_action_pressed(a)) << a;
}
