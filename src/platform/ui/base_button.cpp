/*
 * Tracks one press at a time: a down event starts the hold, moves update whether the point is
 * still inside, and the matching up event ends it and may run the action. Draw state and style
 * names are worked out from the flags on each call and not stored. Signals run listener code that
 * may free the button, so members are read after an emit only once a ControlRef has confirmed it
 * still exists.
 */
#include "platform/ui/base_button.h"

namespace vg {

BaseButton::BaseButton() { set_focus_mode(FocusMode::All); }

void BaseButton::set_disabled(bool d) {
  if (disabled_ != d) queue_layout();
  disabled_ = d;
  // Dropping the hold means the later release finds nothing held and does not activate.
  if (d) held_ = false;
}

void BaseButton::set_pressed(bool p) {
  if (pressed_state_ == p) return;
  pressed_state_ = p;
  toggled.emit(p);
}

ButtonDrawState BaseButton::draw_state() const {
  if (disabled_) return ButtonDrawState::Disabled;
  // Dragging off the button ends the pressed look unless the toggle is on.
  if ((held_ && held_inside_) || (toggle_mode_ && pressed_state_)) return ButtonDrawState::Pressed;
  if (is_hovered()) return ButtonDrawState::Hover;
  return ButtonDrawState::Normal;
}

const char* BaseButton::state_style_name() const {
  switch (draw_state()) {
    case ButtonDrawState::Disabled: return "disabled";
    case ButtonDrawState::Pressed: return "pressed";
    case ButtonDrawState::Hover: return "hover";
    default: return "normal";
  }
}

const char* BaseButton::frame_style_name() const {
  if (disabled_) return "disabled";
  if (held_ && held_inside_) return "pressed";
  return is_hovered() ? "hover" : "normal";
}

const char* BaseButton::state_color_name() const {
  switch (draw_state()) {
    case ButtonDrawState::Disabled: return "font_disabled_color";
    case ButtonDrawState::Pressed: return "font_pressed_color";
    case ButtonDrawState::Hover: return "font_hover_color";
    default: return has_focus() ? "font_focus_color" : "font_color";
  }
}

void BaseButton::activate() {
  ControlRef self(this);
  // Flipped before `pressed` goes out, so its listeners read the new toggle state.
  if (toggle_mode_) set_pressed(!pressed_state_);
  if (self.get()) pressed.emit();  // a toggled listener may have freed the button
}

bool BaseButton::gui_input(const UiEvent& e) {
  using T = UiEvent::Type;
  switch (e.type) {
    case T::PointerDown:
    case T::TouchDown: {
      if (e.type == T::PointerDown && e.button != PointerButton::Left) return false;
      // A second finger during a press is consumed, and the first one keeps the hold.
      if (disabled_ || held_) return true;
      held_ = true;
      held_inside_ = true;
      // -1 marks the mouse pointer, matching the value compared on release.
      held_finger_ = e.type == T::TouchDown ? e.finger : -1;
      button_down.emit();
      return true;
    }
    case T::PointerMove:
    case T::TouchMove:
      if (held_) held_inside_ = has_point(e.position);
      return held_;
    case T::PointerUp:
    case T::TouchUp: {
      if (e.type == T::PointerUp && e.button != PointerButton::Left) return false;
      const std::int64_t finger = e.type == T::TouchUp ? e.finger : -1;
      // If finger 3 holds the button, lifting finger 5 leaves the press running.
      if (!held_ || finger != held_finger_) return true;
      held_ = false;
      ControlRef self(this);
      button_up.emit();
      // Checked after button_up because its listener may have disabled or freed the button. A
      // release outside ends the press without an action.
      if (self.get() && !disabled_ && has_point(e.position)) activate();
      return true;
    }
    case T::Cancel:
      held_ = false;
      return true;
    case T::KeyDown:
      if (e.key == UiKey::Enter || e.key == UiKey::Space || e.key == UiKey::PadAccept) {
        if (disabled_) return true;
        // Key repeats are consumed without acting, so holding Enter activates once.
        if (!e.repeat) activate();
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace vg
