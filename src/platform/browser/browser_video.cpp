// The window and the 2D renderer of the browser build: the page's canvas
// element with a WebGL 2 context. Vertex batches are drawn with one shader
// (texture × vertex colour); render targets are framebuffer objects.
#include <GLES3/gl3.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SDL.h"
#include "platform/browser/browser_sdl_state.h"

// A subset of the SDL window and render API runs on one WebGL 2 context. SDL_CreateRenderer builds
// the program, buffers and a white texture once; after that rectangles and geometry both go
// through draw, which uploads vertices and sets texture and blend mode only when they change.
// apply_target turns the current target and clip into GL state and has to run after either
// changes, or the canvas size does. Texture updates get no renderer, so they reach the binding
// cache through g_renderer. SDL_RenderPresent ends a frame by yielding to the browser, then refits
// the canvas.
struct SDL_Window {
  std::string title;
};

// A GL texture and, for a target, the framebuffer that draws into it; SDL_DestroyTexture frees
// both. The format tells how callers lay out the pixels they upload, while the GL storage is RGBA8
// whatever it says.
struct SDL_Texture {
  GLuint id = 0;
  GLuint framebuffer = 0;  // render targets only
  int w = 0, h = 0;
  Uint32 format = SDL_PIXELFORMAT_ARGB8888;
  SDL_BlendMode blend = SDL_BLENDMODE_NONE;
  SDL_ScaleMode scale = SDL_ScaleModeLinear;
};

struct SDL_Renderer {
  SDL_Window* window = nullptr;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
  // white is a single white pixel: with it bound for untextured shapes the multiplication leaves
  // the vertex colour unchanged, so one shader serves both.
  GLuint program = 0, vbo = 0, ibo = 0, vao = 0, white = 0;
  GLint u_scale = -1, u_offset = -1, u_sampler = -1;
  SDL_Texture* target = nullptr;
  SDL_Color draw_color{0, 0, 0, 255};
  SDL_BlendMode draw_blend = SDL_BLENDMODE_NONE;
  bool clip_on = false;
  SDL_Rect clip{0, 0, 0, 0};
  // Capacities of the two GL buffers, not the size of the last batch.
  size_t vbo_bytes = 0, ibo_bytes = 0;
  // What GL has bound now. Code that calls glBindTexture directly must set this too, or
  // bind_texture would skip a bind it needs.
  GLuint bound_texture = 0;
  // -1 matches no blend mode, so the first draw sets one.
  int applied_blend = -1;
  std::vector<SDL_Vertex> scratch;
};

