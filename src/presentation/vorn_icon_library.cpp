/*
 * Resolves an icon id in two steps: the asset manifest gives the atlas path and pixel rectangle,
 * then SpriteTextures gives the loaded atlas. An unknown id and an atlas that did not load both
 * end in the same default region.
 */
#include "presentation/vorn_icon_library.h"

#include "presentation/sprite_textures.h"

namespace vg {

bool VornIconLibrary::has_icon(std::string_view icon_id) { return AssetManifest::has_icon(icon_id); }

std::optional<IconRegion> VornIconLibrary::icon_region(std::string_view icon_id) {
  return AssetManifest::icon_region(icon_id);
}

AtlasRegion VornIconLibrary::get_icon(std::string_view icon_id) {
  const auto region = icon_region(icon_id);
  if (!region) return {};
  auto texture = SpriteTextures::get(region->atlas);
  if (!texture) return {};
  // The cache keeps the atlas alive for the process; the region borrows it.
  return AtlasRegion{texture.get(), Rect2(static_cast<float>(region->rect.x), static_cast<float>(region->rect.y),
                                          static_cast<float>(region->rect.w), static_cast<float>(region->rect.h))};
}

}  // namespace vg
