/*
 * Opens an SDL window, gives it a renderer and reads sizes and screenshots back from the pair.
 * Creation settles the size first, then tries an accelerated renderer, a software one, and last a
 * software one that draws into a separate surface. Whether that surface exists decides how the
 * later calls measure, present and capture.
 */
#include "platform/render/window.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/log.h"

namespace vg {

// One scale for both axes keeps the shape, and the 1.0 among the candidates prevents enlarging.
// 1280 × 720 in 960 × 700 takes min(1, 0.75, 0.97) and gives 960 × 540.
Vec2 fit_window_size(Vec2 wanted, Vec2 bounds) {
  // The comparison is negated so that NaN, which fails every comparison, lands here too.
  if (!(wanted.x >= 1.0f && wanted.y >= 1.0f) || !wanted.is_finite()) return {1.0f, 1.0f};
  if (!(bounds.x >= 1.0f && bounds.y >= 1.0f) || !bounds.is_finite()) return wanted;
  const float scale = std::min({1.0f, bounds.x / wanted.x, bounds.y / wanted.y});
  return {std::max(1.0f, std::floor(wanted.x * scale)), std::max(1.0f, std::floor(wanted.y * scale))};
}

Vec2 shape_for_screen(Vec2 wanted, Vec2 bounds, bool follow) {
  if (!follow || !bounds.is_finite() || !wanted.is_finite()) return wanted;
  // Both tests are strict, so a square screen or a square window changes nothing. 1280 × 720 on
  // 1080 × 1920 becomes 720 × 1280.
  if (bounds.y > bounds.x && wanted.x > wanted.y) return {wanted.y, wanted.x};
  return wanted;
}

std::unique_ptr<Window> Window::create(const WindowOptions& o) {
  // Owned from the start, so each early return below releases what was already made through the
  // destructor.
  std::unique_ptr<Window> w(new Window());
  Uint32 flags = SDL_WINDOW_SHOWN;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (o.high_dpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool dummy = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
  int width = std::max(1, o.width);
  int height = std::max(1, o.height);
  SDL_Rect usable{};
  // A failed bounds query keeps the requested size, as does a driver without a real screen.
  if (o.follow_screen_shape && !dummy && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    const Vec2 shaped = shape_for_screen(Vec2(float(width), float(height)), Vec2(float(usable.w), float(usable.h)), true);
    width = static_cast<int>(shaped.x);
    height = static_cast<int>(shaped.y);
  }
  // Fitting comes after turning. On a 1080 × 1920 screen, 1280 × 720 turned to 720 × 1280 fits as
  // it is; fitted first, it would shrink to about 1026 × 577 before being turned.
  if (o.fit_to_screen && !dummy && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    // Leave room for the window's title bar and frame.
    const Vec2 fitted = fit_window_size(Vec2(float(width), float(height)),
                                        Vec2(float(usable.w) * 0.95f, float(usable.h) * 0.92f));
    width = static_cast<int>(fitted.x);
    height = static_cast<int>(fitted.y);
  }
  w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (!w->window_) {
    log_warning(std::string("Cannot create window: ") + SDL_GetError());
    return nullptr;
  }
  if (!o.software && !dummy) {
    Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (o.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, rflags);
    // Stays false for the software paths, whatever the options asked for.
    w->vsync_ = w->renderer_ && o.vsync;
  }
  // Reached when software drawing was requested, when the driver is a dummy, and when the
  // accelerated renderer failed.
  if (!w->renderer_) {
    w->software_ = true;
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!w->renderer_) {
    // Last resort: software drawing into a surface of the window's pixel size; present()
    // copies it to the window when the window has a surface of its own.
    w->software_ = true;
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(w->window_, &pw, &ph);
    // The surface keeps the pixel size the window has now, even if the window is resized later.
    w->surface_ = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, pw), std::max(1, ph), 32, SDL_PIXELFORMAT_ARGB8888);
    if (w->surface_) w->renderer_ = SDL_CreateSoftwareRenderer(w->surface_);
  }
  if (!w->renderer_) {
    log_warning(std::string("Cannot create renderer: ") + SDL_GetError());
    return nullptr;
  }
  SDL_SetRenderDrawBlendMode(w->renderer_, SDL_BLENDMODE_BLEND);
  return w;
}

// The renderer goes first because it draws into the surface or the window.
Window::~Window() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
  if (window_) SDL_DestroyWindow(window_);
}

Vec2 Window::size() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 Window::pixel_size() const {
  int w = 0, h = 0;
  // The renderer would report the fixed surface's size here, so the window is asked instead.
  if (surface_) {
    SDL_GetWindowSizeInPixels(window_, &w, &h);
  } else {
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  }
  return {static_cast<float>(w), static_cast<float>(h)};
}

bool Window::set_vsync(bool on) {
  if (software_) return false;
  // vsync_ changes only after SDL accepts the switch, so vsync() keeps reporting the setting in
  // force.
  if (SDL_RenderSetVSync(renderer_, on ? 1 : 0) != 0) return false;
  vsync_ = on;
  return true;
}

void Window::set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void Window::present() {
  SDL_RenderPresent(renderer_);
  // With a backing surface the call above reaches only that surface; the rest copies it to the
  // window.
  if (!surface_) return;
  if (SDL_Surface* ws = SDL_GetWindowSurface(window_)) {
    SDL_BlitSurface(surface_, nullptr, ws, nullptr);
    SDL_UpdateWindowSurface(window_);
  }
}

bool Window::save_png(const std::string& path) const {
  const Vec2 ps = pixel_size();
  int w = static_cast<int>(ps.x), h = static_cast<int>(ps.y);
  // The window may have grown past the fixed surface, and there are no pixels to read beyond it.
  if (surface_) {
    w = std::min(w, surface_->w);
    h = std::min(h, surface_->h);
  }
  if (w <= 0 || h <= 0) return false;
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!shot) return false;
  SDL_Renderer* r = renderer_;
  SDL_Texture* prev = SDL_GetRenderTarget(r);
  // Pixels are read from the current target, so an active off-screen texture is set aside and put
  // back afterwards.
  SDL_SetRenderTarget(r, nullptr);
  const SDL_Rect area{0, 0, w, h};
  bool ok = SDL_RenderReadPixels(r, &area, SDL_PIXELFORMAT_RGBA32, shot->pixels, shot->pitch) == 0;
  SDL_SetRenderTarget(r, prev);
  if (ok) {
    // The picture is opaque: what the window shows has no alpha.
    auto* px = static_cast<uint8_t*>(shot->pixels);
    // Rows are pitch bytes apart, which may exceed w * 4, and alpha is the fourth byte of a pixel.
    // With a pitch of 400, pixel (2, 1) has its alpha at 400 + 8 + 3 = 411.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[y * shot->pitch + x * 4 + 3] = 255;
    ok = IMG_SavePNG(shot, path.c_str()) == 0;
    if (!ok) log_warning("Cannot save screenshot " + path + ": " + IMG_GetError());
  } else {
    log_warning(std::string("Cannot read back the frame: ") + SDL_GetError());
  }
  SDL_FreeSurface(shot);
  return ok;
}

}  // namespace vg
