/*
 * Keeps an off-screen view's logical size, pixel size and texture in step. Size setters only store
 * values; prepare_target() later applies the pixel size to the texture, and WorldImage draws that
 * texture once it is valid.
 */
#include "platform/render/world_view.h"

#include <algorithm>
#include <cmath>

#include "platform/render/canvas.h"

namespace vg {

namespace {
// 719.5 becomes 720, 0.2 and NaN become 1, and 20000 is cut to 16384.
Vec2 whole_size(Vec2 s) {
  const float x = std::isfinite(s.x) ? std::max(1.0f, std::round(s.x)) : 1.0f;
  const float y = std::isfinite(s.y) ? std::max(1.0f, std::round(s.y)) : 1.0f;
  return {std::min(x, 16384.0f), std::min(y, 16384.0f)};
}
}  // namespace

// The lower bound of 1 keeps the divisions in canvas_transform() away from zero.
void WorldView::set_logical_size(Vec2 size) {
  logical_size_ = {std::isfinite(size.x) ? std::max(1.0f, size.x) : 1.0f, std::isfinite(size.y) ? std::max(1.0f, size.y) : 1.0f};
}

void WorldView::set_pixel_size(Vec2 size) { pixel_size_ = whole_size(size); }

float WorldView::clamp_render_scale(float scale) {
  // Tested first because std::clamp would pass NaN through.
  if (!std::isfinite(scale)) return kMaxRenderScale;
  return std::clamp(scale, kMinRenderScale, kMaxRenderScale);
}

void WorldView::resize_for(Vec2 basis, float render_scale) { set_pixel_size(basis * clamp_render_scale(render_scale)); }

void WorldView::set_filter(TextureFilter filter) {
  filter_ = filter;
  if (target_) target_->set_filter(filter);
}

Transform2D WorldView::canvas_transform() const {
  const Transform2D stretch = Transform2D::scaling({pixel_size_.x / logical_size_.x, pixel_size_.y / logical_size_.y});
  return stretch * camera_.view_transform(logical_size_);
}

RenderTarget* WorldView::prepare_target(SDL_Renderer* renderer) {
  const int w = static_cast<int>(pixel_size_.x), h = static_cast<int>(pixel_size_.y);
  // A texture belongs to the renderer that made it, so another renderer needs a new target.
  if (!target_ || target_->renderer() != renderer) target_ = std::make_unique<RenderTarget>(renderer, w, h, filter_);
  else target_->resize(w, h);
  return target_->valid() ? target_.get() : nullptr;
}

void WorldImage::draw(Canvas& canvas) {
  WorldView* v = view_.get();
  if (!v || !v->target() || !v->target()->valid()) return;
  RenderTarget* t = v->target();
  t->set_filter(filter);
  canvas.draw_texture_rect(*t, Rect2{{0, 0}, size});
}

}  // namespace vg
