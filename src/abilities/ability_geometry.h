#pragma once
// The two questions every caster asks of an ability's footprint: is this
// point inside, and how far around the origin must an enemy query reach to
// cover it.
#include "abilities/ability_shape.h"
#include "platform/core/math.h"

namespace vg {

class AbilityGeometry {
 public:
  // Every bound inclusive; a line ignores `radius` and rejects points behind its origin.
  static bool contains(Vec2 point, Vec2 origin, const AbilityShape& shape);
  // The radius around the origin that covers the shape (a line's far corners).
  static float query_radius(const AbilityShape& shape);
};

}  // namespace vg
