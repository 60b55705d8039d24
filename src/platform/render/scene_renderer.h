#pragma once
#include <optional>
#include <vector>

#include "platform/core/math.h"

namespace vg {

class Canvas;
class Node;
class WorldView;

// A node that clips the drawing of its descendants to a rectangle in its own
// drawing coordinates (scroll areas). Mix into a node class.
class ClipsChildren {
 public:
  virtual ~ClipsChildren() = default;
  // The clip rectangle, or nothing to stop clipping for now.
  virtual std::optional<Rect2> child_clip_rect() const = 0;
};

// Draws a scene tree: every world view into its own picture first (innermost
// first), then the main canvas. Within one view, canvas layers are drawn by
// `layer` (the nodes outside any layer count as layer 0), and within a layer
// the nodes by effective z index, then tree order. A node is drawn with its
// Node2D transform chain after the layer's transform (or, on a world view's
// own layer, after its camera); hidden nodes hide their subtree.
class SceneRenderer {
 public:
  // Draws everything below `root` into the canvas's current target, with
  // `base` applied before every layer (the window's content scaling).
  void draw(Node* root, Canvas& canvas, const Transform2D& base = {});

  // Nodes drawn by the last draw() (diagnostics, tests).
  int drawn_nodes() const { return drawn_; }

 private:
  struct Item {
    Node* node;
    Transform2D transform;
    Color modulate;
    int layer;
    int z;
    size_t order;
    std::optional<Rect2> clip;  // target pixels
  };
  void collect(Node* node, const Transform2D& space, const Transform2D& parent_xf, Color modulate, int layer, int parent_z,
               std::optional<Rect2> clip);
  void draw_items(Canvas& canvas);
  void render_view(WorldView* view, Canvas& canvas);

  std::vector<Item> items_;
  std::vector<WorldView*> views_;
  Transform2D view_base_;
  size_t order_ = 0;
  int drawn_ = 0;
};

}  // namespace vg
