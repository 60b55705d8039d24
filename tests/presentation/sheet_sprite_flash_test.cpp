// A tint above white (an enemy's hit flash) brightens the drawn picture instead of
// being cut back to plain white by the renderer.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "common/software_renderer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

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

namespace vg {
namespace {

// Drawn, an upper part with a fade shows picture below its waist line, dimming row by
// row to nothing at the end of the band; without the fade nothing shows below the line.
TEST(SheetSpriteWaist, TheUpperPartFadesOutBelowTheWaistLine) {
  constexpr int W = 256, H = 256;
  test::SoftwareRenderer target(W, H);
  {
    FontCache fonts(target.renderer, VG_RESOURCE_DIR);
    TextureCache textures(target.renderer, VG_RESOURCE_DIR);
    SpriteTextures::install(&textures);
    Canvas canvas(target.renderer, &fonts);
    Node2D root("World");
    auto* upper = root.emplace_child<SheetSprite>("AttackUpper");
    upper->set_sheet("assets/revorad-animations-v3.png");
    upper->set_region(Rect2(0, 192, 192, 192));  // attack frame 0: the torso spans the waist
    upper->split = WaistSplit::Upper;
    upper->waist_cut = 0.7f;
    upper->position = {128, 128};
    // Summed opacity of one picture row (y from the frame's top), drawn over black.
    auto row_light = [&](float blend, int y) {
      upper->split_blend = blend;
      canvas.set_target(nullptr);
      canvas.clear(Color(0, 0, 0, 1));
      SceneRenderer scene;
      scene.draw(&root, canvas);
      canvas.flush();
      int sum = 0;
      for (int x = 32; x < 224; ++x) {
        const auto p = target.at(x, 128 - 96 + y);
        sum += p.r + p.g + p.b;
      }
      return sum;
    };
    const int waist = static_cast<int>(0.7f * 192.0f);  // 134
    EXPECT_GT(row_light(0, waist - 3), 0);
    EXPECT_EQ(row_light(0, waist + 2), 0);
    const int near_line = row_light(12, waist + 2), deeper = row_light(12, waist + 9);
    EXPECT_GT(near_line, 0);
    EXPECT_LT(deeper, near_line);
    EXPECT_EQ(row_light(12, waist + 14), 0);
    SpriteTextures::install(nullptr);
  }
}

}  // namespace
}  // namespace vg

namespace vg {
namespace {

// The frost frog stands its ground while it spits, facing either way: drawn through the
// game's sprite (sheet cell plus anchor shift), the back of the frog stays where it was
// in the first attack frame. Saves <build>/frog_leap.png, facing right above left.
TEST(FrogLeap, TheBodyStaysOnItsSpotThroughTheAttackInBothFacings) {
  constexpr int CELL = 260, W = CELL * 6, H = 2 * 200;
  test::SoftwareRenderer target(W, H);
  {
    FontCache fonts(target.renderer, VG_RESOURCE_DIR);
    TextureCache textures(target.renderer, VG_RESOURCE_DIR);
    SpriteTextures::install(&textures);
    Canvas canvas(target.renderer, &fonts);
    Node2D root("World");
    for (int facing = 0; facing < 2; ++facing)
      for (int f = 0; f < 6; ++f) {
        auto* frog = root.emplace_child<EnemyAnimationSprite>();
        frog->configure(0, 192.0f);  // one texel a pixel
        frog->set_attack_frame(f);
        frog->flip_h = facing == 1;
        frog->position = {CELL * (static_cast<float>(f) + 0.5f), 100.0f + 200.0f * static_cast<float>(facing)};
      }
    canvas.set_target(nullptr);
    canvas.clear(Color(0.1f, 0.18f, 0.16f, 1));
    SceneRenderer scene;
    scene.draw(&root, canvas);
    for (int f = 0; f < 6; ++f) canvas.line({CELL * (f + 0.5f), 0}, {CELL * (f + 0.5f), static_cast<float>(H)}, Color(1, 1, 1, 0.25f), 1);
    canvas.flush();
    const std::string out = std::string(VG_BINARY_DIR) + "/frog_leap.png";
    EXPECT_EQ(IMG_SavePNG(target.surface, out.c_str()), 0) << IMG_GetError();
    // The back of the frog: the solid pixel furthest behind it (left when facing right).
    auto back = [&](int f, int facing) {
      const int x0 = CELL * f, cx = x0 + CELL / 2;
      int best = facing == 0 ? CELL : -CELL;
      for (int y = 200 * facing + 10; y < 200 * facing + 190; y += 2)
        for (int x = x0 + 1; x < x0 + CELL - 1; ++x) {
          const auto p = target.at(x, y);
          if (p.b < 200 || p.g < 170) continue;  // the frog's pale blue skin
          best = facing == 0 ? std::min(best, x - cx) : std::max(best, x - cx);
        }
      return best;
    };
    for (int facing = 0; facing < 2; ++facing) {
      const int start = back(0, facing);
      ASSERT_LT(std::abs(start), CELL / 2) << "no frog found";
      for (int f = 1; f < 6; ++f) EXPECT_NEAR(back(f, facing), start, 10) << "frame " << f << (facing ? " facing left" : " facing right");
    }
    SpriteTextures::install(nullptr);
  }
}

}  // namespace
}  // namespace vg
