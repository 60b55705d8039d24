/*
 * Measures lines of text and turns them into positioned glyph quads, using a primary font and a
 * fallback. face() opens a size and outline pair on first use, glyph() loads metrics into it, and
 * rasterize() adds the image only when layout_line() first needs it, so measuring never touches
 * the renderer. Glyphs hold indices into the shared pages, so faces and pages are dropped
 * together. The const methods fill mutable caches without a lock, so calls must not overlap across
 * threads.
 */
#include "platform/render/font_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/core/log.h"

namespace vg {

namespace {

constexpr int kPageSize = FontCache::kAtlasPageSize;
constexpr int kPadding = 1;

// Tries the resource directory, then the system path; an empty result means neither is a regular
// file. The error_code overloads keep a failed lookup from throwing.
std::string find_font(const std::string& resource_dir, const char* file, const char* system_path) {
  std::error_code ec;
  if (!resource_dir.empty()) {
    std::string p = resource_dir + "/assets/fonts/" + file;
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  if (std::filesystem::is_regular_file(system_path, ec)) return system_path;
  return {};
}

}  // namespace

// Filled in two stages: glyph() sets the font choice and metrics, rasterize() sets the image
// fields. Measuring alone leaves the second stage untouched.
struct FontCache::Glyph {
  bool from_fallback = false;
  float advance = 0;
  int minx = 0, maxx = 0, miny = 0, maxy = 0;
  // Means tried, not succeeded: a failed glyph also has it set, with page still -1, so it is not
  // rendered again for each draw.
  bool rasterized = false;
  int page = -1;  // -1: nothing to draw (space, failure)
  SDL_Rect source{0, 0, 0, 0};
  float offset_x = 0, offset_y = 0;  // of the image's top-left from the pen at the line top
  int surface_w = 0, surface_h = 0;  // untrimmed image size
  // Image position before trimming, kept so that the outlined version of the same glyph can be
  // centred on it.
  float untrimmed_ox = 0, untrimmed_oy = 0;
};

// Owns its two fonts and closes them on destruction, which has to happen before TTF_Quit.
struct FontCache::Face {
  int size = 0, outline = 0;
  TTF_Font* primary = nullptr;
  TTF_Font* fallback = nullptr;
  int ascent = 0, line_skip = 0, fallback_ascent = 0;
  std::map<char32_t, Glyph> glyphs;
  // Whole-line widths already measured: menus lay out the same texts every frame.
  std::map<std::string, float, std::less<>> widths;

