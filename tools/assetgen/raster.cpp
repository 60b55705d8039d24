/*
 * Turns vector paths into anti-aliased coverage masks and composites colour through them onto
 * float images. Path builders flatten curves into polygons, fill_mask and stroke_mask convert
 * polygons to coverage, and Image::fill sends that coverage through blend. A mask holds a
 * rectangle clipped to the image, with its origin in image coordinates, so masks of different
 * sizes can be combined. Rgba colours carry straight alpha while Image pixels are premultiplied;
 * blend multiplies on the way in and rgba8 divides on the way out. Outlines, blurs and shadows
 * then work on finished images.
 */
#include "raster.h"

#include <algorithm>
#include <cmath>

namespace vg::art {

namespace {
constexpr float PI = 3.14159265358979f;

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
}  // namespace

V2 lerp(V2 a, V2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
V2 rot(V2 v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}
V2 polar(float angle, float length) { return {std::cos(angle) * length, std::sin(angle) * length}; }
float len(V2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Rgba hex(std::uint32_t rgb, float alpha) {
  return {static_cast<float>((rgb >> 16) & 255) / 255.0f, static_cast<float>((rgb >> 8) & 255) / 255.0f,
          static_cast<float>(rgb & 255) / 255.0f, alpha};
}
Rgba mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// The sign of amount picks the target and its size is the mix weight, so -0.32 moves 32% toward
// the dark tone. Both targets copy c.a, which keeps the alpha unchanged.
Rgba shade(Rgba c, float amount) {
  if (amount < 0) {
    // Shadows lean toward a deep blue-violet rather than grey: a painted look.
    const Rgba deep{0.10f, 0.08f, 0.22f, c.a};
    return mix(c, deep, -amount);
  }
  const Rgba light{1.0f, 0.98f, 0.86f, c.a};
  return mix(c, light, amount);
}
Rgba with_alpha(Rgba c, float a) { return {c.r, c.g, c.b, a}; }

// Composes so that this transform acts first and o second. A shift by 5 followed by a scale of 2
// gives an offset of 10, whereas the reverse order would give 5.
Affine Affine::then(const Affine& o) const {
  return {o.a * a + o.c * b, o.b * a + o.d * b, o.a * c + o.c * d, o.b * c + o.d * d,
          o.a * e + o.c * f + o.e, o.b * e + o.d * f + o.f};
}
// The square root of the absolute determinant is the geometric mean of the stretch, so 2 by 8
// yields 4 and a mirror still yields a positive size. Painter uses it to turn local widths into
// pixels.
float Affine::scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
Affine Affine::rotation(float angle) {
  const float cs = std::cos(angle), sn = std::sin(angle);
  return {cs, sn, -sn, cs, 0, 0};
}

// ---------------------------------------------------------------- paths

Path& Path::move(V2 p) {
  contours.push_back({p});
  open_ = true;
  return *this;
}
Path& Path::line(V2 p) {
  if (!open_) return move(p);
  contours.back().push_back(p);
  return *this;
}
Path& Path::quad(V2 c, V2 p) {
  if (!open_) return move(p);
  auto pts = quad_points(contours.back().back(), c, p);
  contours.back().insert(contours.back().end(), pts.begin() + 1, pts.end());
  return *this;
}
Path& Path::cubic(V2 c1, V2 c2, V2 p) {
  if (!open_) return move(p);
  auto pts = cubic_points(contours.back().back(), c1, c2, p);
  contours.back().insert(contours.back().end(), pts.begin() + 1, pts.end());
  return *this;
}
// Adds no closing point: fill_mask joins the last point to the first itself. Clearing the flag
// makes the next line, quad or cubic start a fresh contour.
Path& Path::close() {
  open_ = false;
  return *this;
}
Path& Path::add(const Polygon& poly) {
  contours.push_back(poly);
  open_ = false;
  return *this;
}
Path& Path::ellipse(V2 c, float rx, float ry, float rotation) {
  // The point count follows the local size, within 24 to 160; radii of 50 and 50 give 120. It is
  // fixed before any transform, so enlarging the path later does not add points.
  const int n = std::clamp(static_cast<int>((rx + ry) * 1.2f), 24, 160);
  Polygon poly;
  poly.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float t = 2 * PI * static_cast<float>(i) / static_cast<float>(n);
    poly.push_back(c + rot({std::cos(t) * rx, std::sin(t) * ry}, rotation));
  }
  return add(poly);
}
Path& Path::rect(float x, float y, float w, float h) { return add({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}); }
Path& Path::round_rect(float x, float y, float w, float h, float r) {
  r = std::min({r, w / 2, h / 2});
  Polygon poly;
  auto corner = [&](V2 c, float a0) {
    auto pts = arc_points(c, r, a0, a0 + PI / 2, 10);
    poly.insert(poly.end(), pts.begin(), pts.end());
  };
  corner({x + w - r, y + r}, -PI / 2);
  corner({x + w - r, y + h - r}, 0);
  corner({x + r, y + h - r}, PI / 2);
  corner({x + r, y + r}, PI);
  return add(poly);
}
Path Path::transformed(const Affine& t) const {
  Path out;
  for (const auto& c : contours) {
    Polygon p;
    p.reserve(c.size());
    for (auto v : c) p.push_back(t.apply(v));
    out.contours.push_back(std::move(p));
  }
  return out;
}
V2 Path::last() const { return contours.empty() || contours.back().empty() ? V2{} : contours.back().back(); }

Polygon quad_points(V2 a, V2 c, V2 b, int steps) {
  Polygon out;
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    out.push_back(lerp(lerp(a, c, t), lerp(c, b, t), t));
  }
  return out;
}
Polygon cubic_points(V2 a, V2 c1, V2 c2, V2 b, int steps) {
  Polygon out;
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    const V2 p = lerp(lerp(a, c1, t), lerp(c1, c2, t), t);
    const V2 q = lerp(lerp(c1, c2, t), lerp(c2, b, t), t);
    out.push_back(lerp(p, q, t));
  }
  return out;
}
Polygon arc_points(V2 c, float r, float a0, float a1, int steps) {
  Polygon out;
  for (int i = 0; i <= steps; ++i) {
    const float t = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps);
    out.push_back(c + polar(t, r));
  }
  return out;
}

