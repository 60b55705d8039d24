/*
 * Checks generated triangle meshes by measuring them, without rendering anything. Shapes are built
 * into a ShapeBuilder or triangulated from a point list, then the triangle areas are summed and
 * compared with an area worked out by hand or by formula. Since areas are added unsigned, an
 * overlap makes the sum too large and a gap makes it too small. Further checks bound the vertex
 * positions, and the feather tests weight each triangle by its alpha to measure how much the soft
 * edges cover.
 */
#include "platform/render/shape_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vg {
namespace {

// Signed: the sign tells the winding. (0,0), (1,0), (0,1) gives 0.5, and swapping the last two
// points gives -0.5.
float tri_area(Vec2 a, Vec2 b, Vec2 c) { return 0.5f * (b - a).cross(c - a); }

// Sum of unsigned triangle areas, optionally only of one colour.
double mesh_area(const ShapeBuilder& m, const Color* only = nullptr) {
  double sum = 0;
  // Comparing i + 2 with the size, rather than i with size - 2, keeps an empty index list from
  // wrapping the unsigned count around.
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const MeshVertex& a = m.vertices[m.indices[i]];
    // The first corner stands for the whole triangle, so filtering by colour works for meshes
    // whose triangles each have a single colour.
    if (only && !(a.color == *only)) continue;
    sum += std::fabs(tri_area(a.position, m.vertices[m.indices[i + 1]].position, m.vertices[m.indices[i + 2]].position));
  }
  return sum;
}

// Even-odd test: a ray runs from p toward positive x, and each edge it crosses flips the answer.
// Starting j at the last point includes the closing edge.
bool inside(const std::vector<Vec2>& poly, Vec2 p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    // One strict comparison per end counts a corner shared by two edges correctly, and skips
    // horizontal edges, whose height of zero would be the divisor below.
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      in = !in;
  }
  return in;
}

// Alternates outer and inner radius around (100, 100), giving two corners per point: 7 points make
// 14 corners, PI / 7 apart.
std::vector<Vec2> star(int points, float r_out, float r_in) {
  std::vector<Vec2> out;
  for (int k = 0; k < points * 2; ++k) {
    const float a = PI * static_cast<float>(k) / static_cast<float>(points);
    const float r = k % 2 == 0 ? r_out : r_in;
    out.push_back({100 + r * std::cos(a), 100 + r * std::sin(a)});
  }
  return out;
}

struct PolygonCase {
  const char* name;
  std::vector<Vec2> points;
};

TEST(Triangulation, CoversSimplePolygonsExactly) {
  std::vector<PolygonCase> cases = {
      {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"L shape", {{0, 0}, {4, 0}, {4, 6}, {10, 6}, {10, 10}, {0, 10}}},
      {"comb", {{0, 0}, {2, 0}, {2, 8}, {4, 8}, {4, 0}, {6, 0}, {6, 8}, {8, 8}, {8, 0}, {10, 0}, {10, 10}, {0, 10}}},
      {"star", star(7, 50, 18)},
      {"collinear edge points", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {5, 10}, {0, 10}}},
      {"arrow (deep notch)", {{0, 0}, {10, 5}, {0, 10}, {3, 5}}},
  };
  // Every case also in the opposite winding.
  const size_t n = cases.size();
  // The bound n was taken before the loop because the list grows inside it. The reversed case is
  // built as a separate copy first, since push_back may move the elements it was read from.
  for (size_t i = 0; i < n; ++i) {
    PolygonCase rev{cases[i].name, {cases[i].points.rbegin(), cases[i].points.rend()}};
    cases.push_back(rev);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> tris = triangulate_polygon(c.points);
    // Fatal, because the loop below reads three indices at a time.
    ASSERT_EQ(tris.size() % 3, 0u);
    ASSERT_FALSE(tris.empty());
    const float area = polygon_area(c.points);
    double sum = 0;
    for (size_t t = 0; t < tris.size(); t += 3) {
      const Vec2 a = c.points[tris[t]], b = c.points[tris[t + 1]], d = c.points[tris[t + 2]];
      const float ta = tri_area(a, b, d);
      // Same orientation as the outline: no folded-over triangles.
      EXPECT_GE(ta * (area > 0 ? 1 : -1), 0.0f);
      sum += std::fabs(ta);
      // A triangle over a notch would have its centroid outside.
      EXPECT_TRUE(inside(c.points, (a + b + d) / 3.0f)) << "triangle " << t / 3;
    }
    // Together with the orientation and centroid checks, a matching sum rules out both gaps and
    // overlaps. For the L shape it is 4 * 6 + 10 * 4 = 64.
    EXPECT_NEAR(sum, std::fabs(area), std::fabs(area) * 1e-4);
  }
}

