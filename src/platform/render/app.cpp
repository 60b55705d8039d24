/*
 * Turns the command line into options, brings up SDL with a window, caches, canvas and input, and
 * runs the frame loop. init has to succeed before run, which takes each frame from input events
 * through the scene tree's processing to drawing, presenting and pacing. The window's pixel size
 * and the scaling mode decide the canvas size; the drawing transform and its inverse for input
 * both come from that, so they must be refreshed together. Environment switches add fill and
 * memory reports on stderr at exit.
 */
#include "platform/render/app.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/core/log.h"
#include "platform/input/sdl_input.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/texture.h"
#include "platform/scene/scene_tree.h"
#include "platform/storage/storage_paths.h"

namespace vg {

namespace {

// Accepts the text only when all of it is a number within lo..hi: "12px", "+5" and an empty text
// fail. On failure out keeps its value.
bool parse_int(std::string_view text, int& out, int lo, int hi) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace

std::optional<AppOptions> AppOptions::parse(int argc, const char* const* argv, std::string& error) {
  AppOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return false;
      }
      // Advancing the loop's own index keeps the value from being parsed as an option next. A
      // value that starts with dashes is taken as it is.
      out = argv[++i];
      return true;
    };
    std::string_view v;
    if (arg == "--frames") {
      if (!value(v)) return std::nullopt;
      if (!parse_int(v, o.frames, 1, 100000000)) {
        error = "--frames needs a positive whole number";
        return std::nullopt;
      }
    } else if (arg == "--screenshot") {
      if (!value(v)) return std::nullopt;
      o.screenshot = std::string(v);
    } else if (arg == "--size") {
      if (!value(v)) return std::nullopt;
      const size_t x = v.find('x');
      int w = 0, h = 0;
      // "1280x720" splits at the first x into 1280 and 720; a second x lands in the height part
      // and makes it fail.
      if (x == std::string_view::npos || !parse_int(v.substr(0, x), w, 1, 16384) || !parse_int(v.substr(x + 1), h, 1, 16384)) {
        error = "--size needs WIDTHxHEIGHT";
        return std::nullopt;
      }
      o.window.width = w;
      o.window.height = h;
      o.size_given = true;
    } else if (arg == "--fps") {
      if (!value(v)) return std::nullopt;
      if (!parse_int(v, o.max_fps, 0, 1000)) {
        error = "--fps needs a number from 0 to 1000";
        return std::nullopt;
      }
    } else if (arg == "--no-vsync") {
      o.window.vsync = false;
    } else if (arg == "--software") {
      o.window.software = true;
    } else if (arg == "--resources") {
      if (!value(v)) return std::nullopt;
      o.resource_dir = std::string(v);
    } else {
      error = "unknown argument " + std::string(arg);
      return std::nullopt;
    }
  }
  // The screenshot is taken on the last counted frame, so a run without a count gets one frame;
  // otherwise that point would never come.
  if (!o.screenshot.empty() && o.frames == 0) o.frames = 1;
  return o;
}

App::App(AppOptions options) : options_(std::move(options)) {}

App::~App() {
  // The order matters: what was built on the window's renderer goes before the window, the canvas
  // before the fonts it points to, and SDL itself last.
  sdl_input_.reset();
  canvas_.reset();
  image_target_.reset();
  textures_.reset();
  fonts_.reset();
  window_.reset();
  if (sdl_started_) {
    IMG_Quit();
    SDL_Quit();
  }
}

bool App::visible_video_driver(std::string& why) {
  const char* current = SDL_GetCurrentVideoDriver();
  const std::string driver = current ? current : "";
  if (driver != "offscreen" && driver != "dummy") return true;
  // A driver that shows nothing is fine when it was asked for (headless runs).
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (asked && *asked) return true;
  // SDL fell back to it because no screen answered: say why each one did not.
  SDL_VideoQuit();
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    // Drivers that show nothing would answer here and pass for a screen.
    if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
    if (SDL_VideoInit(name.c_str()) == 0) {
      // It answers after all: keep it.
      return true;
    }
    if (!why.empty()) why += "; ";
    why += SDL_GetError();
  }
  if (why.empty()) why = "only the " + driver + " video driver is available";
  return false;
}

