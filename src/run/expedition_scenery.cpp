/*
 * Places a chapter's landmarks at fixed points and draws the same marker at each of them.
 * configure() picks the points and asks for a redraw; draw() then uses the landmark picture if it
 * is valid and falls back to plain shapes if not. Both ways of drawing share the stored centres,
 * the public accent colour and a look number that is the chapter clamped to 0..4.
 */
#include "run/expedition_scenery.h"

#include <algorithm>
#include <array>

#include "platform/render/canvas.h"
#include "presentation/asset_manifest.h"
#include "presentation/sprite_textures.h"

namespace vg {

std::vector<Vec2> ExpeditionScenery::layout(int chapter) {
  switch (std::clamp(chapter, 0, LAYOUT_COUNT - 1)) {
    case 0:
      return {{-550, -580}, {510, 650}};
    case 1:
      return {{-510, -690}, {520, 90}, {-300, 900}};
    case 2:
      return {{-540, -700}, {540, -700}, {-540, 750}, {540, 750}};
    case 3:
      return {{-520, -920}, {520, -320}, {-520, 400}, {520, 1020}};
    // The clamp above leaves only 4 for this branch, so a chapter of 7 gets the same layout as
    // chapter 4.
    default:
      return {{-570, 0}, {570, 0}, {0, -1000}, {0, 1050}};
  }
}

void ExpeditionScenery::configure(int index) {
  // The index is stored unclamped; layout() and draw() each clamp it for themselves, so the points
  // and the look agree even for an out-of-range chapter.
  chapter = index;
  z_index = DRAW_LAYER;
  // With relative ordering off, DRAW_LAYER is the final layer, whatever layer the parent node has.
  z_as_relative = false;
  landmarks = layout(index);
  queue_redraw();
}

void ExpeditionScenery::draw(Canvas& canvas) {
  const int look = std::clamp(chapter, 0, LAYOUT_COUNT - 1);
  auto picture = SpriteTextures::get(AssetManifest::LANDMARKS);
  if (picture && picture->valid()) {
    draw_pictures(canvas, *picture, look);
    return;
  }
  draw_plain(canvas, look);
}

void ExpeditionScenery::draw_pictures(Canvas& canvas, const Texture& picture, int look) {
  // The illustrated landmark (block, ring and decoration, one texel per world unit) over
  // the chapter's soft glow; the carved grooves of the block glow in the accent colour.
  const float cell = static_cast<float>(AssetManifest::LANDMARK_CELL);
  // The looks lie side by side in one row of square cells, so look 2 starts at x = 2 * cell and y
  // stays 0.
  const Rect2 source(cell * static_cast<float>(look), 0, cell, cell);
  for (const Vec2 c : landmarks) {
    canvas.fill_circle(c, 142.0f, accent.with_alpha(0.075f), 40);
    canvas.draw_texture_region(picture, source, Rect2::from_center(c, {cell, cell}));
    for (float y : {16.0f, -14.0f}) {
      // The groove at 16 is drawn for every look; the second one at -14 belongs to looks 2 and 4
      // only, the same rule draw_plain ends with.
      if (y < 0 && look != 2 && look != 4) continue;
      // The wide faint line goes down first and the thin solid one on top of it, which reads as a
      // glow around a bright core.
      canvas.line(c + Vec2{-34, y}, c + Vec2{34, y}, accent.with_alpha(0.35f), 7);
      canvas.line(c + Vec2{-33, y}, c + Vec2{33, y}, accent, 2.5f);
    }
  }
}

void ExpeditionScenery::draw_plain(Canvas& canvas, int look) {
  const Color plinth{0.07f, 0.11f, 0.12f, 0.92f};
  const Color plinth_top{0.16f, 0.22f, 0.22f, 0.95f};
  const Color stroke = accent.with_alpha(0.7f);
  for (const Vec2 c : landmarks) {
    canvas.fill_circle(c, 142.0f, accent.with_alpha(0.075f), 40);
    switch (look) {
      case 1: {
        const std::array<Vec2, 4> slab{c + Vec2{-62, -20}, c + Vec2{50, -44}, c + Vec2{62, 20}, c + Vec2{-50, 44}};
        canvas.fill_polygon(slab, plinth.with_alpha(0.45f));
        canvas.line(c + Vec2{-80, -58}, c + Vec2{80, 58}, stroke, 3);
        canvas.line(c + Vec2{-80, 58}, c + Vec2{80, -58}, stroke, 3);
        break;
      }
      case 3:
        for (int i = 0; i < 5; ++i) {
          // Subtracting a quarter turn points the first ray straight up, as y grows downwards; the
          // others follow at 72 degree steps.
          const Vec2 dir = Vec2::from_angle(TAU * static_cast<float>(i) / 5.0f - PI / 2);
          canvas.line(c + dir * 30.0f, c + dir * 138.0f, stroke, 4);
        }
        break;
      case 4:
        canvas.stroke_circle(c, 110.0f, stroke, 3, 48);
        for (int i = 0; i < 8; ++i) canvas.fill_circle(c + Vec2::from_angle(TAU * static_cast<float>(i) / 8.0f) * 110.0f, 7, stroke, 12);
        break;
      default:
        canvas.stroke_circle(c, 105.0f, stroke, 3, 48);
        break;
    }
    // The plinth comes after the look's own shapes so that it covers their middle, such as the
    // crossing of the two lines in look 1.
    canvas.fill_rect(Rect2::from_center(c, {98, 60}), plinth);
    canvas.fill_rect(Rect2::from_center(c, {84, 48}), plinth_top);
    canvas.line(c + Vec2{-36, 16}, c + Vec2{36, 16}, accent, 3);
    if (look == 2 || look == 4) canvas.line(c + Vec2{-36, -14}, c + Vec2{36, -14}, accent, 2);
  }
}

}  // namespace vg
