#pragma once
// Keeps each child at its minimum size in the middle of the box.
#include "platform/ui/control.h"

namespace vg {

class CenterBox : public Container {
 public:
  std::string theme_kind() const override { return "CenterBox"; }
  Vec2 content_minimum_size() const override {
    Vec2 m;
    for (Control* c : child_controls()) {
      const Vec2 cm = c->minimum_size();
      m = Vec2(std::max(m.x, cm.x), std::max(m.y, cm.y));
    }
    return m;
  }
  void layout_children() override {
    for (Control* c : child_controls()) {
      const Vec2 m = c->minimum_size();
      c->apply_rect(Rect2((size().x - m.x) / 2, (size().y - m.y) / 2, m.x, m.y));
    }
  }
};

}  // namespace vg
