// The chapter landmarks drawn with the real art on the software renderer, one look per
// chapter side by side, saved as <build>/landmarks.png to look at.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/software_renderer.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "presentation/asset_manifest.h"
#include "presentation/sprite_textures.h"
#include "run/expedition_scenery.h"

namespace vg {
namespace {

// Each landmark is an illustrated stone block with its chapter's decoration, lit like the
// props around it: its top face is a light stone, not a flat dark rectangle, and the
// decoration reaches well beyond the 98 × 60 footprint.
TEST(LandmarkPictures, EveryChapterLookIsDrawnAsAnIllustratedBlock) {
  constexpr int CELL = AssetManifest::LANDMARK_CELL;
  constexpr int LOOKS = AssetManifest::LANDMARK_LOOKS;
  test::SoftwareRenderer target(CELL * LOOKS, CELL);
  {
    FontCache fonts(target.renderer, VG_RESOURCE_DIR);
    TextureCache textures(target.renderer, VG_RESOURCE_DIR);
    SpriteTextures::install(&textures);
    Canvas canvas(target.renderer, &fonts);
    Node2D root("World");
    const Color ground = Color::hex("4f8a4a");
    const Color accents[LOOKS] = {Color::hex("8fe1bd"), Color::hex("9fdcff"), Color::hex("ffce63"), Color::hex("e5a85f"),
                                  Color::hex("da72ff")};
    for (int look = 0; look < LOOKS; ++look) {
      auto* scenery = root.emplace_child<ExpeditionScenery>();
      scenery->accent = accents[look];
      scenery->configure(look);
      scenery->landmarks = {{CELL * (static_cast<float>(look) + 0.5f), CELL * 0.5f}};
    }
    canvas.set_target(nullptr);
    canvas.clear(ground);
    SceneRenderer scene;
    scene.draw(&root, canvas);
    canvas.flush();
    const std::string out = std::string(VG_BINARY_DIR) + "/landmarks.png";
    EXPECT_EQ(IMG_SavePNG(target.surface, out.c_str()), 0) << IMG_GetError();

    auto differs = [&](int x, int y) {
      const auto p = target.at(x, y);
      return std::abs(p.r - 0x4f) + std::abs(p.g - 0x8a) + std::abs(p.b - 0x4a) > 40;
    };
    for (int look = 0; look < LOOKS; ++look) {
      SCOPED_TRACE(look);
      const int cx = CELL * look + CELL / 2, cy = CELL / 2;
      const auto top = target.at(cx - 20, cy - 4);  // on the block's top face, off the grooves
      EXPECT_GT((top.r + top.g + top.b) / 3, 110);
      int beyond = 0;  // decoration drawn outside the footprint, within the ring
      for (int y = cy - 140; y < cy + 140; y += 4)
        for (int x = cx - 140; x < cx + 140; x += 4)
          if ((std::abs(x - cx) > 60 || std::abs(y - cy) > 40) && differs(x, y)) ++beyond;
      EXPECT_GT(beyond, 150);
    }
    // Without the pictures (a resource folder without art) the landmarks still show on
    // their footprints, as plain shapes; saved beside the other to compare.
    SpriteTextures::install(nullptr);
    canvas.clear(ground);
    scene.draw(&root, canvas);
    canvas.flush();
    EXPECT_TRUE(differs(CELL / 2, CELL / 2));
    const std::string plain = std::string(VG_BINARY_DIR) + "/landmarks_plain.png";
    EXPECT_EQ(IMG_SavePNG(target.surface, plain.c_str()), 0) << IMG_GetError();
  }
}

}  // namespace
}  // namespace vg
