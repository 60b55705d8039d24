#pragma once
// A box style: background, per-side borders, rounded corners, shadow and the
// inner margin that keeps content off the edges.
#include <array>

#include "platform/render/shape_builder.h"
#include "platform/ui/ui_geometry.h"

namespace vg {

enum Corner { kCornerTopLeft = 0, kCornerTopRight = 1, kCornerBottomRight = 2, kCornerBottomLeft = 3 };

struct StyleBox {
  Color bg_color{0, 0, 0, 0};
  bool draw_center = true;
  std::array<float, 4> border_width{0, 0, 0, 0};  // by Side
  std::array<Color, 4> border_color{Color(0, 0, 0, 0), Color(0, 0, 0, 0), Color(0, 0, 0, 0), Color(0, 0, 0, 0)};
  std::array<float, 4> corner_radius{0, 0, 0, 0};  // by Corner
  Color shadow_color{0, 0, 0, 0};
  float shadow_size = 0;
  Vec2 shadow_offset;
  std::array<float, 4> content_margin{0, 0, 0, 0};  // by Side
  // Grows (positive) or shrinks the drawn box beyond the control's rect, e.g. a
  // focus ring drawn just outside a button.
  float expand_margin = 0;

  StyleBox() = default;
  explicit StyleBox(Color bg) : bg_color(bg) {}

  StyleBox& set_bg(Color c) {
    bg_color = c;
    return *this;
  }
  StyleBox& set_border_width_all(float w) {
    border_width = {w, w, w, w};
    return *this;
  }
  StyleBox& set_border_width(Side s, float w) {
    border_width[s] = w;
    return *this;
  }
  StyleBox& set_border_color_all(Color c) {
    border_color = {c, c, c, c};
    return *this;
  }
  StyleBox& set_border_color(Side s, Color c) {
    border_color[s] = c;
    return *this;
  }
  StyleBox& set_border(float w, Color c) { return set_border_width_all(w).set_border_color_all(c); }
  StyleBox& set_corner_radius_all(float r) {
    corner_radius = {r, r, r, r};
    return *this;
  }
  StyleBox& set_content_margin_all(float m) {
    content_margin = {m, m, m, m};
    return *this;
  }
  StyleBox& set_content_margin(Side s, float m) {
    content_margin[s] = m;
    return *this;
  }
  StyleBox& set_shadow(Color c, float size, Vec2 offset = Vec2()) {
    shadow_color = c;
    shadow_size = size;
    shadow_offset = offset;
    return *this;
  }

  float margin(Side s) const { return content_margin[s]; }
  Vec2 minimum_size() const {
    return Vec2(content_margin[kSideLeft] + content_margin[kSideRight],
                content_margin[kSideTop] + content_margin[kSideBottom]);
  }
  // The area left for content inside `r`.
  Rect2 content_rect(Rect2 r) const;
  BoxStyle to_box_style() const;
  bool is_empty() const;
};

// Opaque grey boxes etc. are built by the default theme; this makes a flat box in one call.
StyleBox flat_box(Color bg, float radius = 0, float margin = 0);
Color with_alpha(Color c, float a);
Color color_hex(unsigned rgb, float alpha = 1.0f);  // 0xRRGGBB
Color lighten(Color c, float amount);
Color darken(Color c, float amount);

}  // namespace vg
