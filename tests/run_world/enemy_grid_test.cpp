/*
 * Tests EnemyGrid in two ways: random scenes whose answers must equal those of GridReference, and
 * small hand-placed scenes with worked answers. Scene owns the node tree, the grid and the
 * reference, and passes registrations, removals and rebuilds to both sides in the same order.
 * Cells are filled by a rebuild, so tests place enemies, rebuild and then query; changes made
 * after the rebuild probe how stale entries are treated. SpawnScene adds heroes, camera views, an
 * environment and a seeded generator for the queries about spawning, recycling and heroes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "grid_reference.h"
#include "platform/core/pcg32.h"
#include "platform/scene/scene_tree.h"
#include "run/arena_environment.h"
#include "run/enemy_grid.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

// A run's enemies under one controller node, mirrored into the literal reference.
class Scene {
 public:
  SceneTree tree;
  Node* controller = tree.root()->emplace_child<Node>("Controller");
  EnemyGrid grid;
  testing::GridReference ref;

  // The position is set before registering, so neither side ever sees the enemy at its default
  // place. With register_it false the enemy exists in the tree only.
  VornEnemy* spawn(Vec2 at, bool register_it = true) {
    auto* e = controller->emplace_child<VornEnemy>();
    e->position = at;
    if (register_it) add(e);
    return e;
  }
  // Both sides must get the same registration order, because it settles ties and the order of
  // returned lists.
  void add(VornEnemy* e) {
    grid.register_enemy(e);
    ref.registry.emplace_back(e);
  }
  // The enemy must still be alive here, since its id is read from it. erase_if keeps the remaining
  // references in order.
  void unregister(VornEnemy* e) {
    grid.unregister_enemy(e->object_id());
    std::erase_if(ref.registry, [e](const NodeRef<VornEnemy>& r) { return r.get() == e; });
  }
  // Frees the node without telling either registry, so a reference that no longer resolves stays
  // behind for the queries to skip.
  void destroy(VornEnemy* e) { controller->remove_child(e); }
  void rebuild() {
    grid.rebuild();
    ref.rebuild();
  }
};

// The area is taller than wide: a spread of 1100 gives x within 1100 and y within 1760 of zero.
// Braces evaluate left to right, so x is drawn before y and a seed repeats its scene.
Vec2 random_point(Pcg32& rng, float spread) {
  return {rng.range_float(-spread, spread), rng.range_float(-spread * 1.6f, spread * 1.6f)};
}

// One random scene: crowds and loners, dead and freed enemies, enemies that
// moved or arrived since the rebuild, unregistered ones and lost (NaN) ones.
void populate(Scene& s, Pcg32& rng, int count, bool far_outlier) {
  // Holds raw pointers, some of which dangle after the last loop that uses them; each enemy is
  // visited once there, so none is touched after its destruction.
  std::vector<VornEnemy*> all;
  for (int i = 0; i < count; ++i) {
    Vec2 at = random_point(rng, 1100);
    if (rng.bounded(4) == 0) at = Vec2{300, -200} + random_point(rng, 60);  // a crowd
    // Multiples of 180, the cell size, land exactly on a border: (360, -180) belongs to cell (2,
    // -1).
    if (rng.bounded(60) == 0) at = Vec2{float(rng.range_int(-5, 5)) * 180, float(rng.range_int(-5, 5)) * 180};  // on cell edges
    all.push_back(s.spawn(at));
  }
  // These states exist before the rebuild, which has to leave such enemies out of the cells.
  for (VornEnemy* e : all) {
    const auto roll = rng.bounded(100);
    if (roll < 8) e->dead = true;
    else if (roll < 12) e->queue_free();
    else if (roll < 13) e->position = {NAN, 5};
  }
  // This one lands in cell (55555, -166667), so the occupied cells span a huge, almost empty area.
  if (far_outlier) s.spawn({1.0e7f, -3.0e7f});
  s.rebuild();
  // From here on the cells are stale: a moved enemy is still filed under its old cell but measured
  // where it stands now, and dead, unregistered or freed ones remain as entries.
  for (VornEnemy* e : all) {
    const auto roll = rng.bounded(100);
    if (roll < 10) e->position += random_point(rng, 200);
    else if (roll < 13) e->dead = true;
    else if (roll < 15) s.unregister(e);
    else if (roll < 17) s.destroy(e);
  }
  // Newcomers are in the registry but in no cell until the next rebuild: 35 of them for a count of
  // 700, 2 for 40.
  for (int i = 0; i < count / 20; ++i) s.spawn(random_point(rng, 1100));
}

// The first four are unusable and must find nothing; the rest run from a fraction of a cell to
// many cells.
const float RADII[] = {0.0f, -5.0f, NAN, INFINITY, 3.0f, 18.0f, 48.0f, 66.0f, 150.0f, 390.0f, 900.0f, 2500.0f};

TEST(EnemyGridReference, EveryQueryMatchesTheLiteralGridOnRandomScenes) {
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    Scene s;
    Pcg32 rng(seed);
    // Every third seed is sparse, so a nearest query there often finds no cell entry in range and
    // falls back to the registry.
    populate(s, rng, seed % 3 == 0 ? 40 : 700, /*far_outlier=*/seed % 4 == 0);
    for (int q = 0; q < 300; ++q) {
      const Vec2 origin = random_point(rng, 1300);
      const float radius = RADII[rng.bounded(std::size(RADII))];
      ASSERT_EQ(s.grid.find_nearest_enemy(origin, radius), s.ref.nearest(origin, radius)) << seed << "/" << q;
      // A scene has at most 736 enemies, so 999 never cuts the list, while the small limits also
      // check which enemies come first.
      const int limit = std::array{1, 3, 20, 999}[rng.bounded(4)];
      ASSERT_EQ(s.grid.find_enemies_near(origin, radius, limit), s.ref.near(origin, radius, limit)) << seed << "/" << q;

      std::unordered_set<std::int64_t> excluded;
      // Exclusions are drawn from enemies really near the origin, about half of up to six, so that
      // they can change the answer.
      for (VornEnemy* e : s.grid.find_enemies_near(origin, 200, 6)) {
        if (rng.bounded(2)) excluded.insert(e->object_id());
      }
      // One query in five has no usable previous point and tests a standing shot; the others sweep
      // a step of up to 60 by 96.
      const Vec2 previous = rng.bounded(5) == 0 ? INFINITE_POINT : origin - random_point(rng, 60);
      ASSERT_EQ(s.grid.find_projectile_hit(origin, radius, excluded, previous),
                s.ref.projectile_hit(origin, radius, excluded, previous))
          << seed << "/" << q;
    }
    const auto enemies = s.grid.enemies();
    for (int q = 0; q < 200 && !enemies.empty(); ++q) {
      VornEnemy* subject = enemies[rng.bounded(static_cast<std::uint32_t>(enemies.size()))];
      const float radius = std::array{48.0f, 66.0f, 0.0f}[rng.bounded(3)];
      const Vec2 got = s.grid.enemy_separation_vector(subject, radius);
      // The grid must be asked first: its call advances the subject's sample counter, and the
      // reference needs the advanced value to pick the same neighbours.
      const Vec2 want = s.ref.separation(*subject, radius, subject->_separation_sample);
      ASSERT_EQ(got, want) << seed << "/" << q;
      // The push is capped at length 1; the slack covers float rounding.
      ASSERT_LE(got.length(), 1.0f + 1e-5f);
    }
  }
}

