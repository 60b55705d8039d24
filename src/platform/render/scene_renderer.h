#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace vg {

class Canvas;
class Node;
class WorldImage;
class WorldView;

// A node that clips the drawing of its descendants to a rectangle in its own
// drawing coordinates (scroll areas). Mix into a node class.
class ClipsChildren {
 public:
  virtual ~ClipsChildren() = default;
  // The clip rectangle, or nothing to stop clipping for now.
  virtual std::optional<Rect2> child_clip_rect() const = 0;
};

// A node whose drawing fills a rectangle (in its own drawing coordinates)
// with fully opaque pixels. Whatever is drawn before it under that rectangle
// cannot show, so the renderer skips it when the rectangle covers all there is
// to draw. Mix into a node class.
class CoversOpaquely {
 public:
  virtual ~CoversOpaquely() = default;
  // The rectangle, or nothing when the next drawing will not be fully opaque.
  virtual std::optional<Rect2> opaque_cover() = 0;
};

// Draws a scene tree: every world view into its own picture first (innermost
// first), then the main canvas. Within one view, canvas layers are drawn by
// `layer` (the nodes outside any layer count as layer 0), and within a layer
// the nodes by effective z index, then tree order. A node is drawn with its
// Node2D transform chain after the layer's transform (or, on a world view's
// own layer, after its camera); hidden nodes hide their subtree.
//
// A world view shown pixel for pixel (its picture's pixels land one to one on
// whole target pixels, untinted) is drawn straight into the target where its
// image stands instead of through its own picture: the same pixels without a
// second full-size pass.
//
// Nodes drawn before an opaque cover of the whole target (a menu's backdrop
// over the world) are skipped, and so are world views whose every image is.
class SceneRenderer {
 public:
  // Draws everything below `root` into the canvas's current target, with
  // `base` applied before every layer (the window's content scaling).
  void draw(Node* root, Canvas& canvas, const Transform2D& base = {});

  // Nodes drawn by the last draw() (diagnostics, tests).
  int drawn_nodes() const { return drawn_; }
  // World views the last draw() drew straight into the target.
  int direct_views() const { return direct_views_; }
  // Off for tests that compare both ways of showing a view.
  void set_direct_views(bool on) { allow_direct_ = on; }
  // Off for tests that compare drawing with and without skipping covered nodes.
  void set_skip_covered(bool on) { skip_covered_ = on; }
  // Nodes the last draw() skipped under an opaque cover, and the views it did not draw.
  int covered_nodes() const { return covered_; }
  int covered_views() const { return covered_views_; }

  // With the canvas counting fill: the pixels each node filled, summed over
  // every draw since the last call, by node name (diagnostics).
  void set_fill_attribution(bool on) { attribute_fill_ = on; }
  std::map<std::string, double> take_fill_by_node();

 private:
  struct Item {
    Node* node;
    Transform2D transform;
    Color modulate;
    int layer;
    int z;
    size_t order;
    std::optional<Rect2> clip;  // target pixels
    bool after_children = false;  // the node's second drawing, over its children
  };
  void collect(std::vector<Item>& out, Node* node, const Transform2D& space, const Transform2D& parent_xf, Color modulate,
               int layer, int parent_z, std::optional<Rect2> clip);
  static void sort_items(std::vector<Item>& items);
  // Index of the first item not hidden under a later opaque cover of `bounds`.
  std::size_t first_uncovered(std::vector<Item>& items, Rect2 bounds) const;
  // Draws sorted items from `first` on.
  void draw_items(std::vector<Item>& items, Canvas& canvas, std::optional<Rect2> bounds, std::size_t first = 0);
  void render_view(WorldView* view, Canvas& canvas);
  // The view's picture → target mapping when `item` (a WorldImage) shows it pixel for pixel.
  std::optional<Vec2> direct_offset(const Item& item, const Canvas& canvas) const;
  void draw_view_direct(WorldView* view, Vec2 offset, Canvas& canvas);

  std::vector<Item> items_;
  std::vector<Item> view_items_;
  std::vector<WorldView*> direct_;
  Transform2D view_base_;
  size_t order_ = 0;
  int drawn_ = 0;
  int direct_views_ = 0;
  int covered_ = 0;
  int covered_views_ = 0;
  bool allow_direct_ = true;
  bool skip_covered_ = true;
  bool attribute_fill_ = false;
  std::map<std::string, double> fill_by_node_;
};

}  // namespace vg
