#pragma once
// The footprint of an area ability (circle, ring, cone or lane) and the two
// questions every caster asks of it: is this point inside, and how far around
// the origin must an enemy query reach to cover it.
#include <string_view>

#include "platform/core/math.h"

namespace vg {

struct AbilityShape {
  // Accent: a sprite without a footprint (effects only; contains acts as a circle).
  enum class Kind { Circle, Ring, Cone, Line, Accent };

  Kind kind = Kind::Circle;
  float radius = 0.0f;        // circle, ring, cone
  float inner_radius = 0.0f;  // ring
  float direction = 0.0f;     // cone and line, radians
  float half_angle = PI / 4;  // cone, either side of `direction`
  float length = 0.0f;        // line
  float half_width = 0.0f;    // line

  static AbilityShape circle(float radius);
  static AbilityShape ring(float radius, float inner_radius);
  static AbilityShape cone(float radius, float half_angle, float direction);
  static AbilityShape line(float length, float half_width, float direction);
  static AbilityShape accent(float radius);

  // "circle", "ring", "cone", "line" or "accent".
  std::string_view kind_name() const;
};

class AbilityGeometry {
 public:
  // Every bound inclusive; a line ignores `radius` and rejects points behind its origin.
  static bool contains(Vec2 point, Vec2 origin, const AbilityShape& shape);
  // The radius around the origin that covers the shape (a line's far corners).
  static float query_radius(const AbilityShape& shape);
};

}  // namespace vg
