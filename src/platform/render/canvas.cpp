/*
 * Collects 2D drawing into batches of triangles and sends them to SDL. Shapes, sprites and glyphs
 * are built as meshes in a shared scratch builder and pass through submit(), which applies the
 * current transform and modulate colour on the CPU and appends the result to the pending batch.
 * flush() issues that batch as one geometry call. SDL state such as the target and the clip
 * applies to a whole call, so code that changes it must flush first, while transform and modulate
 * changes need no flush. The transform, clip and modulate stacks keep a base entry, so their top
 * can be read at any time.
 */
#include "platform/render/canvas.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/render/font_cache.h"

namespace vg {

namespace {

uint8_t to_byte(float v) {
  // The negated test also sends NaN to 0, which a plain v <= 0 would let through to the rounding.
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

SDL_BlendMode sdl_blend(BlendMode m) {
  switch (m) {
    case BlendMode::Additive: return SDL_BLENDMODE_ADD;
    case BlendMode::Opaque: return SDL_BLENDMODE_NONE;
    default: return SDL_BLENDMODE_BLEND;
  }
}

// Area of the triangle (a, b, c) inside the rectangle [x0, x1) × [y0, y1).
double clipped_triangle_area(SDL_FPoint a, SDL_FPoint b, SDL_FPoint c, float x0, float y0, float x1, float y1) {
  float bx0 = std::min({a.x, b.x, c.x}), bx1 = std::max({a.x, b.x, c.x});
  float by0 = std::min({a.y, b.y, c.y}), by1 = std::max({a.y, b.y, c.y});
  // A bounding box that misses the rectangle, or only touches its edge, contributes nothing, so
  // the clipping below is skipped.
  if (bx1 <= x0 || bx0 >= x1 || by1 <= y0 || by0 >= y1) return 0.0;
  struct P {
    double x, y;
  };
  // Cutting a convex polygon by one edge adds at most one corner, so a triangle cut by four edges
  // has at most 7 and fits in the 10 slots.
  P poly[10] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
  int n = 3;
  // Sutherland-Hodgman against the four edges.
  const auto clip = [&](auto inside, auto cross) {
    P out[10];
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const P& p = poly[i];
      const P& q = poly[(i + 1) % n];
      const bool pin = inside(p), qin = inside(q);
      if (pin) out[m++] = p;
      // The crossing point is computed only when p and q lie on different sides of the edge, so
      // their coordinates differ and the divisions in at_x and at_y never divide by zero.
      if (pin != qin) out[m++] = cross(p, q);
    }
    n = m;
    for (int i = 0; i < m; ++i) poly[i] = out[i];
  };
  const auto at_x = [](double x) {
    return [x](const P& p, const P& q) { return P{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)}; };
  };
  const auto at_y = [](double y) {
    return [y](const P& p, const P& q) { return P{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y}; };
  };
  clip([&](const P& p) { return p.x >= x0; }, at_x(x0));
  clip([&](const P& p) { return p.x <= x1; }, at_x(x1));
  clip([&](const P& p) { return p.y >= y0; }, at_y(y0));
  clip([&](const P& p) { return p.y <= y1; }, at_y(y1));
  // Shoelace formula: (0,0), (4,0), (0,4) sums to 16 and gives an area of 8. The sign depends on
  // the winding, hence the absolute value at the end.
  double area = 0.0;
  for (int i = 0; i < n; ++i) {
    const P& p = poly[i];
    const P& q = poly[(i + 1) % n];
    area += p.x * q.y - q.x * p.y;
  }
  return std::fabs(area) * 0.5;
}

// Cuts the span [d0, d1] (d0 < d1), which shows the source span [s0, s1]
// (either order, in texels), down to [lo, hi]. The cut falls on a whole source
// texel just outside the bounds, so the kept part maps texels to the same
// places as the whole span did even where the renderer rounds the source to
// whole texels. False when nothing of the span is inside.
bool clip_span(float& d0, float& d1, float& s0, float& s1, float lo, float hi) {
  if (!(d1 > lo) || !(d0 < hi)) return false;
  // An empty span or one that shows a single source coordinate is kept uncut; going on would
  // divide by zero, either here or when d0 and d1 are adjusted.
  if (!(d1 > d0) || s1 == s0) return true;
  const float per = (s1 - s0) / (d1 - d0);  // texels per destination unit (signed)
  const bool rising = s1 > s0;
  if (d0 < lo) {
    const float at = s0 + (lo - d0) * per;
    // Rounds back towards s0, so the cut lands at or before the bound. Showing texels 0..50 on
    // 0..100 with lo = 13, the bound falls on texel 6.5, the cut on texel 6, and d0 becomes 12.
    const float s = rising ? std::floor(at) : std::ceil(at);
    // With a fractional s0 the rounded texel can lie before the span's own start; the span is then
    // left alone, since moving there would enlarge it.
    if (rising ? s > s0 : s < s0) {
      d0 += (s - s0) / per;
      s0 = s;
    }
  }
  if (d1 > hi) {
    const float at = s1 - (d1 - hi) * per;
    // The far end rounds the other way, towards s1. In the same example hi = 87 falls on texel
    // 43.5, so the cut is at texel 44 and d1 becomes 88.
    const float s = rising ? std::ceil(at) : std::floor(at);
    if (rising ? s < s1 : s > s1) {
      d1 -= (s1 - s) / per;
      s1 = s;
    }
  }
  return d1 > d0;
}

}  // namespace

