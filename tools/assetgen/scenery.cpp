// Effects, props, grounds, the camp and courtyard pictures, the app icon and the UI icons.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "art.h"
#include "glyphs.h"
#include "platform/core/pcg32.h"

namespace vg::art {

namespace {

// Paints the game's pictures in code: sheets of effects, props and landmarks, wrapping ground
// textures, two large scenes, the app icon and the UI icons. The functions after the anonymous
// namespace create an Image, hand it to a Painter and let the helpers above them draw from back to
// front, so the order of calls decides what covers what. Sheet cells are painted in a frame of
// their own, passed through finish_sprite and then copied into place. Random placement comes from
// Pcg32 with fixed seeds, so adding or moving a draw from a generator changes whatever is placed
// after it.
constexpr float PI = 3.14159265358979f;

// Cubic ease whose slope is zero at 0 and at 1, so neighbouring noise cells meet without a visible
// crease. It doesn't clamp, so callers bring t into 0..1 first. For example 0.25 gives 0.0625 *
// 2.5 = 0.156, and 0.5 stays 0.5.
float smooth(float t) { return t * t * (3 - 2 * t); }

// Value noise that wraps with the given period (in lattice cells), so pictures tile.
class TileNoise {
 public:
  // Fills the lattice row by row from the seed. Both sizes must be positive, because wrap()
  // divides by them.
  TileNoise(std::uint64_t seed, int gw, int gh) : gw_(gw), gh_(gh), v_(static_cast<std::size_t>(gw * gh)) {
    Pcg32 rng(seed);
    for (auto& x : v_) x = rng.randf();
  }
  // u, v in lattice units.
  float at(float u, float v) const {
    // floor rather than a plain cast, so that negative coordinates step down to the lower cell and
    // the fractions u - fu and v - fv stay between 0 and 1.
    const float fu = std::floor(u), fv = std::floor(v);
    const int x0 = wrap(static_cast<int>(fu), gw_), y0 = wrap(static_cast<int>(fv), gh_);
    // The far corner wraps as well, which is what makes the noise tile: with 4 columns, u = 3.5
    // blends column 3 with column 0.
    const int x1 = wrap(x0 + 1, gw_), y1 = wrap(y0 + 1, gh_);
    const float tx = smooth(u - fu), ty = smooth(v - fv);
    const float a = get(x0, y0), b = get(x1, y0), c = get(x0, y1), d = get(x1, y1);
    return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
  }