  ~Face() {
    if (primary) TTF_CloseFont(primary);
    if (fallback) TTF_CloseFont(fallback);
  }
};

FontCache::FontCache(SDL_Renderer* renderer, const std::string& resource_dir) : renderer_(renderer) {
  if (TTF_Init() != 0) {
    log_warning(std::string("Font library unavailable: ") + TTF_GetError());
    return;
  }
  ttf_started_ = true;
  primary_path_ = find_font(resource_dir, kDisplayFontFile, "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf");
  fallback_path_ = find_font(resource_dir, kFallbackFontFile, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
  // With both paths equal, face() opens no separate fallback, so each glyph counts as coming from
  // the primary font.
  if (primary_path_.empty() && !fallback_path_.empty()) {
    log_warning("Display font not found; using the fallback font");
    primary_path_ = fallback_path_;
  }
  if (primary_path_.empty()) log_warning("No display font found; text will not be drawn");
}

FontCache::~FontCache() {
  // Order matters: the fonts in the faces must be closed while the font library is still running.
  faces_.clear();
  drop_pages();
  if (ttf_started_) TTF_Quit();
}

int FontCache::clamp_size(int size) { return std::clamp(size, 1, 256); }

FontCache::Face* FontCache::face(int size, int outline) const {
  if (!ok()) return nullptr;
  // Clamped before the key is built, so sizes 256 and 400 share one face instead of opening two.
  size = clamp_size(size);
  outline = std::clamp(outline, 0, 32);
  auto key = std::make_pair(size, outline);
  if (auto it = faces_.find(key); it != faces_.end()) return it->second.get();
  auto f = std::make_unique<Face>();
  f->size = size;
  f->outline = outline;
  f->primary = open_font(primary_path_, primary_bytes_, size);
  if (!f->primary) {
    log_warning(std::string("Cannot open font: ") + TTF_GetError());
    // The failure is remembered as a null entry: later calls return null at once, without another
    // attempt or another warning. Code that walks faces_ must therefore check for null.
    faces_[key] = nullptr;
    return nullptr;
  }
  if (!fallback_path_.empty() && fallback_path_ != primary_path_) f->fallback = open_font(fallback_path_, fallback_bytes_, size);
  TTF_SetFontHinting(f->primary, TTF_HINTING_LIGHT);
  if (f->fallback) TTF_SetFontHinting(f->fallback, TTF_HINTING_LIGHT);
  // Read before any outline is set, so the line measures describe the plain font.
  f->ascent = TTF_FontAscent(f->primary);
  f->line_skip = TTF_FontLineSkip(f->primary);
  f->fallback_ascent = f->fallback ? TTF_FontAscent(f->fallback) : f->ascent;
  if (outline > 0) {
    TTF_SetFontOutline(f->primary, outline);
    if (f->fallback) TTF_SetFontOutline(f->fallback, outline);
  }
  Face* raw = f.get();
  faces_[key] = std::move(f);
  return raw;
}

// The font reads from `bytes` for as long as it is open, because SDL_RWFromConstMem makes no copy.
// The vector must outlive every face and must not change once filled.
TTF_Font* FontCache::open_font(const std::string& path, std::vector<unsigned char>& bytes, int size) const {
  if (bytes.empty()) {
    std::ifstream in(path, std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Unreadable now: the library reports why.
  if (bytes.empty()) return TTF_OpenFont(path.c_str(), size);
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  // The 1 hands the stream to the font library, which closes it with the font, or at once if
  // opening fails.
  return rw ? TTF_OpenFontRW(rw, 1, size) : nullptr;
}

const FontCache::Glyph& FontCache::glyph(Face& f, char32_t cp) const {
  auto [it, inserted] = f.glyphs.try_emplace(cp);
  Glyph& g = it->second;
  if (!inserted) return g;
  TTF_Font* font = f.primary;
  // The fallback is chosen only when it really has the glyph; a code point that neither font has
  // stays with the primary one.
  if (!TTF_GlyphIsProvided32(f.primary, cp) && f.fallback && TTF_GlyphIsProvided32(f.fallback, cp)) {
    font = f.fallback;
    g.from_fallback = true;
  }
  int adv = 0;
  if (TTF_GlyphMetrics32(font, cp, &g.minx, &g.maxx, &g.miny, &g.maxy, &adv) == 0) g.advance = static_cast<float>(adv);
  return g;
}

bool FontCache::display_font_has(char32_t cp) const {
  Face* f = face(16, 0);
  return f && TTF_GlyphIsProvided32(f->primary, cp);
}

bool FontCache::has_glyph(char32_t cp) const {
  Face* f = face(16, 0);
  return f && (TTF_GlyphIsProvided32(f->primary, cp) || (f->fallback && TTF_GlyphIsProvided32(f->fallback, cp)));
}

std::size_t FontCache::remembered_widths() const {
  std::size_t n = 0;
  for (const auto& [key, f] : faces_)
    if (f) n += f->widths.size();
  return n;
}

float FontCache::measure_width(std::string_view text, int size) const {
  Face* f = face(size, 0);
  if (!f) return FixedTextMetrics(0.55f).measure_width(text, size);
  // Only the first line is measured and used as the key, so "ab\ncd" and "ab" share one entry.
  const std::string_view line = text.substr(0, text.find('\n'));
  if (const auto it = f->widths.find(line); it != f->widths.end()) return it->second;
  float w = 0;
  size_t i = 0;
  char32_t prev = 0;
  bool prev_primary = false;
  while (i < text.size() && text[i] != '\n') {
    const char32_t cp = next_code_point(text, i);
    const Glyph& g = glyph(*f, cp);
    // Kerning applies only between two neighbours from the primary font, since a pair split across
    // fonts has no common kerning table. The rule must match layout_line(), or measured and drawn
    // widths drift apart.
    if (prev_primary && !g.from_fallback)
      w += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(f->primary, prev, cp));
    w += g.advance;
    prev = cp;
    prev_primary = !g.from_fallback;
  }
  if (f->widths.size() >= kMaxRememberedWidths) f->widths.clear();
  f->widths.emplace(std::string(line), w);
  return w;
}

float FontCache::line_height(int size) const {
  Face* f = face(size, 0);
  return f ? static_cast<float>(f->line_skip) : FixedTextMetrics(0.55f).line_height(size);
}

float FontCache::ascent(int size) const {
  Face* f = face(size, 0);
  return f ? static_cast<float>(f->ascent) : TextMetrics::ascent(size);
}

int FontCache::page_count() const { return static_cast<int>(pages_.size()); }

void FontCache::drop_pages() {
  for (Page& p : pages_)
    if (p.texture) SDL_DestroyTexture(p.texture);
  pages_.clear();
}

void FontCache::trim(int max_pages) {
  // At least one page is always allowed: trim(0) behaves like trim(1), and trim(6) acts only from
  // the seventh page on.
  if (static_cast<int>(pages_.size()) <= std::max(1, max_pages)) return;
  // The glyphs of every face point into the pages: both go, and the faces
  // with them (sizes no longer in use are not opened again).
  faces_.clear();
  drop_pages();
}

bool FontCache::rasterize(Face& f, char32_t cp, Glyph& g) {
  g.rasterized = true;
  if (!renderer_) return false;
  TTF_Font* font = g.from_fallback ? f.fallback : f.primary;
  SDL_Surface* raw = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
  if (!raw) return false;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  if (!s) return false;
  g.surface_w = s->w;
  g.surface_h = s->h;

  // Where the untrimmed image sits relative to the pen at the line top.
  float ox = 0, oy = 0;
  // Puts both fonts on one baseline: with ascents of 12 and 15 the shift is -3, so a fallback
  // image moves up 3 pixels.
  const float shift = g.from_fallback ? static_cast<float>(f.ascent - f.fallback_ascent) : 0.0f;
  if (f.outline == 0) {
    const int font_ascent = g.from_fallback ? f.fallback_ascent : f.ascent;
    // A glyph reaching left of the pen has a negative minx: -2 gives an offset of -2. The next
    // line does the same for glyphs taller than the ascent.
    ox = -static_cast<float>(std::max(0, -g.minx));
    oy = -static_cast<float>(std::max(0, g.maxy - font_ascent)) + shift;
  } else {
    // The outline image is the plain one grown on every side: centre it on the plain image.
    Face* plain = face(f.size, 0);
    if (plain) {
      Glyph& pg = plain->glyphs[cp];
      if (!pg.rasterized) {
        glyph(*plain, cp);
        rasterize(*plain, cp, plain->glyphs[cp]);
      }
      const Glyph& p = plain->glyphs[cp];
      // A 14 pixel wide outline image over a 10 pixel plain one starts 2 pixels further left. The
      // plain glyph is rasterized before a page is picked below, because that may grow pages_ and
      // move its elements.
      ox = p.untrimmed_ox - static_cast<float>(s->w - p.surface_w) * 0.5f;
      oy = p.untrimmed_oy - static_cast<float>(s->h - p.surface_h) * 0.5f;
    }
  }

  // Trim transparent margins.
  SDL_LockSurface(s);
  // An inverted box: if no pixel has alpha, x1 stays -1, which marks the glyph as blank.
  int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
  for (int y = 0; y < s->h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      if ((row[x] >> 24) != 0) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
  }
  SDL_UnlockSurface(s);
  g.untrimmed_ox = ox;
  g.untrimmed_oy = oy;
  if (x1 < 0) {
    SDL_FreeSurface(s);
    return true;  // blank glyph (space)
  }
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;
  // An image that would not fit even on an empty page is refused here, so a new page never needs a
  // second fit check.
  if (w + kPadding > kPageSize || h + kPadding > kPageSize) {
    SDL_FreeSurface(s);
    return false;
  }

  // Shelf packing into the shared pages.
  Page* page = pages_.empty() ? nullptr : &pages_.back();
  if (page) {
    // At x = 1000 a glyph 30 wide needs 1031 of 1024 pixels, so it starts a new shelf below the
    // tallest glyph of this one.
    if (page->x + w + kPadding > kPageSize) {
      page->x = 0;
      page->y += page->shelf + kPadding;
      page->shelf = 0;
    }
    if (page->y + h + kPadding > kPageSize) page = nullptr;
  }
  if (!page) {
    SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kPageSize, kPageSize);
    if (!tex) {
      SDL_FreeSurface(s);
      return false;
    }
    // A new texture has undefined contents; the gaps between glyphs must be transparent because
    // linear filtering can sample them.
    std::vector<uint32_t> zeros(static_cast<size_t>(kPageSize) * kPageSize, 0u);
    SDL_UpdateTexture(tex, nullptr, zeros.data(), kPageSize * 4);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    pages_.push_back({tex, 0, 0, 0});
    page = &pages_.back();
  }
  const SDL_Rect dst{page->x, page->y, w, h};
  SDL_LockSurface(s);
  const uint8_t* src = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y0) * s->pitch + x0 * 4;
  // The pitch is that of the whole surface, since `src` points at the trimmed part inside it.
  SDL_UpdateTexture(page->texture, &dst, src, s->pitch);
  SDL_UnlockSurface(s);
  SDL_FreeSurface(s);
  // Only the last page is ever filled, so its index is the right one.
  g.page = static_cast<int>(pages_.size()) - 1;
  g.source = dst;
  g.offset_x = ox + static_cast<float>(x0);
  g.offset_y = oy + static_cast<float>(y0);
  page->x += w + kPadding;
  page->shelf = std::max(page->shelf, h);
  return true;
}

void FontCache::layout_line(std::string_view text, int size, int outline, Vec2 origin, std::vector<GlyphQuad>& out) {
  Face* metrics = face(size, 0);
  Face* images = outline > 0 ? face(size, outline) : metrics;
  if (!metrics || !images) return;
  float pen = origin.x;
  size_t i = 0;
  char32_t prev = 0;
  bool prev_primary = false;
  while (i < text.size() && text[i] != '\n') {
    const char32_t cp = next_code_point(text, i);
    // The plain face supplies advances and kerning for outlined text too, so ring and fill line
    // up. Its entry must be loaded before the outlined glyph is rasterized, which reads it.
    const Glyph& m = glyph(*metrics, cp);
    if (prev_primary && !m.from_fallback) pen += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(metrics->primary, prev, cp));
    glyph(*images, cp);
    Glyph& g = images->glyphs[cp];
    if (!g.rasterized) rasterize(*images, cp, g);
    if (g.page >= 0) {
      const Page& page = pages_[static_cast<size_t>(g.page)];
      out.push_back({page.texture,
                     Rect2{static_cast<float>(g.source.x), static_cast<float>(g.source.y), static_cast<float>(g.source.w),
                           static_cast<float>(g.source.h)},
                     Rect2{pen + g.offset_x, origin.y + g.offset_y, static_cast<float>(g.source.w), static_cast<float>(g.source.h)}});
    }
    // Blank or failed glyphs add no quad but still move the pen.
    pen += m.advance;
    prev = cp;
    prev_primary = !m.from_fallback;
  }
}

}  // namespace vg
