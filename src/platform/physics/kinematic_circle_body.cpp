/*
 * Keeps a circle body registered with at most one space, which the destructor leaves, and writes
 * the outcome of each slide back to the owner's position and the body's velocity.
 */
#include "platform/physics/kinematic_circle_body.h"

#include "platform/physics/physics_space.h"

namespace vg {

KinematicCircleBody::~KinematicCircleBody() { set_space(nullptr); }

void KinematicCircleBody::set_space(PhysicsSpace* space) {
  if (space == space_) return;
  if (space_) space_->detach(this);
  space_ = space;
  if (space_) space_->attach(this);
}

void KinematicCircleBody::move_and_slide(float delta) {
  if (space_) {
    const SlideResult r = space_->move_and_slide(*this, velocity, delta);
    set_position(r.position);
    velocity = r.velocity;
    last_collisions_ = r.collisions;
    return;
  }
  last_collisions_ = 0;
  const Vec2 next = position() + velocity * delta;
  // A NaN or infinite result is dropped, so the owner keeps its last position.
  if (next.is_finite()) set_position(next);
}

}  // namespace vg
