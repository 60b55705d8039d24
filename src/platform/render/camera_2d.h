#pragma once
#include "platform/core/math.h"

namespace vg {

// A view onto the world: the point it looks at sits in the middle of the view.
// With smoothing on, the shown centre follows the target at `follow_speed`
// (per second, frame-rate independent) and reset_smoothing() snaps it there,
// for teleports and new runs.
class Camera2D {
 public:
  void set_target(Vec2 world_position) { target_ = world_position; }
  Vec2 target() const { return target_; }
  // Magnification: 2 shows everything twice as large. Non-positive or
  // non-finite values are ignored.
  void set_zoom(Vec2 zoom);
  void set_zoom(float zoom) { set_zoom(Vec2{zoom, zoom}); }
  Vec2 zoom() const { return zoom_; }
  void set_smoothing(bool enabled, float follow_speed = 5.0f);
  bool smoothing_enabled() const { return smoothing_; }
  float follow_speed() const { return follow_speed_; }
  // Offset of the view centre in screen units (screen shake, look-ahead).
  void set_offset(Vec2 offset) { offset_ = offset; }

  void update(float delta_seconds);
  void reset_smoothing() { center_ = target_; }
  // The world point currently in the middle of the view.
  Vec2 center() const { return smoothing_ ? center_ : target_; }

  // World → view coordinates for a view of `view_size` units.
  Transform2D view_transform(Vec2 view_size) const;
  Vec2 world_to_screen(Vec2 world, Vec2 view_size) const { return view_transform(view_size).apply(world); }
  Vec2 screen_to_world(Vec2 screen, Vec2 view_size) const { return view_transform(view_size).inverse().apply(screen); }
  // The world rectangle the view shows.
  Rect2 visible_rect(Vec2 view_size) const;

 private:
  Vec2 target_;
  Vec2 center_;
  Vec2 zoom_{1, 1};
  Vec2 offset_;
  bool smoothing_ = false;
  float follow_speed_ = 5.0f;
};

}  // namespace vg