TEST(EnemyGridReference, RegistryOrderSurvivesUnregisteringAndRebuilds) {
  Scene s;
  std::vector<VornEnemy*> e;
  // All six stand in cell (0, 0), so the cell list below shows registration order alone.
  for (int i = 0; i < 6; ++i) e.push_back(s.spawn({10.0f * i, 10}));
  s.unregister(e[1]);
  s.unregister(e[4]);
  s.rebuild();
  EXPECT_EQ(s.grid.enemies(), (std::vector<VornEnemy*>{e[0], e[2], e[3], e[5]}));
  EXPECT_EQ(s.grid.cell_entries({0, 0}), (std::vector<VornEnemy*>{e[0], e[2], e[3], e[5]}));
  EXPECT_EQ(s.grid.size(), 4u);
  EXPECT_FALSE(s.grid.register_enemy(e[0]));  // already registered
  // The id is read now because the pointer may not be used once the enemy is destroyed.
  const ObjectId id3 = e[3]->object_id();
  EXPECT_EQ(s.grid.get(id3), e[3]);
  s.destroy(e[3]);
  EXPECT_EQ(s.grid.get(id3), nullptr);
}

class GridCases : public ::testing::Test {
 protected:
  Scene s;
};

// The list query includes the border while the nearest and projectile queries exclude it: at
// distance 100 the squares are both 10000, which passes "at most" but not "less than".
TEST_F(GridCases, AnEnemyExactlyAtTheRadius) {
  VornEnemy* e = s.spawn({100, 0});
  s.rebuild();
  EXPECT_EQ(s.grid.find_nearest_enemy({0, 0}, 100), nullptr);
  EXPECT_EQ(s.grid.find_enemies_near({0, 0}, 100), std::vector<VornEnemy*>{e});
  EXPECT_EQ(s.grid.find_projectile_hit({0, 0}, 100, {}), nullptr);
  EXPECT_EQ(s.grid.find_projectile_hit({0, 0}, 100.01f, {}), e);
}

