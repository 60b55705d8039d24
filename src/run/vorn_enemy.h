#pragma once
// One enemy of a run. The run controller creates it, is its parent and keeps
// it in the enemy registry under its object id. Its `position` is in world
// units (the controller sits at the world origin).
#include <cstdint>

#include "platform/core/math.h"
#include "platform/scene/node_2d.h"

namespace vg {

class ActorOwner;

class VornEnemy : public Node2D {
 public:
  VornEnemy() : Node2D("VornEnemy") {}

  int kind = 0;
  bool elite = false;
  // True from the killing blow on; a dead enemy is skipped by every query.
  bool dead = false;
  // Rotates the neighbours the separation push samples (advanced by the grid).
  std::int64_t _separation_sample = 0;

  ActorOwner* owner = nullptr;

  // Drops the cached steering so the next tick plans from the new position.
  virtual void invalidate_steering() { ++steering_invalidations_; }
  // A teleport: the drawn position jumps instead of gliding.
  virtual void reset_motion_interpolation() {
    previous_position_ = position;
    ++interpolation_resets_;
  }

  Vec2 previous_position() const { return previous_position_; }
  int steering_invalidations() const { return steering_invalidations_; }
  int interpolation_resets() const { return interpolation_resets_; }

 protected:
  Vec2 previous_position_;
  int steering_invalidations_ = 0;
  int interpolation_resets_ = 0;
};

}  // namespace vg
