#pragma once
// Where an ability acts, placed at an origin: a disc, a ring, a cone or a lane.
// The effects also know an accent, a sprite that marks a place without a
// footprint. All distances are world units, angles radians.
#include <optional>

namespace vg {

struct AbilityShape {
  enum class Kind { Circle, Ring, Cone, Line, Accent };

  Kind kind = Kind::Circle;
  float radius = 0.0f;        // circle, ring, cone
  float inner_radius = 0.0f;  // ring
  float direction = 0.0f;     // cone and line; the line runs from the origin along it
  // Absent values read differently by use: a cone without a half angle covers
  // pi/4 either side but is drawn 0.5 wide; a lane without a half width has no
  // width but gets a 12-unit sprite.
  std::optional<float> half_angle;  // cone
  float length = 0.0f;              // line
  std::optional<float> half_width;  // line

  static AbilityShape circle(float r) {
    AbilityShape s;
    s.radius = r;
    return s;
  }
  static AbilityShape ring(float r, float inner) {
    AbilityShape s;
    s.kind = Kind::Ring;
    s.radius = r;
    s.inner_radius = inner;
    return s;
  }
  static AbilityShape cone(float r, float half_angle, float direction) {
    AbilityShape s;
    s.kind = Kind::Cone;
    s.radius = r;
    s.half_angle = half_angle;
    s.direction = direction;
    return s;
  }
  static AbilityShape line(float length, float half_width, float direction) {
    AbilityShape s;
    s.kind = Kind::Line;
    s.length = length;
    s.half_width = half_width;
    s.direction = direction;
    return s;
  }
  static AbilityShape accent(float r) {
    AbilityShape s;
    s.kind = Kind::Accent;
    s.radius = r;
    return s;
  }
};

}  // namespace vg