 private:
  // The % operator keeps the sign of its left operand, so n is added before the second remainder:
  // for i = -1 and n = 4 that is -1 + 4 = 3, a valid index.
  static int wrap(int i, int n) { return ((i % n) + n) % n; }
  float get(int x, int y) const { return v_[static_cast<std::size_t>(y * gw_ + x)]; }
  int gw_, gh_;
  std::vector<float> v_;
};

// Fractal noise over an image of size (w, h) that tiles: octave k uses a lattice of base << k cells.
float fbm(const std::vector<TileNoise>& oct, float x, float y, float w, float h, int base_x, int base_y) {
  // Halves the weight from one octave to the next and divides by the total weight, so the result
  // keeps the range of the lattice values whatever the octave count. Four octaves sum to 0.9375.
  // The list must not be empty, since norm would then be 0.
  float sum = 0, amp = 0.5f, norm = 0;
  for (std::size_t k = 0; k < oct.size(); ++k) {
    // Maps the full image width to a whole number of lattice cells: with base_x = 4 and k = 2, x =
    // w lands on 16, which wraps to cell 0. This holds only if base_x and base_y are the values
    // that were given to octaves().
    const float sx = static_cast<float>(base_x << k) / w, sy = static_cast<float>(base_y << k) / h;
    sum += oct[k].at(x * sx, y * sy) * amp;
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

// Builds one lattice per octave, doubling the cell count each time. Each gets its own seed, so the
// finer layers aren't repeats of the coarse one. The same bases have to be passed on to fbm().
std::vector<TileNoise> octaves(std::uint64_t seed, int base_x, int base_y, int count) {
  std::vector<TileNoise> out;
  for (int k = 0; k < count; ++k) out.emplace_back(seed + static_cast<std::uint64_t>(k) * 7919u, base_x << k, base_y << k);
  return out;
}

Style sty(Rgba c, float lw = 4.0f) { return style_of(c, lw); }

// ---------------------------------------------------------------- effects

void vfx_frame(Painter& g, bool arcane, int row, int frame, V2 c, float R) {
  // Paints one cell of an effect sheet: arcane and row choose the effect, frame its moment in
  // time. Dividing by 3 makes the fourth frame land exactly on t = 1, so a different column count
  // in vfx_sheet() needs a different divisor here.
  const float t = static_cast<float>(frame) / 3.0f;  // 0 .. 1 over the four frames
  // Falls only to 0.75, so the last frame is still clearly visible.
  const float fade = 1.0f - 0.25f * t;
  if (!arcane) {
    switch (row) {
      case 0: {  // thorn halo: a spinning wreath of thorns opening outward
        const float r = R * (0.45f + 0.4f * t);
        // The wider dark ring goes first and the green one covers its middle, leaving a dark rim
        // on both sides. The root strokes below get their outline in the same way.
        g.ring(c, r, 12, with_alpha(ink(), 0.8f * fade));
        g.ring(c, r, 7, with_alpha(hex(0x8fe1bd), fade));
        g_thorns(g, c, r * 1.05f, 9, with_alpha(hex(0xb6e06a), fade), t * 0.9f);
        // 2.094 is a third of a turn, which spaces the three leaves evenly. The added PI / 2 turns
        // them from pointing outward to lying along the ring.
        for (int i = 0; i < 3; ++i) g_leaf(g, c + polar(t * 1.5f + static_cast<float>(i) * 2.094f, r), 34, t * 1.5f + static_cast<float>(i) * 2.094f + PI / 2, with_alpha(hex(0x7fcf6a), fade), 3);
        break;
      }
      case 1: {  // root pulse: roots cracking out from the centre with a shock ring
        const float r = R * (0.3f + 0.65f * t);
        g.ring(c, r, 10 * fade + 2, with_alpha(hex(0xe5a85f), 0.8f * fade));
        for (int i = 0; i < 7; ++i) {
          const float a = static_cast<float>(i) * 2 * PI / 7 + 0.3f;
          // The roots reach full length before the ring does: t * 1.6 passes 1 by the third frame,
          // so the lengths are 0.35, 0.62, 0.85 and 0.85 of R while the ring keeps growing to 0.95
          // R.
          const float l = R * (0.35f + 0.5f * std::min(1.0f, t * 1.6f));
          const Polygon p = quad_points(c, c + polar(a + 0.35f, l * 0.5f), c + polar(a, l), 12);
          g.stroke(p, 20, 5, with_alpha(ink(), fade));
          g.stroke(p, 13, 2, with_alpha(hex(0xb8783e), fade));
        }
        g.dot(c, 16, with_alpha(ink(), fade));
        g.dot(c, 11, with_alpha(hex(0xf2c27a), fade));
        break;
      }
      case 2: {  // fireflies: a bright spark that flares and scatters
        // The half sine wave is zero in the first and last frames, so the core swells from 0.25 R
        // to 0.38 R in the middle two frames and shrinks back.
        const float r = R * (0.25f + 0.15f * std::sin(t * PI));
        Path glow;
        glow.circle(c, R * 0.9f);
        // The outer stop keeps the same rgb and lowers just the alpha, so the glow thins out
        // without a change of hue.
        g.radial(glow, c, R * 0.9f, hex(0xfff08a, 0.7f * fade), hex(0xfff08a, 0.0f));
        g_orb(g, c, r, with_alpha(hex(0xfff6b0), fade));
        for (int i = 0; i < 5; ++i) g_sparkle(g, c + polar(static_cast<float>(i) * 1.256f + t, R * (0.4f + 0.4f * t)), 12.0f * fade + 4, hex(0xfff08a, fade));
        break;
      }
      default: {  // sunseed: a golden seed bursting into rays
        const float r = R * (0.3f + 0.25f * t);
        Path glow;
        glow.circle(c, R * 0.95f);
        g.radial(glow, c, R * 0.95f, hex(0xffe27a, 0.65f * fade), hex(0xffe27a, 0.0f));
        g_sun(g, c, r, with_alpha(hex(0xffce63), fade), 12);
        g_drop(g, c + V2{0, 4}, r * 0.45f, with_alpha(hex(0xc98a3e), fade), 3);
        break;
      }
    }
  } else {
    switch (row) {
      case 0: {  // spore field: purple puffs swelling
        for (int i = 0; i < 7; ++i) {
          const float a = static_cast<float>(i) * 0.9f;
          // i % 3 puts the puffs at three distances, 0.175 R apart, while steps of 0.9 radians
          // carry seven of them almost exactly once around. At t = 1 the outermost even puff has
          // its centre at 0.7 R and a radius of 0.3 R, so it just touches R.
          const V2 p = c + polar(a, R * (0.2f + 0.35f * static_cast<float>(i % 3) / 2.0f + 0.15f * t));
          const float r = R * (0.18f + 0.12f * t) * (1.0f - 0.15f * static_cast<float>(i % 2));
          Path puff;
          puff.circle(p, r);
          g.radial(puff, p, r, hex(0xd6a0f0, 0.85f * fade), hex(0xbd74df, 0.25f * fade));
        }
        for (int i = 0; i < 9; ++i) g.dot(c + polar(static_cast<float>(i) * 0.7f + t, R * (0.3f + 0.5f * t)), 4, hex(0xf0d8ff, fade));
        break;
      }
      case 1: {  // moon boomerang: a spinning crescent with its trail
        const float a = t * 2.4f;
        // The trail ends 0.4 radians behind the crescent's angle and widens from 4 to 16 towards
        // it. It is drawn before the push because its angles already include a.
        g.stroke(arc_points(c, R * 0.55f, a - 2.2f, a - 0.4f, 20), 4, 16, with_alpha(hex(0xcdb6ff), 0.6f * fade));
        // Turns the drawing about c instead of the image origin: move c to the origin, rotate,
        // move back, in that order because then() applies the left transform first. The pop below
        // must match this push, or later shapes would be rotated too.
        g.push(Affine::translate(-c.x, -c.y).then(Affine::rotation(a)).then(Affine::translate(c.x, c.y)));
        g_moon(g, c, R * 0.5f, 0, with_alpha(hex(0xe8deff), fade));
        g.pop();
        break;
      }
      case 2: {  // guardian wisp: a little ghost flaring bright
        Path glow;
        glow.circle(c, R * 0.9f);
        g.radial(glow, c, R * 0.9f, hex(0xcff6ff, 0.6f * fade), hex(0xcff6ff, 0.0f));
        g_wisp(g, c + V2{0, -R * 0.1f * t}, R * (0.35f + 0.05f * std::sin(t * PI)), with_alpha(hex(0xdff8ff), fade));
        for (int i = 0; i < 4; ++i) g_sparkle(g, c + polar(static_cast<float>(i) * 1.57f + 0.7f, R * (0.55f + 0.2f * t)), 10, hex(0xffffff, fade));
        break;
      }
      default: {  // vorn nova: a magenta star blast and rings
        // The rings grow from 0.35 R to 0.9 R while the star below shrinks from 0.55 R to 0.35 R,
        // so the blast seems to leave its core behind.
        const float r = R * (0.35f + 0.55f * t);
        g.ring(c, r, 10 * fade + 3, with_alpha(hex(0xda72ff), 0.8f * fade));
        g.ring(c, r * 0.7f, 5, with_alpha(hex(0xffd0ff), 0.7f * fade));
        g_star(g, c, R * (0.55f - 0.2f * t), R * 0.2f, 8, with_alpha(hex(0xda72ff), fade), t);
        g_orb(g, c, R * 0.16f, with_alpha(hex(0xffe0ff), fade));
        break;
      }
    }
  }
}

// Paints one cell of the six-frame bloom sheet. Row 0 is the opening flower and any other row is
// the ring of petals. The divisor 5 belongs to the six columns of bloom_burst_sheet(), so that the
// last frame reaches t = 1.
void bloom_frame(Painter& g, int row, int frame, V2 c, float R) {
  const float t = static_cast<float>(frame) / 5.0f;
  if (row == 0) {
    // The bloom emblem opening: bud, petals unfurling, full bloom with a flash, then scattering.
    const float open = std::min(1.0f, t * 1.6f);
    // Row 0 keeps full opacity in all its frames; its movement comes from open, which is 0.96 in
    // frame 3 and capped at 1 from frame 4.
    const float fade = 1.0f;
    Path glow;
    glow.circle(c, R);
    g.radial(glow, c, R, hex(0xbff095, 0.7f), hex(0xbff095, 0.0f));
    if (frame >= 2) {
      // A soft light burst behind the flower, no outline.
      Polygon star;
      const float ro = R * (0.72f + 0.25f * t), ri = R * 0.42f;
      // The 24 points lie 15 degrees apart and alternate between the outer and inner radius, which
      // makes a star with 12 tips, turning slowly with t.
      for (int i = 0; i < 24; ++i) star.push_back(c + polar(t + PI * static_cast<float>(i) / 12.0f, (i % 2) ? ri : ro));
      Path sp;
      sp.add(star);
      g.radial(sp, c, ro, hex(0xfffbe0, 0.95f), hex(0xd8ffb0, 0.5f));
    }
    if (frame >= 3) {
      for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * PI / 4 + 0.2f + t * 0.4f;
        g_leaf(g, c + polar(a, R * (0.5f + 0.35f * t)), 24, a, hex(0x9bd46a, fade), 3);
      }
    }
    // Drawn last so the flower covers the centre of the burst and the inner ends of the leaves.
    // Its radius goes from 0.25 R in the bud to 0.7 R fully open.
    g_flower(g, c, R * (0.25f + 0.45f * open), 6, with_alpha(hex(0xf6a3c0), fade), with_alpha(hex(0xffce63), fade), t * 0.8f, 4);
  } else {
    // A ring of petals sweeping outward.
    const float r = R * (0.3f + 0.6f * t);
    const float fade = 1.0f - 0.6f * t;
    g.ring(c, r, 8, with_alpha(hex(0xbff095), 0.7f * fade));
    for (int i = 0; i < 10; ++i) {
      const float a = static_cast<float>(i) * PI / 5 + t * 1.2f;
      Path p;
      // The extra PI / 2 lays the long axis of the petal along the ring instead of across it.
      p.ellipse(c + polar(a, r), 10, 5, a + PI / 2);
      g.shape(p, sty(with_alpha(i % 2 ? hex(0xf6a3c0) : hex(0xfff8e7), fade), 2.5f));
    }
  }
}

// ---------------------------------------------------------------- props

void tree_round(Painter& g, V2 base, float h, Rgba leaf) {
  // In the props, base is the point on the ground, y grows downward so negative offsets go up, and
  // sizes are fractions of h. The trunk is drawn first and ends at 0.42 h, above the crown's
  // lowest edge at 0.32 h, so the leaves hide its top.
  g.limb({base, base + V2{0, -h * 0.42f}}, h * 0.11f, h * 0.08f, hex(0x7a5436), 4);
  const V2 c = base + V2{0, -h * 0.62f};
  const V2 blobs[] = {{-0.22f, 0.05f}, {0.22f, 0.06f}, {0, -0.16f}, {-0.1f, 0.12f}, {0.12f, -0.02f}};
  const float rad[] = {0.2f, 0.19f, 0.22f, 0.18f, 0.2f};
  // Later blobs overlap the outlines of earlier ones, so the order of the tables shapes the crown.
  // Odd ones are slightly darker to keep the overlaps readable.
  for (int i = 0; i < 5; ++i) {
    Path b;
    b.circle(c + V2{blobs[i].x * h, blobs[i].y * h}, rad[i] * h);
    Style s = sty(i % 2 ? shade(leaf, -0.08f) : leaf, 4.5f);
    s.shade = 0.3f;
    g.shape(b, s);
  }
  for (int i = 0; i < 4; ++i) g.dot(c + V2{(-0.18f + 0.12f * static_cast<float>(i)) * h, (-0.1f + 0.06f * static_cast<float>(i % 2)) * h}, h * 0.018f, hex(0xf6a3c0));
}

// Stacks three tiers from the bottom up, so that each higher tier covers the tip of the one below.
// The lowest spans 0.2 h to 0.52 h and the next starts at 0.44 h; the top tier ends at exactly h.
void tree_pine(Painter& g, V2 base, float h, Rgba leaf) {
  g.limb({base, base + V2{0, -h * 0.25f}}, h * 0.09f, h * 0.07f, hex(0x6b4a30), 4);
  for (int i = 0; i < 3; ++i) {
    const float y = -h * (0.2f + 0.24f * static_cast<float>(i));
    const float w = h * (0.34f - 0.08f * static_cast<float>(i));
    Path t;
    t.move(base + V2{-w, y}).quad(base + V2{0, y + h * 0.06f}, base + V2{w, y}).line(base + V2{0, y - h * 0.32f}).close();
    Style s = sty(shade(leaf, -0.05f * static_cast<float>(i)), 4.5f);
    g.shape(t, s);
  }
}

// Draws the left boulder, then the right one overlapping it, then the moss and a flower, so the
// caps lie over both outlines.
void boulders(Painter& g, V2 base, float h) {
  Path a;
  a.move(base + V2{-h * 0.48f, 0}).cubic(base + V2{-h * 0.52f, -h * 0.42f}, base + V2{-h * 0.05f, -h * 0.5f}, base + V2{h * 0.05f, -h * 0.2f}).line(base + V2{h * 0.05f, 0}).close();
  Style s = sty(hex(0x9aa4a8), 4.5f);
  s.shade = 0.4f;
  g.shape(a, s);
  Path b;
  b.move(base + V2{-h * 0.1f, 2}).cubic(base + V2{-h * 0.1f, -h * 0.32f}, base + V2{h * 0.45f, -h * 0.36f}, base + V2{h * 0.5f, 2}).close();
  g.shape(b, s);
  // Moss caps.
  Path m;
  m.move(base + V2{-h * 0.42f, -h * 0.28f}).quad(base + V2{-h * 0.25f, -h * 0.5f}, base + V2{-h * 0.02f, -h * 0.3f}).quad(base + V2{-h * 0.2f, -h * 0.22f}, base + V2{-h * 0.42f, -h * 0.28f}).close();
  g.shape(m, sty(hex(0x7fbf5a), 3));
  Path m2;
  m2.move(base + V2{h * 0.05f, -h * 0.2f}).quad(base + V2{h * 0.2f, -h * 0.36f}, base + V2{h * 0.4f, -h * 0.2f}).quad(base + V2{h * 0.2f, -h * 0.16f}, base + V2{h * 0.05f, -h * 0.2f}).close();
  g.shape(m2, sty(hex(0x8fcf6a), 3));
  g_flower(g, base + V2{h * 0.36f, -h * 0.04f}, h * 0.06f, 5, hex(0xfff8e7), hex(0xffce63), 0, 2.5f);
}

void shrub(Painter& g, V2 base, float h) {
  for (int i = 0; i < 4; ++i) {
    Path b;
    b.circle(base + V2{(-0.26f + 0.17f * static_cast<float>(i)) * h, -h * (0.2f + 0.08f * static_cast<float>(i % 2))}, h * 0.2f);
    g.shape(b, sty(i % 2 ? hex(0x5fae55) : hex(0x6fbf5a), 4));
  }
  const Rgba cols[] = {hex(0xf6a3c0), hex(0xffce63), hex(0xcbb1ff), hex(0xfff8e7)};
  // (i * 5) % 3 runs 0, 2, 1, 0, 2, 1, which puts the flowers at heights 0.3, 0.54 and 0.42 of h
  // in turn, so they don't form a visible row.
  for (int i = 0; i < 6; ++i)
    g_flower(g, base + V2{(-0.33f + 0.13f * static_cast<float>(i)) * h, -h * (0.3f + 0.12f * static_cast<float>((i * 5) % 3))}, h * 0.07f, 5, cols[i % 4], hex(0xffce63), static_cast<float>(i), 2.2f);
}

void fallen_log(Painter& g, V2 base, float h) {
  Path log;
  // The trunk spans 0.28 h to 0.02 h above the base, so its middle is 0.15 h up. The cut end and
  // its growth ring below use that same height and must move with it.
  log.round_rect(base.x - h * 0.45f, base.y - h * 0.28f, h * 0.9f, h * 0.26f, h * 0.12f);
  Style s = sty(hex(0x8a6040), 4.5f);
  g.shape(log, s);
  for (int i = 0; i < 4; ++i) g.stroke({base + V2{-h * 0.35f + h * 0.18f * static_cast<float>(i), -h * 0.22f}, base + V2{-h * 0.28f + h * 0.18f * static_cast<float>(i), -h * 0.08f}}, 3, 3, hex(0x5a3d28));
  Path end;
  end.ellipse(base + V2{h * 0.42f, -h * 0.15f}, h * 0.07f, h * 0.12f);
  g.shape(end, sty(hex(0xd8b27a), 3.5f));
  g.ring(base + V2{h * 0.42f, -h * 0.15f}, h * 0.05f, 2, hex(0x9a7048));
  g_mushroom(g, base + V2{-h * 0.25f, -h * 0.34f}, h * 0.14f, hex(0xd9543e), hex(0xfbeedd));
  g_mushroom(g, base + V2{-h * 0.08f, -h * 0.3f}, h * 0.1f, hex(0xe8843e), hex(0xfbeedd));
  g_mushroom(g, base + V2{h * 0.3f, -h * 0.02f}, h * 0.12f, hex(0xbd74df), hex(0xfbeedd));
}

void hedge(Painter& g, V2 base, float h) {
  Path b;
  b.round_rect(base.x - h * 0.42f, base.y - h * 0.55f, h * 0.84f, h * 0.56f, h * 0.16f);
  g.shape(b, sty(hex(0x4f9a45), 4.5f));
  for (int i = 0; i < 9; ++i) {
    // Columns repeat after 5 leaves and rows change after 3, so nine leaves fill three rows with
    // staggered starts: columns 0 to 2, then 3, 4, 0, then 1 to 3.
    const V2 p = base + V2{(-0.3f + 0.15f * static_cast<float>(i % 5)) * h, -h * (0.16f + 0.14f * static_cast<float>(i / 3 % 3))};
    g_leaf(g, p, h * 0.12f, -0.8f + 0.5f * static_cast<float>(i % 3), hex(0x6fbf5a), 2.5f);
  }
  for (int i = 0; i < 3; ++i) g.dot(base + V2{(-0.15f + 0.15f * static_cast<float>(i)) * h, -h * 0.46f}, h * 0.025f, hex(0xf6a3c0));
}

// ---------------------------------------------------------------- landmarks

// A pebble or standing stone of the landmark rings, outlined and shaded like the props.
void stone(Painter& g, V2 base, float w, float h, Rgba col, float lean = 0) {
  // lean shifts just the top point and the upper control points, so a tilted stone keeps its feet
  // in place. The closing curve bulges below base.y, by 0.09 h at its middle, which rounds the
  // foot.
  Path p;
  p.move(base + V2{-w * 0.5f, 0})
      .cubic(base + V2{-w * 0.55f + lean, -h * 0.8f}, base + V2{-w * 0.2f + lean, -h}, base + V2{lean, -h})
      .cubic(base + V2{w * 0.25f + lean, -h}, base + V2{w * 0.55f + lean, -h * 0.7f}, base + V2{w * 0.5f, 0})
      .quad(base + V2{0, h * 0.18f}, base + V2{-w * 0.5f, 0})
      .close();
  Style s = sty(col, 3.0f);
  s.shade = 0.38f;
  g.shape(p, s);
}

// The stone block every landmark stands on: a top face over its 98 x 60 footprint
// (centred on c, a little raised) and a front face below it.
void plinth(Painter& g, V2 c, Rgba top, Rgba side, int bands) {
  // The front block goes first because the top face covers its upper part. The front reaches c.y +
  // 36 and the face c.y + 22, which leaves a strip of 14 visible as the block's height.
  Path front;
  front.round_rect(c.x - 49, c.y - 14, 98, 50, 10);
  Style fs = sty(side, 4.0f);
  fs.shade = 0.45f;
  g.shape(front, fs);
  Path face;
  face.round_rect(c.x - 46, c.y - 32, 92, 54, 10);
  Style ts = sty(top, 4.0f);
  ts.shade = 0.18f;
  ts.highlight = 0.3f;
  g.shape(face, ts);
  // Carved grooves where the accent runes glow.
  for (int b = 0; b < bands; ++b) {
    // The first groove lies near the front edge and a second one near the back. Further bands
    // would land on the second, so bands is meant to be at most 2.
    const float y = b == 0 ? 16.0f : -14.0f;
    g.stroke({c + V2{-36, y}, c + V2{36, y}}, 6.0f, 6.0f, shade(top, -0.35f));
  }
  // Cracks and a moss cap on a corner.
  g.stroke(quad_points(c + V2{-30, -26}, c + V2{-22, -18}, c + V2{-26, -6}, 6), 2.0f, 1.0f, shade(top, -0.3f));
  Path moss;
  moss.move(c + V2{14, -33}).quad(c + V2{34, -42}, c + V2{47, -26}).quad(c + V2{40, -22}, c + V2{30, -26}).quad(c + V2{22, -24}, c + V2{14, -33}).close();
  g.shape(moss, sty(hex(0x7fbf5a), 2.5f));
}

// Paints the surroundings chosen by look, then the plinth over them in all cases. The plinth
// therefore hides the middle of whatever came before, such as the crossing of the spears and the
// inner ends of the roots. Looks without a case of their own share the ring of stones.
void landmark(Painter& g, int look, V2 c) {
  const Rgba rock = hex(0x9aa4a8), rock_dark = hex(0x6f7a80);
  switch (look) {
    case 1: {  // frost fen: a tilted ice slab under crossed old spears
      Path slab;
      slab.add({c + V2{-70, -24}, c + V2{56, -50}, c + V2{72, 22}, c + V2{-56, 48}});
      Style ss = sty(hex(0xcfeaf2), 4.0f);
      ss.shade = 0.25f;
      ss.highlight = 0.35f;
      g.shape(slab, ss);
      for (int k = 0; k < 2; ++k) {
        // Flipping the sign of y gives the two diagonals: one spear runs from upper left to lower
        // right, the other from lower left to upper right.
        const float sy = k == 0 ? 1.0f : -1.0f;
        const V2 a = c + V2{-86, -62 * sy}, b = c + V2{86, 62 * sy};
        g.limb({a, b}, 6.0f, 5.0f, hex(0x8a6040), 2.5f);
        Path tip;
        // d is the unit vector along the shaft and n is perpendicular to it, so the tip triangle
        // follows either diagonal, 18 long and 14 wide.
        const V2 d = (b - a) * (1.0f / len(b - a));
        const V2 n{-d.y, d.x};
        tip.add({b + d * 18.0f, b + n * 7.0f, b - n * 7.0f});
        g.shape(tip, sty(hex(0xdfe8ea), 2.5f));
      }
      for (int i = 0; i < 5; ++i) {
        // 1.25 radians is close to a fifth of a turn, so the five shards stand almost evenly
        // around the slab.
        const V2 p = c + polar(0.6f + 1.25f * static_cast<float>(i), 96.0f);
        Path cr;
        cr.add({p + V2{-6, 2}, p + V2{0, -18 - 4.0f * static_cast<float>(i % 2)}, p + V2{6, 2}});
        g.shape(cr, sty(hex(0xe6fbff), 2.5f));
      }
      break;
    }
    case 3: {  // five gnarled roots reaching out from the block
      for (int i = 0; i < 5; ++i) {
        // Subtracting PI / 2 starts the first root straight up, since y grows downward. The
        // control point swings back by 0.2 and the end forward by 0.25, which bends all five roots
        // the same way.
        const float a = 2 * PI * static_cast<float>(i) / 5.0f - PI / 2;
        const V2 from = c + polar(a, 30.0f), to = c + polar(a + 0.25f, 132.0f);
        g.limb(quad_points(from, c + polar(a - 0.2f, 85.0f), to, 14), 16.0f, 4.0f, hex(0x7a5436), 3.0f);
        g.dot(c + polar(a - 0.05f, 100.0f), 5.0f, hex(0x7fbf5a));
      }
      break;
    }
    case 4: {  // a worn stone ring with eight crystal studs
      g_ring_band(g, c, 110.0f, 16.0f, hex(0x8a8fa0));
      for (int i = 0; i < 8; ++i) {
        // Uses the same radius of 110 as the band above, so the studs sit on the ring; change both
        // together.
        const V2 p = c + polar(2 * PI * static_cast<float>(i) / 8.0f, 110.0f);
        Path cr;
        cr.add({p + V2{-8, 6}, p + V2{-5, -10}, p + V2{0, -20}, p + V2{5, -10}, p + V2{8, 6}});
        g.shape(cr, sty(hex(0xd9b8ff), 2.5f));
        g.dot(p + V2{-1, -8}, 2.0f, hex(0xffffff, 0.8f));
      }
      break;
    }
    default: {  // a ring of pebbles (moss) or standing stones (twin bands)
      // Both counts are even, so the alternating colours close the ring without two equal
      // neighbours.
      const int n = look == 2 ? 10 : 12;
      for (int i = 0; i < n; ++i) {
        const float a = 2 * PI * static_cast<float>(i) / static_cast<float>(n) + 0.2f;
        const V2 p = c + V2{std::cos(a) * 105.0f, std::sin(a) * 105.0f};
        if (look == 2)
          stone(g, p + V2{0, 10}, 22.0f, 34.0f, i % 2 ? rock : rock_dark, (i % 3 - 1) * 3.0f);
        else
          stone(g, p + V2{0, 6}, 18.0f, 12.0f, i % 2 ? rock : hex(0xa8b0a0));
      }
      if (look == 0)
        for (int i = 0; i < 4; ++i)
          g_flower(g, c + polar(0.9f + 1.6f * static_cast<float>(i), 72.0f), 10.0f, 5, hex(0xfff8e7), hex(0xffce63), 0, 1.6f);
      break;
    }
  }
  // The looks with two colour bands get two grooves, the others one.
  plinth(g, c, look == 1 ? hex(0xb8cdd4) : look == 4 ? hex(0x8c849c) : hex(0xaab2b0),
         look == 1 ? hex(0x7896a2) : look == 4 ? hex(0x5c5470) : hex(0x77817f), (look == 2 || look == 4) ? 2 : 1);
}

// ---------------------------------------------------------------- grounds

struct GroundLook {
  // low and high are the ends of the broad colour blend in ground(), and speck is mixed in over
  // separate patches at up to a fifth.
  Rgba low, high, speck;
  std::uint64_t seed;
};

// Scatters count small decorations over img, with a different set for index 0, index 1 and any
// other index. Positions come from a seed that depends on index, and each decoration is repeated
// across the borders so the picture still tiles.
void ground_details(Image& img, int index, int count, float scale) {
  Pcg32 rng(0x9e3779b97f4a7c15ULL + static_cast<std::uint64_t>(index));
  const float W = static_cast<float>(img.w), H = static_cast<float>(img.h);
  Painter g(img);
  // Tries the nine copies of p shifted by one image width and height, and draws those whose centre
  // lies within reach of the picture. An item at x = 10 is also drawn at W + 10, so the part cut
  // off at the left edge appears at the right.
  auto each_wrap = [&](V2 p, float reach, const std::function<void(V2)>& draw) {
    for (int oy = -1; oy <= 1; ++oy)
      for (int ox = -1; ox <= 1; ++ox) {
        const V2 q = p + V2{static_cast<float>(ox) * W, static_cast<float>(oy) * H};
        if (q.x < -reach || q.y < -reach || q.x > W + reach || q.y > H + reach) continue;
        draw(q);
      }
  };
  for (int i = 0; i < count; ++i) {
    // The random values of an item are all taken here, before any copy is drawn. Taking one inside
    // the callback would make the copies differ and break the seam. The braces matter too: they
    // fix the order of the two draws, x before y.
    const V2 p{rng.randf() * W, rng.randf() * H};
    const int kind = static_cast<int>(rng.bounded(10));
    const float s = (0.7f + rng.randf() * 0.6f) * scale;
    const float a = rng.randf() * 2 * PI;
    // reach has to exceed the longest decoration, or copies that should poke in from outside are
    // skipped. At scale 1.7 it is 108, while the longest veins extend 44 * s, about 97 for the
    // largest s of 2.21.
    each_wrap(p, 40 * scale + 40, [&](V2 q) {
      if (index == 0) {
        if (kind < 5) {  // grass tufts
          // Five blades share a root at q and fan out: each step of k moves the tip 6 * s sideways
          // at a height of 14 * s.
          for (int k = -2; k <= 2; ++k)
            g.stroke(quad_points(q, q + V2{static_cast<float>(k) * 3 * s, -8 * s}, q + V2{static_cast<float>(k) * 6 * s, -14 * s}, 6), 3.2f * s, 0.8f, hex(0x3f7a3a, 0.55f));
        } else if (kind < 7 && (i % 3 == 0 || scale < 1.5f)) {
          // At a scale of 1.5 or more, just the items whose i divides by 3 become flowers; the
          // remaining kinds 5 and 6 fall through to the stones below.
          g_flower(g, q, 7 * s, 5, hex(kind == 5 ? 0xfff8e7 : 0xf6d36a, 0.8f), hex(0xffce63, 0.8f), a, 0);
        } else if (kind < 9) {
          Path st;
          st.ellipse(q, 9 * s, 6 * s, a);
          g.flat(st, hex(0x6b7a5a, 0.45f));
        } else {
          g.dot(q, 20 * s, hex(0x5a9a4a, 0.18f));
        }
      } else if (index == 1) {
        if (kind < 2) {  // ice plates
          Path ice;
          ice.ellipse(q, 30 * s, 18 * s, a * 0.2f);
          g.flat(ice, hex(0xdff6ff, 0.16f));
          g.stroke({q + polar(a * 0.2f, -16 * s), q + polar(a * 0.2f + 0.3f, 14 * s)}, 1.5f, 1.5f, hex(0xffffff, 0.25f));
        } else if (kind < 6) {  // reeds
          for (int k = -1; k <= 1; ++k)
            g.stroke(quad_points(q, q + V2{static_cast<float>(k) * 2 * s, -12 * s}, q + V2{static_cast<float>(k) * 5 * s, -22 * s}, 6), 2.6f * s, 0.8f, hex(0x3f6a6a, 0.5f));
        } else if (kind < 8) {
          g.dot(q, 3 * s, hex(0xffffff, 0.5f));
        } else {
          Path st;
          st.ellipse(q, 10 * s, 6 * s, a);
          g.flat(st, hex(0x4a6a7a, 0.4f));
        }
      } else {
        if (kind < 3) {  // glowing veins
          // One curve is stroked twice, wide and faint and then narrow and bright, so the vein
          // looks lit from within.
          const Polygon v = quad_points(q, q + polar(a, 20 * s) + V2{6, 6}, q + polar(a + 0.5f, 44 * s), 10);
          g.stroke(v, 4 * s, 1, hex(0xda72ff, 0.28f));
          g.stroke(v, 1.6f * s, 0.5f, hex(0xffb0ff, 0.35f));
        } else if (kind < 5) {
          g.dot(q, 3.5f * s, hex(0xff9ad8, 0.45f));
        } else if (kind < 8) {
          Path st;
          st.ellipse(q, 11 * s, 7 * s, a);
          g.flat(st, hex(0x2a1a3a, 0.4f));
        } else {
          Path glow;
          glow.circle(q, 14 * s);
          g.radial(glow, q, 14 * s, hex(0xda72ff, 0.22f), hex(0xda72ff, 0.0f));
          g.dot(q, 2.2f * s, hex(0xffc8f0, 0.5f));
        }
      }
    });
  }
}

// ---------------------------------------------------------------- camp and courtyard

void stars_sky(Image& img, float top, float bottom, Rgba a, Rgba b, std::uint64_t seed, int count) {
  // Blends a into b between top and bottom and holds the end colours beyond them. The two heights
  // must differ, since their distance is the divisor.
  img.fill_all([&](float, float y) { return mix(a, b, std::clamp((y - top) / (bottom - top), 0.0f, 1.0f)); });
  Pcg32 rng(seed);
  Painter g(img);
  for (int i = 0; i < count; ++i) {
    // Keeps the stars in the upper 60 percent of the blend: for a sky from 0 to 620 they stay
    // above y = 372, away from the bright horizon.
    const V2 p{rng.randf() * static_cast<float>(img.w), top + rng.randf() * (bottom - top) * 0.6f};
    g.dot(p, 0.8f + rng.randf() * 1.6f, hex(0xfff8e7, 0.4f + rng.randf() * 0.5f));
  }
}

// Fills everything below a wavy ridge. The main wave lifts the ridge by 0 to amp above y, and a
// faster one adds up to 0.3 amp either way, so y = 520 with amp = 90 gives a ridge between 403 and
// 547.
void hills(Painter& g, float w, float y, float amp, float freq, float phase, Rgba col) {
  Polygon p;
  // The lower corners lie far below the pictures drawn here, so the bottom edge of the shape never
  // shows. A canvas taller than 2000 would need larger values.
  p.push_back({0, 2000});
  for (int i = 0; i <= 80; ++i) {
    const float x = w * static_cast<float>(i) / 80.0f;
    p.push_back({x, y - amp * (0.5f + 0.5f * std::sin(x * freq + phase)) - amp * 0.3f * std::sin(x * freq * 2.3f + phase * 1.7f)});
  }
  p.push_back({w, 2000});
  Path path;
  path.add(p);
  g.flat(path, col);
}

// c is the middle of the fire at ground level and s scales all its sizes. The glow is painted
// first, so it tints whatever is already in the picture but stays behind the logs and flames.
void campfire(Painter& g, V2 c, float s) {
  Path glow;
  glow.circle(c + V2{0, -20 * s}, 220 * s);
  g.radial(glow, c + V2{0, -20 * s}, 220 * s, hex(0xffb050, 0.45f), hex(0xffb050, 0.0f));
  for (int i = 0; i < 3; ++i) {
    const float a = -0.5f + 0.5f * static_cast<float>(i);
    g.limb({c + polar(a + PI / 2, 0) + V2{-40 * s * std::cos(a), 6 * s}, c + V2{40 * s * std::cos(a), -4 * s}}, 12 * s, 12 * s, hex(0x7a5436), 4 * s);
  }
  Path f;
  // The outer flame climbs the left side to its tip here; the next statement continues the same
  // contour down the right side, and close() joins the foot.
  f.move(c + V2{-30 * s, 0}).cubic(c + V2{-40 * s, -40 * s}, c + V2{-10 * s, -50 * s}, c + V2{0, -90 * s});
  f.cubic(c + V2{14 * s, -60 * s}, c + V2{40 * s, -40 * s}, c + V2{30 * s, 0}).close();
  g.shape(f, style_of(hex(0xff8a3a), 4 * s));
  Path f2;
  f2.move(c + V2{-15 * s, 0}).cubic(c + V2{-20 * s, -26 * s}, c + V2{-4 * s, -34 * s}, c + V2{2 * s, -56 * s});
  f2.cubic(c + V2{10 * s, -34 * s}, c + V2{22 * s, -24 * s}, c + V2{15 * s, 0}).close();
  g.flat(f2, hex(0xffe27a));
}

// base is the middle of the ground edge. Parts go from back to front: cloth, door, pole and flag.
// The pole starts at the cloth's peak, 120 * s up, and the flag hangs from its top at 140 * s.
void tent(Painter& g, V2 base, float s, Rgba cloth) {
  Path t;
  t.add({base + V2{-90 * s, 0}, base + V2{0, -120 * s}, base + V2{90 * s, 0}});
  Style st = style_of(cloth, 5 * s);
  st.shade = 0.35f;
  g.shape(t, st);
  Path door;
  door.add({base + V2{-26 * s, 0}, base + V2{0, -70 * s}, base + V2{26 * s, 0}});
  g.shape(door, style_of(hex(0x2a2238), 4 * s));
  g.stroke({base + V2{0, -120 * s}, base + V2{0, -140 * s}}, 6 * s, 6 * s, ink());
  Path flag;
  flag.add({base + V2{0, -140 * s}, base + V2{30 * s, -132 * s}, base + V2{0, -124 * s}});
  g.shape(flag, style_of(hex(0xffce63), 3 * s));
}

// ---------------------------------------------------------------- UI icons

// The settings gear's tooth radii, shared by the picture and its SVG; small enough that
// the outline and the shadow stay inside the 128-pixel square.
constexpr float GEAR_OUTER = 51.0f;
// Radius of the valleys between the teeth. The hole's radius of 18 has no constant: it is written
// out in ui_gear() and again in the SVG path, so a change is needed in both.
constexpr float GEAR_INNER = 42.0f;

// Designed, like the other icons, on a 128-unit square that s scales to the real size.
void ui_gear(Painter& g, float s) {
  const V2 c{64 * s, 64 * s};
  Polygon p;
  for (int i = 0; i < 48; ++i) {
    const float a = 2 * PI * static_cast<float>(i) / 48.0f;
    // Points come in groups of three, alternating between the two radii: 0 to 2 form a tooth, 3 to
    // 5 a valley. With 48 points that makes 8 teeth.
    const int k = (i / 3) % 2;
    p.push_back(c + polar(a, (k ? GEAR_INNER : GEAR_OUTER) * s));
  }
  Path gear;
  gear.add(p);
  gear.circle(c, 18 * s);
  // The hole: an inner contour wound the other way.
  std::reverse(gear.contours.back().begin(), gear.contours.back().end());
  g.shape(gear, style_of(hex(0xfff8e7), 6 * s));
}

void ui_friends(Painter& g, float s) {
  // k scales the figure, but the outline stays 6 * s, so the smaller person gets a line as thick
  // as the larger one.
  auto person = [&](V2 c, float k, Rgba col) {
    Path body;
    body.move(c + V2{-30 * k, 46 * k}).cubic(c + V2{-30 * k, 6 * k}, c + V2{30 * k, 6 * k}, c + V2{30 * k, 46 * k}).close();
    g.shape(body, style_of(col, 6 * s));
    Path head;
    head.circle(c + V2{0, -10 * k}, 18 * k);
    g.shape(head, style_of(col, 6 * s));
  };
  // The smaller figure is drawn first so the larger one in front overlaps it.
  person(V2{84 * s, 54 * s}, 0.85f * s, hex(0xcfe9df));
  person(V2{50 * s, 60 * s}, 1.0f * s, hex(0xfff8e7));
}

void ui_trade(Painter& g, float s) {
  auto arrow = [&](float y, bool right, Rgba col) {
    const float x0 = right ? 18 * s : 110 * s, x1 = right ? 110 * s : 18 * s;
    // d mirrors the head for the left arrow. The head is 26 long: pointing right it starts at 110
    // - 26 = 84, pointing left at 18 + 26 = 44.
    const float d = right ? 1.0f : -1.0f;
    Path a;
    a.add({{x0, y - 8 * s}, {x1 - d * 26 * s, y - 8 * s}, {x1 - d * 26 * s, y - 22 * s}, {x1, y}, {x1 - d * 26 * s, y + 22 * s}, {x1 - d * 26 * s, y + 8 * s}, {x0, y + 8 * s}});
    g.shape(a, style_of(col, 6 * s));
  };
  arrow(40 * s, true, hex(0xfff8e7));
  arrow(88 * s, false, hex(0xffce63));
}

}  // namespace

// Builds a sheet of four effects in rows and four moments in columns for one of the two effect
// sets.
Image vfx_sheet(bool arcane) {
  constexpr int VC = AssetManifest::VFX_CELL;
  constexpr int IN = AssetManifest::VFX_FRAME_INSET;
  Image sheet(VC * 4, VC * 4);
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 4; ++col) {
      // The frame is smaller than its cell by IN on every side, so anything reaching its edge is
      // cut off there and neighbouring cells keep an empty gap of 2 * IN. IN must stay below half
      // of VC.
      Image frame(VC - 2 * IN, VC - 2 * IN);
      Painter g(frame);
      const float half = static_cast<float>(VC - 2 * IN) * 0.5f;
      vfx_frame(g, arcane, row, col, {half, half}, half * 0.86f);
      // Runs on the single frame, before it joins the sheet, so the pass can't reach into a
      // neighbouring cell.
      finish_sprite(frame, 0.0f, 0.25f, 2, 3, 3);
      sheet.draw(frame, col * VC + IN, row * VC + IN);
    }
  return sheet;
}

// Same method as vfx_sheet(), with two rows of six frames. The column count goes with the time
// step in bloom_frame().
Image bloom_burst_sheet() {
  constexpr int VC = AssetManifest::VFX_CELL;
  constexpr int IN = AssetManifest::VFX_FRAME_INSET;
  Image sheet(VC * 6, VC * 2);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 6; ++col) {
      Image frame(VC - 2 * IN, VC - 2 * IN);
      Painter g(frame);
      const float half = static_cast<float>(VC - 2 * IN) * 0.5f;
      bloom_frame(g, row, col, {half, half}, half * 0.9f);
      finish_sprite(frame, 0.0f, 0.25f, 2, 3, 3);
      sheet.draw(frame, col * VC + IN, row * VC + IN);
    }
  return sheet;
}

