/*
 * Checks how circles of radius 20 move against fixed rectangles and each other in a PhysicsSpace.
 * The fixture owns the space and one static body, to which each test adds its rectangles; a Mover
 * puts a circle into the same space and drives it tick by tick. Y grows downwards, and a resting
 * circle's centre is expected 20 from the surface it touches, within a small tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/kinematic_circle_body.h"
#include "platform/physics/physics_space.h"
#include "platform/physics/static_rect_body.h"

namespace vg {
namespace {

// Layers and masks are bit sets; these are two separate bits, so they can be combined with |.
constexpr std::uint32_t WALLS = 16;
constexpr std::uint32_t MOVERS = 8;

// The body keeps a pointer to `position` and moves it, so a Mover must stay where it was built: a
// copy's body would still point at the original's position.
struct Mover {
  Vec2 position;
  KinematicCircleBody body{&position, 20.0f};
  Mover(PhysicsSpace& space, Vec2 at, std::uint32_t layer = MOVERS, std::uint32_t mask = MOVERS | WALLS) {
    position = at;
    body.set_collision_layer(layer);
    body.set_collision_mask(mask);
    body.set_space(&space);
  }
  void run(Vec2 velocity, int ticks, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < ticks; ++i) {
      // Set again on every tick because move_and_slide changes the velocity on contact, as the
      // seam test shows.
      body.velocity = velocity;
      body.move_and_slide(dt);
    }
  }
};

// Distance from a point to a closed rectangle (0 inside).
float distance_to_rect(Vec2 p, const Rect2& r) { return p.distance_to(r.clamp(p)); }

class MoveAndSlide : public ::testing::Test {
 protected:
  PhysicsSpace space;
  // Declared after `space` so that it is destroyed first, while the space it is registered in
  // still exists.
  StaticRectBody walls{WALLS, 0};
  void SetUp() override { walls.set_space(&space); }
};

TEST_F(MoveAndSlide, InnerCornerHoldsTheBodyAgainstBothWalls) {
  // An L-shaped corner: a floor below and a wall on the right.
  const Rect2 floor{-200, 100, 400, 50};
  const Rect2 wall{100, -200, 50, 350};
  walls.add_rect(floor);
  walls.add_rect(wall);
  struct Case {
    Vec2 velocity;
  };
  // Every case should end at (80, 80), 20 from both surfaces. Even the slowest component, 100 per
  // second over 120 ticks, could cover 200. The fastest moves about 33 per tick on each axis, more
  // than the radius.
  for (const Case& c : {Case{{300, 300}}, Case{{600, 100}}, Case{{100, 600}}, Case{{2000, 2000}}}) {
    Mover m(space, {0, 0});
    m.run(c.velocity, 120);
    EXPECT_NEAR(distance_to_rect(m.position, floor), 20.0f, 0.05f) << c.velocity.x << "," << c.velocity.y;
    EXPECT_NEAR(distance_to_rect(m.position, wall), 20.0f, 0.05f) << c.velocity.x << "," << c.velocity.y;
    m.body.set_space(nullptr);
  }
}

TEST_F(MoveAndSlide, SlidesAlongASeamOfTwoRectanglesWithoutSnagging) {
  walls.add_rect({-300, 100, 300, 50});
  walls.add_rect({0, 100, 300, 50});
  // Starts 1 above the resting height of 100 - 20 = 80. Each tick then presses 4 down and 4 right;
  // only the downward part may be lost.
  Mover m(space, {-250, 79});
  // Pressing down into the floor while moving right keeps the full sideways speed.
  m.run({240, 240}, 60);
  EXPECT_NEAR(m.position.x, -250 + 240, 0.5f);
  EXPECT_NEAR(m.position.y, 80.0f, 0.05f);
  EXPECT_NEAR(m.body.velocity.x, 240.0f, 0.01f);
  EXPECT_NEAR(m.body.velocity.y, 0.0f, 0.01f);
}

TEST_F(MoveAndSlide, RoundsAnOuterCorner) {
  const Rect2 block{0, 0, 100, 100};
  walls.add_rect(block);
  // Moving straight down onto the top-left corner, just off its left edge.
  Mover m(space, {-15, -60});
  m.run({0, 200}, 120);
  EXPECT_GT(m.position.y, 100.0f);  // slid off the corner and past the block
  EXPECT_GE(distance_to_rect(m.position, block), 19.95f);
}

TEST_F(MoveAndSlide, StartingInsideIsPushedOutByTheNearestSide) {
  const Rect2 block{0, 0, 200, 100};
  walls.add_rect(block);
  Mover m(space, {190, 50});  // 10 from the right side
  // Zero velocity, so any movement comes from the push-out. The right side is 10 away against 50,
  // 50 and 190, which gives x = 200 + 20.
  const SlideResult r = space.move_and_slide(m.body, {}, 1.0f / 60.0f);
  EXPECT_TRUE(r.depenetrated);
  EXPECT_NEAR(r.position.x, 220.0f, 0.05f);
  EXPECT_NEAR(r.position.y, 50.0f, 0.001f);
}

TEST_F(MoveAndSlide, FastBodiesDoNotTunnelThroughThinWalls) {
  const Rect2 thin{100, -500, 4, 1000};
  walls.add_rect(thin);
  Mover m(space, {0, 0});
  // One tick covers 30000 / 60 = 500, far beyond the 4-thick wall, so checking only the end
  // position would miss it.
  m.run({30000, 0}, 1);
  EXPECT_LE(m.position.x, 100.0f - 20.0f + 0.05f);
}

TEST_F(MoveAndSlide, LayersAndMasksDecideWhatCollides) {
  walls.add_rect({50, -100, 20, 200});
  struct Case {
    const char* name;
    std::uint32_t layer, mask;
    bool blocked;
  };
  // The walls have mask 0, so the mover's own mask decides here. Unblocked it travels 300; blocked
  // it stops near 50 - 20 = 30.
  for (const Case& c : {Case{"mask with the wall layer", MOVERS, WALLS, true},
                        Case{"mask without it", MOVERS, MOVERS, false},
                        Case{"empty layer and mask", 0, 0, false}}) {
    Mover m(space, {0, 0}, c.layer, c.mask);
    m.run({600, 0}, 30);
    EXPECT_EQ(m.position.x < 50.0f, c.blocked) << c.name;
    m.body.set_space(nullptr);
  }
}

TEST_F(MoveAndSlide, CirclesBlockEachOtherUnlessOneHasNoLayer) {
  Mover standing(space, {100, 0});
  Mover walker(space, {0, 0});
  walker.run({300, 0}, 60);
  // Two radii of 20: the walker stops near x = 60 although its speed would take it to 300.
  EXPECT_NEAR(walker.position.distance_to(standing.position), 40.0f, 0.05f);
  EXPECT_EQ(standing.position, Vec2(100, 0));  // the other body is not pushed

  // A replica (no layer, no mask) is walked through and walks through.
  Mover replica(space, {200, 0}, 0, 0);
  Mover second(space, {200, 100});
  second.run({0, -300}, 60);
  EXPECT_NEAR(second.position.x, 200.0f, 0.001f);
  EXPECT_LT(second.position.y, -150.0f);
  // The path from 200 to -100 crosses both the standing circle and the walker.
  replica.run({-300, 0}, 60);
  EXPECT_LT(replica.position.x, -50.0f);
}

// One non-finite component cancels the whole move, including the finite 5 on the other axis, so
// the position is compared exactly.
TEST_F(MoveAndSlide, NonFiniteVelocityLeavesTheBodyInPlace) {
  Mover m(space, {10, 10});
  m.run({NAN, 5}, 3);
  EXPECT_EQ(m.position, Vec2(10, 10));
  m.run({INFINITY, 0}, 3);
  EXPECT_EQ(m.position, Vec2(10, 10));
}

TEST_F(MoveAndSlide, BodiesLeaveTheSpaceWhenDestroyed) {
  {
    Mover m(space, {0, 0});
    StaticRectBody extra{WALLS, 0};
    extra.set_space(&space);
    EXPECT_EQ(space.circle_bodies().size(), 1u);
    // `extra` and the fixture's own `walls`; only the latter remains after the block.
    EXPECT_EQ(space.static_bodies().size(), 2u);
  }
  EXPECT_TRUE(space.circle_bodies().empty());
  EXPECT_EQ(space.static_bodies().size(), 1u);
}

}  // namespace
}  // namespace vg
