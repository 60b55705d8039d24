#pragma once
// Every drawing call of the toolkit goes through these few functions, all in
// screen coordinates.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/style_box.h"
#include "platform/ui/ui_geometry.h"

namespace vg {

void ui_paint_style(Canvas& canvas, const StyleBox& box, Rect2 rect, float opacity = 1);
void ui_paint_rect(Canvas& canvas, Rect2 rect, Color color);
void ui_paint_rounded_rect(Canvas& canvas, Rect2 rect, Color color, float radius);
// `top_left` is the top of the line box; the text is drawn on one line.
void ui_paint_text(Canvas& canvas, Vec2 top_left, std::string_view text, int size, Color color, float outline = 0,
                   Color outline_color = Color(0, 0, 0, 1));
void ui_paint_image(Canvas& canvas, const AtlasRegion& image, Rect2 dest, Color modulate);
// Colour stops at offsets 0..1 along x (horizontal) or y.
void ui_paint_gradient(Canvas& canvas, Rect2 rect, const std::vector<std::pair<float, Color>>& stops,
                       bool horizontal);
void ui_push_clip(Canvas& canvas, Rect2 rect);
void ui_pop_clip(Canvas& canvas);

}  // namespace vg
