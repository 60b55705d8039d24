/*
 * Turns the drag of one finger into analog strengths for four movement actions. handle_event gives
 * the stick to the first finger that lands in the allowed zone, and vector_for converts its offset
 * from that point. apply_vector passes the result to the input, while a child surface reads the
 * same state to draw the stick. finger_ is the ownership flag, negative when free, and each way of
 * losing the stick goes through release_stick so that no action stays pressed.
 */
#include "run/vorn_touch_movement_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input.h"
#include "platform/render/canvas.h"
#include "platform/scene/node_2d.h"

namespace vg {
namespace {

// Covers the screen, takes no input and draws the stick while a finger owns it.
class TouchMovementSurface final : public Node2D {
 public:
  explicit TouchMovementSurface(const VornTouchMovementController& owner)
      : Node2D("TouchMovementSurface"), owner_(owner) {}
  void draw(Canvas& canvas) override {
    if (!owner_.gameplay_active() || owner_.owner_finger() < 0) return;
    const Vec2 c = owner_.stick_centre();
    const float outer = VornTouchMovementController::STICK_RADIUS + 12.0f;
    canvas.fill_circle(c, outer, Color(0.9f, 0.97f, 0.93f, 0.16f));
    canvas.ring(c, outer - 4.0f, outer, Color(0.93f, 1.0f, 0.96f, 0.55f));
    canvas.fill_circle(c, 37.0f, Color(0.03f, 0.12f, 0.15f, 0.45f));
    // The thumb is placed by the processed vector, whose length is at most 1, so its centre stays
    // within STICK_RADIUS even when the finger is farther away.
    const Vec2 thumb = c + owner_.stick_vector() * VornTouchMovementController::STICK_RADIUS;
    canvas.fill_circle(thumb, 28.0f + 3.0f, Color(0.04f, 0.14f, 0.17f, 0.85f));
    canvas.fill_circle(thumb, 28.0f, Color(0.96f, 1.0f, 0.97f, 0.9f));
  }

 private:
  const VornTouchMovementController& owner_;
};

}  // namespace

VornTouchMovementController::VornTouchMovementController(Input* input, std::function<bool()> touch_available,
                                                         std::function<Vec2()> screen_size, int layer)
    : CanvasLayer("TouchMovementController", layer),
      input_(input),
      touch_available_(std::move(touch_available)),
      screen_size_(std::move(screen_size)) {
  set_pause_mode(PauseMode::Always);
  surface_ = emplace_child<TouchMovementSurface>(*this);
  surface_->set_visible(false);
}

VornTouchMovementController::~VornTouchMovementController() = default;

void VornTouchMovementController::set_gameplay_active(bool active) {
  // Without the callback, or when it returns false, the stick stays off whatever the caller asks.
  // It is asked at each call, so a change takes effect with the next one.
  const bool next = active && touch_available_ && touch_available_();
  if (next == active_) return;
  active_ = next;
  // Switching off in mid-drag must let go of the actions, because handle_event ignores the later
  // lift of that finger.
  if (!active_) release_stick();
  if (surface_) {
    surface_->set_visible(active_);
    surface_->queue_redraw();
  }
}

Rect2 VornTouchMovementController::movement_zone(Vec2 screen) {
  const float w = std::isfinite(screen.x) ? std::max(0.0f, screen.x) : 0.0f;
  const float h = std::isfinite(screen.y) ? std::max(0.0f, screen.y) : 0.0f;
  float left, top, right, bottom;
  // An upright screen of 720 x 1280 starts the zone at max(556, 409.6) = 556. A 1280 x 720 screen
  // starts it at 180 and ends it at 614.4 at the latest, which leaves the right half free.
  if (h > w) {
    left = TOUCH_RADIUS + 32.0f;
    top = std::max(556.0f, 0.32f * h);
    right = w - (TOUCH_RADIUS + 32.0f);
    bottom = h - TOUCH_RADIUS - 72.0f;
  } else {
    left = TOUCH_RADIUS + 4.0f;
    top = std::max(180.0f, 0.25f * h);
    right = std::min(0.48f * w, w - (TOUCH_RADIUS + 4.0f));
    bottom = h - (TOUCH_RADIUS + 4.0f);
  }
  // On a small screen the margins can cross; the size is then held at 0 instead of going negative.
  return Rect2(left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top));
}