// ---------------------------------------------------------------- masks

Mask fill_mask(const Path& path, int width, int height) {
  Mask m;
  float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
  for (const auto& c : path.contours) {
    for (auto p : c) {
      minx = std::min(minx, p.x);
      miny = std::min(miny, p.y);
      maxx = std::max(maxx, p.x);
      maxy = std::max(maxy, p.y);
    }
  }
  if (minx > maxx) return m;
  m.x0 = std::max(0, static_cast<int>(std::floor(minx)) - 1);
  m.y0 = std::max(0, static_cast<int>(std::floor(miny)) - 1);
  const int x1 = std::min(width, static_cast<int>(std::ceil(maxx)) + 2);
  const int y1 = std::min(height, static_cast<int>(std::ceil(maxy)) + 2);
  m.w = x1 - m.x0;
  m.h = y1 - m.y0;
  if (m.w <= 0 || m.h <= 0) {
    m.w = m.h = 0;
    return m;
  }
  // Signed-area accumulation: each edge adds its exact area contribution per cell; a
  // running sum along each row then gives the winding coverage.
  const int aw = m.w + 2;
  std::vector<float> acc(static_cast<std::size_t>(aw * m.h), 0.0f);
  auto edge = [&](V2 p0, V2 p1) {
    p0.x -= static_cast<float>(m.x0);
    p1.x -= static_cast<float>(m.x0);
    p0.y -= static_cast<float>(m.y0);
    p1.y -= static_cast<float>(m.y0);
    // A horizontal edge spans no height and so adds no area; returning here also avoids dividing
    // by zero below.
    if (p0.y == p1.y) return;
    float dir = 1.0f;
    // Edges are walked downward, and dir remembers the original direction so that opposite sides
    // of a contour cancel in the running sum.
    if (p0.y > p1.y) {
      std::swap(p0, p1);
      dir = -1.0f;
    }
    const float dxdy = (p1.x - p0.x) / (p1.y - p0.y);
    float x = p0.x;
    if (p0.y < 0) x -= p0.y * dxdy;
    const int ystart = std::max(0, static_cast<int>(p0.y));
    const int yend = std::min(m.h, static_cast<int>(std::ceil(p1.y)));
    for (int y = ystart; y < yend; ++y) {
      float* row = &acc[static_cast<std::size_t>(y * aw)];
      const float dy = std::min(static_cast<float>(y + 1), p1.y) - std::max(static_cast<float>(y), p0.y);
      const float xnext = x + dxdy * dy;
      const float d = dy * dir;
      float xa = x, xb = xnext;
      if (xa > xb) std::swap(xa, xb);
      // Parts left of the mask collapse onto column 0 and still count for the cells to their
      // right; parts beyond the right side land in the spare columns, which the final sum does not
      // read.
      xa = std::clamp(xa, 0.0f, static_cast<float>(m.w));
      xb = std::clamp(xb, 0.0f, static_cast<float>(m.w));
      const float x0f = std::floor(xa);
      const int x0i = static_cast<int>(x0f);
      const float x1c = std::ceil(xb);
      const int x1i = static_cast<int>(x1c);
      if (x1i <= x0i + 1) {
        // An edge within one column splits its height by its mean x. A full-height vertical edge
        // at x = 2.25 adds 0.75 to column 2 and 0.25 to column 3, so the running sum reads 0.75
        // and then 1.
        const float xmf = 0.5f * (xa + xb) - x0f;
        row[x0i] += d - d * xmf;
        row[x0i + 1] += d * xmf;
      } else {
        // An edge across several columns leaves a triangle in the first and last cells and a
        // steady slope of s between them. From x = 0.5 to 2.5 over a full row, s is 0.5 and the
        // entries are 0.0625, 0.4375, 0.4375 and 0.0625. Their running sum gives coverages of
        // 0.0625, 0.5, 0.9375 and 1.
        const float s = 1.0f / (xb - xa);
        const float x0frac = xa - x0f;
        const float a0 = 0.5f * s * (1.0f - x0frac) * (1.0f - x0frac);
        const float x1frac = xb - x1c + 1.0f;
        const float am = 0.5f * s * x1frac * x1frac;
        row[x0i] += d * a0;
        if (x1i == x0i + 2) {
          row[x0i + 1] += d * (1.0f - a0 - am);
        } else {
          const float a1 = s * (1.5f - x0frac);
          row[x0i + 1] += d * (a1 - a0);
          for (int xi = x0i + 2; xi < x1i - 1; ++xi) row[xi] += d * s;
          const float a2 = a1 + static_cast<float>(x1i - x0i - 3) * s;
          row[x1i - 1] += d * (1.0f - a2 - am);
        }
        row[x1i] += d * am;
      }
      // Carries on from the unclamped position, or an edge that starts outside the mask would
      // enter it in the wrong place.
      x = xnext;
    }
  };
  for (const auto& c : path.contours) {
    const std::size_t n = c.size();
    if (n < 3) continue;
    for (std::size_t i = 0; i < n; ++i) edge(c[i], c[(i + 1) % n]);
  }
  m.a.assign(static_cast<std::size_t>(m.w * m.h), 0.0f);
  for (int y = 0; y < m.h; ++y) {
    float sum = 0;
    for (int x = 0; x < m.w; ++x) {
      sum += acc[static_cast<std::size_t>(y * aw + x)];
      // The absolute value accepts contours wound either way, and the cap merges overlaps wound
      // the same way. A contour inside another with the opposite winding sums to 0 and cuts a
      // hole.
      m.a[static_cast<std::size_t>(y * m.w + x)] = std::min(1.0f, std::fabs(sum));
    }
  }
  return m;
}

