#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/signal.h"
#include "platform/input/input.h"
#include "platform/render/idle_pacer.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/window.h"

namespace vg {

class Canvas;
class FontCache;
class RenderTarget;
class SceneTree;
class SdlInput;
class TextureCache;

// How the logical canvas reaches the window's pixels.
//   Drawing: every item is drawn at the window's pixel resolution, scaled
//            from the canvas (sharp at any window size).
//   Image:   the whole canvas is drawn at its logical size and the picture
//            is scaled to the window (cheaper on large screens).
//   Disabled: one canvas unit per window pixel.
enum class ContentScaling { Disabled, Drawing, Image };

struct AppOptions {
  WindowOptions window;
  int frames = 0;            // stop after this many frames (0: run until closed)
  std::string screenshot;    // PNG of the last frame, with `frames`
  int max_fps = 0;           // 0: no cap beyond vsync
  std::string resource_dir;  // empty: VORNGLADE_RESOURCES, else "resources" beside the executable
  bool size_given = false;   // --size was on the command line

  // Reads --frames N, --screenshot PATH, --size WxH, --fps N, --no-vsync,
  // --software, --resources DIR. On a bad argument returns nothing and sets `error`.
  static std::optional<AppOptions> parse(int argc, const char* const* argv, std::string& error);
};

// Resident and peak memory of this process in MiB, from /proc (0 where unknown).
std::pair<double, double> resident_memory_mib();

// The process's window, drawing services and main loop:
//   events → input → tree.process_frame (frame update, then fixed ticks) →
//   draw the tree → present, until closed or the frame count is reached.
class App {
 public:
  explicit App(AppOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Starts SDL, opens the window and the drawing services. False on failure;
  // without a screen to show the window on, after one "no display" line.
  bool init();
  // Runs the loop; returns the process exit code.
  int run(SceneTree& tree);
  void quit() { quit_ = true; }
  // Whether a picture that stays the same may be drawn less often now (see
  // IdlePacer); unset, always. Counted runs (--frames) are never paced.
  void set_idle_allowed(std::function<bool()> allowed) { idle_allowed_ = std::move(allowed); }

  Window& window() { return *window_; }
  Canvas& canvas() { return *canvas_; }
  FontCache& fonts() { return *fonts_; }
  TextureCache& textures() { return *textures_; }
  Input& input() { return input_; }
  const std::string& resource_dir() const { return resource_dir_; }
  const AppOptions& options() const { return options_; }

  // Logical canvas: `base` grows along one axis to match the window's shape
  // (the expand rule). With Disabled scaling the canvas is the window's pixels.
  void set_canvas(Vec2 base, ContentScaling scaling);
  void set_content_scaling(ContentScaling scaling) { scaling_ = scaling; }
  ContentScaling content_scaling() const { return scaling_; }
  Vec2 canvas_base() const { return canvas_base_; }
  // The window's visible rectangle in canvas units.
  Vec2 canvas_size() const;
  Vec2 window_pixel_size() const;
  // Canvas units → window pixels.
  Transform2D canvas_to_pixels() const;

  void set_max_fps(int fps) { options_.max_fps = fps < 0 ? 0 : fps; }
  int max_fps() const { return options_.max_fps; }
  bool set_vsync(bool on) { return window_ && window_->set_vsync(on); }
  bool touch_screen_present() const;
  // Text entry on or off (on phones this shows or hides the on-screen keyboard).
  void set_text_input(bool on);
  // Where the IME's candidate window goes (canvas units).
  void set_text_input_rect(Rect2 caret);
  // The system clipboard as UTF-8 text ("" when empty or unavailable).
  std::string clipboard_text() const;
  void set_clipboard_text(const std::string& text);

  std::uint64_t frames_drawn() const { return frames_; }
  double frame_delta() const { return last_delta_; }

  // Every input event of the frame, in order, before the tree's update.
  Signal<const InputEvent&> input_event;
  // The window's size (pixels) changed.
  Signal<Vec2> window_resized;
  // After the tree is drawn and before present: extra drawing on the window.
  Signal<Canvas&> after_draw;

 private:
  // False when SDL came up only with a driver that shows nothing (and was not
  // asked for); `why` gets what the real drivers said.
  static bool visible_video_driver(std::string& why);
  void poll_events();
  void draw(SceneTree& tree);
  void update_input_geometry();

  AppOptions options_;
  std::string resource_dir_;
  bool sdl_started_ = false;
  std::unique_ptr<Window> window_;
  std::unique_ptr<FontCache> fonts_;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<Canvas> canvas_;
  std::unique_ptr<RenderTarget> image_target_;
  Input input_;
  std::unique_ptr<SdlInput> sdl_input_;
  SceneRenderer renderer_;
  Vec2 canvas_base_{1280, 720};
  ContentScaling scaling_ = ContentScaling::Drawing;
  bool quit_ = false;
  std::function<bool()> idle_allowed_;
  IdlePacer idle_pacer_;
  std::uint64_t frames_ = 0;
  double last_delta_ = 0;
  std::vector<InputEvent> events_;
};

}  // namespace vg
