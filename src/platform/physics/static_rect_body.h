#pragma once
// A static body made of axis-aligned rectangles, on a collision layer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace vg {

class PhysicsSpace;

class StaticRectBody {
 public:
  using ShapeId = std::int64_t;

  StaticRectBody(std::uint32_t layer = 1, std::uint32_t mask = 0) : layer_(layer), mask_(mask) {}
  ~StaticRectBody();
  StaticRectBody(const StaticRectBody&) = delete;
  StaticRectBody& operator=(const StaticRectBody&) = delete;

  // Joins `space` (leaving any previous one); nullptr leaves it.
  void set_space(PhysicsSpace* space);
  PhysicsSpace* space() const { return space_; }

  std::uint32_t collision_layer() const { return layer_; }
  std::uint32_t collision_mask() const { return mask_; }
  void set_collision_layer(std::uint32_t layer) { layer_ = layer; }
  void set_collision_mask(std::uint32_t mask) { mask_ = mask; }

  // Rectangles with a non-finite or negative size are refused (id -1).
  ShapeId add_rect(const Rect2& rect);
  bool remove_shape(ShapeId id);
  void clear_shapes() { shapes_.clear(); }
  std::size_t shape_count() const { return shapes_.size(); }
  const Rect2& shape_rect(std::size_t index) const { return shapes_[index].rect; }

 private:
  friend class PhysicsSpace;
  struct Shape {
    ShapeId id;
    Rect2 rect;
  };
  std::vector<Shape> shapes_;
  PhysicsSpace* space_ = nullptr;
  std::uint32_t layer_;
  std::uint32_t mask_;
  ShapeId next_id_ = 1;
};

}  // namespace vg
