#pragma once
#include <array>
#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/canvas.h"
#include "platform/render/shape_builder.h"

namespace vg {

class Texture;

// One textured quad drawn many times, each instance with its own transform,
// colour and four numbers of custom data, all in one batch. The custom data
// picks the picture: with an atlas grid, custom[0] is the cell index (row by
// row), so one sheet animates many instances.
class InstanceBatch {
 public:
  struct Instance {
    Transform2D transform;
    Color color{1, 1, 1, 1};
    std::array<float, 4> custom{0, 0, 0, 0};
  };

  void set_texture(const Texture* texture) { texture_ = texture; }
  const Texture* texture() const { return texture_; }
  // The quad in instance space (centred on the instance's origin by default).
  void set_quad(Rect2 quad) { quad_ = quad; }
  Rect2 quad() const { return quad_; }
  // The texture as a grid of equal cells chosen by custom[0]; 0 × 0: the whole texture.
  void set_atlas_grid(int columns, int rows);
  std::array<int, 2> atlas_grid() const { return {columns_, rows_}; }
  void set_blend(BlendMode blend) { blend_ = blend; }

  void resize(int count);
  int instance_count() const { return static_cast<int>(instances_.size()); }
  // Only the first `count` instances are drawn (-1: all).
  void set_visible_count(int count) { visible_ = count; }
  int visible_count() const;
  Instance& instance(int index) { return instances_[static_cast<size_t>(index)]; }
  const Instance& instance(int index) const { return instances_[static_cast<size_t>(index)]; }

  // A fixed box around all instances (for culling by the caller).
  void set_bounds(Rect2 bounds) { bounds_ = bounds; }
  Rect2 bounds() const { return bounds_; }

  // The source rectangle (texels) for one instance.
  Rect2 source_for(const Instance& instance) const;
  void draw(Canvas& canvas);
  // The mesh of the last draw (tests).
  const ShapeBuilder& mesh() const { return mesh_; }

 private:
  const Texture* texture_ = nullptr;
  Rect2 quad_{-16, -16, 32, 32};
  int columns_ = 0;
  int rows_ = 0;
  BlendMode blend_ = BlendMode::Normal;
  std::vector<Instance> instances_;
  int visible_ = -1;
  Rect2 bounds_;
  ShapeBuilder mesh_;
};

}  // namespace vg
