/*
 * Pins down the edge cases of the 2D value types: rectangles, vectors, colours and transforms.
 * Each test builds small values, applies one operation and compares the result with a number that
 * can be worked out by hand. Results are compared exactly where the arithmetic allows it and with
 * a tolerance where trigonometry or an inverse is involved.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/math.h"

using namespace vg;

namespace {

struct RectPointCase {
  Vec2 point;
  bool contained;
  Vec2 clamped;
};

}  // namespace

TEST(Rect2, ContainsIsHalfOpenAndClampIncludesEveryEdge) {
  const Rect2 r(10, 20, 30, 40);  // x 10..40, y 20..60
  const RectPointCase cases[] = {
      {{10, 20}, true, {10, 20}},     // top-left corner is inside
      {{40, 30}, false, {40, 30}},    // right edge is outside, but clamps onto itself
      {{20, 60}, false, {20, 60}},    // bottom edge is outside, but clamps onto itself
      {{39.99f, 59.99f}, true, {39.99f, 59.99f}},
      {{9.99f, 30}, false, {10, 30}},
      {{-100, -100}, false, {10, 20}},
      {{100, 100}, false, {40, 60}},
      {{25, 1000}, false, {25, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    // Containment and clamping treat the far edges differently: a point clamped to the right or
    // bottom edge is not contained afterwards.
    EXPECT_EQ(r.contains(c.point), c.contained);
    EXPECT_EQ(r.clamp(c.point), c.clamped);
  }
}

TEST(Rect2, GrowMovesEverySideAndIntersectsNeedsOverlap) {
  const Rect2 r(0, 0, 10, 10);
  const Rect2 g = r.grow(5);
  EXPECT_EQ(g.left(), -5);
  EXPECT_EQ(g.top(), -5);
  EXPECT_EQ(g.right(), 15);
  EXPECT_EQ(g.bottom(), 15);
  EXPECT_EQ(g.center(), r.center());
  // Each side moves in by 5, so a size of 10 shrinks exactly to zero.
  EXPECT_EQ(r.grow(-5).size, Vec2(0, 0));

  EXPECT_TRUE(r.intersects(Rect2(9, 9, 5, 5)));
  EXPECT_FALSE(r.intersects(Rect2(10, 0, 5, 5)));  // touching edges only
  EXPECT_FALSE(r.intersects(Rect2(0, 10, 5, 5)));
  EXPECT_TRUE(r.intersects(Rect2(2, 2, 1, 1)));   // inside
  EXPECT_EQ(r.intersection(Rect2(5, 5, 10, 10)), Rect2(5, 5, 5, 5));
  // The corners may be any opposite pair: here they are top right and bottom left, and the result
  // still has its origin at the top left.
  EXPECT_EQ(Rect2::from_corners({10, 0}, {0, 10}), r);
}

TEST(Vec2, NormalizedKeepsZeroAndRotationTurnsTowardPositiveY) {
  EXPECT_EQ(Vec2().normalized(), Vec2());
  EXPECT_FLOAT_EQ(Vec2(3, 4).normalized().length(), 1.0f);
  EXPECT_FLOAT_EQ(Vec2(3, 4).length(), 5.0f);
  EXPECT_FLOAT_EQ(Vec2(0, 0).distance_to({3, 4}), 5.0f);
  // A quarter turn takes positive x to positive y. The cosine of a float PI / 2 is not exactly
  // zero, hence the tolerance.
  const Vec2 r = Vec2(1, 0).rotated(PI / 2);
  EXPECT_NEAR(r.x, 0.0f, 1e-6f);
  EXPECT_NEAR(r.y, 1.0f, 1e-6f);
  EXPECT_NEAR(Vec2(0, 1).angle(), PI / 2, 1e-6f);
  EXPECT_EQ(Vec2(0, 0).lerp({10, -10}, 0.25f), Vec2(2.5f, -2.5f));
  EXPECT_FALSE(INFINITE_POINT.is_finite());
  EXPECT_TRUE(is_infinite_point(INFINITE_POINT));
  EXPECT_FALSE(is_infinite_point({1, 2}));
  EXPECT_FALSE(Vec2(NAN, 0).is_finite());
  // A length that is not a number gives the zero vector too, so NaN does not spread through
  // normalizing.
  EXPECT_EQ(Vec2(NAN, 0).normalized(), Vec2());
}

TEST(Color, ParsesHexWithAndWithoutHashAndRejectsMalformed) {
  EXPECT_EQ(Color::parse_hex("#ff0000"), Color(1, 0, 0, 1));
  EXPECT_EQ(Color::parse_hex("163958")->to_hex(), "163958");
  // Eight digits carry alpha in the last pair: hex 80 is 128.
  EXPECT_EQ(Color::parse_hex("#00000080")->a8(), 128);
  EXPECT_EQ(Color::parse_hex("FFCE63")->to_hex(), "ffce63");
  // Five and seven digits, letters beyond f and an inner space are all refused, not padded or
  // skipped.
  for (const char* bad : {"", "#", "#12345", "#1234567", "#gg0000", "12 456"}) {
    EXPECT_FALSE(Color::parse_hex(bad).has_value()) << bad;
  }
  EXPECT_EQ(Color::hex("nope", Color(0, 0, 0)), Color(0, 0, 0));
  // Channels are clamped, not wrapped: 300 becomes 255 and -1 becomes 0.
  EXPECT_EQ(Color::from_rgba8(300, -1, 255).r8(), 255);
  EXPECT_EQ(Color::from_rgba8(300, -1, 255).g8(), 0);
  EXPECT_EQ(Color(1, 1, 1).with_alpha(0.5f).a, 0.5f);
  EXPECT_EQ(Color(0, 0, 0, 0).lerp(Color(1, 1, 1, 1), 0.5f), Color(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(Transform2D, ComposeAppliesRightFirstAndInverseUndoes) {
  const Transform2D parent = Transform2D::from_parts({100, 0}, PI / 2, {2, 2});
  const Transform2D child = Transform2D::translation({10, 0});
  const Vec2 p = (parent * child).apply({0, 0});
  EXPECT_NEAR(p.x, 100.0f, 1e-4f);  // (10,0) scaled to (20,0), turned to (0,20), moved by 100
  EXPECT_NEAR(p.y, 20.0f, 1e-4f);
  // The negative y scale mirrors the transform, yet the rotation and the x scale still have to be
  // read back unchanged.
  const Transform2D t = Transform2D::from_parts({5, -7}, 0.7f, {1.5f, -0.5f});
  const Vec2 q = t.inverse().apply(t.apply({3, 4}));
  EXPECT_NEAR(q.x, 3.0f, 1e-4f);
  EXPECT_NEAR(q.y, 4.0f, 1e-4f);
  EXPECT_NEAR(t.get_rotation(), 0.7f, 1e-5f);
  EXPECT_NEAR(t.get_scale().x, 1.5f, 1e-5f);
  // Zero scale cannot be undone, so the inverse falls back to a default transform instead of
  // dividing by zero.
  EXPECT_EQ(Transform2D::scaling({0, 0}).inverse(), Transform2D());
}