Mask stroke_mask(const Polygon& pts, float w0, float w1, bool closed, int width, int height) {
  Mask m;
  if (pts.empty()) return m;
  const float rmax = std::max(w0, w1) * 0.5f + 1.5f;
  float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
  for (auto p : pts) {
    minx = std::min(minx, p.x);
    miny = std::min(miny, p.y);
    maxx = std::max(maxx, p.x);
    maxy = std::max(maxy, p.y);
  }
  m.x0 = std::max(0, static_cast<int>(std::floor(minx - rmax)));
  m.y0 = std::max(0, static_cast<int>(std::floor(miny - rmax)));
  const int x1 = std::min(width, static_cast<int>(std::ceil(maxx + rmax)) + 1);
  const int y1 = std::min(height, static_cast<int>(std::ceil(maxy + rmax)) + 1);
  m.w = x1 - m.x0;
  m.h = y1 - m.y0;
  if (m.w <= 0 || m.h <= 0) {
    m.w = m.h = 0;
    return m;
  }
  m.a.assign(static_cast<std::size_t>(m.w * m.h), 0.0f);
  // Total length for the taper.
  std::vector<float> along(pts.size(), 0.0f);
  for (std::size_t i = 1; i < pts.size(); ++i) along[i] = along[i - 1] + len(pts[i] - pts[i - 1]);
  // The taper follows distance along the points, not their index. The floor avoids 0 / 0 when the
  // points coincide.
  const float total = std::max(along.back(), 1e-4f);
  const std::size_t segs = closed ? pts.size() : pts.size() - 1;
  auto seg = [&](V2 a, V2 b, float ra, float rb) {
    const int sx0 = std::max(m.x0, static_cast<int>(std::floor(std::min(a.x, b.x) - rmax)));
    const int sy0 = std::max(m.y0, static_cast<int>(std::floor(std::min(a.y, b.y) - rmax)));
    const int sx1 = std::min(m.x0 + m.w, static_cast<int>(std::ceil(std::max(a.x, b.x) + rmax)) + 1);
    const int sy1 = std::min(m.y0 + m.h, static_cast<int>(std::ceil(std::max(a.y, b.y) + rmax)) + 1);
    const V2 ab = b - a;
    const float l2 = std::max(ab.x * ab.x + ab.y * ab.y, 1e-6f);
    for (int y = sy0; y < sy1; ++y) {
      for (int x = sx0; x < sx1; ++x) {
        const V2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        const V2 ap = p - a;
        // Clamping to the segment measures the distance to its nearest point, which gives round
        // caps and round joins.
        const float t = std::clamp((ap.x * ab.x + ap.y * ab.y) / l2, 0.0f, 1.0f);
        const float d = len(p - (a + ab * t));
        const float r = ra + (rb - ra) * t;
        // Coverage falls over one pixel centred on the edge: for a radius of 2, distances of 1.5,
        // 2 and 2.5 give 1, 0.5 and 0.
        const float cov = clamp01(r - d + 0.5f);
        float& dst = m.a[static_cast<std::size_t>((y - m.y0) * m.w + (x - m.x0))];
        // Neighbouring segments overlap at their joint; taking the maximum instead of adding keeps
        // the soft edge from building up there.
        dst = std::max(dst, cov);
      }
    }
  };
  if (pts.size() == 1) {
    seg(pts[0], pts[0], w0 * 0.5f, w0 * 0.5f);
    return m;
  }
  for (std::size_t i = 0; i < segs; ++i) {
    const std::size_t j = (i + 1) % pts.size();
    const float ta = along[i] / total;
    // The closing segment returns to point 0, whose distance along the line is 0, so its end is
    // pinned to 1. That segment keeps width w1 throughout, and a closed stroke with different
    // widths steps at its first point.
    const float tb = j == 0 ? 1.0f : along[j] / total;
    seg(pts[i], pts[j], 0.5f * (w0 + (w1 - w0) * ta), 0.5f * (w0 + (w1 - w0) * tb));
  }
  return m;
}

