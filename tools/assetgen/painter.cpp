/*
 * Draws styled shapes, gradients and strokes into a borrowed image by mapping local geometry
 * through the top of a transform stack, rasterising it to a coverage mask and blending colour
 * through that mask. Later calls paint over earlier ones, so the order of calls is the layer
 * order. Two free functions work on whole images instead, laying outlines and shadows beneath
 * pixels that are already there.
 */
#include "painter.h"

#include <algorithm>
#include <cmath>

namespace vg::art {

// The new transform runs first and the current one after it, so nested pushes work in the parent's
// coordinates.
void Painter::push(const Affine& t) { stack_.push_back(t.then(stack_.back())); }
void Painter::pop() {
  // The bottom entry stays, since transform() and map() read the back of the stack.
  if (stack_.size() > 1) stack_.pop_back();
}

void Painter::shape(const Path& p, const Style& s) {
  const Path tp = p.transformed(transform());
  Mask m = fill_mask(tp, img_.w, img_.h);
  if (m.empty()) return;
  img_.fill(m, s.fill);
  const float size = static_cast<float>(std::min(m.w, m.h));
  // Without an explicit offset it is 16% of the shorter mask side in pixels: a 100-pixel shape
  // gets 16, a 5-pixel one is raised to 1.5.
  const float off = s.shade_offset > 0 ? s.shade_offset * transform().scale() : std::clamp(size * 0.16f, 1.5f, 28.0f);
  if (s.shade > 0) {
    // The light comes from the upper left: shadow where the shape moved up-left no longer covers.
    Mask sh = mask_crescent(m, -off, -off * 1.1f);
    img_.fill(sh, shade(s.fill, -s.shade));
  }
  if (s.highlight > 0) {
    Mask hl = mask_crescent(m, off * 0.55f, off * 0.6f);
    img_.fill(hl, with_alpha(shade(s.fill, 0.55f), s.highlight * 2.2f));
  }
  if (s.line_width > 0) {
    const float lw = s.line_width * transform().scale();
    for (const auto& c : tp.contours) {
      Mask o = stroke_mask(c, lw, lw, true, img_.w, img_.h);
      img_.fill(o, s.line);
    }
  }
}

void Painter::flat(const Path& p, Rgba c) { img_.fill(fill_mask(p.transformed(transform()), img_.w, img_.h), c); }

void Painter::flat_paint(const Path& p, const std::function<Rgba(float, float)>& paint) {
  img_.fill(fill_mask(p.transformed(transform()), img_.w, img_.h), paint);
}

void Painter::gradient(const Path& p, V2 a, Rgba ca, V2 b, Rgba cb) {
  // The paint callback receives image coordinates, so the end points are mapped once here.
  const V2 ta = map(a), tb = map(b);
  const V2 d = tb - ta;
  const float l2 = std::max(d.x * d.x + d.y * d.y, 1e-6f);
  flat_paint(p, [=](float x, float y) {
    const float t = std::clamp(((x - ta.x) * d.x + (y - ta.y) * d.y) / l2, 0.0f, 1.0f);
    return mix(ca, cb, t);
  });
}

void Painter::radial(const Path& p, V2 c, float r, Rgba inner, Rgba outer) {
  const V2 tc = map(c);
  const float tr = std::max(r * transform().scale(), 1e-3f);
  flat_paint(p, [=](float x, float y) {
    const float t = std::clamp(len(V2{x, y} - tc) / tr, 0.0f, 1.0f);
    return mix(inner, outer, t);
  });
}

void Painter::stroke(const Polygon& pts, float w0, float w1, Rgba c, bool closed) {
  Polygon tp;
  tp.reserve(pts.size());
  for (auto v : pts) tp.push_back(map(v));
  const float s = transform().scale();
  img_.fill(stroke_mask(tp, w0 * s, w1 * s, closed, img_.w, img_.h), c);
}

void Painter::limb(const Polygon& pts, float w0, float w1, Rgba c, float line, bool shaded) {
  // Twice the line width is added because a width spans both sides, which leaves one line width of
  // ink showing along each edge.
  stroke(pts, w0 + 2 * line, w1 + 2 * line, ink());
  stroke(pts, w0, w1, c);
  if (shaded && pts.size() >= 2) {
    // A darker band along the lower-right edge of the limb gives it volume.
    Polygon off;
    for (auto v : pts) off.push_back(v + V2{w0 * 0.18f, w0 * 0.2f});
    stroke(off, w0 * 0.5f, w1 * 0.5f, with_alpha(shade(c, -0.3f), 0.8f));
    stroke(pts, w0 * 0.22f, w1 * 0.22f, with_alpha(shade(c, 0.4f), 0.0f));
  }
}

void Painter::dot(V2 c, float r, Rgba col) {
  Path p;
  p.circle(c, r);
  flat(p, col);
}

void Painter::ring(V2 c, float r, float w, Rgba col) {
  stroke(arc_points(c, r, 0, 6.2831853f, std::clamp(static_cast<int>(r), 24, 96)), w, w, col, true);
}

void finish_sprite(Image& layer, float outline_px, float shadow_alpha, int shadow_dx, int shadow_dy, int blur) {
  if (outline_px > 0) {
    // The outline goes in first so that the shadow is cast by sprite and outline together.
    Image outline = silhouette_outline(layer, outline_px, ink());
    layer.draw_under(outline, 0, 0);
  }
  if (shadow_alpha > 0) {
    Image sh = blurred_shadow(layer, blur, hex(0x0a1418, shadow_alpha));
    layer.draw_under(sh, shadow_dx, shadow_dy);
  }
}

void ground_shadow(Image& img, V2 c, float rx, float ry, float alpha) {
  Image sh(img.w, img.h);
  Path p;
  p.ellipse(c, rx, ry);
  sh.fill(fill_mask(p, sh.w, sh.h), hex(0x0a1418, alpha));
  blur_image(sh, std::max(2, static_cast<int>(ry * 0.35f)));
  img.draw_under(sh, 0, 0);
}

}  // namespace vg::art
