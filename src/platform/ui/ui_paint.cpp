/*
 * Draws the toolkit's boxes, rectangles, text, images and gradients on a Canvas, returning early
 * for input that would show nothing. Nothing is kept between calls except the canvas's own clip
 * stack, so each ui_push_clip() needs its ui_pop_clip(). A gradient is gathered into one mesh of
 * coloured quads and drawn with a single call.
 */
#include "platform/ui/ui_paint.h"

#include <algorithm>
#include <cmath>

namespace vg {

void ui_paint_style(Canvas& canvas, const StyleBox& box, Rect2 rect, float opacity) {
  if (box.is_empty()) return;
  // The margin enlarges only what is painted; the caller's rectangle, and with it layout and hit
  // testing, stays the same.
  const Rect2 r = box.expand_margin != 0 ? rect.grow(box.expand_margin) : rect;
  // The pop below tests the same condition; the two must stay alike or the modulate stack gets out
  // of balance.
  if (opacity < 1) canvas.push_modulate(Color(1, 1, 1, opacity));
  canvas.draw_box(r, box.to_box_style());
  if (opacity < 1) canvas.pop_modulate();
}

void ui_paint_rect(Canvas& canvas, Rect2 rect, Color color) {
  if (color.a > 0) canvas.fill_rect(rect, color);
}

void ui_paint_rounded_rect(Canvas& canvas, Rect2 rect, Color color, float radius) {
  if (color.a <= 0) return;
  BoxStyle b;
  b.background = color;
  b.set_corner_radius_all(radius);
  canvas.draw_box(rect, b);
}

void ui_paint_text(Canvas& canvas, Vec2 top_left, std::string_view text, int size, Color color, float outline,
                   Color outline_color) {
  if (text.empty()) return;
  TextStyle style;
  style.size = size;
  style.color = color;
  style.outline = static_cast<int>(std::lround(outline));
  style.outline_color = outline_color;
  // Whole coordinates keep the text off fractional positions: x = 10.4 is drawn at 10.
  canvas.draw_text(text, Vec2(std::round(top_left.x), std::round(top_left.y)), style);
}

void ui_paint_image(Canvas& canvas, const AtlasRegion& image, Rect2 dest, Color modulate) {
  if (!image.valid()) return;
  SpriteStyle style;
  style.tint = modulate;
  canvas.draw_region(image, dest, style);
}

void ui_paint_gradient(Canvas& canvas, Rect2 rect, const std::vector<std::pair<float, Color>>& stops,
                       bool horizontal) {
  if (stops.empty()) return;
  if (stops.size() == 1) {
    ui_paint_rect(canvas, rect, stops.front().second);
    return;
  }
  ShapeBuilder mesh;
  // Maps an offset to a point on the left or top edge: with x = 100 and a width of 200, 0.25 gives
  // x = 150.
  auto at = [&](float t) {
    return horizontal ? Vec2(rect.position.x + rect.size.x * t, rect.position.y)
                      : Vec2(rect.position.x, rect.position.y + rect.size.y * t);
  };
  const Vec2 across = horizontal ? Vec2(0, rect.size.y) : Vec2(rect.size.x, 0);
  // Flat colour before the first stop and after the last one.
  std::vector<std::pair<float, Color>> s = stops;
  // The stops are expected in rising order, as they are not sorted here.
  if (s.front().first > 0) s.insert(s.begin(), {0.0f, s.front().second});
  if (s.back().first < 1) s.push_back({1.0f, s.back().second});
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    const float t0 = std::clamp(s[i].first, 0.0f, 1.0f);
    const float t1 = std::clamp(s[i + 1].first, 0.0f, 1.0f);
    // Two stops at the same offset make a hard colour edge: the empty strip between them is
    // skipped, and the next quad starts with the second colour.
    if (t1 <= t0) continue;
    const int base = static_cast<int>(mesh.vertices.size());
    const Vec2 a = at(t0), b = at(t1);
    mesh.vertices.push_back({a, s[i].second, {}});
    mesh.vertices.push_back({b, s[i + 1].second, {}});
    mesh.vertices.push_back({b + across, s[i + 1].second, {}});
    mesh.vertices.push_back({a + across, s[i].second, {}});
    // Two triangles sharing a diagonal; the second quad has base 4 and adds 4, 5, 6 and 4, 6, 7.
    for (int k : {0, 1, 2, 0, 2, 3}) mesh.indices.push_back(base + k);
  }
  canvas.draw_mesh(mesh);
}

void ui_push_clip(Canvas& canvas, Rect2 rect) { canvas.push_clip(rect); }
void ui_pop_clip(Canvas& canvas) { canvas.pop_clip(); }

}  // namespace vg
