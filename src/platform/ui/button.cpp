/*
 * Measures and paints a caption with an optional icon. The same caption and icon sizes feed both
 * the minimum size and the drawing, so the space requested matches the space used. The box follows
 * the button's state, while the content is placed by the "normal" style in every state.
 */
#include "platform/ui/button.h"

#include <algorithm>

#include "platform/ui/ui_paint.h"
#include "platform/ui/ui_text.h"

namespace vg {

Vec2 Button::icon_draw_size() const {
  if (!icon_.valid()) return Vec2();
  Vec2 s = icon_.source.size;
  // Height shrinks by the same factor: a 64x32 icon limited to 16 is drawn 16x8.
  if (icon_max_width_ > 0 && s.x > icon_max_width_) s = Vec2(icon_max_width_, s.y * icon_max_width_ / s.x);
  return s;
}

Vec2 Button::caption_size() const {
  if (text_.empty()) return Vec2();
  const int fs = font_size();
  const TextMetrics* m = metrics();
  float w = 0;
  int lines = 0;
  std::size_t start = 0;
  // The last piece is counted even when empty, so "a\n" measures as two lines. draw_content splits
  // the same way and must stay in step, or the block height would not match the lines drawn.
  while (true) {
    const std::size_t nl = text_.find('\n', start);
    w = std::max(w, ui_text_width(m, std::string_view(text_).substr(start, nl == std::string::npos ? std::string::npos : nl - start), fs));
    ++lines;
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return Vec2(w, ui_line_height(m, fs) * static_cast<float>(lines));
}

void Button::set_text(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  queue_layout();
}

Vec2 Button::content_minimum_size() const {
  const Vec2 t = caption_size();
  const Vec2 i = icon_draw_size();
  // The gap counts only when there is both a caption and an icon.
  const float sep = (t.x > 0 && i.x > 0) ? get_constant("h_separation") : 0;
  Vec2 c(t.x + i.x + sep, std::max(t.y, i.y));
  // Padding comes from "normal" whatever the state, so hovering or pressing does not change the
  // size the parent lays out.
  if (const StyleBox* b = get_style("normal")) c = c + b->minimum_size();
  return c;
}

void Button::draw_content(Canvas& canvas, Rect2 area) {
  const Vec2 t = caption_size();
  const Vec2 i = icon_draw_size();
  const float sep = (t.x > 0 && i.x > 0) ? get_constant("h_separation") : 0;
  const float total = t.x + i.x + sep;
  float x = area.position.x;
  // Content wider than the area spills equally on both sides: 120 in 100 starts 10 to the left.
  if (content_align_ == HAlign::Center) x += (area.size.x - total) / 2;
  if (content_align_ == HAlign::Right) x += area.size.x - total;
  if (i.x > 0) {
    const Rect2 dest(x, area.position.y + (area.size.y - i.y) / 2, i.x, i.y);
    ui_paint_image(canvas, icon_, dest, is_disabled() ? Color(1, 1, 1, 0.5f) : Color(1, 1, 1, 1));
    // Without a caption sep is 0, so this step then adds only the icon's width.
    x += i.x + sep;
  }
  if (text_.empty()) return;
  const int fs = font_size();
  const TextMetrics* m = metrics();
  const float lh = ui_line_height(m, fs);
  const Color color = get_color(state_color_name());
  float y = area.position.y + (area.size.y - t.y) / 2;
  std::size_t start = 0;
  while (true) {
    const std::size_t nl = text_.find('\n', start);
    const std::string_view line =
        std::string_view(text_).substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // Each line centred inside the caption block.
    const float lw = ui_text_width(m, line, fs);
    float lx = x;
    // In a block 80 wide, a line of 50 starts 15 in; the longest line starts at x.
    if (content_align_ == HAlign::Center) lx = x + (t.x - lw) / 2;
    if (content_align_ == HAlign::Right) lx = x + t.x - lw;
    ui_paint_text(canvas, Vec2(lx, y), line, fs, color);
    y += lh;
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

void Button::draw_control(Canvas& canvas) {
  const Rect2 r = global_rect();
  const StyleBox* box = get_style(state_style_name());
  // A theme may leave out a state's style; the normal box then stands in.
  if (!box) box = get_style("normal");
  if (box) ui_paint_style(canvas, *box, r);
  const StyleBox* normal = get_style("normal");
  // Using the normal style's content rectangle keeps the caption still when the pressed style has
  // other margins.
  draw_content(canvas, normal ? normal->content_rect(r) : r);
}

}  // namespace vg
