#include "platform/render/scrolling_cache.h"

#include <cmath>

#include "platform/render/canvas.h"

namespace vg {

namespace {
constexpr float kStep = 64.0f;  // picture sizes grow in steps, so a view that changes size a little keeps its picture
float step_up(float v) { return std::ceil(v / kStep) * kStep; }
}  // namespace

void ScrollingCache::reset() {
  picture_.reset();
  area_ = Rect2{};
  paints_ = 0;
}

bool ScrollingCache::draw(Canvas& canvas, std::uint64_t key, std::optional<Rect2> opaque_area,
                          const std::function<void(Canvas&)>& paint) {
  const Transform2D& t = canvas.transform();
  if (t.x.y != 0 || t.y.x != 0 || !(t.x.x > 0) || !(t.y.y > 0)) return false;
  const Rect2 visible = t.inverse().apply(canvas.visible_bounds());
  if (!visible.has_area() || !visible.position.is_finite() || !visible.size.is_finite()) return false;
  const bool current = picture_ && picture_->valid() && key == key_ && area_.encloses(visible);
  if (!current) {
    const Vec2 need{step_up(visible.size.x + 2 * margin_), step_up(visible.size.y + 2 * margin_)};
    if (need.x > max_texels_.x || need.y > max_texels_.y) return false;
    if (!picture_) picture_ = std::make_unique<RenderTarget>(canvas.renderer(), 1, 1, TextureFilter::Linear);
    // Keep a picture that is large enough and not much larger.
    const Vec2 have = picture_->size();
    const bool fits = picture_->valid() && have.x >= need.x && have.y >= need.y && have.x <= need.x + 2 * kStep &&
                      have.y <= need.y + 2 * kStep;
    if (!fits && !picture_->resize(static_cast<int>(need.x), static_cast<int>(need.y))) return false;
    const Vec2 size = picture_->size();
    // Whole world units at the corner, so texels sit on the world's unit grid.
    const Vec2 centre = visible.center();
    area_ = Rect2{{std::floor(centre.x - size.x * 0.5f), std::floor(centre.y - size.y * 0.5f)}, size};
    key_ = key;
    opaque_ = opaque_area && opaque_area->encloses(area_);
    canvas.push_target(picture_.get());
    canvas.clear(Color{0, 0, 0, 0});
    canvas.push_transform(Transform2D::translation(-area_.position));
    paint(canvas);
    canvas.pop_transform();
    canvas.pop_target();
    ++paints_;
  }
  SpriteStyle style;
  style.blend = opaque_ ? BlendMode::Opaque : BlendMode::Normal;
  canvas.draw_texture_rect(*picture_, area_, style);
  return true;
}

}  // namespace vg
