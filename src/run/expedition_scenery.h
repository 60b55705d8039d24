#pragma once
// The chapter's landmarks inside the arena: their layout and their drawing (an
// illustrated block per chapter look, from the landmark pictures).
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/node_2d.h"

namespace vg {

class Texture;

class ExpeditionScenery : public Node2D {
 public:
  static constexpr int DRAW_LAYER = -85;
  static constexpr int LAYOUT_COUNT = 5;

  ExpeditionScenery() : Node2D("ExpeditionScenery") {}

  // Landmark centres of a chapter's layout; the index is clamped to 0..4.
  static std::vector<Vec2> layout(int chapter);

  void configure(int index);
  // The chapter's accent colour for the landmark glow and strokes.
  Color accent{0.56f, 0.88f, 0.74f, 1.0f};

  int chapter = 0;
  std::vector<Vec2> landmarks;

  void draw(Canvas& canvas) override;

 private:
  void draw_pictures(Canvas& canvas, const Texture& picture, int look);
  // Without the landmark pictures: plain shapes on the same footprints.
  void draw_plain(Canvas& canvas, int look);
};

}  // namespace vg
