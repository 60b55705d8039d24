/*
 * Turns outlines, circles, lines and styled boxes into coloured vertices and triangle indices that
 * are appended to the builder's lists. Most shapes are reduced to two forms: a fan for convex
 * areas, and a strip between two matching curves for anything with a width. With a positive
 * `feather`, circles, rings, arcs and polylines go through one shared band routine that fades
 * their edges to transparent. The buffers `path_`, `normals_` and `band_` are scratch space that
 * each feathered shape overwrites.
 */
#include "platform/render/shape_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vg {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Twice the signed area of the triangle: positive when a, b, c turn clockwise on a screen whose y
// axis points down, zero when they lie on one line.
float cross3(Vec2 a, Vec2 b, Vec2 c) { return (b - a).cross(c - a); }

bool point_in_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c, float sign) {
  // Inside or on the edge, for a triangle of the given orientation.
  return cross3(a, b, p) * sign >= 0 && cross3(b, c, p) * sign >= 0 && cross3(c, a, p) * sign >= 0;
}

// Unit vector to the left of the direction of travel with y pointing down: (1, 0) gives (0, -1). A
// zero direction gives a zero normal.
Vec2 left_normal(Vec2 d) {
  Vec2 n = d.normalized();
  return {n.y, -n.x};
}

}  // namespace

// Shoelace sum; the sign tells the orientation. The points (0,0), (1,0), (1,1), (0,1) give +1, and
// the reverse order gives -1. The sum is kept in doubles because large coordinates nearly cancel
// each other out.
float polygon_area(std::span<const Vec2> points) {
  double sum = 0;
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec2& a = points[i];
    const Vec2& b = points[(i + 1) % n];
    sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return static_cast<float>(sum * 0.5);
}

// Ear clipping: cuts off one convex corner at a time as long as no other remaining point lies in
// it. Returns index triples into `points`, in the outline's own orientation, or nothing for fewer
// than three points or an outline with zero or non-finite area.
std::vector<int> triangulate_polygon(std::span<const Vec2> points) {
  std::vector<int> out;
  const int n = static_cast<int>(points.size());
  if (n < 3) return out;
  const float area = polygon_area(points);
  if (!(std::fabs(area) > 0.0f) || !std::isfinite(area)) return out;
  // Multiplying by the sign makes a convex corner positive for both orientations.
  const float sign = area > 0 ? 1.0f : -1.0f;

  std::vector<int> ring(n);
  for (int i = 0; i < n; ++i) ring[i] = i;
  // A simple polygon of n points gives at most n - 2 triangles, so five points need room for nine
  // indices.
  out.reserve(static_cast<size_t>(n - 2) * 3);

  int guard = 0;
  size_t i = 0;
  while (ring.size() > 3) {
    const size_t m = ring.size();
    // The modulo also covers `i` standing one past the end, which happens after the last point of
    // the ring was dropped as collinear.
    const int ia = ring[(i + m - 1) % m], ib = ring[i % m], ic = ring[(i + 1) % m];
    const Vec2 a = points[ia], b = points[ib], c = points[ic];
    const float turn = cross3(a, b, c) * sign;
    bool ear = false;
    if (turn == 0.0f) {
      // Collinear or repeated point: drop it, no triangle needed.
      ring.erase(ring.begin() + static_cast<long>(i % m));
      guard = 0;
      continue;
    }
    if (turn > 0) {
      ear = true;
      for (size_t k = 0; k < m && ear; ++k) {
        const int ik = ring[k];
        if (ik == ia || ik == ib || ik == ic) continue;
        const Vec2 p = points[ik];
        // Another point at the same place as a corner is ignored. An outline that touches itself
        // has such repeats, and they would otherwise block valid ears.
        if (p == a || p == b || p == c) continue;
        if (point_in_triangle(p, a, b, c, sign)) ear = false;
      }
    }
    if (ear) {
      out.insert(out.end(), {ia, ib, ic});
      ring.erase(ring.begin() + static_cast<long>(i % m));
      // The ring has changed, so corners that failed before may be ears now and the count of
      // failures starts again.
      guard = 0;
      if (i >= ring.size()) i = 0;
      continue;
    }
    ++i;
    if (i >= m) i = 0;
    // Counts the corners in a row that were not ears; more than one full round without success
    // means that no further progress is possible.
    if (++guard > static_cast<int>(m)) {
      // No ear left: the outline crosses itself. Fan what remains.
      for (size_t k = 1; k + 1 < ring.size(); ++k) out.insert(out.end(), {ring[0], ring[k], ring[k + 1]});
      return out;
    }
  }
  // The last three points may lie on one line, in which case they add no triangle.
  if (ring.size() == 3 && cross3(points[ring[0]], points[ring[1]], points[ring[2]]) != 0.0f)
    out.insert(out.end(), {ring[0], ring[1], ring[2]});
  return out;
}

