// Surfaces, PNG files and glyphs of the browser build: memory pictures in
// the two pixel formats the platform uses, stb_image / stb_image_write for
// PNG, stb_truetype for fonts.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SDL.h"
#include "SDL_image.h"
#include "SDL_ttf.h"
#include "platform/browser/browser_sdl_state.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace {

// Each format exists once and surfaces point at these two objects, so comparing format pointers is
// enough to compare formats. ARGB8888 is a packed word, 0xAARRGGBB; RGBA32 means bytes in the
// order R, G, B, A, which on little-endian WebAssembly puts red in the lowest byte of the word.
SDL_PixelFormat g_argb{SDL_PIXELFORMAT_ARGB8888, nullptr, 32, 4, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
SDL_PixelFormat g_rgba{SDL_PIXELFORMAT_RGBA32, nullptr, 32, 4, 0x000000FFu, 0x0000FF00u, 0x00FF0000u, 0xFF000000u};

// Null for any other format is what makes both surface creators refuse it.
SDL_PixelFormat* format_of(Uint32 format) {
  if (format == SDL_PIXELFORMAT_ARGB8888) return &g_argb;
  if (format == SDL_PIXELFORMAT_RGBA32) return &g_rgba;
  return nullptr;
}

// Appends to out. An empty file still gives true, which is why the callers test for emptiness
// themselves; after a read error the result is false although out may hold part of the file.
bool read_file(const char* path, std::vector<unsigned char>& out) {
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return false;
  unsigned char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  // fread returns 0 both at the end and on an error, so the error flag has to be read here, before
  // fclose ends the stream.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

}  // namespace

// A borrowed view: the memory behind data is not owned and must stay valid until TTF_OpenFontRW
// has copied it.
struct SDL_RWops {
  const unsigned char* data;
  int size;
};

extern "C" {

// The side limit keeps the arithmetic in range: 16384 * 4 is a pitch of 65536, and 16384 * 16384 *
// 4 is 1 GiB, which still fits a 32-bit size_t.
SDL_Surface* SDL_CreateRGBSurfaceWithFormat(Uint32, int w, int h, int, Uint32 format) {
  SDL_PixelFormat* f = format_of(format);
  if (!f || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    vg_browser::set_error("unsupported surface");
    return nullptr;
  }
  auto* s = new SDL_Surface();
  s->format = f;
  s->w = w;
  s->h = h;
  s->pitch = w * 4;
  // calloc starts the picture as transparent black. TTF_RenderGlyph32_Blended relies on that when
  // it returns early for a glyph without ink.
  s->pixels = std::calloc(static_cast<size_t>(w) * static_cast<size_t>(h), 4);
  s->owns_pixels = 1;
  if (!s->pixels) {
    delete s;
    vg_browser::set_error("out of memory");
    return nullptr;
  }
  return s;
}

// Wraps the caller's pixels without copying, so they must outlive the surface. The pitch may
// exceed w * 4, so code that walks rows has to step by pitch and not by width.
SDL_Surface* SDL_CreateRGBSurfaceWithFormatFrom(void* pixels, int w, int h, int, int pitch, Uint32 format) {
  SDL_PixelFormat* f = format_of(format);
  if (!f || !pixels || w <= 0 || h <= 0 || pitch < w * 4) {
    vg_browser::set_error("unsupported surface");
    return nullptr;
  }
  auto* s = new SDL_Surface();
  s->format = f;
  s->w = w;
  s->h = h;
  s->pitch = pitch;
  s->pixels = pixels;
  s->owns_pixels = 0;
  return s;
}

// Returns a new surface that the caller frees, even when the format already matches; src stays as
// it was. Any padding at the row ends of src is dropped, since the new pitch is exactly w * 4.
SDL_Surface* SDL_ConvertSurfaceFormat(SDL_Surface* src, Uint32 format, Uint32) {
  if (!src) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, src->w, src->h, 32, format);
  if (!out) return nullptr;
  const bool same = src->format->format == format;
  for (int y = 0; y < src->h; ++y) {
    const Uint8* s = static_cast<const Uint8*>(src->pixels) + static_cast<ptrdiff_t>(y) * src->pitch;
    Uint8* d = static_cast<Uint8*>(out->pixels) + static_cast<ptrdiff_t>(y) * out->pitch;
    if (same) {
      std::memcpy(d, s, static_cast<size_t>(src->w) * 4);
      continue;
    }
    for (int x = 0; x < src->w; ++x) {
      if (format == SDL_PIXELFORMAT_ARGB8888) {  // from RGBA bytes
        // Bytes 10 20 30 FF (R, G, B, A) become the word 0xFF102030. The word is stored with
        // memcpy, so the row needs no particular alignment.
        const Uint32 p = (Uint32(s[x * 4 + 3]) << 24) | (Uint32(s[x * 4]) << 16) | (Uint32(s[x * 4 + 1]) << 8) |
                         Uint32(s[x * 4 + 2]);
        std::memcpy(d + x * 4, &p, 4);
      } else {  // from 0xAARRGGBB words
        Uint32 p;
        std::memcpy(&p, s + x * 4, 4);
        // The way back: 0xFF102030 is taken apart into the bytes 10 20 30 FF.
        d[x * 4] = Uint8(p >> 16), d[x * 4 + 1] = Uint8(p >> 8), d[x * 4 + 2] = Uint8(p), d[x * 4 + 3] = Uint8(p >> 24);
      }
    }
  }
  return out;
}

void SDL_FreeSurface(SDL_Surface* s) {
  if (!s) return;
  // Pixels handed in through SDL_CreateRGBSurfaceWithFormatFrom stay with their owner; only the
  // surface record goes.
  if (s->owns_pixels) std::free(s->pixels);
  delete s;
}

int SDL_LockSurface(SDL_Surface*) { return 0; }
void SDL_UnlockSurface(SDL_Surface*) {}

// Copies the area both pictures share, measured from their top-left corners. The rectangles take
// no part, and pixels are replaced, alpha included, with no blending. Different formats are
// refused because rows are copied as raw bytes.
int SDL_BlitSurface(SDL_Surface* src, const SDL_Rect*, SDL_Surface* dst, SDL_Rect*) {
  if (!src || !dst || src->format != dst->format) return -1;
  const int w = std::min(src->w, dst->w), h = std::min(src->h, dst->h);
  for (int y = 0; y < h; ++y)
    std::memcpy(static_cast<Uint8*>(dst->pixels) + static_cast<ptrdiff_t>(y) * dst->pitch,
                static_cast<const Uint8*>(src->pixels) + static_cast<ptrdiff_t>(y) * src->pitch,
                static_cast<size_t>(w) * 4);
  return 0;
}

SDL_RWops* SDL_RWFromConstMem(const void* mem, int size) {
  if (!mem || size <= 0) return nullptr;
  return new SDL_RWops{static_cast<const unsigned char*>(mem), size};
}

int IMG_Init(int flags) { return flags; }
void IMG_Quit(void) {}

SDL_Surface* IMG_Load(const char* file) {
  std::vector<unsigned char> bytes;
  // stb_image takes the length as an int, hence the upper bound on the file size.
  if (!read_file(file, bytes) || bytes.empty() || bytes.size() > 0x7fffffff) {
    vg_browser::set_error(std::string("cannot read ") + (file ? file : ""));
    return nullptr;
  }
  int w = 0, h = 0, n = 0;
  // The last argument asks for four channels, so grey or RGB files also arrive as RGBA; n only
  // receives the channel count of the file.
  stbi_uc* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &n, 4);
  if (!px) {
    vg_browser::set_error(std::string("not a readable PNG: ") + stbi_failure_reason());
    return nullptr;
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  // One copy for the whole picture works because a surface created here has no row padding, just
  // like stb's buffer. If the surface was refused for its size, the decoded pixels are still freed
  // below and null is returned.
  if (s) std::memcpy(s->pixels, px, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(px);
  return s;
}

int IMG_SavePNG(SDL_Surface* surface, const char* file) {
  if (!surface || !file) return -1;
  // The PNG writer expects bytes in RGBA order, so an ARGB surface must be converted first. The
  // temporary copy is freed on each path after this.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
  if (!rgba) return -1;
  std::FILE* f = std::fopen(file, "wb");
  if (!f) {
    SDL_FreeSurface(rgba);
    vg_browser::set_error(std::string("cannot write ") + file);
    return -1;
  }
  // stb's own file functions are compiled out, so the encoder passes its output to this callback,
  // with the FILE as its context.
  const int ok = stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { std::fwrite(data, 1, static_cast<size_t>(size), static_cast<std::FILE*>(ctx)); },
      f, rgba->w, rgba->h, 4, rgba->pixels, rgba->pitch);
  // fclose writes out what is still buffered, so its failure counts as a failed save.
  const bool closed = std::fclose(f) == 0;
  SDL_FreeSurface(rgba);
  return ok && closed ? 0 : -1;
}

}  // extern "C"

