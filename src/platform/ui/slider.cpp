/*
 * Turns pointer, touch and key input into a value within a range and paints the track, fill and
 * grabber for it. Input handlers work out a raw value and pass it to set_value, which cleans it,
 * stores it and tells listeners. value_at and draw_control use matching geometry, so the grabber's
 * centre sits where the pointer maps to.
 */
#include "platform/ui/slider.h"

#include "platform/ui/ui_paint.h"

namespace vg {

Slider::Slider(double min, double max, double step) {
  set_focus_mode(FocusMode::All);
  set_range(min, max, step);
  // set_range has only cleaned the earlier value, so this makes the slider start at its minimum.
  range_.value = range_.min;
}

// Ignores the whole call if a number is not finite. A max below min collapses the range to min,
// and a negative step becomes 0. The value is cleaned again without emitting value_changed.
void Slider::set_range(double min, double max, double step) {
  if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(step)) return;
  range_.min = min;
  range_.max = std::max(min, max);
  range_.step = step > 0 ? step : 0;
  range_.value = range_.clean(range_.value);
}

void Slider::set_value(double v) {
  const double c = range_.clean(v);
  // Compares the cleaned value, so a drag that stays within one step emits nothing.
  if (c == range_.value) return;
  range_.value = c;
  value_changed.emit(c);
}

Vec2 Slider::content_minimum_size() const {
  const float g = get_constant("grabber_size");
  return Vec2(g * 4, g + 4);
}

// With a grabber of 20 and a rect at x 100 that is 220 wide, usable is 200 and x = 210 gives t =
// 0.5. The floor of 1 avoids dividing by zero on a narrow slider.
double Slider::value_at(float x) const {
  const float g = get_constant("grabber_size");
  const Rect2 r = global_rect();
  const float usable = std::max(1.0f, r.size.x - g);
  const double t = std::clamp(static_cast<double>((x - r.position.x - g / 2) / usable), 0.0, 1.0);
  return range_.min + t * (range_.max - range_.min);
}

bool Slider::gui_input(const UiEvent& e) {
  using T = UiEvent::Type;
  switch (e.type) {
    case T::PointerDown:
    case T::TouchDown:
      if (e.type == T::PointerDown && e.button != PointerButton::Left) return false;
      dragging_ = true;
      finger_ = e.type == T::TouchDown ? e.finger : -1;
      set_value(value_at(e.position.x));
      return true;
    case T::PointerMove:
    case T::TouchMove:
      if (!dragging_) return false;
      set_value(value_at(e.position.x));
      return true;
    case T::PointerUp:
    case T::TouchUp:
    case T::Cancel:
      dragging_ = false;
      return true;
    case T::KeyDown: {
      // Without a step, a key press moves a twentieth of the range: 0 to 200 moves by 10.
      const double step = range_.step > 0 ? range_.step : (range_.max - range_.min) / 20;
      if (e.key == UiKey::Left || e.key == UiKey::PadLeft) {
        set_value(range_.value - step);
        return true;
      }
      if (e.key == UiKey::Right || e.key == UiKey::PadRight) {
        set_value(range_.value + step);
        return true;
      }
      if (e.key == UiKey::Home) {
        set_value(range_.min);
        return true;
      }
      if (e.key == UiKey::End) {
        set_value(range_.max);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

void Slider::draw_control(Canvas& canvas) {
  const Rect2 r = global_rect();
  const float g = get_constant("grabber_size");
  const float th = get_constant("track_height");
  // Inset by half a grabber at each end, so the grabber stays inside the rect at both extremes.
  const Rect2 track(r.position.x + g / 2, r.position.y + (r.size.y - th) / 2, std::max(0.0f, r.size.x - g), th);
  if (const StyleBox* b = get_style("track")) ui_paint_style(canvas, *b, track);
  const float gx = track.position.x + track.size.x * static_cast<float>(range_.ratio());
  if (const StyleBox* b = get_style("track_fill")) {
    ui_paint_style(canvas, *b, Rect2(track.position.x, track.position.y, gx - track.position.x, th));
  }
  if (const StyleBox* b = get_style("grabber")) {
    ui_paint_style(canvas, *b, Rect2(gx - g / 2, r.position.y + (r.size.y - g) / 2, g, g));
  }
}

}  // namespace vg
