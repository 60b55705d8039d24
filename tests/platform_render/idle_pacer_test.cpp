#include "platform/render/idle_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/software_renderer.h"
#include "platform/render/canvas.h"

namespace vg {
namespace {

constexpr double kBudget = 1.0 / 60.0;

// The pace over a sequence of frames: full until STILL_FRAMES identical ones
// follow the first, idle while they stay identical and idle is allowed, full
// again at once when one differs.
TEST(IdlePacer, SlowsOnlyAfterEnoughIdenticalFramesWhileAllowed) {
  struct Step {
    std::uint64_t hash;
    bool allowed;
    bool idle;
  };
  std::vector<Step> steps;
  steps.push_back({1, true, false});
  for (int i = 1; i < IdlePacer::STILL_FRAMES; ++i) steps.push_back({1, true, false});
  steps.push_back({1, true, true});   // the 30th repeat
  steps.push_back({1, true, true});
  steps.push_back({1, false, false});  // a live run: full pace, the count goes on
  steps.push_back({1, true, true});
  steps.push_back({2, true, false});  // a changed picture: full pace at once
  steps.push_back({2, true, false});
  IdlePacer pacer;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const double frame = pacer.frame_time(steps[i].hash, kBudget, steps[i].allowed);
    EXPECT_EQ(pacer.idle(), steps[i].idle);
    EXPECT_DOUBLE_EQ(frame, steps[i].idle ? IdlePacer::IDLE_INTERVAL : kBudget);
  }
  // A display slower than the idle interval keeps its own pace.
  EXPECT_DOUBLE_EQ(pacer.frame_time(2, 0.5, true), 0.5);
}

// The digest follows what reaches the renderer: the same drawing twice gives
// the same digest, any change to a batch, a clip, a clear or the target a
// different one; with hashing off nothing is mixed in.
TEST(CanvasFrameHash, SameDrawingSameDigestAnyChangeAnother) {
  test::SoftwareRenderer sw;
  Canvas c(sw.renderer, nullptr);
  RenderTarget target(sw.renderer, 8, 8, TextureFilter::Nearest);
  struct Variant {
    const char* what;
    Color clear{0, 0, 0, 1};
    Color fill{1, 0, 0, 1};
    Rect2 rect{10, 10, 20, 20};
    bool clip = false;
    bool via_target = false;
  };
  const auto draw = [&](const Variant& v) {
    c.set_target(nullptr);
    c.clear(v.clear);
    if (v.via_target) {
      c.push_target(&target);
      c.fill_rect({0, 0, 4, 4}, v.fill);
      c.pop_target();
    }
    if (v.clip) c.push_clip({0, 0, 16, 16});
    c.fill_rect(v.rect, v.fill);
    if (v.clip) c.pop_clip();
    return c.take_frame_hash();
  };
  c.set_frame_hashing(true);
  const Variant base{"base"};
  const std::uint64_t first = draw(base);
  EXPECT_EQ(draw(base), first);
  Variant cleared{"clear colour"};
  cleared.clear = Color(0, 0, 1, 1);
  Variant coloured{"fill colour"};
  coloured.fill = Color(1, 1, 0, 1);
  Variant moved{"moved by a pixel"};
  moved.rect.position.x += 1;
  Variant clipped{"clipped"};
  clipped.clip = true;
  Variant targeted{"drawn into a target too"};
  targeted.via_target = true;
  for (const Variant& v : {cleared, coloured, moved, clipped, targeted}) EXPECT_NE(draw(v), first) << v.what;
  EXPECT_EQ(draw(base), first);
  c.set_frame_hashing(false);
  const std::uint64_t off = draw(base);
  EXPECT_EQ(draw(coloured), off);
}

}  // namespace
}  // namespace vg
