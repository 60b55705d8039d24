#pragma once
// Triangulation of the 2D shapes the canvas draws. Pure geometry: no renderer,
// so the meshes can be checked headless.
#include <array>
#include <span>
#include <vector>

#include "platform/core/math.h"

namespace vg {

struct MeshVertex {
  Vec2 position;
  Color color;
  Vec2 uv;
};

// Per-corner order: top-left, top-right, bottom-right, bottom-left.
// Per-side order: left, top, right, bottom.
enum Side { kSideLeft = 0, kSideTop = 1, kSideRight = 2, kSideBottom = 3 };

struct BoxStyle {
  Color background{0, 0, 0, 0};
  bool draw_center = true;
  std::array<float, 4> border_width{0, 0, 0, 0};
  std::array<Color, 4> border_color{};
  std::array<float, 4> corner_radius{0, 0, 0, 0};
  int corner_detail = 8;
  Color shadow_color{0, 0, 0, 0.5f};
  float shadow_size = 0;
  Vec2 shadow_offset{0, 0};

  void set_border_width_all(float w) { border_width = {w, w, w, w}; }
  void set_border_color_all(Color c) { border_color = {c, c, c, c}; }
  void set_corner_radius_all(float r) { corner_radius = {r, r, r, r}; }
};

// Index triples into the polygon's points; empty for fewer than three points
// or a polygon with no area. Works for either winding and for concave simple
// polygons (ear clipping); a self-intersecting outline still yields triangles.
std::vector<int> triangulate_polygon(std::span<const Vec2> points);

// Signed area (positive for clockwise on a y-down screen).
float polygon_area(std::span<const Vec2> points);

class ShapeBuilder {
 public:
  void clear() { vertices.clear(); indices.clear(); }

  // Width of the alpha ramp laid along the edges of discs, rings, arcs and lines, in
  // the builder's units (the canvas sets one target pixel). The edge runs through the
  // middle of the ramp, so a shape keeps its size; 0 draws hard edges.
  float feather = 0.0f;

  void add_triangle(Vec2 a, Vec2 b, Vec2 c, Color color);
  void add_quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color color);  // corners in order
  void add_textured_quad(const std::array<Vec2, 4>& corners, const std::array<Vec2, 4>& uvs, Color color);
  void add_rect(Rect2 rect, Color color);
  void add_rect_outline(Rect2 rect, Color color, float width);
  void add_polygon(std::span<const Vec2> points, Color color);
  void add_convex(std::span<const Vec2> points, Color color);
  void add_circle(Vec2 center, float radius, Color color, int segments = 0);
  // An annulus between two radii.
  void add_ring(Vec2 center, float inner_radius, float outer_radius, Color color, int segments = 0);
  // A band of `width` centred on the circle of `radius` from `start` to `end`
  // (radians, clockwise on screen as the angle grows).
  void add_arc(Vec2 center, float radius, float start, float end, float width, Color color, int segments = 0);
  void add_polyline(std::span<const Vec2> points, Color color, float width, bool closed = false);
  void add_box(Rect2 rect, const BoxStyle& style);

  // Segments for a full circle of this radius when none are given.
  static int auto_segments(float radius);

  std::vector<MeshVertex> vertices;
  std::vector<int> indices;

 private:
  int push(Vec2 p, Color c, Vec2 uv = {}) {
    vertices.push_back({p, c, uv});
    return static_cast<int>(vertices.size()) - 1;
  }
  void add_strip(std::span<const Vec2> outer, std::span<const Vec2> inner, Color outer_color, Color inner_color, bool closed);
  // A band between two offset curves of `path` (`normals` per point, unit length): solid
  // from `near_edge` to `far_edge` along the normal, with the feather ramps outside both.
  // An edge may be absent (no ramp, no solid beyond it); a band thinner than the feather
  // is drawn as two ramps from its middle line at a reduced alpha.
  void add_feathered_band(std::span<const Vec2> path, std::span<const Vec2> normals, float near_edge, float far_edge,
                          Color color, bool closed, bool feather_near = true);

  // Working buffers of the feathered shapes, kept between calls.
  std::vector<Vec2> path_, normals_;
  std::array<std::vector<Vec2>, 4> band_;
};

// Corner radii (x, y per corner) scaled down together until adjacent corners fit.
std::array<Vec2, 4> clamp_corner_radii(Rect2 rect, const std::array<Vec2, 4>& radii);

// Points around a rounded rectangle, clockwise from the top-left corner's start,
// `detail + 1` per corner. Radii are clamped so opposite corners never overlap.
std::vector<Vec2> rounded_rect_outline(Rect2 rect, const std::array<Vec2, 4>& radii, int detail);

}  // namespace vg
