/*
 * Adapts one App to the DisplaySurface interface: calls go straight to the window, with pixel
 * sizes rounded to whole numbers. Window resizes travel the other way and are sent on as
 * size_changed. Clipboard and text input share a single text service object.
 */
#pragma once
// The game window as the display the game root and run controller use.
#include <cmath>

#include "platform/render/app.h"
#include "platform/ui/app_text_services.h"
#include "run/display_surface.h"

namespace vg {

class AppDisplaySurface final : public DisplaySurface {
 public:
  explicit AppDisplaySurface(App& app) : app_(app), text_(app) {
    // The handler captures `this`, so the connection must not outlive this object.
    resized_ = app_.window_resized.connect([this](Vec2) { size_changed.emit(); });
  }
  int pixel_width() const override { return static_cast<int>(std::lround(app_.window_pixel_size().x)); }
  int pixel_height() const override { return static_cast<int>(std::lround(app_.window_pixel_size().y)); }
  Vec2 visible_size() const override { return app_.canvas_size(); }
  void set_canvas(int width, int height) override {
    // The App takes size and scaling mode together, so the current mode is passed back to keep it.
    app_.set_canvas(Vec2(float(width), float(height)), app_.content_scaling());
  }
  void set_content_scaling(ContentScaling mode) override { app_.set_content_scaling(mode); }
  ContentScaling content_scaling() const override { return app_.content_scaling(); }
  void set_frame_cap(int frames_per_second) override { app_.set_max_fps(frames_per_second); }
  bool touch_screen_present() const override { return app_.touch_screen_present(); }
  double frames_per_second() const override {
    const double dt = app_.frame_delta();
    // A frame time of 0.02 s gives 50; a zero frame time gives 0 instead of a division by zero.
    return dt > 0.0 ? 1.0 / dt : 0.0;
  }
  Clipboard* clipboard() override { return &text_; }
  TextInputHost* text_input_host() override { return &text_; }

 private:
  App& app_;
  AppTextServices text_;
  Connection resized_;
};

}  // namespace vg