Mask mask_multiply(const Mask& m, const Mask& n) {
  Mask out = m;
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) out.a[static_cast<std::size_t>(y * out.w + x)] *= n.at(x + out.x0, y + out.y0);
  return out;
}

// Multiplies m by one minus a copy of itself shifted by (dx, dy), which leaves the rim on the side
// opposite the shift. A negative offset, as Painter::shape uses for shadow, leaves the lower right
// rim.
Mask mask_crescent(const Mask& m, float dx, float dy) {
  Mask out = m;
  // Rounding down rather than toward zero keeps the fraction in 0 to 1 for negative offsets: -1.5
  // becomes -2 with 0.5 left over.
  const int ix = static_cast<int>(std::floor(dx));
  const int iy = static_cast<int>(std::floor(dy));
  const float fx = dx - static_cast<float>(ix);
  const float fy = dy - static_cast<float>(iy);
  for (int y = 0; y < out.h; ++y) {
    for (int x = 0; x < out.w; ++x) {
      const int sx = x + out.x0 - ix;
      const int sy = y + out.y0 - iy;
      // Bilinear sample of m at (x - dx, y - dy).
      const float s = (1 - fx) * (1 - fy) * m.at(sx, sy) + fx * (1 - fy) * m.at(sx - 1, sy) +
                      (1 - fx) * fy * m.at(sx, sy - 1) + fx * fy * m.at(sx - 1, sy - 1);
      out.a[static_cast<std::size_t>(y * out.w + x)] *= (1.0f - s);
    }
  }
  return out;
}