bool VornTouchMovementController::can_start_at(Vec2 p) const {
  if (!p.is_finite()) return false;
  const Rect2 zone = movement_zone(screen_size_ ? screen_size_() : Vec2(1280, 720));
  // The far edges are excluded, so a zone of zero size contains no point and no stick can start.
  if (!(p.x >= zone.left() && p.x < zone.right() && p.y >= zone.top() && p.y < zone.bottom())) return false;
  for (const Rect2& r : blocked_) {
    // Each blocked rectangle grows by the margin on all four sides, which is why the size takes it
    // twice. Its edges count as blocked.
    const Rect2 grown(r.position.x - BLOCKED_MARGIN, r.position.y - BLOCKED_MARGIN, r.size.x + 2 * BLOCKED_MARGIN,
                      r.size.y + 2 * BLOCKED_MARGIN);
    if (p.x >= grown.left() && p.x <= grown.right() && p.y >= grown.top() && p.y <= grown.bottom()) return false;
  }
  return true;
}

Vec2 VornTouchMovementController::vector_for(Vec2 centre, Vec2 point) {
  const Vec2 raw = (point - centre) / STICK_RADIUS;
  const float length = raw.length();
  // This also catches a finger exactly on the centre, which would divide by zero below.
  if (!std::isfinite(length) || length <= DEADZONE) return Vec2();
  // The range beyond the dead zone is stretched to 0 to 1, so the strength starts from 0 at its
  // edge instead of jumping, and reaches 1 at STICK_RADIUS. Farther out it stays 1.
  const float strength = (std::min(1.0f, length) - DEADZONE) / (1.0f - DEADZONE);
  return raw / length * strength;
}

bool VornTouchMovementController::handle_event(const UiEvent& e) {
  using T = UiEvent::Type;
  if (!active_) return false;
  // Only real touches: the mouse, and the mouse copies of touches, pass on.
  if (e.type != T::TouchDown && e.type != T::TouchMove && e.type != T::TouchUp) return false;
  switch (e.type) {
    case T::TouchDown:
      // A second finger, or a touch outside the zone, is not consumed and remains available to
      // other handlers.
      if (finger_ >= 0 || !can_start_at(e.position)) return false;
      finger_ = e.finger;
      // The centre is wherever the finger lands, so the vector begins at zero and the first touch
      // alone moves nobody.
      centre_ = e.position;
      vector_ = Vec2();
      apply_vector();
      if (surface_) surface_->queue_redraw();
      return true;
    case T::TouchMove:
      // The second test matters when no finger owns the stick: an event carrying -1 would
      // otherwise match the free state.
      if (e.finger != finger_ || finger_ < 0) return false;
      vector_ = vector_for(centre_, e.position);
      apply_vector();
      if (surface_) surface_->queue_redraw();
      return true;
    case T::TouchUp:
      if (e.finger != finger_ || finger_ < 0) return false;
      release_stick();
      return true;
    default:
      return false;
  }
}

void VornTouchMovementController::apply_vector() {
  if (!input_) return;
  // The order is left, right, up, down and must match ACTIONS. Screen y grows downwards, so (0.6,
  // -0.8) becomes 0, 0.6, 0.8, 0.
  const float strengths[4] = {std::max(0.0f, -vector_.x), std::max(0.0f, vector_.x), std::max(0.0f, -vector_.y),
                              std::max(0.0f, vector_.y)};
  for (std::size_t i = 0; i < ACTIONS.size(); ++i) {
    // Directions without strength are released explicitly; after a swing from left to right, left
    // would otherwise stay pressed.
    if (strengths[i] > 0.001f) input_->action_press(ACTIONS[i], strengths[i]);
    else input_->action_release(ACTIONS[i]);
  }
}

void VornTouchMovementController::release_stick() {
  // Calling this with no finger down is allowed: the state is already clear and the releases are
  // simply repeated.
  finger_ = -1;
  vector_ = Vec2();
  centre_ = Vec2();
  if (input_)
    for (const char* action : ACTIONS) input_->action_release(action);
  if (surface_) surface_->queue_redraw();
}

// Leaving the tree with a finger down would otherwise leave the hero walking, since the input
// object is not owned here.
void VornTouchMovementController::exit_tree() { release_stick(); }

}  // namespace vg
