#pragma once
// A bar filled to the share of its value in its range, with an optional percentage.
#include "platform/ui/control.h"
#include "platform/ui/range.h"

namespace vg {

class ProgressBar : public Control {
 public:
  ProgressBar();
  std::string theme_kind() const override { return "ProgressBar"; }
  void set_range(double min, double max);
  void set_value(double v) { range_.value = range_.clean(v); }
  double value() const { return range_.value; }
  double max() const { return range_.max; }
  double ratio() const { return range_.ratio(); }
  void set_show_percentage(bool s) {
    show_percentage_ = s;
    queue_layout();
  }
  void set_fill_color(Color c);

  Vec2 content_minimum_size() const override;
  void draw_control(Canvas& canvas) override;

 private:
  RangeValue range_{0, 100, 0, 0};
  bool show_percentage_ = false;
};

}  // namespace vg
