/*
 * Paints a background, a fill as wide as the value's share of the range and, if asked, a centred
 * percentage. The value is cleaned by range_ whenever it or the range is set, so drawing only has
 * to turn the ratio into pixels.
 */
#include "platform/ui/progress_bar.h"

#include <algorithm>
#include <string>

#include "platform/ui/ui_paint.h"
#include "platform/ui/ui_text.h"

namespace vg {

ProgressBar::ProgressBar() { set_pointer_filter(PointerFilter::Ignore); }

void ProgressBar::set_range(double min, double max) {
  // A non-finite bound leaves the old range whole.
  if (!std::isfinite(min) || !std::isfinite(max)) return;
  range_.min = min;
  range_.max = std::max(min, max);
  range_.value = range_.clean(range_.value);
}

void ProgressBar::set_fill_color(Color c) {
  // Starts from a copy of the current fill style so that only its colour changes.
  StyleBox fill = get_style("fill") ? *get_style("fill") : StyleBox();
  fill.bg_color = c;
  set_style_override("fill", fill);
}

Vec2 ProgressBar::content_minimum_size() const {
  if (!show_percentage_) return Vec2(16, 8);
  // The height follows the font only while the percentage is shown.
  return Vec2(16, ui_line_height(metrics(), font_size()));
}

void ProgressBar::draw_control(Canvas& canvas) {
  const Rect2 r = global_rect();
  if (const StyleBox* b = get_style("background")) ui_paint_style(canvas, *b, r);
  // An empty range (max equal to min) has ratio 0, so no fill is drawn.
  const float w = r.size.x * static_cast<float>(std::clamp(range_.ratio(), 0.0, 1.0));
  if (const StyleBox* f = get_style("fill"); f && w > 0) {
    StyleBox fill = *f;
    // Rounded ends never grow past the filled part.
    for (auto& c : fill.corner_radius) c = std::min(c, w / 2);
    ui_paint_style(canvas, fill, Rect2(r.position.x, r.position.y, w, r.size.y));
  }
  if (show_percentage_) {
    // Rounded to the nearest whole: 2 of 3 shows "67%".
    const std::string text = std::to_string(static_cast<int>(std::lround(range_.ratio() * 100))) + "%";
    const int fs = font_size();
    const float tw = ui_text_width(metrics(), text, fs);
    const float th = ui_line_height(metrics(), fs);
    ui_paint_text(canvas, Vec2(r.position.x + (r.size.x - tw) / 2, r.position.y + (r.size.y - th) / 2), text, fs,
                  get_color("font_color"), 2, Color(0.04f, 0.12f, 0.2f, 1));
  }
}

}  // namespace vg