// Aims at about 6 units of circumference per segment, within 12 to 96. Radius 30 gives 188.5 / 6,
// rounded up to 32; radius 5 would give 6 and is raised to 12. A non-finite radius counts as 0.
int ShapeBuilder::auto_segments(float radius) {
  const float r = std::isfinite(radius) ? std::fabs(radius) : 0.0f;
  return std::clamp(static_cast<int>(std::ceil(2.0f * kPi * r / 6.0f)), 12, 96);
}

void ShapeBuilder::add_triangle(Vec2 a, Vec2 b, Vec2 c, Color color) {
  // The index of the first corner is kept, and the code counts on the following pushes taking the
  // next indices in sequence.
  const int i = push(a, color);
  push(b, color);
  push(c, color);
  indices.insert(indices.end(), {i, i + 1, i + 2});
}

// The corners must go round the edge in order, since the quad is split along the line from a to c.
void ShapeBuilder::add_quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color color) {
  const int i = push(a, color);
  push(b, color);
  push(c, color);
  push(d, color);
  indices.insert(indices.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
}

void ShapeBuilder::add_textured_quad(const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uvs, Color color) {
  const int i = push(corners[0], color, uvs[0]);
  push(corners[1], color, uvs[1]);
  push(corners[2], color, uvs[2]);
  push(corners[3], color, uvs[3]);
  indices.insert(indices.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
}

void ShapeBuilder::add_rect(Rect2 r, Color color) {
  const Vec2 e = r.end();
  add_quad(r.position, {e.x, r.position.y}, e, {r.position.x, e.y}, color);
}

// Drawn as a box with a border and no centre, so the line lies inside `r` instead of straddling
// its edge. A width that leaves no room inside fills the whole rectangle.
void ShapeBuilder::add_rect_outline(Rect2 r, Color color, float width) {
  BoxStyle style;
  style.draw_center = false;
  style.set_border_width_all(width);
  style.set_border_color_all(color);
  style.corner_detail = 1;
  add_box(r, style);
}

// Fans out from the first point, which is correct for convex outlines; others need add_polygon().
void ShapeBuilder::add_convex(std::span<const Vec2> points, Color color) {
  if (points.size() < 3) return;
  const int base = static_cast<int>(vertices.size());
  for (const Vec2& p : points) push(p, color);
  for (int k = 1; k + 1 < static_cast<int>(points.size()); ++k) indices.insert(indices.end(), {base, base + k, base + k + 1});
}

void ShapeBuilder::add_polygon(std::span<const Vec2> points, Color color) {
  const std::vector<int> tris = triangulate_polygon(points);
  if (tris.empty()) return;
  // The triangulation counts from 0, so its indices are shifted by the number of vertices already
  // present. All points are pushed, even those that no triangle uses, to keep this mapping simple.
  const int base = static_cast<int>(vertices.size());
  for (const Vec2& p : points) push(p, color);
  for (int t : tris) indices.push_back(base + t);
}

void ShapeBuilder::add_circle(Vec2 center, float radius, Color color, int segments) {
  // The negated test turns away NaN along with zero and negative radii.
  if (!(radius > 0)) return;
  if (feather > 0) {
    // A solid core to half a feather inside the edge, then the ramp out to half outside.
    const int n = segments >= 3 ? segments : auto_segments(radius + feather);
    // Every path point is the centre and the normals point outwards, so an offset of d along them
    // gives a circle of radius d. The near curve at 0 collapses into the centre, which makes the
    // solid strip a filled disc.
    path_.assign(static_cast<size_t>(n), center);
    normals_.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(n);
      normals_[static_cast<size_t>(k)] = {std::cos(a), std::sin(a)};
    }
    add_feathered_band(path_, normals_, 0.0f, radius, color, true, false);
    return;
  }
  const int n = segments >= 3 ? segments : auto_segments(radius);
  const int base = push(center, color);
  for (int k = 0; k < n; ++k) {
    const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(n);
    push(center + Vec2{std::cos(a), std::sin(a)} * radius, color);
  }
  // The modulo closes the fan: with 12 segments the last triangle joins the centre to rim points
  // 12 and 1.
  for (int k = 0; k < n; ++k) indices.insert(indices.end(), {base, base + 1 + k, base + 1 + (k + 1) % n});
}

// Joins point k of one curve to point k of the other, so both must run the same way with matching
// points; surplus points of the longer one are ignored. All outer vertices come first, then the
// inner ones n places later. Four points make three quads when open and four when closed.
void ShapeBuilder::add_strip(std::span<const Vec2> outer, std::span<const Vec2> inner, Color outer_color, Color inner_color,
                             bool closed) {
  const int n = static_cast<int>(std::min(outer.size(), inner.size()));
  if (n < 2) return;
  const int base = static_cast<int>(vertices.size());
  for (int k = 0; k < n; ++k) push(outer[k], outer_color);
  for (int k = 0; k < n; ++k) push(inner[k], inner_color);
  const int last = closed ? n : n - 1;
  for (int k = 0; k < last; ++k) {
    const int o0 = base + k, o1 = base + (k + 1) % n;
    const int i0 = base + n + k, i1 = base + n + (k + 1) % n;
    indices.insert(indices.end(), {o0, o1, i1, o0, i1, i0});
  }
}

// Draws the area between two distances along the normals, with a fade centred on each feathered
// edge. A band from -2 to 2 with feather 1 is solid from -1.5 to 1.5 and reaches zero alpha at
// -2.5 and 2.5. The normals may be longer than one unit, which is how mitred corners keep their
// width. The callers here check that `feather` is positive, and the thin case divides by it.
void ShapeBuilder::add_feathered_band(std::span<const Vec2> path, std::span<const Vec2> normals, float near_edge,
                                      float far_edge, Color color, bool closed, bool feather_near) {
  const size_t n = std::min(path.size(), normals.size());
  if (n < 2 || !(far_edge > near_edge)) return;
  const float f = feather;
  Color clear = color;
  clear.a = 0.0f;
  // The four offset curves go into buffers the builder keeps, so a frame of feathered
  // shapes allocates nothing once they have grown.
  auto curve = [&](std::vector<Vec2>& out, float d) -> const std::vector<Vec2>& {
    out.resize(n);
    for (size_t k = 0; k < n; ++k) out[k] = path[k] + normals[k] * d;
    return out;
  };
  float solid_near = feather_near ? near_edge + 0.5f * f : near_edge;
  float solid_far = far_edge - 0.5f * f;
  float clear_near = near_edge - 0.5f * f, clear_far = far_edge + 0.5f * f;
  Color solid = color;
  // With width 0.5 and feather 1 the ramps reach 1 unit each way at alpha 0.5, so the area under
  // the profile is 0.5, the same as the band's. For a disc of radius 0.25 the reach is 0.75 and
  // the alpha 3 * 0.0625 / 0.5625, about 0.33.
  if (solid_far < solid_near) {
    // Thinner than the feather: one ramp a feather wide each side of the middle line,
    // at the alpha that keeps the band's coverage.
    const float thickness = far_edge - near_edge;
    const float middle = feather_near ? 0.5f * (near_edge + far_edge) : near_edge;
    const float reach = feather_near ? f : thickness + 0.5f * f;
    // (A cone from the centre covers a third of its base, so a small disc peaks higher.)
    solid.a = color.a * std::clamp(feather_near ? thickness / f : 3.0f * thickness * thickness / (reach * reach), 0.0f, 1.0f);
    solid_near = solid_far = middle;
    clear_near = middle - reach;
    clear_far = middle + reach;
  }
  const std::vector<Vec2>& a = curve(band_[0], solid_near);
  const std::vector<Vec2>& b = curve(band_[1], solid_far);
  // In the thin case both solid curves coincide, so there is no core to draw and the ramps meet in
  // the middle.
  if (solid_far > solid_near) add_strip(b, a, solid, solid, closed);
  add_strip(curve(band_[2], clear_far), b, clear, solid, closed);
  if (feather_near) add_strip(curve(band_[3], clear_near), a, clear, solid, closed);
}

void ShapeBuilder::add_ring(Vec2 center, float inner_radius, float outer_radius, Color color, int segments) {
  // The radii may come in either order, and a negative inner one counts as 0. A ring without a
  // hole becomes a circle.
  if (inner_radius > outer_radius) std::swap(inner_radius, outer_radius);
  inner_radius = std::max(0.0f, inner_radius);
  if (!(outer_radius > 0)) return;
  if (inner_radius <= 0) {
    add_circle(center, outer_radius, color, segments);
    return;
  }
  const int n = segments >= 3 ? segments : auto_segments(outer_radius);
  if (feather > 0) {
    path_.assign(static_cast<size_t>(n), center);
    normals_.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(n);
      normals_[static_cast<size_t>(k)] = {std::cos(a), std::sin(a)};
    }
    // The inner fade reaches half a feather inside the hole. With inner radius 0.3 and feather 1
    // that would be -0.2, past the centre, so such a small hole keeps a hard edge.
    add_feathered_band(path_, normals_, inner_radius, outer_radius, color, true, inner_radius >= 0.5f * feather);
    return;
  }
  std::vector<Vec2> outer(n), inner(n);
  for (int k = 0; k < n; ++k) {
    const float a = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(n);
    const Vec2 d{std::cos(a), std::sin(a)};
    outer[k] = center + d * outer_radius;
    inner[k] = center + d * inner_radius;
  }
  add_strip(outer, inner, color, color, true);
}

