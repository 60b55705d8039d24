/*
 * Drives a ScrollArea holding a column of buttons through simulated input and checks the scroll
 * offset, the focused control and which rows report a press. The constructor builds the tree and
 * runs one frame, so positions are laid out before the first event. Wheel, touch, mouse and key
 * events enter through the fixture's helpers; after focus jumps and layout edits, a further
 * frame() runs before offsets or positions are read. The expected offsets follow from a row pitch
 * of 58 px (50 + 8) and a largest scroll of 852 px (1152 - 300).
 */
#include <gtest/gtest.h>

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/scroll_area.h"
#include "platform/ui/slider.h"
#include "platform/ui/sprite_frame.h"
#include "ui_fixture.h"

namespace vg {
namespace {

// A 300 px high scroll area over 20 rows of 50 px with 8 px gaps (1152 px of content).
class ScrollTest : public UiFixture {
 protected:
  ScrollTest() {
    auto* layer = root->emplace_child<UiLayer>();
    scroll = layer->add_named<ScrollArea>("PortraitCampScroll");
    scroll->set_position(Vec2(100, 100));
    scroll->set_size(Vec2(400, 300));
    list = scroll->add_named<VBox>("List");
    for (int i = 0; i < 20; ++i) {
      auto* b = list->add_named<Button>("Row" + std::to_string(i), "Row " + std::to_string(i));
      b->set_custom_minimum_size(Vec2(0, 50));
      // Presses are logged as row indices in the order they fire, so a test can tell which row
      // reacted and that no other did. The index is captured by value because i changes with each
      // turn of the loop.
      conns += b->pressed.connect([this, i] { pressed.push_back(i); });
    }
    frame();
  }
  Button* row(int i) { return list->find<Button>("Row" + std::to_string(i)); }
  // Compares the vertical edges alone, inclusively and in screen coordinates. At a scroll of 280,
  // row 9 spans 342..392 and so fits in the area's 100..400.
  bool fully_visible(Control* c) {
    const Rect2 v = scroll->global_rect();
    const Rect2 r = c->global_rect();
    return r.top() >= v.top() && r.bottom() <= v.bottom();
  }
  ScrollArea* scroll = nullptr;
  VBox* list = nullptr;
  std::vector<int> pressed;
  ConnectionSet conns;
};

TEST_F(ScrollTest, FocusedRowIsScrolledIntoView) {
  EXPECT_FLOAT_EQ(scroll->max_scroll(), 20 * 50 + 19 * 8 - 300);
  row(0)->grab_focus();
  // Nine steps reach row 9, whose bottom edge lies at 9 * 58 + 50 = 572 in the content. With the 8
  // px margin that takes a scroll of 280.
  for (int i = 1; i <= 9; ++i) key(UiKey::Down);
  frame();
  EXPECT_EQ(focus_name(), "Row9");
  EXPECT_TRUE(fully_visible(row(9)));
  // The least scroll that shows it, with the margin below it.
  EXPECT_FLOAT_EQ(scroll->scroll(), 9 * 58 + 50 + 8 - 300);
  // Jumping to the end and back to the top.
  key(UiKey::Tab, true);
  // Shift+Tab has stepped back to row 8, so ten Tabs end on row 18.
  for (int i = 0; i < 10; ++i) key(UiKey::Tab);
  frame();
  EXPECT_EQ(focus_name(), "Row18");
  EXPECT_TRUE(fully_visible(row(18)));
  row(0)->grab_focus();
  frame();
  EXPECT_FLOAT_EQ(scroll->scroll(), 0);
  // Off, the area stays where it is.
  scroll->set_follow_focus(false);
  // Row 19 starts 1102 px down the content, far outside the window, so an unchanged offset proves
  // that focus moved without scrolling.
  row(19)->grab_focus();
  frame();
  EXPECT_FLOAT_EQ(scroll->scroll(), 0);
}

TEST_F(ScrollTest, WheelOverARowScrollsAndStopsAtTheEnds) {
  send(UiEvent::wheel_at(Vec2(200, 200), -2));  // towards the bottom
  EXPECT_FLOAT_EQ(scroll->scroll(), 112);
  // One notch is worth 56 px (112 / 2). Five notches back ask for 280 px where 112 are left, so
  // the offset must clamp at 0.
  send(UiEvent::wheel_at(Vec2(200, 200), 5));
  EXPECT_FLOAT_EQ(scroll->scroll(), 0);
  send(UiEvent::wheel_at(Vec2(200, 200), 1));  // already at the top
  EXPECT_FLOAT_EQ(scroll->scroll(), 0);
  send(UiEvent::wheel_at(Vec2(200, 200), -100));
  EXPECT_FLOAT_EQ(scroll->scroll(), scroll->max_scroll());
  EXPECT_TRUE(pressed.empty());
}

TEST_F(ScrollTest, TouchDragScrollsAndCancelsThePress) {
  using T = UiEvent::Type;
  // Row 1 sits at 158..208 on screen.
  send(UiEvent::touch(T::TouchDown, 3, Vec2(200, 180)));
  EXPECT_TRUE(row(1)->is_held());
  send(UiEvent::touch(T::TouchMove, 3, Vec2(200, 175)));  // a wobble is still a tap
  EXPECT_TRUE(row(1)->is_held());
  // The drag counts from the point of contact, 180 - 120 = 60, so the 5 px spent on the wobble are
  // not lost.
  send(UiEvent::touch(T::TouchMove, 3, Vec2(202, 120)));
  EXPECT_FALSE(row(1)->is_held());
  EXPECT_FLOAT_EQ(scroll->scroll(), 60);
  send(UiEvent::touch(T::TouchMove, 3, Vec2(202, 100)));
  // At a scroll of 80, row 1 covers 78..128, so the finger lifts over the very row it pressed. The
  // missing press therefore comes from the drag cancelling it, not from a release elsewhere.
  send(UiEvent::touch(T::TouchUp, 3, Vec2(202, 100)));
  EXPECT_FLOAT_EQ(scroll->scroll(), 80);
  EXPECT_TRUE(pressed.empty());  // the market row is not bought by scrolling
  // A plain tap still presses; row 3 is now at 274 - 80 = 194..244.
  tap(Vec2(200, 220), 4);
  EXPECT_EQ(pressed, (std::vector<int>{3}));
}

TEST_F(ScrollTest, MouseDragDoesNotScrollUnlessAsked) {
  send(UiEvent::pointer_down(Vec2(200, 180)));
  send(UiEvent::pointer_move(Vec2(200, 100)));
  // The pointer returns to row 1 before the release, which is why this still counts as a press of
  // that row.
  send(UiEvent::pointer_move(Vec2(200, 180)));
  send(UiEvent::pointer_up(Vec2(200, 180)));
  EXPECT_FLOAT_EQ(scroll->scroll(), 0);
  EXPECT_EQ(pressed, (std::vector<int>{1}));
  scroll->set_drag_with_mouse(true);
  send(UiEvent::pointer_down(Vec2(200, 180)));
  send(UiEvent::pointer_move(Vec2(200, 130)));
  // Scrolled by 50, row 1 covers 108..158 and is still under the pointer; the count stays at 1
  // because the drag took the press away.
  send(UiEvent::pointer_up(Vec2(200, 130)));
  EXPECT_FLOAT_EQ(scroll->scroll(), 50);
  EXPECT_EQ(pressed.size(), 1u);
}

TEST_F(ScrollTest, SidewaysDragMovesASliderNotTheList) {
  auto* slider = list->add_named<Slider>("Volume", 0.0, 1.0, 0.05);
  // Moved to the top, since at the end of the list it would lie below the visible part.
  list->move_child(slider, 0);
  slider->set_custom_minimum_size(Vec2(0, 40));
  frame();
  using T = UiEvent::Type;
  const Rect2 r = slider->global_rect();
  send(UiEvent::touch(T::TouchDown, 5, Vec2(r.left() + 11, r.center().y)));
  // The path runs mostly sideways with a 6 px drift downwards, which must not be taken for a
  // scroll.
  send(UiEvent::touch(T::TouchMove, 5, Vec2(r.center().x, r.center().y + 6)));
  send(UiEvent::touch(T::TouchUp, 5, Vec2(r.center().x, r.center().y + 6)));
  EXPECT_FLOAT_EQ(scroll->scroll(), 0);
  EXPECT_NEAR(slider->value(), 0.5, 0.001);
}

TEST_F(ScrollTest, KeysScrollWhileTheAreaHasFocus) {
  scroll->set_focus_mode(FocusMode::All);
  scroll->grab_focus();
  key(UiKey::Down);
  EXPECT_FLOAT_EQ(scroll->scroll(), 64);
  // 64 + 0.8 * 300 = 304.
  key(UiKey::PageDown);  // 80 % of 300
  EXPECT_FLOAT_EQ(scroll->scroll(), 304);
  key(UiKey::End);
  EXPECT_FLOAT_EQ(scroll->scroll(), scroll->max_scroll());
  key(UiKey::Home);
  EXPECT_FLOAT_EQ(scroll->scroll(), 0);
  key(UiKey::Up);  // consumed at the top too
  EXPECT_EQ(focus_name(), "PortraitCampScroll");
  key(UiKey::Tab);  // other keys pass on
  EXPECT_EQ(focus_name(), "Row0");
  // Told to, an end lets the key move focus on.
  scroll->set_key_scrolling(64, 0.8f, false);
  scroll->grab_focus();
  key(UiKey::Up);
  EXPECT_NE(focus_name(), "PortraitCampScroll");
}

TEST_F(ScrollTest, SpritesInsideAFrameFollowLayoutAndScrolling) {
  auto* frame_ctl = list->add_named<SpriteFrame>("ArmoryPaperArea");
  list->move_child(frame_ctl, 1);  // under row 0
  frame_ctl->set_custom_minimum_size(Vec2(360, 344));
  auto* preview = frame_ctl->add_sprite(std::make_unique<Node2D>("ArmoryHeroPreview"), Vec2(165, 174));
  frame();
  const Vec2 at = frame_ctl->global_position();
  EXPECT_EQ(at, Vec2(100, 158));
  // The sprite's position is expected in screen coordinates, not relative to its frame, so layout
  // and scrolling have to rewrite it: (265, 332) here and (265, 232) after scrolling by 100.
  EXPECT_EQ(preview->position, at + Vec2(165, 174));
  scroll->set_scroll(100);
  frame();
  EXPECT_EQ(preview->position, Vec2(100 + 165, 158 - 100 + 174));
}

}  // namespace
}  // namespace vg