Canvas::Canvas(SDL_Renderer* renderer, FontCache* fonts) : renderer_(renderer), fonts_(fonts) {
  // The first entry of each stack is the neutral state; the pop functions refuse to remove it, so
  // back() is valid without a check.
  transforms_.push_back(Transform2D{});
  clips_.push_back(std::nullopt);
  modulates_.push_back(Color{1, 1, 1, 1});
  vertices_.reserve(4096);
  indices_.reserve(6144);
}

Canvas::~Canvas() = default;

// Expects the caller to have flushed, because pending vertices belong to the previous target. All
// three stacks restart from their neutral entry, so drawing on the new target begins in its own
// pixels, unclipped and untinted. Null selects the window.
void Canvas::start_target(RenderTarget* target) {
  target_ = target;
  mix_value(target);
  SDL_SetRenderTarget(renderer_, target ? target->sdl_texture() : nullptr);
  transforms_.assign(1, Transform2D{});
  clips_.assign(1, std::nullopt);
  modulates_.assign(1, Color{1, 1, 1, 1});
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void Canvas::set_target(RenderTarget* target) {
  flush();
  // Forgets any pushed targets, so a later pop_target() without a new push does nothing.
  saved_targets_.clear();
  start_target(target);
}

void Canvas::push_target(RenderTarget* target) {
  flush();
  // The whole drawing state is saved by copy, since start_target() overwrites the stacks. The
  // blend mode is set apart here because start_target() leaves it as it is.
  saved_targets_.push_back({target_, transforms_, clips_, modulates_, blend_});
  blend_ = BlendMode::Normal;
  start_target(target);
}

void Canvas::pop_target() {
  if (saved_targets_.empty()) return;
  // The pending batch was drawn for the inner target, so it must go out before the outer one is
  // selected again. A pop without a matching push has already returned.
  flush();
  SavedTarget s = std::move(saved_targets_.back());
  saved_targets_.pop_back();
  target_ = s.target;
  mix_value(target_);
  SDL_SetRenderTarget(renderer_, target_ ? target_->sdl_texture() : nullptr);
  transforms_ = std::move(s.transforms);
  clips_ = std::move(s.clips);
  modulates_ = std::move(s.modulates);
  blend_ = s.blend;
  // SDL's own clip was cleared when the inner target started, so the restored one has to be sent
  // again.
  apply_clip();
}

Rect2 Canvas::visible_bounds() const {
  const Vec2 size = target_size();
  Rect2 r{0, 0, size.x, size.y};
  // The clip as the renderer applies it: grown to whole pixels.
  if (const auto& c = clips_.back()) {
    const Vec2 lo{std::floor(c->position.x), std::floor(c->position.y)};
    const Vec2 hi{std::ceil(c->end().x), std::ceil(c->end().y)};
    r = r.intersection(Rect2{lo, hi - lo});
  }
  return r;
}

Vec2 Canvas::target_size() const {
  if (target_) return target_->size();
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

void Canvas::clear(Color c) {
  // Drawing queued before the clear must reach the target first; flushed later, it would appear on
  // top of the cleared area.
  flush();
  mix_value(c);
  SDL_SetRenderDrawColor(renderer_, to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a));
  // Clearing ignores the clip in SDL; respect ours by filling instead.
  if (clips_.back()) {
    const Rect2 r = *clips_.back();
    // Without blending the fill replaces the pixels, alpha included, as a real clear does; a
    // translucent colour would otherwise mix with the old picture.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    const SDL_FRect fr{r.position.x, r.position.y, r.size.x, r.size.y};
    SDL_RenderFillRectF(renderer_, &fr);
  } else {
    SDL_RenderClear(renderer_);
  }
}

void Canvas::flush() {
  // Vertices that no index refers to draw nothing, so they are dropped without a call and without
  // counting a batch.
  if (indices_.empty()) {
    vertices_.clear();
    return;
  }
  if (hashing_) {
    mix_value(batch_texture_);
    mix_value(batch_blend_);
    mix_hash(vertices_.data(), vertices_.size() * sizeof(SDL_Vertex));
    mix_hash(indices_.data(), indices_.size() * sizeof(int));
  }
  // SDL takes the blend mode from the texture when there is one and from the renderer's draw state
  // otherwise, so it is set in the place this batch will use. It is set for each batch because
  // another batch may have left a different mode on the same texture.
  if (batch_texture_) SDL_SetTextureBlendMode(batch_texture_, sdl_blend(batch_blend_));
  else SDL_SetRenderDrawBlendMode(renderer_, sdl_blend(batch_blend_));
  SDL_RenderGeometry(renderer_, batch_texture_, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
  ++batches_;
  vertices_.clear();
  indices_.clear();
}

// Reading resets the total, so each call reports what was added since the previous one. submit()
// adds to it only while count_fill_ is set.
double Canvas::take_fill_pixels() {
  const double n = fill_pixels_;
  fill_pixels_ = 0.0;
  return n;
}

// Counts only batches already flushed; geometry still pending falls into a later reading.
int Canvas::take_batch_count() {
  const int n = batches_;
  batches_ = 0;
  return n;
}

// Pushes build on the current top. No flush is needed, because submit() has already converted
// earlier vertices to target pixels.
void Canvas::push_transform(const Transform2D& t) { transforms_.push_back(transforms_.back() * t); }

void Canvas::pop_transform() {
  if (transforms_.size() > 1) transforms_.pop_back();
}

void Canvas::push_clip(Rect2 rect) {
  const Transform2D& t = transforms_.back();
  const Vec2 corners[4] = {t.apply(rect.position), t.apply({rect.end().x, rect.position.y}), t.apply(rect.end()),
                           t.apply({rect.position.x, rect.end().y})};
  // Clips are held in target pixels as upright rectangles, so a transformed rectangle is replaced
  // by its bounding box: a 10 by 10 square turned by 45 degrees clips to a box about 14.1 wide.
  float x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
  for (const Vec2& c : corners) {
    x0 = std::min(x0, c.x);
    y0 = std::min(y0, c.y);
    x1 = std::max(x1, c.x);
    y1 = std::max(y1, c.y);
  }
  // The outer clip is already in target pixels, so the two intersect directly and a nested clip
  // can only shrink the visible area.
  if (const auto& outer = clips_.back()) {
    x0 = std::max(x0, outer->position.x);
    y0 = std::max(y0, outer->position.y);
    x1 = std::min(x1, outer->end().x);
    y1 = std::min(y1, outer->end().y);
  }
  flush();
  // Clips that do not overlap would give a negative size: an outer one ending at 50 and an inner
  // one starting at 80 yield -30, stored as 0. submit() discards drawing under such an empty clip.
  clips_.push_back(Rect2{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)});
  apply_clip();
}

void Canvas::pop_clip() {
  if (clips_.size() <= 1) return;
  flush();
  clips_.pop_back();
  apply_clip();
}

// Replaces the whole clip stack. The rectangle is taken as target pixels, without the current
// transform, and sits above the base entry, so one pop_clip() returns to no clip at all.
void Canvas::set_clip(std::optional<Rect2> rect) {
  flush();
  clips_.assign(1, std::nullopt);
  if (rect) clips_.push_back(Rect2{rect->position, {std::max(0.0f, rect->size.x), std::max(0.0f, rect->size.y)}});
  apply_clip();
}

void Canvas::apply_clip() {
  const auto& c = clips_.back();
  if (!c) {
    mix_value(-1);
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  // Rounds outwards so partly covered pixels stay visible: a clip from 2.3 to 7.1 becomes pixels 2
  // to 8, a width of 6. visible_bounds() rounds the same way and has to stay in step with this.
  const int x0 = static_cast<int>(std::floor(c->position.x)), y0 = static_cast<int>(std::floor(c->position.y));
  const int x1 = static_cast<int>(std::ceil(c->end().x)), y1 = static_cast<int>(std::ceil(c->end().y));
  const SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
  mix_value(r);
  SDL_RenderSetClipRect(renderer_, &r);
}

std::uint64_t Canvas::take_frame_hash() {
  // Includes the geometry still pending, which is also drawn by this call. The digest then
  // restarts, so the next one covers only what follows.
  flush();
  const std::uint64_t h = frame_hash_;
  frame_hash_ = kHashStart;
  return h;
}

void Canvas::mix_hash(const void* data, std::size_t bytes) {
  // Eight bytes at a time, multiply and rotate: quick, and any changed byte
  // changes the digest in practice (it only sets the frame pace).
  const auto* p = static_cast<const unsigned char*>(data);
  // Mixing in the length separates inputs that differ only by zero bytes at the end, since the
  // tail below is padded with zeros.
  std::uint64_t h = frame_hash_ ^ (bytes * 0xff51afd7ed558ccdull);
  std::size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    std::uint64_t w;
    // Copying through memcpy avoids reading a 64-bit value from an address that may not be aligned
    // for it.
    std::memcpy(&w, p + i, 8);
    h = ((h ^ w) * 0x100000001b3ull);
    h ^= h >> 29;
  }
  // Takes the 0 to 7 bytes left over: 20 bytes are two full words and a tail of 4. The step runs
  // with a zero tail even when nothing is left.
  std::uint64_t tail = 0;
  if (i < bytes) std::memcpy(&tail, p + i, bytes - i);
  h = ((h ^ tail) * 0x100000001b3ull);
  frame_hash_ = h ^ (h >> 31);
}

// Nested colours multiply, so alpha 0.5 inside alpha 0.5 draws at 0.25. Vertices already queued
// keep the colour they were given.
void Canvas::push_modulate(Color c) { modulates_.push_back(mul(modulates_.back(), c)); }

void Canvas::pop_modulate() {
  if (modulates_.size() > 1) modulates_.pop_back();
}

// Every drawing method ends here. The mesh is copied into the batch, so the caller may reuse its
// builder straight away. tw and th are the texture's size, by which the mesh's texel coordinates
// are divided.
void Canvas::submit(const ShapeBuilder& mesh, SDL_Texture* texture, float tw, float th, BlendMode blend) {
  if (mesh.indices.empty()) return;
  if (const auto& c = clips_.back(); c && (c->size.x <= 0 || c->size.y <= 0)) return;
  if (!texture && blend == BlendMode::Additive) {
    // Some renderers (the software one) ignore additive blending on untextured
    // triangles; a white texel gives the same picture everywhere.
    if (!white_) {
      // Created on first need and then reused: 4 by 4 pixels of 4 bytes, all 255. If creation
      // fails, the mesh goes out untextured.
      std::vector<uint8_t> px(4 * 4 * 4, 255);
      white_ = Texture::from_rgba(renderer_, 4, 4, px.data(), TextureFilter::Nearest);
    }
    if (white_) {
      texture = white_->sdl_texture();
      tw = th = 1.0f;
    }
  }
  // One batch holds one texture and one blend mode. The flush must come before the two fields
  // change, because it draws the old batch with them.
  if (texture != batch_texture_ || blend != batch_blend_) {
    flush();
    batch_texture_ = texture;
    batch_blend_ = blend;
  }
  const Transform2D& t = transforms_.back();
  const Color mod = modulates_.back();
  // Mesh indices count from the mesh's own first vertex and must be shifted: with 8 vertices
  // already queued, index 2 becomes 10.
  const int base = static_cast<int>(vertices_.size());
  const bool white = white_ && texture == white_->sdl_texture();
  // The white texel is mapped over the mesh's bounds: the software renderer
  // mishandles quads whose texture coordinates are all the same point.
  Vec2 lo{0, 0}, span{1, 1};
  if (white) {
    Vec2 hi = mesh.vertices.front().position;
    lo = hi;
    for (const MeshVertex& v : mesh.vertices) {
      lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y)};
      hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y)};
    }
    // The lower limit keeps the division below defined for a mesh with no width or height.
    span = {std::max(hi.x - lo.x, 1e-6f), std::max(hi.y - lo.y, 1e-6f)};
  }
  // Scales texel coordinates to SDL's 0 to 1 range: texel 32 of a 128-wide texture becomes 0.25. A
  // size of 0, as passed for untextured meshes, gives 0.
  const float iu = tw > 0 ? 1.0f / tw : 0.0f, iv = th > 0 ? 1.0f / th : 0.0f;
  for (const MeshVertex& v : mesh.vertices) {
    const Vec2 p = t.apply(v.position);
    const Color c = mul(v.color, mod);
    SDL_Vertex out;
    out.position = SDL_FPoint{p.x, p.y};
    out.color = SDL_Color{to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
    out.tex_coord = white ? SDL_FPoint{(v.position.x - lo.x) / span.x, (v.position.y - lo.y) / span.y}
                          : SDL_FPoint{v.uv.x * iu, v.uv.y * iv};
    vertices_.push_back(out);
  }
  for (int i : mesh.indices) indices_.push_back(base + i);
  if (count_fill_) {
    const Vec2 size = target_size();
    float x0 = 0, y0 = 0, x1 = size.x, y1 = size.y;
    if (const auto& c = clips_.back()) {
      x0 = std::max(x0, c->position.x);
      y0 = std::max(y0, c->position.y);
      x1 = std::min(x1, c->end().x);
      y1 = std::min(y1, c->end().y);
    }
    // Only the triangles just appended are measured, after their vertices are in target pixels.
    // Overlapping triangles each count in full, so the total reflects overdraw.
    const std::size_t first = indices_.size() - mesh.indices.size();
    for (std::size_t k = first; k + 2 < indices_.size(); k += 3) {
      fill_pixels_ += clipped_triangle_area(vertices_[static_cast<std::size_t>(indices_[k])].position,
                                            vertices_[static_cast<std::size_t>(indices_[k + 1])].position,
                                            vertices_[static_cast<std::size_t>(indices_[k + 2])].position, x0, y0, x1, y1);
    }
  }
  // Keep batches to a size every backend takes in one call.
  if (vertices_.size() > 60000) flush();
}