TEST(Triangulation, DegenerateInputGivesNothing) {
  EXPECT_TRUE(triangulate_polygon(std::vector<Vec2>{}).empty());
  EXPECT_TRUE(triangulate_polygon(std::vector<Vec2>{{0, 0}, {1, 1}}).empty());
  // Four points are enough in number, but on one line they enclose no area.
  EXPECT_TRUE(triangulate_polygon(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}).empty());
  EXPECT_TRUE(triangulate_polygon(std::vector<Vec2>{{0, 0}, {NAN, 1}, {2, 0}}).empty());
}

TEST(Triangulation, SelfIntersectingOutlineStillTerminates) {
  // A crossing outline has no single agreed interior, so no area is checked: the call has to
  // return, with whole triangles whose indices stay below the point count.
  const std::vector<Vec2> bowtie{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {-5, 5}};
  const std::vector<int> tris = triangulate_polygon(bowtie);
  EXPECT_EQ(tris.size() % 3, 0u);
  for (int i : tris) EXPECT_LT(i, static_cast<int>(bowtie.size()));
}

TEST(Arc, AreaAndExtentMatchTheBand) {
  struct Case {
    float start, end, radius, width;
    int segments;
  };
  // The second arc starts below zero, and the third runs backwards from PI to 0, so the sweep may
  // have either sign.
  const Case cases[] = {{0, PI / 2, 20, 4, 16}, {-PI / 4, PI, 50, 10, 40}, {PI, 0, 30, 6, 12}};
  for (const Case& c : cases) {
    ShapeBuilder m;
    const Vec2 center{5, 7};
    m.add_arc(center, c.radius, c.start, c.end, c.width, Color{1, 0, 0, 1}, c.segments);
    const float ro = c.radius + c.width / 2, ri = c.radius - c.width / 2;
    const float step = std::fabs(c.end - c.start) / static_cast<float>(c.segments);
    // The arc is made of straight segments, each covering 0.5 * sin(step) * (ro² - ri²). The first
    // case has radii 22 and 18 and a step of PI / 32, giving about 125.46, where a true quarter
    // band would have 125.66.
    const double expected = 0.5 * c.segments * std::sin(step) * (ro * ro - ri * ri);
    EXPECT_NEAR(mesh_area(m), expected, expected * 1e-4);
    const float lo = std::min(c.start, c.end), hi = std::max(c.start, c.end);
    for (const MeshVertex& v : m.vertices) {
      const Vec2 d = v.position - center;
      EXPECT_GE(d.length(), ri - 1e-3f);
      EXPECT_LE(d.length(), ro + 1e-3f);
      // The angle comes back within one turn around zero, so it is raised by full turns until it
      // reaches the arc's range. A corner at PI that rounding reports as -PI would otherwise seem
      // to lie outside.
      float a = d.angle();
      while (a < lo - 1e-3f) a += TAU;
      EXPECT_LE(a, hi + 1e-3f);
    }
  }
}

