/*
 * Turns image files and raw pixels into SDL textures, and hands them out whole, as atlas regions
 * or through a cache. Loading runs from file to RGBA surface, then colour key, then wash, then
 * upload, since the pixel edits need the surface in memory. Texture handles are installed through
 * reset, which together with the destructor keeps a process-wide byte count in step with the live
 * textures. Atlases and the cache share ownership of their textures, while the regions an atlas
 * returns only borrow them.
 */
#include "platform/render/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/log.h"

namespace vg {

Texture::Texture(SDL_Texture* texture, int width, int height) { reset(texture, width, height); }

namespace {
std::uint64_t texture_bytes = 0;

// Widens before multiplying, so large sizes don't overflow int, and counts a negative side as 0. A
// 1024 by 1024 texture counts as 4194304 bytes.
std::uint64_t bytes_of(int width, int height) {
  return static_cast<std::uint64_t>(std::max(0, width)) * static_cast<std::uint64_t>(std::max(0, height)) * 4u;
}

// Whether every pixel of the surface is fully opaque.
bool surface_opaque(SDL_Surface* surface) {
  const SDL_PixelFormat* f = surface->format;
  // False here means "not known to be opaque": palettes, alpha formats that aren't 4 bytes a pixel
  // and failed locks all give it without looking at a pixel. A format with no alpha mask is opaque
  // by definition.
  if (!f || f->palette) return false;
  if (f->Amask == 0) return true;
  if (f->BytesPerPixel != 4) return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  bool opaque = true;
  for (int y = 0; y < surface->h && opaque; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      if ((row[x] & f->Amask) != f->Amask) {
        opaque = false;
        break;
      }
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return opaque;
}
}  // namespace

std::uint64_t Texture::bytes_in_use() { return texture_bytes; }

// Must run while the renderer still exists, because SDL_DestroyRenderer frees the renderer's
// textures too.
Texture::~Texture() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_bytes -= std::min(texture_bytes, bytes_of(width_, height_));
}

// Takes ownership of the handle. The old size has to leave the byte count before width_ and
// height_ are overwritten, and a null handle forces both to 0 so that it counts for nothing. Blend
// and scale mode belong to the SDL handle, so they are set again for each new one.
void Texture::reset(SDL_Texture* texture, int width, int height) {
  if (texture_ && texture_ != texture) SDL_DestroyTexture(texture_);
  texture_bytes -= std::min(texture_bytes, bytes_of(width_, height_));
  texture_ = texture;
  width_ = texture ? width : 0;
  height_ = texture ? height : 0;
  texture_bytes += bytes_of(width_, height_);
  if (texture_) {
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    set_filter(filter_);
  }
}

// The choice is remembered even with no handle yet; reset applies it once there is one.
void Texture::set_filter(TextureFilter filter) {
  filter_ = filter;
  if (texture_) SDL_SetTextureScaleMode(texture_, filter == TextureFilter::Nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
}

// RGBA32 means the bytes lie in memory as R, G, B, A on either endianness, which the p[0] to p[3]
// indexing relies on; other formats are left untouched. Key 0xFF00FF with tolerance 10 matches red
// and blue from 245 up and green up to 10.
void Texture::apply_color_key(SDL_Surface* surface, uint32_t rgb, int tolerance) {
  if (!surface || surface->format->format != SDL_PIXELFORMAT_RGBA32) return;
  const int kr = (rgb >> 16) & 0xff, kg = (rgb >> 8) & 0xff, kb = rgb & 0xff;
  tolerance = std::clamp(tolerance, 0, 255);
  SDL_LockSurface(surface);
  for (int y = 0; y < surface->h; ++y) {
    uint8_t* row = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      uint8_t* p = row + x * 4;
      if (std::abs(p[0] - kr) <= tolerance && std::abs(p[1] - kg) <= tolerance && std::abs(p[2] - kb) <= tolerance) {
        // Colour is cleared along with alpha, so linear filtering can't mix the key colour into
        // neighbouring texels.
        p[0] = p[1] = p[2] = 0;
        p[3] = 0;
      }
    }
  }
  SDL_UnlockSurface(surface);
}

// With amount 0.25, multiply 1 and toward 1, keep is 0.75 and a channel value of 100 becomes 75 +
// 63.75, rounded to 139. The alpha of both wash colours is ignored.
void Texture::apply_wash(SDL_Surface* surface, const ColorWash& wash) {
  if (!surface || surface->format->format != SDL_PIXELFORMAT_RGBA32) return;
  const float keep = 1.0f - std::clamp(wash.amount, 0.0f, 1.0f);
  const float scale[3] = {wash.multiply.r * keep, wash.multiply.g * keep, wash.multiply.b * keep};
  const float add[3] = {wash.toward.r * (1.0f - keep) * 255.0f, wash.toward.g * (1.0f - keep) * 255.0f,
                        wash.toward.b * (1.0f - keep) * 255.0f};
  // One table per channel: 256 entries instead of arithmetic per texel.
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v)
      table[c][v] = static_cast<uint8_t>(std::clamp(std::lround(static_cast<float>(v) * scale[c] + add[c]), 0L, 255L));
  SDL_LockSurface(surface);
  for (int y = 0; y < surface->h; ++y) {
    uint8_t* row = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
    for (int x = 0; x < surface->w; ++x) {
      uint8_t* p = row + x * 4;
      p[0] = table[0][p[0]];
      p[1] = table[1][p[1]];
      p[2] = table[2][p[2]];
    }
  }
  SDL_UnlockSurface(surface);
}