// info keeps pointers into bytes, so the two must live and die together and bytes must not change
// once the font is open. descent is zero or negative for a font that reaches below the baseline.
struct _TTF_Font {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
  float scale = 1;
  int ascent = 0, descent = 0, line_skip = 0;
  int outline = 0;
};

namespace {

// The box is in pixels relative to the pen on the baseline with y growing downwards, so a part
// above the baseline has a negative y.
void glyph_box(TTF_Font* f, Uint32 ch, int& x0, int& y0, int& x1, int& y1) {
  stbtt_GetCodepointBitmapBox(&f->info, static_cast<int>(ch), f->scale, f->scale, &x0, &y0, &x1, &y1);
}

}  // namespace

extern "C" {

int TTF_Init(void) { return 0; }
void TTF_Quit(void) {}

static TTF_Font* open_font(std::vector<unsigned char> bytes, int ptsize) {
  auto f = std::make_unique<_TTF_Font>();
  // The bytes move into the font before stbtt_InitFont, because info will point at them. The
  // unique_ptr frees everything if the data is refused.
  f->bytes = std::move(bytes);
  const int offset = stbtt_GetFontOffsetForIndex(f->bytes.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&f->info, f->bytes.data(), offset)) {
    vg_browser::set_error("not a font file");
    return nullptr;
  }
  // A point size at 72 dots an inch: the em square is ptsize pixels.
  f->scale = stbtt_ScaleForMappingEmToPixels(&f->info, static_cast<float>(std::max(1, ptsize)));
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&f->info, &ascent, &descent, &gap);
  // Ascent and descent round away from the baseline so that no partial row is lost. With 2048
  // units to the em, size 12, ascent 1900, descent -500 and no gap, 11.13 becomes 12, -2.93
  // becomes -3, and the line skip of 14.06 becomes 15.
  f->ascent = static_cast<int>(std::ceil(ascent * f->scale));
  f->descent = static_cast<int>(std::floor(descent * f->scale));
  f->line_skip = static_cast<int>(std::ceil((ascent - descent + gap) * f->scale));
  return f.release();
}