Image garden_props() {
  constexpr int PC = AssetManifest::PROP_CELL;
  Image sheet(PC * 3, PC * 2);
  for (int kind = 0; kind < 6; ++kind) {
    Image frame(PC, PC);
    Painter g(frame);
    // The picture is centred 0.35 of its height above the prop's base point.
    const V2 base{PC * 0.5f, PC * 0.85f};
    const float h = PC * 0.8f;
    switch (kind) {
      case 0: tree_round(g, base, h, hex(0x6fbf5a)); break;
      case 1: boulders(g, base, h * 0.92f); break;
      case 2: shrub(g, base, h * 0.95f); break;
      case 3: tree_pine(g, base, h, hex(0x4f9a60)); break;
      case 4: fallen_log(g, base, h); break;
      default: hedge(g, base, h * 0.9f); break;
    }
    finish_sprite(frame, 1.5f, 0.22f, 3, 4, 3);
    // Added after finish_sprite so that pass doesn't treat the shadow as part of the prop. The
    // boulders and the log lie broad on the ground and get the wider shadow.
    ground_shadow(frame, base + V2{4, 0}, (kind == 1 || kind == 4) ? PC * 0.4f : PC * 0.22f, PC * 0.045f, 0.4f);
    // Kinds fill the sheet row by row in threes: kind 4 goes to column 1, row 1.
    sheet.draw(frame, (kind % 3) * PC, (kind / 3) * PC);
  }
  return sheet;
}

