/*
 * Answers layout and paint questions about a box style and offers small helpers for building boxes
 * and colours. Layout uses content_rect, while painting uses to_box_style, which leaves out
 * content_margin and expand_margin.
 */
#include "platform/ui/style_box.h"

#include <algorithm>

namespace vg {

// A width of 100 with margins 8 and 12 leaves 80. Margins wider than the box give size 0, not a
// negative one.
Rect2 StyleBox::content_rect(Rect2 r) const {
  const float w = std::max(0.0f, r.size.x - content_margin[kSideLeft] - content_margin[kSideRight]);
  const float h = std::max(0.0f, r.size.y - content_margin[kSideTop] - content_margin[kSideBottom]);
  return Rect2(r.position.x + content_margin[kSideLeft], r.position.y + content_margin[kSideTop], w, h);
}

// Only visible paint counts: a style with margins alone is still empty.
bool StyleBox::is_empty() const {
  if (draw_center && bg_color.a > 0) return false;
  if (shadow_size > 0 && shadow_color.a > 0) return false;
  for (int s = 0; s < 4; ++s) {
    if (border_width[s] > 0 && border_color[s].a > 0) return false;
  }
  return true;
}

BoxStyle StyleBox::to_box_style() const {
  BoxStyle b;
  b.background = bg_color;
  b.draw_center = draw_center;
  b.border_width = border_width;
  b.border_color = border_color;
  b.corner_radius = corner_radius;
  b.shadow_color = shadow_color;
  b.shadow_size = shadow_size;
  b.shadow_offset = shadow_offset;
  return b;
}

StyleBox flat_box(Color bg, float radius, float margin) {
  StyleBox b(bg);
  b.set_corner_radius_all(radius);
  b.set_content_margin_all(margin);
  return b;
}

Color with_alpha(Color c, float a) {
  c.a = a;
  return c;
}

// 0xFF8000 gives 1.0, 128 / 255 (about 0.5) and 0; bits above the low 24 are ignored.
Color color_hex(unsigned rgb, float alpha) {
  return Color(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
               static_cast<float>(rgb & 0xFF) / 255.0f, alpha);
}

// Moves each channel part of the way to 1 and keeps alpha: 0.2 with amount 0.5 gives 0.6.
Color lighten(Color c, float amount) {
  c.r += (1.0f - c.r) * amount;
  c.g += (1.0f - c.g) * amount;
  c.b += (1.0f - c.b) * amount;
  return c;
}

Color darken(Color c, float amount) {
  c.r *= 1.0f - amount;
  c.g *= 1.0f - amount;
  c.b *= 1.0f - amount;
  return c;
}

}  // namespace vg