TTF_Font* TTF_OpenFont(const char* file, int ptsize) {
  std::vector<unsigned char> bytes;
  if (!read_file(file, bytes) || bytes.empty()) {
    vg_browser::set_error(std::string("cannot read ") + (file ? file : ""));
    return nullptr;
  }
  return open_font(std::move(bytes), ptsize);
}

// The font gets its own copy of the bytes, so the source memory is no longer needed afterwards.
// freesrc deletes only the wrapper, and does so even if the font is then refused.
TTF_Font* TTF_OpenFontRW(SDL_RWops* src, int freesrc, int ptsize) {
  if (!src) return nullptr;
  std::vector<unsigned char> bytes(src->data, src->data + src->size);
  if (freesrc) delete src;
  return open_font(std::move(bytes), ptsize);
}

void TTF_CloseFont(TTF_Font* font) { delete font; }
void TTF_SetFontHinting(TTF_Font*, int) {}
void TTF_SetFontOutline(TTF_Font* font, int outline) {
  // The limit also bounds the outline pass of TTF_RenderGlyph32_Blended, whose work per pixel
  // grows with the square of this width.
  if (font) font->outline = std::clamp(outline, 0, 32);
}
int TTF_FontAscent(const TTF_Font* font) { return font ? font->ascent : 0; }
int TTF_FontLineSkip(const TTF_Font* font) { return font ? font->line_skip : 0; }

int TTF_GlyphIsProvided32(TTF_Font* font, Uint32 ch) {
  // Glyph index 0 is the font's picture for missing characters, so it counts as not provided.
  return font && stbtt_FindGlyphIndex(&font->info, static_cast<int>(ch)) != 0;
}

int TTF_GlyphMetrics32(TTF_Font* font, Uint32 ch, int* minx, int* maxx, int* miny, int* maxy, int* advance) {
  if (!font) return -1;
  int x0, y0, x1, y1;
  glyph_box(font, ch, x0, y0, x1, y1);
  int adv = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&font->info, static_cast<int>(ch), &adv, &bearing);
  if (minx) *minx = x0;
  if (maxx) *maxx = x1;
  // The sign flips because these metrics count y upwards: a box from y0 = -9 to y1 = 2 gives maxy
  // 9 and miny -2. The outline is not included.
  if (miny) *miny = -y1;
  if (maxy) *maxy = -y0;
  if (advance) *advance = static_cast<int>(std::lround(adv * font->scale));
  return 0;
}