// A missing or invalid texture still draws the mesh, in its vertex colours alone; the draw_texture
// methods draw nothing in that case.
void Canvas::draw_mesh(const ShapeBuilder& mesh, const Texture* texture, BlendMode blend) {
  if (texture && texture->valid()) submit(mesh, texture->sdl_texture(), static_cast<float>(texture->width()), static_cast<float>(texture->height()), blend);
  else submit(mesh, nullptr, 0, 0, blend);
}

namespace {
// Discs, rings, arcs and lines get a one-pixel alpha ramp along their edges for as
// long as this lives; rectangles, boxes and polygons keep hard, pixel-aligned edges.
struct Feathered {
  // The scratch builder is shared by all shapes, so the width must return to 0 when the scope
  // ends, or the next rectangle or polygon would inherit it.
  Feathered(ShapeBuilder& b, float width) : builder(b) { builder.feather = width; }
  ~Feathered() { builder.feather = 0.0f; }
  ShapeBuilder& builder;
};
}  // namespace

float Canvas::pixel_feather() const {
  // One target pixel in the current units: the transform's mean scale, inverted.
  const float det = std::fabs(transform().determinant());
  // At a uniform scale of 2 the determinant is 4 and the feather 0.5 units, which is one pixel. A
  // collapsed or non-finite transform has no usable inverse and gets no feather.
  return det > 1e-12f && std::isfinite(det) ? 1.0f / std::sqrt(det) : 0.0f;
}