// All four are at squared distance 2500. Only a strictly smaller distance replaces the best so
// far, so the first one scanned wins, and cells are scanned by column, then by row.
TEST_F(GridCases, EquallyNearEnemiesResolveByCellThenRegistration) {
  VornEnemy* right = s.spawn({50, 0});
  VornEnemy* left = s.spawn({-50, 0});  // cell column -1
  VornEnemy* below = s.spawn({0, 50});
  VornEnemy* above = s.spawn({0, -50});  // cell row -1, column 0
  s.rebuild();
  EXPECT_EQ(s.grid.find_nearest_enemy({0, 0}, 80), left);
  // No rebuild follows: the dead flag is read at query time.
  left->dead = true;
  EXPECT_EQ(s.grid.find_nearest_enemy({0, 0}, 80), above);
  above->dead = true;
  EXPECT_EQ(s.grid.find_nearest_enemy({0, 0}, 80), right);  // same cell as `below`, registered first
  (void)below;
}

TEST_F(GridCases, EnemiesRegisteredSinceTheRebuild) {
  VornEnemy* far = s.spawn({500, 0});
  s.rebuild();
  VornEnemy* fresh = s.spawn({10, 0});
  // The grid holds `far` in range, so the registry is not consulted.
  EXPECT_EQ(s.grid.find_nearest_enemy({0, 0}, 600), far);
  // Nothing in range in the grid: the registry scan finds the newcomer.
  EXPECT_EQ(s.grid.find_nearest_enemy({0, 0}, 100), fresh);
  // The list and projectile queries have no registry fallback, so they miss the newcomer until a
  // rebuild.
  EXPECT_TRUE(s.grid.find_enemies_near({0, 0}, 100).empty());
  EXPECT_EQ(s.grid.find_projectile_hit({0, 0}, 30, {}), nullptr);
  // The fallback must also skip an enemy that is queued for deletion but still in the tree.
  fresh->queue_free();
  EXPECT_EQ(s.grid.find_nearest_enemy({0, 0}, 100), nullptr);
}

// The limit ends the scan instead of picking the closest: the third enemy is about 7 away yet
// loses to two at about 170, because column -1 comes first and b was registered before it.
TEST_F(GridCases, TheLimitKeepsTheFirstInScanOrder) {
  VornEnemy* a = s.spawn({-170, 10});  // column -1
  VornEnemy* b = s.spawn({170, 10});   // column 0
  s.spawn({5, 5});                     // column 0, nearest of all
  s.rebuild();
  EXPECT_EQ(s.grid.find_enemies_near({0, 0}, 200, 2), (std::vector<VornEnemy*>{a, b}));
}

// The shot moves from (0, 0) to (100, 0) with radius 8. It passes (10, 3) at a distance of 3 after
// 10 units and reaches (95, 0) after 95, so the earlier one is hit even though the other is nearer
// to the end.
TEST_F(GridCases, SweptHitTakesTheFirstEnemyAlongTheStep) {
  VornEnemy* near_end = s.spawn({95, 0});
  VornEnemy* near_start = s.spawn({10, 3});
  s.rebuild();
  EXPECT_EQ(s.grid.find_projectile_hit({100, 0}, 8, {}, {0, 0}), near_start);
  EXPECT_EQ(s.grid.find_projectile_hit({100, 0}, 8, {near_start->object_id()}, {0, 0}), near_end);
  // Without a finite previous point only the end counts: near_end is 5 away, near_start about 90.
  EXPECT_EQ(s.grid.find_projectile_hit({100, 0}, 8, {}, INFINITE_POINT), near_end);
  EXPECT_EQ(s.grid.find_projectile_hit({100, 0}, 8, {}, {NAN, 0}), near_end);
}

