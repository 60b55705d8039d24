// A colour wash baked into pictures gives, in two untinted passes, the picture
// of the tinted pictures under a translucent veil (three passes): the arena's
// ground relies on it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "common/software_renderer.h"
#include "platform/core/pcg32.h"
#include "platform/render/canvas.h"
#include "platform/render/texture.h"

namespace vg {
namespace {

// The caller owns the surface and must free it.
SDL_Surface* random_surface(Pcg32& rng, bool opaque) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
  auto* px = static_cast<std::uint8_t*>(s->pixels);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Rows are stepped by pitch, which may be larger than 16 * 4 bytes.
      std::uint8_t* p = px + y * s->pitch + x * 4;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(rng.bounded(256));
      // Alpha stays below 120, so the base remains visible through the detail picture.
      p[3] = opaque ? 255 : static_cast<std::uint8_t>(rng.bounded(120));
    }
  return s;
}

SDL_Surface* copy_of(SDL_Surface* s) { return SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0); }

TEST(ColorWash, WashedPicturesDrawnPlainMatchTintedPicturesUnderAVeil) {
  // A fixed seed gives the same pictures on each run, so the limits below are met or missed
  // repeatably.
  Pcg32 rng(7);
  const Color tint{0.9f, 0.8f, 1.0f, 1.0f};
  const Color veil{0.02f, 0.12f, 0.15f, 0.12f};
  const ColorWash wash{tint, Color(veil.r, veil.g, veil.b, 1.0f), veil.a};
  SDL_Surface* base = random_surface(rng, true);
  SDL_Surface* detail = random_surface(rng, false);
  SDL_Surface* washed_base = copy_of(base);
  SDL_Surface* washed_detail = copy_of(detail);
  // The wash changes a surface in place, hence the copies. Blending is linear, so tint and veil
  // can be moved into each picture: a red of 200 becomes 200 * 0.9 = 180 under the tint, then 180
  // * 0.88 + 5.1 * 0.12, about 159, under the veil.
  Texture::apply_wash(washed_base, wash);
  Texture::apply_wash(washed_detail, wash);

  test::SoftwareRenderer three_passes(48, 48), two_passes(48, 48);
  const Rect2 area{0, 0, 48, 48};
  {
    Canvas c(three_passes.renderer, nullptr);
    auto b = Texture::from_surface(three_passes.renderer, base, TextureFilter::Linear);
    auto d = Texture::from_surface(three_passes.renderer, detail, TextureFilter::Linear);
    SpriteStyle opaque;
    opaque.tint = tint;
    opaque.blend = BlendMode::Opaque;
    SpriteStyle over;
    over.tint = tint;
    // The order matters: the opaque base fills the uncleared target, the detail blends over it,
    // and the veil covers both.
    c.draw_texture_rect(*b, area, opaque);
    c.draw_texture_rect(*d, area, over);
    c.fill_rect(area, veil);
    c.flush();
  }
  {
    Canvas c(two_passes.renderer, nullptr);
    auto b = Texture::from_surface(two_passes.renderer, washed_base, TextureFilter::Linear);
    auto d = Texture::from_surface(two_passes.renderer, washed_detail, TextureFilter::Linear);
    SpriteStyle opaque;
    opaque.blend = BlendMode::Opaque;
    c.draw_texture_rect(*b, area, opaque);
    c.draw_texture_rect(*d, area, {});
    c.flush();
  }
  // Both ways round in eight bits at every step (the three passes more often):
  // a few levels apart at worst, under two on average.
  int worst = 0;
  double sum = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const test::Pixel want = three_passes.at(x, y), got = two_passes.at(x, y);
      for (const int d : {std::abs(got.r - want.r), std::abs(got.g - want.g), std::abs(got.b - want.b)}) {
        worst = std::max(worst, d);
        sum += d;
      }
    }
  // The first limit catches a single bad pixel, the second a small drift over the whole picture,
  // averaged over 48 * 48 pixels of three channels.
  EXPECT_LE(worst, 5);
  EXPECT_LE(sum / (48.0 * 48.0 * 3.0), 2.0);
  for (SDL_Surface* s : {base, detail, washed_base, washed_detail}) SDL_FreeSurface(s);
}

}  // namespace
}  // namespace vg
