#pragma once
// The floating movement stick of touch screens. A finger put down in the
// movement zone becomes the stick's centre; dragging away presses the four
// movement actions of player 1 with analogue strengths, exactly as a game pad
// would. It sees every touch before the interface's widgets (the UI root's
// pre-handler), draws on its own layer under the interface, and keeps working
// while the world is paused.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/canvas_layer.h"
#include "platform/ui/ui_event.h"

namespace vg {

class Input;
class Node2D;

class VornTouchMovementController : public CanvasLayer {
 public:
  static constexpr std::array<const char*, 4> ACTIONS = {"p1_left", "p1_right", "p1_up", "p1_down"};
  static constexpr float STICK_RADIUS = 78.0f;
  static constexpr float TOUCH_RADIUS = 94.0f;
  // Fraction of STICK_RADIUS inside which the stick gives no movement. This
  // is the only dead zone a stick strength passes: Input takes code presses as given.
  static constexpr float DEADZONE = 0.12f;
  // A blocked rectangle is grown by this much before a stick may start next to it.
  static constexpr float BLOCKED_MARGIN = STICK_RADIUS + 14.0f;

  // `touch_available` answers whether this device has touch at all;
  // `screen_size` gives the window's logical size.
  VornTouchMovementController(Input* input, std::function<bool()> touch_available,
                              std::function<Vec2()> screen_size, int layer);
  ~VornTouchMovementController() override;

  void set_gameplay_active(bool active);
  bool gameplay_active() const { return active_; }
  void set_blocked_rects(const std::vector<Rect2>& rects) { blocked_ = rects; }
  const std::vector<Rect2>& blocked_rects() const { return blocked_; }

  // Where a stick may start on a screen of this logical size.
  static Rect2 movement_zone(Vec2 screen);
  // Inside the zone (left and top edges in, right and bottom out) and clear of every grown blocked rectangle.
  bool can_start_at(Vec2 point) const;
  // The stick vector for a finger at `point` over a stick centred at `centre`.
  static Vec2 vector_for(Vec2 centre, Vec2 point);

  // The UI root's pre-handler: true when the stick used the event.
  bool handle_event(const UiEvent& event);

  std::int64_t owner_finger() const { return finger_; }
  Vec2 stick_vector() const { return vector_; }
  Vec2 stick_centre() const { return centre_; }
  Node2D* surface() const { return surface_; }

  void exit_tree() override;

 private:
  void apply_vector();
  void release_stick();

  Input* input_;
  std::function<bool()> touch_available_;
  std::function<Vec2()> screen_size_;
  bool active_ = false;
  std::int64_t finger_ = -1;
  Vec2 vector_;
  Vec2 centre_;
  std::vector<Rect2> blocked_;
  Node2D* surface_ = nullptr;
};

}  // namespace vg