// Puts all the looks in one row, with the look number as the column, so the order of the cases in
// landmark() is the order in the sheet.
Image landmarks() {
  constexpr int LC = AssetManifest::LANDMARK_CELL;
  Image sheet(LC * AssetManifest::LANDMARK_LOOKS, LC);
  for (int look = 0; look < AssetManifest::LANDMARK_LOOKS; ++look) {
    Image frame(LC, LC);
    Painter g(frame);
    // One texel per world unit: the landmark's centre is the cell's centre.
    landmark(g, look, {LC * 0.5f, LC * 0.5f});
    finish_sprite(frame, 1.5f, 0.22f, 3, 4, 3);
    ground_shadow(frame, {LC * 0.5f + 4, LC * 0.5f + 30}, 62.0f, 14.0f, 0.4f);
    sheet.draw(frame, look * LC, 0);
  }
  return sheet;
}

// index must be 0 to 2: it is used unchecked for both the manifest list and the colour table. The
// picture's size comes from the manifest entry, which has to exist because the result of find() is
// dereferenced directly.
Image ground(int index) {
  const AssetEntry& e = *AssetManifest::find(AssetManifest::GROUNDS[static_cast<std::size_t>(index)]);
  Image img(e.width, e.height);
  const GroundLook looks[3] = {{hex(0x4f8a4a), hex(0x77b25f), hex(0x9ccf78), 11},
                               {hex(0x4f7f88), hex(0x8cb8bd), hex(0xd6f0f4), 23},
                               {hex(0x30243c), hex(0x4e3a5e), hex(0x7a5290), 37}};
  const GroundLook& look = looks[index];
  const auto oct = octaves(look.seed, 4, 6, 4);
  // A separate seed and a coarser lattice keep the speck patches independent of the light and dark
  // areas. The bases 2 and 3 here, and 4 and 6 above, must match the fbm() calls below.
  const auto patch = octaves(look.seed + 99, 2, 3, 3);
  const float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
  // Only broad, soft patches: the picture is stretched over the whole arena (about three
  // screen pixels a texel), and the fine detail comes from the tile laid over it.
  img.fill_all([&](float x, float y) {
    const float n = fbm(oct, x, y, W, H, 4, 6);
    const float p = fbm(patch, x, y, W, H, 2, 3);
    // Stretches the middle of the noise range for contrast: values up to 0.3 give the low colour
    // and values from about 0.86 the high one. For example n = 0.5 gives 0.36, which smooth()
    // turns into 0.30.
    const float t = smooth(std::clamp((n - 0.3f) * 1.8f, 0.0f, 1.0f));
    Rgba c = mix(look.low, look.high, t);
    // Patches begin where p exceeds 0.55 and are full at about 0.72, yet even there they add just
    // a fifth of the speck colour.
    return mix(c, look.speck, 0.2f * smooth(std::clamp((p - 0.55f) * 6.0f, 0.0f, 1.0f)));
  });
  return img;
}

