/*
 * Draws a toggle button as a caption with a sliding track at its right edge. The pressed state
 * held by the Button base picks the fill colour and the knob's side. Measuring and drawing share
 * the track size, the separation and the "normal" style's margins, so change them together.
 */
#include "platform/ui/switch.h"

#include <algorithm>

#include "platform/ui/ui_paint.h"

namespace vg {

Switch::Switch(std::string text) : Button(std::move(text)) {
  set_toggle_mode(true);
  set_content_align(HAlign::Left);
}

Vec2 Switch::content_minimum_size() const {
  const Vec2 t = caption_size();
  Vec2 c(kTrackW + (t.x > 0 ? get_constant("h_separation") + t.x : 0), std::max(kTrackH, t.y));
  if (const StyleBox* b = get_style("normal")) c = c + b->minimum_size();
  return c;
}

void Switch::draw_control(Canvas& canvas) {
  const Rect2 r = global_rect();
  if (const StyleBox* box = get_style(frame_style_name())) ui_paint_style(canvas, *box, r);
  const StyleBox* normal = get_style("normal");
  // Uses "normal" even when the frame is painted in another style, so the content does not shift
  // between states.
  const Rect2 area = normal ? normal->content_rect(r) : r;
  const Rect2 track(area.position.x + area.size.x - kTrackW, area.position.y + (area.size.y - kTrackH) / 2, kTrackW,
                    kTrackH);
  const bool on = is_pressed();
  Color fill = on ? get_color("check_color") : get_color("track_off_color");
  if (is_disabled()) fill = fill.with_alpha(0.45f);
  StyleBox t(fill);
  t.set_corner_radius_all(kTrackH / 2).set_border(1, get_color("check_color").with_alpha(0.6f));
  ui_paint_style(canvas, t, track);
  const float knob = kTrackH - 6;
  // The knob is 20 wide, so it starts 25 from the track's left edge when on (48 - 3 - 20) and 3
  // when off.
  const float kx = on ? track.position.x + kTrackW - 3 - knob : track.position.x + 3;
  ui_paint_rounded_rect(canvas, Rect2(kx, track.position.y + 3, knob, knob), get_color("font_color"), knob / 2);
  draw_content(canvas, Rect2(area.position.x, area.position.y,
                             std::max(0.0f, area.size.x - kTrackW - get_constant("h_separation")), area.size.y));
}

}  // namespace vg
