#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/text_metrics.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace vg {

// One positioned glyph image: `source` inside `texture`, drawn at `dest`.
struct GlyphQuad {
  SDL_Texture* texture = nullptr;
  Rect2 source;
  Rect2 dest;
};

// The display font at any pixel size, with a fallback font for the glyphs it
// lacks. Glyph images of every size and outline width share one set of atlas
// pages, so a new size costs the area of its glyphs, not a page of its own.
// Without a renderer it still measures (headless layout).
class FontCache : public TextMetrics {
 public:
  static constexpr int kAtlasPageSize = 1024;
  static constexpr const char* kDisplayFontFile = "LeagueSpartan-Bold.otf";
  static constexpr const char* kFallbackFontFile = "DejaVuSans-Bold.ttf";

  // Looks in `<resource_dir>/assets/fonts/` first, then the system font folders.
  FontCache(SDL_Renderer* renderer, const std::string& resource_dir);
  ~FontCache() override;
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  bool ok() const { return !primary_path_.empty(); }
  const std::string& display_font_path() const { return primary_path_; }
  const std::string& fallback_font_path() const { return fallback_path_; }

  float measure_width(std::string_view utf8, int size) const override;
  float line_height(int size) const override;
  float ascent(int size) const override;

  // True when the display font itself has the glyph (false: fallback or missing).
  bool display_font_has(char32_t code_point) const;
  // True when the display font or the fallback has the glyph.
  bool has_glyph(char32_t code_point) const;

  // Glyph images of one line whose top-left is `origin`. With `outline` > 0 the
  // images are the outline ring around the same glyphs.
  void layout_line(std::string_view utf8, int size, int outline, Vec2 origin, std::vector<GlyphQuad>& out);

  // Atlas pages in use (for diagnostics and tests).
  int page_count() const;
  // Text drawn at ever new pixel sizes (window resizes, a zooming camera)
  // keeps adding glyphs; past `max_pages` every glyph image is dropped and
  // drawn again when next needed. Call between frames, never while glyph
  // quads of this frame wait to be drawn.
  static constexpr int kMaxPages = 6;
  void trim(int max_pages = kMaxPages);
  // Faces (size and outline pairs) open now.
  int face_count() const { return static_cast<int>(faces_.size()); }
  // Widths kept from earlier measurements (diagnostics, tests).
  std::size_t remembered_widths() const;
  // The most widths a face keeps; past it the face forgets them all and starts again.
  static constexpr std::size_t kMaxRememberedWidths = 8192;

  static int clamp_size(int size);

 private:
  struct Glyph;
  struct Face;
  Face* face(int size, int outline) const;
  const Glyph& glyph(Face& face, char32_t cp) const;
  bool rasterize(Face& face, char32_t cp, Glyph& g);

  // Opens the face's font from the file's bytes, read once (glyph loads then
  // read memory, not the file).
  TTF_Font* open_font(const std::string& path, std::vector<unsigned char>& bytes, int size) const;

  SDL_Renderer* renderer_;
  std::string primary_path_;
  std::string fallback_path_;
  mutable std::vector<unsigned char> primary_bytes_;
  mutable std::vector<unsigned char> fallback_bytes_;
  bool ttf_started_ = false;
  mutable std::map<std::pair<int, int>, std::unique_ptr<Face>> faces_;
  struct Page {
    SDL_Texture* texture = nullptr;
    int x = 0, y = 0, shelf = 0;
  };
  std::vector<Page> pages_;
  void drop_pages();
};

}  // namespace vg
