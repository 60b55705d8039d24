/*
 * Draws one rectangle of a sprite sheet centred on the node, optionally cut at the waist.
 * visible_part() turns region, offset and cut into a source and destination pair, blend_part()
 * builds on it to find the fading band beyond the cut, and draw() puts both on the canvas. The
 * texture is held weakly and looked up again through SpriteTextures when it has expired, the path
 * has changed or the resolved filter differs.
 */
#include "presentation/sheet_sprite.h"

#include <algorithm>
#include <utility>

#include "platform/render/canvas.h"
#include "presentation/sprite_textures.h"

namespace vg {

void SheetSprite::set_sheet(std::string path, std::optional<TextureFilter> filter) {
  // A new path must drop the cached texture, because draw() reloads only for an expired handle or
  // a changed filter. Leaving out the filter argument clears the sprite's own filter, so it
  // inherits again.
  if (path != sheet_) texture_.reset();
  sheet_ = std::move(path);
  filter_ = filter;
}

TextureFilter SheetSprite::filter() const {
  for (const Node* n = this; n; n = n->parent()) {
    if (const auto* s = dynamic_cast<const SheetSprite*>(n); s && s->filter_) return *s->filter_;
  }
  return TextureFilter::Linear;
}

std::optional<SheetSprite::Part> SheetSprite::visible_part() const {
  if (!region_ || !region_->has_area()) return std::nullopt;
  const Rect2 src = *region_;
  Part part{src, Rect2{drawn_offset() - src.size * 0.5f, src.size}};
  if (split == WaistSplit::None) return part;
  // With a frame 100 high and waist_cut 0.7 the cut is 70: Upper keeps rows 0 to 70, Lower rows 70
  // to 100. A non-finite cut counts as 0, which leaves Upper nothing and Lower the whole frame.
  const float cut = clampf(is_finite(waist_cut) ? waist_cut : 0.0f, 0.0f, 1.0f) * src.size.y;
  if (split == WaistSplit::Upper) {
    part.source.size.y = cut;
    part.dest.size.y = cut;
  } else {
    part.source.position.y += cut;
    part.source.size.y -= cut;
    part.dest.position.y += cut;
    part.dest.size.y -= cut;
  }
  if (!part.source.has_area()) return std::nullopt;
  return part;
}

std::optional<SheetSprite::Part> SheetSprite::blend_part() const {
  if (split == WaistSplit::None || !(split_blend > 0.0f) || !is_finite(split_blend)) return std::nullopt;
  const auto part = visible_part();
  if (!part || !region_) return std::nullopt;
  if (split == WaistSplit::Upper) {
    // The band may not leave the frame, or it would sample the sheet beyond it. In a frame 100
    // high cut at 70, a split_blend of 40 gives Upper only the 30 rows left, while Lower gets its
    // full 40.
    const float below = std::min(split_blend, region_->end().y - part->source.end().y);
    if (!(below > 0.0f)) return std::nullopt;
    return Part{Rect2{part->source.position.x, part->source.end().y, part->source.size.x, below},
                Rect2{part->dest.position.x, part->dest.end().y, part->dest.size.x, below}};
  }
  const float above = std::min(split_blend, part->source.position.y - region_->position.y);
  if (!(above > 0.0f)) return std::nullopt;
  return Part{Rect2{part->source.position.x, part->source.position.y - above, part->source.size.x, above},
              Rect2{part->dest.position.x, part->dest.position.y - above, part->dest.size.x, above}};
}

void SheetSprite::draw(Canvas& canvas) {
  const auto part = visible_part();
  if (!part) return;
  const TextureFilter wanted = filter();
  auto texture = texture_.lock();
  if (!texture || texture_filter_ != wanted) {
    texture = SpriteTextures::get(sheet_, wanted);
    if (!texture) return;
    texture_ = texture;
    texture_filter_ = wanted;
  }
  SpriteStyle style;
  style.flip_h = flip_h;  // the cut is horizontal, so mirroring inside the part is exact
  canvas.draw_texture_region(*texture, part->source, part->dest, style);
  if (const auto band = blend_part()) {
    // The upper body carries on a little below the waist, fading out over the legs; the
    // legs begin a little above it, fading in under the upper body.
    float u0 = band->source.position.x, u1 = band->source.end().x;
    // The mesh takes no flip from the style, so mirroring is done by swapping its left and right
    // texture edges.
    if (flip_h) std::swap(u0, u1);
    const float v0 = band->source.position.y, v1 = band->source.end().y;
    const Rect2& d = band->dest;
    ShapeBuilder mesh;
    const bool upper = split == WaistSplit::Upper;
    const Color top{1, 1, 1, upper ? 1.0f : 0.0f}, bottom{1, 1, 1, upper ? 0.0f : 1.0f};
    mesh.vertices = {{d.position, top, {u0, v0}},
                     {{d.end().x, d.position.y}, top, {u1, v0}},
                     {d.end(), bottom, {u1, v1}},
                     {{d.position.x, d.end().y}, bottom, {u0, v1}}};
    mesh.indices = {0, 1, 2, 0, 2, 3};
    canvas.draw_mesh(mesh, texture.get());
  }
  // A tint brighter than white (a hit flash) cannot be reached by multiplying: the
  // part above white is added in a second, additive pass.
  const Color m = modulate;
  if (m.r > 1.0f || m.g > 1.0f || m.b > 1.0f) {
    // The share of a channel that lies above white: 1.5 yields 0.5 / 1.5, about 0.33.
    auto over = [](float c) { return c > 1.0f && is_finite(c) ? (c - 1.0f) / c : 0.0f; };
    style.blend = BlendMode::Additive;
    style.tint = Color(over(m.r), over(m.g), over(m.b), 1.0f);
    canvas.draw_texture_region(*texture, part->source, part->dest, style);
  }
}

}  // namespace vg
