#pragma once
// A horizontal slider. Drag or tap the track; Left/Right step it while it has focus.
#include <cstdint>

#include "platform/ui/control.h"
#include "platform/ui/range.h"

namespace vg {

class Slider : public Control {
 public:
  Slider(double min = 0, double max = 1, double step = 0.05);
  std::string theme_kind() const override { return "Slider"; }

  void set_range(double min, double max, double step);
  double min() const { return range_.min; }
  double max() const { return range_.max; }
  double step() const { return range_.step; }
  double value() const { return range_.value; }
  // Emits `value_changed` when the value changes; the silent form never does.
  void set_value(double v);
  void set_value_no_signal(double v) { range_.value = range_.clean(v); }
  bool is_dragging() const { return dragging_; }

  Vec2 content_minimum_size() const override;
  bool gui_input(const UiEvent& e) override;
  void draw_control(Canvas& canvas) override;

  Signal<double> value_changed;

 private:
  double value_at(float x) const;
  RangeValue range_;
  bool dragging_ = false;
  std::int64_t finger_ = -2;
};

}  // namespace vg