// Angles are in radians, and `end` may be smaller than `start`, which runs the arc the other way.
// A sweep of a full turn or more becomes a ring, so nothing is drawn over itself.
void ShapeBuilder::add_arc(Vec2 center, float radius, float start, float end, float width, Color color, int segments) {
  if (!(width > 0) || !(radius > 0) || !std::isfinite(start) || !std::isfinite(end)) return;
  float sweep = end - start;
  if (sweep == 0) return;
  if (std::fabs(sweep) >= 2.0f * kPi) {
    add_ring(center, radius - width * 0.5f, radius + width * 0.5f, color, segments);
    return;
  }
  const float ro = radius + width * 0.5f;
  const float ri = std::max(0.0f, radius - width * 0.5f);
  // Takes the share of a full circle's segments that the sweep covers, at least 2: an outer radius
  // of 30 has 32, so a quarter turn gets 8. A single segment is accepted from the caller because
  // an open arc, unlike a circle, can be one piece.
  const int n = segments >= 1 ? segments
                              : std::max(2, static_cast<int>(std::ceil(auto_segments(ro) * std::fabs(sweep) / (2.0f * kPi))));
  if (feather > 0) {
    // An open run of n segments has n + 1 points, since the end does not join the start.
    path_.assign(static_cast<size_t>(n + 1), center);
    normals_.resize(static_cast<size_t>(n + 1));
    for (int k = 0; k <= n; ++k) {
      const float a = start + sweep * static_cast<float>(k) / static_cast<float>(n);
      normals_[static_cast<size_t>(k)] = {std::cos(a), std::sin(a)};
    }
    add_feathered_band(path_, normals_, ri, ro, color, false, ri >= 0.5f * feather);
    return;
  }
  std::vector<Vec2> outer(n + 1), inner(n + 1);
  for (int k = 0; k <= n; ++k) {
    const float a = start + sweep * static_cast<float>(k) / static_cast<float>(n);
    const Vec2 d{std::cos(a), std::sin(a)};
    outer[k] = center + d * ro;
    inner[k] = center + d * ri;
  }
  add_strip(outer, inner, color, color, false);
}

