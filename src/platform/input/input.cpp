/*
 * Turns device events and presses made from code into named actions with a strength. Each action
 * keeps a list of the sources now holding it, and set_source is where a source is added, changed
 * or dropped and a press or release is detected. Queries read the resulting state, while changes
 * are also reported as action events, either to the caller's list or to pending_. The just-pressed
 * and just-released flags last until begin_frame clears them, so it has to run before a new
 * frame's events are handled.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>

namespace vg {

Input::Input(InputMap map) : map_(std::move(map)) {}

// Creates the entry on first use, while the const overload returns null for an unknown action, so
// that queries add nothing.
Input::State* Input::state(const std::string& action) {
  for (auto& s : states_)
    if (s.name == action) return &s;
  states_.push_back({action, {}, false, false, false});
  return &states_.back();
}

const Input::State* Input::state(const std::string& action) const {
  for (const auto& s : states_)
    if (s.name == action) return &s;
  return nullptr;
}

// The strongest source wins and strengths do not add up: a key at 1.0 and a stick at 0.4 give 1.0.
float Input::strength_of(const State& s) {
  float best = 0;
  for (const Source& src : s.sources) best = std::max(best, src.strength);
  return best;
}

void Input::set_source(const std::string& action, SourceKind kind, int device, int32_t code, float strength,
                       std::vector<InputEvent>& out) {
  // This has to come before the clamp, which would let NaN through. A non-finite strength counts
  // as a release.
  if (!std::isfinite(strength)) strength = 0;
  strength = std::clamp(strength, 0.0f, 1.0f);
  State* s = state(action);
  auto it = std::find_if(s->sources.begin(), s->sources.end(),
                         [&](const Source& x) { return x.kind == kind && x.device == device && x.code == code; });
  if (strength > 0) {
    if (it == s->sources.end()) s->sources.push_back({kind, device, code, strength});
    else it->strength = strength;
  } else if (it != s->sources.end()) {
    s->sources.erase(it);
  }
  const float now = strength_of(*s);
  const bool pressed = now > 0;
  // Events mark only the change between held and not held. If a key and a pad button hold the same
  // action, letting go of the key reports nothing, because the button's source remains. A strength
  // moving from 0.4 to 0.8 is stored but sends no event either.
  if (pressed != s->pressed) {
    s->pressed = pressed;
    if (pressed) s->just_pressed = true;
    else s->just_released = true;
    out.push_back(InputEvent::action(action, pressed, now));
  }
}

void Input::handle(const InputEvent& e, std::vector<InputEvent>& out) {
  switch (e.type) {
    case InputEventType::KeyDown:
    case InputEventType::PadButtonDown:
    case InputEventType::PointerDown:
    case InputEventType::TouchDown:
    case InputEventType::TouchMove:
      ++player_input_serial_;
      break;
    case InputEventType::PadAxisMotion:
      // Small axis values, such as stick drift, do not count as player activity, yet they still
      // reach the action mapping below.
      if (std::fabs(e.value) > 0.3f) ++player_input_serial_;
      break;
    default:
      break;
  }
  switch (e.type) {
    case InputEventType::KeyDown:
    case InputEventType::KeyUp: {
      // The first key-down already registered the source, so auto-repeat has nothing to add here.
      if (e.repeat) return;
      const bool down = e.type == InputEventType::KeyDown;
      for (const auto& a : map_.actions_for_key(e.key)) set_source(a, SourceKind::Key, 0, e.key, down ? 1.0f : 0.0f, out);
      return;
    }
    case InputEventType::PadButtonDown:
    case InputEventType::PadButtonUp: {
      // The range check must precede the cast to the enum.
      if (e.button < 0 || e.button >= static_cast<int>(PadButton::Count)) return;
      const bool down = e.type == InputEventType::PadButtonDown;
      for (const auto& a : map_.actions_for_pad_button(static_cast<PadButton>(e.button)))
        set_source(a, SourceKind::PadButton, e.device, e.button, down ? 1.0f : 0.0f, out);
      return;
    }
    case InputEventType::PadAxisMotion: {
      if (e.axis < 0 || e.axis >= static_cast<int>(PadAxis::Count)) return;
      for (const auto& [a, strength] : map_.actions_for_axis(static_cast<PadAxis>(e.axis), e.value))
        set_source(a, SourceKind::PadAxis, e.device, e.axis, strength, out);
      return;
    }
    default:
      return;
  }
}

void Input::action_press(const std::string& action, float strength, std::vector<InputEvent>& out) {
  // Every press from code shares one source per action, so presses are not counted: two presses
  // end with a single release. A key holding the same action is unaffected.
  set_source(action, SourceKind::Code, 0, 0, strength, out);
}

void Input::action_release(const std::string& action, std::vector<InputEvent>& out) {
  set_source(action, SourceKind::Code, 0, 0, 0.0f, out);
}

// Without a list from the caller, the events wait in pending_ until take_pending collects them.
void Input::action_press(const std::string& action, float strength) { action_press(action, strength, pending_); }
void Input::action_release(const std::string& action) { action_release(action, pending_); }

std::vector<InputEvent> Input::take_pending() {
  std::vector<InputEvent> out;
  // The swap also empties pending_, so each event is handed out once.
  out.swap(pending_);
  return out;
}

bool Input::is_action_pressed(const std::string& action) const {
  const State* s = state(action);
  return s && s->pressed;
}

float Input::action_strength(const std::string& action) const {
  const State* s = state(action);
  return s ? strength_of(*s) : 0.0f;
}

bool Input::is_action_just_pressed(const std::string& action) const {
  const State* s = state(action);
  return s && s->just_pressed;
}

bool Input::is_action_just_released(const std::string& action) const {
  const State* s = state(action);
  return s && s->just_released;
}

Vec2 Input::get_vector(const std::string& left, const std::string& right, const std::string& up, const std::string& down) const {
  Vec2 v{action_strength(right) - action_strength(left), action_strength(down) - action_strength(up)};
  const float len = v.length();
  // Only vectors longer than 1 are scaled. Right and down at full strength give (1, 1), which
  // becomes about (0.71, 0.71), while a half-tilted stick keeps its smaller length.
  if (len > 1.0f) v = v / len;
  return v;
}

void Input::begin_frame() {
  for (auto& s : states_) s.just_pressed = s.just_released = false;
}

void Input::release_all(std::vector<InputEvent>& out) {
  for (auto& s : states_) {
    // With its source gone, a key still held down does not press the action again through
    // auto-repeat; it takes a fresh key-down.
    s.sources.clear();
    if (s.pressed) {
      s.pressed = false;
      s.just_released = true;
      out.push_back(InputEvent::action(s.name, false));
    }
  }
}

void Input::release_device(int device, std::vector<InputEvent>& out) {
  for (auto& s : states_) {
    std::erase_if(s.sources, [&](const Source& x) {
      // The kind is tested as well as the device, because key and code sources are stored under
      // device 0 and would otherwise be dropped along with pad 0.
      return (x.kind == SourceKind::PadButton || x.kind == SourceKind::PadAxis) && x.device == device;
    });
    const bool pressed = strength_of(s) > 0;
    // An action still held by another source stays pressed and reports nothing.
    if (s.pressed && !pressed) {
      s.pressed = false;
      s.just_released = true;
      out.push_back(InputEvent::action(s.name, false));
    }
  }
}

}  // namespace vg
