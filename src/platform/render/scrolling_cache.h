#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace vg {

class Canvas;

// Keeps what a drawing draws over an area of the world in a picture of its own,
// one texel per world unit, covering the visible part of the world plus a
// margin. Each frame the picture is drawn in one pass; the drawing itself runs
// again only when the view leaves the kept area or the drawing's key changes.
// Made for a large, still background under a moving camera.
class ScrollingCache {
 public:
  explicit ScrollingCache(float margin = 160.0f, Vec2 max_texels = {3072, 2048}) : margin_(margin), max_texels_(max_texels) {}

  // Draws the kept picture through the canvas's transform, painting it anew
  // first when needed. `opaque_area` is where `paint` fills every pixel
  // opaquely: a kept area inside it is drawn without blending. False, with
  // nothing drawn, when the cache cannot serve this view (a rotated view, an
  // area larger than the most texels, no picture): draw directly then.
  bool draw(Canvas& canvas, std::uint64_t key, std::optional<Rect2> opaque_area, const std::function<void(Canvas&)>& paint);

  // The world area the picture holds (empty before the first paint).
  Rect2 area() const { return area_; }
  // Times the picture was painted (diagnostics, tests).
  int paints() const { return paints_; }
  void reset();

 private:
  float margin_;
  Vec2 max_texels_;
  std::unique_ptr<RenderTarget> picture_;
  Rect2 area_;
  std::uint64_t key_ = 0;
  bool opaque_ = false;
  int paints_ = 0;
};

}  // namespace vg