bool App::init() {
  // Stops SDL from making touch events out of mouse input, so one click does not arrive twice.
  // Both hints are set before SDL_Init so that they hold from the start.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Without this SDL asks the X11 window manager to bypass compositing for the window.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
    // Without controllers (some sandboxes) the game still runs.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      log_error(std::string("no display: set DISPLAY or run under xvfb-run; SDL said ") + SDL_GetError());
      return false;
    }
  }
  // Set before the steps that can still fail, so the destructor shuts SDL down after those
  // failures too.
  sdl_started_ = true;
  std::string no_display;
  if (!visible_video_driver(no_display)) {
    log_error("no display: set DISPLAY or run under xvfb-run; SDL said " + no_display);
    return false;
  }
  IMG_Init(IMG_INIT_PNG);

  resource_dir_ = options_.resource_dir.empty() ? StoragePaths::resource_dir().string() : options_.resource_dir;

  window_ = Window::create(options_.window);
  if (!window_) return false;
  fonts_ = std::make_unique<FontCache>(window_->renderer(), resource_dir_);
  textures_ = std::make_unique<TextureCache>(window_->renderer(), resource_dir_);
  canvas_ = std::make_unique<Canvas>(window_->renderer(), fonts_.get());
  sdl_input_ = std::make_unique<SdlInput>(input_);
  sdl_input_->open_connected_pads();
  SDL_StartTextInput();
  // A set_canvas call made before this point could only store its values, as there was no window
  // or input to update; they take effect here.
  update_input_geometry();
  return true;
}

bool App::touch_screen_present() const { return SdlInput::touch_screen_present(); }

void App::set_text_input(bool on) {
  if (on) SDL_StartTextInput();
  else SDL_StopTextInput();
}

void App::set_text_input_rect(Rect2 caret) {
  // Converting a NaN or infinity to int is undefined, so such a caret leaves the previous
  // rectangle in place.
  if (!caret.position.is_finite() || !caret.size.is_finite()) return;
  const Rect2 px = canvas_to_pixels().apply(caret);
  SDL_Rect r{static_cast<int>(px.position.x), static_cast<int>(px.position.y), static_cast<int>(px.size.x),
             static_cast<int>(px.size.y)};
  SDL_SetTextInputRect(&r);
}

std::string App::clipboard_text() const {
  if (!SDL_HasClipboardText()) return {};
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  // SDL hands over a buffer that the caller has to release with SDL_free, after the copy is made.
  SDL_free(text);
  return out;
}

void App::set_clipboard_text(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

void App::set_canvas(Vec2 base, ContentScaling scaling) {
  // An unusable base is ignored and the former one stays, which keeps zero out of the divisions in
  // canvas_size. The scaling mode is taken either way.
  if (base.x >= 1 && base.y >= 1 && base.is_finite()) canvas_base_ = base;
  scaling_ = scaling;
  update_input_geometry();
}

Vec2 App::window_pixel_size() const { return window_ ? window_->pixel_size() : Vec2{}; }

Vec2 App::canvas_size() const {
  const Vec2 px = window_pixel_size();
  if (scaling_ == ContentScaling::Disabled || px.x <= 0 || px.y <= 0) return px;
  // Expand: keep at least the base size and grow one axis to the window's shape.
  const float s = std::min(px.x / canvas_base_.x, px.y / canvas_base_.y);
  // A base of 1280x720 in a 1920x1200 window gives s = min(1.5, 1.67) = 1.5 and a canvas of
  // 1280x800: the width is kept and the height grows.
  return {std::round(px.x / s), std::round(px.y / s)};
}

Transform2D App::canvas_to_pixels() const {
  const Vec2 px = window_pixel_size(), cs = canvas_size();
  if (cs.x <= 0 || cs.y <= 0) return {};
  // Each axis has its own factor because canvas_size rounds; this way the canvas still covers the
  // window exactly.
  return Transform2D::scaling({px.x / cs.x, px.y / cs.y});
}

void App::update_input_geometry() {
  if (!window_ || !sdl_input_) return;
  // Input needs the opposite direction of drawing, from pixels to canvas units, hence the inverse.
  sdl_input_->set_geometry(window_->size(), window_->pixel_size(), canvas_to_pixels().inverse());
}

void App::poll_events() {
  events_.clear();
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    if (ev.type == SDL_QUIT) {
      quit_ = true;
      // Quitting only sets the flag: the rest of the queue is still drained and the current frame
      // runs to its end.
      continue;
    }
    if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      // The geometry is refreshed before listeners hear of the resize and before later events are
      // translated, so none of them works with the old size.
      update_input_geometry();
      window_resized.emit(window_->pixel_size());
    }
    sdl_input_->translate(ev, events_);
  }
  // Pending events from input_ join behind those from SDL, in the same list that run hands out.
  for (InputEvent& e : input_.take_pending()) events_.push_back(std::move(e));
}