void Canvas::fill_rect(Rect2 rect, Color color) {
  scratch_.clear();
  scratch_.add_rect(rect, color);
  submit(scratch_, nullptr, 0, 0, blend_);
}

void Canvas::stroke_rect(Rect2 rect, Color color, float width) {
  scratch_.clear();
  scratch_.add_rect_outline(rect, color, width);
  submit(scratch_, nullptr, 0, 0, blend_);
}

void Canvas::draw_box(Rect2 rect, const BoxStyle& style) {
  scratch_.clear();
  scratch_.add_box(rect, style);
  submit(scratch_, nullptr, 0, 0, blend_);
}

void Canvas::fill_circle(Vec2 center, float radius, Color color, int segments) {
  scratch_.clear();
  const Feathered feathered(scratch_, pixel_feather());
  scratch_.add_circle(center, radius, color, segments);
  submit(scratch_, nullptr, 0, 0, blend_);
}

void Canvas::stroke_circle(Vec2 center, float radius, Color color, float width, int segments) {
  // The radius runs along the middle of the stroke: radius 10 with width 4 becomes a ring from 8
  // to 12.
  ring(center, radius - width * 0.5f, radius + width * 0.5f, color, segments);
}

void Canvas::ring(Vec2 center, float inner_radius, float outer_radius, Color color, int segments) {
  scratch_.clear();
  const Feathered feathered(scratch_, pixel_feather());
  scratch_.add_ring(center, inner_radius, outer_radius, color, segments);
  submit(scratch_, nullptr, 0, 0, blend_);
}

