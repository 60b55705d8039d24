#pragma once
#include <functional>
#include <string>

#include "platform/core/math.h"
#include "platform/scene/node.h"

namespace vg {

// A node with a 2D transform and a drawing order. Its global transform
// chains through Node2D ancestors and stops at any other kind of node (a
// CanvasLayer or a plain Node starts a fresh space).
class Node2D : public Node {
 public:
  explicit Node2D(std::string name = "Node2D") : Node(std::move(name)) {}

  Vec2 position;
  float rotation = 0.0f;  // radians
  Vec2 scale{1.0f, 1.0f};
  int z_index = 0;
  bool z_as_relative = true;  // z_index adds to the parent's effective z
  // `modulate` (the tint) is declared last.

  Node2D* as_node_2d() override { return this; }
  const Node2D* as_node_2d() const override { return this; }

  Transform2D transform() const { return Transform2D::from_parts(stored_position(), rotation, scale); }
  void set_transform(const Transform2D& t);
  Transform2D global_transform() const;
  Vec2 global_position() const { return global_transform().origin; }
  void set_global_position(Vec2 p);
  float global_rotation() const { return global_transform().get_rotation(); }
  Vec2 to_global(Vec2 local) const { return global_transform().apply(local); }
  Vec2 to_local(Vec2 global) const { return global_transform().inverse().apply(global); }
  // The nearest Node2D ancestor when the parent is one, else nullptr.
  Node2D* parent_2d() const;
  int effective_z_index() const;

  // Custom drawing without subclassing; draw() calls it when set.
  void set_draw_callback(std::function<void(Canvas&)> fn) {
    draw_callback_ = std::move(fn);
    redraw_queued_ = true;
  }
  bool has_draw_callback() const { return static_cast<bool>(draw_callback_); }
  void draw(Canvas& canvas) override {
    if (draw_callback_) draw_callback_(canvas);
  }
  // Asks the renderer to draw this node again; it clears the flag when it has.
  void queue_redraw() { redraw_queued_ = true; }
  bool redraw_queued() const { return redraw_queued_; }
  void clear_redraw_queued() { redraw_queued_ = false; }

 protected:
  // A subclass that keeps its position elsewhere (a dense array of many
  // actors) points the transform at it; Node2D's own `position` is then unused.
  void bind_position(Vec2* source) { position_source_ = source; }
  Vec2& stored_position() { return position_source_ ? *position_source_ : position; }
  const Vec2& stored_position() const { return position_source_ ? *position_source_ : position; }

 private:
  Vec2* position_source_ = nullptr;
  std::function<void(Canvas&)> draw_callback_;
  bool redraw_queued_ = true;

 public:
  // Tint for this node and its children. Last, next to the fields a subclass
  // declares first (an enemy's presentation reads both).
  Color modulate;
};

}  // namespace vg
