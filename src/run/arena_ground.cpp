// The arena's ground: the chapter's picture, tinted, with its detail tile and
// the veil over the arena, painted once into a picture of the view's
// surroundings and redrawn only when the view leaves it.
#include "run/arena_ground.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/render/canvas.h"
#include "presentation/asset_manifest.h"
#include "presentation/sprite_textures.h"
#include "run/arena_environment.h"
#include "run/run_controller.h"

namespace vg {

namespace {

// The plain colour of each ground, for when its picture cannot be drawn.
const Color GROUND_BASE[3] = {Color::from_rgba8(0x3c, 0x6b, 0x4c), Color::from_rgba8(0x4d, 0x76, 0x86),
                              Color::from_rgba8(0x5a, 0x3a, 0x4e)};

}  // namespace

std::string_view ArenaGround::picture(int ground) {
  return AssetManifest::GROUNDS[static_cast<std::size_t>(std::clamp(ground, 0, 2))];
}

void ArenaGround::draw(Canvas& canvas) {
  const int ground_index = run_.ground_index;
  const Color ground_tint = run_.ground_tint;
  veiled_ = false;
  const Rect2 arena = RunController::ARENA_BOUNDS;
  const float margin = ArenaEnvironment::OUTER_MARGIN;
  const Rect2 outer(arena.position.x - margin, arena.position.y - margin, arena.size.x + 2 * margin,
                    arena.size.y + 2 * margin);
  auto texture = SpriteTextures::get(picture(ground_index));
  if (!texture || !texture->valid() || !(texture->size().x > 0.0f && texture->size().y > 0.0f)) {
    const Color base = GROUND_BASE[std::clamp(ground_index, 0, 2)];
    canvas.fill_rect(outer, Color(base.r * ground_tint.r, base.g * ground_tint.g, base.b * ground_tint.b, 1.0f));
    return;
  }
  // Inside the arena the veil over the ground is baked into copies of the
  // pictures (the tint too), so every ground pixel there is filled twice, not three times.
  const Color tint(ground_tint.r, ground_tint.g, ground_tint.b, 1.0f);
  const ColorWash veil{tint, Color(VEIL_COLOR.r, VEIL_COLOR.g, VEIL_COLOR.b, 1.0f), VEIL_COLOR.a};
  auto veiled = SpriteTextures::get_washed(picture(ground_index), veil);
  const auto detail_path = AssetManifest::GROUND_DETAILS[static_cast<std::size_t>(std::clamp(ground_index, 0, 2))];
  auto detail = SpriteTextures::get(detail_path);
  auto veiled_detail = SpriteTextures::get_washed(detail_path, veil);
  const bool detail_usable = detail && detail->valid() && detail->size().x > 0.0f && detail->size().y > 0.0f;
  veiled_ = veiled && veiled->valid() && veiled->size() == texture->size() &&
                   (!detail_usable || (veiled_detail && veiled_detail->valid() && veiled_detail->size() == detail->size()));

  // The ground is still: it is painted into a picture of the view and its
  // surroundings, and only that picture is drawn each frame.
  std::uint64_t key = 1469598103934665603ull;
  const auto mix = [&key](std::uint64_t v) { key = (key ^ v) * 1099511628211ull; };
  mix(static_cast<std::uint64_t>(ground_index));
  for (const float c : {ground_tint.r, ground_tint.g, ground_tint.b}) mix(std::bit_cast<std::uint32_t>(c));
  for (const Texture* t : {texture.get(), veiled.get(), detail.get(), veiled_detail.get()})
    mix(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(t)));
  mix(veiled_ ? 1u : 0u);
  const auto paint_all = [&](Canvas& c) {
    paint(c, *texture, veiled.get(), detail_usable ? detail.get() : nullptr, veiled_detail.get());
  };
  if (cache_.draw(canvas, key, outer, paint_all)) return;
  paint_all(canvas);
}

