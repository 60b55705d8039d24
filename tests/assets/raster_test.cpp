// Coverage rules of the art generator's rasteriser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "raster.h"

namespace vg::art {
namespace {

float total(const Mask& m) {
  float s = 0;
  for (float a : m.a) s += a;
  return s;
}

TEST(Raster, FilledAreaMatchesTheShape) {
  struct Case {
    const char* name;
    Path path;
    float area;
  };
  Path rect, circle, tri, half;
  rect.rect(10.25f, 20.5f, 30.0f, 12.0f);
  circle.circle({64, 64}, 30);
  tri.add({{10, 10}, {90, 10}, {10, 70}});
  half.rect(-20, -20, 40, 40);  // three quarters lie off the canvas
  const Case cases[] = {
      {"rect", rect, 360.0f},
      {"circle", circle, 3.14159265f * 900.0f},
      {"triangle", tri, 2400.0f},
      {"clipped", half, 400.0f},
  };
  for (const auto& c : cases) {
    const Mask m = fill_mask(c.path, 128, 128);
    EXPECT_NEAR(total(m), c.area, c.area * 0.01f) << c.name;
  }
}

TEST(Raster, EdgesAreAntiAliasedAndInteriorsSolid) {
  Path p;
  p.rect(10.5f, 10.0f, 20.0f, 10.0f);
  const Mask m = fill_mask(p, 64, 64);
  EXPECT_NEAR(m.at(10, 15), 0.5f, 1e-4f);  // half-covered column
  EXPECT_NEAR(m.at(20, 15), 1.0f, 1e-4f);
  EXPECT_NEAR(m.at(30, 15), 0.5f, 1e-4f);
  EXPECT_EQ(m.at(40, 15), 0.0f);
}

TEST(Raster, ReversedInnerContourCutsAHole) {
  Path p;
  p.circle({32, 32}, 24);
  p.circle({32, 32}, 10);
  std::reverse(p.contours.back().begin(), p.contours.back().end());
  const Mask m = fill_mask(p, 64, 64);
  EXPECT_EQ(m.at(32, 32), 0.0f);
  EXPECT_NEAR(m.at(32, 14), 1.0f, 1e-4f);
  EXPECT_NEAR(total(m), 3.14159265f * (576.0f - 100.0f), 10.0f);
}

TEST(Raster, StrokeCoversItsWidth) {
  const Mask m = stroke_mask({{10, 32}, {54, 32}}, 6.0f, 6.0f, false, 64, 64);
  EXPECT_NEAR(m.at(32, 32), 1.0f, 1e-4f);
  EXPECT_NEAR(m.at(32, 29), 1.0f, 1e-4f);  // centre 29.5: 2.5 from the line, inside the 3 radius
  EXPECT_EQ(m.at(32, 25), 0.0f);
  // Round caps reach 3 beyond the ends.
  EXPECT_GT(m.at(55, 32), 0.5f);
  EXPECT_EQ(m.at(59, 32), 0.0f);
}

TEST(Raster, CompositingIsSourceOverAndRoundTripsStraightAlpha) {
  Image img(4, 1);
  img.blend(0, 0, hex(0xff0000), 1.0f);
  img.blend(0, 0, hex(0x0000ff, 0.5f), 1.0f);
  img.blend(1, 0, hex(0x00ff00, 0.5f), 1.0f);
  const auto bytes = img.rgba8();
  EXPECT_EQ(bytes[0], 128);  // red half covered by blue
  EXPECT_EQ(bytes[2], 128);
  EXPECT_EQ(bytes[3], 255);
  EXPECT_EQ(bytes[5], 255);  // half-transparent green keeps its full colour
  EXPECT_EQ(bytes[7], 128);
  EXPECT_EQ(bytes[11], 0);  // untouched pixels stay clear
  EXPECT_EQ(bytes[8], 0);
}

}  // namespace
}  // namespace vg::art
