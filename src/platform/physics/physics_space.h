#pragma once
// A small 2D collision world: static rectangles grouped in static bodies and
// kinematic circle bodies that move and slide. A mover collides with another
// body when its mask shares a bit with the other's layer; a body with an empty
// layer and mask neither blocks nor is blocked.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace vg {

class StaticRectBody;
class KinematicCircleBody;

struct SlideResult {
  Vec2 position;       // where the body ended
  Vec2 velocity;       // the velocity left after sliding along what it met
  int collisions = 0;  // contacts resolved during the move
  bool depenetrated = false;  // the body started the move overlapping something
};

class PhysicsSpace {
 public:
  // Distance kept between a mover and what it touches, so that sliding along a
  // surface does not count as touching it again on the next step.
  static constexpr float SAFE_MARGIN = 0.01f;

  PhysicsSpace() = default;
  ~PhysicsSpace();
  PhysicsSpace(const PhysicsSpace&) = delete;
  PhysicsSpace& operator=(const PhysicsSpace&) = delete;

  const std::vector<StaticRectBody*>& static_bodies() const { return statics_; }
  const std::vector<KinematicCircleBody*>& circle_bodies() const { return circles_; }

  // Moves `body` by velocity × delta from its current position, sliding along
  // every rectangle and circle its mask collides with, and pushing it out of
  // anything it already overlaps. Non-finite input leaves it where it is.
  SlideResult move_and_slide(KinematicCircleBody& body, Vec2 velocity, float delta);

  // Pushes a circle at `position` out of everything `mask` collides with
  // (`ignore` is skipped); returns the new position.
  Vec2 depenetrate(Vec2 position, float radius, std::uint32_t mask, const KinematicCircleBody* ignore,
                   int* contacts = nullptr) const;

  // True when a circle at `position` overlaps something `mask` collides with.
  bool overlaps(Vec2 position, float radius, std::uint32_t mask, const KinematicCircleBody* ignore = nullptr) const;

 private:
  friend class StaticRectBody;
  friend class KinematicCircleBody;
  void attach(StaticRectBody* body);
  void detach(StaticRectBody* body);
  void attach(KinematicCircleBody* body);
  void detach(KinematicCircleBody* body);

  std::vector<StaticRectBody*> statics_;
  std::vector<KinematicCircleBody*> circles_;
};

}  // namespace vg