void ArenaGround::paint(Canvas& canvas, const Texture& texture, const Texture* veiled, const Texture* detail,
                        const Texture* veiled_detail) {
  const Color ground_tint = run_.ground_tint;
  const Rect2 arena = RunController::ARENA_BOUNDS;
  const float margin = ArenaEnvironment::OUTER_MARGIN;
  const Rect2 outer(arena.position.x - margin, arena.position.y - margin, arena.size.x + 2 * margin,
                    arena.size.y + 2 * margin);
  const Color tint(ground_tint.r, ground_tint.g, ground_tint.b, 1.0f);
  // One picture covers the arena exactly; beyond its edges the picture repeats
  // (it tiles seamlessly), so the ground goes on under the walls and hedges.
  const Vec2 size = texture.size();
  const Vec2 texel{arena.size.x / size.x, arena.size.y / size.y};
  SpriteStyle style;
  style.tint = tint;
  // The picture is opaque: it replaces what is below without blending.
  SpriteStyle base_style = style;
  base_style.blend = BlendMode::Opaque;
  SpriteStyle veiled_style = base_style;
  veiled_style.tint = Color(1, 1, 1, 1);
  for (int ty = -1; ty <= 1; ++ty) {
    for (int tx = -1; tx <= 1; ++tx) {
      const Rect2 tile(arena.position.x + static_cast<float>(tx) * arena.size.x,
                       arena.position.y + static_cast<float>(ty) * arena.size.y, arena.size.x, arena.size.y);
      const float left = std::max(tile.left(), outer.left()), right = std::min(tile.right(), outer.right());
      const float top = std::max(tile.top(), outer.top()), bottom = std::min(tile.bottom(), outer.bottom());
      if (right <= left || bottom <= top) continue;
      const Rect2 dest(left, top, right - left, bottom - top);
      const Rect2 source((left - tile.left()) / texel.x, (top - tile.top()) / texel.y, dest.size.x / texel.x,
                         dest.size.y / texel.y);
      const bool inside = tx == 0 && ty == 0 && veiled_;
      canvas.draw_texture_region(inside ? *veiled : texture, source, dest, inside ? veiled_style : base_style);
    }
  }
  if (!detail) return;
  // The detail tile, split along the arena's edges: veiled inside, plain outside.
  const float xs[4] = {outer.left(), arena.left(), arena.right(), outer.right()};
  const float ys[4] = {outer.top(), arena.top(), arena.bottom(), outer.bottom()};
  SpriteStyle veiled_detail_style = style;
  veiled_detail_style.tint = Color(1, 1, 1, 1);
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      const Rect2 part(xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]);
      const bool inside = i == 1 && j == 1 && veiled_;
      draw_detail(canvas, part, inside ? *veiled_detail : *detail, inside ? veiled_detail_style : style);
    }
  }
}

void ArenaGround::draw_veil(Canvas& canvas) {
  if (veiled_) return;  // already in the ground's pictures
  const Rect2 a = RunController::ARENA_BOUNDS;
  const Vec2 corners[4] = {a.position, Vec2(a.position.x + a.size.x, a.position.y), a.position + a.size,
                           Vec2(a.position.x, a.position.y + a.size.y)};
  canvas.fill_polygon(corners, VEIL_COLOR);
}

void ArenaGround::draw_detail(Canvas& canvas, const Rect2& area, const Texture& detail, const SpriteStyle& style) {
  // The stretched picture gives the broad colour; over it a seamless detail tile repeats
  // at one texel per world unit (about one per screen pixel), so grass and grain stay sharp.
  const Vec2 size = detail.size();
  if (!(size.x > 0.0f && size.y > 0.0f) || !(area.size.x > 0.0f && area.size.y > 0.0f)) return;
  // Tiles are aligned on the world origin, so the pattern never moves with the camera.
  const float x0 = std::floor(area.left() / size.x) * size.x;
  const float y0 = std::floor(area.top() / size.y) * size.y;
  for (float y = y0; y < area.bottom(); y += size.y) {
    for (float x = x0; x < area.right(); x += size.x) {
      const float left = std::max(x, area.left()), right = std::min(x + size.x, area.right());
      const float top = std::max(y, area.top()), bottom = std::min(y + size.y, area.bottom());
      if (right <= left || bottom <= top) continue;
      canvas.draw_texture_region(detail, Rect2(left - x, top - y, right - left, bottom - top),
                                 Rect2(left, top, right - left, bottom - top), style);
    }
  }
}

}  // namespace vg
