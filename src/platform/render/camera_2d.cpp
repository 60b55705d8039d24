/*
 * Turns a target point, zoom and offset into a world-to-view mapping; set_zoom() admits only
 * positive zooms, so visible_rect() can invert it.
 */
#include "platform/render/camera_2d.h"

#include <cmath>

namespace vg {

void Camera2D::set_zoom(Vec2 zoom) {
  if (!(zoom.x > 0) || !(zoom.y > 0) || !zoom.is_finite()) return;
  zoom_ = zoom;
}

void Camera2D::set_smoothing(bool enabled, float follow_speed) {
  // While smoothing was off center_ may have lagged behind the target; starting from the target
  // keeps the view from jumping.
  if (enabled && !smoothing_) center_ = target_;
  smoothing_ = enabled;
  if (std::isfinite(follow_speed) && follow_speed > 0) follow_speed_ = follow_speed;
}

#ifdef __EMSCRIPTEN__
// The browser build tells the page where the view looks (browser tests).
extern "C" void vg_browser_note_camera(float x, float y);
#endif

void Camera2D::update(float dt) {
#ifdef __EMSCRIPTEN__
  vg_browser_note_camera(target_.x, target_.y);
#endif
  if (!smoothing_) {
    center_ = target_;
    return;
  }
  if (!std::isfinite(dt) || dt <= 0) return;
  // Exponential decay makes the result independent of step size: at speed 5, one 0.1 s step and
  // two 0.05 s steps both cover about 39% of the gap.
  const float k = 1.0f - std::exp(-follow_speed_ * dt);
  center_ = center_.lerp(target_, k);
}

Transform2D Camera2D::view_transform(Vec2 view_size) const {
  // screen = view_size / 2 + offset + (world - center) * zoom
  const Vec2 c = center();
  return Transform2D{{zoom_.x, 0}, {0, zoom_.y}, view_size * 0.5f + offset_ - Vec2{c.x * zoom_.x, c.y * zoom_.y}};
}

Rect2 Camera2D::visible_rect(Vec2 view_size) const {
  return view_transform(view_size).inverse().apply(Rect2{{0, 0}, view_size});
}

}  // namespace vg
