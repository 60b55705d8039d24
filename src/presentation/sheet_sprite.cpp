#include "presentation/sheet_sprite.h"

#include "platform/render/canvas.h"
#include "presentation/sprite_textures.h"

namespace vg {

void SheetSprite::set_sheet(std::string path, TextureFilter filter) {
  if (path != sheet_ || filter != filter_) texture_.reset();
  sheet_ = std::move(path);
  filter_ = filter;
}

std::optional<SheetSprite::Part> SheetSprite::visible_part() const {
  if (!region_ || !region_->has_area()) return std::nullopt;
  const Rect2 src = *region_;
  Part part{src, Rect2{drawn_offset() - src.size * 0.5f, src.size}};
  if (split == WaistSplit::None) return part;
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

void SheetSprite::draw(Canvas& canvas) {
  const auto part = visible_part();
  if (!part) return;
  auto texture = texture_.lock();
  if (!texture) {
    texture = SpriteTextures::get(sheet_, filter_);
    if (!texture) return;
    texture_ = texture;
  }
  SpriteStyle style;
  style.flip_h = flip_h;  // the cut is horizontal, so mirroring inside the part is exact
  canvas.draw_texture_region(*texture, part->source, part->dest, style);
  // A tint brighter than white (a hit flash) cannot be reached by multiplying: the
  // part above white is added in a second, additive pass.
  const Color m = modulate;
  if (m.r > 1.0f || m.g > 1.0f || m.b > 1.0f) {
    auto over = [](float c) { return c > 1.0f && is_finite(c) ? (c - 1.0f) / c : 0.0f; };
    style.blend = BlendMode::Additive;
    style.tint = Color(over(m.r), over(m.g), over(m.b), 1.0f);
    canvas.draw_texture_region(*texture, part->source, part->dest, style);
  }
}

}  // namespace vg
