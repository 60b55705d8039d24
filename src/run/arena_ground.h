#pragma once
// The arena's ground and the veil over it (drawn by the world's background
// and veil nodes). Owned by the run controller; reads its chapter's ground
// index and tint.
#include <string_view>

#include "platform/render/scrolling_cache.h"
#include "platform/core/math.h"

namespace vg {

class Canvas;
class RunController;
class Texture;
struct SpriteStyle;

class ArenaGround {
 public:
  explicit ArenaGround(RunController& run) : run_(run) {}

  // The ground picture of a chapter (by its `ground` index).
  static std::string_view picture(int ground);
  void draw(Canvas& canvas);
  void draw_veil(Canvas& canvas);

  // The veil over the arena's ground; baked into the ground's pictures when they load.
  static constexpr Color VEIL_COLOR{0.02f, 0.12f, 0.15f, 0.12f};

 private:
  void paint(Canvas& canvas, const Texture& texture, const Texture* veiled, const Texture* detail,
             const Texture* veiled_detail);
  void draw_detail(Canvas& canvas, const Rect2& area, const Texture& detail, const SpriteStyle& style);

  RunController& run_;
  // The ground under the view, kept in a picture redrawn only when the view leaves it.
  ScrollingCache cache_;
  bool veiled_ = false;
};

}  // namespace vg
