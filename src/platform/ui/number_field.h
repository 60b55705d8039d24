#pragma once
// A text entry for a number: digits only, stepped by Up/Down or the arrows at
// its right end, checked and clamped when Enter is pressed or focus leaves.
#include "platform/ui/range.h"
#include "platform/ui/text_entry.h"

namespace vg {

class NumberField : public TextEntry {
 public:
  NumberField(double min = 0, double max = 100, double step = 1);
  std::string theme_kind() const override { return "NumberField"; }

  void set_range(double min, double max, double step);
  double value() const { return range_.value; }
  // Emits `value_changed` when the value changes; the silent form never does.
  void set_value(double v);
  void set_value_no_signal(double v);
  // Up/Down step the value (default); off, they move focus like elsewhere.
  void set_arrow_keys_step(bool on) { arrow_keys_step_ = on; }
  std::string format(double v) const;

  Vec2 content_minimum_size() const override;
  bool gui_input(const UiEvent& e) override;
  void draw_control(Canvas& canvas) override;
  void on_focus_changed(bool focused) override;

  Signal<double> value_changed;

 protected:
  bool accept_char(char32_t c) const override;
  void on_submit() override;

 private:
  void commit();
  Rect2 arrows_rect() const;
  RangeValue range_;
  bool arrow_keys_step_ = true;
  static constexpr float kArrowW = 24;
};

}  // namespace vg
