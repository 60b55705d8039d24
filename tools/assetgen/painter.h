#pragma once
// The house style on top of the rasteriser: outlined shapes with two-tone shading,
// strokes, gradients and a baked drop shadow.
#include <vector>

#include "raster.h"

namespace vg::art {

// The outline ink used everywhere: a deep blue-green, never pure black.
inline Rgba ink() { return hex(0x17252b); }

struct Style {
  Rgba fill;
  Rgba line = ink();
  float line_width = 3.0f;
  float shade = 0.32f;      // strength of the shadow tone
  float shade_offset = 0;   // 0: chosen from the shape size
  float highlight = 0.22f;  // strength of the light rim, 0 for none
};

class Painter {
 public:
  explicit Painter(Image& target) : img_(target) { stack_.push_back(Affine{}); }
  Image& image() { return img_; }

  void push(const Affine& t);
  void pop();
  void translate(float x, float y) { push(Affine::translate(x, y)); }
  const Affine& transform() const { return stack_.back(); }
  V2 map(V2 p) const { return stack_.back().apply(p); }

  // A shape in the house style: fill, shadow crescent away from the light (upper left),
  // a soft highlight crescent toward it, then the outline.
  void shape(const Path& p, const Style& s);
  // A flat fill, no outline.
  void flat(const Path& p, Rgba c);
  void flat_paint(const Path& p, const std::function<Rgba(float, float)>& paint);
  // Linear gradient between two points (in local coordinates).
  void gradient(const Path& p, V2 a, Rgba ca, V2 b, Rgba cb);
  void radial(const Path& p, V2 c, float r, Rgba inner, Rgba outer);
  // A stroke along points, tapering from w0 to w1 (local units).
  void stroke(const Polygon& pts, float w0, float w1, Rgba c, bool closed = false);
  // An outlined stroke: ink underneath, colour on top (a limb, a bow, a stem).
  void limb(const Polygon& pts, float w0, float w1, Rgba c, float line = 3.0f, bool shaded = true);
  void line(V2 a, V2 b, float w, Rgba c) { stroke({a, b}, w, w, c); }
  void dot(V2 c, float r, Rgba col);
  void ring(V2 c, float r, float w, Rgba col);

 private:
  Image& img_;
  std::vector<Affine> stack_;
};

// A soft drop shadow and a silhouette outline laid under a finished sprite layer.
void finish_sprite(Image& layer, float outline_px, float shadow_alpha, int shadow_dx, int shadow_dy, int blur);
// A soft oval contact shadow on the ground.
void ground_shadow(Image& img, V2 c, float rx, float ry, float alpha);

}  // namespace vg::art