namespace {

// The join direction at point k of a polyline and the factor that turns one
// unit along it into one unit away from both neighbouring segments.
struct Miter {
  Vec2 direction;
  // Cosine of half the turning angle; offsets are divided by it. At a right-angled corner it is
  // about 0.707, so a half width of 2 becomes 2.83 along the join.
  float scale = 1.0f;
};

// Needs at least two points and no equal neighbours, because a zero-length segment has no normal;
// add_polyline() removes them beforehand. The ends of an open line take the normal of their single
// segment.
Miter miter_at(const std::vector<Vec2>& pts, int k, bool closed) {
  const int n = static_cast<int>(pts.size());
  const bool has_prev = closed || k > 0;
  const bool has_next = closed || k + 1 < n;
  const Vec2 prev = pts[(k + n - 1) % n], cur = pts[k], next = pts[(k + 1) % n];
  if (!has_prev) return {left_normal(next - cur), 1.0f};
  if (!has_next) return {left_normal(cur - prev), 1.0f};
  const Vec2 n1 = left_normal(cur - prev), n2 = left_normal(next - cur);
  const Vec2 miter = (n1 + n2).normalized();
  const float d = miter.dot(n1);
  // Near reversal: square off instead of a spike.
  if (miter == Vec2{} || d < 0.25f) return {n2, 1.0f};
  return {miter, d};
}

}  // namespace

