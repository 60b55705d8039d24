// The enemies' dense state: the scene draws enemies where their dense
// position says, and a grid entry of a freed enemy never answers for the
// newer enemy that takes over its slot.
#include <gtest/gtest.h>

#include "platform/scene/node.h"
#include "run/enemy_grid.h"
#include "run/enemy_hot_state.h"
#include "run/vorn_enemy.h"

namespace vg {
namespace {

TEST(EnemyHotState, TheSceneTransformFollowsTheDensePosition) {
  Node2D world;
  auto* e = world.emplace_child<VornEnemy>();
  e->position = {120.0f, -40.0f};
  e->position.x += 5.0f;
  EXPECT_EQ(e->transform().origin, (Vec2{125.0f, -40.0f}));
  EXPECT_EQ(EnemyHotState::shared().position(e->hot_slot()), (Vec2{125.0f, -40.0f}));
  // Children (the sprite) are placed from it too.
  Node2D* child = e->emplace_child<Node2D>();
  child->position = {0.0f, -9.0f};
  EXPECT_EQ(child->global_position(), (Vec2{125.0f, -49.0f}));
  e->set_global_position({1.0f, 2.0f});
  EXPECT_EQ(e->position, (Vec2{1.0f, 2.0f}));
}

TEST(EnemyHotState, AFreedEnemysSlotIsNeverMistakenForItsSuccessor) {
  Node controller;
  EnemyGrid grid;
  auto* old_enemy = controller.emplace_child<VornEnemy>();
  old_enemy->position = {10.0f, 10.0f};
  const std::uint32_t slot = old_enemy->hot_slot();
  grid.register_enemy(old_enemy);
  grid.rebuild();
  controller.remove_child(old_enemy);  // freed, still in the grid until the next rebuild

  // The newcomer takes the freed slot, stands on the same spot and is alive,
  // but is not registered: nothing may answer with it, nor with the freed one.
  auto* successor = controller.emplace_child<VornEnemy>();
  ASSERT_EQ(successor->hot_slot(), slot);
  successor->position = {10.0f, 10.0f};
  EXPECT_EQ(grid.find_nearest_enemy({0.0f, 0.0f}, 100.0f), nullptr);
  EXPECT_TRUE(grid.find_enemies_near({0.0f, 0.0f}, 100.0f).empty());
  EXPECT_EQ(grid.find_projectile_hit({10.0f, 10.0f}, 20.0f, {}), nullptr);
  EXPECT_TRUE(grid.cell_entries({0, 0}) == std::vector<VornEnemy*>{nullptr});
  EXPECT_TRUE(grid.enemies().empty());

  // Registered and rebuilt, it is found like any other.
  grid.register_enemy(successor);
  grid.rebuild();
  EXPECT_EQ(grid.find_nearest_enemy({0.0f, 0.0f}, 100.0f), successor);
}

}  // namespace
}  // namespace vg