// ---------------------------------------------------------------- images

Image::Image(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width * height * 4), 0.0f) {}
void Image::clear() { std::fill(px.begin(), px.end(), 0.0f); }
float Image::alpha(int x, int y) const {
  if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
  return px[static_cast<std::size_t>((y * w + x) * 4 + 3)];
}
// Source-over on premultiplied pixels: the incoming colour is multiplied by its alpha here, so
// callers pass straight colour. Pixels outside the image are ignored.
void Image::blend(int x, int y, Rgba c, float coverage) {
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  const float a = clamp01(c.a * coverage);
  if (a <= 0) return;
  float* p = &px[static_cast<std::size_t>((y * w + x) * 4)];
  const float inv = 1.0f - a;
  p[0] = c.r * a + p[0] * inv;
  p[1] = c.g * a + p[1] * inv;
  p[2] = c.b * a + p[2] * inv;
  p[3] = a + p[3] * inv;
}
void Image::fill(const Mask& m, Rgba c) {
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      const float cov = m.a[static_cast<std::size_t>(y * m.w + x)];
      if (cov > 0) blend(x + m.x0, y + m.y0, c, cov);
    }
}
void Image::fill(const Mask& m, const std::function<Rgba(float, float)>& paint) {
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      const float cov = m.a[static_cast<std::size_t>(y * m.w + x)];
      if (cov > 0) {
        const float fx = static_cast<float>(x + m.x0) + 0.5f, fy = static_cast<float>(y + m.y0) + 0.5f;
        blend(x + m.x0, y + m.y0, paint(fx, fy), cov);
      }
    }
}
void Image::fill_all(const std::function<Rgba(float, float)>& paint) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) blend(x, y, paint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), 1.0f);
}
void Image::draw(const Image& src, int dx, int dy, float opacity) {
  for (int y = 0; y < src.h; ++y) {
    const int ty = y + dy;
    if (ty < 0 || ty >= h) continue;
    for (int x = 0; x < src.w; ++x) {
      const int tx = x + dx;
      if (tx < 0 || tx >= w) continue;
      const float* s = &src.px[static_cast<std::size_t>((y * src.w + x) * 4)];
      const float sa = s[3] * opacity;
      if (sa <= 0) continue;
      float* p = &px[static_cast<std::size_t>((ty * w + tx) * 4)];
      const float inv = 1.0f - sa;
      p[0] = s[0] * opacity + p[0] * inv;
      p[1] = s[1] * opacity + p[1] * inv;
      p[2] = s[2] * opacity + p[2] * inv;
      p[3] = sa + p[3] * inv;
    }
  }
}
void Image::draw_under(const Image& src, int dx, int dy, float opacity) {
  for (int y = 0; y < src.h; ++y) {
    const int ty = y + dy;
    if (ty < 0 || ty >= h) continue;
    for (int x = 0; x < src.w; ++x) {
      const int tx = x + dx;
      if (tx < 0 || tx >= w) continue;
      const float* s = &src.px[static_cast<std::size_t>((y * src.w + x) * 4)];
      float* p = &px[static_cast<std::size_t>((ty * w + tx) * 4)];
      // The existing pixel stays in front and the source fills the transparency that remains, so
      // an opaque pixel is unchanged. inv is taken before the loop because its last step rewrites
      // p[3].
      const float inv = 1.0f - p[3];
      for (int k = 0; k < 4; ++k) p[k] = p[k] + s[k] * opacity * inv;
    }
  }
}
Image Image::scaled(int nw, int nh) const {
  Image out(nw, nh);
  const float sx = static_cast<float>(w) / static_cast<float>(nw);
  const float sy = static_cast<float>(h) / static_cast<float>(nh);
  for (int y = 0; y < nh; ++y) {
    for (int x = 0; x < nw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      // Box averaging runs when neither axis grows; otherwise both axes use bilinear sampling.
      // Shrinking 100 columns to 40 gives a step of 2.5, so column 0 averages sources 0 and 1, and
      // column 1 averages 2 to 4.
      if (sx >= 1.0f && sy >= 1.0f) {
        const int x0 = static_cast<int>(static_cast<float>(x) * sx);
        const int x1 = std::max(x0 + 1, std::min(w, static_cast<int>(static_cast<float>(x + 1) * sx)));
        const int y0 = static_cast<int>(static_cast<float>(y) * sy);
        const int y1 = std::max(y0 + 1, std::min(h, static_cast<int>(static_cast<float>(y + 1) * sy)));
        int n = 0;
        for (int yy = y0; yy < y1; ++yy)
          for (int xx = x0; xx < x1; ++xx, ++n)
            for (int k = 0; k < 4; ++k) acc[k] += px[static_cast<std::size_t>((yy * w + xx) * 4 + k)];
        for (float& v : acc) v /= static_cast<float>(std::max(n, 1));
      } else {
        // The half-pixel shifts line up pixel centres. Doubling a width of 2 puts column 1 at
        // 0.25, a mix of 75% left and 25% right.
        const float fx = std::clamp((static_cast<float>(x) + 0.5f) * sx - 0.5f, 0.0f, static_cast<float>(w - 1));
        const float fy = std::clamp((static_cast<float>(y) + 0.5f) * sy - 0.5f, 0.0f, static_cast<float>(h - 1));
        const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
        const int x1 = std::min(w - 1, x0 + 1), y1 = std::min(h - 1, y0 + 1);
        const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
        for (int k = 0; k < 4; ++k) {
          const float a = px[static_cast<std::size_t>((y0 * w + x0) * 4 + k)];
          const float b = px[static_cast<std::size_t>((y0 * w + x1) * 4 + k)];
          const float c = px[static_cast<std::size_t>((y1 * w + x0) * 4 + k)];
          const float d = px[static_cast<std::size_t>((y1 * w + x1) * 4 + k)];
          acc[k] = (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
        }
      }
      for (int k = 0; k < 4; ++k) out.px[static_cast<std::size_t>((y * nw + x) * 4 + k)] = acc[k];
    }
  }
  return out;
}
Image Image::crop(int x, int y, int cw, int ch) const {
  Image out(cw, ch);
  for (int yy = 0; yy < ch; ++yy)
    for (int xx = 0; xx < cw; ++xx) {
      const int sx = x + xx, sy = y + yy;
      // Parts of the window outside the source stay transparent, because a new image starts at
      // zero.
      if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
      for (int k = 0; k < 4; ++k)
        out.px[static_cast<std::size_t>((yy * cw + xx) * 4 + k)] = px[static_cast<std::size_t>((sy * w + sx) * 4 + k)];
    }
  return out;
}
void Image::clip_to(int x, int y, int cw, int ch) {
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      if (xx >= x && xx < x + cw && yy >= y && yy < y + ch) continue;
      for (int k = 0; k < 4; ++k) px[static_cast<std::size_t>((yy * w + xx) * 4 + k)] = 0.0f;
    }
}
std::vector<std::uint8_t> Image::rgba8() const {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w * h * 4));
  for (int i = 0; i < w * h; ++i) {
    const float a = clamp01(px[static_cast<std::size_t>(i * 4 + 3)]);
    const std::uint8_t a8 = static_cast<std::uint8_t>(std::lround(a * 255.0f));
    for (int k = 0; k < 3; ++k) {
      // Undoes the premultiplication: a stored 0.25 at alpha 0.5 becomes 0.5 and is written as
      // 128. Pixels whose alpha rounds to 0 are written with zero colour.
      const float v = a > 0 ? clamp01(px[static_cast<std::size_t>(i * 4 + k)] / a) : 0.0f;
      out[static_cast<std::size_t>(i * 4 + k)] = a8 == 0 ? 0 : static_cast<std::uint8_t>(std::lround(v * 255.0f));
    }
    out[static_cast<std::size_t>(i * 4 + 3)] = a8;
  }
  return out;
}

