#pragma once
// A headless interface: a scene tree with a UiRoot, fixed-width text and
// helpers that act like a player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/render/text_metrics.h"
#include "platform/scene/scene_tree.h"
#include "platform/ui/ui_root.h"

namespace vg {

class FakeClipboard : public Clipboard {
 public:
  std::string get_text() override { return text; }
  void set_text(const std::string& t) override { text = t; }
  std::string text;
};

class FakeTextInput : public TextInputHost {
 public:
  // Counts the calls as well as keeping the state, so a test can also catch a repeated stop.
  void start_text_input(Rect2) override { ++starts, active = true; }
  void set_text_input_rect(Rect2) override {}
  void stop_text_input() override { ++stops, active = false; }
  int starts = 0;
  int stops = 0;
  bool active = false;
};

class UiFixture : public ::testing::Test {
 protected:
  UiFixture() {
    root = tree.root()->emplace_child<UiRoot>();
    root->set_text_metrics(&metrics);  // 10 px per character at size 20, 25 px lines
    root->set_clipboard(&clipboard);
    root->set_text_input_host(&text_input);
    root->set_viewport_size(Vec2(1280, 720));
  }

  void frame(double dt = 1.0 / 60) { root->update(dt); }
  // Returns the root's answer to the event; key() passes it on, so a test can check that a key was
  // taken.
  bool send(const UiEvent& e) { return root->handle_event(e); }
  bool key(UiKey k, bool shift = false, bool ctrl = false) { return send(UiEvent::key_down(k, shift, ctrl)); }
  void click(Vec2 p) {
    // Moves first, so the pointer is already over the target when the button goes down.
    send(UiEvent::pointer_move(p));
    send(UiEvent::pointer_down(p));
    send(UiEvent::pointer_up(p));
  }
  void click(Control* c) { click(c->global_rect().center()); }
  void tap(Vec2 p, std::int64_t finger = 7) {
    send(UiEvent::touch(UiEvent::Type::TouchDown, finger, p));
    send(UiEvent::touch(UiEvent::Type::TouchUp, finger, p));
  }
  void type(const std::string& utf8) { send(UiEvent::text_input(utf8)); }
  std::string focus_name() const {
    Control* f = root->focus_owner();
    // Gives a printable name when nothing has focus, so comparisons work without a null check.
    return f ? f->name() : std::string("<none>");
  }

  SceneTree tree;
  // Factors of the font size: 0.5 * 20 = 10 px wide, 1.25 * 20 = 25 px high.
  FixedTextMetrics metrics{0.5f, 1.25f};
  FakeClipboard clipboard;
  FakeTextInput text_input;
  UiRoot* root = nullptr;
};

}  // namespace vg
