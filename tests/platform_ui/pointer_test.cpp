/*
 * Sends made-up pointer, touch, key and controller events into the interface and checks which
 * control gets them and what it signals in return. The fixture's send() and its helpers deliver
 * interface events, while the last test starts from platform events and also checks how they are
 * translated. Hits depend on laid-out rectangles, so frame() runs after the controls are built and
 * before events are sent. The button tests share two buttons and a record of presses and toggles
 * that grows over a test, so each expected count includes the earlier steps.
 */
#include <gtest/gtest.h>

#include "platform/ui/box_container.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/option_list.h"
#include "platform/ui/panel.h"
#include "platform/ui/ui_input_bridge.h"
#include "ui_fixture.h"

namespace vg {
namespace {

// Records what reaches it and says whether it used the event.
class Probe : public Control {
 public:
  // The log is borrowed, not owned, so it has to outlive the probe.
  Probe(std::vector<std::string>* log, bool handles) : log_(log), handles_(handles) {}
  bool gui_input(const UiEvent& e) override {
    // Only presses are logged, so the release that follows each press adds no second entry; the
    // answer is the same for every kind of event.
    if (e.type == UiEvent::Type::PointerDown) log_->push_back(name());
    return handles_;
  }

 private:
  std::vector<std::string>* log_;
  bool handles_;
};

TEST_F(UiFixture, PointerFiltersDecideWhoGetsAPressAndWhetherTheGameDoes) {
  struct Case {
    PointerFilter outer, inner;
    bool inner_handles;
    std::vector<std::string> received;
    bool consumed;
  };
  using F = PointerFilter;
  // Stop keeps the event even if the control made no use of it, Pass lets an unused event go on to
  // the parent, and Ignore takes the control out of the running. In the second case inner logs the
  // press and declines it, then outer logs it and, being Stop, consumes it.
  const Case cases[] = {
      {F::Stop, F::Stop, false, {"inner"}, true},
      {F::Stop, F::Pass, false, {"inner", "outer"}, true},
      {F::Stop, F::Pass, true, {"inner"}, true},
      {F::Stop, F::Ignore, false, {"outer"}, true},
      {F::Pass, F::Pass, false, {"inner", "outer"}, false},  // nobody used it: the game may
      {F::Ignore, F::Ignore, false, {}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> log;
    auto* layer = root->emplace_child<UiLayer>();
    auto* outer = layer->add_named<Probe>("outer", &log, false);
    outer->set_anchors_preset(AnchorPreset::FullRect);
    outer->set_pointer_filter(c.outer);
    auto* inner = outer->add_named<Probe>("inner", &log, c.inner_handles);
    inner->set_anchors_preset(AnchorPreset::FullRect);
    inner->set_pointer_filter(c.inner);
    frame();
    const bool consumed = send(UiEvent::pointer_down(Vec2(100, 100)));
    // Ends the press so that no held button carries over into the next case.
    send(UiEvent::pointer_up(Vec2(100, 100)));
    EXPECT_EQ(log, c.received);
    EXPECT_EQ(consumed, c.consumed);
    root->remove_child(layer);
  }
}

TEST_F(UiFixture, TopLayerGetsThePointerFirst) {
  std::vector<std::string> log;
  // The layer with the higher number is added first, so the result shows that the number decides
  // and not the order of adding.
  auto* high = root->emplace_child<CanvasLayer>("Overlay", 200);
  auto* low = root->emplace_child<CanvasLayer>("Screen", 100);
  auto* top = high->emplace_child<Probe>(&log, true);
  top->set_name("overlay");
  top->set_anchors_preset(AnchorPreset::FullRect);
  auto* below = low->emplace_child<Probe>(&log, true);
  below->set_name("screen");
  below->set_anchors_preset(AnchorPreset::FullRect);
  frame();
  click(Vec2(50, 50));
  // A hidden control no longer catches the pointer, so the same click now gets through to the
  // lower layer.
  top->hide();
  click(Vec2(50, 50));
  EXPECT_EQ(log, (std::vector<std::string>{"overlay", "screen"}));
  EXPECT_EQ(root->control_at(Vec2(50, 50)), below);
}

// Places two buttons side by side, Buy over x 400 to 600 and Other over 700 to 900, both from y
// 300 to 360, and records the signals of Buy only. The tests aim their raw points at these
// rectangles.
class ButtonTest : public UiFixture {
 protected:
  ButtonTest() {
    auto* layer = root->emplace_child<UiLayer>();
    button = layer->add_named<Button>("Buy", "Buy");
    button->set_position(Vec2(400, 300));
    button->set_size(Vec2(200, 60));
    other = layer->add_named<Button>("Other", "Other");
    other->set_position(Vec2(700, 300));
    other->set_size(Vec2(200, 60));
    c1 = button->pressed.connect([this] { ++presses; });
    c2 = button->toggled.connect([this](bool on) { toggles.push_back(on); });
    frame();
  }
  Button* button = nullptr;
  Button* other = nullptr;
  int presses = 0;
  std::vector<bool> toggles;
  Connection c1, c2;
};

TEST_F(ButtonTest, PressCountsOnlyWhenReleasedOnTheButton) {
  click(button);
  EXPECT_EQ(presses, 1);
  send(UiEvent::pointer_down(Vec2(450, 320)));
  send(UiEvent::pointer_move(Vec2(50, 50)));
  EXPECT_EQ(button->draw_state(), ButtonDrawState::Normal);  // dragged off: not shown pressed
  send(UiEvent::pointer_up(Vec2(50, 50)));
  EXPECT_EQ(presses, 1);
  button->set_disabled(true);
  click(button);
  key(UiKey::Enter);
  EXPECT_EQ(presses, 1);
  button->set_disabled(false);
  button->grab_focus();
  key(UiKey::Enter);
  key(UiKey::PadAccept);
  // One from the first click and one from each of the two keys; the attempts while disabled add
  // nothing.
  EXPECT_EQ(presses, 3);
  EXPECT_EQ(focus_name(), "Buy");
}

TEST_F(ButtonTest, ToggleModeAndSilentSetter) {
  button->set_toggle_mode(true);
  click(button);
  click(button);
  EXPECT_EQ(toggles, (std::vector<bool>{true, false}));
  // Changes the state without a signal, so the list of toggles still has two entries when
  // set_pressed(false) adds the third.
  button->set_pressed_no_signal(true);
  EXPECT_TRUE(button->is_pressed());
  button->set_pressed(false);
  EXPECT_EQ(toggles, (std::vector<bool>{true, false, false}));
  // In toggle mode each click still fires pressed as well, while neither setter does.
  EXPECT_EQ(presses, 2);
}

TEST_F(ButtonTest, PreHandlerClaimsTouchesAndOtherFingersStillPress) {
  std::vector<std::int64_t> stick;
  // Runs ahead of the controls: returning true claims the event and they never see it.
  root->set_pre_handler([&](const UiEvent& e) {
    // A touch stick: claims touches that start on the left third.
    if (e.type == UiEvent::Type::TouchDown && e.position.x < 300) {
      stick.push_back(e.finger);
      return true;
    }
    // Once claimed, a finger is followed by its id wherever it goes, so sliding out of the left
    // third does not release it.
    if (e.type != UiEvent::Type::TouchDown && e.finger != -1 && !stick.empty() && e.finger == stick.front()) {
      stick.push_back(e.finger);
      return true;
    }
    return false;
  });
  // Cut down to 32 bits this id would turn into 1, and comparing it with the recorded ids would
  // fail.
  const std::int64_t big = 0x7000000000000001;  // finger ids are 64-bit
  send(UiEvent::touch(UiEvent::Type::TouchDown, big, Vec2(100, 330)));
  // That finger slides over the button and lifts there: the button never sees it.
  send(UiEvent::touch(UiEvent::Type::TouchMove, big, Vec2(450, 330)));
  // A second finger taps the button meanwhile.
  tap(Vec2(450, 330), 2);
  send(UiEvent::touch(UiEvent::Type::TouchUp, big, Vec2(450, 330)));
  EXPECT_EQ(presses, 1);
  // The claimed finger's down, move and up. The second finger touches down at x 450, outside the
  // claimed third, and its id differs, so it isn't recorded.
  EXPECT_EQ(stick, (std::vector<std::int64_t>{big, big, big}));
  // Mouse events the platform made up from a touch are dropped.
  UiEvent fake = UiEvent::pointer_down(Vec2(450, 330));
  // A tap may arrive both as a touch and as a mouse press made from it; without dropping the
  // latter one tap would press the button twice.
  fake.from_touch = true;
  send(fake);
  fake.type = UiEvent::Type::PointerUp;
  send(fake);
  EXPECT_EQ(presses, 1);
}

TEST_F(ButtonTest, HoverSignalsAndTooltipNearTheControl) {
  int entered = 0, exited = 0;
  auto a = button->pointer_entered.connect([&] { ++entered; });
  auto b = button->pointer_exited.connect([&] { ++exited; });
  button->set_tooltip_text("Spend gold on gear.");
  send(UiEvent::pointer_move(Vec2(420, 310)));
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(button->draw_state(), ButtonDrawState::Hover);
  // The pointer has now rested for 0.3 seconds, which is too short for the tooltip; the next frame
  // makes it 0.7, which is enough.
  frame(0.3);
  EXPECT_FALSE(root->tooltip_visible());
  frame(0.4);
  ASSERT_TRUE(root->tooltip_visible());
  EXPECT_EQ(root->tooltip_text(), "Spend gold on gear.");
  const Rect2 tip = root->tooltip_rect();
  // The button ends at 300 + 60 = 360, and the tooltip keeps a gap of 8.
  EXPECT_FLOAT_EQ(tip.position.y, 360 + 8);  // just under the button
  EXPECT_FLOAT_EQ(tip.position.x, 420);      // at the pointer
  send(UiEvent::pointer_move(Vec2(800, 330)));
  EXPECT_EQ(exited, 1);
  EXPECT_FALSE(root->tooltip_visible());
}

TEST_F(ButtonTest, InterfaceKeepsWorkingWhileTheTreeIsPaused) {
  button->set_tooltip_text("Resume the expedition.");
  send(UiEvent::pointer_move(Vec2(420, 310)));
  tree.set_paused(true);
  // One long step, past the tooltip delay, while the tree is paused.
  tree.process_frame(1.0);  // the root updates itself from the tree
  EXPECT_TRUE(root->tooltip_visible());
  click(button);
  EXPECT_EQ(presses, 1);
}

TEST(PlaceTooltip, StaysOnScreen) {
  const Vec2 view(1280, 720);
  struct Case {
    Rect2 anchor;
    Vec2 pointer;
    Rect2 expect;
  };
  // The tooltip is 300 x 80 and keeps 8 from the control and the window edges. In the second case
  // it would end at 660 + 50 + 8 + 80 = 798, below the window, so it goes above at 660 - 8 - 80 =
  // 572. In the third, x becomes 1280 - 300 - 8 = 972. In the last it fits neither below nor
  // above, where y would be -88, so it is held at 8.
  const Case cases[] = {
      {Rect2(100, 100, 200, 50), Vec2(150, 120), Rect2(150, 158, 300, 80)},    // below, at the pointer
      {Rect2(100, 660, 200, 50), Vec2(150, 680), Rect2(150, 572, 300, 80)},    // no room below: above
      {Rect2(1100, 100, 150, 50), Vec2(1200, 120), Rect2(972, 158, 300, 80)},  // pushed in from the right
      {Rect2(0, 0, 1280, 720), Vec2(640, 360), Rect2(640, 8, 300, 80)},        // huge anchor: clamped inside
  };
  for (const Case& c : cases) {
    const Rect2 r = place_tooltip(c.anchor, c.pointer, Vec2(300, 80), view);
    EXPECT_EQ(r, c.expect) << r.position.x << "," << r.position.y;
  }
}

TEST_F(UiFixture, OptionListPicksByPointerAndKeys) {
  auto* layer = root->emplace_child<UiLayer>();
  auto* under = layer->add_named<Button>("Under", "Under");
  // The button starts 10 below the closed list, so the open rows cover part of it and a click on a
  // row would reach it if the list let it through.
  under->set_position(Vec2(100, 160));
  under->set_size(Vec2(300, 200));
  int under_presses = 0;
  auto cu = under->pressed.connect([&] { ++under_presses; });
  auto* list = layer->add_named<OptionList>("RenderQuality");
  list->add_item("Auto (adapts on phones)", "auto");
  list->add_item("Performance", "performance");
  list->add_item("High quality", "quality");
  list->set_position(Vec2(100, 100));
  list->set_size(Vec2(300, 50));
  std::vector<int> picked;
  auto c = list->item_selected.connect([&](int i) { picked.push_back(i); });
  frame();
  click(list);
  ASSERT_TRUE(list->is_open());
  // The row's rectangle is asked for while the list is open, and the click on it both picks the
  // row and closes the list.
  click(list->row_rect(2).center());
  EXPECT_FALSE(list->is_open());
  EXPECT_EQ(list->selected_value(), "quality");
  EXPECT_EQ(under_presses, 0);  // the list lay over it
  // A press outside closes the list and presses nothing else.
  click(list);
  click(Vec2(900, 600));
  EXPECT_FALSE(list->is_open());
  // Keys: open, move up, choose.
  list->grab_focus();
  key(UiKey::Enter);
  // The highlight starts on the current choice, row 2, so one step up leads to row 1.
  key(UiKey::Up);
  key(UiKey::Enter);
  EXPECT_EQ(list->selected(), 1);
  EXPECT_EQ(picked, (std::vector<int>{2, 1}));
  EXPECT_TRUE(list->select_value("auto"));
  // An unknown value is refused and the earlier choice stays, as the text check below shows.
  EXPECT_FALSE(list->select_value("ultra"));
  EXPECT_EQ(picked.size(), 2u);  // silent by default
  EXPECT_EQ(list->text(), "Auto (adapts on phones)");
}

TEST_F(UiFixture, TreeTellsAboutEveryButtonThatEnters) {
  int buttons = 0;
  auto c = tree.node_added.connect([&](Node* n) {
    // The cast also matches controls derived from BaseButton, which is how the option list gets
    // counted.
    if (dynamic_cast<BaseButton*>(n)) ++buttons;
  });
  auto* layer = root->emplace_child<UiLayer>();
  auto* box = layer->add_named<VBox>("Box");
  box->add<Button>("One");
  box->add<OptionList>();
  // A subtree built off the tree announces its buttons when it is attached.
  auto detached = std::make_unique<VBox>();
  // The box isn't in the tree yet, so this adds nothing to the count until add_child() attaches
  // the whole subtree.
  detached->add<Button>("Two");
  box->add_child(std::move(detached));
  EXPECT_EQ(buttons, 3);
}

}  // namespace
}  // namespace vg

namespace vg {
namespace {

// Makes only the press of a controller button; the tests send no release, so the interface has to
// act on the press itself.
InputEvent pad(PadButton b) {
  InputEvent e;
  e.type = InputEventType::PadButtonDown;
  e.button = static_cast<int>(b);
  return e;
}

TEST_F(ButtonTest, PlatformEventsReachTheInterface) {
  root->handle_input(InputEvent::pointer_motion(Vec2(450, 330)));
  root->handle_input(InputEvent::pointer_button(pointer::kLeft, true, Vec2(450, 330)));
  root->handle_input(InputEvent::pointer_button(pointer::kLeft, false, Vec2(450, 330)));
  EXPECT_EQ(presses, 1);
  // Controller: shoulder to the next control, A to press it.
  root->handle_input(pad(PadButton::RightShoulder));
  EXPECT_EQ(focus_name(), "Other");
  // Back to Buy first, because the A button presses the focused control and only Buy is counted.
  root->handle_input(pad(PadButton::LeftShoulder));
  root->handle_input(pad(PadButton::A));
  EXPECT_EQ(presses, 2);
  // Keys with their modifiers.
  UiEvent u;
  ASSERT_TRUE(ui_event_from_input(InputEvent::key_event(key::kTab, true, mod::kShift), u));
  EXPECT_EQ(u.key, UiKey::Tab);
  EXPECT_TRUE(u.shift);
  // With Ctrl held, V comes through as a key of its own so that controls can act on it, while a
  // plain letter below is just Character.
  ASSERT_TRUE(ui_event_from_input(InputEvent::key_event('v', true, mod::kCtrl), u));
  EXPECT_TRUE(u.ctrl && u.key == UiKey::V);
  ASSERT_TRUE(ui_event_from_input(InputEvent::key_event('w', true), u));
  EXPECT_EQ(u.key, UiKey::Character);
  // Game actions have no counterpart in the interface, so the translation reports false.
  EXPECT_FALSE(ui_event_from_input(InputEvent::action("p1_left", true), u));
  // Touches keep their 64-bit finger ids.
  ASSERT_TRUE(ui_event_from_input(InputEvent::touch(InputEventType::TouchDown, 0x100000000LL, Vec2(1, 2)), u));
  // This id is 2 to the power of 32, which would become 0 if it passed through a 32-bit field.
  EXPECT_EQ(u.finger, 0x100000000LL);
  // An IME composition arrives as editing text with its caret.
  InputEvent editing;
  editing.type = InputEventType::TextEditing;
  editing.text = "\xe3\x81\x8b";
  // For editing events the caret travels in the clicks field and comes out as edit_cursor.
  editing.clicks = 1;
  ASSERT_TRUE(ui_event_from_input(editing, u));
  EXPECT_EQ(u.type, UiEvent::Type::TextEditing);
  EXPECT_EQ(u.text, "\xe3\x81\x8b");
  EXPECT_EQ(u.edit_cursor, 1);
}

}  // namespace
}  // namespace vg