void App::draw(SceneTree& tree) {
  Canvas& c = *canvas_;
  c.set_target(nullptr);
  c.clear(Color{0, 0, 0, 1});
  if (scaling_ == ContentScaling::Image) {
    const Vec2 cs = canvas_size();
    // A window without area would ask for an empty target, so each side is at least 1.
    const int w = std::max(1, static_cast<int>(cs.x)), h = std::max(1, static_cast<int>(cs.y));
    if (!image_target_) image_target_ = std::make_unique<RenderTarget>(window_->renderer(), w, h, TextureFilter::Linear);
    else image_target_->resize(w, h);
    // When the target is not usable, control falls through to the direct drawing below, so the
    // scene still appears.
    if (image_target_->valid()) {
      c.set_target(image_target_.get());
      c.clear(Color{0, 0, 0, 1});
      // No transform is passed: the target has one pixel per canvas unit, and the blit below
      // stretches the finished image to the window.
      renderer_.draw(tree.root(), c);
      c.set_target(nullptr);
      const Vec2 px = window_pixel_size();
      c.draw_texture_rect(*image_target_, Rect2{{0, 0}, px});
      c.flush();
      // Listeners draw over the stretched scene, with the window as target rather than the image.
      after_draw.emit(c);
      c.flush();
      return;
    }
  }
  renderer_.draw(tree.root(), c, canvas_to_pixels());
  after_draw.emit(c);
  c.flush();
}

// Reads the process's current and peak resident memory from Linux's /proc, where 204800 kB becomes
// 200 MiB. Where that file cannot be opened, both values stay 0.
std::pair<double, double> resident_memory_mib() {
  double rss = 0, peak = 0;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      long kb = 0;
      if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) rss = static_cast<double>(kb) / 1024.0;
      if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) peak = static_cast<double>(kb) / 1024.0;
    }
    std::fclose(f);
  }
  return {rss, peak};
}


namespace {

// VORNGLADE_FILL_REPORT=1: at exit, the pixels filled per frame (as screens of
// the window's size) and the nodes that filled the most.
void report_fill(std::map<std::string, double>& by_node, double screens_px, std::uint64_t frames) {
  if (frames == 0 || screens_px <= 0) return;
  double total = 0;
  std::vector<std::pair<double, std::string>> rows;
  for (const auto& [name, px] : by_node) {
    total += px;
    rows.push_back({px, name});
  }
  // Sorting through reverse iterators puts the largest fill first.
  std::sort(rows.rbegin(), rows.rend());
  // The pixels of one screen times the frames: 3000 pixels filled in 10 frames on a 100-pixel
  // screen make 3.00 screens a frame.
  const double per_frame = static_cast<double>(frames) * screens_px;
  std::fprintf(stderr, "fill: %.2f screens a frame over %llu frames\n", total / per_frame,
               static_cast<unsigned long long>(frames));
  for (std::size_t i = 0; i < rows.size() && i < 24; ++i)
    std::fprintf(stderr, "fill: %8.3f  %s\n", rows[i].first / per_frame, rows[i].second.c_str());
}

bool env_on(const char* name) {
  const char* v = SDL_getenv(name);
  // Unset, empty and "0" mean off; any other value, even "false", means on.
  return v && *v && std::string_view(v) != "0";
}

}  // namespace