TEST_F(GridCases, EnemiesOnTheSameSpotPushApartAlongTheirSlotAngles) {
  VornEnemy* a = s.spawn({200, 200});
  VornEnemy* b = s.spawn({200, 200});
  s.rebuild();
  // A reach of 48 + 24 around (200, 200) touches four cells, which allows two samples per cell, so
  // the only neighbour is seen whatever the starting offset.
  const Vec2 pa = s.grid.enemy_separation_vector(a, 48);
  const Vec2 pb = s.grid.enemy_separation_vector(b, 48);
  // Coincident enemies count as one unit apart, which gives a weight of 1/1 - 1/48, about 0.979.
  // The slot modulo 628, divided by 100, is an angle from 0 to 6.27 radians.
  const float len = 1.0f - 1.0f / 48.0f;
  EXPECT_NEAR(pa.x, std::cos((a->hot_slot() % 628) / 100.0f) * len, 1e-5f);
  EXPECT_NEAR(pa.y, std::sin((a->hot_slot() % 628) / 100.0f) * len, 1e-5f);
  EXPECT_NEAR(pb.x, std::cos((b->hot_slot() % 628) / 100.0f) * len, 1e-5f);
  EXPECT_EQ(a->_separation_sample, 1);
  EXPECT_EQ(s.grid.enemy_separation_vector(nullptr, 48), Vec2());
  EXPECT_EQ(s.grid.enemy_separation_vector(a, 0), Vec2());
  EXPECT_EQ(a->_separation_sample, 1);  // no radius: nothing counted
}

TEST_F(GridCases, UnusableRadiiAndPositionsFindNothing) {
  s.spawn({0, 0});
  VornEnemy* lost = s.spawn({NAN, INFINITY});
  s.rebuild();
  EXPECT_EQ(s.grid.grid_entry_count(), 1u);  // the lost enemy never reached a cell
  // The enemy at the origin is about 1.41 away, so an infinite radius would match it unless it
  // were rejected beforehand.
  for (float r : {0.0f, -1.0f, NAN, INFINITY}) {
    EXPECT_EQ(s.grid.find_nearest_enemy({1, 1}, r), nullptr) << r;
    EXPECT_TRUE(s.grid.find_enemies_near({1, 1}, r).empty()) << r;
    EXPECT_EQ(s.grid.find_projectile_hit({1, 1}, r, {}), nullptr) << r;
  }
  EXPECT_EQ(s.grid.find_nearest_enemy({NAN, 0}, 50), nullptr);
  // The same point with a usable radius does find the enemy, so the empty answers above come from
  // the radius.
  EXPECT_EQ(s.grid.find_nearest_enemy({1, 1}, 50.0f)->position, Vec2(0, 0));
  EXPECT_EQ(s.grid.enemy_separation_vector(lost, 48), Vec2());
}

TEST_F(GridCases, TheTimerRebuildsEveryPeriodWithoutAccumulating) {
  EXPECT_TRUE(s.grid.tick(1.0f / 60.0f));  // the run's first tick rebuilds at once
  EXPECT_FALSE(s.grid.tick(1.0f / 60.0f));
  EXPECT_FALSE(s.grid.tick(1.0f / 60.0f));
  EXPECT_TRUE(s.grid.tick(1.0f / 60.0f));  // 0.05 - 3/60 <= 0
  EXPECT_TRUE(s.grid.tick(1.0f));          // a long tick re-arms to the period, not beyond
  // Adding the period to the overrun would leave 0.05 - 1 + 0.05 = -0.9 and cause a rebuild on
  // every tick until it was paid off.
  EXPECT_FLOAT_EQ(s.grid.rebuild_timer, 0.05f);
}

// ------------------------------------------------------------------ heroes, views and spawning

