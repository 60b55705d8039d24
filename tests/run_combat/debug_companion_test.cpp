// The sandbox companion's steering on small scripted scenes: a leader, at most
// one enemy, and the steering vector the companion writes after its ticks.
#include <cmath>

#include <gtest/gtest.h>

#include "run/debug_companion.h"
#include "run_combat/combat_fixture.h"

namespace vg {
namespace {

using combat_test::CombatWorld;
using combat_test::make_hero;

struct Scene {
  const char* name;
  Vec2 leader;
  bool leader_down;
  bool has_enemy;
  Vec2 enemy;
  Vec2 expected;  // the steering vector after the first tick
};

Vec2 unit(Vec2 v) { return v.normalized(); }

class CompanionScene : public ::testing::TestWithParam<Scene> {};

TEST_P(CompanionScene, FirstTickSteering) {
  const Scene& s = GetParam();
  CombatWorld world;
  auto leader = make_hero(0, &world);
  auto ai = make_hero(1, &world);
  ai->player_id = 2;
  ai->configure_debug_ai(true);
  ai->position = {0, 0};
  leader->position = s.leader;
  if (s.leader_down) leader->active = false;
  if (s.has_enemy) world.add_enemy(s.enemy);

  VornDebugCompanionAI companion;
  companion.configure(ai.get(), leader.get(), &world);
  companion.step(1.0 / 60.0);
  EXPECT_NEAR(ai->debug_ai_movement.x, s.expected.x, 1e-4) << s.name;
  EXPECT_NEAR(ai->debug_ai_movement.y, s.expected.y, 1e-4) << s.name;
  EXPECT_LE(ai->debug_ai_movement.length(), 1.0001f);
}

// Player 2 starts on -1; the first tick flips it, so the first strafe uses +1:
// (dir.y, -dir.x) * +1 for an enemy straight right (1, 0) is (0, -1).
const Scene SCENES[] = {
    {"leader near, nothing around: stands", {200, 0}, false, false, {}, {0, 0}},
    {"enemy beyond the search radius: stands", {200, 0}, false, true, {901, 0}, {0, 0}},
    {"leader far, nothing around: follows", {0, 600}, false, false, {}, {0, 1}},
    {"enemy at 250: strafes sideways", {-100, 0}, false, true, {250, 0}, {0, -1}},
    {"enemy at 100: backs straight off", {-100, 0}, false, true, {100, 0}, {-1, 0}},
    {"enemy at 400: closes in", {-100, 0}, false, true, {400, 0}, {1, 0}},
    {"enemy on top of it: backs off along +x's opposite", {-100, 0}, false, true, {0, 0}, {-1, 0}},
    {"leader far, enemy far: mostly toward the leader, bent to the enemy",
     {-600, 0}, false, true, {0, 500}, unit(Vec2{-1.35f, 0.45f})},
    {"leader far but fallen: only the fight steers", {-600, 0}, true, true, {0, 500}, {0, 1}},
};

INSTANTIATE_TEST_SUITE_P(Scenes, CompanionScene, ::testing::ValuesIn(SCENES));

TEST(DebugCompanion, StrafeSideChangesEveryPeriodAndAFallenCompanionKeepsItsLastVector) {
  CombatWorld world;
  auto leader = make_hero(0, &world);
  auto ai = make_hero(1, &world);
  ai->player_id = 2;
  ai->configure_debug_ai(true);
  leader->position = {-100, 0};
  world.add_enemy({250, 0});
  VornDebugCompanionAI companion;
  companion.configure(ai.get(), leader.get(), &world);

  const double tick = 1.0 / 60.0;
  companion.step(tick);
  EXPECT_NEAR(ai->debug_ai_movement.y, -1.0f, 1e-4);
  // 1.4 s later (84 ticks, the first one included) the side flips once.
  for (int i = 1; i < 84; ++i) companion.step(tick);
  EXPECT_NEAR(ai->debug_ai_movement.y, -1.0f, 1e-4) << "still the first side just before 1.4 s";
  companion.step(tick);
  companion.step(tick);
  EXPECT_NEAR(ai->debug_ai_movement.y, 1.0f, 1e-4) << "the other side after 1.4 s";

  ai->active = false;
  world.enemies.front()->position = {100, 0};
  companion.step(tick);
  EXPECT_NEAR(ai->debug_ai_movement.y, 1.0f, 1e-4) << "a fallen hero is not steered";

  // An odd player id starts on +1 and so strafes on -1 first.
  auto third = make_hero(0, &world);
  third->player_id = 3;
  VornDebugCompanionAI other;
  other.configure(third.get(), leader.get(), &world);
  EXPECT_EQ(other.strafe_sign(), 1.0f);
}

}  // namespace
}  // namespace vg