// The surface stays the caller's to free. The filter is stored before reset, which applies it to
// the new handle.
std::unique_ptr<Texture> Texture::from_surface(SDL_Renderer* renderer, SDL_Surface* surface, TextureFilter filter) {
  if (!renderer || !surface) return nullptr;
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, surface);
  if (!tex) {
    log_warning(std::string("Texture creation failed: ") + SDL_GetError());
    return nullptr;
  }
  auto out = std::make_unique<Texture>();
  out->filter_ = filter;
  out->reset(tex, surface->w, surface->h);
  out->opaque_ = surface_opaque(surface);
  return out;
}

std::unique_ptr<Texture> Texture::load_png(SDL_Renderer* renderer, const std::string& path, const TextureLoadOptions& options) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) {
    log_warning("Cannot load image " + path + ": " + IMG_GetError());
    return nullptr;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!rgba) {
    log_warning("Cannot convert image " + path + ": " + SDL_GetError());
    return nullptr;
  }
  // The key is compared with the file's own colours, so it has to come before the wash changes
  // them.
  if (options.color_key) apply_color_key(rgba, *options.color_key, options.color_key_tolerance);
  if (options.wash) apply_wash(rgba, *options.wash);
  auto out = from_surface(renderer, rgba, options.filter);
  SDL_FreeSurface(rgba);
  return out;
}

std::unique_ptr<Texture> Texture::from_rgba(SDL_Renderer* renderer, int width, int height, const uint8_t* rgba,
                                            TextureFilter filter) {
  if (width <= 0 || height <= 0 || !rgba) return nullptr;
  // The surface only borrows the caller's pixels: freeing it leaves them alone, and the upload has
  // copied them by then. Rows must be tightly packed, width * 4 bytes each.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32, width * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  auto out = from_surface(renderer, s, filter);
  SDL_FreeSurface(s);
  return out;
}

RenderTarget::RenderTarget(SDL_Renderer* renderer, int width, int height, TextureFilter filter) : renderer_(renderer) {
  set_filter(filter);
  resize(width, height);
}

// Sizes below 1 become 1. If creation fails, the previous texture and its size stay in place.
bool RenderTarget::resize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  if (valid() && width == this->width() && height == this->height()) return true;
  SDL_Texture* tex = renderer_ ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height) : nullptr;
  if (!tex) {
    log_warning(std::string("Render target creation failed: ") + SDL_GetError());
    return false;
  }
  reset(tex, width, height);
  return true;
}

// A null texture or a count below 1 gives an atlas with no regions and 0 columns, so each cell
// lookup comes back invalid. Cell sizes may be fractional: 100 pixels in 3 columns makes cells
// about 33.33 wide.
Atlas Atlas::grid(std::shared_ptr<Texture> texture, int columns, int rows) {
  Atlas atlas(texture);
  if (!texture || columns <= 0 || rows <= 0) return atlas;
  atlas.columns_ = columns;
  atlas.rows_ = rows;
  const float w = static_cast<float>(texture->width()) / static_cast<float>(columns);
  const float h = static_cast<float>(texture->height()) / static_cast<float>(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) atlas.regions_.push_back({std::to_string(r * columns + c), Rect2{c * w, r * h, w, h}});
  return atlas;
}

// Returns the new region's index. Added to a grid atlas, regions land after the cells, so cell
// numbers stay as they were.
int Atlas::add_region(const std::string& name, Rect2 source) {
  regions_.push_back({name, source});
  return static_cast<int>(regions_.size()) - 1;
}

AtlasRegion Atlas::region(int index) const {
  if (!texture_ || index < 0 || index >= static_cast<int>(regions_.size())) return {};
  return {texture_.get(), regions_[static_cast<size_t>(index)].second};
}

// Linear search in which the first of several equal names wins. In a grid the names are the cell
// numbers, so with 4 columns "5" is column 1 of row 1.
AtlasRegion Atlas::region(const std::string& name) const {
  for (const auto& [n, rect] : regions_)
    if (n == name) return {texture_.get(), rect};
  return {};
}

// The column needs its own check: in a 4-column grid, column 4 of row 0 would otherwise become
// index 4, the first cell of row 1.
AtlasRegion Atlas::cell(int column, int row) const {
  if (column < 0 || row < 0 || column >= columns_ || row >= rows_) return {};
  return region(row * columns_ + column);
}

TextureCache::TextureCache(SDL_Renderer* renderer, std::string resource_dir)
    : renderer_(renderer), resource_dir_(std::move(resource_dir)) {}

std::string TextureCache::resolve(const std::string& path) const {
  if (path.empty() || path.front() == '/' || resource_dir_.empty()) return path;
  std::string p = path;
  if (p.rfind("res://", 0) == 0) p = p.substr(6);
  return resource_dir_ + "/" + p;
}

// The load options are part of the key because they are baked into the texture; sharing one entry
// would return a picture with the wrong filter, key or wash. Wash values are compared to four
// decimals.
std::shared_ptr<Texture> TextureCache::get(const std::string& path, const TextureLoadOptions& options) {
  std::string key = path;
  if (options.color_key) key += "#key=" + std::to_string(*options.color_key) + "/" + std::to_string(options.color_key_tolerance);
  key += options.filter == TextureFilter::Nearest ? "#n" : "#l";
  if (const auto& w = options.wash) {
    char text[160];
    std::snprintf(text, sizeof text, "#wash=%.4f,%.4f,%.4f/%.4f,%.4f,%.4f/%.4f", w->multiply.r, w->multiply.g,
                  w->multiply.b, w->toward.r, w->toward.g, w->toward.b, w->amount);
    key += text;
  }
  if (auto it = entries_.find(key); it != entries_.end()) return it->second;
  std::shared_ptr<Texture> tex = Texture::load_png(renderer_, resolve(path), options);
  // A failed load is stored as null too, so a missing file isn't read again until clear().
  entries_.emplace(key, tex);
  return tex;
}

}  // namespace vg