int App::run(SceneTree& tree) {
  if (!window_) return 1;
  const bool fill_report = env_on("VORNGLADE_FILL_REPORT");
  std::map<std::string, double> fill_by_node;
  if (fill_report) {
    canvas_->set_fill_counting(true);
    renderer_.set_fill_attribution(true);
  }
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  const bool fixed_frames = options_.frames > 0;  // counted runs step exactly 1/60 s per frame
  // Frames are paced to the display even where vsync does not wait (a virtual
  // display, a driver without it): an idle menu then draws 60 frames a second,
  // not as many as the processor can. Where vsync waits, the wait is already spent.
  int pace = options_.max_fps;
  if (pace == 0 && options_.window.vsync) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window_->sdl_window());
    // Falls back to 60 when the display or its refresh rate is unknown. With vsync off and no
    // --fps, pace stays 0 and the loop runs unpaced.
    pace = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
  }
  // The hash is only read by the pacing block at the end of the loop, so this condition has to
  // match the one there.
  canvas_->set_frame_hashing(pace > 0 && !fixed_frames);
  Uint64 last = SDL_GetPerformanceCounter();
  while (!quit_) {
    const Uint64 start = SDL_GetPerformanceCounter();
    input_.begin_frame();
    poll_events();
    for (const InputEvent& e : events_) input_event.emit(e);

    double dt = fixed_frames ? 1.0 / 60.0 : static_cast<double>(start - last) / freq;
    last = start;
    // After a long stall the game advances by at most a quarter of a second instead of leaping
    // ahead.
    dt = std::clamp(dt, 0.0, 0.25);
    last_delta_ = dt;
    tree.process_frame(dt);

    // Between frames: no glyph of the last frame is waiting to be drawn.
    fonts_->trim();
    draw(tree);
    ++frames_;
    if (fill_report) {
      for (const auto& [name, px] : renderer_.take_fill_by_node()) fill_by_node[name] += px;
      // What was drawn outside the scene (the image-scaled canvas's blit, overlays).
      fill_by_node["(outside the scene)"] += canvas_->take_fill_pixels();
    }
    if (fixed_frames && frames_ >= static_cast<std::uint64_t>(options_.frames)) {
      // The picture is saved before present, because SDL does not promise to keep the back buffer
      // after it. A failed save ends the run with 1, without the reports below.
      if (!options_.screenshot.empty() && !window_->save_png(options_.screenshot)) return 1;
      window_->present();
      break;
    }
    window_->present();

    if (pace > 0 && !fixed_frames) {
      const double frame =
          idle_pacer_.frame_time(canvas_->take_frame_hash(), 1.0 / pace, !idle_allowed_ || idle_allowed_());
      // Measured from the top of the frame, so time that present spent waiting for vsync is
      // included. At 60 frames a second, 10 ms spent leaves 6.67 ms, cut to a wait of 6.
      const double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) / freq;
      if (spent < frame) {
        const auto wait = static_cast<Uint32>((frame - spent) * 1000.0);
        // An idle frame's wait ends with the first input (the event stays queued).
        if (idle_pacer_.idle()) SDL_WaitEventTimeout(nullptr, static_cast<int>(wait));
        else SDL_Delay(wait);
      }
    }
  }
  if (fill_report) {
    const Vec2 px = window_pixel_size();
    report_fill(fill_by_node, static_cast<double>(px.x) * px.y, frames_);
  }
  if (env_on("VORNGLADE_MEMORY_REPORT")) {
    const auto [rss, peak] = resident_memory_mib();
    std::fprintf(stderr, "memory: resident %.1f MiB, peak %.1f MiB, textures %.1f MiB\n", rss, peak,
                 static_cast<double>(Texture::bytes_in_use()) / (1024.0 * 1024.0));
  }
  return 0;
}

}  // namespace vg
