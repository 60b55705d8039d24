/*
 * Hands sprites their textures through one process-wide cache pointer, which install() sets and
 * does not own. While it is null, or the path is empty, both loaders return nullptr.
 */
#include "presentation/sprite_textures.h"

#include <string>

#include "presentation/asset_manifest.h"

namespace vg {

namespace {
TextureCache* g_cache = nullptr;
}

void SpriteTextures::install(TextureCache* cache) { g_cache = cache; }

TextureCache* SpriteTextures::cache() { return g_cache; }

std::shared_ptr<Texture> SpriteTextures::get(std::string_view path, TextureFilter filter) {
  if (!g_cache || path.empty()) return nullptr;
  TextureLoadOptions options;
  options.filter = filter;
  return g_cache->get(std::string(path), options);
}

std::shared_ptr<Texture> SpriteTextures::get_washed(std::string_view path, const ColorWash& wash) {
  if (!g_cache || path.empty()) return nullptr;
  TextureLoadOptions options;
  options.wash = wash;
  return g_cache->get(std::string(path), options);
}

Vec2 SpriteTextures::sheet_size(std::string_view path) {
  // Asking the manifest first gives a size with no cache installed and without loading the
  // picture.
  if (const AssetEntry* e = AssetManifest::find(path))
    return {static_cast<float>(e->width), static_cast<float>(e->height)};
  if (auto t = get(path)) return t->size();
  return {};
}

}  // namespace vg
