#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/input_event.h"
#include "platform/input/input_map.h"

namespace vg {

// Action state fed by raw input events and by code (the touch stick presses
// actions with an analogue strength). An action's strength is the strongest
// of its sources; it is pressed while that is above 0.
//
// Dead zones are applied once, where a strength is made: a pad stick through
// its action's dead zone (InputMap), the touch stick through its own. A
// strength pressed from code is taken as given, and get_vector only limits
// the length, so no strength is cut twice.
class Input {
 public:
  explicit Input(InputMap map = InputMap::defaults());

  const InputMap& map() const { return map_; }
  InputMap& map() { return map_; }

  // Updates action state from a raw event and appends the ActionPressed /
  // ActionReleased events it causes to `out`. Key repeats change nothing.
  void handle(const InputEvent& event, std::vector<InputEvent>& out);
  // Rises with every key, button, stick push, click or touch a person makes
  // (a stand-in player stands aside while it moves).
  std::uint64_t player_input_serial() const { return player_input_serial_; }

  // Presses or releases an action from code; the event is appended to `out`
  // when the pressed state changes.
  void action_press(const std::string& action, float strength, std::vector<InputEvent>& out);
  void action_release(const std::string& action, std::vector<InputEvent>& out);
  // Same, with the events queued for take_pending() (callers without an event list).
  void action_press(const std::string& action, float strength = 1.0f);
  void action_release(const std::string& action);
  std::vector<InputEvent> take_pending();

  bool is_action_pressed(const std::string& action) const;
  float action_strength(const std::string& action) const;
  bool is_action_just_pressed(const std::string& action) const;
  bool is_action_just_released(const std::string& action) const;
  // (right - left, down - up), at most length 1.
  Vec2 get_vector(const std::string& left, const std::string& right, const std::string& up, const std::string& down) const;

  // Clears the just-pressed / just-released marks; call once per frame before events.
  void begin_frame();
  // Releases every source of every action (window focus lost, pad removed).
  void release_all(std::vector<InputEvent>& out);
  void release_device(int device, std::vector<InputEvent>& out);

 private:
  enum class SourceKind { Key, PadButton, PadAxis, Code };
  struct Source {
    SourceKind kind;
    int device;
    int32_t code;
    float strength;
  };
  struct State {
    std::string name;
    std::vector<Source> sources;
    bool pressed = false;
    bool just_pressed = false;
    bool just_released = false;
  };
  State* state(const std::string& action);
  const State* state(const std::string& action) const;
  void set_source(const std::string& action, SourceKind kind, int device, int32_t code, float strength, std::vector<InputEvent>& out);
  static float strength_of(const State& s);

  InputMap map_;
  std::vector<State> states_;
  std::vector<InputEvent> pending_;
  std::uint64_t player_input_serial_ = 0;
};

}  // namespace vg
