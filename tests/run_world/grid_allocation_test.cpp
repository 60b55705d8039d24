// After its first rebuild the grid allocates nothing: a rebuild reuses its
// arrays, and queries allocate only the list they return.
#include <gtest/gtest.h>

#include "common/allocation_counter.h"

#include <cstdlib>
#include <new>

#include "platform/core/pcg32.h"
#include "platform/scene/node.h"
#include "run/enemy_grid.h"
#include "run/vorn_enemy.h"


namespace vg {
namespace {

// Results are added to a volatile, so the optimizer cannot drop the queries being measured.
volatile float sunk = 0;
void sink(const void* p) { sunk = sunk + (p ? 1.0f : 0.0f); }
void sink(float v) { sunk = sunk + v; }

TEST(GridAllocations, RebuildsAndQueriesAllocateNothingOnceWarm) {
  Node parent;
  EnemyGrid grid;
  Pcg32 rng(5);
  std::vector<VornEnemy*> enemies;
  for (int i = 0; i < 3000; ++i) {
    auto* e = parent.emplace_child<VornEnemy>();
    e->position = {rng.range_float(-1100, 1100), rng.range_float(-1800, 1800)};
    grid.register_enemy(e);
    enemies.push_back(e);
  }
  // This rebuild runs uncounted, because it is the one that may grow the arrays to fit 3000
  // enemies.
  grid.rebuild();
  const std::unordered_set<std::int64_t> none;
  counting = true;
  for (int frame = 0; frame < 20; ++frame) {
    // Everyone moves up to 20 on each axis, so enemies change cells while their number stays the
    // same.
    for (VornEnemy* e : enemies) e->position += Vec2{rng.range_float(-20, 20), rng.range_float(-20, 20)};
    grid.rebuild();
    for (int q = 0; q < 50; ++q) {
      const Vec2 o{rng.range_float(-1100, 1100), rng.range_float(-1800, 1800)};
      sink(grid.find_nearest_enemy(o, 390));
      sink(grid.find_projectile_hit(o, 12, none, o - Vec2{20, 5}));
      sink(grid.enemy_separation_vector(enemies[std::size_t(q)], 48).x);
    }
  }
  // Counting stops before the expectation, since the test framework may allocate too.
  counting = false;
  EXPECT_EQ(allocations, 0u);

  // The counter is global and keeps its value, so it starts from zero for the list query.
  allocations = 0;
  counting = true;
  const auto near = grid.find_enemies_near({0, 0}, 40, 3);
  counting = false;
  EXPECT_LE(allocations, 2u);  // the result only
}

}  // namespace
}  // namespace vg
