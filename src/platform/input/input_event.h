#pragma once
#include <cstdint>
#include <string>

#include "platform/core/math.h"

namespace vg {

// Key codes (the values match SDL's keycodes; printable keys are their
// lower-case character).
namespace key {
inline constexpr int32_t kUnknown = 0;
inline constexpr int32_t kBackspace = 8;
inline constexpr int32_t kTab = 9;
inline constexpr int32_t kReturn = 13;
inline constexpr int32_t kEscape = 27;
inline constexpr int32_t kSpace = 32;
inline constexpr int32_t kDelete = 127;
inline constexpr int32_t kScancodeMask = 1 << 30;
inline constexpr int32_t kF1 = kScancodeMask | 58;
inline constexpr int32_t kF3 = kScancodeMask | 60;
inline constexpr int32_t kF11 = kScancodeMask | 68;
inline constexpr int32_t kHome = kScancodeMask | 74;
inline constexpr int32_t kPageUp = kScancodeMask | 75;
inline constexpr int32_t kEnd = kScancodeMask | 77;
inline constexpr int32_t kPageDown = kScancodeMask | 78;
inline constexpr int32_t kRight = kScancodeMask | 79;
inline constexpr int32_t kLeft = kScancodeMask | 80;
inline constexpr int32_t kDown = kScancodeMask | 81;
inline constexpr int32_t kUp = kScancodeMask | 82;
inline constexpr int32_t kKeypadEnter = kScancodeMask | 88;
constexpr int32_t letter(char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }
}  // namespace key

// Modifier bits of key and pointer events.
namespace mod {
inline constexpr uint16_t kShift = 1;
inline constexpr uint16_t kCtrl = 2;
inline constexpr uint16_t kAlt = 4;
inline constexpr uint16_t kMeta = 8;
}  // namespace mod

// Gamepad buttons and axes in the standard controller layout.
enum class PadButton {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder, DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
enum class PadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };

namespace pointer {
inline constexpr int kLeft = 1;
inline constexpr int kMiddle = 2;
inline constexpr int kRight = 3;
}  // namespace pointer

enum class InputEventType {
  None,
  KeyDown,
  KeyUp,
  TextInput,
  TextEditing,  // IME composition in progress: `text`, caret in `clicks` (code points)
  PointerDown,
  PointerUp,
  PointerMotion,
  PointerWheel,
  TouchDown,
  TouchMove,
  TouchUp,
  PadButtonDown,
  PadButtonUp,
  PadAxisMotion,
  ActionPressed,
  ActionReleased,
};

// One input event, already free of the windowing library's types. Positions
// are in canvas units (`position`) and window pixels (`pixel_position`);
// touch events also carry the position normalised to 0..1 of the window.
struct InputEvent {
  InputEventType type = InputEventType::None;

  int32_t key = key::kUnknown;  // KeyDown/KeyUp
  uint16_t modifiers = 0;
  bool repeat = false;
  std::string text;  // TextInput: UTF-8; Action*: the action's name

  int button = 0;  // PointerDown/Up: pointer::kLeft...; PadButton*: PadButton value
  int clicks = 0;
  Vec2 position;
  Vec2 pixel_position;
  Vec2 relative;  // PointerMotion / TouchMove, canvas units
  Vec2 wheel;     // PointerWheel: +y away from the user

  int64_t finger_id = 0;  // Touch*: stable for one finger while it is down
  int64_t touch_device = 0;
  Vec2 normalized;
  float pressure = 0;

  int device = 0;  // PadButton*/PadAxisMotion: joystick instance
  int axis = 0;    // PadAxisMotion: PadAxis value
  float value = 0; // PadAxisMotion: -1..1; Action*: strength 0..1

  bool is_action(const std::string& name) const {
    return (type == InputEventType::ActionPressed || type == InputEventType::ActionReleased) && text == name;
  }
  bool is_pointer() const {
    return type == InputEventType::PointerDown || type == InputEventType::PointerUp || type == InputEventType::PointerMotion ||
           type == InputEventType::PointerWheel;
  }
  bool is_touch() const {
    return type == InputEventType::TouchDown || type == InputEventType::TouchMove || type == InputEventType::TouchUp;
  }

  static InputEvent key_event(int32_t code, bool down, uint16_t modifiers = 0, bool repeat = false);
  static InputEvent text_event(std::string utf8);
  static InputEvent pointer_button(int button, bool down, Vec2 position, int clicks = 1);
  static InputEvent pointer_motion(Vec2 position, Vec2 relative = {});
  static InputEvent pointer_wheel(Vec2 position, Vec2 wheel);
  static InputEvent touch(InputEventType type, int64_t finger, Vec2 position, Vec2 normalized = {});
  static InputEvent action(const std::string& name, bool pressed, float strength = 1.0f);
};

}  // namespace vg
