/*
 * Tests points against an ability's footprint by looking at their offset from the origin, and
 * gives the search radius that covers the same shape.
 */
#include "abilities/ability_geometry.h"

#include <algorithm>
#include <cmath>

namespace vg {

bool AbilityGeometry::contains(Vec2 point, Vec2 origin, const AbilityShape& shape) {
  const Vec2 offset = point - origin;
  const float r = std::max(0.0f, shape.radius);
  const float d2 = offset.length_squared();
  switch (shape.kind) {
    case AbilityShape::Kind::Ring:
      return d2 <= r * r && d2 >= shape.inner_radius * shape.inner_radius;
    case AbilityShape::Kind::Cone: {
      if (d2 > r * r) return false;
      // The origin has no direction of its own, so it counts as inside whichever way the cone
      // faces.
      if (offset.is_zero_approx()) return true;
      return std::fabs(wrap_angle(offset.angle() - shape.direction)) <= shape.half_angle.value_or(PI / 4);
    }
    case AbilityShape::Kind::Line: {
      // Turning back by the direction lays the lane along +x, so x is the distance along it and y
      // the distance across.
      const Vec2 local = offset.rotated(-shape.direction);
      return local.x >= 0.0f && local.x <= shape.length && std::fabs(local.y) <= shape.half_width.value_or(0.0f);
    }
    case AbilityShape::Kind::Circle:
    case AbilityShape::Kind::Accent:
      break;
  }
  return d2 <= r * r;
}

float AbilityGeometry::query_radius(const AbilityShape& shape) {
  // Length 40 and half width 30 give 50, the distance to a far corner.
  if (shape.kind == AbilityShape::Kind::Line) return Vec2{shape.length, shape.half_width.value_or(0.0f)}.length();
  return shape.radius;
}

}  // namespace vg