class SpawnScene : public ::testing::Test {
 protected:
  Scene s;
  ArenaEnvironment env;
  Pcg32 rng{77};
  std::map<std::string, ViewRecord> peers;
  std::map<std::string, VornHero*> by_device;
  // Centre and half size; the grid adds a margin of 90 on each side, which gives 730 by 450.
  ViewRecord local{{0, 0}, {640, 360}};

  VornHero* hero(Vec2 at) {
    auto* h = s.controller->emplace_child<VornHero>();
    h->position = at;
    s.grid.heroes.emplace_back(h);
    return h;
  }
  // The grid gets pointers to the fixture's members and a callback that reads `local` anew, so a
  // test can change views or the environment between queries.
  void SetUp() override {
    env.configure(EnemyGrid::DEFAULT_ARENA_BOUNDS, 0);
    s.grid.environment = &env;
    s.grid.rng = &rng;
    s.grid.local_view = [this] { return local; };
    s.grid.peer_views = &peers;
    s.grid.hero_by_device = &by_device;
  }
  // Restates what a valid spawn point needs: for radius 28 it lies at least 40 inside the arena,
  // in no protected view and clear of obstacles.
  bool hidden(Vec2 p, float radius) {
    const Rect2 area = EnemyGrid::DEFAULT_ARENA_BOUNDS.grow(-(radius + 12));
    return area.contains(p) && !s.grid.inside_any_gameplay_view(p) && !env.blocked(p, radius);
  }
};

TEST_F(SpawnScene, OfflineOnlyTheCameraViewProtects) {
  hero({0, 0});
  hero({0, 1500});  // a second local hero far off screen
  EXPECT_TRUE(s.grid.inside_any_gameplay_view({730, 450}));
  EXPECT_FALSE(s.grid.inside_any_gameplay_view({731, 0}));
  EXPECT_FALSE(s.grid.inside_any_gameplay_view({0, 1500}));
  // Positions are drawn at random, so many draws are checked, not one.
  for (int i = 0; i < 50; ++i) {
    const Vec2 p = s.grid.find_hidden_spawn_position(28);
    ASSERT_TRUE(p.is_finite());
    EXPECT_TRUE(hidden(p, 28)) << p.x << "," << p.y;
  }
  EXPECT_EQ(s.grid.hidden_spawn_half_size(), Vec2(730, 450));
}

TEST_F(SpawnScene, TheScanFallsBackWhenEveryTryIsSeen) {
  hero({0, 0});
  local = {{0, 0}, {1000, 1000}};  // sees every random try around the hero
  const Vec2 p = s.grid.find_hidden_spawn_position(28);
  ASSERT_TRUE(p.is_finite());
  EXPECT_TRUE(hidden(p, 28));
  // The margin makes the view reach 1000 + 90 from the centre, so a point at the top must lie
  // above -1090.
  EXPECT_LT(p.y, -1090.0f);  // the first scan rows are at the top
  local = {{0, 0}, {5000, 5000}};
  EXPECT_TRUE(is_infinite_point(s.grid.find_hidden_spawn_position(28)));
}

TEST_F(SpawnScene, OnlineEveryStandingHerosViewCounts) {
  // The local hero takes its view from local_view, the others from peer_views, looked up by device
  // id.
  s.grid.online_mode = true;
  s.grid.local_device_id = "me";
  VornHero* mine = hero({0, 0});
  VornHero* theirs = hero({0, 1200});
  by_device["me"] = mine;
  by_device["mate"] = theirs;
  // No view from the teammate yet: every point counts as seen.
  EXPECT_TRUE(s.grid.inside_any_gameplay_view({-900, -1700}));
  EXPECT_TRUE(is_infinite_point(s.grid.find_hidden_spawn_position(28)));
  VornEnemy* e = s.spawn({-900, -1700});
  EXPECT_FALSE(s.grid.recycle_enemy_if_outside_views(e));
  // A non-finite view is as good as none.
  peers["mate"] = {{NAN, 0}, {730, 450}};
  EXPECT_TRUE(s.grid.inside_any_gameplay_view({-900, -1700}));
  peers["mate"] = {{0, 1200}, {730, 450}};  // margin already in it
  // This is exactly the corner, 1200 + 450 = 1650, and still inside. One unit further right is
  // outside, so no second margin is added to a peer's view.
  EXPECT_TRUE(s.grid.inside_any_gameplay_view({730, 1650}));
  EXPECT_FALSE(s.grid.inside_any_gameplay_view({731, 1200}));
  EXPECT_FALSE(s.grid.inside_any_gameplay_view({-900, -1700}));
  // A downed hero's screen protects nothing.
  mine->active = false;
  EXPECT_FALSE(s.grid.inside_any_gameplay_view({0, 0}));
  EXPECT_FALSE(s.grid.online_local_hero_is_active());
}