void Canvas::arc(Vec2 center, float radius, float start, float end, float width, Color color, int segments) {
  scratch_.clear();
  const Feathered feathered(scratch_, pixel_feather());
  scratch_.add_arc(center, radius, start, end, width, color, segments);
  submit(scratch_, nullptr, 0, 0, blend_);
}

void Canvas::fill_polygon(std::span<const Vec2> points, Color color) {
  scratch_.clear();
  scratch_.add_polygon(points, color);
  submit(scratch_, nullptr, 0, 0, blend_);
}

void Canvas::polyline(std::span<const Vec2> points, Color color, float width, bool closed) {
  scratch_.clear();
  const Feathered feathered(scratch_, pixel_feather());
  scratch_.add_polyline(points, color, width, closed);
  submit(scratch_, nullptr, 0, 0, blend_);
}

void Canvas::line(Vec2 a, Vec2 b, Color color, float width) {
  const Vec2 pts[2] = {a, b};
  polyline(pts, color, width, false);
}

// Draws the texel rectangle src into dest, which is in current units. Mirroring, cutting and
// rotation are settled here on the corners and texture coordinates; submit() then applies the
// transform.
void Canvas::quad(SDL_Texture* texture, float tw, float th, Rect2 src, Rect2 dest, const SpriteStyle& style) {
  Color c = style.tint;
  c.a *= style.opacity;
  // Only normal blending may skip a fully transparent quad, since an opaque one overwrites the
  // pixels whatever its alpha.
  if (!(c.a > 0) && style.blend == BlendMode::Normal) return;
  float u0 = src.position.x, v0 = src.position.y, u1 = src.end().x, v1 = src.end().y;
  if (style.flip_h) std::swap(u0, u1);
  if (style.flip_v) std::swap(v0, v1);
  const Transform2D& t = transforms_.back();
  // Cutting works along the axes, so it needs a picture without rotation or skew, and a scale
  // other than zero so that the transform can be inverted.
  if (clip_quads_ && style.rotation == 0 && t.x.y == 0 && t.y.x == 0 && t.x.x != 0 && t.y.y != 0) {
    // An upright picture reaching past the target (a ground picture far
    // larger than the view) is cut to what can show: some renderers scale
    // the whole picture before clipping it.
    const Rect2 shown = visible_bounds();
    const Transform2D inv = t.inverse();
    const Rect2 local = inv.apply(shown);
    float x0 = dest.position.x, x1 = dest.end().x, y0 = dest.position.y, y1 = dest.end().y;
    // clip_span() needs its ends in rising order. A dest starting at 100 with width -40 becomes 60
    // to 100, and swapping the source ends as well keeps the picture mirrored.
    if (x1 < x0) {
      std::swap(x0, x1);
      std::swap(u0, u1);
    }
    if (y1 < y0) {
      std::swap(y0, y1);
      std::swap(v0, v1);
    }
    if (!clip_span(x0, x1, u0, u1, local.left(), local.right()) || !clip_span(y0, y1, v0, v1, local.top(), local.bottom()))
      return;
    dest = Rect2{x0, y0, x1 - x0, y1 - y0};
  }
  std::array<Vec2, 4> corners{dest.position, Vec2{dest.end().x, dest.position.y}, dest.end(), Vec2{dest.position.x, dest.end().y}};
  // Rotated quads never enter the cut above, so dest still has its full size here and the default
  // pivot is the true centre. A given pivot is measured from dest's top left corner; the angle is
  // in radians.
  if (style.rotation != 0) {
    const Vec2 pivot = dest.position + (style.pivot ? *style.pivot : dest.size * 0.5f);
    const float cs = std::cos(style.rotation), sn = std::sin(style.rotation);
    for (Vec2& p : corners) {
      const Vec2 d = p - pivot;
      p = pivot + Vec2{d.x * cs - d.y * sn, d.x * sn + d.y * cs};
    }
  }
  scratch_.clear();
  // The texture coordinates follow the order of the corners: top left, top right, bottom right,
  // bottom left.
  scratch_.add_textured_quad(corners, {Vec2{u0, v0}, Vec2{u1, v0}, Vec2{u1, v1}, Vec2{u0, v1}}, c);
  submit(scratch_, texture, tw, th, style.blend);
}

