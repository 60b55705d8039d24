#pragma once
// A kinematic body with one circle shape. Its position is read from the
// owner's position field, bound at construction, so the space always sees the
// owner where it is.
#include <cstdint>

#include "platform/core/math.h"

namespace vg {

class PhysicsSpace;

class KinematicCircleBody {
 public:
  // `position` must outlive the body (normally a field of the same owner).
  KinematicCircleBody(Vec2* position, float radius = 10.0f) : position_(position), radius_(radius) {}
  ~KinematicCircleBody();
  KinematicCircleBody(const KinematicCircleBody&) = delete;
  KinematicCircleBody& operator=(const KinematicCircleBody&) = delete;

  void set_space(PhysicsSpace* space);
  PhysicsSpace* space() const { return space_; }

  Vec2 position() const { return position_ ? *position_ : Vec2{}; }
  void set_position(Vec2 p) {
    if (position_) *position_ = p;
  }
  // Centre of the circle relative to the position.
  Vec2 shape_offset() const { return offset_; }
  void set_shape_offset(Vec2 offset) { offset_ = offset; }
  Vec2 shape_center() const { return position() + offset_; }

  float radius() const { return radius_; }
  void set_radius(float r) { radius_ = (is_finite(r) && r > 0.0f) ? r : 0.0f; }

  std::uint32_t collision_layer() const { return layer_; }
  std::uint32_t collision_mask() const { return mask_; }
  void set_collision_layer(std::uint32_t layer) { layer_ = layer; }
  void set_collision_mask(std::uint32_t mask) { mask_ = mask; }

  Vec2 velocity;

  // Moves by velocity × delta with sliding; without a space it just moves.
  void move_and_slide(float delta);
  int last_collisions() const { return last_collisions_; }

 private:
  friend class PhysicsSpace;
  Vec2* position_;
  float radius_;
  Vec2 offset_;
  std::uint32_t layer_ = 1;
  std::uint32_t mask_ = 1;
  PhysicsSpace* space_ = nullptr;
  int last_collisions_ = 0;
};

}  // namespace vg