// Makes the translucent tile laid over the colour layer: noise first, then decorations on top.
// index must be 0 to 2, because it selects from both colour tables.
Image ground_detail(int index) {
  constexpr int S = AssetManifest::GROUND_DETAIL_SIZE;
  Image img(S, S);
  const Rgba dark[3] = {hex(0x1f3d22), hex(0x1e3a44), hex(0x140c1c)};
  const Rgba light[3] = {hex(0xd8f0a8), hex(0xe6f6fa), hex(0x8a62a0)};
  const auto grain = octaves(0x5151 + static_cast<std::uint64_t>(index), 256, 256, 1);
  const auto mottle = octaves(0x7171 + static_cast<std::uint64_t>(index), 16, 16, 3);
  const float F = static_cast<float>(S);
  // Grain at one texel per world unit (a lattice of 4 texels) and a mottling of a few
  // dozen texels: translucent dark and light over the colour layer, wrapping at the edges.
  img.fill_all([&](float x, float y) {
    // Subtracting 0.5 centres the noise on zero, so that the sign of v can choose between the dark
    // and the light colour.
    const float g = fbm(grain, x, y, F, F, 256, 256) - 0.5f;
    const float m = fbm(mottle, x, y, F, F, 16, 16) - 0.5f;
    const float v = g * 0.45f + m * 1.1f;
    // Opacity grows with the distance from zero and is capped at 0.16, reached at 0.4. It is zero
    // where the sign flips, so the change of colour leaves no edge. With g = 0.2 and m = -0.3, v
    // is -0.24: dark at 0.096.
    const float a = std::clamp(std::fabs(v) * 0.4f, 0.0f, 0.16f);
    return with_alpha(v < 0 ? dark[index] : light[index], a);
  });
  // Grass, stones and flowers drawn at their size on screen, wrapping across the edges.
  ground_details(img, index, 230, 1.7f);
  return img;
}

