/*
 * Builds input events by starting from a default InputEvent and filling in the fields its kind
 * needs, so the others keep the defaults of the struct. Down/up and pressed/released pairs share
 * one function, where a flag picks the type.
 */
#include "platform/input/input_event.h"

namespace vg {

InputEvent InputEvent::key_event(int32_t code, bool down, uint16_t modifiers, bool repeat) {
  InputEvent e;
  e.type = down ? InputEventType::KeyDown : InputEventType::KeyUp;
  e.key = code;
  e.modifiers = modifiers;
  e.repeat = repeat;
  return e;
}

InputEvent InputEvent::text_event(std::string utf8) {
  InputEvent e;
  e.type = InputEventType::TextInput;
  e.text = std::move(utf8);
  return e;
}

InputEvent InputEvent::pointer_button(int button, bool down, Vec2 position, int clicks) {
  InputEvent e;
  e.type = down ? InputEventType::PointerDown : InputEventType::PointerUp;
  e.button = button;
  e.clicks = clicks;
  // Both positions get the same value because no window-to-canvas transform is at hand here;
  // SdlInput::fill_position is where the two can differ.
  e.position = e.pixel_position = position;
  return e;
}

InputEvent InputEvent::pointer_motion(Vec2 position, Vec2 relative) {
  InputEvent e;
  e.type = InputEventType::PointerMotion;
  e.position = e.pixel_position = position;
  e.relative = relative;
  return e;
}

InputEvent InputEvent::pointer_wheel(Vec2 position, Vec2 wheel) {
  InputEvent e;
  e.type = InputEventType::PointerWheel;
  e.position = e.pixel_position = position;
  e.wheel = wheel;
  return e;
}

InputEvent InputEvent::touch(InputEventType type, int64_t finger, Vec2 position, Vec2 normalized) {
  InputEvent e;
  e.type = type;
  e.finger_id = finger;
  e.position = e.pixel_position = position;
  e.normalized = normalized;
  // No measured pressure is passed in, so a lifted finger counts as 0 and the other touch types as
  // full pressure.
  e.pressure = type == InputEventType::TouchUp ? 0.0f : 1.0f;
  return e;
}

InputEvent InputEvent::action(const std::string& name, bool pressed, float strength) {
  InputEvent e;
  e.type = pressed ? InputEventType::ActionPressed : InputEventType::ActionReleased;
  e.text = name;
  // A release carries 0 whatever strength the caller passed.
  e.value = pressed ? strength : 0.0f;
  return e;
}

}  // namespace vg
