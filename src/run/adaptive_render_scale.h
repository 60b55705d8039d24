#pragma once
// Lowers the world's render resolution on phones that cannot keep up, and
// raises it again after a long run of good frames.
#include <optional>

namespace vg {

class AdaptiveRenderScale {
 public:
  static constexpr double MIN_SCALE = 0.375;
  static constexpr double MAX_SCALE = 1.0;
  static constexpr double START_SCALE = 0.67;
  static constexpr double SAMPLE_SECONDS = 1.5;
  static constexpr double RECOVERY_SECONDS = 8.0;

  struct TickRate {
    int ticks_per_second;
    int max_catch_up_steps;
  };
  struct Step {
    bool resize = false;               // the scale moved
    std::optional<TickRate> tick_rate;  // the fixed-rate tick must change
  };

  double render_scale = START_SCALE;
  double sample_seconds = 0.0;
  int sample_frames = 0;
  double recovery_seconds = 0.0;

  void clear_sample() {
    sample_seconds = 0.0;
    sample_frames = 0;
  }
  void clear_all() {
    clear_sample();
    recovery_seconds = 0.0;
  }

  // One frame. `live` is a run in play or in the loot phase with the tree
  // running; any other frame drops the sample but keeps the recovery time.
  Step frame(double frame_seconds, bool live) {
    Step step;
    if (!live) {
      clear_sample();
      return step;
    }
    sample_seconds += frame_seconds;
    sample_frames += 1;
    if (sample_seconds < SAMPLE_SECONDS) return step;
    const double fps = sample_frames / sample_seconds;
    if (fps >= 55.0) recovery_seconds += sample_seconds;
    else recovery_seconds = 0.0;
    clear_sample();
    const double before = render_scale;
    if (fps < 30.0) {
      const double floor = (fps < 18.0 || render_scale < 0.5) ? MIN_SCALE : 0.5;
      render_scale = render_scale - 0.125 < floor ? floor : render_scale - 0.125;
      if (fps < 20.0) step.tick_rate = TickRate{20, 3};
    } else if (recovery_seconds >= RECOVERY_SECONDS) {
      render_scale = render_scale + 0.0625 > MAX_SCALE ? MAX_SCALE : render_scale + 0.0625;
      step.tick_rate = TickRate{30, 4};
      recovery_seconds = 0.0;
    }
    const double moved = render_scale - before;
    step.resize = moved > 1e-6 || moved < -1e-6;
    return step;
  }
};

}  // namespace vg