void Canvas::draw_texture(const Texture& texture, Vec2 position, const SpriteStyle& style) {
  draw_texture_rect(texture, Rect2{position, texture.size()}, style);
}

void Canvas::draw_texture_rect(const Texture& texture, Rect2 dest, const SpriteStyle& style) {
  if (!texture.valid()) return;
  quad(texture.sdl_texture(), static_cast<float>(texture.width()), static_cast<float>(texture.height()), Rect2{{0, 0}, texture.size()},
       dest, style);
}

void Canvas::draw_texture_region(const Texture& texture, Rect2 source, Rect2 dest, const SpriteStyle& style) {
  if (!texture.valid()) return;
  quad(texture.sdl_texture(), static_cast<float>(texture.width()), static_cast<float>(texture.height()), source, dest, style);
}

void Canvas::draw_region(const AtlasRegion& region, Rect2 dest, const SpriteStyle& style) {
  if (!region.valid()) return;
  draw_texture_region(*region.texture, region.source, dest, style);
}

void Canvas::draw_text_lines(const std::vector<std::string_view>& lines, Rect2 box, const TextStyle& style, HAlign h) {
  if (!fonts_ || lines.empty()) return;
  const float lh = fonts_->line_height(style.size) + style.line_spacing;
  // A copy is needed, because transforms_ gets another entry below and a reference to its last one
  // could dangle.
  const Transform2D t = transforms_.back();
  // Under a uniform scale without rotation the glyphs are rasterised at the
  // scaled pixel size and placed in target pixels, so scaled text stays sharp.
  const bool upright = t.x.y == 0 && t.y.x == 0 && t.x.x > 0 && std::fabs(t.x.x - t.y.y) < 1e-3f;
  const float scale = upright ? t.x.x : 1.0f;
  const bool pixel_text = upright;
  // Size 16 at scale 1.5 is rasterised at 24 pixels. A requested outline keeps at least one pixel,
  // so it does not vanish when text is scaled down.
  const int px_size = pixel_text ? FontCache::clamp_size(static_cast<int>(std::lround(static_cast<float>(style.size) * scale))) : style.size;
  const int px_outline =
      style.outline > 0 ? (pixel_text ? std::max(1, static_cast<int>(std::lround(static_cast<float>(style.outline) * scale))) : style.outline) : 0;
  const auto line_origin = [&](size_t k, std::string_view line) {
    float x = box.position.x;
    if (h != HAlign::Left) {
      // Measures at the size actually drawn and converts back to canvas units, so that centred and
      // right-aligned lines fit their real glyphs.
      const float w = pixel_text ? fonts_->measure_width(line, px_size) / scale : fonts_->measure_width(line, style.size);
      x += h == HAlign::Center ? (box.size.x - w) * 0.5f : box.size.x - w;
    }
    const Vec2 o{x, box.position.y + lh * static_cast<float>(k)};
    return pixel_text ? t.apply(o).round() : o;
  };
  std::vector<GlyphQuad> glyphs;
  // The glyph positions are already target pixels here, so submit() must not transform them a
  // second time.
  if (pixel_text) transforms_.push_back(Transform2D{});
  const int passes = px_outline > 0 && style.outline_color.a > 0 ? 2 : 1;
  const float page = static_cast<float>(FontCache::kAtlasPageSize);
  // All outlines are drawn before any fill, so the outline of one glyph or line never covers the
  // fill of its neighbour.
  for (int pass = 0; pass < passes; ++pass) {
    const bool outline = passes == 2 && pass == 0;
    glyphs.clear();
    for (size_t k = 0; k < lines.size(); ++k)
      fonts_->layout_line(lines[k], px_size, outline ? px_outline : 0, line_origin(k, lines[k]), glyphs);
    SpriteStyle sprite;
    sprite.tint = outline ? style.outline_color : style.color;
    for (const GlyphQuad& g : glyphs) quad(g.texture, page, page, g.source, g.dest, sprite);
  }
  if (pixel_text) transforms_.pop_back();
}

