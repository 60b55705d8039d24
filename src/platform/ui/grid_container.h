#pragma once
// A grid with a fixed number of columns; each column is as wide as its widest
// child and each row as tall as its tallest. Columns (rows) holding a child
// with the expand flag share the free width (height).
#include "platform/ui/control.h"

namespace vg {

class GridContainer : public Container {
 public:
  explicit GridContainer(int columns = 1) : columns_(columns < 1 ? 1 : columns) {}
  std::string theme_kind() const override { return "GridContainer"; }
  void set_columns(int c) {
    columns_ = c < 1 ? 1 : c;
    queue_layout();
  }
  int columns() const { return columns_; }
  void set_separation(float h, float v) {
    set_constant_override("h_separation", h);
    set_constant_override("v_separation", v);
  }
  Vec2 content_minimum_size() const override;
  void layout_children() override;

 private:
  void measure(std::vector<float>& widths, std::vector<float>& heights) const;
  int columns_;
};

}  // namespace vg
