/*
 * Finds how deep a circle sits in rectangles and other circles and pushes it out along the contact
 * normal. A move is cut into short steps with overlaps resolved after each one, depenetrate runs
 * the same resolver once without a velocity, and overlaps stops at the first contact. The space
 * holds plain pointers to bodies it does not own, and the bodies add and remove themselves through
 * their set_space.
 */
#include "platform/physics/physics_space.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/kinematic_circle_body.h"
#include "platform/physics/static_rect_body.h"

namespace vg {

namespace {

// Bounds the push loop when obstacles shove the circle back and forth, as in a gap narrower than
// its diameter; it may then still overlap something.
constexpr int MAX_PASSES = 8;

struct Contact {
  Vec2 normal;  // from the obstacle toward the circle
  float depth = 0.0f;
};

// Overlap of a circle with a closed rectangle; false when they only touch.
bool circle_rect_contact(Vec2 c, float r, const Rect2& rect, Contact& out) {
  const Vec2 q = rect.clamp(c);
  const Vec2 d = c - q;
  const float d2 = d.length_squared();
  if (d2 > 0.0f) {
    if (d2 >= r * r) return false;
    const float dist = std::sqrt(d2);
    out.normal = d / dist;
    // With r = 5 and the nearest point 3 away, the circle has to move 2 along the normal.
    out.depth = r - dist;
    return true;
  }
  // The centre lies inside the rectangle: leave by the nearest side.
  const float to_left = c.x - rect.left();
  const float to_right = rect.right() - c.x;
  const float to_top = c.y - rect.top();
  const float to_bottom = rect.bottom() - c.y;
  float best = to_left;
  out.normal = {-1.0f, 0.0f};
  if (to_right < best) {
    best = to_right;
    out.normal = {1.0f, 0.0f};
  }
  if (to_top < best) {
    best = to_top;
    out.normal = {0.0f, -1.0f};
  }
  if (to_bottom < best) {
    best = to_bottom;
    out.normal = {0.0f, 1.0f};
  }
  // The centre first has to reach the side, then clear it by the radius: 3 from the left side with
  // r = 5 gives a push of 8. On a tie the side tested first wins.
  out.depth = best + r;
  return true;
}

bool circle_circle_contact(Vec2 c, float r, Vec2 other, float other_r, Contact& out) {
  const Vec2 d = c - other;
  const float reach = r + other_r;
  const float d2 = d.length_squared();
  if (d2 >= reach * reach) return false;
  const float dist = std::sqrt(d2);
  // Circles with the same centre have no direction between them, so the push goes up instead of
  // dividing by zero.
  out.normal = dist > 0.0f ? d / dist : Vec2{0.0f, -1.0f};
  out.depth = reach - dist;
  return true;
}

}  // namespace

PhysicsSpace::~PhysicsSpace() {
  // Bodies may outlive the space; without this their destructors would call detach on a destroyed
  // one.
  for (StaticRectBody* s : statics_) s->space_ = nullptr;
  for (KinematicCircleBody* c : circles_) c->space_ = nullptr;
}

void PhysicsSpace::attach(StaticRectBody* body) {
  if (std::find(statics_.begin(), statics_.end(), body) == statics_.end()) statics_.push_back(body);
}
void PhysicsSpace::detach(StaticRectBody* body) { std::erase(statics_, body); }
void PhysicsSpace::attach(KinematicCircleBody* body) {
  if (std::find(circles_.begin(), circles_.end(), body) == circles_.end()) circles_.push_back(body);
}
void PhysicsSpace::detach(KinematicCircleBody* body) { std::erase(circles_, body); }

// Pushes the circle out of everything it overlaps; each contact also removes
// the part of `velocity` that points into the obstacle (the slide).
static int resolve_overlaps(const PhysicsSpace& space, Vec2& center, float radius, std::uint32_t mask,
                            const KinematicCircleBody* ignore, Vec2* velocity) {
  int contacts = 0;
  if (mask == 0 || radius <= 0.0f) return 0;
  for (int pass = 0; pass < MAX_PASSES; ++pass) {
    bool moved = false;
    Contact c;
    auto push = [&](const Contact& hit) {
      // The centre moves at once, so the bodies tested next in this pass see the pushed position.
      // That push can create a new overlap with an earlier body, which is why another pass
      // follows.
      center += hit.normal * (hit.depth + PhysicsSpace::SAFE_MARGIN);
      if (velocity) {
        const float into = velocity->dot(hit.normal);
        // Velocity (3, 4) against normal (0, -1) gives into = -4 and leaves (3, 0). A velocity
        // already leading away is kept.
        if (into < 0.0f) *velocity -= hit.normal * into;
      }
      // Counts pushes, not distinct bodies: one obstacle can add several over passes and steps.
      ++contacts;
      moved = true;
    };
    for (const StaticRectBody* body : space.static_bodies()) {
      if ((body->collision_layer() & mask) == 0) continue;
      for (std::size_t i = 0; i < body->shape_count(); ++i) {
        if (circle_rect_contact(center, radius, body->shape_rect(i), c)) push(c);
      }
    }
    for (const KinematicCircleBody* other : space.circle_bodies()) {
      if (other == ignore || (other->collision_layer() & mask) == 0 || other->radius() <= 0.0f) continue;
      if (circle_circle_contact(center, radius, other->shape_center(), other->radius(), c)) push(c);
    }
    if (!moved) break;
  }
  return contacts;
}

Vec2 PhysicsSpace::depenetrate(Vec2 position, float radius, std::uint32_t mask, const KinematicCircleBody* ignore,
                               int* contacts) const {
  const int n = position.is_finite() ? resolve_overlaps(*this, position, radius, mask, ignore, nullptr) : 0;
  if (contacts) *contacts = n;
  return position;
}

bool PhysicsSpace::overlaps(Vec2 position, float radius, std::uint32_t mask, const KinematicCircleBody* ignore) const {
  if (!position.is_finite() || mask == 0 || radius <= 0.0f) return false;
  Contact c;
  for (const StaticRectBody* body : statics_) {
    if ((body->collision_layer() & mask) == 0) continue;
    for (std::size_t i = 0; i < body->shape_count(); ++i) {
      if (circle_rect_contact(position, radius, body->shape_rect(i), c)) return true;
    }
  }
  for (const KinematicCircleBody* other : circles_) {
    if (other == ignore || (other->collision_layer() & mask) == 0 || other->radius() <= 0.0f) continue;
    if (circle_circle_contact(position, radius, other->shape_center(), other->radius(), c)) return true;
  }
  return false;
}

SlideResult PhysicsSpace::move_and_slide(KinematicCircleBody& body, Vec2 velocity, float delta) {
  SlideResult result;
  const Vec2 offset = body.shape_offset();
  Vec2 center = body.shape_center();
  result.position = body.position();
  result.velocity = velocity;
  if (!center.is_finite()) return result;
  // An unusable velocity or delta becomes standing still: overlaps are still resolved below, and
  // the returned velocity is zero.
  if (!velocity.is_finite() || !is_finite(delta) || delta <= 0.0f) {
    velocity = {};
    delta = 0.0f;
  }
  const float radius = body.radius();
  const std::uint32_t mask = body.collision_mask();

  // No velocity is passed here, so getting out of an existing overlap does not slow the body.
  int contacts = resolve_overlaps(*this, center, radius, mask, &body, nullptr);
  result.depenetrated = contacts > 0;

  // Short steps, so that a fast body cannot pass through a thin obstacle.
  const float motion_length = velocity.length() * delta;
  const float max_step = std::max(1.0f, radius * 0.5f);
  // Radius 10 allows steps of 5, so a motion of 12 takes 3 steps of 4. Past 256 steps they grow
  // longer instead of more numerous.
  const int steps = motion_length > 0.0f ? std::min(256, static_cast<int>(std::ceil(motion_length / max_step))) : 0;
  const float step_time = steps > 0 ? delta / static_cast<float>(steps) : 0.0f;
  for (int i = 0; i < steps; ++i) {
    if (velocity.length_squared() == 0.0f) break;
    center += velocity * step_time;
    // The slide changes velocity in place, so the remaining steps follow the surface.
    contacts += resolve_overlaps(*this, center, radius, mask, &body, &velocity);
  }
  result.position = center - offset;
  result.velocity = velocity;
  result.collisions = contacts;
  return result;
}

}  // namespace vg
