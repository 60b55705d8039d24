#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/input_event.h"

namespace vg {

struct InputBinding {
  enum class Kind { Key, PadButton, PadAxis };
  Kind kind = Kind::Key;
  int32_t code = 0;    // key code, PadButton or PadAxis value
  int direction = 1;   // PadAxis: +1 or -1
  bool operator==(const InputBinding&) const = default;
};

struct InputActionDef {
  std::string name;
  float dead_zone = 0.5f;
  std::vector<InputBinding> bindings;
};

// Named actions and the keys, buttons and stick directions that drive them.
class InputMap {
 public:
  static constexpr float kStickDeadZone = 0.2f;

  // Navigation and game actions with keyboard and gamepad bindings:
  // move_left/right/up/down, confirm, cancel, menu, focus_next, focus_prev,
  // p1_left/right/up/down, toggle_build_menu, toggle_performance.
  static InputMap defaults();

  // Adds an action (or changes the dead zone of an existing one).
  void add_action(const std::string& name, float dead_zone = 0.5f);
  bool has_action(const std::string& name) const { return find(name) != nullptr; }
  void bind_key(const std::string& action, int32_t key);
  void bind_pad_button(const std::string& action, PadButton button);
  void bind_pad_axis(const std::string& action, PadAxis axis, int direction);
  void clear_bindings(const std::string& action);
  const InputActionDef* find(const std::string& name) const;
  const std::vector<InputActionDef>& actions() const { return actions_; }

  std::vector<std::string> actions_for_key(int32_t key) const;
  std::vector<std::string> actions_for_pad_button(PadButton button) const;
  // Every action bound to this axis with its strength for `value` (0 when the
  // stick is inside the dead zone or points the other way).
  std::vector<std::pair<std::string, float>> actions_for_axis(PadAxis axis, float value) const;

  // 0 inside the dead zone, rising linearly to 1 at full deflection in `direction`.
  static float axis_strength(float value, int direction, float dead_zone);

 private:
  InputActionDef* find_mut(const std::string& name);
  void bind(const std::string& action, InputBinding b);
  std::vector<InputActionDef> actions_;
};

}  // namespace vg
