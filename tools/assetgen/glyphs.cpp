/*
 * Paints small decorative motifs, from leaves and stars to coins and snowflakes, by building paths
 * and point lists around an anchor point and handing them to the Painter. Nothing is kept between
 * calls, so a glyph depends on its arguments and the painter's state. Later calls paint over
 * earlier ones, which makes the order inside a function its layering: halos, rims and ink strokes
 * come first, highlights last. Filled shapes mostly take their outline from style_of, while open
 * strokes get one by being drawn twice, wide in ink and then narrower in colour. Offsets with
 * negative y point up.
 */
#include "glyphs.h"

#include <cmath>

namespace vg::art {

namespace {
constexpr float PI = 3.14159265358979f;
}

// Sets just fill and line width; the line colour keeps the default of Style unless the caller
// replaces it, as g_coin does for its inner disc.
Style style_of(Rgba fill, float line) {
  Style s;
  s.fill = fill;
  s.line_width = line;
  return s;
}

void g_leaf(Painter& g, V2 c, float length, float angle, Rgba col, float line) {
  // d is half the leaf's length, so the blade runs from c - d to c + d. n is the sideways bulge of
  // the control points, not the real half-width: for length 40 it is 11 long, and the curve swells
  // to about 7.4 at its middle.
  const V2 d = polar(angle, length * 0.5f);
  const V2 n{-d.y * 0.55f, d.x * 0.55f};
  Path p;
  p.move(c - d).cubic(c - d * 0.3f + n, c + d * 0.5f + n * 0.8f, c + d).cubic(c + d * 0.5f - n * 0.8f, c - d * 0.3f - n, c - d).close();
  g.shape(p, style_of(col, line));
  g.stroke({c - d * 0.85f, c + d * 0.7f}, line * 0.6f, line * 0.3f, shade(col, -0.35f));
}

void g_flower(Painter& g, V2 c, float r, int petals, Rgba petal, Rgba centre, float turn, float line) {
  // Petal centres sit at 0.55r with a half-length of 0.5r, so they reach from 0.05r out to 1.05r.
  // Their crowded inner ends are hidden by the centre disc, which therefore has to be drawn after
  // them. With zero petals the disc alone appears.
  for (int i = 0; i < petals; ++i) {
    const float a = turn + 2 * PI * static_cast<float>(i) / static_cast<float>(petals);
    Path p;
    p.ellipse(c + polar(a, r * 0.55f), r * 0.5f, r * 0.3f, a);
    g.shape(p, style_of(petal, line));
  }
  Path m;
  m.circle(c, r * 0.3f);
  g.shape(m, style_of(centre, line));
}

void g_star(Painter& g, V2 c, float r_out, float r_in, int points, Rgba col, float turn, float line) {
  Polygon poly;
  for (int i = 0; i < points * 2; ++i) {
    // Vertices alternate between outer and inner radius in steps of PI / points, beginning
    // straight up when turn is 0. Four points give eight vertices 45 degrees apart.
    const float a = turn - PI / 2 + PI * static_cast<float>(i) / static_cast<float>(points);
    poly.push_back(c + polar(a, (i % 2) ? r_in : r_out));
  }
  Path p;
  p.add(poly);
  g.shape(p, style_of(col, line));
}

void g_drop(Painter& g, V2 c, float r, Rgba col, float line) {
  Path p;
  // The drop isn't centred on c: with r = 40 the tip is 60 above it and the belly ends about 41
  // below.
  p.move(c + V2{0, -r * 1.5f}).cubic(c + V2{r * 0.6f, -r * 0.6f}, c + V2{r * 1.05f, 0}, c + V2{r, r * 0.2f});
  p.cubic(c + V2{r, r * 1.3f}, c + V2{-r, r * 1.3f}, c + V2{-r, r * 0.2f});
  p.cubic(c + V2{-r * 1.05f, 0}, c + V2{-r * 0.6f, -r * 0.6f}, c + V2{0, -r * 1.5f}).close();
  g.shape(p, style_of(col, line));
  g.dot(c + V2{-r * 0.35f, -r * 0.1f}, r * 0.18f, hex(0xffffff, 0.8f));
}

void g_heart(Painter& g, V2 c, float r, Rgba col, float line) {
  Path p;
  // Runs from the bottom tip up the left lobe, into the notch at -0.45r, and back down the
  // mirrored right side. A change to one half needs the same change, with x negated, in the other.
  p.move(c + V2{0, r * 0.95f});
  p.cubic(c + V2{-r * 0.6f, r * 0.5f}, c + V2{-r * 1.15f, 0}, c + V2{-r * 1.0f, -r * 0.45f});
  p.cubic(c + V2{-r * 0.85f, -r * 1.0f}, c + V2{-r * 0.1f, -r * 1.0f}, c + V2{0, -r * 0.45f});
  p.cubic(c + V2{r * 0.1f, -r * 1.0f}, c + V2{r * 0.85f, -r * 1.0f}, c + V2{r * 1.0f, -r * 0.45f});
  p.cubic(c + V2{r * 1.15f, 0}, c + V2{r * 0.6f, r * 0.5f}, c + V2{0, r * 0.95f}).close();
  g.shape(p, style_of(col, line));
  g.dot(c + V2{-r * 0.5f, -r * 0.45f}, r * 0.16f, hex(0xffffff, 0.75f));
}

void g_shield(Painter& g, V2 c, float r, Rgba col, float line) {
  Path p;
  p.move(c + V2{0, -r}).quad(c + V2{r * 0.5f, -r * 0.75f}, c + V2{r * 0.95f, -r * 0.8f});
  p.cubic(c + V2{r * 1.0f, r * 0.2f}, c + V2{r * 0.5f, r * 0.8f}, c + V2{0, r * 1.05f});
  p.cubic(c + V2{-r * 0.5f, r * 0.8f}, c + V2{-r * 1.0f, r * 0.2f}, c + V2{-r * 0.95f, -r * 0.8f});
  p.quad(c + V2{-r * 0.5f, -r * 0.75f}, c + V2{0, -r}).close();
  g.shape(p, style_of(col, line));
}

void g_arrow(Painter& g, V2 from, V2 to, Rgba shaft, Rgba head, float width) {
  const V2 d = to - from;
  // The floor on the length avoids dividing by zero when both ends coincide; u is then zero as
  // well and the arrow collapses to a point.
  const float l = std::max(len(d), 1e-3f);
  const V2 u = d * (1.0f / l);
  const V2 n{-u.y, u.x};
  // The shaft stops short of the tip so its blunt end stays under the head. At width 10 it ends 12
  // before the tip, while the head's notch lies 20 back and its barbs 26 back.
  g.limb({from, to - u * width * 1.2f}, width, width, shaft, 4.0f, false);
  Path h;
  h.add({to, to - u * width * 2.6f + n * width * 1.5f, to - u * width * 2.0f, to - u * width * 2.6f - n * width * 1.5f});
  g.shape(h, style_of(head, 4.0f));
  for (int s = -1; s <= 1; s += 2) {
    Path f;
    const float fs = static_cast<float>(s);
    f.add({from + u * width * 2.2f, from - u * width * 0.4f + n * fs * width * 1.3f, from});
    g.shape(f, style_of(s < 0 ? hex(0xd64b3c) : hex(0xf2e6c4), 3.0f));
  }
}

void g_bow(Painter& g, V2 c, float size, float angle, Rgba wood) {
  const V2 up = polar(angle - PI / 2, size);
  const V2 fwd = polar(angle, size * 0.55f);
  // size is half the bow's height, measured from c to a tip. The string goes down first so that
  // the limbs cover its ends, and both limbs start at the point the grip disc later hides.
  const V2 top = c + up, bottom = c - up;
  g.stroke({top - fwd * 0.2f, bottom - fwd * 0.2f}, 3.0f, 3.0f, hex(0xf4ecd0));
  g.limb(quad_points(c + fwd * 0.3f, c + fwd * 0.6f + up * 0.6f, top - fwd * 0.2f, 16), size * 0.14f, size * 0.07f, wood, 4.0f, false);
  g.limb(quad_points(c + fwd * 0.3f, c + fwd * 0.6f - up * 0.6f, bottom - fwd * 0.2f, 16), size * 0.14f, size * 0.07f, wood, 4.0f, false);
  Path grip;
  grip.circle(c + fwd * 0.3f, size * 0.1f);
  g.shape(grip, style_of(hex(0x5a3a22), 3.0f));
}

void g_sun(Painter& g, V2 c, float r, Rgba col, int rays) {
  for (int i = 0; i < rays; ++i) {
    const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(rays);
    Path t;
    t.add({c + polar(a - 0.16f, r * 1.05f), c + polar(a, r * 1.6f), c + polar(a + 0.16f, r * 1.05f)});
    g.shape(t, style_of(shade(col, 0.1f), 4.0f));
  }
  Path d;
  d.circle(c, r);
  g.shape(d, style_of(col, 5.0f));
}

void g_moon(Painter& g, V2 c, float r, float angle, Rgba col) {
  Polygon poly;
  // The outer arc runs forwards and the inner one backwards, giving one closed loop that doesn't
  // cross itself. The inner circle is smaller and shifted away from angle, so the crescent is
  // thickest, 0.67r, on the side facing angle, and the horns nearly close opposite.
  for (int i = 0; i <= 32; ++i) {
    const float a = angle - 2.4f + 4.8f * static_cast<float>(i) / 32.0f;
    poly.push_back(c + polar(a, r));
  }
  const V2 c2 = c + polar(angle, -r * 0.45f);
  for (int i = 32; i >= 0; --i) {
    const float a = angle - 2.0f + 4.0f * static_cast<float>(i) / 32.0f;
    poly.push_back(c2 + polar(a, r * 0.78f));
  }
  Path p;
  p.add(poly);
  g.shape(p, style_of(col, 5.0f));
}

void g_mushroom(Painter& g, V2 c, float size, Rgba cap, Rgba spots) {
  // c lies near the rim of the cap, not in the middle of the glyph: the stem goes 0.7 size down
  // and the dome about 0.62 size up. The stem is drawn first so the rim overlaps its top.
  Path stem;
  stem.move(c + V2{-size * 0.2f, 0}).quad(c + V2{-size * 0.26f, size * 0.55f}, c + V2{-size * 0.3f, size * 0.7f});
  stem.line(c + V2{size * 0.3f, size * 0.7f}).quad(c + V2{size * 0.26f, size * 0.55f}, c + V2{size * 0.2f, 0}).close();
  g.shape(stem, style_of(hex(0xf3e4c6), 4.5f));
  Path dome;
  dome.move(c + V2{-size * 0.7f, size * 0.08f});
  dome.cubic(c + V2{-size * 0.7f, -size * 0.85f}, c + V2{size * 0.7f, -size * 0.85f}, c + V2{size * 0.7f, size * 0.08f});
  dome.quad(c + V2{0, size * 0.22f}, c + V2{-size * 0.7f, size * 0.08f}).close();
  g.shape(dome, style_of(cap, 5.0f));
  g.dot(c + V2{-size * 0.3f, -size * 0.28f}, size * 0.11f, spots);
  g.dot(c + V2{size * 0.12f, -size * 0.42f}, size * 0.08f, spots);
  g.dot(c + V2{size * 0.38f, -size * 0.15f}, size * 0.07f, spots);
}

void g_orb(Painter& g, V2 c, float r, Rgba col) {
  Path halo;
  halo.circle(c, r * 1.6f);
  // The glow fades to zero alpha exactly at the halo's edge, so no visible circle is left around
  // it.
  g.radial(halo, c, r * 1.6f, with_alpha(col, 0.5f), with_alpha(col, 0.0f));
  Path o;
  o.circle(c, r);
  g.shape(o, style_of(col, 5.0f));
  g.dot(c + V2{-r * 0.35f, -r * 0.35f}, r * 0.22f, hex(0xffffff, 0.85f));
}

void g_spiral(Painter& g, V2 c, float r, float turns, float width, Rgba col, float turn) {
  Polygon pts;
  // Uses 48 segments a turn, so 2.5 turns give 121 points. turns must be at least 1/48, because t
  // divides by n.
  const int n = static_cast<int>(turns * 48);
  for (int i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    pts.push_back(c + polar(turn + t * turns * 2 * PI, r * (0.12f + 0.88f * t)));
  }
  // The ink pass is 8 wider at both ends, which leaves a border of 4 on either side of the
  // coloured pass.
  g.stroke(pts, width * 0.5f + 8, width + 8, ink());
  g.stroke(pts, width * 0.5f, width, col);
}

void g_bolt(Painter& g, V2 c, float s, Rgba col, float angle) {
  // The outline is in units of s around the origin, from -1 to 1 in height, so rotating before
  // adding c turns the bolt about its own centre.
  const V2 pts[] = {{0.15f, -1.0f}, {-0.45f, 0.1f}, {-0.02f, 0.1f}, {-0.2f, 1.0f}, {0.5f, -0.2f}, {0.05f, -0.2f}, {0.35f, -1.0f}};
  Polygon poly;
  for (auto p : pts) poly.push_back(c + rot(p * s, angle));
  Path path;
  path.add(poly);
  g.shape(path, style_of(col, 5.0f));
}

void g_sparkle(Painter& g, V2 c, float r, Rgba col) { g_star(g, c, r, r * 0.28f, 4, col, 0, 3.0f); }

void g_gem(Painter& g, V2 c, float r, Rgba col) {
  Path p;
  p.add({c + V2{-r * 0.6f, -r * 0.7f}, c + V2{r * 0.6f, -r * 0.7f}, c + V2{r, -r * 0.15f}, c + V2{0, r}, c + V2{-r, -r * 0.15f}});
  g.shape(p, style_of(col, 5.0f));
  g.stroke({c + V2{-r, -r * 0.15f}, c + V2{r, -r * 0.15f}}, 2.5f, 2.5f, shade(col, -0.3f));
  g.stroke({c + V2{-r * 0.3f, -r * 0.15f}, c + V2{0, r * 0.9f}}, 2.0f, 2.0f, shade(col, -0.3f));
  g.stroke({c + V2{r * 0.3f, -r * 0.15f}, c + V2{0, r * 0.9f}}, 2.0f, 2.0f, shade(col, 0.35f));
  g.dot(c + V2{-r * 0.3f, -r * 0.42f}, r * 0.12f, hex(0xffffff, 0.9f));
}

void g_coin(Painter& g, V2 c, float r) {
  Path edge;
  // The darker disc is shifted down by 0.12r under a slightly smaller face, so about 0.2r of it
  // shows below as the coin's thickness, while the face covers it at the top.
  edge.ellipse(c + V2{0, r * 0.12f}, r, r);
  g.shape(edge, style_of(hex(0xc98a1e), 5.0f));
  Path face;
  face.circle(c, r * 0.92f);
  g.shape(face, style_of(hex(0xffc94a), 4.0f));
  Path in;
  in.circle(c, r * 0.62f);
  Style s = style_of(hex(0xffdc72), 3.0f);
  s.line = hex(0xc98a1e);
  g.shape(in, s);
  g_star(g, c, r * 0.36f, r * 0.16f, 4, hex(0xfff2b8), 0, 2.0f);
}

void g_ring_band(Painter& g, V2 c, float r, float width, Rgba col) {
  g.ring(c, r, width + 8, ink());
  g.ring(c, r, width, col);
  g.stroke(arc_points(c, r - width * 0.15f, 3.4f, 4.6f, 16), width * 0.3f, width * 0.3f, shade(col, 0.5f));
}

void g_thorns(Painter& g, V2 c, float r, int count, Rgba col, float turn) {
  for (int i = 0; i < count; ++i) {
    const float a = turn + 2 * PI * static_cast<float>(i) / static_cast<float>(count);
    Path t;
    // Bases lie inside radius r and tips outside it, so the thorns straddle a ring of that radius;
    // the ring itself is not drawn here.
    t.add({c + polar(a - 0.22f, r * 0.7f), c + polar(a, r * 1.15f), c + polar(a + 0.22f, r * 0.7f)});
    g.shape(t, style_of(col, 4.0f));
  }
}

void g_snowflake(Painter& g, V2 c, float r, Rgba col) {
  // The whole flake is drawn in ink before any colour goes on. Doing both passes arm by arm would
  // lay the ink of later arms across the coloured centre. Stroke widths are fixed and don't scale
  // with r.
  for (int pass = 0; pass < 2; ++pass) {
    const float w = pass == 0 ? 18.0f : 9.0f;
    const Rgba cc = pass == 0 ? ink() : col;
    for (int i = 0; i < 6; ++i) {
      const float a = PI * static_cast<float>(i) / 3.0f;
      const V2 tip = c + polar(a, r);
      g.stroke({c, tip}, w, w * 0.8f, cc);
      const V2 m = c + polar(a, r * 0.6f);
      g.stroke({m, m + polar(a + 0.7f, r * 0.28f)}, w * 0.7f, w * 0.6f, cc);
      g.stroke({m, m + polar(a - 0.7f, r * 0.28f)}, w * 0.7f, w * 0.6f, cc);
    }
  }
}

void g_wisp(Painter& g, V2 c, float r, Rgba col) {
  Path tail;
  tail.move(c + V2{-r, 0}).cubic(c + V2{-r, r * 1.2f}, c + V2{r * 0.2f, r * 1.4f}, c + V2{r * 0.9f, r * 1.6f});
  tail.cubic(c + V2{r * 0.4f, r * 0.9f}, c + V2{r * 1.0f, r * 0.6f}, c + V2{r, 0});
  tail.cubic(c + V2{r, -r * 1.3f}, c + V2{-r, -r * 1.3f}, c + V2{-r, 0}).close();
  g.shape(tail, style_of(col, 5.0f));
  g.dot(c + V2{-r * 0.35f, -r * 0.1f}, r * 0.14f, ink());
  g.dot(c + V2{r * 0.35f, -r * 0.1f}, r * 0.14f, ink());
}

void g_swirl_wind(Painter& g, V2 c, float r, Rgba col) {
  for (int i = 0; i < 3; ++i) {
    const float y = (static_cast<float>(i) - 1) * r * 0.55f;
    const float w = r * (1.0f - 0.2f * static_cast<float>(i % 2));
    Polygon p = quad_points(c + V2{-w, y}, c + V2{0, y - r * 0.1f}, c + V2{w * 0.6f, y}, 14);
    // The curl's centre is 0.16r above the line's end and its arc starts at PI / 2, straight below
    // that centre. Its first point thus coincides with the end of the line, and the joined points
    // form one unbroken stroke.
    const Polygon curl = arc_points(c + V2{w * 0.6f, y - r * 0.16f}, r * 0.16f, PI / 2, -PI, 12);
    p.insert(p.end(), curl.begin(), curl.end());
    g.stroke(p, 18, 14, ink());
    g.stroke(p, 10, 6, col);
  }
}

}  // namespace vg::art