void ShapeBuilder::add_polyline(std::span<const Vec2> input, Color color, float width, bool closed) {
  if (!(width > 0)) return;
  std::vector<Vec2> pts;
  pts.reserve(input.size());
  // Repeated points are dropped because they would have no direction. A closed line that repeats
  // its first point at the end loses that one too, as closing adds the link.
  for (const Vec2& p : input)
    if (pts.empty() || !(pts.back() == p)) pts.push_back(p);
  if (closed && pts.size() > 2 && pts.front() == pts.back()) pts.pop_back();
  const int n = static_cast<int>(pts.size());
  if (n < 2) return;
  // Closing a line of two points would draw the same segment a second time, which shows with a
  // translucent colour.
  if (n == 2) closed = false;
  const float hw = width * 0.5f;
  if (feather > 0) {
    // The miter direction at each point, scaled so that one unit along it is one unit
    // away from both neighbouring segments.
    std::vector<Vec2>& miters = normals_;
    miters.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      const Miter m = miter_at(pts, k, closed);
      miters[static_cast<size_t>(k)] = m.direction * (1.0f / m.scale);
    }
    // The band runs half a width to either side of the line, so the points lie on its middle.
    add_feathered_band(pts, miters, -hw, hw, color, closed);
    return;
  }
  std::vector<Vec2> left(n), right(n);
  for (int k = 0; k < n; ++k) {
    const Miter m = miter_at(pts, k, closed);
    const Vec2 offset = m.direction * (hw / m.scale);
    left[k] = pts[k] + offset;
    right[k] = pts[k] - offset;
  }
  add_strip(left, right, color, color, closed);
}

