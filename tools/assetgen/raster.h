#pragma once
// A small anti-aliased vector rasteriser: paths are flattened to polygons and filled by
// signed-area accumulation; strokes are unions of capsules measured by distance. Images
// hold premultiplied RGBA floats and are composited source-over.
#include <cstdint>
#include <functional>
#include <vector>

namespace vg::art {

struct V2 {
  float x = 0;
  float y = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
V2 lerp(V2 a, V2 b, float t);
V2 rot(V2 v, float angle);
V2 polar(float angle, float length);
float len(V2 v);

// Straight (not premultiplied) colour, components 0..1.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};
Rgba hex(std::uint32_t rgb, float alpha = 1.0f);
Rgba mix(Rgba a, Rgba b, float t);
Rgba shade(Rgba c, float amount);  // amount < 0 darkens toward a cool shadow, > 0 lightens
Rgba with_alpha(Rgba c, float a);

struct Affine {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;  // x' = a x + c y + e ; y' = b x + d y + f
  V2 apply(V2 p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  Affine then(const Affine& o) const;  // this first, then o
  float scale() const;
  static Affine translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static Affine scaling(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine rotation(float angle);
};

// Coverage over a sub-rectangle of an image.
class Mask {
 public:
  int x0 = 0, y0 = 0, w = 0, h = 0;
  std::vector<float> a;
  float at(int x, int y) const {
    x -= x0;
    y -= y0;
    if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
    return a[static_cast<std::size_t>(y * w + x)];
  }
  bool empty() const { return w <= 0 || h <= 0; }
};

using Polygon = std::vector<V2>;

class Path {
 public:
  std::vector<Polygon> contours;
  Path& move(V2 p);
  Path& line(V2 p);
  Path& quad(V2 c, V2 p);
  Path& cubic(V2 c1, V2 c2, V2 p);
  Path& close();
  Path& add(const Polygon& poly);
  Path& ellipse(V2 c, float rx, float ry, float rotation = 0);
  Path& circle(V2 c, float r) { return ellipse(c, r, r); }
  Path& rect(float x, float y, float w, float h);
  Path& round_rect(float x, float y, float w, float h, float r);
  Path transformed(const Affine& t) const;
  V2 last() const;

 private:
  bool open_ = false;
};

// Points along curves.
Polygon quad_points(V2 a, V2 c, V2 b, int steps = 16);
Polygon cubic_points(V2 a, V2 c1, V2 c2, V2 b, int steps = 24);
Polygon arc_points(V2 c, float r, float a0, float a1, int steps = 24);

Mask fill_mask(const Path& path, int width, int height);
// A stroke along a polyline; width may taper from w0 to w1.
Mask stroke_mask(const Polygon& pts, float w0, float w1, bool closed, int width, int height);
Mask mask_multiply(const Mask& m, const Mask& n);
// Coverage of m where its copy moved by (dx, dy) does not reach: a crescent on the far side.
Mask mask_crescent(const Mask& m, float dx, float dy);

class Image {
 public:
  int w = 0, h = 0;
  std::vector<float> px;  // premultiplied RGBA
  Image() = default;
  Image(int width, int height);
  void clear();
  float alpha(int x, int y) const;
  void blend(int x, int y, Rgba c, float coverage);
  void fill(const Mask& m, Rgba c);
  void fill(const Mask& m, const std::function<Rgba(float, float)>& paint);
  void fill_all(const std::function<Rgba(float, float)>& paint);
  // Composite `src` at (dx, dy), with an opacity; `src` may be any size.
  void draw(const Image& src, int dx, int dy, float opacity = 1.0f);
  // Composite `src` under this picture (destination-over).
  void draw_under(const Image& src, int dx, int dy, float opacity = 1.0f);
  // Scaled copy by area averaging (downscale) or bilinear sampling (upscale).
  Image scaled(int nw, int nh) const;
  Image crop(int x, int y, int cw, int ch) const;
  // Multiply the alpha of every pixel outside the rectangle by 0.
  void clip_to(int x, int y, int cw, int ch);
  std::vector<std::uint8_t> rgba8() const;  // straight alpha
};

// Alpha of `src` spread by `radius` (disc), as a solid-colour image: an outline to lay under.
Image silhouette_outline(const Image& src, float radius, Rgba colour);
// Box-blurred copy of the alpha of `src`, filled with `colour` (three passes approximate a gaussian).
Image blurred_shadow(const Image& src, int radius, Rgba colour);
void blur_image(Image& img, int radius);

}  // namespace vg::art