namespace {

// The attribute locations 0, 1 and 2 must match the pointers set in SDL_CreateRenderer. The
// #version line has to be the very first text of the source, so nothing may come between the
// opening bracket and it.
const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
uniform vec2 u_scale;
uniform vec2 u_offset;
out vec4 v_color;
out vec2 v_uv;
void main() {
  v_color = a_color;
  v_uv = a_uv;
  gl_Position = vec4(a_position * u_scale + u_offset, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(#version 300 es
precision mediump float;
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D u_sampler;
out vec4 frag;
void main() { frag = texture(u_sampler, v_uv) * v_color; }
)";

// Returns 0 on failure, with the first part of the compiler's log passed to set_error.
GLuint compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetShaderInfoLog(s, sizeof log - 1, nullptr, log);
    vg_browser::set_error(std::string("shader: ") + log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// 0xAARRGGBB words → R, G, B, A bytes.
void argb_to_rgba(const Uint8* src, int src_pitch, int w, int h, std::vector<Uint8>& out) {
  out.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    // Source rows are pitch bytes apart, which may be more than w * 4, while the output rows are
    // packed.
    const Uint8* row = src + static_cast<ptrdiff_t>(y) * src_pitch;
    Uint8* dst = out.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
    for (int x = 0; x < w; ++x) {
      Uint32 p;
      std::memcpy(&p, row + x * 4, 4);
      // For example, 0x80FF4020 becomes the bytes FF 40 20 80.
      dst[x * 4 + 0] = static_cast<Uint8>(p >> 16);
      dst[x * 4 + 1] = static_cast<Uint8>(p >> 8);
      dst[x * 4 + 2] = static_cast<Uint8>(p);
      dst[x * 4 + 3] = static_cast<Uint8>(p >> 24);
    }
  }
}

// At most one renderer exists for the one canvas; SDL_CreateRenderer refuses a second until this
// is null again.
SDL_Renderer* g_renderer = nullptr;

void target_size(SDL_Renderer* r, int& w, int& h) {
  if (r->target) {
    w = r->target->w;
    h = r->target->h;
  } else {
    emscripten_get_canvas_element_size(vg_browser::kCanvas, &w, &h);
  }
}

void apply_blend(SDL_Renderer* r, SDL_BlendMode mode) {
  if (r->applied_blend == static_cast<int>(mode)) return;
  r->applied_blend = static_cast<int>(mode);
  switch (mode) {
    case SDL_BLENDMODE_NONE:
      glDisable(GL_BLEND);
      break;
    case SDL_BLENDMODE_ADD:
      glEnable(GL_BLEND);
      // Source colour times its alpha is added, and the target's alpha stays as it was.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      break;
    case SDL_BLENDMODE_MOD:
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_ONE);
      break;
    case SDL_BLENDMODE_MUL:
      glEnable(GL_BLEND);
      // The alpha factors cancel out: srcA * dstA + dstA * (1 - srcA) is dstA, so the target's
      // alpha stays.
      glBlendFuncSeparate(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    default:
      glEnable(GL_BLEND);
      // Also the case for modes not listed above. Alpha uses GL_ONE so that coverage builds up in
      // a transparent target: 0.5 over 0 gives 0.5, where GL_SRC_ALPHA would give 0.25.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
  }
}

// The viewport, the pixel → clip-space mapping and the scissor of the current
// target. The canvas has its first row at the top; a framebuffer keeps row 0
// where the texture's first row is, so a target samples the way it was drawn.
void apply_target(SDL_Renderer* r) {
  int w = 1, h = 1;
  target_size(r, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, r->target ? r->target->framebuffer : 0);
  glViewport(0, 0, w, h);
  // On an 800 x 600 canvas sx is 0.0025 and sy is 1/300. The canvas branch maps y = 0 to 1, the
  // top, and y = 600 to -600/300 + 1 = -1. The uniforms go to the program in use, which
  // SDL_CreateRenderer leaves active.
  const float sx = 2.0f / static_cast<float>(std::max(1, w));
  const float sy = 2.0f / static_cast<float>(std::max(1, h));
  if (r->target) {
    glUniform2f(r->u_scale, sx, sy);
    glUniform2f(r->u_offset, -1.0f, -1.0f);
  } else {
    glUniform2f(r->u_scale, sx, -sy);
    glUniform2f(r->u_offset, -1.0f, 1.0f);
  }
  if (r->clip_on) {
    glEnable(GL_SCISSOR_TEST);
    // The scissor counts rows from the bottom of the canvas: with h = 600, a clip at y = 10 of
    // height 50 starts at 600 - 60 = 540. Negative sizes are an error in GL, so they become 0.
    const int y = r->target ? r->clip.y : h - (r->clip.y + r->clip.h);
    glScissor(r->clip.x, y, std::max(0, r->clip.w), std::max(0, r->clip.h));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

void bind_texture(SDL_Renderer* r, SDL_Texture* t) {
  const GLuint id = t ? t->id : r->white;
  if (r->bound_texture == id) return;
  r->bound_texture = id;
  glBindTexture(GL_TEXTURE_2D, id);
}

// Without indices, each three vertices in a row make a triangle. Indices are used unchecked here;
// SDL_RenderGeometry tests them first.
void draw(SDL_Renderer* r, SDL_Texture* texture, const SDL_Vertex* v, int nv, const int* idx, int ni) {
  if (nv <= 0) return;
  const size_t vbytes = static_cast<size_t>(nv) * sizeof(SDL_Vertex);
  glBindBuffer(GL_ARRAY_BUFFER, r->vbo);
  if (vbytes > r->vbo_bytes) {
    // Doubling keeps reallocation rare: with 1000 bytes held and 1200 needed the buffer grows to
    // 2000, with 5000 needed to 5000. glBufferData keeps the buffer's name, so the attribute
    // pointers stay valid.
    r->vbo_bytes = std::max(vbytes, r->vbo_bytes * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r->vbo_bytes), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), v);
  bind_texture(r, texture);
  // A textured batch takes the texture's blend mode; SDL_SetRenderDrawBlendMode affects only
  // untextured ones.
  apply_blend(r, texture ? texture->blend : r->draw_blend);
  if (idx && ni > 0) {
    const size_t ibytes = static_cast<size_t>(ni) * sizeof(int);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r->ibo);
    if (ibytes > r->ibo_bytes) {
      r->ibo_bytes = std::max(ibytes, r->ibo_bytes * 2);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(r->ibo_bytes), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), idx);
    glDrawElements(GL_TRIANGLES, ni, GL_UNSIGNED_INT, nullptr);
  } else {
    glDrawArrays(GL_TRIANGLES, 0, nv);
  }
}

// Works on the texture bound at the moment, so the caller binds t first.
void set_filter(SDL_Texture* t) {
  const GLint f = t->scale == SDL_ScaleModeNearest ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
}

// The page may resize the canvas element; its drawing buffer follows the
// element's size in device pixels.
void fit_canvas_to_element() {
  double css_w = 0, css_h = 0;
  emscripten_get_element_css_size(vg_browser::kCanvas, &css_w, &css_h);
  // A ratio of 3 is held to 2, which limits the pixels to fill; a 400 x 300 element then gets an
  // 800 x 600 buffer. Below 1 it is raised to 1.
  const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, 2.0);
  const int w = std::max(1, static_cast<int>(std::lround(css_w * ratio)));
  const int h = std::max(1, static_cast<int>(std::lround(css_h * ratio)));
  int cw = 0, ch = 0;
  emscripten_get_canvas_element_size(vg_browser::kCanvas, &cw, &ch);
  // Setting the size clears the canvas, so it is left alone while it fits. The event carries
  // device pixels.
  if (cw != w || ch != h) {
    emscripten_set_canvas_element_size(vg_browser::kCanvas, w, h);
    vg_browser::push_window_event(SDL_WINDOWEVENT_SIZE_CHANGED, w, h);
  }
}

EM_ASYNC_JS(void, vg_wait_for_animation_frame, (), {
  await new Promise(function(resolve) {
    // A hidden page gets no animation frames; a timer keeps the game stepping slowly.
    var done = false;
    var finish = function() { if (!done) { done = true; resolve(); } };
    requestAnimationFrame(finish);
    setTimeout(finish, 100);
  });
});

}  // namespace

