#pragma once
// Text on one or more lines: alignment, word wrap, an ellipsis when cut, an outline.
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace vg {

class Label : public Control {
 public:
  Label() : Label(std::string()) {}
  explicit Label(std::string text);
  std::string theme_kind() const override { return "Label"; }

  void set_text(std::string t);
  const std::string& text() const { return text_; }
  void set_align(HAlign h, VAlign v = VAlign::Top) {
    h_align_ = h;
    v_align_ = v;
    queue_layout();
  }
  HAlign h_align() const { return h_align_; }
  VAlign v_align() const { return v_align_; }
  void set_autowrap(bool w) {
    wrap_ = w;
    queue_layout();
  }
  bool autowrap() const { return wrap_; }
  void set_ellipsis(bool e) {
    ellipsis_ = e;
    queue_layout();
  }
  bool ellipsis() const { return ellipsis_; }
  void set_color(Color c) { set_color_override("font_color", c); }
  void set_outline(float size, Color c) {
    set_constant_override("outline_size", size);
    set_color_override("outline_color", c);
  }
  // The lines as they are drawn at the current width.
  std::vector<std::string> visible_lines() const;

  Vec2 content_minimum_size() const override;
  void draw_control(Canvas& canvas) override;

 private:
  std::string text_;
  HAlign h_align_ = HAlign::Left;
  VAlign v_align_ = VAlign::Top;
  bool wrap_ = false;
  bool ellipsis_ = false;
  // The last wrap, kept while the text, size, width and metrics stay the same
  // (a menu lays out and draws the same labels every frame).
  struct Wrapped {
    std::string text;
    int size = 0;
    float width = 0;
    const TextMetrics* metrics = nullptr;
    std::vector<std::string> lines;
    bool valid = false;
  };
  mutable Wrapped wrapped_;
};

}  // namespace vg