TEST_F(SpawnScene, RecyclingMovesOnlyUnseenEnemies) {
  VornEnemy* seen = s.spawn({100, 100});
  VornEnemy* lost = s.spawn({-1000, 1700});
  EXPECT_FALSE(s.grid.recycle_enemy_if_outside_views(lost));  // no hero stands
  hero({0, 0});
  EXPECT_FALSE(s.grid.recycle_enemy_if_outside_views(seen));
  EXPECT_FALSE(s.grid.recycle_enemy_if_outside_views(nullptr));
  ASSERT_TRUE(s.grid.recycle_enemy_if_outside_views(lost));
  EXPECT_NE(lost->position, Vec2(-1000, 1700));
  EXPECT_TRUE(hidden(lost->position, 28));
  // A move this large must not be drawn as a slide or steered by old data, so both are reset once
  // and the previous position equals the new one.
  EXPECT_EQ(lost->interpolation_resets(), 1);
  EXPECT_EQ(lost->steering_invalidations(), 1);
  EXPECT_EQ(lost->previous_position(), lost->position);
  lost->dead = true;
  EXPECT_FALSE(s.grid.recycle_enemy_if_outside_views(lost));
}

TEST_F(SpawnScene, HeroQueries) {
  EXPECT_EQ(s.grid.find_nearest_active_hero({0, 0}), nullptr);
  EXPECT_TRUE(is_infinite_point(s.grid.find_hidden_spawn_position(28)));
  VornHero* a = hero({100, 0});
  VornHero* b = hero({-100, 0});
  b->player_id = 2;
  EXPECT_EQ(s.grid.find_nearest_active_hero({0, 0}), a);  // ties: the first registered
  EXPECT_EQ(s.grid.find_nearest_linked_hero({-60, 0}), b);
  // The owner's id decides, not the distance: the point lies on a and 200 away from b.
  EXPECT_EQ(s.grid.find_personal_loot_hero({100, 0}, 2), b);
  EXPECT_EQ(s.grid.party_center(), Vec2(0, 0));
  std::pair<int, float> asked{};
  s.grid.coop_xp_multiplier = [&](int n, float d) {
    asked = {n, d};
    return 0.72f;
  };
  EXPECT_FLOAT_EQ(s.grid.party_xp_multiplier(), 0.72f);
  EXPECT_EQ(asked, (std::pair<int, float>{2, 200.0f}));
  b->active = false;
  EXPECT_EQ(s.grid.find_nearest_active_hero({-100, 0}), a);
  EXPECT_EQ(s.grid.find_personal_loot_hero({0, 0}, 2), nullptr);  // waits while its owner is down
  // With one hero standing the multiplier is 1, although the callback would return 0.72.
  EXPECT_FLOAT_EQ(s.grid.party_xp_multiplier(), 1.0f);
  EXPECT_EQ(s.grid.party_center(), Vec2(100, 0));
  // The freed hero's reference stays in the list and must be skipped; b is down, so no hero is
  // left and the centre falls back to the origin.
  s.controller->remove_child(a);
  EXPECT_EQ(s.grid.find_nearest_active_hero({0, 0}), nullptr);
  EXPECT_EQ(s.grid.party_center(), Vec2(0, 0));
}

TEST_F(SpawnScene, EnvironmentBridges) {
  EXPECT_TRUE(s.grid.environment_blocks({-548, -580}));
  EXPECT_TRUE(s.grid.environment_blocks({-601, -580}));  // radius 3
  EXPECT_EQ(s.grid.resolve_environment_position({-540, -570}, 18), env.resolve({-540, -570}, 18));
  // Without an environment nothing blocks and positions come back unchanged.
  s.grid.environment = nullptr;
  EXPECT_FALSE(s.grid.environment_blocks({-548, -580}));
  EXPECT_EQ(s.grid.resolve_environment_position({-540, -570}, 18), Vec2(-540, -570));
}

}  // namespace
}  // namespace vg