extern "C" {

SDL_Window* SDL_CreateWindow(const char* title, int, int, int, int, Uint32) {
  auto* w = new SDL_Window();
  w->title = title ? title : "";
  fit_canvas_to_element();
  return w;
}

void SDL_DestroyWindow(SDL_Window* window) { delete window; }

// CSS pixels, where SDL_GetWindowSizeInPixels gives the drawing buffer: a 400-wide element at
// ratio 2 reports 400 here and 800 there.
void SDL_GetWindowSize(SDL_Window*, int* w, int* h) {
  double css_w = 0, css_h = 0;
  emscripten_get_element_css_size(vg_browser::kCanvas, &css_w, &css_h);
  if (w) *w = std::max(1, static_cast<int>(std::lround(css_w)));
  if (h) *h = std::max(1, static_cast<int>(std::lround(css_h)));
}

void SDL_GetWindowSizeInPixels(SDL_Window*, int* w, int* h) {
  int cw = 1, ch = 1;
  emscripten_get_canvas_element_size(vg_browser::kCanvas, &cw, &ch);
  if (w) *w = cw;
  if (h) *h = ch;
}

void SDL_SetWindowTitle(SDL_Window* window, const char* title) {
  if (window) window->title = title ? title : "";
}

int SDL_GetWindowDisplayIndex(SDL_Window*) { return 0; }
SDL_Surface* SDL_GetWindowSurface(SDL_Window*) { return nullptr; }
int SDL_UpdateWindowSurface(SDL_Window*) { return -1; }

int SDL_GetDisplayUsableBounds(int, SDL_Rect* rect) {
  if (!rect) return -1;
  int w = 1, h = 1;
  emscripten_get_canvas_element_size(vg_browser::kCanvas, &w, &h);
  *rect = SDL_Rect{0, 0, w, h};
  return 0;
}

// The refresh rate of 60 is a fixed answer, not a measurement.
int SDL_GetCurrentDisplayMode(int, SDL_DisplayMode* mode) {
  if (!mode) return -1;
  *mode = SDL_DisplayMode{SDL_PIXELFORMAT_ARGB8888, 0, 0, 60, nullptr};
  SDL_GetWindowSizeInPixels(nullptr, &mode->w, &mode->h);
  return 0;
}

SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int, Uint32 flags) {
  if (g_renderer || (flags & SDL_RENDERER_SOFTWARE)) {
    vg_browser::set_error(g_renderer ? "the canvas already has a renderer" : "no software renderer in the browser");
    return nullptr;
  }
  EmscriptenWebGLContextAttributes attrs;
  emscripten_webgl_init_context_attributes(&attrs);
  attrs.majorVersion = 2;
  attrs.minorVersion = 0;
  // An opaque canvas keeps alpha written by the blend modes from letting the page show through.
  attrs.alpha = EM_FALSE;
  attrs.depth = EM_FALSE;
  attrs.stencil = EM_FALSE;
  attrs.antialias = EM_FALSE;
  attrs.premultipliedAlpha = EM_FALSE;
  // Kept so that a screenshot of the page (and a read-back) sees the last frame.
  attrs.preserveDrawingBuffer = EM_TRUE;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(vg_browser::kCanvas, &attrs);
  if (ctx <= 0) {
    vg_browser::set_error("WebGL 2 is not available");
    return nullptr;
  }
  emscripten_webgl_make_context_current(ctx);
  auto* r = new SDL_Renderer();
  r->window = window;
  r->context = ctx;
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vs || !fs) {
    delete r;
    return nullptr;
  }
  r->program = glCreateProgram();
  glAttachShader(r->program, vs);
  glAttachShader(r->program, fs);
  glLinkProgram(r->program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(r->program, GL_LINK_STATUS, &linked);
  if (!linked) {
    vg_browser::set_error("shader program did not link");
    delete r;
    return nullptr;
  }
  glUseProgram(r->program);
  r->u_scale = glGetUniformLocation(r->program, "u_scale");
  r->u_offset = glGetUniformLocation(r->program, "u_offset");
  r->u_sampler = glGetUniformLocation(r->program, "u_sampler");
  glUniform1i(r->u_sampler, 0);
  glGenVertexArrays(1, &r->vao);
  // The vertex array records the attribute pointers set below. It stays bound, so draw need not
  // set them again.
  glBindVertexArray(r->vao);
  glGenBuffers(1, &r->vbo);
  glGenBuffers(1, &r->ibo);
  glBindBuffer(GL_ARRAY_BUFFER, r->vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r->ibo);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SDL_Vertex),
                        reinterpret_cast<void*>(offsetof(SDL_Vertex, position)));
  // GL_TRUE scales the colour bytes, so 255 reaches the shader as 1.0.
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SDL_Vertex),
                        reinterpret_cast<void*>(offsetof(SDL_Vertex, color)));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SDL_Vertex),
                        reinterpret_cast<void*>(offsetof(SDL_Vertex, tex_coord)));
  glGenTextures(1, &r->white);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, r->white);
  const Uint8 white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  r->bound_texture = r->white;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  apply_target(r);
  g_renderer = r;
  return r;
}

