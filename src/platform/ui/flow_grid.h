#pragma once
// Children left to right in rows that wrap at the container's width, each
// child at its minimum size (cards of a collection, chips).
#include "platform/ui/box_container.h"
#include "platform/ui/control.h"

namespace vg {

class FlowGrid : public Container {
 public:
  std::string theme_kind() const override { return "FlowGrid"; }
  void set_separation(float h, float v) {
    set_constant_override("h_separation", h);
    set_constant_override("v_separation", v);
  }
  void set_alignment(BoxAlign a) {
    align_ = a;
    queue_layout();
  }
  Vec2 content_minimum_size() const override;
  void layout_children() override;

 private:
  // Places the children for `width`; returns the height used.
  float flow(float width, bool apply) const;
  BoxAlign align_ = BoxAlign::Begin;
};

}  // namespace vg
