#pragma once
// A software renderer drawing into a surface, so drawing can be checked pixel by pixel.
#include <SDL.h>

#include <cstdlib>

#include "platform/core/math.h"

namespace vg::test {

struct Pixel {
  int r, g, b, a;
};

class SoftwareRenderer {
 public:
  explicit SoftwareRenderer(int w = 64, int h = 64) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
  }
  ~SoftwareRenderer() {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  // Reads the current target.
  Pixel at(int x, int y) const {
    Uint32 p = 0;
    const SDL_Rect r{x, y, 1, 1};
    SDL_RenderReadPixels(renderer, &r, SDL_PIXELFORMAT_ARGB8888, &p, 4);
    return {static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255),
            static_cast<int>(p >> 24)};
  }
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
};

inline bool near(Pixel p, int r, int g, int b, int tolerance = 3) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

}  // namespace vg::test
