/*
 * Builds one mesh from the visible instances and hands it to the canvas in a single call. Each
 * instance's transform is applied to the quad's corners here, and its custom data selects the
 * texels.
 */
#include "platform/render/instance_batch.h"

#include <algorithm>
#include <cmath>

#include "platform/render/texture.h"

namespace vg {

void InstanceBatch::set_atlas_grid(int columns, int rows) {
  // Negative counts become 0, and a 0 in either direction selects the whole texture.
  columns_ = std::max(0, columns);
  rows_ = std::max(0, rows);
}

void InstanceBatch::resize(int count) { instances_.resize(static_cast<size_t>(std::max(0, count))); }

int InstanceBatch::visible_count() const {
  const int n = instance_count();
  return visible_ < 0 ? n : std::min(visible_, n);
}

Rect2 InstanceBatch::source_for(const Instance& inst) const {
  if (!texture_) return {};
  const Vec2 size = texture_->size();
  if (columns_ <= 0 || rows_ <= 0) return {{0, 0}, size};
  const float raw = inst.custom[0];
  const int cells = columns_ * rows_;
  // In a 4 by 2 grid, 5.7 becomes cell 5: column 1, row 1. Values out of range clamp to 0 or 7;
  // NaN and infinity give 0.
  int cell = std::isfinite(raw) ? static_cast<int>(std::clamp(std::floor(raw), 0.0f, static_cast<float>(cells - 1))) : 0;
  const float w = size.x / static_cast<float>(columns_), h = size.y / static_cast<float>(rows_);
  return {static_cast<float>(cell % columns_) * w, static_cast<float>(cell / columns_) * h, w, h};
}

void InstanceBatch::draw(Canvas& canvas) {
  mesh_.clear();
  if (!texture_ || !texture_->valid()) return;
  const int n = visible_count();
  const Vec2 a = quad_.position, b{quad_.end().x, quad_.position.y}, c = quad_.end(), d{quad_.position.x, quad_.end().y};
  for (int i = 0; i < n; ++i) {
    const Instance& inst = instances_[static_cast<size_t>(i)];
    // Skipped only under Normal, because a transparent Opaque instance still replaces what is
    // below.
    if (!(inst.color.a > 0) && blend_ == BlendMode::Normal) continue;
    const Rect2 src = source_for(inst);
    const Transform2D& t = inst.transform;
    mesh_.add_textured_quad({t.apply(a), t.apply(b), t.apply(c), t.apply(d)},
                            {src.position, Vec2{src.end().x, src.position.y}, src.end(), Vec2{src.position.x, src.end().y}},
                            inst.color);
  }
  canvas.draw_mesh(mesh_, texture_, blend_);
}

}  // namespace vg
