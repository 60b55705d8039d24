/*
 * Checks how the canvas is laid out, which fixed settings a quality name stands for, and how the
 * render scale follows the frame rate. The first two are static functions, tested with tables of
 * inputs and results. The adaptive tests go through ScaleRun, which turns a frame rate into clock
 * steps, feeds the measured time to the scale and records the outcome. State builds up inside one
 * ScaleRun, so the order of its frames_at calls is part of a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/clock.h"
#include "run/adaptive_render_scale.h"
#include "run/canvas_decision.h"
#include "run/render_quality_policy.h"

using namespace vg;

// Portrait comes from the tag, from an environment value that is exactly "1", or from a height
// greater than a positive width. A square of 800 stays landscape, and so does a width of 0 or -5,
// although 900 is larger.
TEST(CanvasDecision, PortraitTable) {
  struct Case {
    bool tag;
    std::optional<std::string> env;
    int w, h;
    bool portrait;
  } cases[] = {
      {false, std::nullopt, 1280, 720, false},
      {true, std::nullopt, 1280, 720, true},
      {false, std::string("1"), 1920, 1080, true},
      {false, std::string("true"), 1920, 1080, false},
      {false, std::string("0"), 1920, 1080, false},
      {false, std::string(""), 1920, 1080, false},
      {false, std::string(" 1"), 1920, 1080, false},
      {false, std::nullopt, 720, 1280, true},
      {false, std::nullopt, 800, 800, false},
      {false, std::nullopt, 0, 900, false},
      {false, std::nullopt, -5, 900, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CanvasDecision::portrait(c.tag, c.env, c.w, c.h), c.portrait)
        << c.tag << " " << c.env.value_or("<unset>") << " " << c.w << "x" << c.h;
}

// The smaller window-to-base ratio sets the scale, and the other axis grows. A 1080x2400 window
// over 720x1280 has ratios 1.5 and 1.875, so the height becomes 2400 / 1.5 = 1600. A 2560x1080
// window over 1280x720 gives 2560 / 1.5 = 1706.7, rounded to 1707. A zero window keeps the base.
TEST(CanvasDecision, ExpandKeepsTheBaseAndGrowsOneAxis) {
  struct Case {
    int base_w, base_h, win_w, win_h, w, h;
  } cases[] = {
      {720, 1280, 720, 1280, 720, 1280},   {720, 1280, 1080, 1920, 720, 1280},
      {720, 1280, 1080, 2400, 720, 1600},  {720, 1280, 1200, 1600, 960, 1280},
      {1280, 720, 1920, 1200, 1280, 800},  {1280, 720, 2560, 1080, 1707, 720},
      {1280, 720, 0, 0, 1280, 720},
  };
  for (const auto& c : cases) {
    int w = 0, h = 0;
    CanvasDecision::expand(c.base_w, c.base_h, c.win_w, c.win_h, w, h);
    EXPECT_EQ(w, c.w) << c.win_w << "x" << c.win_h;
    EXPECT_EQ(h, c.h) << c.win_w << "x" << c.win_h;
    EXPECT_GE(w, c.base_w);
    EXPECT_GE(h, c.base_h);
  }
}

// Adaptive scaling belongs to "auto" on a touch screen alone. "performance" halves the scale on
// both kinds of device but lowers the ticks just for touch.
TEST(RenderQualityPolicy, QualityTable) {
  using S = RenderQualityPolicy::ContentScaling;
  struct Case {
    const char* quality;
    bool touch;
    bool reduced;
    S scaling;
    double scale;
    int ticks, steps;
    bool adaptive;
  } cases[] = {
      {"auto", true, true, S::Image, 0.67, 30, 4, true},
      {"auto", false, false, S::Drawing, 1.0, 60, 8, false},
      {"performance", true, true, S::Image, 0.5, 20, 3, false},
      {"performance", false, true, S::Image, 0.5, 60, 8, false},
      {"quality", true, false, S::Drawing, 1.0, 60, 8, false},
      {"quality", false, false, S::Drawing, 1.0, 60, 8, false},
      // Anything else is neither "performance" nor "auto".
      {"ultra", true, false, S::Drawing, 1.0, 60, 8, false},
      {"", false, false, S::Drawing, 1.0, 60, 8, false},
  };
  for (const auto& c : cases) {
    auto p = RenderQualityPolicy::for_quality(c.quality, c.touch);
    EXPECT_EQ(p.reduced_visuals, c.reduced) << c.quality << c.touch;
    EXPECT_EQ(p.content_scaling, c.scaling) << c.quality << c.touch;
    EXPECT_DOUBLE_EQ(p.render_scale, c.scale) << c.quality << c.touch;
    EXPECT_EQ(p.ticks_per_second, c.ticks) << c.quality << c.touch;
    EXPECT_EQ(p.max_catch_up_steps, c.steps) << c.quality << c.touch;
    EXPECT_EQ(p.adaptive_scale, c.adaptive) << c.quality << c.touch;
    EXPECT_EQ(p.cap_frames_at_60, c.touch) << "phones are always capped at 60";
  }
}

namespace {

// Drives the adaptive scale with frames timed by a scripted clock, the way
// the root measures them, and records the scale after every completed sample.
struct ScaleRun {
  ScriptedClock clock;
  AdaptiveRenderScale scale;
  std::int64_t last_us = 0;
  std::vector<double> scales;
  std::vector<int> ticks;
  int resizes = 0;

  void frames_at(double fps, double seconds, bool live = true) {
    const std::int64_t frame_us = static_cast<std::int64_t>(std::llround(1e6 / fps));
    const int count = static_cast<int>(std::llround(seconds * fps));
    for (int i = 0; i < count; ++i) {
      clock.advance_us(frame_us);
      const double dt = double(clock.monotonic_us() - last_us) / 1e6;
      last_us = clock.monotonic_us();
      // A live sample is complete when its frame count falls from above zero to zero, so the count
      // has to be read before frame() runs.
      const int before = scale.sample_frames;
      auto step = scale.frame(dt, live);
      if (step.resize) ++resizes;
      if (step.tick_rate) ticks.push_back(step.tick_rate->ticks_per_second);
      if (live && scale.sample_frames == 0 && before > 0) scales.push_back(scale.render_scale);
    }
  }
};

// Rounding to four decimals lets whole vectors be compared, since repeated subtraction leaves tiny
// binary errors.
std::vector<double> rounded(const std::vector<double>& v) {
  std::vector<double> out;
  for (double x : v) out.push_back(std::round(x * 10000.0) / 10000.0);
  return out;
}

}  // namespace

TEST(AdaptiveRenderScale, SlowFramesStepDownToTheirFloor) {
  ScaleRun at25;
  at25.frames_at(25, 1.6 * 4);
  // A slow sample takes off 0.125: 0.67 goes to 0.545 and then to 0.42, which the floor for 25 fps
  // lifts to 0.5. At 15 fps the floor is 0.375, so 0.42 stands and 0.295 is lifted.
  EXPECT_EQ(rounded(at25.scales), (std::vector<double>{0.545, 0.5, 0.5, 0.5}));
  EXPECT_TRUE(at25.ticks.empty());  // 25 fps keeps the tick rate
  EXPECT_EQ(at25.resizes, 2);

  ScaleRun at15;
  at15.frames_at(15, 1.6 * 4);
  EXPECT_EQ(rounded(at15.scales), (std::vector<double>{0.545, 0.42, 0.375, 0.375}));
  EXPECT_EQ(at15.ticks, (std::vector<int>{20, 20, 20, 20}));
}

TEST(AdaptiveRenderScale, RecoveryNeedsEightGoodSecondsInARow) {
  ScaleRun run;
  run.scale.render_scale = 0.5;
  // The extra 0.2 s leaves a part sample behind, which the 40 fps frames then complete.
  run.frames_at(60, 1.5 * 5 + 0.2);  // five good samples: 7.5 s
  EXPECT_DOUBLE_EQ(run.scale.render_scale, 0.5);
  run.frames_at(40, 1.6);  // one middling sample clears the recovery time
  EXPECT_DOUBLE_EQ(run.scale.recovery_seconds, 0.0);
  EXPECT_DOUBLE_EQ(run.scale.render_scale, 0.5);
  run.frames_at(60, 1.5 * 6 + 0.2);  // six good samples: 9 s
  // The step up is 0.0625, half the step down, and taking it sets the counted seconds back to
  // zero.
  EXPECT_DOUBLE_EQ(run.scale.render_scale, 0.5625);
  EXPECT_EQ(run.ticks, (std::vector<int>{30}));
  EXPECT_DOUBLE_EQ(run.scale.recovery_seconds, 0.0);
}

TEST(AdaptiveRenderScale, FortyFpsNeverMovesTheScale) {
  ScaleRun run;
  run.frames_at(40, 30);
  EXPECT_DOUBLE_EQ(run.scale.render_scale, 0.67);
  EXPECT_EQ(run.resizes, 0);
  EXPECT_TRUE(run.ticks.empty());
}

TEST(AdaptiveRenderScale, FullScaleRecoveryChangesTickButDoesNotResize) {
  ScaleRun run;
  run.scale.render_scale = 1.0;
  run.frames_at(60, 9.3);
  EXPECT_DOUBLE_EQ(run.scale.render_scale, 1.0);
  EXPECT_EQ(run.ticks, (std::vector<int>{30}));
  EXPECT_EQ(run.resizes, 0);
}

TEST(AdaptiveRenderScale, PauseDropsTheSampleButKeepsRecovery) {
  ScaleRun run;
  run.frames_at(60, 4.6);  // three good samples, part of a fourth
  const double recovery = run.scale.recovery_seconds;
  // Three samples of 90 frames at 16667 us add up to 4.50009 s, just above 4.5.
  EXPECT_GE(recovery, 4.5);
  EXPECT_GT(run.scale.sample_frames, 0);
  run.frames_at(60, 30, /*live=*/false);  // paused or in a menu: no sample completes
  EXPECT_EQ(run.scale.sample_frames, 0);
  EXPECT_DOUBLE_EQ(run.scale.recovery_seconds, recovery);
  EXPECT_DOUBLE_EQ(run.scale.render_scale, 0.67);
  run.frames_at(60, 4.6);  // recovery resumes from where it was
  // Three more samples bring the total to about 9 s, past the eight needed, so 0.67 + 0.0625 =
  // 0.7325.
  EXPECT_DOUBLE_EQ(run.scale.render_scale, 0.7325);
}
