#pragma once
// The diagnostics line at the bottom right during play: frame rate, frame
// time, enemies, shots and live nodes (a second line on phones with the world
// view's size, the tick rate, the last physics step and texture memory).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/math.h"
#include "platform/ui/label.h"

namespace vg {

// The diagnostics line keeps the box it is given: a text wider than the box
// does not widen it to the right but, aligned right, runs out to the left.
class PerformanceLabel final : public Label {
 public:
  Vec2 content_minimum_size() const override { return Vec2(0, Label::content_minimum_size().y); }
};

struct PerformanceSample {
  double fps = 0.0;
  std::size_t mobs = 0;
  std::size_t shots = 0;
  std::size_t nodes = 0;
  // Portrait only.
  int world_width = 0;
  int world_height = 0;
  int tick_rate = 60;
  double physics_ms = 0.0;
  std::uint64_t texture_bytes = 0;
  // The world stands still (the build menu, a dialog): the frame rate is the
  // idle redraw's, so the line says paused instead.
  bool paused = false;
};

class PerformanceOverlay {
 public:
  static constexpr int FONT_SIZE = 14;

  // The label, placed for the layout: bottom right in both.
  static std::unique_ptr<Label> build(bool portrait);
  static std::string text(const PerformanceSample& sample, bool portrait);
  // Mint from 100 fps, gold from 55, else a warning red.
  static Color color(double fps);
  // The text is always refreshed; the label shows only when `shown`.
  static void refresh(Label& label, const PerformanceSample& sample, bool portrait, bool shown);
};

}  // namespace vg