SDL_Renderer* SDL_CreateSoftwareRenderer(SDL_Surface*) {
  vg_browser::set_error("no software renderer in the browser");
  return nullptr;
}

void SDL_DestroyRenderer(SDL_Renderer* r) {
  if (!r) return;
  glDeleteBuffers(1, &r->vbo);
  glDeleteBuffers(1, &r->ibo);
  glDeleteVertexArrays(1, &r->vao);
  glDeleteTextures(1, &r->white);
  glDeleteProgram(r->program);
  emscripten_webgl_destroy_context(r->context);
  if (g_renderer == r) g_renderer = nullptr;
  delete r;
}

int SDL_GetRendererOutputSize(SDL_Renderer* r, int* w, int* h) {
  int tw = 1, th = 1;
  if (r) target_size(r, tw, th);
  if (w) *w = tw;
  if (h) *h = th;
  return 0;
}

// Accepted without effect, since SDL_RenderPresent waits for an animation frame anyway.
int SDL_RenderSetVSync(SDL_Renderer*, int) { return 0; }

SDL_Texture* SDL_CreateTexture(SDL_Renderer* r, Uint32 format, int access, int w, int h) {
  if (!r || w <= 0 || h <= 0 || w > 8192 || h > 8192) {
    vg_browser::set_error("bad texture size");
    return nullptr;
  }
  auto* t = new SDL_Texture();
  t->w = w;
  t->h = h;
  t->format = format;
  glGenTextures(1, &t->id);
  glBindTexture(GL_TEXTURE_2D, t->id);
  r->bound_texture = t->id;
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  set_filter(t);
  if (access == SDL_TEXTUREACCESS_TARGET) {
    glGenFramebuffers(1, &t->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->id, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
      glClearColor(0, 0, 0, 0);
      // A scissor left on would limit the clear to the old clip; apply_target below brings back
      // the scissor and the framebuffer.
      glDisable(GL_SCISSOR_TEST);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    apply_target(r);
    if (!complete) {
      SDL_DestroyTexture(t);
      vg_browser::set_error("render target is not complete");
      return nullptr;
    }
  }
  return t;
}

SDL_Texture* SDL_CreateTextureFromSurface(SDL_Renderer* r, SDL_Surface* s) {
  if (!s || !s->pixels) {
    vg_browser::set_error("no surface");
    return nullptr;
  }
  SDL_Texture* t = SDL_CreateTexture(r, s->format->format, SDL_TEXTUREACCESS_STATIC, s->w, s->h);
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, s->pixels, s->pitch);
  // Without an alpha mask the fourth byte may hold anything, so such a surface is drawn without
  // blending.
  t->blend = s->format->Amask ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
  return t;
}