int TTF_GetFontKerningSizeGlyphs32(TTF_Font* font, Uint32 previous, Uint32 ch) {
  if (!font) return 0;
  return static_cast<int>(
      std::lround(stbtt_GetCodepointKernAdvance(&font->info, static_cast<int>(previous), static_cast<int>(ch)) * font->scale));
}

// The glyph as white with coverage in alpha, pen at the left edge (or further
// right when the glyph reaches left of it) and the baseline at the ascent (or
// lower when the glyph rises above it). An outline grows the picture by its
// width on every side.
SDL_Surface* TTF_RenderGlyph32_Blended(TTF_Font* font, Uint32 ch, SDL_Color fg) {
  if (!font) return nullptr;
  int x0, y0, x1, y1;
  glyph_box(font, ch, x0, y0, x1, y1);
  int adv = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&font->info, static_cast<int>(ch), &adv, &bearing);
  const int advance = static_cast<int>(std::lround(adv * font->scale));
  // Room for ink left of the pen. With x0 = -2, x1 = 7, advance 8 and no outline, left is 2, the
  // width is 2 + 8 = 10, and the ink starts at column 0.
  const int left = std::max(0, -x0);
  const int top = std::max(font->ascent, -y0);
  const int o = font->outline;
  // The width covers both ink and advance, so a space still gets a picture as wide as its advance;
  // the floor of 1 keeps the surface creator from refusing it.
  const int w = std::max(1, left + std::max(x1, advance)) + 2 * o;
  const int h = std::max(1, top + std::max(y1, -font->descent)) + 2 * o;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  const int gw = x1 - x0, gh = y1 - y0;
  if (gw <= 0 || gh <= 0) return s;
  std::vector<unsigned char> cover(static_cast<size_t>(gw) * static_cast<size_t>(gh));
  stbtt_MakeCodepointBitmap(&font->info, cover.data(), gw, gh, gw, font->scale, font->scale, static_cast<int>(ch));
  std::vector<unsigned char> alpha(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  const int gx = o + left + x0, gy = o + top + y0;
  for (int y = 0; y < gh; ++y)
    for (int x = 0; x < gw; ++x) {
      const int px = gx + x, py = gy + y;
      // Pixels of the glyph that would fall outside the picture are dropped instead of written
      // past the buffer.
      if (px >= 0 && py >= 0 && px < w && py < h) alpha[static_cast<size_t>(py) * w + px] = cover[static_cast<size_t>(y) * gw + x];
    }
  if (o > 0) {
    // Grow the coverage by a disc of the outline's radius.
    std::vector<unsigned char> grown(alpha.size(), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned char best = 0;
        // Full coverage cannot be exceeded, so no further rows are searched once it is found.
        for (int dy = -o; dy <= o && best < 255; ++dy) {
          const int yy = y + dy;
          if (yy < 0 || yy >= h) continue;
          for (int dx = -o; dx <= o; ++dx) {
            const int xx = x + dx;
            // The bound o * o + o rounds the disc outwards a little. For o = 1 it is 2, which lets
            // in the diagonal neighbours; for o = 2 it is 6, so (2, 1) counts and (2, 2) does not.
            if (xx < 0 || xx >= w || dx * dx + dy * dy > o * o + o) continue;
            best = std::max(best, alpha[static_cast<size_t>(yy) * w + xx]);
          }
        }
        grown[static_cast<size_t>(y) * w + x] = best;
      }
    // The growth reads alpha and writes elsewhere; done in place, pixels already grown would
    // spread again.
    alpha.swap(grown);
  }
  auto* px = static_cast<Uint32*>(s->pixels);
  const Uint32 rgb = (Uint32(fg.r) << 16) | (Uint32(fg.g) << 8) | Uint32(fg.b);
  // A single index serves both buffers because the surface has no row padding. Colour is not
  // multiplied by alpha: coverage 128 with colour (255, 200, 0) gives 0x80FFC800. The alpha of fg
  // is not used.
  for (size_t i = 0; i < alpha.size(); ++i) px[i] = alpha[i] ? (Uint32(alpha[i]) << 24) | rgb : 0;
  return s;
}

}  // extern "C"