// Paints the camp scene from the sky forward; moving a call changes what covers what.
Image camp_picture() {
  Image img(1600, 900);
  stars_sky(img, 0, 620, hex(0x1d3f5a), hex(0xe9a86a), 5, 90);
  Painter g(img);
  // A low moon and layered hills.
  g_moon(g, {1180, 150}, 46, 2.4f, hex(0xfff3d0));
  // The layers go from far to near, each lower and with shorter waves than the one before. They
  // fill down past the picture's edge, and the floor then covers them from y = 700.
  hills(g, 1600, 520, 90, 0.004f, 0.5f, hex(0x3d5f6a));
  hills(g, 1600, 600, 70, 0.006f, 2.0f, hex(0x2f5548));
  hills(g, 1600, 700, 50, 0.009f, 4.0f, hex(0x2c6a40));
  // The glade floor.
  Path floor;
  floor.rect(0, 700, 1600, 200);
  g.gradient(floor, {0, 700}, hex(0x3f7a3a), {0, 900}, hex(0x2b5a30));
  // Trees framing both sides.
  for (int i = 0; i < 5; ++i) {
    // Three columns hold five trees per side: trees 3 and 4 return to the columns of 0 and 1,
    // smaller, and are painted over them.
    tree_pine(g, {60.0f + 110.0f * static_cast<float>(i % 3), 760.0f + 30.0f * static_cast<float>(i % 2)}, 380.0f - 30.0f * static_cast<float>(i), hex(0x2f6e45));
    tree_round(g, {1560.0f - 120.0f * static_cast<float>(i % 3), 770.0f + 25.0f * static_cast<float>(i % 2)}, 340.0f - 25.0f * static_cast<float>(i), hex(0x3f8a4f));
  }
  tent(g, {930, 780}, 1.3f, hex(0xd9c49a));
  tent(g, {1330, 800}, 1.0f, hex(0x8a6fc2));
  // Comes after the tents on purpose: the glow has a radius of 264 around x = 1130, so it falls on
  // the cloth of both.
  campfire(g, {1130, 820}, 1.2f);
  g_mushroom(g, {760, 830}, 44, hex(0xd9543e), hex(0xfbeedd));
  g_mushroom(g, {800, 850}, 30, hex(0xbd74df), hex(0xfbeedd));
  fallen_log(g, {1020, 880}, 160);
  shrub(g, {560, 860}, 130);
  boulders(g, {1460, 880}, 140);
  Pcg32 rng(77);
  for (int i = 0; i < 40; ++i) {
    // Fireflies drift over the area from x = 500 to 1600 and y = 360 to 820. They are drawn last
    // so they shine in front of the scenery.
    const V2 p{500 + rng.randf() * 1100, 360 + rng.randf() * 460};
    Path glow;
    glow.circle(p, 10);
    g.radial(glow, p, 10, hex(0xfff08a, 0.8f), hex(0xfff08a, 0.0f));
    g.dot(p, 2.2f, hex(0xfffbd0));
  }
  return img;
}