void SDL_DestroyTexture(SDL_Texture* t) {
  if (!t) return;
  if (g_renderer) {
    // Rendering falls back to the canvas before the texture's framebuffer is deleted.
    if (g_renderer->target == t) {
      g_renderer->target = nullptr;
      apply_target(g_renderer);
    }
    // GL may give the same id to a later texture; a stale cache would then skip binding it.
    if (g_renderer->bound_texture == t->id) g_renderer->bound_texture = 0;
  }
  if (t->framebuffer) glDeleteFramebuffers(1, &t->framebuffer);
  glDeleteTextures(1, &t->id);
  delete t;
}

int SDL_UpdateTexture(SDL_Texture* t, const SDL_Rect* rect, const void* pixels, int pitch) {
  if (!t || !pixels) return -1;
  SDL_Rect area = rect ? *rect : SDL_Rect{0, 0, t->w, t->h};
  if (area.x < 0 || area.y < 0 || area.w <= 0 || area.h <= 0 || area.x + area.w > t->w || area.y + area.h > t->h) {
    return -1;
  }
  glBindTexture(GL_TEXTURE_2D, t->id);
  if (g_renderer) g_renderer->bound_texture = t->id;
  if (t->format == SDL_PIXELFORMAT_RGBA32) {
    // The row length counts pixels: a pitch of 256 bytes is 64. It goes back to 0 for the other
    // branch, whose converted rows are packed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, area.x, area.y, area.w, area.h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  } else {
    // Kept between calls so that uploads of similar size reuse its memory. Formats other than
    // RGBA32 are all read as 0xAARRGGBB words.
    static std::vector<Uint8> converted;
    argb_to_rgba(static_cast<const Uint8*>(pixels), pitch, area.w, area.h, converted);
    glTexSubImage2D(GL_TEXTURE_2D, 0, area.x, area.y, area.w, area.h, GL_RGBA, GL_UNSIGNED_BYTE, converted.data());
  }
  return 0;
}