TEST(Arc, FullTurnIsARingAndEmptyInputsDrawNothing) {
  ShapeBuilder ring, arc;
  ring.add_ring({0, 0}, 8, 12, Color{}, 64);
  // Sweeping 3 * PI is more than one turn and has to be cut to a full circle; going round further
  // would count area twice. Radius 10 with width 4 gives the ring's radii of 8 and 12.
  arc.add_arc({0, 0}, 10, 0, 3 * PI, 4, Color{}, 64);
  const double annulus = PI * (12 * 12 - 8 * 8);
  // A 64-sided ring falls short of the true circle by about 0.16 percent, well within the one
  // percent allowed.
  EXPECT_NEAR(mesh_area(ring), annulus, annulus * 0.01);
  EXPECT_NEAR(mesh_area(arc), mesh_area(ring), 1e-3);

  ShapeBuilder none;
  // In turn: no sweep, no width, a negative radius, and a line whose two points coincide.
  none.add_arc({0, 0}, 10, 1, 1, 4, Color{});
  none.add_arc({0, 0}, 10, 0, 1, 0, Color{});
  none.add_circle({0, 0}, -3, Color{});
  none.add_polyline(std::vector<Vec2>{{1, 1}, {1, 1}}, Color{}, 3);
  EXPECT_TRUE(none.indices.empty());
}

TEST(Polyline, BandAreaWithMiteredCorner) {
  ShapeBuilder straight, corner, closed;
  straight.add_polyline(std::vector<Vec2>{{0, 0}, {10, 0}}, Color{}, 2);
  EXPECT_NEAR(mesh_area(straight), 20.0, 1e-4);
  corner.add_polyline(std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}}, Color{}, 2);
  // Two strips of 20 overlap in a 1 by 1 square inside the bend, and the miter adds a 1 by 1
  // square outside it, so the total stays 40.
  EXPECT_NEAR(mesh_area(corner), 40.0, 1e-3);
  // A closed square outline: outer 12×12 minus inner 8×8.
  closed.add_polyline(std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, Color{}, 2, true);
  EXPECT_NEAR(mesh_area(closed), 144.0 - 64.0, 1e-3);
}

TEST(Box, PerSideBordersGetTheirOwnWidthAndColour) {
  const Color left{1, 0, 0, 1}, top{0, 1, 0, 1}, right{0, 0, 1, 1}, bottom{1, 1, 0, 1}, bg{0.5f, 0.5f, 0.5f, 1};
  BoxStyle s;
  s.background = bg;
  // Sides go left, top, right, bottom. The areas below come to 96, 384, 288 and 0, plus 92 * 46 =
  // 4232 of background, together the box's 5000.
  s.border_width = {2, 4, 6, 0};
  s.border_color = {left, top, right, bottom};
  ShapeBuilder m;
  const float w = 100, h = 50;
  m.add_box(Rect2{10, 20, w, h}, s);
  // Square corners: each side is a trapezoid split on the corner diagonals.
  const auto trapezoid = [](float thickness, float outer, float inner) { return thickness * (outer + inner) / 2; };
  EXPECT_NEAR(mesh_area(m, &left), trapezoid(2, h, h - 4 - 0), 1e-3);
  EXPECT_NEAR(mesh_area(m, &top), trapezoid(4, w, w - 2 - 6), 1e-3);
  EXPECT_NEAR(mesh_area(m, &right), trapezoid(6, h, h - 4 - 0), 1e-3);
  EXPECT_NEAR(mesh_area(m, &bottom), 0.0, 1e-3);
  EXPECT_NEAR(mesh_area(m, &bg), (w - 8) * (h - 4), 1e-3);
  EXPECT_NEAR(mesh_area(m), w * h, 1e-2);
}

