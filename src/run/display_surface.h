#pragma once
// What the game root and the run controller need of the window: its size,
// the logical canvas, the content-scaling mode, the frame cap, the frame
// rate and touch-screen detection. The game's window implements it; tests
// use a fake.
#include "platform/core/math.h"
#include "platform/core/signal.h"
#include "platform/render/app.h"
#include "platform/ui/ui_event.h"

namespace vg {

class DisplaySurface {
 public:
  virtual ~DisplaySurface() = default;
  virtual int pixel_width() const = 0;
  virtual int pixel_height() const = 0;
  // The logical canvas the interface lays out in (the window's visible rectangle).
  virtual Vec2 visible_size() const = 0;
  // A base canvas that grows along one axis to the window's shape.
  virtual void set_canvas(int width, int height) = 0;
  virtual void set_content_scaling(ContentScaling mode) = 0;
  virtual ContentScaling content_scaling() const = 0;
  virtual void set_frame_cap(int frames_per_second) = 0;
  virtual bool touch_screen_present() const = 0;
  virtual double frames_per_second() const = 0;
  // The system clipboard and text input for text fields; none in tests.
  virtual Clipboard* clipboard() { return nullptr; }
  virtual TextInputHost* text_input_host() { return nullptr; }

  Signal<> size_changed;
};

// A window that exists only in memory (tests, headless tools).
class FakeDisplaySurface final : public DisplaySurface {
 public:
  FakeDisplaySurface(int w = 1280, int h = 720) : width(w), height(h), canvas_w(w), canvas_h(h) {}
  int pixel_width() const override { return width; }
  int pixel_height() const override { return height; }
  Vec2 visible_size() const override { return Vec2(float(canvas_w), float(canvas_h)); }
  void set_canvas(int w, int h) override {
    canvas_w = w;
    canvas_h = h;
    ++canvas_changes;
  }
  void set_content_scaling(ContentScaling mode) override { scaling = mode; }
  ContentScaling content_scaling() const override { return scaling; }
  void set_frame_cap(int fps) override { frame_cap = fps; }
  bool touch_screen_present() const override { return touch_screen; }
  double frames_per_second() const override { return fps; }

  int width, height;
  int canvas_w, canvas_h;
  int canvas_changes = 0;
  ContentScaling scaling = ContentScaling::Drawing;
  int frame_cap = 0;
  bool touch_screen = false;
  double fps = 60.0;
};

}  // namespace vg
