#include "abilities/ability_geometry.h"

#include <algorithm>
#include <cmath>

namespace vg {

AbilityShape AbilityShape::circle(float radius) {
  AbilityShape s;
  s.radius = radius;
  return s;
}

AbilityShape AbilityShape::ring(float radius, float inner_radius) {
  AbilityShape s;
  s.kind = Kind::Ring;
  s.radius = radius;
  s.inner_radius = inner_radius;
  return s;
}

AbilityShape AbilityShape::cone(float radius, float half_angle, float direction) {
  AbilityShape s;
  s.kind = Kind::Cone;
  s.radius = radius;
  s.half_angle = half_angle;
  s.direction = direction;
  return s;
}

AbilityShape AbilityShape::line(float length, float half_width, float direction) {
  AbilityShape s;
  s.kind = Kind::Line;
  s.length = length;
  s.half_width = half_width;
  s.direction = direction;
  return s;
}

AbilityShape AbilityShape::accent(float radius) {
  AbilityShape s;
  s.kind = Kind::Accent;
  s.radius = radius;
  return s;
}

std::string_view AbilityShape::kind_name() const {
  switch (kind) {
    case Kind::Ring: return "ring";
    case Kind::Cone: return "cone";
    case Kind::Line: return "line";
    case Kind::Accent: return "accent";
    case Kind::Circle: break;
  }
  return "circle";
}

bool AbilityGeometry::contains(Vec2 point, Vec2 origin, const AbilityShape& shape) {
  const Vec2 offset = point - origin;
  const float r = std::max(0.0f, shape.radius);
  const float d2 = offset.length_squared();
  switch (shape.kind) {
    case AbilityShape::Kind::Ring:
      return d2 <= r * r && d2 >= shape.inner_radius * shape.inner_radius;
    case AbilityShape::Kind::Cone: {
      if (d2 > r * r) return false;
      if (offset.is_zero_approx()) return true;
      return std::fabs(wrap_angle(offset.angle() - shape.direction)) <= shape.half_angle;
    }
    case AbilityShape::Kind::Line: {
      const Vec2 local = offset.rotated(-shape.direction);
      return local.x >= 0.0f && local.x <= shape.length && std::fabs(local.y) <= shape.half_width;
    }
    case AbilityShape::Kind::Circle:
    case AbilityShape::Kind::Accent:
      break;
  }
  return d2 <= r * r;
}

float AbilityGeometry::query_radius(const AbilityShape& shape) {
  if (shape.kind == AbilityShape::Kind::Line) return Vec2{shape.length, shape.half_width}.length();
  return shape.radius;
}

}  // namespace vg