TEST(Box, RoundedCornersCoverTheOutlineWithoutOverlap) {
  BoxStyle s;
  s.background = Color{1, 1, 1, 1};
  s.set_border_width_all(3);
  s.border_width[kSideBottom] = 8;
  s.set_border_color_all(Color{0, 0, 0, 1});
  s.corner_radius = {12, 0, 30, 6};
  s.corner_detail = 10;
  ShapeBuilder m;
  const Rect2 r{0, 0, 120, 80};
  m.add_box(r, s);
  std::array<Vec2, 4> radii;
  for (int k = 0; k < 4; ++k) radii[k] = {s.corner_radius[k], s.corner_radius[k]};
  const auto outline = rounded_rect_outline(r, radii, s.corner_detail);
  // The outline uses the same corner detail as the mesh, so both approximate the curves with the
  // same straight pieces and the tolerance can stay small.
  EXPECT_NEAR(mesh_area(m), std::fabs(polygon_area(outline)), 0.05);
  const Color white{1, 1, 1, 1};
  // The box less its borders: 120 - 3 - 3 wide and 80 - 3 - 8 high. The rounded corners cut a
  // little more away, which is why the white area is bounded from both sides.
  const Rect2 inner{3, 3, 114, 69};
  EXPECT_LT(mesh_area(m, &white), inner.size.x * inner.size.y);
  EXPECT_GT(mesh_area(m, &white), inner.size.x * inner.size.y - 400);
  for (const MeshVertex& v : m.vertices) {
    EXPECT_GE(v.position.x, -1e-3f);
    EXPECT_LE(v.position.x, 120 + 1e-3f);
    EXPECT_GE(v.position.y, -1e-3f);
    EXPECT_LE(v.position.y, 80 + 1e-3f);
  }
}

TEST(Box, OversizedRadiiAreScaledToFit) {
  // Two radii of 30 need 60 along a side. The height of 20 is the tighter limit, so all are scaled
  // by 20 / 60 to 10.
  const auto radii = clamp_corner_radii(Rect2{0, 0, 40, 20}, {Vec2{30, 30}, Vec2{30, 30}, Vec2{30, 30}, Vec2{30, 30}});
  for (const Vec2& r : radii) {
    EXPECT_NEAR(r.x, 10, 1e-4);
    EXPECT_NEAR(r.y, 10, 1e-4);
  }
}

TEST(Box, ShadowFadesOutward) {
  BoxStyle s;
  s.background = Color{1, 1, 1, 1};
  s.shadow_color = Color{0, 0, 0, 0.6f};
  s.shadow_size = 8;
  s.shadow_offset = {0, 4};
  ShapeBuilder m;
  m.add_box(Rect2{0, 0, 50, 50}, s);
  int transparent = 0;
  for (const MeshVertex& v : m.vertices) {
    if (v.color.a == 0) {
      ++transparent;
      // The shadow's base is the box moved down by 4, so 0 to 50 across and 4 to 54 down. Corners
      // with no alpha have to lie on or beyond that edge, give or take 0.01.
      EXPECT_TRUE(v.position.x < 0.01f || v.position.x > 49.99f || v.position.y < 4.01f || v.position.y > 53.99f);
    }
  }
  EXPECT_GT(transparent, 0);
}

}  // namespace
}  // namespace vg

namespace vg {
namespace {

// Coverage of a mesh: each triangle's area times the mean alpha of its corners.
double covered_area(const ShapeBuilder& m) {
  double sum = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const MeshVertex& a = m.vertices[m.indices[i]];
    const MeshVertex& b = m.vertices[m.indices[i + 1]];
    const MeshVertex& c = m.vertices[m.indices[i + 2]];
    // Alpha varies linearly across a triangle, so the mean of its corners times the area is the
    // exact total. A strip fading from 1 to 0 therefore counts as half its area.
    sum += std::fabs(tri_area(a.position, b.position, c.position)) * (a.color.a + b.color.a + c.color.a) / 3.0;
  }
  return sum;
}

struct FeatherCase {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*draw)(ShapeBuilder&, Color);
  double hard_area;      // the shape's own area
  // Zero marks the straight line, which is checked by its distance from y = 50 instead of from a
  // centre.
  float reach;           // how far from the centre the hard shape reaches
  float inner;           // where a hard ring's hole begins (0: none)
};

