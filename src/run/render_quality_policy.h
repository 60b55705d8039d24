/*
 * Turns a quality name and a touch flag into one set of drawing and tick settings; an unknown name
 * gives the full-quality values, with only the frame cap still following touch.
 */
#pragma once
// What each render quality gives on this device.
#include <string_view>

namespace vg {

struct RenderQualityPolicy {
  enum class ContentScaling { Drawing, Image };

  bool reduced_visuals = false;
  ContentScaling content_scaling = ContentScaling::Drawing;
  double render_scale = 1.0;
  int ticks_per_second = 60;
  int max_catch_up_steps = 8;
  bool cap_frames_at_60 = false;
  bool adaptive_scale = false;

  static RenderQualityPolicy for_quality(std::string_view quality, bool touch) {
    RenderQualityPolicy p;
    const bool performance = quality == "performance";
    const bool automatic = quality == "auto";
    p.reduced_visuals = performance || (automatic && touch);
    p.content_scaling = p.reduced_visuals ? ContentScaling::Image : ContentScaling::Drawing;
    p.render_scale = performance ? 0.5 : (automatic && touch ? 0.67 : 1.0);
    p.cap_frames_at_60 = touch;
    if (touch && p.reduced_visuals) {
      // Tick rate and catch-up limit fall together: 3 steps at 20 per second cover 150 ms, 4 at 30
      // about 133 ms, the same as 8 at 60.
      p.ticks_per_second = performance ? 20 : 30;
      p.max_catch_up_steps = performance ? 3 : 4;
    }
    p.adaptive_scale = automatic && touch;
    return p;
  }
};

}  // namespace vg