int SDL_SetTextureBlendMode(SDL_Texture* t, SDL_BlendMode mode) {
  if (!t) return -1;
  t->blend = mode;
  return 0;
}

int SDL_SetTextureScaleMode(SDL_Texture* t, SDL_ScaleMode mode) {
  if (!t) return -1;
  t->scale = mode;
  glBindTexture(GL_TEXTURE_2D, t->id);
  if (g_renderer) g_renderer->bound_texture = t->id;
  set_filter(t);
  return 0;
}

int SDL_SetRenderTarget(SDL_Renderer* r, SDL_Texture* t) {
  if (!r) return -1;
  if (t && !t->framebuffer) {
    vg_browser::set_error("texture is not a render target");
    return -1;
  }
  r->target = t;
  // A clip belongs to the target it was set on, so this call switches it off; set a new one
  // afterwards.
  r->clip_on = false;
  apply_target(r);
  return 0;
}

SDL_Texture* SDL_GetRenderTarget(SDL_Renderer* r) { return r ? r->target : nullptr; }

int SDL_SetRenderDrawColor(SDL_Renderer* r, Uint8 red, Uint8 green, Uint8 blue, Uint8 alpha) {
  if (!r) return -1;
  r->draw_color = SDL_Color{red, green, blue, alpha};
  return 0;
}

int SDL_SetRenderDrawBlendMode(SDL_Renderer* r, SDL_BlendMode mode) {
  if (!r) return -1;
  r->draw_blend = mode;
  return 0;
}

int SDL_RenderClear(SDL_Renderer* r) {
  if (!r) return -1;
  // glClear obeys the scissor, while this clear covers the whole target; the clip comes back
  // afterwards with its rectangle unchanged.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(r->draw_color.r / 255.0f, r->draw_color.g / 255.0f, r->draw_color.b / 255.0f,
               r->draw_color.a / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (r->clip_on) glEnable(GL_SCISSOR_TEST);
  return 0;
}

int SDL_RenderFillRectF(SDL_Renderer* r, const SDL_FRect* rect) {
  if (!r) return -1;
  float x = 0, y = 0, w = 0, h = 0;
  if (rect) {
    x = rect->x, y = rect->y, w = rect->w, h = rect->h;
  } else {
    int tw = 1, th = 1;
    target_size(r, tw, th);
    w = static_cast<float>(tw), h = static_cast<float>(th);
  }
  const SDL_Color c = r->draw_color;
  // Two triangles that share the diagonal from top left to bottom right. The texture coordinates
  // have no effect on the single white pixel.
  const SDL_Vertex v[6] = {{{x, y}, c, {0, 0}},         {{x + w, y}, c, {1, 0}}, {{x + w, y + h}, c, {1, 1}},
                           {{x, y}, c, {0, 0}},         {{x + w, y + h}, c, {1, 1}}, {{x, y + h}, c, {0, 1}}};
  draw(r, nullptr, v, 6, nullptr, 0);
  return 0;
}

