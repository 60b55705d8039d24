#pragma once
// The headless game drawn the way the window draws it: a software renderer
// with the window's font and texture caches, the scene renderer over the
// whole tree, and the picture saved as a PNG when asked.
#include <SDL.h>
#include <SDL_image.h>

#include <memory>
#include <string>

#include "common/software_renderer.h"
#include "platform/render/canvas.h"
#include "platform/render/font_cache.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/texture.h"
#include "presentation/sprite_textures.h"
#include "run_e2e/e2e_game.h"

namespace vg::test {

struct RenderedGame : E2eGame {
  SoftwareRenderer target;
  FontCache fonts;
  TextureCache textures;
  Canvas canvas;
  SceneRenderer renderer;

  explicit RenderedGame(int w = 1280, int h = 720)
      : target(w, h), fonts(target.renderer, VG_RESOURCE_DIR), textures(target.renderer, VG_RESOURCE_DIR),
        canvas(target.renderer, &fonts) {
    display.width = display.canvas_w = w;
    display.height = display.canvas_h = h;
    SpriteTextures::install(&textures);
  }
  ~RenderedGame() { SpriteTextures::install(nullptr); }

  void boot_rendered() {
    boot();
    if (main && main->ui_root()) main->ui_root()->set_text_metrics(&fonts);
  }
  void draw() {
    fonts.trim();
    canvas.set_target(nullptr);
    canvas.clear(Color{0, 0, 0, 1});
    renderer.draw(tree.root(), canvas);
    canvas.flush();
  }
  bool save(const std::string& path) { return IMG_SavePNG(target.surface, path.c_str()) == 0; }
};

}  // namespace vg::test
