#pragma once
// Where the run's sprites find their pictures. The process installs its texture
// cache once the renderer exists; without one (headless tests, tools) sprites keep
// all of their frame logic and simply draw nothing.
#include <memory>
#include <string_view>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace vg {

class SpriteTextures {
 public:
  // nullptr removes the cache again.
  static void install(TextureCache* cache);
  static TextureCache* cache();
  // The picture at `path` (relative to the resource folder), or nullptr.
  static std::shared_ptr<Texture> get(std::string_view path, TextureFilter filter = TextureFilter::Linear);
  // The picture with a colour wash baked in (a copy of its own; see ColorWash).
  static std::shared_ptr<Texture> get_washed(std::string_view path, const ColorWash& wash);
  // A sheet's pixel size: the manifest's, else the loaded picture's; zero when neither knows it.
  static Vec2 sheet_size(std::string_view path);
};

}  // namespace vg
