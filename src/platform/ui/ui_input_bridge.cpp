/*
 * Translates one platform input event into one toolkit event, keeping nothing between calls. The
 * modifiers and position are filled in for every event, then the switch adds the fields its type
 * needs. Controller buttons come out as key events, so they travel the keyboard path through
 * UiRoot and its focus navigation. A false result means there is nothing to deliver, but the
 * output has been overwritten all the same.
 */
#include "platform/ui/ui_input_bridge.h"

namespace vg {

namespace {
UiKey key_from_code(std::int32_t code) {
  switch (code) {
    case key::kTab: return UiKey::Tab;
    case key::kReturn:
    case key::kKeypadEnter: return UiKey::Enter;
    case key::kEscape: return UiKey::Escape;
    case key::kSpace: return UiKey::Space;
    case key::kBackspace: return UiKey::Backspace;
    case key::kDelete: return UiKey::Delete;
    case key::kLeft: return UiKey::Left;
    case key::kRight: return UiKey::Right;
    case key::kUp: return UiKey::Up;
    case key::kDown: return UiKey::Down;
    case key::kHome: return UiKey::Home;
    case key::kEnd: return UiKey::End;
    case key::kPageUp: return UiKey::PageUp;
    case key::kPageDown: return UiKey::PageDown;
    // Only the letters with an enumerator of their own are listed, by their lower-case codes;
    // Shift is reported in the event's flag, not in the key.
    case 'a': return UiKey::A;
    case 'c': return UiKey::C;
    case 'v': return UiKey::V;
    case 'x': return UiKey::X;
    case 'y': return UiKey::Y;
    case 'z': return UiKey::Z;
    default: break;
  }
  // Printable ASCII without the space, which has its own case above: 'b' (98) gives Character,
  // while 200 gives Other.
  if (code > 32 && code < 127) return UiKey::Character;
  return UiKey::Other;
}

UiKey key_from_pad(int button) {
  // A number that matches no listed button ends in the default case, and its None makes
  // ui_event_from_input() return false.
  switch (static_cast<PadButton>(button)) {
    case PadButton::DpadUp: return UiKey::PadUp;
    case PadButton::DpadDown: return UiKey::PadDown;
    case PadButton::DpadLeft: return UiKey::PadLeft;
    case PadButton::DpadRight: return UiKey::PadRight;
    case PadButton::A: return UiKey::PadAccept;
    case PadButton::B: return UiKey::PadBack;
    case PadButton::LeftShoulder: return UiKey::PadPrevious;
    case PadButton::RightShoulder: return UiKey::PadNext;
    default: return UiKey::None;
  }
}

PointerButton button_from(int b) {
  switch (b) {
    case pointer::kLeft: return PointerButton::Left;
    case pointer::kRight: return PointerButton::Right;
    case pointer::kMiddle: return PointerButton::Middle;
    // The event is still delivered with None as its button, so a control that cares must check
    // which button it got.
    default: return PointerButton::None;
  }
}
}  // namespace

bool ui_event_from_input(const InputEvent& in, UiEvent& out) {
  using T = UiEvent::Type;
  // Clears whatever a reused output object held, so that text or a key from an earlier event
  // cannot leak into this one.
  out = UiEvent();
  out.shift = (in.modifiers & mod::kShift) != 0;
  out.ctrl = (in.modifiers & (mod::kCtrl | mod::kMeta)) != 0;
  out.alt = (in.modifiers & mod::kAlt) != 0;
  out.position = in.position;
  switch (in.type) {
    case InputEventType::KeyDown:
    case InputEventType::KeyUp:
      out.type = in.type == InputEventType::KeyDown ? T::KeyDown : T::KeyUp;
      out.key = key_from_code(in.key);
      out.repeat = in.repeat;
      return true;
    case InputEventType::TextInput:
      out.type = T::Text;
      out.text = in.text;
      return true;
    case InputEventType::TextEditing:
      out.type = T::TextEditing;
      out.text = in.text;
      // For composition events the platform event carries the caret position in its `clicks`
      // field.
      out.edit_cursor = in.clicks;
      return true;
    case InputEventType::PointerDown:
    case InputEventType::PointerUp:
      out.type = in.type == InputEventType::PointerDown ? T::PointerDown : T::PointerUp;
      out.button = button_from(in.button);
      // A count of zero or less becomes 1, so a press counts as at least a single click.
      out.clicks = in.clicks > 0 ? in.clicks : 1;
      return true;
    case InputEventType::PointerMotion:
      out.type = T::PointerMove;
      return true;
    case InputEventType::PointerWheel:
      out.type = T::Wheel;
      out.wheel = in.wheel;
      return true;
    case InputEventType::TouchDown:
    case InputEventType::TouchMove:
    case InputEventType::TouchUp:
      out.type = in.type == InputEventType::TouchDown ? T::TouchDown
                 : in.type == InputEventType::TouchMove ? T::TouchMove
                                                         : T::TouchUp;
      // UiRoot files presses under this id, so the down, move and up of one touch have to carry
      // the same value.
      out.finger = in.finger_id;
      return true;
    case InputEventType::PadButtonDown:
    case InputEventType::PadButtonUp:
      out.key = key_from_pad(in.button);
      // Buttons without a toolkit meaning stop here, before they could arrive as a key event with
      // no key.
      if (out.key == UiKey::None) return false;
      out.type = in.type == InputEventType::PadButtonDown ? T::KeyDown : T::KeyUp;
      return true;
    default:
      return false;
  }
}

}  // namespace vg