// Negative radii become 0. If two corners on one side need more than its length, all radii shrink
// by the same factor, so their proportions stay: radii of 30 on a 100 by 40 box need 60 in height,
// and the factor 40 / 60 brings them all to 20.
std::array<Vec2, 4> clamp_corner_radii(Rect2 r, const std::array<Vec2, 4>& radii_in) {
  std::array<Vec2, 4> radii;
  for (int k = 0; k < 4; ++k) radii[k] = {std::max(0.0f, radii_in[k].x), std::max(0.0f, radii_in[k].y)};
  const float w = std::max(0.0f, r.size.x), h = std::max(0.0f, r.size.y);
  float scale = 1.0f;
  auto fit = [&](float a, float b, float limit) {
    if (a + b > limit && a + b > 0) scale = std::min(scale, limit / (a + b));
  };
  // The corners are in the order top left, top right, bottom right, bottom left, so each call
  // pairs the two that share a side.
  fit(radii[0].x, radii[1].x, w);
  fit(radii[3].x, radii[2].x, w);
  fit(radii[0].y, radii[3].y, h);
  fit(radii[1].y, radii[2].y, h);
  for (auto& rad : radii) rad = rad * scale;
  return radii;
}

// Returns 4 * (detail + 1) points, clockwise with y pointing down, starting at the left end of the
// top left corner. The count does not depend on the radii: a square corner repeats its point.
// Outlines of equal detail therefore match index by index, which add_box() relies on.
std::vector<Vec2> rounded_rect_outline(Rect2 r, const std::array<Vec2, 4>& radii_in, int detail) {
  detail = std::max(1, detail);
  const std::array<Vec2, 4> radii = clamp_corner_radii(r, radii_in);
  const float w = std::max(0.0f, r.size.x), h = std::max(0.0f, r.size.y);
  const Vec2 p = r.position;
  const std::array<Vec2, 4> centers{Vec2{p.x + radii[0].x, p.y + radii[0].y}, Vec2{p.x + w - radii[1].x, p.y + radii[1].y},
                                    Vec2{p.x + w - radii[2].x, p.y + h - radii[2].y},
                                    Vec2{p.x + radii[3].x, p.y + h - radii[3].y}};
  // Each corner sweeps a quarter turn from its start angle; the top left one goes from pi
  // (pointing left) to 1.5 pi (pointing up).
  const std::array<float, 4> starts{kPi, 1.5f * kPi, 0.0f, 0.5f * kPi};
  std::vector<Vec2> out;
  out.reserve(static_cast<size_t>(4 * (detail + 1)));
  for (int c = 0; c < 4; ++c) {
    for (int k = 0; k <= detail; ++k) {
      const float a = starts[c] + 0.5f * kPi * static_cast<float>(k) / static_cast<float>(detail);
      out.push_back(centers[c] + Vec2{std::cos(a) * radii[c].x, std::sin(a) * radii[c].y});
    }
  }
  return out;
}