// Paints the courtyard from the paving up: stones, lawn, grass, hedges, fountain and targets.
Image courtyard() {
  Image img(1280, 720);
  // Flagstones in staggered rows around a round lawn.
  img.fill_all([](float, float) { return hex(0x8f9a8c); });
  Painter g(img);
  // One generator serves both the stone colours and the grass, so a different number of stones
  // also moves the tufts.
  Pcg32 rng(404);
  for (int row = 0; row < 12; ++row)
    for (int col = 0; col < 16; ++col) {
      // Cells measure 84 by 62 and stones 78 by 56, which leaves joints of 6. Odd rows shift by
      // half a cell, and the negative offsets start the paving beyond the picture's edge.
      const float x = static_cast<float>(col) * 84.0f + (row % 2 ? 42.0f : 0.0f) - 40.0f;
      const float y = static_cast<float>(row) * 62.0f - 10.0f;
      Path st;
      st.round_rect(x + 3, y + 3, 78, 56, 12);
      Style s = style_of(mix(hex(0xb9c2b0), hex(0xd8dcc8), rng.randf()), 3);
      s.line = hex(0x5a6a5a);
      s.shade = 0.18f;
      g.shape(st, s);
    }
  Path lawn;
  lawn.ellipse({640, 400}, 470, 250);
  Style ls = style_of(hex(0x6fae55), 6);
  ls.line = hex(0x4a7a4a);
  ls.shade = 0.15f;
  g.shape(lawn, ls);
  for (int i = 0; i < 60; ++i) {
    // The square root spreads the tufts evenly over the area; a plain random radius would crowd
    // them at the centre. For a draw of 0.25, r is 0.5 * 0.92 = 0.46 of the way out. The 0.92
    // keeps roots off the lawn's border.
    const float a = rng.randf() * 2 * PI, r = std::sqrt(rng.randf()) * 0.92f;
    const V2 p{640 + std::cos(a) * 470 * r, 400 + std::sin(a) * 250 * r};
    for (int k = -1; k <= 1; ++k) g.stroke(quad_points(p, p + V2{static_cast<float>(k) * 3, -8}, p + V2{static_cast<float>(k) * 6, -14}, 5), 3, 0.8f, hex(0x4f8a45, 0.6f));
  }
  // A fountain at the head of the lawn and hedges along the top.
  for (int i = 0; i < 9; ++i) hedge(g, {70.0f + 140.0f * static_cast<float>(i), 120}, 130);
  Path basin;
  basin.ellipse({640, 230}, 90, 36);
  g.shape(basin, style_of(hex(0xc9d2c0), 5));
  Path water;
  water.ellipse({640, 226}, 72, 26);
  g.flat(water, hex(0x7fc8e8));
  // Both jets share a start and a control point, and their ends mirror about x = 640. The curve
  // doesn't reach its control point: it peaks near y = 180, not 150.
  g.stroke(quad_points({640, 222}, {640, 150}, {610, 200}, 12), 6, 3, hex(0xdff6ff, 0.9f));
  g.stroke(quad_points({640, 222}, {640, 150}, {670, 200}, 12), 6, 3, hex(0xdff6ff, 0.9f));
  // Straw practice targets on both flanks.
  for (int s = -1; s <= 1; s += 2) {
    // s is -1 and then 1, which puts the targets at x = 240 and x = 1040. The post is drawn before
    // the disc, so it shows only below it.
    const V2 c{640.0f + static_cast<float>(s) * 400.0f, 420};
    g.limb({c + V2{0, 10}, c + V2{0, 90}}, 12, 12, hex(0x7a5436), 4);
    Path t;
    t.circle(c, 54);
    g.shape(t, style_of(hex(0xe8d49a), 5));
    g_ring_band(g, c, 34, 10, hex(0xe5534b));
    g.dot(c, 12, hex(0xe5534b));
  }
  return img;
}

