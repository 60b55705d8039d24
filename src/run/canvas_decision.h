#pragma once
// Portrait phone canvas or landscape canvas, decided once per process.
#include <optional>
#include <string>

namespace vg {

struct CanvasDecision {
  static constexpr int PORTRAIT_WIDTH = 720;
  static constexpr int PORTRAIT_HEIGHT = 1280;
  static constexpr int LANDSCAPE_WIDTH = 1280;
  static constexpr int LANDSCAPE_HEIGHT = 720;
  static constexpr const char* PORTRAIT_FEATURE_TAG = "vornglade_portrait";
  static constexpr const char* FORCE_PORTRAIT_ENV = "VORNGLADE_FORCE_PORTRAIT_UI";

  // Portrait when the platform carries the portrait tag, the environment
  // forces it with exactly "1", or the window is taller than wide.
  static bool portrait(bool portrait_tag, const std::optional<std::string>& force_env, int window_pixel_width,
                       int window_pixel_height) {
    if (portrait_tag) return true;
    if (force_env && *force_env == "1") return true;
    return window_pixel_width > 0 && window_pixel_height > window_pixel_width;
  }

  // The logical canvas: at least the base size, grown along one axis to the
  // window's shape (the "expand" aspect rule).
  static void expand(int base_w, int base_h, int window_w, int window_h, int& out_w, int& out_h) {
    out_w = base_w;
    out_h = base_h;
    if (window_w <= 0 || window_h <= 0) return;
    const double base_aspect = double(base_w) / double(base_h);
    const double window_aspect = double(window_w) / double(window_h);
    if (window_aspect > base_aspect) {
      out_w = static_cast<int>(base_h * window_aspect + 0.5);
    } else if (window_aspect < base_aspect) {
      out_h = static_cast<int>(base_w / window_aspect + 0.5);
    }
  }
};

}  // namespace vg
