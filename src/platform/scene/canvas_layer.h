#pragma once
#include <string>

#include "platform/core/math.h"
#include "platform/scene/node.h"

namespace vg {

// A drawing layer: everything below it is drawn in its own space, in order of
// `layer` (lower first), independent of any camera.
class CanvasLayer : public Node {
 public:
  explicit CanvasLayer(std::string name = "CanvasLayer", int layer_ = 1) : Node(std::move(name)), layer(layer_) {}

  int layer = 1;
  Vec2 offset;
  float rotation = 0.0f;
  Vec2 scale{1.0f, 1.0f};

  CanvasLayer* as_canvas_layer() override { return this; }
  const CanvasLayer* as_canvas_layer() const override { return this; }

  Transform2D transform() const { return Transform2D::from_parts(offset, rotation, scale); }
  // The nearest CanvasLayer above `node` (itself included), or nullptr.
  static CanvasLayer* of(Node* node);
};

}  // namespace vg
