// A tint above white (an enemy's hit flash) brightens the drawn picture instead of
// being cut back to plain white by the renderer.
#include <SDL.h>
#include <gtest/gtest.h>

#include "common/software_renderer.h"

#include <cstdint>

#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "presentation/enemy_animation_sprite.h"
#include "presentation/sprite_textures.h"

namespace vg {
namespace {

TEST(SheetSpriteFlash, TintAboveWhiteBrightensAndWhiteLeavesThePictureAsDrawn) {
  constexpr int W = 128, H = 128;
  test::SoftwareRenderer target(W, H);
  SDL_Surface* surface = target.surface;
  SDL_Renderer* renderer = target.renderer;
  ASSERT_NE(renderer, nullptr);
  {
    FontCache fonts(renderer, VG_RESOURCE_DIR);
    TextureCache textures(renderer, VG_RESOURCE_DIR);
    SpriteTextures::install(&textures);
    Canvas canvas(renderer, &fonts);
    Node2D root("World");
    auto* beetle = root.emplace_child<EnemyAnimationSprite>();
    beetle->configure(1, 110.0f);
    beetle->position = {W / 2.0f, H / 2.0f};

    // Summed brightness of the picture, drawn over black.
    auto brightness = [&](Color tint) {
      beetle->modulate = tint;
      canvas.set_target(nullptr);
      canvas.clear(Color(0, 0, 0, 1));
      SceneRenderer scene;
      scene.draw(&root, canvas);
      canvas.flush();
      std::uint64_t sum = 0;
      SDL_LockSurface(surface);
      for (int y = 0; y < H; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < W; ++x) sum += ((row[x] >> 16) & 0xff) + ((row[x] >> 8) & 0xff) + (row[x] & 0xff);
      }
      SDL_UnlockSurface(surface);
      return sum;
    };
    const std::uint64_t plain = brightness(Color(1, 1, 1, 1));
    ASSERT_GT(plain, 0u);
    EXPECT_EQ(brightness(Color(1, 1, 1, 1)), plain);
    EXPECT_GT(brightness(Color(1.8f, 1.5f, 1.2f)), plain * 5 / 4);
    EXPECT_LT(brightness(Color(0.5f, 0.5f, 0.5f)), plain);
    SpriteTextures::install(nullptr);
  }
}

}  // namespace
}  // namespace vg
