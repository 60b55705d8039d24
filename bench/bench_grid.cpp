// Enemy grid: one rebuild plus 1,000 nearest-enemy and 1,000 radius queries,
// for the real grid, the literal map-of-lists grid the tests compare it with,
// and a plain scan over every enemy.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "../tests/run_world/grid_reference.h"
#include "platform/core/pcg32.h"
#include "platform/scene/node.h"
#include "run/enemy_grid.h"
#include "run/vorn_enemy.h"

namespace {

using namespace vg;

constexpr int QUERIES = 1000;

// The parent node owns the enemies and the vectors hold plain pointers, so a scene has to outlive
// the grid that indexes it; the benchmarks declare it first for that. The seed is fixed, so all
// three benchmarks meet the same crowd and origins at a given count.
struct GridScene {
  Node parent{"Controller"};
  std::vector<VornEnemy*> enemies;
  std::vector<Vec2> origins;
  explicit GridScene(int count) {
    Pcg32 rng(2024);
    for (int i = 0; i < count; ++i) {
      auto* e = parent.emplace_child<VornEnemy>();
      // Most of the crowd presses around the party, the rest roams the arena.
      if (rng.bounded(3) == 0) {
        e->position = {rng.range_float(-1100, 1100), rng.range_float(-1800, 1800)};
      } else {
        // A ring around (0, 180): the distance is drawn evenly from 200 to 1300, so the crowd is
        // denser towards the inner edge. Angle 0 and distance 200 give (200, 180).
        e->position = Vec2{0, 180} + Vec2::from_angle(rng.randf() * TAU) * rng.range_float(200, 1300);
      }
      enemies.push_back(e);
    }
    for (int q = 0; q < QUERIES; ++q) origins.push_back({rng.range_float(-1000, 1000), rng.range_float(-1600, 1600)});
  }
  // Small moves between frames, as the crowd walks.
  void shuffle(int frame) {
    // Even frames step right by 3 and odd ones back, so the crowd doesn't drift and late
    // iterations do about the same work as early ones.
    const float step = (frame % 2 == 0) ? 3.0f : -3.0f;
    for (VornEnemy* e : enemies) e->position.x += step;
  }
};

void BM_GridRebuildAndQueries(benchmark::State& state) {
  GridScene scene(static_cast<int>(state.range(0)));
  EnemyGrid grid;
  for (VornEnemy* e : scene.enemies) grid.register_enemy(e);
  int frame = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    scene.shuffle(frame++);
    // The positions have just changed, so the rebuild comes before the queries.
    grid.rebuild();
    // A hit adds 1 and a miss 0; the sum reaches DoNotOptimize below, which keeps the queries from
    // being dropped as unused.
    for (const Vec2 o : scene.origins) found += grid.find_nearest_enemy(o, 390.0f) != nullptr;
    for (const Vec2 o : scene.origins) found += grid.find_enemies_near(o, 150.0f).size();
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_GridRebuildAndQueries)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_GridLiteralReference(benchmark::State& state) {
  GridScene scene(static_cast<int>(state.range(0)));
  testing::GridReference ref;
  for (VornEnemy* e : scene.enemies) ref.registry.emplace_back(e);
  int frame = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    scene.shuffle(frame++);
    ref.rebuild();
    for (const Vec2 o : scene.origins) found += ref.nearest(o, 390.0f) != nullptr;
    for (const Vec2 o : scene.origins) found += ref.near(o, 150.0f, 999).size();
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_GridLiteralReference)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_GridBruteForceScan(benchmark::State& state) {
  GridScene scene(static_cast<int>(state.range(0)));
  std::vector<NodeRef<VornEnemy>> registry(scene.enemies.begin(), scene.enemies.end());
  int frame = 0;
  std::size_t found = 0;
  std::vector<VornEnemy*> near;
  for (auto _ : state) {
    scene.shuffle(frame++);
    for (const Vec2 o : scene.origins) {
      // Starting from the squared radius, 152,100, lets one test check both range and nearness. It
      // is strict: an enemy at exactly 390 is missed, and of two equally near ones the first
      // stays.
      float best = 390.0f * 390.0f;
      VornEnemy* hit = nullptr;
      for (const auto& ref : registry) {
        VornEnemy* e = ref.get();
        if (!e || e->dead) continue;
        const float d2 = e->position.distance_squared_to(o);
        if (d2 < best) best = d2, hit = e;
      }
      found += hit != nullptr;
    }
    for (const Vec2 o : scene.origins) {
      near.clear();
      for (const auto& ref : registry) {
        VornEnemy* e = ref.get();
        // Here the edge counts: an enemy exactly 150 away (22,500 squared) is in.
        if (e && !e->dead && e->position.distance_squared_to(o) <= 150.0f * 150.0f) near.push_back(e);
      }
      found += near.size();
    }
  }
  benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_GridBruteForceScan)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
