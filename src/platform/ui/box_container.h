#pragma once
// Rows and columns with a gap between children. Children with the expand
// flag share the free space by their stretch ratio; without any, the children
// are packed at the begin, centre or end.
#include "platform/ui/control.h"

namespace vg {

enum class BoxAlign { Begin, Center, End };

class BoxContainer : public Container {
 public:
  explicit BoxContainer(bool vertical) : vertical_(vertical) {}
  std::string theme_kind() const override { return "BoxContainer"; }
  bool vertical() const { return vertical_; }
  void set_separation(float px) { set_constant_override("separation", px); }
  float separation() const { return get_constant("separation"); }
  void set_alignment(BoxAlign a) {
    align_ = a;
    queue_layout();
  }

  Vec2 content_minimum_size() const override;
  void layout_children() override;

 private:
  bool vertical_;
  BoxAlign align_ = BoxAlign::Begin;
};

class VBox : public BoxContainer {
 public:
  VBox() : BoxContainer(true) {}
};
class HBox : public BoxContainer {
 public:
  HBox() : BoxContainer(false) {}
};

}  // namespace vg
