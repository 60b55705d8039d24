/*
 * Declares free functions that each paint one finished motif through the Painter passed in.
 * Positions, radii and line widths share the same units, so the default widths suit glyphs of icon
 * size and need lowering for small ones. Angles and turns are in radians, where zero turn leaves a
 * star pointing up.
 */
#pragma once
// Small drawing vocabulary shared by icons, effects and scenery. Coordinates are those of
// the painter's current transform; icons draw on a 256 × 256 design square.
#include "painter.h"

namespace vg::art {

Style style_of(Rgba fill, float line = 5.0f);

void g_leaf(Painter& g, V2 c, float length, float angle, Rgba col, float line = 4.0f);
void g_flower(Painter& g, V2 c, float r, int petals, Rgba petal, Rgba centre, float turn = 0, float line = 4.0f);
// r_out and r_in are the radii of tips and notches; the closer they are, the blunter the star.
void g_star(Painter& g, V2 c, float r_out, float r_in, int points, Rgba col, float turn = 0, float line = 4.0f);
void g_drop(Painter& g, V2 c, float r, Rgba col, float line = 4.0f);
void g_heart(Painter& g, V2 c, float r, Rgba col, float line = 5.0f);
void g_shield(Painter& g, V2 c, float r, Rgba col, float line = 5.0f);
void g_arrow(Painter& g, V2 from, V2 to, Rgba shaft, Rgba head, float width = 10.0f);
void g_bow(Painter& g, V2 c, float size, float angle, Rgba wood);
void g_sun(Painter& g, V2 c, float r, Rgba col, int rays = 10);
void g_moon(Painter& g, V2 c, float r, float angle, Rgba col);
void g_mushroom(Painter& g, V2 c, float size, Rgba cap, Rgba spots);
void g_orb(Painter& g, V2 c, float r, Rgba col);
// width is the coloured width at the outer end; the inner end is half that, and ink adds 4 a side.
void g_spiral(Painter& g, V2 c, float r, float turns, float width, Rgba col, float turn = 0);
void g_bolt(Painter& g, V2 c, float size, Rgba col, float angle = 0);
void g_sparkle(Painter& g, V2 c, float r, Rgba col);
void g_gem(Painter& g, V2 c, float r, Rgba col);
void g_coin(Painter& g, V2 c, float r);
void g_ring_band(Painter& g, V2 c, float r, float width, Rgba col);  // an outlined ring
void g_thorns(Painter& g, V2 c, float r, int count, Rgba col, float turn = 0);
void g_snowflake(Painter& g, V2 c, float r, Rgba col);
void g_wisp(Painter& g, V2 c, float r, Rgba col);
void g_swirl_wind(Painter& g, V2 c, float r, Rgba col);

}  // namespace vg::art