const FeatherCase kFeatherCases[] = {
    {"disc", [](ShapeBuilder& b, Color c) { b.add_circle({50, 50}, 10, c, 64); }, PI * 100.0, 10, 0},
    {"ring", [](ShapeBuilder& b, Color c) { b.add_ring({50, 50}, 6, 10, c, 64); }, PI * (100.0 - 36.0), 10, 6},
    {"half arc", [](ShapeBuilder& b, Color c) { b.add_arc({50, 50}, 8, 0, PI, 4, c, 64); }, PI * (100.0 - 36.0) / 2, 10, 6},
    {"line", [](ShapeBuilder& b, Color c) { b.add_polyline(std::vector<Vec2>{{40, 50}, {60, 50}}, c, 4); }, 80.0, 0, 0},
};

TEST(Feather, EdgesRampToClearOverOneUnitAndKeepTheShapesSize) {
  const Color ink{0.2f, 0.4f, 0.6f, 0.8f};
  for (const auto& c : kFeatherCases) {
    SCOPED_TRACE(c.name);
    ShapeBuilder hard;
    c.draw(hard, ink);
    for (const auto& v : hard.vertices) EXPECT_FLOAT_EQ(v.color.a, ink.a);  // no feather: hard edges
    ShapeBuilder soft;
    soft.feather = 1.0f;
    c.draw(soft, ink);
    int clear = 0;
    for (const auto& v : soft.vertices) {
      // Every corner is either solid or clear, in the shape's own colour.
      EXPECT_TRUE(v.color.a == ink.a || v.color.a == 0.0f) << v.color.a;
      EXPECT_FLOAT_EQ(v.color.r, ink.r);
      if (v.color.a == 0.0f) ++clear;
      if (c.reach > 0) {
        const float d = v.position.distance_to({50, 50});
        // Clear corners lie half a unit outside the edges, solid ones half a unit inside.
        if (v.color.a == 0.0f) {
          // With reach 10 and a hole at 6, clear corners lie at 10.5 or 5.5, and solid ones
          // between 6.5 and 9.5.
          const bool outer = std::fabs(d - (c.reach + 0.5f)) < 1e-3f;
          const bool inner = c.inner > 0 && std::fabs(d - (c.inner - 0.5f)) < 1e-3f;
          EXPECT_TRUE(outer || inner) << d;
        } else {
          EXPECT_LE(d, c.reach - 0.5f + 1e-3f);
          if (c.inner > 0) {
            EXPECT_GE(d, c.inner + 0.5f - 1e-3f);
          }
        }
      } else {
        // The line is 4 wide, so half of it plus half a unit of feather makes 2.5.
        EXPECT_LE(std::fabs(v.position.y - 50.0f), 2.5f + 1e-3f);
      }
    }
    // Without this a mesh with no fade at all would get past the loop's clear-or-solid test.
    EXPECT_GT(clear, 0);
    // The ramp straddles the edge: what the shape covers stays its hard area.
    EXPECT_NEAR(covered_area(soft) / ink.a, c.hard_area, c.hard_area * 0.02);
    // Dividing by the ink's alpha of 0.8 leaves pure area. The leeway of two percent takes in the
    // curves drawn as straight segments.
    EXPECT_NEAR(covered_area(hard) / ink.a, c.hard_area, c.hard_area * 0.02);
  }
}

TEST(Feather, ALineThinnerThanThePixelFadesInsteadOfVanishing) {
  ShapeBuilder b;
  b.feather = 1.0f;
  // The line is narrower than the feather, so there is no room for a solid core; lower alpha has
  // to stand in for the missing width.
  b.add_polyline(std::vector<Vec2>{{0, 0}, {30, 0}}, Color{1, 1, 1, 1}, 0.4f);
  float top = 0;
  for (const auto& v : b.vertices) top = std::max(top, v.color.a);
  EXPECT_NEAR(top, 0.4f, 1e-4f);  // the alpha its coverage of a pixel gives
  EXPECT_NEAR(covered_area(b), 0.4 * 30.0, 0.4 * 30.0 * 0.02);
}

}  // namespace
}  // namespace vg
