/*
 * Checks the arena's walls, solid props and landmarks: where they are laid out, whether a circle
 * at a point is blocked, and where a blocked circle is moved to. The layout tests pin exact
 * rectangles, and the tables then query points worked out from them. A randomised test compares
 * the environment's answers with two literal scans written here, which read the same public lists,
 * so the scans and the environment must follow one set of rules. The last tests cover the cell
 * index that narrows down candidate rectangles, and the static body that moving heroes collide
 * with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/pcg32.h"
#include "platform/physics/kinematic_circle_body.h"
#include "platform/physics/physics_space.h"
#include "run/arena_environment.h"
#include "run/expedition_scenery.h"
#include "run/arena_obstacle_index.h"

namespace vg {
namespace {

// Position and size, not two corners: the field spans x from -1100 to 1100 and y from -1800 to
// 1800, centred on the origin.
constexpr Rect2 ARENA{-1100, -1800, 2200, 3600};

// Every test using this fixture starts from a freshly configured chapter 0, so a test that changes
// the chapter or the lists cannot affect the next.
class Arena : public ::testing::Test {
 protected:
  ArenaEnvironment env;
  void SetUp() override { env.configure(ARENA, 0); }
};

void expect_rect(const Rect2& r, float l, float t, float w, float h, const char* what) {
  EXPECT_NEAR(r.left(), l, 0.01f) << what;
  EXPECT_NEAR(r.top(), t, 0.01f) << what;
  EXPECT_NEAR(r.width(), w, 0.01f) << what;
  EXPECT_NEAR(r.height(), h, 0.01f) << what;
}

TEST_F(Arena, ObstaclesAreTheWallsThenTheSolidPropsInCreationOrder) {
  // Four walls plus 2 * (13 + 8) = 42 solid props. It is an ASSERT because the lines below index
  // as far as 38.
  ASSERT_EQ(env.obstacles.size(), 46u);
  EXPECT_EQ(env._props.size(), 2u * (13 * 3 + 8 * 2));
  // The walls lie just outside the field and are 80 thick. Top and bottom run 80 past each side
  // (2200 + 160 = 2360), which closes the corners.
  expect_rect(env.obstacles[0], -1180, -1880, 2360, 80, "top wall");
  expect_rect(env.obstacles[1], -1180, 1800, 2360, 80, "bottom wall");
  expect_rect(env.obstacles[2], -1180, -1800, 80, 3600, "left wall");
  expect_rect(env.obstacles[3], 1100, -1800, 80, 3600, "right wall");
  // Left side props, top to bottom: kinds 0, 3, 0, 1, 0, 3, 4, ...
  const float step = 3440.0f / 12.0f;
  // Thirteen rows from y = -1720 to 1720 leave twelve gaps, hence the step of 3440/12. Each
  // rectangle is centred on its prop: 67.5 wide around x = -1030 gives a left edge of -1063.75.
  // Side prop i has index 4 + i.
  expect_rect(env.obstacles[4], -1030 - 33.75f, -1720 - 27, 67.5f, 54, "side prop i=0 (kind 0)");
  expect_rect(env.obstacles[5], -1030 - 33.75f, -1720 + step - 27, 67.5f, 54, "side prop i=1 (kind 3)");
  expect_rect(env.obstacles[7], -1030 - 72, -1720 + 3 * step - 28.8f, 144, 57.6f, "side prop i=3 (kind 1)");
  expect_rect(env.obstacles[10], -1030 - 72, -1720 + 6 * step - 28.8f, 144, 57.6f, "side prop i=6 (kind 4)");
  expect_rect(env.obstacles[16], -1030 - 33.75f, 1720 - 27, 67.5f, 54, "side prop i=12");
  // Then the top end row: kind 4 at j = 0, 3, 6, else kind 0.
  expect_rect(env.obstacles[17], -1020 - 63, -1740 - 25.2f, 126, 50.4f, "end prop j=0 (kind 4)");
  // Eight columns from x = -1020 to 1020 have seven gaps of 2040/7, about 291.4, so j=1 is centred
  // near x = -728.6.
  expect_rect(env.obstacles[18], -1020 + 2040.0f / 7 - 31.5f, -1740 - 25.2f, 63, 50.4f, "end prop j=1 (kind 0)");
  expect_rect(env.obstacles[23], -1020 + 6 * 2040.0f / 7 - 63, -1740 - 25.2f, 126, 50.4f, "end prop j=6 (kind 4)");
  expect_rect(env.obstacles[24], 1020 - 31.5f, -1740 - 25.2f, 63, 50.4f, "end prop j=7 (kind 0)");
  // Then the right side and the bottom row.
  expect_rect(env.obstacles[25], 1030 - 33.75f, -1720 - 27, 67.5f, 54, "right side prop i=0");
  // Index 38 is 4 walls + 13 left props + 8 top props + 13 right props.
  expect_rect(env.obstacles[38], -1020 - 63, 1740 - 25.2f, 126, 50.4f, "bottom end prop j=0");
  // Every wall and solid prop lies outside the central zone.
  for (const Rect2& r : env.obstacles) EXPECT_FALSE(r.intersects(env.central_zone()));
}

TEST_F(Arena, LandmarksFollowTheChapterLayout) {
  struct Case {
    int chapter;
    std::size_t count;
    Vec2 first;
  };
  // Chapters past either end behave like the nearest one: 9 gives the layout of 4, and -3 that of
  // 0.
  for (const Case& c : {Case{0, 2, {-550, -580}}, Case{1, 3, {-510, -690}}, Case{2, 4, {-540, -700}},
                        Case{3, 4, {-520, -920}}, Case{4, 4, {-570, 0}}, Case{9, 4, {-570, 0}},
                        Case{-3, 2, {-550, -580}}}) {
    env.set_chapter(c.chapter);
    ASSERT_EQ(env._interior.size(), c.count) << c.chapter;
    // The footprint is 98 by 60 around the landmark's centre, so (-550, -580) gives a corner at
    // (-599, -610).
    EXPECT_EQ(env._interior[0], Rect2(c.first - Vec2{49, 30}, {98, 60})) << c.chapter;
    // The static body holds every obstacle plus this chapter's landmarks, no more.
    EXPECT_EQ(env._body.shape_count(), 46u + c.count) << c.chapter;
    // Landmarks sit wholly inside the central zone while walls and props stay outside it. The
    // queries rely on this split to skip one list.
    for (const Rect2& r : env._interior) EXPECT_TRUE(env.central_zone().encloses(r));
  }
}

TEST_F(Arena, BlockedTable) {
  // Chapter 0: landmark footprints (-599, -610)-(-501, -550) and (461, 620)-(559, 680).
  struct Case {
    Vec2 point;
    float radius;
    bool blocked;
    const char* what;
  };
  // Left and top edges belong to a rectangle, right and bottom edges do not. Growth moves those
  // edges: the landmark's right edge at -501 becomes -496 with radius 5, leaving x = -495 free,
  // and -494 with radius 7, which blocks it.
  const Case cases[] = {
      {{0, 0}, 0, false, "mid-field"},
      {{-599, -580}, 0, true, "landmark left edge"},
      {{-550, -610}, 0, true, "landmark top edge"},
      {{-501, -580}, 0, false, "landmark right edge"},
      {{-550, -550}, 0, false, "landmark bottom edge"},
      {{-495, -580}, 5, false, "beside the landmark, outside the grown rectangle"},
      {{-495, -580}, 7, true, "inside the landmark grown by the radius"},
      {{-1030, -1720}, 0, true, "in a side prop"},
      {{-1150, 0}, 0, true, "in the left wall"},
      {{1100, -150}, 0, true, "right wall's left edge"},
      {{-1100, -150}, 0, false, "left wall's right edge"},
      {{-1098, -150}, 3, true, "near the left wall, with the projectile radius"},
      {{-1096, -150}, 3, false, "just beyond the grown left wall"},
      {{-1000, -150}, 3, false, "edge strip between props"},
      {{-1000, 0}, 0, true, "in the wide side prop at the middle"},
      {{0, 1750}, 0, false, "between end props"},
      {{-1020, 1740}, 0, true, "in a bottom end prop"},
  };
  for (const Case& c : cases) EXPECT_EQ(env.blocked(c.point, c.radius), c.blocked) << c.what;
}

TEST_F(Arena, ResolveTable) {
  const float r = 26.0f;
  // Row 1 is centred at y = -1433.3, so its top is -1460.3, or -1486.3 once grown by 26.
  const Rect2 prop1 = env.obstacles[5].grow(r);  // left side prop i=1
  struct Case {
    Vec2 point;
    float radius;
    Vec2 expected;
    const char* what;
  };
  // The last case starts at x = -1070. The left exit at -1089.85 is nearest but lies beyond the
  // inner limit of -1074, so the upward exit, about 46 away, wins. The two side cases differ
  // through edge ownership: 1074 is the grown right wall's own left edge and gets pushed, while
  // -1074 is the left wall's excluded right edge and stays.
  const Case cases[] = {
      {{10, 20}, 26, {10, 20}, "mid-field point stays"},
      {{-540, -570}, 18, {-540, -550 + 18 + 0.1f}, "leaves a landmark by its nearest free exit (down)"},
      {{-560, -600}, 18, {-560, -610 - 18 - 0.1f}, "leaves a landmark upward"},
      {{5000, -150}, 26, {1100 - 26 - 0.1f, -150}, "beyond the arena: clamped, then pushed 0.1 off the right wall"},
      {{0, 9000}, 20, {0, 1800 - 20 - 0.1f}, "beyond the bottom edge"},
      {{-5000, -150}, 26, {-1100 + 26, -150}, "left inner edge is outside the left wall"},
      {{-1070, -1440}, r, {-1070, prop1.top() - 0.1f}, "nearer exit outside the inner rectangle is skipped"},
  };
  for (const Case& c : cases) {
    const Vec2 got = env.resolve(c.point, c.radius);
    EXPECT_NEAR(got.x, c.expected.x, 0.001f) << c.what;
    EXPECT_NEAR(got.y, c.expected.y, 0.001f) << c.what;
    // Ties the two queries together: a resolved point has to be free for the same radius.
    EXPECT_FALSE(env.blocked(got, c.radius)) << c.what;
  }
}

TEST_F(Arena, ResolveFromTheArenaCornerEndsFreeInsideTheInnerRectangle) {
  // A point in the top-left corner region of the arena, inside the top wall's
  // and the first side prop's grown rectangles.
  const Vec2 got = env.resolve({-1074, -1774}, 26);
  // Only the guarantees are checked here, not an exact landing point.
  EXPECT_FALSE(env.blocked(got, 26));
  EXPECT_TRUE(ARENA.grow(-26).contains(got));
}

TEST_F(Arena, ChapterChangeAppliesToQueriesAtOnce) {
  EXPECT_TRUE(env.blocked({-550, -580}, 0));
  env.set_chapter(4);
  EXPECT_FALSE(env.blocked({-550, -580}, 0));
  // Exact equality is intended, since a point that touches nothing comes back unchanged.
  EXPECT_EQ(env.resolve({-550, -580}, 18), Vec2(-550, -580));
  EXPECT_TRUE(env.blocked({-570, 0}, 0));
  EXPECT_EQ(env._scenery->chapter, 4);
  EXPECT_EQ(env._scenery->landmarks.size(), 4u);
}

// The collision rules read literally: every rectangle tested in list order.
bool plain_blocked(const ArenaEnvironment& env, Vec2 point, float radius) {
  // A NaN or infinite point counts as free, and a radius that is not finite counts as zero.
  if (!point.is_finite()) return false;
  if (!std::isfinite(radius)) radius = 0.0f;
  for (const Rect2& r : env._interior)
    if (r.grow(radius).contains(point)) return true;
  // This has to follow the landmark loop, because landmarks lie inside the zone. It also means
  // that an obstacle placed in mid-field does not block a point there.
  if (env.central_zone().contains(point)) return false;
  for (const Rect2& r : env.obstacles)
    if (r.grow(radius).contains(point)) return true;
  return false;
}

// Clamps the point into the bounds shrunk by the radius, then pushes it out of one rectangle after
// another. Each push starts from where the previous one left the point, so list order affects the
// result.
Vec2 plain_resolve(const ArenaEnvironment& env, Vec2 point, float radius) {
  // Only NaN is returned as it came; an infinite coordinate goes on and is clamped.
  if (std::isnan(point.x) || std::isnan(point.y)) return point;
  if (!std::isfinite(radius)) radius = 0.0f;
  const Rect2 inner = env.bounds.grow(-radius);
  Vec2 result = inner.clamp(point);
  // Decided once, after clamping. A later push across the zone's border does not change which
  // lists are visited.
  const bool mid_field = env.central_zone().contains(result);
  auto push_out = [&](const Rect2& rect) {
    const Rect2 g = rect.grow(radius);
    if (!g.contains(result)) return;
    const float l = g.left() - 0.1f, r = g.right() + 0.1f, t = g.top() - 0.1f, b = g.bottom() + 0.1f;
    // Four straight exits come first, then the four corners. With the strict comparison below, the
    // earlier exit wins a tie.
    const Vec2 exits[8] = {{l, result.y}, {r, result.y}, {result.x, t}, {result.x, b},
                           {l, t},        {r, b},        {l, b},        {r, t}};
    float best = std::numeric_limits<float>::infinity();
    // If no exit qualifies, the point stays where it is, even though it is still blocked.
    Vec2 chosen = result;
    for (const Vec2& exit : exits) {
      // An exit must be clear of every rectangle, not just the one being left, or the push could
      // end inside a neighbour.
      if (!inner.contains(exit) || plain_blocked(env, exit, radius)) continue;
      const float d2 = exit.distance_squared_to(result);
      if (d2 < best) best = d2, chosen = exit;
    }
    result = chosen;
  };
  if (!mid_field)
    for (const Rect2& r : env.obstacles) push_out(r);
  for (const Rect2& r : env._interior) push_out(r);
  return result;
}

// Compares exactly, but lets NaN match NaN, because resolve hands NaN points back and plain
// equality would reject them.
bool same(Vec2 a, Vec2 b) {
  const auto eq = [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); };
  return eq(a.x, b.x) && eq(a.y, b.y);
}

// Points all over and around the field (many on rectangle edges, where the
// grown test is decided by rounding), against the literal scans, in every
// chapter and after the lists are changed behind the environment's back.
TEST_F(Arena, QueriesMatchThePlainScansEverywhere) {
  const float radii[] = {0.0f, 3.0f, 18.0f, 22.0f, 26.0f, 28.0f, 61.0f, 400.0f, -10.0f, 1e9f, NAN, INFINITY};
  Pcg32 rng(77);
  const auto check = [&](const char* stage) {
    for (int q = 0; q < 6000; ++q) {
      Vec2 p{rng.range_float(-1400, 1400), rng.range_float(-2100, 2100)};
      // Of ten draws, three go to rectangle edges and one to NaN, infinite or huge points; the
      // rest stay uniform.
      const auto pick = rng.bounded(10);
      if (pick < 3) {
        // On or next to an edge of a rectangle, grown by the radius about to be used.
        const auto& list = rng.bounded(2) ? env.obstacles : env._interior;
        if (!list.empty()) {
          const Rect2 r = list[rng.bounded(static_cast<std::uint32_t>(list.size()))];
          const float g = radii[rng.bounded(6)];
          const Rect2 gr = r.grow(g);
          const float nudge = std::array{0.0f, 1e-4f, -1e-4f, 0.05f}[rng.bounded(4)];
          p = {rng.bounded(2) ? gr.left() + nudge : gr.right() + nudge, rng.range_float(gr.top() - 5, gr.bottom() + 5)};
          if (rng.bounded(2)) p = {rng.range_float(gr.left() - 5, gr.right() + 5), rng.bounded(2) ? gr.top() + nudge : gr.bottom() + nudge};
        }
      } else if (pick == 3) {
        p = std::array{Vec2{NAN, 3}, Vec2{INFINITY, 0}, Vec2{-INFINITY, -INFINITY}, Vec2{3e30f, -2e30f}}[rng.bounded(4)];
      }
      // Drawn from all twelve radii, including a negative one that shrinks rectangles, a huge one,
      // NaN and infinity.
      const float radius = radii[rng.bounded(std::size(radii))];
      // The fixed seed makes a failure repeatable, and the message gives its stage and query
      // number.
      ASSERT_EQ(env.blocked(p, radius), plain_blocked(env, p, radius)) << stage << " " << q;
      ASSERT_TRUE(same(env.resolve(p, radius), plain_resolve(env, p, radius))) << stage << " " << q;
    }
  };
  for (int chapter : {0, 1, 2, 3, 4}) {
    env.set_chapter(chapter);
    check("chapter");
  }
  // The list is changed directly, with no call to tell the environment, so its queries must notice
  // by themselves.
  env.obstacles.push_back({{-200, -200}, {150, 90}});  // a new solid rectangle in mid-field
  check("added obstacle");
  env._interior.clear();
  check("no landmarks");
  env.obstacles.clear();
  check("no obstacles");
  env.configure({-300, -500, 600, 1000}, 2);
  check("smaller arena");
}

TEST(ArenaObstacleIndex, CellsListEveryRectangleThatCanReachThem) {
  std::vector<Rect2> solid{{{0, 0}, {10, 10}}, {{500, -40}, {-20, 30}}};  // the second one inside out
  std::vector<Rect2> landmarks{{{-100, 0}, {20, 20}}};
  ArenaObstacleIndex map;
  map.build({&solid, &landmarks});
  EXPECT_TRUE(map.maps({&solid, &landmarks}));
  // Ids carry their list: a plain 0 is the first solid rectangle, and L | 0 the first landmark.
  const std::uint32_t L = ArenaObstacleIndex::LIST_BIT;
  // Far (beyond REACH and the spare cells) nothing is listed; near, at least
  // every rectangle that can hold the point.
  struct Case {
    Vec2 point;
    float grow;
    bool known;
    std::vector<std::uint32_t> at_least;
    bool exactly;
  };
  // At (-40, 5) both the solid at x = 0 and the landmark ending at x = -80 are 40 away, within a
  // growth of 48, so both are listed. Growth of 49 or NaN gets no answer, while a hugely negative
  // one does, since shrinking reaches no further. A finite point far away is known to have no
  // candidates; an infinite one is unknown.
  const Case cases[] = {
      {{5, 5}, 0, true, {0}, false},
      {{-40, 5}, 48, true, {0, L | 0}, true},
      {{-300, 5}, 48, true, {}, true},
      {{-300, 5}, -1e9f, true, {}, true},
      {{470, -20}, 0, true, {1}, false},
      {{300, -20}, 0, true, {}, true},
      {{1e30f, 0}, 48, true, {}, true},
      {{-300, 5}, 49, false, {}, false},
      {{-300, 5}, NAN, false, {}, false},
      {{NAN, 0}, 0, false, {}, false},
      {{-INFINITY, 0}, 0, false, {}, false},
  };
  for (const Case& c : cases) {
    ArenaObstacleIndex::Span span;
    ASSERT_EQ(map.candidates(c.point, c.grow, span), c.known) << c.point.x << "," << c.grow;
    if (!c.known) continue;
    const std::vector<std::uint32_t> got(span.begin, span.end);
    if (c.exactly) {
      EXPECT_EQ(got, c.at_least) << c.point.x << "," << c.grow;
    }
    // Extra ids are allowed, because a candidate still gets its exact test. A missing id would
    // lose a collision.
    for (std::uint32_t id : c.at_least) EXPECT_NE(std::find(got.begin(), got.end(), id), got.end()) << c.point.x;
  }
  landmarks.push_back({{-300, 5}, {1, 1}});
  // The index no longer matches once a list has grown after the build, which tells the caller to
  // rebuild it.
  EXPECT_FALSE(map.maps({&solid, &landmarks}));
  // A rectangle it cannot map leaves the map without answers.
  std::vector<Rect2> odd{{{-INFINITY, 5}, {INFINITY, 1}}};
  // One unusable rectangle disables the whole index. Both points below had answers in the earlier
  // build, so a refusal now comes from the new list.
  map.build({&solid, &odd});
  ArenaObstacleIndex::Span span;
  EXPECT_FALSE(map.candidates({-300, 5}, 0, span));
  EXPECT_FALSE(map.candidates({1e30f, 0}, 0, span));
}

TEST_F(Arena, HeroBodiesCollideWithTheStaticBody) {
  PhysicsSpace space;
  env.set_physics_space(&space);
  Vec2 position{-700, -580};
  KinematicCircleBody body(&position, 26);
  body.set_collision_layer(8);
  body.set_collision_mask(8 | ArenaEnvironment::COLLISION_LAYER);
  body.set_space(&space);
  for (int i = 0; i < 120; ++i) {
    // Set again on every step, so the body keeps pushing whatever the last slide did to its
    // velocity.
    body.velocity = {225, 0};
    body.move_and_slide(1.0f / 60.0f);
  }
  // Two seconds at 225 would carry the hero 450 units. It stops at -625 instead, one radius short
  // of the landmark's left edge.
  EXPECT_NEAR(position.x, -599 - 26, 0.05f);
  env.set_chapter(4);  // the landmark leaves the body
  for (int i = 0; i < 60; ++i) {
    body.velocity = {225, 0};
    body.move_and_slide(1.0f / 60.0f);
  }
  // One more second covers 225 units, from -625 to about -400, well past the place where the
  // landmark stood.
  EXPECT_GT(position.x, -450.0f);
}

}  // namespace
}  // namespace vg
