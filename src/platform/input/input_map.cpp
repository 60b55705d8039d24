/*
 * Keeps a list of named actions with their bindings and answers which actions a key, button or
 * axis drives. The binding calls meet in bind, which creates a missing action and drops
 * duplicates. Lookups scan the list in the order actions were added, so one input can drive
 * several actions at once. Axis lookups also turn the raw stick value into a strength, using the
 * dead zone stored with each action.
 */
#include "platform/input/input_map.h"

#include <algorithm>
#include <cmath>

namespace vg {

InputMap InputMap::defaults() {
  InputMap m;
  const auto move = [&m](const char* name, std::initializer_list<int32_t> keys, PadButton dpad, PadAxis axis, int dir) {
    // The action is added before its bindings, as bind would otherwise create it with the default
    // dead zone of 0.5 instead of the stick's 0.2.
    m.add_action(name, kStickDeadZone);
    for (int32_t k : keys) m.bind_key(name, k);
    m.bind_pad_button(name, dpad);
    m.bind_pad_axis(name, axis, dir);
  };
  // Both prefixes get the same inputs, so the left arrow drives move_left and p1_left together.
  for (const char* prefix : {"move_", "p1_"}) {
    const std::string p = prefix;
    move((p + "left").c_str(), {key::kLeft, key::letter('a')}, PadButton::DpadLeft, PadAxis::LeftX, -1);
    move((p + "right").c_str(), {key::kRight, key::letter('d')}, PadButton::DpadRight, PadAxis::LeftX, +1);
    move((p + "up").c_str(), {key::kUp, key::letter('w')}, PadButton::DpadUp, PadAxis::LeftY, -1);
    move((p + "down").c_str(), {key::kDown, key::letter('s')}, PadButton::DpadDown, PadAxis::LeftY, +1);
  }
  m.add_action("confirm");
  m.bind_key("confirm", key::kReturn);
  m.bind_key("confirm", key::kKeypadEnter);
  m.bind_key("confirm", key::kSpace);
  m.bind_pad_button("confirm", PadButton::A);
  m.add_action("cancel");
  m.bind_key("cancel", key::kEscape);
  m.bind_pad_button("cancel", PadButton::B);
  m.add_action("menu");
  m.bind_key("menu", key::kEscape);
  m.bind_pad_button("menu", PadButton::Start);
  m.add_action("focus_next");
  m.bind_key("focus_next", key::kTab);
  m.bind_pad_button("focus_next", PadButton::RightShoulder);
  m.add_action("focus_prev");
  m.bind_pad_button("focus_prev", PadButton::LeftShoulder);
  // Escape drives cancel, menu and this action, so actions_for_key returns all three for it, in
  // that order.
  m.add_action("toggle_build_menu");
  m.bind_key("toggle_build_menu", key::kEscape);
  m.bind_pad_button("toggle_build_menu", PadButton::Start);
  m.bind_pad_button("toggle_build_menu", PadButton::B);
  m.add_action("open_options");
  m.bind_key("open_options", key::letter('o'));
  m.bind_pad_button("open_options", PadButton::Back);
  m.add_action("toggle_performance");
  m.bind_key("toggle_performance", key::kF3);
  return m;
}

// The pointer leads into actions_, so adding another action can leave it dangling.
const InputActionDef* InputMap::find(const std::string& name) const {
  for (const auto& a : actions_)
    if (a.name == name) return &a;
  return nullptr;
}

InputActionDef* InputMap::find_mut(const std::string& name) {
  for (auto& a : actions_)
    if (a.name == name) return &a;
  return nullptr;
}

void InputMap::add_action(const std::string& name, float dead_zone) {
  // A NaN would pass through clamp unchanged, so it is replaced first. The cap of 0.99 keeps the
  // divisor 1 - dead_zone in axis_strength above zero.
  if (!std::isfinite(dead_zone)) dead_zone = 0.5f;
  dead_zone = std::clamp(dead_zone, 0.0f, 0.99f);
  // An existing action keeps its bindings and place in the list; a second entry of the same name
  // would never be reached by find.
  if (InputActionDef* a = find_mut(name)) {
    a->dead_zone = dead_zone;
    return;
  }
  actions_.push_back({name, dead_zone, {}});
}

void InputMap::bind(const std::string& action, InputBinding b) {
  if (!find(action)) add_action(action);
  // Looked up after add_action, because growing the list may move its elements.
  InputActionDef* a = find_mut(action);
  // Equality covers kind, code and direction, so the same axis bound the other way counts as a new
  // binding.
  if (std::find(a->bindings.begin(), a->bindings.end(), b) == a->bindings.end()) a->bindings.push_back(b);
}

void InputMap::bind_key(const std::string& action, int32_t k) { bind(action, {InputBinding::Kind::Key, k, 1}); }

void InputMap::bind_pad_button(const std::string& action, PadButton b) {
  bind(action, {InputBinding::Kind::PadButton, static_cast<int32_t>(b), 1});
}

void InputMap::bind_pad_axis(const std::string& action, PadAxis axis, int direction) {
  bind(action, {InputBinding::Kind::PadAxis, static_cast<int32_t>(axis), direction < 0 ? -1 : 1});
}

// The action itself stays, with its dead zone, and can be bound again.
void InputMap::clear_bindings(const std::string& action) {
  if (InputActionDef* a = find_mut(action)) a->bindings.clear();
}

std::vector<std::string> InputMap::actions_for_key(int32_t k) const {
  std::vector<std::string> out;
  for (const auto& a : actions_)
    for (const auto& b : a.bindings)
      if (b.kind == InputBinding::Kind::Key && b.code == k) {
        out.push_back(a.name);
        // One match is enough; going on could list the action twice.
        break;
      }
  return out;
}

std::vector<std::string> InputMap::actions_for_pad_button(PadButton button) const {
  std::vector<std::string> out;
  for (const auto& a : actions_)
    for (const auto& b : a.bindings)
      if (b.kind == InputBinding::Kind::PadButton && b.code == static_cast<int32_t>(button)) {
        out.push_back(a.name);
        break;
      }
  return out;
}

std::vector<std::pair<std::string, float>> InputMap::actions_for_axis(PadAxis axis, float value) const {
  std::vector<std::pair<std::string, float>> out;
  for (const auto& a : actions_)
    for (const auto& b : a.bindings)
      if (b.kind == InputBinding::Kind::PadAxis && b.code == static_cast<int32_t>(axis)) {
        // Strengths of 0 are listed too, so a caller can tell that the stick has left an action.
        out.emplace_back(a.name, axis_strength(value, b.direction, a.dead_zone));
        break;
      }
  return out;
}

float InputMap::axis_strength(float value, int direction, float dead_zone) {
  if (!std::isfinite(value)) return 0.0f;
  // The sign flip makes the bound direction positive. With value -0.6, direction -1 and dead zone
  // 0.2, v is 0.6 and the result is (0.6 - 0.2) / 0.8 = 0.5; with direction +1, v is -0.6 and the
  // result is 0.
  const float v = std::clamp(value * static_cast<float>(direction < 0 ? -1 : 1), -1.0f, 1.0f);
  if (v <= dead_zone) return 0.0f;
  if (dead_zone >= 1.0f) return 0.0f;
  return std::clamp((v - dead_zone) / (1.0f - dead_zone), 0.0f, 1.0f);
}

}  // namespace vg
