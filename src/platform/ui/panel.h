#pragma once
// Panel: a box style behind children placed by their own anchors.
// PanelBox: the same, but it fits its children inside the style's inner margin.
#include <algorithm>

#include "platform/ui/control.h"
#include "platform/ui/ui_paint.h"

namespace vg {

class Panel : public Control {
 public:
  std::string theme_kind() const override { return "Panel"; }
  void set_style(StyleBox box) { set_style_override("panel", box); }
  void draw_control(Canvas& canvas) override {
    if (const StyleBox* b = get_style("panel")) ui_paint_style(canvas, *b, global_rect());
  }
};

class PanelBox : public Control {
 public:
  std::string theme_kind() const override { return "PanelBox"; }
  void set_style(StyleBox box) { set_style_override("panel", box); }
  void draw_control(Canvas& canvas) override {
    if (const StyleBox* b = get_style("panel")) ui_paint_style(canvas, *b, global_rect());
  }
  Vec2 content_minimum_size() const override {
    Vec2 m;
    for (Control* c : child_controls()) {
      const Vec2 cm = c->minimum_size();
      m = Vec2(std::max(m.x, cm.x), std::max(m.y, cm.y));
    }
    const StyleBox* b = get_style("panel");
    return b ? m + b->minimum_size() : m;
  }
  void layout_children() override {
    const StyleBox* b = get_style("panel");
    const Rect2 area = b ? b->content_rect(local_rect()) : local_rect();
    for (Control* c : child_controls()) fit_child(c, area);
  }
};

}  // namespace vg
