#pragma once
#include <memory>
#include <string>

#include "platform/core/math.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace vg {

struct WindowOptions {
  std::string title = "Vornglade";
  int width = 1280;
  int height = 720;
  bool vsync = true;
  bool resizable = true;
  bool high_dpi = true;
  // Draw with the software renderer (headless runs, benchmarks).
  bool software = false;
  // Shrink the window, keeping its shape, when the screen is smaller.
  bool fit_to_screen = false;
  // On a screen taller than wide, a landscape window opens turned upright.
  bool follow_screen_shape = false;
};

// The window's size for a screen of `bounds`: `wanted`, turned upright when
// `follow` is set, the screen is portrait and `wanted` is landscape.
Vec2 shape_for_screen(Vec2 wanted, Vec2 bounds, bool follow);

// The window size that fits `bounds` (a screen's usable area) with the shape
// of `wanted`: never larger than wanted, never larger than the bounds.
Vec2 fit_window_size(Vec2 wanted, Vec2 bounds);

// The OS window and its renderer. Under the dummy video driver (or when no
// hardware renderer exists) it falls back to a software renderer.
class Window {
 public:
  // nullptr, with a warning, when neither a window nor a renderer can be made.
  static std::unique_ptr<Window> create(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdl_window() const { return window_; }
  SDL_Renderer* renderer() const { return renderer_; }
  // Size in window points (what the OS calls the window size).
  Vec2 size() const;
  // Size of the drawable area in pixels (larger than size() on high-DPI screens).
  Vec2 pixel_size() const;
  bool software() const { return software_; }
  bool vsync() const { return vsync_; }
  bool set_vsync(bool on);
  void set_title(const std::string& title);

  void present();
  // Saves what has been drawn into the window this frame (call before present()).
  bool save_png(const std::string& path) const;

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* surface_ = nullptr;  // backing store when drawing without the window's own surface
  bool software_ = false;
  bool vsync_ = false;
};

}  // namespace vg
