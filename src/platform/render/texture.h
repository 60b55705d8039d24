#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/math.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace vg {

enum class TextureFilter { Nearest, Linear };

// A colour change baked into a picture at load time: every texel's colour
// becomes colour × multiply × (1 − amount) + toward × amount, its alpha kept.
// Drawn untinted, such a picture looks like the plain one drawn with the tint
// `multiply` under a veil of `toward` at opacity `amount`, in one pass.
struct ColorWash {
  Color multiply{1, 1, 1, 1};
  Color toward{0, 0, 0, 1};
  float amount = 0.0f;
};

struct TextureLoadOptions {
  // Pixels of this colour (RGB, alpha ignored) become fully transparent at load time.
  std::optional<uint32_t> color_key;
  int color_key_tolerance = 0;  // per channel, 0..255
  TextureFilter filter = TextureFilter::Linear;
  std::optional<ColorWash> wash;
};

// A GPU texture owned by the renderer that made it.
class Texture {
 public:
  Texture() = default;
  Texture(SDL_Texture* texture, int width, int height);
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Pixel memory of every live texture of the process, 4 bytes a pixel.
  static std::uint64_t bytes_in_use();

  // Loads a PNG; nullptr (and one warning) when the file is missing or unreadable.
  static std::unique_ptr<Texture> load_png(SDL_Renderer* renderer, const std::string& path, const TextureLoadOptions& options = {});
  // Straight RGBA bytes, row by row.
  static std::unique_ptr<Texture> from_rgba(SDL_Renderer* renderer, int width, int height, const uint8_t* rgba,
                                            TextureFilter filter = TextureFilter::Linear);
  static std::unique_ptr<Texture> from_surface(SDL_Renderer* renderer, SDL_Surface* surface, TextureFilter filter);

  // Makes pixels of `rgb` transparent in a 32-bit RGBA surface.
  static void apply_color_key(SDL_Surface* rgba_surface, uint32_t rgb, int tolerance);
  // Applies a colour wash to a 32-bit RGBA surface.
  static void apply_wash(SDL_Surface* rgba_surface, const ColorWash& wash);

  int width() const { return width_; }
  int height() const { return height_; }
  Vec2 size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
  SDL_Texture* sdl_texture() const { return texture_; }
  bool valid() const { return texture_ != nullptr; }
  // Every texel fully opaque (known for pictures made from pixels; false otherwise).
  bool opaque() const { return opaque_; }
  void set_filter(TextureFilter filter);
  TextureFilter filter() const { return filter_; }

 protected:
  void reset(SDL_Texture* texture, int width, int height);

 private:
  SDL_Texture* texture_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  TextureFilter filter_ = TextureFilter::Linear;
  bool opaque_ = false;
};

// A texture that can be drawn into (SDL_TEXTUREACCESS_TARGET).
class RenderTarget : public Texture {
 public:
  RenderTarget(SDL_Renderer* renderer, int width, int height, TextureFilter filter = TextureFilter::Linear);
  // Recreates the texture at a new size (contents are lost); no-op for the same size.
  bool resize(int width, int height);
  SDL_Renderer* renderer() const { return renderer_; }

 private:
  SDL_Renderer* renderer_;
};

// A part of a texture.
struct AtlasRegion {
  const Texture* texture = nullptr;
  Rect2 source;
  bool valid() const { return texture != nullptr && source.size.x > 0 && source.size.y > 0; }
};

// Named or numbered regions of one texture (sprite sheets, icon atlases).
class Atlas {
 public:
  Atlas() = default;
  explicit Atlas(std::shared_ptr<Texture> texture) : texture_(std::move(texture)) {}
  // Regions numbered row by row for a sheet of equal cells.
  static Atlas grid(std::shared_ptr<Texture> texture, int columns, int rows);

  int add_region(const std::string& name, Rect2 source);
  AtlasRegion region(int index) const;
  AtlasRegion region(const std::string& name) const;
  // The cell at (column, row) of a grid atlas.
  AtlasRegion cell(int column, int row) const;
  int region_count() const { return static_cast<int>(regions_.size()); }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  const std::shared_ptr<Texture>& texture() const { return texture_; }

 private:
  std::shared_ptr<Texture> texture_;
  std::vector<std::pair<std::string, Rect2>> regions_;
  int columns_ = 0;
  int rows_ = 0;
};

// Textures by path, loaded once. Relative paths are taken from the resource folder.
class TextureCache {
 public:
  TextureCache(SDL_Renderer* renderer, std::string resource_dir);
  // nullptr when the file cannot be loaded (warned once per path and options).
  std::shared_ptr<Texture> get(const std::string& path, const TextureLoadOptions& options = {});
  std::string resolve(const std::string& path) const;
  void clear() { entries_.clear(); }
  size_t size() const { return entries_.size(); }

 private:
  SDL_Renderer* renderer_;
  std::string resource_dir_;
  std::map<std::string, std::shared_ptr<Texture>> entries_;
};

}  // namespace vg