// Appends the shadow first, then the centre, then the border, so that later parts lie over earlier
// ones.
void ShapeBuilder::add_box(Rect2 rect, const BoxStyle& s) {
  const int detail = std::clamp(s.corner_detail, 1, 32);
  std::array<Vec2, 4> radii;
  for (int k = 0; k < 4; ++k) radii[k] = {s.corner_radius[k], s.corner_radius[k]};

  if (s.shadow_color.a > 0 && (s.shadow_size > 0 || s.shadow_offset.x != 0 || s.shadow_offset.y != 0)) {
    const Rect2 body{rect.position + s.shadow_offset, rect.size};
    const float g = s.shadow_size;
    std::array<Vec2, 4> grown;
    // The halo's radii grow by the same amount as its sides, so the fade stays equally wide round
    // the corners: radius 8 with shadow size 4 becomes 12 about the same centre. With size 0 just
    // the shifted solid shape is drawn.
    for (int k = 0; k < 4; ++k) grown[k] = radii[k] + Vec2{g, g};
    const std::vector<Vec2> core = rounded_rect_outline(body, radii, detail);
    const std::vector<Vec2> halo =
        rounded_rect_outline({body.position - Vec2{g, g}, body.size + Vec2{2 * g, 2 * g}}, grown, detail);
    Color clear = s.shadow_color;
    clear.a = 0;
    add_convex(core, s.shadow_color);
    if (g > 0) add_strip(halo, core, clear, s.shadow_color, true);
  }

  const std::vector<Vec2> outer = rounded_rect_outline(rect, radii, detail);
  const float l = std::max(0.0f, s.border_width[kSideLeft]), t = std::max(0.0f, s.border_width[kSideTop]);
  const float rr = std::max(0.0f, s.border_width[kSideRight]), b = std::max(0.0f, s.border_width[kSideBottom]);
  const bool any_border = l > 0 || t > 0 || rr > 0 || b > 0;

  // Borders wider than the box make this size negative, which the next line treats as having no
  // inside.
  const Rect2 inner_rect{rect.position + Vec2{l, t}, {rect.size.x - l - rr, rect.size.y - t - b}};
  const bool inner_visible = inner_rect.size.x > 0 && inner_rect.size.y > 0;
  std::vector<Vec2> inner;
  if (inner_visible) {
    // Inner corners follow the outer ones, shrunk by the two sides they join.
    const std::array<Vec2, 4> outer_radii = clamp_corner_radii(rect, radii);
    // Each corner gets the width of its vertical side in x and of its horizontal side in y, so
    // unequal borders give elliptical inner corners. A radius of 8 with a width of 3 leaves 5;
    // with a width of 10 it becomes 0, a square corner.
    const std::array<Vec2, 4> side_widths{Vec2{l, t}, Vec2{rr, t}, Vec2{rr, b}, Vec2{l, b}};
    std::array<Vec2, 4> inner_radii;
    for (int k = 0; k < 4; ++k)
      inner_radii[k] = {std::max(0.0f, outer_radii[k].x - side_widths[k].x), std::max(0.0f, outer_radii[k].y - side_widths[k].y)};
    inner = rounded_rect_outline(inner_rect, inner_radii, detail);
  }

  if (s.draw_center && s.background.a > 0) {
    // With a border the fill stops at the inner outline, so the background does not show through a
    // translucent border.
    if (!any_border) add_convex(outer, s.background);
    else if (inner_visible) add_convex(inner, s.background);
  }
  if (!any_border) return;

  if (!inner_visible) {
    // Borders meet in the middle: the whole box is border.
    Color c = s.border_color[kSideTop];
    add_convex(outer, c);
    return;
  }

  // One quad per outline segment, coloured by the side it belongs to. Corner
  // arcs are split in half between their two sides.
  const int n = static_cast<int>(outer.size());
  // Points per corner in the outline. With detail 4 it is 5: points 0 and 1 of the top left corner
  // take the left colour, 2 and 3 the top colour, and point 4 starts the straight top edge.
  const int step = detail + 1;
  // Corner c lies between sides (c, c+1) in left-top-right-bottom order.
  for (int k = 0; k < n; ++k) {
    const int corner = k / step;
    const int within = k % step;
    int side;
    if (within == detail) {
      side = (corner + 1) % 4;  // straight edge after the corner
    } else {
      side = (within * 2 < detail) ? corner : (corner + 1) % 4;
    }
    const int k1 = (k + 1) % n;
    const Vec2 o0 = outer[k], o1 = outer[k1], i0 = inner[k], i1 = inner[k1];
    // Skips quads without area, such as those between the repeated points of a square corner or
    // along a side with no border width.
    if (cross3(o0, o1, i1) == 0 && cross3(o0, i1, i0) == 0) continue;
    add_quad(o0, o1, i1, i0, s.border_color[side]);
  }
}

}  // namespace vg
