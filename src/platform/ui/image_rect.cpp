/*
 * Draws pictures, flat colours and gradients into a control's screen rect. For images, image_dest
 * is the one source of geometry: draw_control paints there and opaque_cover reports the same area
 * cut to the control. The opaque_cover methods return a rect only if nothing beneath could show
 * through it.
 */
#include "platform/ui/image_rect.h"

#include <algorithm>

#include "platform/ui/ui_paint.h"
#include "platform/ui/ui_root.h"

namespace vg {

ImageRect::ImageRect() { set_pointer_filter(PointerFilter::Ignore); }

Rect2 ImageRect::image_dest() const {
  const Rect2 r = global_rect();
  if (!image_.valid()) return r;
  const Vec2 n = image_.source.size;
  auto placed = [&](Vec2 size) {
    Rect2 d(r.center() - size * 0.5f, size);
    // Cover stays centred whatever the alignment, so the cut is equal on both sides.
    if (stretch_ != ImageStretch::Cover && h_align_ == HAlign::Left) d.position.x = r.position.x;
    if (stretch_ != ImageStretch::Cover && h_align_ == HAlign::Right) d.position.x = r.end().x - size.x;
    return d;
  };
  switch (stretch_) {
    case ImageStretch::Scale: return r;
    case ImageStretch::Center: return placed(n);
    case ImageStretch::Fit:
    case ImageStretch::Cover: {
      // A 100x100 image in a 200x100 rect has ratios 2 and 1: Fit takes 1 and leaves bars at the
      // sides, Cover takes 2 and reaches 50 past the top and bottom.
      const float sx = r.size.x / n.x, sy = r.size.y / n.y;
      const float s = stretch_ == ImageStretch::Fit ? std::min(sx, sy) : std::max(sx, sy);
      return placed(n * s);
    }
  }
  return r;
}

Vec2 ImageRect::content_minimum_size() const {
  return expand_ || !image_.valid() ? Vec2() : image_.source.size;
}

void ImageRect::draw_control(Canvas& canvas) {
  if (!image_.valid()) return;
  const Rect2 dest = image_dest();
  const Rect2 r = global_rect();
  if (stretch_ == ImageStretch::Cover && !r.encloses(dest)) {
    // Cut the source instead of clipping so the result stays one quad.
    const Rect2 vis = dest.intersection(r);
    // Source pixels per screen unit. In the 200x200 Cover case over a 200x100 rect this is 0.5, so
    // the source starts 25 down and is 100x50.
    const Vec2 scale = Vec2(image_.source.size.x / dest.size.x, image_.source.size.y / dest.size.y);
    AtlasRegion part = image_;
    part.source = Rect2(image_.source.position + (vis.position - dest.position) * scale, vis.size * scale);
    ui_paint_image(canvas, part, vis, tint_);
    return;
  }
  ui_paint_image(canvas, image_, dest, tint_);
}

std::optional<Rect2> ImageRect::opaque_cover() {
  if (UiRoot* r = ui_root()) r->layout_before_draw();  // the rect this frame's drawing uses
  // A faded ancestor also rules out cover, as its modulate multiplies into this one. The negated
  // comparisons reject a NaN alpha too.
  if (!image_.valid() || !image_.texture->opaque() || !(tint_.a >= 1.0f) || !(effective_modulate().a >= 1.0f))
    return std::nullopt;
  // Cover and Center can exceed the rect, and Fit can be smaller than it, so only the overlap is
  // claimed.
  return image_dest().intersection(global_rect());
}

void ColorRect::draw_control(Canvas& canvas) { ui_paint_rect(canvas, global_rect(), color_); }

std::optional<Rect2> ColorRect::opaque_cover() {
  // Layout must run first, or the rect returned could be from before a pending change.
  if (UiRoot* r = ui_root()) r->layout_before_draw();
  if (!(color_.a >= 1.0f) || !(effective_modulate().a >= 1.0f)) return std::nullopt;
  return global_rect();
}

void GradientRect::draw_control(Canvas& canvas) { ui_paint_gradient(canvas, global_rect(), stops_, horizontal_); }

}  // namespace vg
