#pragma once
// Holds 2D nodes (animated sprites, previews) inside the interface. The scene
// renderer draws a 2D node in its canvas layer's coordinates, so this frame
// moves each one to its own top-left plus the node's offset on every layout,
// also while a scroll area around it scrolls.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/scene/node_2d.h"
#include "platform/ui/control.h"

namespace vg {

class SpriteFrame : public Control {
 public:
  SpriteFrame() { set_pointer_filter(PointerFilter::Ignore); }
  std::string theme_kind() const override { return "SpriteFrame"; }

  template <class T>
  T* add_sprite(std::unique_ptr<T> node, Vec2 offset) {
    T* raw = node.get();
    add_child(std::move(node));
    offsets_.emplace_back(NodeRef<Node2D>(raw), offset);
    place(raw, offset);
    return raw;
  }
  void set_sprite_offset(Node2D* node, Vec2 offset) {
    for (auto& [ref, off] : offsets_) {
      if (ref.get() == node) off = offset;
    }
    place(node, offset);
  }

  void layout_children() override {
    Control::layout_children();
    offsets_.erase(std::remove_if(offsets_.begin(), offsets_.end(), [](const auto& e) { return !e.first.get(); }),
                   offsets_.end());
    for (auto& [ref, off] : offsets_) place(ref.get(), off);
  }

 private:
  void place(Node2D* n, Vec2 offset) {
    if (n && n->parent() == this) n->position = global_position() + offset;
  }
  std::vector<std::pair<NodeRef<Node2D>, Vec2>> offsets_;
};

}  // namespace vg
