/*
 * Keeps a number in range_ and its formatted text in the inherited text entry. Typing changes just
 * the text; commit() parses it on Enter, on loss of focus and before a step, and passes the result
 * to set_value(), which cleans it, rewrites the text and emits value_changed if the number
 * differs. Changes to the range and the silent setter rewrite the text without a signal.
 */
#include "platform/ui/number_field.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/ui/ui_paint.h"

namespace vg {

NumberField::NumberField(double min, double max, double step) {
  set_range(min, max, step);
  // Reads range_.min, not the argument: set_range() ignores non-finite arguments and leaves the
  // defaults in place.
  range_.value = range_.min;
  set_text_no_signal(format(range_.value));
  set_max_length(24);
}

void NumberField::set_range(double min, double max, double step) {
  if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(step)) return;
  range_.min = min;
  // A maximum below the minimum collapses the range to the single value min.
  range_.max = std::max(min, max);
  range_.step = step > 0 ? step : 0;
  range_.value = range_.clean(range_.value);
  set_text_no_signal(format(range_.value));
}

std::string NumberField::format(double v) const {
  int decimals = 0;
  if (range_.step > 0 && range_.step < 1) {
    // Enough decimals for the step's size: 0.01 gives 2, and 0.05 gives 1.3, rounded up to 2. The
    // 1e-9 stops a logarithm that lands just above a whole number from adding a digit.
    decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(range_.step) - 1e-9)), 0, 6);
  } else if (range_.step == 0) {
    decimals = 2;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

void NumberField::set_value(double v) {
  const double c = range_.clean(v);
  // The text is rewritten before the equality test. With a range of 0 to 100 and the value at 100,
  // typing 150 cleans to 100: no signal, but the text must still go back to "100".
  set_text_no_signal(format(c));
  if (c == range_.value) return;
  range_.value = c;
  value_changed.emit(c);
}

void NumberField::set_value_no_signal(double v) {
  range_.value = range_.clean(v);
  set_text_no_signal(format(range_.value));
}

bool NumberField::accept_char(char32_t c) const {
  // Filters single characters only, so "1-2" can be typed; commit() judges the whole text.
  return (c >= U'0' && c <= U'9') || c == U'-' || c == U'.';
}

void NumberField::commit() {
  const std::string t = text();
  double v = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  // The parse must use up the whole text: "1-2" stops after the 1 and is rejected, as is an empty
  // field.
  if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v)) {
    set_text_no_signal(format(range_.value));  // not a number: back to the last good value
    return;
  }
  set_value(v);
}

void NumberField::on_submit() {
  // Committing first means value_changed comes before text_submitted, which then carries the
  // cleaned text.
  commit();
  text_submitted.emit(text());
}

void NumberField::on_focus_changed(bool focused) {
  if (!focused) commit();
  TextEntry::on_focus_changed(focused);
}

Rect2 NumberField::arrows_rect() const {
  const Rect2 r = global_rect();
  return Rect2(r.position.x + r.size.x - kArrowW - 4, r.position.y + 4, kArrowW, r.size.y - 8);
}

Vec2 NumberField::content_minimum_size() const {
  return TextEntry::content_minimum_size() + Vec2(kArrowW, 0);
}

bool NumberField::gui_input(const UiEvent& e) {
  using T = UiEvent::Type;
  // A continuous field (step 0) still needs a step for its arrows and keys, so it moves by 1.
  const double step = range_.step > 0 ? range_.step : 1;
  if ((e.type == T::PointerDown || e.type == T::TouchDown) && arrows_rect().contains(e.position)) {
    if (e.type == T::PointerDown && e.button != PointerButton::Left) return false;
    const Rect2 a = arrows_rect();
    // Takes over typed text first, so the step starts from what is shown: 42 typed over 10, then
    // up, gives 43 and emits both 42 and 43.
    commit();
    set_value(range_.value + (e.position.y < a.position.y + a.size.y / 2 ? step : -step));
    return true;
  }
  if (e.type == T::KeyDown && arrow_keys_step_ && (e.key == UiKey::Up || e.key == UiKey::Down)) {
    commit();
    set_value(range_.value + (e.key == UiKey::Up ? step : -step));
    model_.move_end(false);
    return true;
  }
  return TextEntry::gui_input(e);
}

void NumberField::draw_control(Canvas& canvas) {
  TextEntry::draw_control(canvas);
  const Rect2 a = arrows_rect();
  const Color c = get_color("font_color");
  const float cx = a.position.x + a.size.x / 2;
  const float s = 5;
  const float up_y = a.position.y + a.size.y * 0.3f;
  const float dn_y = a.position.y + a.size.y * 0.7f;
  const Vec2 up[3] = {Vec2(cx - s, up_y + s / 2), Vec2(cx + s, up_y + s / 2), Vec2(cx, up_y - s / 2)};
  const Vec2 dn[3] = {Vec2(cx - s, dn_y - s / 2), Vec2(cx + s, dn_y - s / 2), Vec2(cx, dn_y + s / 2)};
  canvas.fill_polygon(up, c);
  canvas.fill_polygon(dn, c);
}

}  // namespace vg
