#pragma once
// Press logic shared by every button kind: pointer, touch and key presses,
// toggle state, disabled state, and the style state they add up to.
#include <cstdint>

#include "platform/ui/control.h"

namespace vg {

enum class ButtonDrawState { Normal, Hover, Pressed, Disabled };

class BaseButton : public Control {
 public:
  BaseButton();

  void set_disabled(bool d);
  bool is_disabled() const override { return disabled_; }
  void set_toggle_mode(bool t) { toggle_mode_ = t; }
  bool toggle_mode() const { return toggle_mode_; }
  // Toggle state. set_pressed emits `toggled` when it changes; the silent form never does.
  void set_pressed(bool p);
  void set_pressed_no_signal(bool p) { pressed_state_ = p; }
  bool is_pressed() const { return pressed_state_; }
  // A pointer, finger or key holds it down right now.
  bool is_held() const { return held_; }
  ButtonDrawState draw_state() const;
  // Name of the state's box style: "normal", "hover", "pressed", "disabled".
  const char* state_style_name() const;
  // The same without the toggle state: check boxes and switches show "on" in
  // their indicator, not by looking pressed.
  const char* frame_style_name() const;
  // The font colour item for the state: "font_color", "font_hover_color", ...
  const char* state_color_name() const;

  bool gui_input(const UiEvent& e) override;

  Signal<> pressed;
  Signal<bool> toggled;
  Signal<> button_down;
  Signal<> button_up;

 protected:
  // Runs the button's action: flips the toggle state, then emits `pressed`.
  virtual void activate();

 private:
  bool disabled_ = false;
  bool toggle_mode_ = false;
  bool pressed_state_ = false;
  bool held_ = false;
  bool held_inside_ = false;
  std::int64_t held_finger_ = -2;
};

}  // namespace vg