int SDL_RenderSetClipRect(SDL_Renderer* r, const SDL_Rect* rect) {
  if (!r) return -1;
  r->clip_on = rect != nullptr;
  if (rect) r->clip = *rect;
  apply_target(r);
  return 0;
}

int SDL_RenderGeometry(SDL_Renderer* r, SDL_Texture* t, const SDL_Vertex* v, int nv, const int* idx, int ni) {
  if (!r || !v || nv < 0 || ni < 0) return -1;
  if (idx) {
    // Checked before the upload, so a bad index refuses the whole batch and nothing is drawn.
    for (int i = 0; i < ni; ++i) {
      if (idx[i] < 0 || idx[i] >= nv) {
        vg_browser::set_error("vertex index out of range");
        return -1;
      }
    }
  }
  draw(r, t, v, nv, idx, ni);
  return 0;
}

int SDL_RenderReadPixels(SDL_Renderer* r, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch) {
  if (!r || !pixels) return -1;
  int tw = 1, th = 1;
  target_size(r, tw, th);
  const SDL_Rect area = rect ? *rect : SDL_Rect{0, 0, tw, th};
  if (area.x < 0 || area.y < 0 || area.w <= 0 || area.h <= 0 || area.x + area.w > tw || area.y + area.h > th) return -1;
  std::vector<Uint8> rgba(static_cast<size_t>(area.w) * static_cast<size_t>(area.h) * 4);
  // Canvas rows are read from the bottom: with th = 600, 50 rows from y = 10 start at GL row 540.
  // They arrive bottom row first, so output row 0 comes from source row 49.
  const int gl_y = r->target ? area.y : th - (area.y + area.h);
  glReadPixels(area.x, gl_y, area.w, area.h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  for (int y = 0; y < area.h; ++y) {
    const int src_row = r->target ? y : area.h - 1 - y;
    const Uint8* src = rgba.data() + static_cast<size_t>(src_row) * static_cast<size_t>(area.w) * 4;
    Uint8* dst = static_cast<Uint8*>(pixels) + static_cast<ptrdiff_t>(y) * pitch;
    if (format == SDL_PIXELFORMAT_RGBA32) {
      std::memcpy(dst, src, static_cast<size_t>(area.w) * 4);
    } else {
      for (int x = 0; x < area.w; ++x) {
        const Uint32 p = (Uint32(src[x * 4 + 3]) << 24) | (Uint32(src[x * 4]) << 16) | (Uint32(src[x * 4 + 1]) << 8) |
                         Uint32(src[x * 4 + 2]);
        std::memcpy(dst + x * 4, &p, 4);
      }
    }
  }
  return 0;
}

void SDL_RenderPresent(SDL_Renderer* r) {
  if (!r) return;
  // What the game spent on this frame: from the end of the last wait to now.
  static double frame_start = 0;
  // frame_start is 0 until the first wait has ended, so the first frame goes unmeasured.
  if (frame_start > 0) vg_browser::note_frame_work(emscripten_get_now() - frame_start);
  vg_browser::note_frame_presented();
  // The browser shows the canvas when the game gives it back control: wait for
  // the next animation frame, the way a vsynced swap waits for the display.
  vg_wait_for_animation_frame();
  frame_start = emscripten_get_now();
  // Refitted between frames, so that the next one starts at the new size. The viewport follows at
  // once for the canvas; with a texture as target it is set when SDL_SetRenderTarget goes back to
  // the canvas.
  fit_canvas_to_element();
  if (!r->target) apply_target(r);
}

}  // extern "C"
