#pragma once
// Input as the widget toolkit sees it. The app converts its platform input
// events into these (see ui_input_bridge.h) and hands them to UiRoot.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/ui_geometry.h"

namespace vg {

enum class UiKey {
  None,
  Tab,
  Enter,
  Escape,
  Space,
  Backspace,
  Delete,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  A,
  C,
  V,
  X,
  Y,
  Z,
  Character,  // any other key that types a character
  // Controller buttons arrive as keys of their own.
  PadUp,
  PadDown,
  PadLeft,
  PadRight,
  PadAccept,
  PadBack,
  PadNext,  // shoulder buttons step through focus like Tab
  PadPrevious,
  Other,
};

enum class PointerButton { None, Left, Right, Middle };

struct UiEvent {
  enum class Type {
    PointerMove,
    PointerDown,
    PointerUp,
    Wheel,
    TouchDown,
    TouchMove,
    TouchUp,
    KeyDown,
    KeyUp,
    Text,         // committed text (typing or IME result), UTF-8
    TextEditing,  // IME composition in progress
    Cancel,       // the press this control holds was taken over (scroll drag) or lost
    FocusLost,    // the application window lost focus
  };
  Type type = Type::PointerMove;
  Vec2 position;            // pointer, touch and wheel: screen position
  Vec2 wheel;               // wheel: +y scrolls content up (toward the top)
  PointerButton button = PointerButton::None;
  std::int64_t finger = -1;  // touch: finger id; -1 for the mouse
  bool from_touch = false;   // pointer events the platform synthesised from a touch
  UiKey key = UiKey::None;
  bool shift = false;
  bool ctrl = false;  // Ctrl, or Cmd on Apple keyboards
  bool alt = false;
  bool repeat = false;
  int clicks = 1;  // PointerDown: 2 for a double click
  std::string text;
  int edit_cursor = 0;  // TextEditing: caret inside the composition, in code points

  bool is_pointer() const {
    return type == Type::PointerMove || type == Type::PointerDown || type == Type::PointerUp || type == Type::Wheel ||
           type == Type::TouchDown || type == Type::TouchMove || type == Type::TouchUp;
  }
  bool is_press() const { return type == Type::PointerDown || type == Type::TouchDown; }
  bool is_release() const { return type == Type::PointerUp || type == Type::TouchUp; }
  bool is_motion() const { return type == Type::PointerMove || type == Type::TouchMove; }
  bool is_key(UiKey k) const { return type == Type::KeyDown && key == k; }

  static UiEvent pointer_move(Vec2 p) {
    UiEvent e;
    e.type = Type::PointerMove;
    e.position = p;
    return e;
  }
  static UiEvent pointer_down(Vec2 p, PointerButton b = PointerButton::Left) {
    UiEvent e;
    e.type = Type::PointerDown;
    e.position = p;
    e.button = b;
    return e;
  }
  static UiEvent pointer_up(Vec2 p, PointerButton b = PointerButton::Left) {
    UiEvent e;
    e.type = Type::PointerUp;
    e.position = p;
    e.button = b;
    return e;
  }
  static UiEvent wheel_at(Vec2 p, float dy) {
    UiEvent e;
    e.type = Type::Wheel;
    e.position = p;
    e.wheel = Vec2(0, dy);
    return e;
  }
  static UiEvent touch(Type t, std::int64_t finger, Vec2 p) {
    UiEvent e;
    e.type = t;
    e.finger = finger;
    e.position = p;
    return e;
  }
  static UiEvent key_down(UiKey k, bool shift = false, bool ctrl = false) {
    UiEvent e;
    e.type = Type::KeyDown;
    e.key = k;
    e.shift = shift;
    e.ctrl = ctrl;
    return e;
  }
  static UiEvent text_input(std::string s) {
    UiEvent e;
    e.type = Type::Text;
    e.text = std::move(s);
    return e;
  }
  static UiEvent text_editing(std::string s, int cursor) {
    UiEvent e;
    e.type = Type::TextEditing;
    e.text = std::move(s);
    e.edit_cursor = cursor;
    return e;
  }
};

// Services the app supplies to the toolkit (SDL on desktop, fakes in tests).
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual std::string get_text() = 0;
  virtual void set_text(const std::string& text) = 0;
};

class TextInputHost {
 public:
  virtual ~TextInputHost() = default;
  // Called when a text entry gains focus; `caret` is where the IME window goes.
  virtual void start_text_input(Rect2 caret) = 0;
  virtual void set_text_input_rect(Rect2 caret) = 0;
  virtual void stop_text_input() = 0;
};

// Text input switched by one callback, e.g. `[&app](bool on) { app.set_text_input(on); }`.
class SwitchTextInputHost : public TextInputHost {
 public:
  explicit SwitchTextInputHost(std::function<void(bool)> set_on) : set_on_(std::move(set_on)) {}
  void start_text_input(Rect2) override {
    if (set_on_) set_on_(true);
  }
  void set_text_input_rect(Rect2) override {}
  void stop_text_input() override {
    if (set_on_) set_on_(false);
  }

 private:
  std::function<void(bool)> set_on_;
};

}  // namespace vg
