// The six icon atlases: every cell a distinct glyph on a rarity-neutral tile.
#include <algorithm>
#include <cmath>
#include <string>

#include "art.h"
#include "glyphs.h"

namespace vg::art {

namespace {

constexpr float PI = 3.14159265358979f;
// Glyphs are laid out in a 256 by 256 design space, as offsets from this centre, with y growing
// downward. icon_image and pickup_atlas carry the point to the middle of a cell through
// translate(-128, -128), so the two must change together or the glyphs drift off centre.
const V2 C{128, 128};

// Palette of the icon glyphs.
const Rgba LEAF = hex(0x7fcf6a), LEAF_DARK = hex(0x4f9a45), GOLD = hex(0xffce63), AQUA = hex(0x8fe1cf),
           LILAC = hex(0xcbb1ff), CORAL = hex(0xff7d6b), CREAM = hex(0xfff8e7), MOON = hex(0xdcd6ff),
           WOOD = hex(0x9a6534), RED = hex(0xe5534b), BLUE = hex(0x6fb6ff), PINK = hex(0xf6a3c0),
           VIOLET = hex(0xb37cf0), STEEL = hex(0xc9d6de), BARK = hex(0x7a5a3a), MAGENTA = hex(0xda72ff);

// ---------------------------------------------------------------- gear shapes

void gear_bow(Painter& g, Rgba wood, Rgba accent) {
  g_bow(g, C + V2{-10, 0}, 92, 0.5f, wood);
  // The arrow is drawn after the bow and so crosses over it, running from lower left to upper
  // right.
  g_arrow(g, C + V2{-62, 56}, C + V2{62, -62}, hex(0xd9ad6e), STEEL, 8);
  g_sparkle(g, C + V2{-52, -58}, 18, accent);
}

void gear_hood(Painter& g, Rgba cloth, Rgba accent) {
  Path h;
  h.move(C + V2{-70, 70}).cubic(C + V2{-86, -10}, C + V2{-50, -84}, C + V2{10, -88});
  h.quad(C + V2{40, -70}, C + V2{70, -92}).quad(C + V2{72, -40}, C + V2{76, 10});
  h.cubic(C + V2{82, 50}, C + V2{74, 70}, C + V2{70, 72}).close();
  g.shape(h, style_of(cloth));
  Path face;
  face.ellipse(C + V2{4, 14}, 44, 48);
  g.shape(face, style_of(shade(cloth, -0.55f), 4));
  // A stroke takes one colour and no outline, so outlined lines are drawn twice along the same
  // points: a wide ink pass first, then a narrower coloured pass that leaves ink showing on both
  // sides. Swapping the two passes would bury the colour. The same pairing recurs throughout the
  // glyphs.
  g.stroke(quad_points(C + V2{-46, -14}, C + V2{4, -46}, C + V2{52, -14}, 16), 12, 12, ink());
  g.stroke(quad_points(C + V2{-46, -14}, C + V2{4, -46}, C + V2{52, -14}, 16), 6, 6, accent);
}

void gear_coat(Painter& g, Rgba cloth, Rgba accent) {
  Path c;
  c.move(C + V2{-34, -78}).line(C + V2{-78, -54}).line(C + V2{-92, 10}).line(C + V2{-64, 18});
  c.line(C + V2{-62, 84}).line(C + V2{62, 84}).line(C + V2{64, 18}).line(C + V2{92, 10}).line(C + V2{78, -54});
  c.line(C + V2{34, -78}).quad(C + V2{0, -50}, C + V2{-34, -78}).close();
  g.shape(c, style_of(cloth));
  g.stroke({C + V2{0, -56}, C + V2{0, 84}}, 5, 5, shade(cloth, -0.4f));
  g.stroke({C + V2{-62, 34}, C + V2{62, 34}}, 12, 12, ink());
  // The coloured belt stops 2 units short of the ink at each end (60 against 62), so that the ends
  // are outlined as well as the long edges.
  g.stroke({C + V2{-60, 34}, C + V2{60, 34}}, 7, 7, accent);
  g_flower(g, C + V2{-30, -16}, 22, 5, accent, GOLD, 0.3f, 3);
}

void gear_gloves(Painter& g, Rgba leather, Rgba accent) {
  for (int s = -1; s <= 1; s += 2) {
    // sx is -1 for the left glove and +1 for the right, and mirrors whatever it multiplies. The
    // pushed shift moves the whole glove, so hand, thumb and cuff keep coordinates around C; the
    // pop at the end of the pass stops one glove's shift from reaching the next.
    const float sx = static_cast<float>(s);
    g.push(Affine::translate(sx * 34, 6));
    Path hand;
    hand.round_rect(C.x - 30, C.y - 40, 60, 74, 24);
    g.shape(hand, style_of(leather));
    Path thumb;
    // The negated sx puts each thumb on the inner side. The left glove sits at -34 with its thumb
    // at +32, which lands at -2; the right one lands at +2, so the thumbs almost meet in the
    // middle.
    thumb.ellipse(C + V2{-sx * 32, -4}, 12, 22, -sx * 0.5f);
    g.shape(thumb, style_of(leather, 4));
    Path cuff;
    cuff.round_rect(C.x - 34, C.y + 26, 68, 32, 10);
    g.shape(cuff, style_of(accent));
    g.pop();
  }
}

void gear_boots(Painter& g, Rgba leather, Rgba accent) {
  for (int s = 0; s < 2; ++s) {
    // The first boot goes up and to the left and is drawn first in a shaded leather, so the
    // second, lower boot overlaps it and reads as the nearer one.
    g.push(Affine::translate(s == 0 ? -28.0f : 24.0f, s == 0 ? -10.0f : 10.0f));
    Path b;
    b.move(C + V2{-30, -70}).line(C + V2{18, -70}).line(C + V2{20, 20}).quad(C + V2{62, 24}, C + V2{64, 50});
    b.line(C + V2{-32, 52}).close();
    g.shape(b, style_of(s == 0 ? shade(leather, -0.2f) : leather));
    Path top;
    top.round_rect(C.x - 36, C.y - 78, 60, 20, 8);
    g.shape(top, style_of(accent, 4));
    g.pop();
  }
}

void gear_amulet(Painter& g, Rgba stone, Rgba chain) {
  // A quadratic curve reaches only halfway towards its control point. With ends at y -90 and
  // control at 20, the chain's lowest point is -35, just above the frame's top edge at 30 - 58 =
  // -28. Moving the frame means moving the control point by about twice as much.
  g.stroke(quad_points(C + V2{-56, -90}, C + V2{0, 20}, C + V2{56, -90}, 24), 12, 12, ink());
  g.stroke(quad_points(C + V2{-56, -90}, C + V2{0, 20}, C + V2{56, -90}, 24), 6, 6, chain);
  Path frame;
  frame.ellipse(C + V2{0, 30}, 50, 58);
  g.shape(frame, style_of(chain));
  g_gem(g, C + V2{0, 30}, 36, stone);
}

void gear_wand(Painter& g, Rgba wood, Rgba top) {
  g.limb({C + V2{-60, 70}, C + V2{36, -26}}, 14, 10, wood, 4.5f);
  g_star(g, C + V2{48, -40}, 34, 14, 5, top, 0.2f, 4.5f);
}

void gear_crook(Painter& g, Rgba wood, Rgba top) {
  Polygon p = quad_points(C + V2{-30, 100}, C + V2{-20, 0}, C + V2{-10, -50}, 12);
  // The arc has to begin where the shaft ends: centre x 20 minus radius 30 at angle PI gives (-10,
  // -50), the last shaft point. That lets both be joined into one polyline and stroked without a
  // break. From there the angle grows over the top, at y -80, and curls down on the right past 2 *
  // PI.
  const Polygon hook = arc_points(C + V2{20, -50}, 30, PI, 2 * PI + 0.9f, 20);
  p.insert(p.end(), hook.begin(), hook.end());
  g.stroke(p, 24, 20, ink());
  g.stroke(p, 15, 11, wood);
  g_moon(g, C + V2{22, -48}, 20, 0.0f, top);
}

void gear_cap(Painter& g, Rgba cloth, Rgba accent) {
  Path c;
  c.move(C + V2{-80, 30}).cubic(C + V2{-80, -70}, C + V2{60, -80}, C + V2{70, 20}).quad(C + V2{110, 30}, C + V2{100, 44});
  c.quad(C + V2{0, 50}, C + V2{-80, 30}).close();
  g.shape(c, style_of(cloth));
  g.stroke({C + V2{-76, 18}, C + V2{70, 16}}, 14, 14, ink());
  g.stroke({C + V2{-74, 18}, C + V2{68, 16}}, 8, 8, accent);
  g_leaf(g, C + V2{-30, -36}, 60, -1.0f, accent, 4);
}

void gear_circlet(Painter& g, Rgba metal, Rgba feather) {
  Polygon outer = arc_points(C + V2{0, 24}, 84, 0, 2 * PI, 64);
  // Squashes the circle into a ring seen at a slant by scaling each y about the ring's own centre,
  // C.y + 24. The half height becomes 84 * 0.38, about 32, so the band runs from roughly y -8 to
  // 56 and the gem at -2 sits on its upper edge.
  for (auto& v : outer) v.y = C.y + 24 + (v.y - C.y - 24) * 0.38f;
  g.stroke(outer, 24, 24, ink(), true);
  g.stroke(outer, 14, 14, metal, true);
  g_gem(g, C + V2{0, -2}, 20, BLUE);
  g_leaf(g, C + V2{48, -40}, 90, -1.1f, feather, 4);
}

void gear_vest(Painter& g, Rgba cloth, Rgba accent) {
  Path v;
  v.move(C + V2{-30, -82}).line(C + V2{-70, -60}).line(C + V2{-66, 84}).line(C + V2{-6, 84}).line(C + V2{-6, -30});
  v.close();
  Path v2;
  // The second panel mirrors the first in x. Their inner edges at -6 and +6 leave a 12 unit
  // opening down the front, and the buttons at x -14 fall on the left panel.
  v2.move(C + V2{30, -82}).line(C + V2{70, -60}).line(C + V2{66, 84}).line(C + V2{6, 84}).line(C + V2{6, -30}).close();
  g.shape(v, style_of(cloth));
  g.shape(v2, style_of(cloth));
  for (int i = 0; i < 3; ++i) g.dot(C + V2{-14, -10.0f + 30.0f * static_cast<float>(i)}, 7, accent);
  g.stroke(quad_points(C + V2{-60, 40}, C + V2{-40, 50}, C + V2{-20, 40}, 8), 4, 4, shade(cloth, -0.4f));
}

void gear_sandals(Painter& g, Rgba sole, Rgba strap) {
  for (int s = 0; s < 2; ++s) {
    g.push(Affine::translate(s == 0 ? -40.0f : 40.0f, s == 0 ? 0.0f : 10.0f));
    Path so;
    so.ellipse(C + V2{0, 10}, 30, 80);
    g.shape(so, style_of(sole));
    for (int i = 0; i < 3; ++i) {
      // Strap heights are -30, 2 and 34, each dropping 8 units to the right. Ink and strap are
      // drawn together in each pass, and the strap is 2 units shorter at both ends so the ink
      // closes it off.
      const float y = -30.0f + 32.0f * static_cast<float>(i);
      g.stroke({C + V2{-30, y}, C + V2{30, y + 8}}, 16, 16, ink());
      g.stroke({C + V2{-28, y}, C + V2{28, y + 8}}, 9, 9, strap);
    }
    g.pop();
  }
}

void gear_veil(Painter& g, Rgba cloth, Rgba accent) {
  // The veil is the hood with beads and a thread laid over its face opening, so changing the
  // position or size of that opening in gear_hood also calls for a look at these offsets.
  gear_hood(g, cloth, accent);
  // i % 2 drops every second bead by 10 units, giving a zigzag at y 36 and 46 with x going from
  // -30 to 30.
  for (int i = 0; i < 5; ++i) g.dot(C + V2{-30.0f + 15.0f * static_cast<float>(i), 36.0f + 10.0f * static_cast<float>(i % 2)}, 5, accent);
  g.stroke(quad_points(C + V2{-40, 20}, C + V2{4, 40}, C + V2{46, 20}, 12), 4, 4, with_alpha(accent, 0.8f));
}

void gear_cuirass(Painter& g, Rgba plate, Rgba accent) {
  Path c;
  c.move(C + V2{-70, -70}).quad(C + V2{0, -40}, C + V2{70, -70}).line(C + V2{80, 0}).quad(C + V2{60, 80}, C + V2{0, 92});
  c.quad(C + V2{-60, 80}, C + V2{-80, 0}).close();
  Style s = style_of(plate);
  // The style is kept in a variable because its shade value has to be replaced before the shape is
  // drawn; the other fields stay as style_of set them.
  s.shade = 0.45f;
  g.shape(c, s);
  for (int i = 0; i < 3; ++i) {
    const float y = -10.0f + 30.0f * static_cast<float>(i);
    g.stroke(quad_points(C + V2{-66, y}, C + V2{0, y + 22}, C + V2{66, y}, 12), 5, 5, shade(plate, -0.4f));
  }
  g.stroke({C + V2{0, -50}, C + V2{0, 88}}, 5, 5, shade(plate, -0.4f));
  g.stroke(quad_points(C + V2{-40, -52}, C + V2{-20, -60}, C + V2{0, -48}, 8), 7, 3, with_alpha(accent, 0.8f));
}

void gear_wraps(Painter& g, Rgba cloth, Rgba accent) {
  for (int s = -1; s <= 1; s += 2) {
    const float sx = static_cast<float>(s);
    g.limb({C + V2{sx * 36, 80}, C + V2{sx * 30, -50}}, 46, 40, cloth, 5);
    for (int i = 0; i < 5; ++i) {
      // Bands climb from y 60 to -44 in steps of 26. Their slant does not use sx, so both arms are
      // wound in the same direction although the arms themselves are mirrored.
      const float y = 60.0f - 26.0f * static_cast<float>(i);
      g.stroke({C + V2{sx * 36 - 22, y + 6}, C + V2{sx * 36 + 20, y - 8}}, 4, 4, shade(cloth, -0.4f));
    }
    g.dot(C + V2{sx * 30, -54}, 8, accent);
  }
}

void gear_morel(Painter& g) {
  Path stem;
  stem.round_rect(C.x - 20, C.y + 10, 40, 76, 16);
  g.shape(stem, style_of(hex(0xf3e4c6)));
  Path cap;
  cap.ellipse(C + V2{0, -26}, 52, 72);
  g.shape(cap, style_of(hex(0xb08a5a)));
  for (int i = 0; i < 9; ++i) {
    // Integer arithmetic scatters the pits: the column wraps after five steps while the row
    // advances after every two. Pits 0 and 1 land at (-28, -70) and (-14, -70), pit 4 at (28,
    // -26), and pit 5 starts again at x -28 in that same row.
    const V2 p = C + V2{-28.0f + 14.0f * static_cast<float>(i % 5), -70.0f + 22.0f * static_cast<float>(i / 2)};
    Path pit;
    pit.ellipse(p, 8, 11);
    g.flat(pit, hex(0x5c4028));
  }
  g_sparkle(g, C + V2{62, -60}, 20, AQUA);
  g_sparkle(g, C + V2{-66, 20}, 14, AQUA);
}

void gear_mantle(Painter& g, Rgba bark, Rgba moss) {
  Path m;
  m.move(C + V2{-92, 20}).cubic(C + V2{-90, -60}, C + V2{90, -60}, C + V2{92, 20}).line(C + V2{60, 60}).line(C + V2{30, 40});
  m.line(C + V2{0, 70}).line(C + V2{-30, 40}).line(C + V2{-60, 60}).close();
  g.shape(m, style_of(bark));
  for (int i = 0; i < 5; ++i) {
    const float x = -60.0f + 30.0f * static_cast<float>(i);
    // The lower end is pushed out by a tenth, from 60 to 66 at the sides, so the bark lines fan
    // outward while the middle one stays vertical.
    g.stroke({C + V2{x, -20}, C + V2{x * 1.1f, 30}}, 4, 4, shade(bark, -0.45f));
  }
  Path neck;
  neck.ellipse(C + V2{0, -22}, 30, 14);
  g.shape(neck, style_of(shade(bark, -0.5f), 4));
  g.dot(C + V2{-60, -10}, 12, moss);
  g.dot(C + V2{54, 0}, 9, moss);
}

// ---------------------------------------------------------------- glyph table

void glyph(Painter& g, std::string_view id) {
  // Abilities.
  if (id == "basic_shot" || id == "revorad_attack") {
    // Two ids share this picture. Within each branch the order of calls is the stacking order,
    // later calls covering earlier ones, so reordering lines changes what is visible.
    g_bow(g, C + V2{-20, 0}, 88, 0.0f, WOOD);
    g_arrow(g, C + V2{-70, 0}, C + V2{86, 0}, hex(0xd9ad6e), STEEL, 9);
  } else if (id == "thorn_halo") {
    g_thorns(g, C, 86, 10, LEAF, 0.1f);
    g_ring_band(g, C, 60, 14, LEAF_DARK);
    g_leaf(g, C, 70, -0.8f, LEAF);
  } else if (id == "sunseed") {
    g_sun(g, C + V2{30, -30}, 34, GOLD);
    g_drop(g, C + V2{-26, 34}, 34, hex(0xc98a3e));
    g_leaf(g, C + V2{-8, -6}, 46, -0.9f, LEAF, 4);
  } else if (id == "root_pulse") {
    g.ring(C, 92, 6, with_alpha(hex(0xe5a85f), 0.6f));
    g.ring(C, 70, 6, with_alpha(hex(0xe5a85f), 0.8f));
    for (int i = 0; i < 6; ++i) {
      // Six roots at 60 degree steps, the whole set turned by 0.3. The control point lies 0.4
      // radians ahead of the tip at half its distance, which bends every root the same way.
      const float a = static_cast<float>(i) * PI / 3 + 0.3f;
      const Polygon r = quad_points(C, C + polar(a + 0.4f, 40), C + polar(a, 80), 12);
      g.stroke(r, 24, 8, ink());
      g.stroke(r, 15, 3, hex(0xb8783e));
    }
    // Every root starts at C, where the ink of a later root runs over the fill of an earlier one.
    // These dots hide that tangle, so they have to come after the loop.
    g.dot(C, 22, ink());
    g.dot(C, 16, hex(0xe5a85f));
  } else if (id == "fireflies") {
    const V2 at[] = {{-44, -44}, {44, -30}, {-6, 26}, {52, 58}, {-58, 58}};
    for (int i = 0; i < 5; ++i) {
      // Sizes alternate between 24 and 18, and the wing offsets are multiples of r so they follow
      // the body. Both wings go into one path, drawn before the orb so the body covers their
      // roots.
      const float r = 24.0f - static_cast<float>(i % 2) * 6;
      Path w;
      w.ellipse(C + at[i] + V2{-r * 0.5f, -r * 0.9f}, r * 0.7f, r * 0.4f, -0.6f);
      w.ellipse(C + at[i] + V2{r * 0.4f, -r * 0.95f}, r * 0.7f, r * 0.4f, 0.6f);
      g.shape(w, style_of(hex(0xe6f7ff, 0.9f), 3));
      g_orb(g, C + at[i], r, hex(0xfff08a));
    }
  } else if (id == "spore_field" || id == "rivuvovu_attack") {
    // Spores step 0.8 radians around the circle, with the distance cycling through 70, 80 and 90.
    // Eight steps almost complete a turn (the last is at 5.6 of 6.28), and the mushroom drawn next
    // stands in front of them.
    for (int i = 0; i < 8; ++i) g_orb(g, C + polar(static_cast<float>(i) * 0.8f, 70.0f + static_cast<float>(i % 3) * 10) + V2{0, -10}, 9, hex(0xbd74df));
    g_mushroom(g, C + V2{0, 10}, 80, hex(0x9d5ad0), CREAM);
  } else if (id == "moon_boomerang") {
    // Unequal start and end widths, 8 and 2, taper these arcs into motion trails.
    g.stroke(arc_points(C, 84, -2.6f, -0.6f, 24), 8, 2, with_alpha(MOON, 0.7f));
    g.stroke(arc_points(C, 70, 0.6f, 2.4f, 24), 8, 2, with_alpha(MOON, 0.7f));
    g_moon(g, C, 62, -0.6f, hex(0xcdb6ff));
  } else if (id == "guardian_wisp") {
    g_shield(g, C + V2{0, 10}, 80, with_alpha(hex(0x5b8fc9), 0.9f));
    g_wisp(g, C + V2{0, -4}, 40, hex(0xcff6ff));
  } else if (id == "vorn_nova") {
    g.ring(C, 92, 8, with_alpha(MAGENTA, 0.5f));
    g_star(g, C, 86, 30, 8, MAGENTA, 0.2f);
    g_orb(g, C, 26, hex(0xffe0ff));
  } else if (id == "bloom_burst") {
    g_star(g, C, 96, 60, 12, hex(0xbff095), 0.0f, 4);
    g_flower(g, C, 66, 6, PINK, GOLD, 0.2f);
  } else if (id == "bloom_barrage") {
    // Three parallel arrows 30 units apart: tails at y 10, 40 and 70, heads at -70, -40 and -10.
    for (int i = -1; i <= 1; ++i)
      g_arrow(g, C + V2{-80, 40.0f + 30.0f * static_cast<float>(i)}, C + V2{70, -40.0f + 30.0f * static_cast<float>(i)}, hex(0xd9ad6e), STEEL, 7);
    g_flower(g, C + V2{50, 56}, 34, 5, PINK, GOLD);
  } else if (id == "briar_bastion") {
    g_shield(g, C, 84, hex(0x5e8f4a));
    g_thorns(g, C, 60, 8, hex(0xb6e06a), 0.2f);
    g_leaf(g, C + V2{0, 6}, 60, -1.57f, LEAF);
  } else if (id == "solar_grove") {
    g_sun(g, C + V2{0, -40}, 40, GOLD, 12);
    // The outer leaves go down first and the middle one last, so it overlaps both. Its angle of
    // -1.57 is about -PI / 2, straight up with y growing downward.
    g_leaf(g, C + V2{-40, 50}, 70, -1.0f, LEAF);
    g_leaf(g, C + V2{40, 50}, 70, -2.1f, LEAF_DARK);
    g_leaf(g, C + V2{0, 46}, 70, -1.57f, LEAF);
  } else if (id == "stormswarm") {
    g_bolt(g, C, 80, hex(0xffed90), 0.1f);
    for (int i = 0; i < 4; ++i) g_orb(g, C + polar(static_cast<float>(i) * 1.6f + 0.5f, 76), 11, hex(0xfff08a));
  } else if (id == "mycelial_sea") {
    Polygon wave;
    // 41 points, 5 units apart, span x -100 to 100. The sine takes 0.6 radians per point, 24 in
    // total, which gives nearly four waves between y 50 and 70.
    for (int i = 0; i <= 40; ++i) wave.push_back(C + V2{-100.0f + 5.0f * static_cast<float>(i), 60.0f + 10.0f * std::sin(static_cast<float>(i) * 0.6f)});
    g.stroke(wave, 20, 20, ink());
    g.stroke(wave, 12, 12, hex(0x8d6fd1));
    g_mushroom(g, C + V2{-50, 10}, 50, hex(0xbd74df), CREAM);
    g_mushroom(g, C + V2{40, -10}, 70, hex(0x9d5ad0), CREAM);
  } else if (id == "lunar_return") {
    // The arc covers 4.8 radians and leaves the ring open for about 1.5. The arrow below starts at
    // angle 5.0 on the same radius, before the arc ends at 5.2, so the head appears to grow out of
    // the ring.
    g.stroke(arc_points(C, 78, 0.4f, 5.2f, 40), 22, 22, ink());
    g.stroke(arc_points(C, 78, 0.4f, 5.2f, 40), 13, 13, MOON);
    g_arrow(g, C + polar(5.0f, 78), C + polar(5.6f, 84) + V2{6, 8}, MOON, MOON, 6);
    g_moon(g, C, 42, 0.4f, hex(0xcdb6ff));
  } else if (id == "lifebloom") {
    g_heart(g, C + V2{0, 10}, 80, hex(0xff8aa5));
    g_flower(g, C + V2{0, 2}, 42, 5, CREAM, GOLD);
  } else if (id == "eclipse_garden") {
    Path cor;
    cor.circle(C, 88);
    // The gradient radius equals the circle's radius, so the glow reaches zero alpha exactly at
    // the edge and shows no rim. The dark disc then covers its inner 56 units, leaving a corona
    // from 56 to 88.
    g.radial(cor, C, 88, hex(0xffe27a, 0.9f), hex(0xffe27a, 0.0f));
    Path d;
    d.circle(C, 56);
    g.shape(d, style_of(hex(0x2b2350)));
    g_leaf(g, C + V2{44, 50}, 60, -0.6f, LEAF);
    g_leaf(g, C + V2{-48, 52}, 54, -2.4f, LEAF_DARK);
  } else if (id == "rooted_tempest") {
    g_spiral(g, C, 86, 1.8f, 14, hex(0xa7e0c8), 0.0f);
    for (int i = -1; i <= 1; ++i) {
      // Multiplying x by i keeps the middle root vertical and sends the other two outward to 20,
      // 40 and 60 units on either side.
      const Polygon r = quad_points(C + V2{static_cast<float>(i) * 20, 50}, C + V2{static_cast<float>(i) * 40, 80}, C + V2{static_cast<float>(i) * 60, 100}, 10);
      g.stroke(r, 18, 6, ink());
      g.stroke(r, 11, 3, hex(0xb8783e));
    }
  } else if (id == "spore_bastion") {
    g_shield(g, C, 86, hex(0x5c4a8c));
    g_mushroom(g, C + V2{0, 4}, 62, hex(0xbd74df), CREAM);
  } else if (id == "astral_sanctuary") {
    Path dome;
    dome.move(C + V2{-86, 56}).cubic(C + V2{-86, -70}, C + V2{86, -70}, C + V2{86, 56}).close();
    g.shape(dome, style_of(hex(0x5a74d0, 0.75f)));
    g_star(g, C + V2{0, -6}, 44, 18, 5, hex(0xffe1a6));
    g_sparkle(g, C + V2{-48, 10}, 14, CREAM);
    g_sparkle(g, C + V2{50, -20}, 12, CREAM);
    g.stroke({C + V2{-96, 60}, C + V2{96, 60}}, 14, 14, ink());
    g.stroke({C + V2{-94, 60}, C + V2{94, 60}}, 7, 7, GOLD);
  } else if (id == "vorn_core") {
    Polygon orbit = arc_points(C, 84, 0, 2 * PI, 64);
    // Flatten first, then tilt: scaling y to 0.4 after the rotation would skew the ellipse instead
    // of tipping it. The small orb is placed with the same -0.5 rotation at distance 84, the end
    // of the long axis, so it stays on the orbit; radius and angle must match in both places.
    for (auto& v : orbit) v = C + rot(V2{v.x - C.x, (v.y - C.y) * 0.4f}, -0.5f);
    g.stroke(orbit, 10, 10, ink(), true);
    g.stroke(orbit, 5, 5, LILAC, true);
    g_gem(g, C, 52, MAGENTA);
    g_orb(g, C + rot(V2{84, 0}, -0.5f), 12, AQUA);
  } else if (id == "xp_pickup") {
    g_gem(g, C, 70, AQUA);
  } else if (id == "gold_pickup") {
    g_coin(g, C, 72);
  } else if (id == "heart_pickup") {
    g_heart(g, C + V2{0, 6}, 82, RED);
  }
  // Expanded abilities.
  else if (id == "seed_lance") {
    g_arrow(g, C + V2{-86, 70}, C + V2{80, -76}, hex(0x6fa84a), hex(0xa7ec83), 12);
    // The seeds move along with the shaft, and the extra (18, 18) sets them to its lower right:
    // they land at (-22, 58), (8, 30) and (38, 2).
    for (int i = 0; i < 3; ++i) g_drop(g, C + V2{-40.0f + 30.0f * static_cast<float>(i), 40.0f - 28.0f * static_cast<float>(i)} + V2{18, 18}, 10, hex(0xc98a3e), 3);
  } else if (id == "petal_fan") {
    for (int i = 0; i < 5; ++i) {
      // The fan opens 0.9 radians to either side of straight up, which is -PI / 2 here. A petal's
      // long axis is its y radius of 40, so turning it by a + PI / 2 points it away from the
      // shared base: the middle petal has a = -PI / 2, turns by 0 and stands upright.
      const float a = -PI / 2 - 0.9f + 0.45f * static_cast<float>(i);
      Path p;
      p.ellipse(C + V2{0, 50} + polar(a, 70), 20, 40, a + PI / 2);
      g.shape(p, style_of(i % 2 ? PINK : hex(0xf8c6d2)));
    }
    g.dot(C + V2{0, 50}, 14, GOLD);
  } else if (id == "frost_orbit") {
    g_ring_band(g, C, 80, 8, hex(0x9eeaff));
    g_snowflake(g, C, 50, hex(0xdff8ff));
    g_orb(g, C + polar(-0.7f, 80), 14, hex(0x9eeaff));
  } else if (id == "bramble_mine") {
    g_thorns(g, C, 76, 12, hex(0xbece69));
    Path b;
    b.circle(C, 56);
    g.shape(b, style_of(hex(0x6b7a2e)));
    g.stroke(quad_points(C + V2{-40, -10}, C + V2{0, 30}, C + V2{40, -20}, 12), 6, 6, hex(0x3d4a1a));
    g.dot(C + V2{0, -20}, 10, RED);
  } else if (id == "chain_bolt") {
    g_bolt(g, C + V2{-40, -20}, 56, hex(0xffed90), -0.3f);
    g_bolt(g, C + V2{36, 30}, 50, hex(0xffed90), 0.4f);
    for (int i = 0; i < 3; ++i) g.ring(C + V2{-60.0f + 55.0f * static_cast<float>(i), 70.0f - 70.0f * static_cast<float>(i)}, 10, 6, ink());
  } else if (id == "healing_rain") {
    Path cloud;
    cloud.circle(C + V2{-36, -30}, 36).circle(C + V2{10, -46}, 44).circle(C + V2{50, -24}, 32);
    cloud.round_rect(C.x - 72, C.y - 30, 150, 40, 20);
    g.shape(cloud, style_of(hex(0xe6f7ff)));
    // Four drops at x -54, -18, 18 and 54, with every second one 14 units lower.
    for (int i = 0; i < 4; ++i) g_drop(g, C + V2{-54.0f + 36.0f * static_cast<float>(i), 50.0f + 14.0f * static_cast<float>(i % 2)}, 13, hex(0x81eac6), 3.5f);
  } else if (id == "gravity_well") {
    g_spiral(g, C, 92, 2.4f, 12, hex(0xb392ee), 0.5f);
    g.dot(C, 22, ink());
    g.dot(C, 16, hex(0x2b2350));
  } else if (id == "meteor_garden") {
    Path tail;
    tail.move(C + V2{30, -20}).line(C + V2{-90, -90}).line(C + V2{-10, 20}).close();
    // The tail fades from transparent at its far end to nearly solid at the fireball. It is drawn
    // before the orb, which hides the wide end.
    g.gradient(tail, C + V2{-80, -80}, hex(0xffac72, 0.0f), C + V2{20, 0}, hex(0xffac72, 0.9f));
    g_orb(g, C + V2{20, 10}, 36, hex(0xff9a4a));
    g_flower(g, C + V2{-50, 66}, 30, 5, PINK, GOLD);
    g_leaf(g, C + V2{60, 74}, 40, -0.6f, LEAF);
  } else if (id == "sunbeam") {
    Path beam;
    // Corner order follows the outline, 40 units wide at the top and 112 at the bottom; the alpha
    // falls from 0.95 to 0.3 along the way down.
    beam.add({C + V2{-20, -100}, C + V2{20, -100}, C + V2{56, 90}, C + V2{-56, 90}});
    g.gradient(beam, C + V2{0, -100}, hex(0xffe4a1, 0.95f), C + V2{0, 90}, hex(0xffe4a1, 0.3f));
    g_sun(g, C + V2{0, -66}, 30, GOLD, 10);
    g_flower(g, C + V2{0, 64}, 30, 6, hex(0xfff2b8), hex(0xffa55a));
  } else if (id == "spirit_pack") {
    g_wisp(g, C + V2{-50, 20}, 30, hex(0x95efdc));
    g_wisp(g, C + V2{50, 30}, 26, hex(0xbff5ea));
    g_wisp(g, C + V2{0, -34}, 36, hex(0x95efdc));
  } else if (id == "time_bloom") {
    Path face;
    face.circle(C, 80);
    g.shape(face, style_of(hex(0xd8bcff)));
    for (int i = 0; i < 12; ++i) {
      const float a = static_cast<float>(i) * PI / 6;
      g.stroke({C + polar(a, 62), C + polar(a, 72)}, 5, 5, ink());
    }
    g_flower(g, C, 34, 5, CREAM, GOLD);
    // The hand comes after the flower so that it is not covered. Its angle of -1.1 is 63 degrees
    // above the horizontal, which reads as just before one o'clock.
    g.stroke({C, C + polar(-1.1f, 58)}, 8, 4, ink());
  } else if (id == "starfall_covenant") {
    for (int i = 0; i < 3; ++i) {
      // The two y terms combine to heights of -40, 6 and -20, so the stars look scattered rather
      // than lined up. The tail hangs on the same point s and is drawn first, keeping its base
      // under the star.
      const V2 s = C + V2{-50.0f + 50.0f * static_cast<float>(i), -40.0f + 36.0f * static_cast<float>(i % 2) + 10.0f * static_cast<float>(i)};
      Path tail;
      tail.add({s + V2{-8, -8}, s + V2{-60, -70}, s + V2{8, -8}});
      g.flat(tail, hex(0xffe1a6, 0.55f));
      g_star(g, s, 30, 13, 5, hex(0xffe1a6), 0.2f);
    }
  }
  // Passives.
  else if (id == "damage") {
    // Rotation turns about the origin, so the centre is moved there, the turn applied, and the
    // centre moved back. With the rotation alone the sword would swing around the corner of the
    // design space. The angle is about an eighth of a turn.
    g.push(Affine::translate(-C.x, -C.y).then(Affine::rotation(-0.785f)).then(Affine::translate(C.x, C.y)));
    Path blade;
    blade.add({C + V2{-12, 40}, C + V2{-12, -70}, C + V2{0, -96}, C + V2{12, -70}, C + V2{12, 40}});
    g.shape(blade, style_of(STEEL));
    Path guard;
    guard.round_rect(C.x - 44, C.y + 36, 88, 18, 8);
    g.shape(guard, style_of(GOLD));
    g.limb({C + V2{0, 56}, C + V2{0, 92}}, 16, 16, WOOD, 4);
    g.pop();
  } else if (id == "cooldown") {
    Path glass;
    // The points trace the outline in order through a waist only 16 units wide at y 0. The wooden
    // bars come last and cover the glass ends.
    glass.add({C + V2{-54, -84}, C + V2{54, -84}, C + V2{8, 0}, C + V2{54, 84}, C + V2{-54, 84}, C + V2{-8, 0}});
    g.shape(glass, style_of(hex(0xdff3ff, 0.85f)));
    Path sand;
    sand.add({C + V2{-34, 80}, C + V2{34, 80}, C + V2{0, 44}});
    g.flat(sand, GOLD);
    Path sand2;
    sand2.add({C + V2{-30, -60}, C + V2{30, -60}, C + V2{0, -22}});
    g.flat(sand2, GOLD);
    g.stroke({C + V2{-66, -88}, C + V2{66, -88}}, 16, 16, WOOD);
    g.stroke({C + V2{-66, 88}, C + V2{66, 88}}, 16, 16, WOOD);
  } else if (id == "speed") {
    g_swirl_wind(g, C + V2{-30, 0}, 50, AQUA);
    g_leaf(g, C + V2{40, 0}, 110, -0.6f, LEAF);
  } else if (id == "health") {
    g_heart(g, C + V2{0, 8}, 86, RED);
  } else if (id == "projectile") {
    for (int i = -1; i <= 1; ++i)
      g_arrow(g, C + V2{-80, static_cast<float>(i) * 46}, C + V2{80, static_cast<float>(i) * 46}, hex(0xd9ad6e), STEEL, 8);
  } else if (id == "range") {
    // Radii 60, 100 and 140 around x -70 put the arcs' right edges at x -10, 30 and 70, and the
    // alpha rises from 0.5 to 0.9 with distance.
    for (int r = 0; r < 3; ++r) g.stroke(arc_points(C + V2{-70, 0}, 60.0f + 40.0f * static_cast<float>(r), -0.6f, 0.6f, 16), 10, 10, with_alpha(AQUA, 0.5f + 0.2f * static_cast<float>(r)));
    g_arrow(g, C + V2{-90, 0}, C + V2{96, 0}, hex(0xd9ad6e), STEEL, 9);
  } else if (id == "magnet") {
    Polygon u = arc_points(C + V2{0, -10}, 56, 0, PI, 24);
    // The arc runs from the right (56, -10) through the bottom to the left (-56, -10). The right
    // leg therefore goes in front of the list and the left leg at its end; exchanging them would
    // draw lines across the opening.
    u.insert(u.begin(), C + V2{56, -80});
    u.push_back(C + V2{-56, -80});
    g.stroke(u, 46, 46, ink());
    g.stroke(u, 34, 34, RED);
    g.stroke({C + V2{56, -80}, C + V2{56, -56}}, 34, 34, STEEL);
    g.stroke({C + V2{-56, -80}, C + V2{-56, -56}}, 34, 34, STEEL);
    g_sparkle(g, C + V2{0, -60}, 18, GOLD);
  } else if (id == "armor") {
    g_shield(g, C, 88, hex(0x8aa3b8));
    g_shield(g, C, 56, hex(0xb8cad8), 4);
  } else if (id == "regen") {
    g_heart(g, C + V2{-16, 16}, 64, hex(0x69db87));
    Path plus;
    const V2 o = C + V2{50, -52};
    // Twelve corners in outline order give a cross 64 units across with arms 20 units wide. All
    // are relative to o, so the cross moves by changing that one point.
    plus.add({o + V2{-10, -32}, o + V2{10, -32}, o + V2{10, -10}, o + V2{32, -10}, o + V2{32, 10}, o + V2{10, 10},
              o + V2{10, 32}, o + V2{-10, 32}, o + V2{-10, 10}, o + V2{-32, 10}, o + V2{-32, -10}, o + V2{-10, -10}});
    g.shape(plus, style_of(CREAM, 4));
  } else if (id == "projectile_speed") {
    for (int i = 0; i < 3; ++i) g.line(C + V2{-96, -30.0f + 30.0f * static_cast<float>(i)}, C + V2{-30, -30.0f + 30.0f * static_cast<float>(i)}, 8, with_alpha(AQUA, 0.8f));
    g_arrow(g, C + V2{-50, 0}, C + V2{94, 0}, hex(0xd9ad6e), STEEL, 10);
  } else if (id == "pierce") {
    for (int i = 0; i < 2; ++i) {
      Path t;
      t.circle(C + V2{-20.0f + 60.0f * static_cast<float>(i), 0}, 34);
      g.shape(t, style_of(i ? hex(0xd98a6a) : hex(0xc77a5a)));
    }
    // Drawn after both targets, so the shaft passes visibly over the two of them.
    g_arrow(g, C + V2{-96, 0}, C + V2{98, 0}, hex(0xd9ad6e), STEEL, 8);
  } else if (id == "crit") {
    Path t;
    t.circle(C, 80);
    g.shape(t, style_of(CREAM));
    g_ring_band(g, C, 54, 12, RED);
    g.dot(C, 22, ink());
    g.dot(C, 17, RED);
    g_sparkle(g, C + V2{60, -60}, 26, GOLD);
  } else if (id == "crit_power") {
    g_star(g, C, 96, 44, 8, hex(0xff9a4a), 0.0f);
    // An eight pointed star repeats every 0.785 radians. Turning the inner one by 0.39, half of
    // that, sets its points between those of the outer star.
    g_star(g, C, 56, 26, 8, hex(0xffe27a), 0.39f);
  } else if (id == "dodge") {
    // Counting down draws the faintest copy first: alpha 0.4 at x -52, then 0.7 at -26, and the
    // solid one at 0 on top. Counting up would lay the ghosts over the solid figure.
    for (int i = 2; i >= 0; --i) {
      Path f;
      const V2 o{-static_cast<float>(i) * 26, 0};
      f.move(C + o + V2{-30, 80}).cubic(C + o + V2{-40, 0}, C + o + V2{10, -70}, C + o + V2{40, -90});
      f.cubic(C + o + V2{40, -20}, C + o + V2{10, 40}, C + o + V2{-30, 80}).close();
      g.shape(f, style_of(with_alpha(CREAM, 1.0f - 0.3f * static_cast<float>(i))));
    }
  } else if (id == "lifesteal") {
    Path fang;
    fang.move(C + V2{-60, -70}).quad(C + V2{0, -50}, C + V2{60, -70}).line(C + V2{30, -30}).line(C + V2{14, 30}).line(C + V2{0, -20});
    fang.line(C + V2{-14, 30}).line(C + V2{-30, -30}).close();
    g.shape(fang, style_of(CREAM));
    g_drop(g, C + V2{0, 70}, 22, RED);
  } else if (id == "area") {
    for (int i = 0; i < 3; ++i) g.ring(C, 30.0f + 30.0f * static_cast<float>(i), 10, with_alpha(AQUA, 1.0f - 0.25f * static_cast<float>(i)));
    // Adding PI / 4 turns the four arrows onto the diagonals, each going outward from radius 40 to
    // 100.
    for (int i = 0; i < 4; ++i) g_arrow(g, C + polar(static_cast<float>(i) * PI / 2 + PI / 4, 40), C + polar(static_cast<float>(i) * PI / 2 + PI / 4, 100), AQUA, AQUA, 6);
  } else if (id == "duration") {
    Path face;
    face.circle(C, 84);
    g.shape(face, style_of(CREAM));
    Path wedge;
    Polygon wp = arc_points(C, 70, -PI / 2, PI * 0.7f, 24);
    // Starting the polygon at the centre turns the arc into a pie slice; without this point,
    // closing it would cut straight across from end to end. The slice spans 1.2 * PI from twelve
    // o'clock, and the two hands lie along its edges, so the angle 0.7 * PI must agree in both
    // places.
    wp.insert(wp.begin(), C);
    wedge.add(wp);
    g.flat(wedge, with_alpha(GOLD, 0.8f));
    g.stroke({C, C + V2{0, -62}}, 8, 6, ink());
    g.stroke({C, C + polar(PI * 0.7f, 50)}, 8, 6, ink());
  } else if (id == "thorns") {
    Polygon vine;
    for (int i = 0; i <= 30; ++i) vine.push_back(C + V2{-90.0f + 6.0f * static_cast<float>(i), 30.0f * std::sin(static_cast<float>(i) * 0.35f)});
    g.stroke(vine, 22, 22, ink());
    g.stroke(vine, 13, 13, LEAF_DARK);
    // Thorns sit at points 2, 7, 12, 17, 22 and 27, within the 31 points of the vine. Dividing i
    // by the same step of 5 numbers them 0 to 5, and odd or even picks the side. A different step
    // needs the same divisor below, or the sides stop alternating.
    for (int i = 2; i < 30; i += 5) {
      const V2 p = vine[static_cast<std::size_t>(i)];
      const float side = (i / 5) % 2 ? 1.0f : -1.0f;
      Path t;
      t.add({p + V2{-8, 0}, p + V2{4, side * 34}, p + V2{10, 0}});
      g.shape(t, style_of(hex(0xbece69), 3.5f));
    }
  } else if (id == "recovery_burst") {
    g_star(g, C, 96, 66, 14, hex(0xffd3dd), 0.0f, 4);
    g_heart(g, C + V2{0, 8}, 60, RED);
  } else if (id == "execution") {
    // Turned about the glyph centre in the same three steps as the sword in "damage", so the axe
    // can be described upright.
    g.push(Affine::translate(-C.x, -C.y).then(Affine::rotation(0.6f)).then(Affine::translate(C.x, C.y)));
    g.limb({C + V2{0, -80}, C + V2{0, 96}}, 16, 16, WOOD, 4);
    Path head;
    head.move(C + V2{-4, -80}).line(C + V2{-4, -20}).quad(C + V2{-70, -20}, C + V2{-78, -56}).quad(C + V2{-60, -84}, C + V2{-4, -80}).close();
    g.shape(head, style_of(STEEL));
    g.pop();
  } else if (id == "echo") {
    // Arcs of radius 40, 70 and 100 lose a quarter of their alpha at each step, so the outermost
    // is the weakest.
    for (int i = 0; i < 3; ++i) g.stroke(arc_points(C + V2{-40, 0}, 40.0f + 30.0f * static_cast<float>(i), -0.8f, 0.8f, 16), 12, 12, with_alpha(LILAC, 1.0f - 0.25f * static_cast<float>(i)));
    g_arrow(g, C + V2{-96, 0}, C + V2{-10, 0}, hex(0xd9ad6e), STEEL, 7);
  } else if (id == "slow") {
    g_snowflake(g, C, 86, hex(0xbfeeff));
  } else if (id == "focus") {
    Path e;
    e.move(C + V2{-96, 0}).quad(C + V2{0, -90}, C + V2{96, 0}).quad(C + V2{0, 90}, C + V2{-96, 0}).close();
    g.shape(e, style_of(CREAM));
    Path iris;
    iris.circle(C, 40);
    g.shape(iris, style_of(hex(0x5bb8c9)));
    g.dot(C, 18, ink());
    g.dot(C + V2{-12, -14}, 8, hex(0xffffff));
  } else if (id == "vitality") {
    Path acorn;
    acorn.ellipse(C + V2{0, 24}, 56, 64);
    g.shape(acorn, style_of(hex(0xc98a3e)));
    Path capp;
    capp.move(C + V2{-66, -6}).cubic(C + V2{-70, -80}, C + V2{70, -80}, C + V2{66, -6}).close();
    g.shape(capp, style_of(hex(0x7a5a3a)));
    g_leaf(g, C + V2{30, -76}, 60, -0.5f, LEAF);
  } else if (id == "overcharge") {
    g_orb(g, C, 72, hex(0x7a6ad8));
    g_bolt(g, C, 62, hex(0xffed90), 0.1f);
  } else if (id == "xp_gain") {
    g_gem(g, C + V2{-20, 14}, 60, AQUA);
    g_arrow(g, C + V2{62, 80}, C + V2{62, -84}, hex(0x69db87), hex(0x69db87), 10);
  } else if (id == "close_damage") {
    g.ring(C, 90, 8, with_alpha(CORAL, 0.6f));
    for (int s = -1; s <= 1; s += 2) {
      // Each pass tilts one dagger by 0.7 radians to its own side of C, so the pair crosses. The
      // pop is inside the loop because otherwise the second turn would build on the first.
      g.push(Affine::translate(-C.x, -C.y).then(Affine::rotation(static_cast<float>(s) * 0.7f)).then(Affine::translate(C.x, C.y)));
      Path blade;
      blade.add({C + V2{-9, 20}, C + V2{-9, -50}, C + V2{0, -70}, C + V2{9, -50}, C + V2{9, 20}});
      g.shape(blade, style_of(STEEL));
      g.limb({C + V2{0, 26}, C + V2{0, 60}}, 14, 14, WOOD, 4);
      g.stroke({C + V2{-26, 22}, C + V2{26, 22}}, 12, 12, GOLD);
      g.pop();
    }
  } else if (id == "gold_find_percent") {
    g_coin(g, C + V2{-30, 30}, 50);
    g_coin(g, C + V2{34, 10}, 50);
    g_coin(g, C + V2{0, -40}, 46);
  } else if (id == "item_find_percent") {
    Path box;
    box.round_rect(C.x - 84, C.y - 10, 168, 90, 10);
    g.shape(box, style_of(WOOD));
    Path lid;
    lid.move(C + V2{-84, -10}).cubic(C + V2{-84, -80}, C + V2{84, -80}, C + V2{84, -10}).close();
    g.shape(lid, style_of(shade(WOOD, 0.15f)));
    // The gold strip is drawn over the line where lid and box meet at y -10, and the lock after it
    // sits on top of the strip.
    g.stroke({C + V2{-84, -10}, C + V2{84, -10}}, 14, 14, GOLD);
    Path lock;
    lock.round_rect(C.x - 14, C.y - 20, 28, 34, 6);
    g.shape(lock, style_of(GOLD, 4));
    g_sparkle(g, C + V2{70, -70}, 20, CREAM);
  } else if (id == "locked_slot") {
    Polygon u = arc_points(C + V2{0, -24}, 40, PI, 2 * PI, 20);
    // The arc goes from the left (-40, -24) over the top to the right (40, -24), so the left leg
    // is put first and the right leg last. Both legs end at y 4, below the body's top edge at -6,
    // and the body drawn afterwards hides their ends.
    u.insert(u.begin(), C + V2{-40, 4});
    u.push_back(C + V2{40, 4});
    g.stroke(u, 30, 30, ink());
    g.stroke(u, 18, 18, hex(0x8a98a4));
    Path body;
    body.round_rect(C.x - 64, C.y - 6, 128, 96, 16);
    g.shape(body, style_of(hex(0x9aa8b4)));
    g.dot(C + V2{0, 34}, 14, ink());
    g.stroke({C + V2{0, 36}, C + V2{0, 62}}, 10, 10, ink());
  }
  // Gear.
  else if (id == "sunstring_bow") {
    gear_bow(g, hex(0xe2a93a), GOLD);
    // Named gear is mostly a shared gear shape in its own colours, sometimes with a small extra
    // glyph on top. The extras use offsets chosen for that shape, so altering a shared shape
    // affects every item that uses it.
    g_sun(g, C + V2{30, 40}, 18, hex(0xffe27a), 8);
  } else if (id == "dawnleaf_hood") {
    gear_hood(g, hex(0x4e9a45), hex(0xffa55a));
    g_leaf(g, C + V2{40, -80}, 50, -0.4f, LEAF);
  } else if (id == "ranger_bloomcoat") {
    gear_coat(g, hex(0x2f8c84), PINK);
  } else if (id == "brightfletch_grips") {
    gear_gloves(g, hex(0xb9773a), hex(0xffd25a));
  } else if (id == "dewstep_boots") {
    gear_boots(g, hex(0x5f9fc9), hex(0xd9f3ff));
    g_drop(g, C + V2{62, -60}, 16, hex(0xcff4ff), 3.5f);
  } else if (id == "amberfire_locket") {
    gear_amulet(g, hex(0xf0962e), GOLD);
  } else if (id == "mycelial_staff") {
    g.limb(quad_points(C + V2{-50, 96}, C + V2{-10, 10}, C + V2{20, -40}, 18), 16, 13, hex(0x7a5632), 4.5f);
    g_mushroom(g, C + V2{30, -60}, 56, hex(0x58c9b5), hex(0xe8fff6));
    g_mushroom(g, C + V2{-16, -30}, 34, hex(0x58c9b5), hex(0xe8fff6));
  } else if (id == "mooncap_cowl") {
    g_mushroom(g, C + V2{0, 20}, 110, hex(0x2e3f7c), hex(0xb8c8ff));
    g_moon(g, C + V2{10, -34}, 24, 0.3f, hex(0xf2f0d8));
  } else if (id == "elderbark_mantle") {
    gear_mantle(g, BARK, hex(0x7fb86a));
  } else if (id == "sporeweave_wraps") {
    gear_wraps(g, hex(0x8a6fc2), AQUA);
  } else if (id == "mossroot_treads") {
    gear_boots(g, hex(0x4f7a3a), hex(0x9bd46a));
  } else if (id == "whispering_morel") {
    gear_morel(g);
  }
  // Expanded gear.
  else if (id == "reedwind_bow") {
    gear_bow(g, hex(0xb8a66a), hex(0xa7e0c8));
  } else if (id == "briarstring_longbow") {
    gear_bow(g, hex(0x5e7a3a), hex(0xbece69));
    g_thorns(g, C + V2{-14, 0}, 30, 6, hex(0xbece69));
  } else if (id == "stormfletch_bow") {
    gear_bow(g, hex(0x5a6a9a), hex(0xffed90));
    g_bolt(g, C + V2{50, 50}, 30, hex(0xffed90));
  } else if (id == "falconleaf_circlet") {
    gear_circlet(g, GOLD, hex(0xc9a06a));
  } else if (id == "trailwatch_cap") {
    gear_cap(g, hex(0x6a7a4a), hex(0xa7c86a));
  } else if (id == "hedgerunner_coat") {
    gear_coat(g, hex(0x3f7a3a), hex(0xd7ded8));
  } else if (id == "quickthorn_bracers") {
    gear_gloves(g, hex(0x6b4a2c), hex(0xbece69));
    g_thorns(g, C + V2{0, 60}, 24, 5, hex(0xbece69));
  } else if (id == "thistledrift_boots") {
    gear_boots(g, hex(0x8a6fc2), hex(0xcbb1ff));
  } else if (id == "dewdrop_focus") {
    g_orb(g, C + V2{0, -10}, 60, hex(0x9eeaff));
    g_drop(g, C + V2{0, -10}, 22, hex(0xe6fbff), 3);
    Path stand;
    stand.add({C + V2{-40, 60}, C + V2{40, 60}, C + V2{24, 92}, C + V2{-24, 92}});
    g.shape(stand, style_of(WOOD));
  } else if (id == "rotroot_wand") {
    gear_wand(g, hex(0x5a4632), hex(0x9acb5a));
  } else if (id == "moonwell_crook") {
    gear_crook(g, hex(0x8a6a4a), MOON);
  } else if (id == "sporeseer_veil") {
    gear_veil(g, hex(0x6d4fa8), AQUA);
  } else if (id == "mycelium_jerkin") {
    gear_vest(g, hex(0xa08a6a), hex(0xbd74df));
  } else if (id == "hollowbark_vest") {
    gear_vest(g, BARK, hex(0x7fb86a));
  } else if (id == "wispkeeper_wraps") {
    gear_wraps(g, hex(0xd8e6f0), hex(0x95efdc));
  } else if (id == "bogwalker_sandals") {
    gear_sandals(g, hex(0x6b5a3a), hex(0x5e8f4a));
  } else if (id == "barkstitch_wraps") {
    gear_wraps(g, hex(0x8a6a4a), hex(0xe5a85f));
  } else if (id == "pebblethread_hood") {
    gear_hood(g, hex(0x8a949c), hex(0xd7ded8));
  } else if (id == "stonepetal_medallion") {
    gear_amulet(g, hex(0xa8b4bc), hex(0xc9d6de));
    // The flower has the same centre, (0, 30), as the stone in gear_amulet and a smaller size of
    // 22 against 36, so a border of stone remains around it.
    g_flower(g, C + V2{0, 30}, 22, 5, PINK, GOLD, 0, 3);
  } else if (id == "cinderseed_charm") {
    gear_amulet(g, hex(0xff6a3a), hex(0x8a5a3a));
    g_sparkle(g, C + V2{50, -10}, 16, GOLD);
  } else if (id == "riverstone_locket") {
    gear_amulet(g, hex(0x4a9ad8), hex(0xc9d6de));
  } else if (id == "dewglass_pendant") {
    // The chain is drawn here rather than by gear_amulet because the drop hangs without a frame.
    // With its control point at y 0 the curve bottoms out at -45.
    g.stroke(quad_points(C + V2{-56, -90}, C + V2{0, 0}, C + V2{56, -90}, 24), 12, 12, ink());
    g.stroke(quad_points(C + V2{-56, -90}, C + V2{0, 0}, C + V2{56, -90}, 24), 6, 6, STEEL);
    g_drop(g, C + V2{0, 46}, 40, hex(0xbff3ff, 0.9f));
  } else if (id == "beetleplate_cuirass") {
    gear_cuirass(g, hex(0xc4643a), hex(0xffd8b0));
  } else if (id == "vornstep_soles") {
    Path glow;
    // The glow reaches y 140, beyond the 128 unit half of the design space. It still fits a square
    // icon cell because icon_image scales by a further 0.86, which leaves room for about 148 units
    // from the centre.
    glow.circle(C + V2{0, 40}, 100);
    g.radial(glow, C + V2{0, 40}, 100, hex(0xda72ff, 0.5f), hex(0xda72ff, 0.0f));
    gear_boots(g, hex(0x4a3a7a), MAGENTA);
  }
}

// A tile the colour of no rarity: deep slate with a soft top light and a thin rim.
void tile(Image& img, int w, int h) {
  Painter g(img);
  // These are pixels of the cell, as no transform is pushed here, so the margin and line widths
  // keep their size whatever the cell measures. The rim is inset by 16 on each side in total, so a
  // cell has to exceed 32 pixels both ways for it to have any area.
  const float m = 10.0f;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // The corner radius follows the shorter side: about 41 pixels for a 256 pixel cell.
  const float r = std::min(fw, fh) * 0.16f;
  Path back;
  back.round_rect(m, m, fw - 2 * m, fh - 2 * m, r);
  const V2 c{fw * 0.5f, fh * 0.32f};
  g.radial(back, c, std::max(fw, fh) * 0.85f, hex(0x35596a), hex(0x172a33));
  Path rim;
  rim.round_rect(m + 6, m + 6, fw - 2 * m - 12, fh - 2 * m - 12, r * 0.8f);
  // The path holds just the one rounded rectangle, so contours[0] is its full outline, and the
  // final true closes the stroke. The ink border comes last, over the edge of the gradient.
  g.stroke(rim.contours[0], 3, 3, hex(0x6f98a8, 0.45f), true);
  g.stroke(back.contours[0], 5, 5, ink(), true);
}

Image icon_image(std::string_view id, int w, int h) {
  Image out(w, h);
  tile(out, w, h);
  // The glyph gets a layer of its own because finish_sprite works on a whole image. Drawing
  // straight onto the tile would put the tile through that step too.
  Image glyph_layer(w, h);
  Painter g(glyph_layer);
  // Taking the shorter side keeps the glyph undistorted in a cell that is not square, and 0.86
  // leaves space to the tile's edge. A 128 pixel cell gives 0.43.
  const float s = std::min(static_cast<float>(w), static_cast<float>(h)) / 256.0f * 0.86f;
  // Applied in reading order: design centre to origin, scale, then to the cell centre. In a 128
  // pixel square cell a point 100 units right of C becomes 43 pixels right of the middle, at x
  // 107.
  g.push(Affine::translate(-128, -128).then(Affine::scaling(s, s)).then(Affine::translate(static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f)));
  // An id that matches no branch draws nothing, so the result is then a tile without a picture.
  glyph(g, id);
  finish_sprite(glyph_layer, 0.0f, 0.45f, 3, 6, 4);
  out.draw(glyph_layer, 0, 0);
  return out;
}

Image atlas(const AssetEntry& e, std::string_view path) {
  Image out(e.width, e.height);
  // Walks the cells of all icon atlases and keeps those whose region names this path. Each icon is
  // rendered at the size of its own rectangle, so cells may differ in size, and pixels outside the
  // rectangles are left as the new image had them.
  for (const auto& cell : AssetManifest::icon_cells()) {
    if (cell.region.atlas != path) continue;
    const PixelRect& r = cell.region.rect;
    out.draw(icon_image(cell.id, r.w, r.h), r.x, r.y);
  }
  return out;
}

}  // namespace

// The path is passed twice, once to look up the atlas size and once to select the cells, so both
// arguments have to name the same atlas.
Image ability_atlas() { return atlas(*AssetManifest::find(AssetManifest::ABILITY_ATLAS), AssetManifest::ABILITY_ATLAS); }
Image expanded_ability_atlas() {
  return atlas(*AssetManifest::find(AssetManifest::EXPANDED_ABILITY_ATLAS), AssetManifest::EXPANDED_ABILITY_ATLAS);
}
Image passive_atlas() { return atlas(*AssetManifest::find(AssetManifest::PASSIVE_ATLAS), AssetManifest::PASSIVE_ATLAS); }
Image gear_atlas() { return atlas(*AssetManifest::find(AssetManifest::GEAR_ATLAS), AssetManifest::GEAR_ATLAS); }
Image expanded_gear_atlas() {
  return atlas(*AssetManifest::find(AssetManifest::EXPANDED_GEAR_ATLAS), AssetManifest::EXPANDED_GEAR_ATLAS);
}

Image pickup_atlas() {
  // Pickups lie on the ground: no tile, just the glyph with its shadow.
  const AssetEntry& e = *AssetManifest::find(AssetManifest::PICKUP_ATLAS);
  Image out(e.width, e.height);
  for (std::size_t k = 0; k < AssetManifest::PICKUP_IDS.size(); ++k) {
    // The width is split into three columns to match three pickup ids; adding an id means changing
    // this divisor, since a fourth cell would start at or near the right edge. Division is whole,
    // so a remainder is left over as unused columns on the right.
    const int cw = e.width / 3;
    // A fresh layer for each pickup lets finish_sprite treat one glyph at a time and keeps its
    // drawing within its own column.
    Image layer(cw, e.height);
    Painter g(layer);
    // The same mapping as in icon_image but without the 0.86 reduction, as there is no tile border
    // to stay clear of: the 256 unit space fills the shorter side of the cell.
    const float s = static_cast<float>(std::min(cw, e.height)) / 256.0f;
    g.push(Affine::translate(-128, -128).then(Affine::scaling(s, s)).then(Affine::translate(static_cast<float>(cw) * 0.5f, static_cast<float>(e.height) * 0.5f)));
    glyph(g, AssetManifest::PICKUP_IDS[k]);
    finish_sprite(layer, 1.5f, 0.4f, 2, 4, 3);
    // Columns follow the order of PICKUP_IDS, so reordering that list moves the pictures within
    // the atlas.
    out.draw(layer, static_cast<int>(k) * cw, 0);
  }
  return out;
}

}  // namespace vg::art