Image app_icon() {
  Image img(512, 512);
  Painter g(img);
  Path tile;
  tile.round_rect(16, 16, 480, 480, 96);
  g.radial(tile, {256, 180}, 420, hex(0x2f7a6a), hex(0x163548));
  // The emblem gets an image of its own so that finish_sprite works on the leaves and flower alone
  // and not on the background tile.
  Image emblem(512, 512);
  Painter e(emblem);
  // Two crossing leaves make a V; a bloom with a golden heart sits where they meet.
  g_leaf(e, {196, 236}, 250, -2.0f, hex(0x7fcf6a), 10);
  g_leaf(e, {316, 236}, 250, -1.14f, hex(0x5fae55), 10);
  g_flower(e, {256, 330}, 120, 6, hex(0xf6a3c0), hex(0xffce63), 0.26f, 9);
  g_sparkle(e, {380, 130}, 34, hex(0xfff8e7));
  g_sparkle(e, {140, 110}, 22, hex(0x8fe1cf));
  finish_sprite(emblem, 3.0f, 0.45f, 6, 10, 8);
  img.draw(emblem, 0, 0);
  // Stroked last, so the frame lies over the emblem too. The path runs along the tile's edge, 16
  // from the border, so a width of 10 covers 11 to 21.
  g.stroke(tile.contours[0], 10, 10, ink(), true);
  return img;
}

// Renders one icon at any size from the 128-unit design: 0 is the gear, 1 the friends, and any
// other index the trade arrows.
Image ui_icon(int index, int size) {
  Image img(size, size);
  Painter g(img);
  const float s = static_cast<float>(size) / 128.0f;
  if (index == 0)
    ui_gear(g, s);
  else if (index == 1)
    ui_friends(g, s);
  else
    ui_trade(g, s);
  // The casts drop fractions, so these amounts shrink in steps: a size of 128 gives 2, 3 and 3, a
  // size of 96 gives 1, 2 and 2, and a size of 32 gives 0 for all three.
  finish_sprite(img, 0.0f, 0.35f, static_cast<int>(2 * s), static_cast<int>(3 * s), static_cast<int>(3 * s));
  return img;
}

// Writes the shapes of ui_icon() as SVG text, using the same index meaning. Apart from the gear's
// tooth radii, the coordinates are typed in separately, so a change to a ui_ function must be
// repeated here.
std::string ui_icon_svg(int index) {
  std::string body;
  const std::string head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"128\" height=\"128\" viewBox=\"0 0 128 128\">\n";
  const std::string style = " stroke=\"#17252b\" stroke-width=\"6\" stroke-linejoin=\"round\"";
  // Holds one point at a time. Coordinates stay between 13 and 115, so the longest text is about
  // 15 characters.
  char buf[96];
  if (index == 0) {
    std::string d = "M";
    for (int i = 0; i < 48; ++i) {
      const float a = 2 * PI * static_cast<float>(i) / 48.0f;
      const float r = ((i / 3) % 2) ? GEAR_INNER : GEAR_OUTER;
      // The first point follows the M directly and the others get an L. The angles and radii are
      // those of ui_gear(), with s = 1 and the centre at 64, 64.
      std::snprintf(buf, sizeof buf, "%s%.2f %.2f", i == 0 ? "" : " L", 64 + std::cos(a) * r, 64 + std::sin(a) * r);
      d += buf;
    }
    // The hole is two half circles, because an arc that ends where it starts draws nothing. The
    // even-odd rule cuts it out, so its direction doesn't matter here, unlike in ui_gear().
    d += " Z M82 64 A18 18 0 1 0 46 64 A18 18 0 1 0 82 64 Z";
    body = "  <path fill=\"#fff8e7\" fill-rule=\"evenodd\"" + style + " d=\"" + d + "\"/>\n";
  } else if (index == 1) {
    // These are the numbers of person() worked out at s = 1. For the rear figure, c is 84, 54 and
    // k is 0.85: the head is at y = 54 - 8.5 = 45.5 with radius 15.3, and the body starts at x =
    // 84 - 25.5 = 58.5.
    body =
        "  <g" + style + ">\n"
        "    <path fill=\"#cfe9df\" d=\"M58.5 93.1 C58.5 59.1 109.5 59.1 109.5 93.1 Z\"/>\n"
        "    <circle fill=\"#cfe9df\" cx=\"84\" cy=\"45.5\" r=\"15.3\"/>\n"
        "    <path fill=\"#fff8e7\" d=\"M20 106 C20 66 80 66 80 106 Z\"/>\n"
        "    <circle fill=\"#fff8e7\" cx=\"50\" cy=\"50\" r=\"18\"/>\n"
        "  </g>\n";
  } else {
    // The arrow points of ui_trade() at s = 1: for y = 40 the shaft runs from 32 to 48 and the
    // head from 18 to 62.
    body =
        "  <g" + style + ">\n"
        "    <path fill=\"#fff8e7\" d=\"M18 32 L84 32 L84 18 L110 40 L84 62 L84 48 L18 48 Z\"/>\n"
        "    <path fill=\"#ffce63\" d=\"M110 80 L44 80 L44 66 L18 88 L44 110 L44 96 L110 96 Z\"/>\n"
        "  </g>\n";
  }
  return head + body + "</svg>\n";
}

}  // namespace vg::art