Image silhouette_outline(const Image& src, float radius, Rgba colour) {
  Image out(src.w, src.h);
  const int r = static_cast<int>(std::ceil(radius));
  std::vector<std::pair<int, int>> offs;
  std::vector<float> weights;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      const float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
      // Builds a round brush with a soft rim: for a radius of 2, an offset at distance 1 weighs 1
      // and one at distance 2 weighs 0.5.
      const float wgt = clamp01(radius - d + 0.5f);
      if (wgt > 0) {
        offs.push_back({dx, dy});
        weights.push_back(wgt);
      }
    }
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      // The strongest alpha times weight under the brush wins, and the scan stops once it reaches
      // full strength. The brush includes its centre, so the result fills the sprite's interior
      // too and belongs underneath it.
      float best = 0;
      for (std::size_t i = 0; i < offs.size() && best < 1.0f; ++i)
        best = std::max(best, src.alpha(x + offs[i].first, y + offs[i].second) * weights[i]);
      if (best > 0) out.blend(x, y, colour, best);
    }
  return out;
}

void blur_image(Image& img, int radius) {
  if (radius <= 0) return;
  std::vector<float> tmp(img.px.size());
  // Three box blurs in a row approximate a Gaussian, and together reach 3 * radius pixels to each
  // side.
  for (int pass = 0; pass < 3; ++pass) {
    // Horizontal.
    for (int y = 0; y < img.h; ++y)
      for (int k = 0; k < 4; ++k) {
        float sum = 0;
        for (int x = -radius; x <= radius; ++x) {
          const int cx = std::clamp(x, 0, img.w - 1);
          // Samples outside the image count as zero while the divisor stays the same, so content
          // fades near the border. The clamp just keeps the index legal.
          sum += (x >= 0 && x < img.w) ? img.px[static_cast<std::size_t>((y * img.w + cx) * 4 + k)] : 0.0f;
        }
        for (int x = 0; x < img.w; ++x) {
          tmp[static_cast<std::size_t>((y * img.w + x) * 4 + k)] = sum / static_cast<float>(2 * radius + 1);
          // Slides the window by one pixel: one value leaves and one enters, which makes the cost
          // per pixel independent of the radius.
          const int out_x = x - radius, in_x = x + radius + 1;
          if (out_x >= 0) sum -= img.px[static_cast<std::size_t>((y * img.w + out_x) * 4 + k)];
          if (in_x < img.w) sum += img.px[static_cast<std::size_t>((y * img.w + in_x) * 4 + k)];
        }
      }
    // Vertical.
    for (int x = 0; x < img.w; ++x)
      for (int k = 0; k < 4; ++k) {
        float sum = 0;
        for (int y = 0; y <= radius && y < img.h; ++y) sum += tmp[static_cast<std::size_t>((y * img.w + x) * 4 + k)];
        for (int y = 0; y < img.h; ++y) {
          img.px[static_cast<std::size_t>((y * img.w + x) * 4 + k)] = sum / static_cast<float>(2 * radius + 1);
          const int out_y = y - radius, in_y = y + radius + 1;
          if (out_y >= 0) sum -= tmp[static_cast<std::size_t>((out_y * img.w + x) * 4 + k)];
          if (in_y < img.h) sum += tmp[static_cast<std::size_t>((in_y * img.w + x) * 4 + k)];
        }
      }
  }
}

Image blurred_shadow(const Image& src, int radius, Rgba colour) {
  Image out(src.w, src.h);
  for (int i = 0; i < src.w * src.h; ++i) {
    // Keeps the sprite's alpha and replaces its colour with a flat tint, premultiplied as
    // draw_under expects. The output has the size of src, so blur that would spread past its
    // border is lost.
    const float a = src.px[static_cast<std::size_t>(i * 4 + 3)] * colour.a;
    out.px[static_cast<std::size_t>(i * 4 + 0)] = colour.r * a;
    out.px[static_cast<std::size_t>(i * 4 + 1)] = colour.g * a;
    out.px[static_cast<std::size_t>(i * 4 + 2)] = colour.b * a;
    out.px[static_cast<std::size_t>(i * 4 + 3)] = a;
  }
  blur_image(out, radius);
  return out;
}

}  // namespace vg::art
