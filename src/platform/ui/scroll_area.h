#pragma once
// A vertical scroll area around one content child: mouse wheel, dragging on
// touch (a drag takes over a press that started on a child), keys while it
// has focus, and it keeps the focused descendant in view.
#include "platform/ui/control.h"

namespace vg {

class ScrollArea : public Container {
 public:
  ScrollArea();
  std::string theme_kind() const override { return "ScrollArea"; }

  float scroll() const { return scroll_; }
  void set_scroll(float y);
  float max_scroll() const;
  Control* content() const;

  void set_follow_focus(bool f) { follow_focus_ = f; }
  bool follow_focus() const { return follow_focus_; }
  void set_drag_with_mouse(bool d) { drag_with_mouse_ = d; }
  bool drag_with_mouse() const { return drag_with_mouse_; }
  void set_wheel_step(float px) { wheel_step_ = px; }
  // While the area itself has focus: Up/Down scroll by `line` px, Page Up/Down
  // by `page_fraction` of the visible height (whole pixels), Home/End to the
  // ends. These six keys are consumed even at an end unless told otherwise.
  void set_key_scrolling(float line, float page_fraction, bool consume_at_ends = true) {
    key_step_ = line;
    page_fraction_ = page_fraction;
    consume_at_ends_ = consume_at_ends;
  }
  // Kept between the control and the edge when following focus.
  void set_follow_margin(float px) { follow_margin_ = px; }

  // Scrolls the least amount that shows `c` (a descendant) whole.
  void ensure_visible(const Control* c);
  bool can_drag(bool touch) const { return (touch || drag_with_mouse_) && max_scroll() > 0; }
  void begin_drag(Vec2 at);
  void drag_to(Vec2 at);
  void end_drag() { dragging_ = false; }
  bool dragging() const { return dragging_; }

  Vec2 content_minimum_size() const override;
  void layout_children() override;
  bool gui_input(const UiEvent& e) override;
  void draw_control(Canvas& canvas) override;

  Signal<float> scrolled;

  static constexpr float kGutter = 12;  // room kept for the scroll bar

 private:
  float scroll_ = 0;
  float content_height_ = 0;
  bool follow_focus_ = true;
  bool drag_with_mouse_ = false;
  float wheel_step_ = 56;
  float key_step_ = 64;
  float page_fraction_ = 0.8f;
  bool consume_at_ends_ = true;
  float follow_margin_ = 8;
  bool dragging_ = false;
  Vec2 drag_origin_;
  float drag_start_scroll_ = 0;
};

}  // namespace vg
