#pragma once
// Where the ability controllers send their visuals: the run's effect layer
// implements it. A refused effect (the live cap, no art, no parent) changes
// nothing else: the caller's sound and damage happen all the same.
#include <string>

#include "abilities/ability_geometry.h"
#include "platform/core/math.h"

namespace vg {

class Node;

class AbilityEffectSink {
 public:
  virtual ~AbilityEffectSink() = default;
  // A circle effect of that diameter (a sprite-only accent for the ids that have one).
  virtual bool spawn(Node* parent, const std::string& ability_id, Vec2 world_position, float diameter,
                     float duration) = 0;
  // An effect of that footprint at the origin.
  virtual bool spawn_shape(Node* parent, const std::string& ability_id, Vec2 world_origin, const AbilityShape& shape,
                           float duration) = 0;
};

}  // namespace vg