void Canvas::draw_text(std::string_view text, Vec2 position, const TextStyle& style, HAlign align) {
  // The views point into the caller's text. Empty text still gives one empty line, and a trailing
  // newline adds an empty line at the end.
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  float width = 0;
  if (align != HAlign::Left && fonts_)
    for (auto l : lines) width = std::max(width, fonts_->measure_width(l, style.size));
  // Alignment is relative to the anchor: centre/right put the anchor at the middle/end.
  const float x = align == HAlign::Left ? position.x : align == HAlign::Center ? position.x - width * 0.5f : position.x - width;
  draw_text_lines(lines, Rect2{x, position.y, width, 0}, style, align);
}

void Canvas::draw_text_box(std::string_view text, Rect2 box, const TextStyle& style, HAlign h, VAlign v, bool wrap) {
  if (!fonts_) return;
  std::vector<std::string> wrapped;
  std::vector<std::string_view> lines;
  if (wrap) {
    wrapped = fonts_->wrap(text, style.size, box.size.x);
    // The views refer to the strings in wrapped, which therefore must stay unchanged until the
    // lines are drawn.
    for (const auto& l : wrapped) lines.push_back(l);
  } else {
    size_t start = 0;
    while (true) {
      const size_t nl = text.find('\n', start);
      lines.push_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
  }
  const float lh = fonts_->line_height(style.size) + style.line_spacing;
  // No spacing follows the last line: three lines of height 16 with spacing 4 make 3 * 20 - 4 =
  // 56. Text taller than the box is not cut; centred it sticks out equally above and below,
  // bottom-aligned only above.
  const float block = lh * static_cast<float>(lines.size()) - style.line_spacing;
  float y = box.position.y;
  if (v == VAlign::Center) y += (box.size.y - block) * 0.5f;
  else if (v == VAlign::Bottom) y += box.size.y - block;
  draw_text_lines(lines, Rect2{box.position.x, y, box.size.x, block}, style, h);
}

}  // namespace vg
