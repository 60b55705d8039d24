/*
 * Draws a square indicator in front of the caption, leaving the press logic to BaseButton and the
 * caption to Button. The on state shows in the square alone, because the surrounding box uses the
 * frame style, which ignores the toggle.
 */
#include "platform/ui/check_box.h"

#include <algorithm>

#include "platform/ui/ui_paint.h"

namespace vg {

CheckBox::CheckBox(std::string text) : Button(std::move(text)) {
  set_toggle_mode(true);
  // Left alignment makes the caption start right after the indicator, not centred in the remaining
  // width.
  set_content_align(HAlign::Left);
}

Vec2 CheckBox::content_minimum_size() const {
  const Vec2 t = caption_size();
  const float ind = indicator_size();
  // With separation 8 and a caption 60 wide, the width is 24 + 8 + 60 = 92; without a caption it
  // is the indicator's 24.
  Vec2 c(ind + (t.x > 0 ? get_constant("h_separation") + t.x : 0), std::max(ind, t.y));
  if (const StyleBox* b = get_style("normal")) c = c + b->minimum_size();
  return c;
}

void CheckBox::draw_control(Canvas& canvas) {
  const Rect2 r = global_rect();
  if (const StyleBox* box = get_style(frame_style_name())) ui_paint_style(canvas, *box, r);
  const StyleBox* normal = get_style("normal");
  const Rect2 area = normal ? normal->content_rect(r) : r;
  const float ind = indicator_size();
  const Rect2 box(area.position.x, area.position.y + (area.size.y - ind) / 2, ind, ind);
  const Color check = get_color("check_color");
  // One colour serves the border and, when on, the fill, so disabling dims both together.
  const Color ink = is_disabled() ? get_color("font_disabled_color") : check;
  StyleBox frame(is_pressed() ? ink : Color(0, 0, 0, 0.25f));
  frame.set_border(2, ink).set_corner_radius_all(6);
  ui_paint_style(canvas, frame, box);
  if (is_pressed()) {
    // A tick of two strokes in the background colour of the box.
    const Color mark(0.06f, 0.16f, 0.25f, 1);
    // Points are fractions of the side, so the tick follows the indicator's size.
    const Vec2 a(box.position.x + ind * 0.24f, box.position.y + ind * 0.52f);
    const Vec2 b(box.position.x + ind * 0.42f, box.position.y + ind * 0.70f);
    const Vec2 c(box.position.x + ind * 0.76f, box.position.y + ind * 0.30f);
    canvas.line(a, b, mark, 3);
    canvas.line(b, c, mark, 3);
  }
  const float sep = get_constant("h_separation");
  // The clamp keeps the caption area from getting a negative width in a very narrow control.
  draw_content(canvas, Rect2(box.position.x + ind + sep, area.position.y, std::max(0.0f, area.size.x - ind - sep),
                             area.size.y));
}

}  // namespace vg
