/*
 * Checks how ordinary enemies are gathered into one instanced batch per kind in place of being
 * drawn by their own sprites. A test fills FakeRoster, calls sync_instances() as one tick, then
 * reads the slots, the instance buffer and the reset flags, and looks at which sprites are still
 * visible. The state carried between two syncs matters: an index that changes hands or an enemy
 * that jumps must be drawn in place, while the others glide from their former position.
 */
#include "presentation/mob_batch_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "presentation/enemy_animation_sprite.h"

namespace vg {
namespace {

// A registry of enemies as the run keeps them: a node per enemy with its sprite as
// a child, and the enemy's own jump sample.
struct FakeMob {
  std::unique_ptr<Node2D> body = std::make_unique<Node2D>("Enemy");
  EnemyAnimationSprite* sprite = nullptr;
  int kind = 1;
  bool elite = false, boss = false, dead = false, visible = true, gone = false;
  Color tint;
  bool has_sample = false;
  Vec2 sample;
  // Counts the queries for this enemy, so a test can tell that the renderer asks about batched
  // enemies and leaves the others alone.
  int relocation_calls = 0;
};

// Stands in for the run's enemy list. Enemies are held through unique_ptr, so the references
// returned by add() stay valid while the list grows, and a test can change an enemy between two
// syncs.
class FakeRoster : public MobRoster {
 public:
  FakeMob& add(int kind, Vec2 at = {}) {
    auto& m = mobs.emplace_back(std::make_unique<FakeMob>());
    m->kind = kind;
    m->body->position = at;
    m->sprite = m->body->emplace_child<EnemyAnimationSprite>();
    m->sprite->configure(kind, 70.0f);
    // Lifts the picture 9 units above the enemy's node, so the buffer check can tell whether the
    // sprite's own offset is added to the body's position: 50 - 9 = 41.
    m->sprite->position = {0, -9};
    return *m;
  }
  std::size_t mob_count() const override { return mobs.size(); }
  // Returns false for an entry that is gone, leaving the record untouched, so the caller must not
  // read it then. Dead enemies and missing sprites are still reported, and skipping them is left
  // to the renderer.
  bool mob_at(std::size_t i, MobRecord& out) override {
    FakeMob& m = *mobs[i];
    if (m.gone) return false;
    out.instance_id = m.body->object_id();
    out.kind = m.kind;
    out.dead = m.dead;
    out.boss = m.boss;
    out.elite = m.elite;
    out.visible = m.visible;
    out.tint = m.tint;
    out.sprite = m.sprite;
    return true;
  }
  // Asking also stores the present position as the new sample, so a second call in the same tick
  // would answer false and hide the jump. The first call counts as a jump, and later ones need a
  // distance strictly above 300.
  bool consume_batch_relocation(std::size_t i) override {
    FakeMob& m = *mobs[i];
    ++m.relocation_calls;
    const Vec2 p = m.body->position;
    const bool jumped = !m.has_sample || m.sample.distance_to(p) > 300.0f;
    m.has_sample = true;
    m.sample = p;
    return jumped;
  }
  std::vector<std::unique_ptr<FakeMob>> mobs;
};

class MobBatchTest : public ::testing::Test {
 protected:
  // The renderer keeps pointers to the roster and the flag, so changing either takes effect at the
  // next sync. Both are declared before the renderer and therefore outlive it.
  MobBatchTest() {
    renderer.world = &roster;
    renderer.set_reduced_visuals_source(&reduced);
  }
  int own_sprites_shown() const {
    int n = 0;
    for (const auto& m : roster.mobs) n += m->sprite->visible() ? 1 : 0;
    return n;
  }
  bool reduced = true;
  FakeRoster roster;
  MobBatchRenderer renderer;
};

// A batch holds 60. Indices 60 to 69 overflow it, 70 is elite, 71 a boss and 72 hidden, so these
// keep their own sprites; index 73 is the frog, alone in the batch of kind 0.
TEST_F(MobBatchTest, FirstSixtyOrdinaryVisibleEnemiesOfAKindAreBatched) {
  for (int i = 0; i < 70; ++i) roster.add(1, {static_cast<float>(i), 0});
  roster.add(1).elite = true;
  roster.add(1).boss = true;
  roster.add(1).visible = false;  // a shared spawn not yet confirmed: its sprite stays, its body is hidden
  roster.add(0);
  renderer.sync_instances();
  EXPECT_EQ(renderer.visible_instances(1), 60);
  EXPECT_EQ(renderer.visible_instances(0), 1);
  EXPECT_EQ(renderer.visible_instances(2), 0);
  for (int i = 0; i < 60; ++i) EXPECT_FALSE(roster.mobs[i]->sprite->visible()) << i;
  for (std::size_t i = 60; i < 73; ++i) EXPECT_TRUE(roster.mobs[i]->sprite->visible()) << i;
  EXPECT_FALSE(roster.mobs[73]->sprite->visible());  // the frog, in its own batch
  // The batch order is the registry's order.
  for (int i = 0; i < 60; ++i) EXPECT_EQ(renderer.slots(1)[i], roster.mobs[i]->body->object_id());
  EXPECT_EQ(renderer.uploads(1), 1);
  EXPECT_EQ(renderer.uploads(2), 0);  // an empty batch uploads nothing
}

TEST_F(MobBatchTest, DeadGoneAndSpritelessEntriesAreSkipped) {
  roster.add(2).dead = true;
  roster.add(2).gone = true;
  roster.add(2).sprite = nullptr;
  FakeMob& live = roster.add(2);
  renderer.sync_instances();
  ASSERT_EQ(renderer.visible_instances(2), 1);
  EXPECT_EQ(renderer.slots(2)[0], live.body->object_id());
  EXPECT_EQ(roster.mobs[0]->relocation_calls, 0);
  EXPECT_EQ(live.relocation_calls, 1);
}

// The five enemies cover kinds 0, 1, 2, 0, 1, so each batch has something to give back. A null
// source counts as reduced visuals being off.
TEST_F(MobBatchTest, TurningReducedVisualsOffGivesEverySpriteBack) {
  for (int i = 0; i < 5; ++i) roster.add(i % 3);
  renderer.sync_instances();
  EXPECT_EQ(own_sprites_shown(), 0);
  reduced = false;
  renderer.sync_instances();
  EXPECT_EQ(own_sprites_shown(), 5);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(renderer.visible_instances(k), 0);
  renderer.set_reduced_visuals_source(nullptr);
  renderer.sync_instances();
  EXPECT_EQ(own_sprites_shown(), 5);
}

TEST_F(MobBatchTest, InstanceRecordHoldsTransformTintCellAndFlip) {
  FakeMob& frog = roster.add(0, {100, 50});
  frog.tint = Color(1.0f, 0.5f, 0.5f, 1.0f);
  frog.sprite->modulate = Color(0.5f, 1.0f, 1.0f, 0.8f);
  frog.sprite->set_attack_frame(3);  // the leap anchor: 48 sheet pixels forward
  frog.sprite->flip_h = true;
  renderer.sync_instances();
  const auto& b = renderer.buffer(0);
  // The buffer has its full length of 60 records of 16 floats however few enemies are shown, and
  // the unused records are zero.
  ASSERT_EQ(b.size(), 60u * 16u);
  const float s = 70.0f / 192.0f;
  EXPECT_FLOAT_EQ(b[0], s);
  EXPECT_FLOAT_EQ(b[1], 0);
  EXPECT_FLOAT_EQ(b[2], 0);
  // The scale is 70 / 192, so the shift of 48 sheet pixels is 17.5 units and the frog is drawn at
  // 100 - 17.5 = 82.5. The flip travels as its own value in b[14], and the scale stays positive.
  EXPECT_FLOAT_EQ(b[3], 100 - 48 * s);  // facing left, the shift is mirrored with the picture
  EXPECT_FLOAT_EQ(b[4], 0);
  EXPECT_FLOAT_EQ(b[5], s);
  EXPECT_FLOAT_EQ(b[7], 50 - 9);
  // The colour is the enemy's tint multiplied by the sprite's modulate, channel by channel: 1 ×
  // 0.5, 0.5 × 1, 0.5 × 1, and 1 × 0.8 for alpha.
  EXPECT_FLOAT_EQ(b[8], 0.5f);
  EXPECT_FLOAT_EQ(b[9], 0.5f);
  EXPECT_FLOAT_EQ(b[10], 0.5f);
  EXPECT_FLOAT_EQ(b[11], 0.8f);
  EXPECT_FLOAT_EQ(b[12], 3);
  EXPECT_FLOAT_EQ(b[13], 1);
  EXPECT_FLOAT_EQ(b[14], 1);
  EXPECT_FLOAT_EQ(b[15], 0);
  for (std::size_t i = 16; i < b.size(); ++i) ASSERT_EQ(b[i], 0.0f) << i;
  // A walking frame has no shift.
  frog.sprite->set_frame_index(3);
  renderer.sync_instances();
  EXPECT_FLOAT_EQ(renderer.buffer(0)[3], 100);
  EXPECT_FLOAT_EQ(renderer.buffer(0)[13], 0);
}

TEST_F(MobBatchTest, InterpolationResetsWhenAnIndexChangesHandsOrAnEnemyJumps) {
  FakeMob& a = roster.add(1, {0, 0});
  FakeMob& b = roster.add(1, {10, 0});
  FakeMob& c = roster.add(1, {20, 0});
  renderer.sync_instances();
  EXPECT_EQ(renderer.reset_count(1), 3);  // first appearance: no earlier sample or slot

  a.body->position = {5, 0};
  b.body->position = {15, 0};
  c.body->position = {25, 0};
  renderer.sync_instances();
  EXPECT_EQ(renderer.reset_count(1), 0);
  renderer.set_interpolation_fraction(0.5f);
  EXPECT_FLOAT_EQ(renderer.drawn_transform(1, 0).origin.x, 2.5f);  // glides between ticks

  // The first enemy dies: the others move down one index and are drawn in place at once.
  a.dead = true;
  renderer.sync_instances();
  EXPECT_TRUE(renderer.interpolation_reset(1, 0));
  EXPECT_TRUE(renderer.interpolation_reset(1, 1));
  EXPECT_FLOAT_EQ(renderer.drawn_transform(1, 0).origin.x, 15.0f);
  EXPECT_FLOAT_EQ(renderer.drawn_transform(1, 1).origin.x, 25.0f);

  // A jump of more than 300 units resets; a long but smaller step glides.
  b.body->position = {15 + 301, 0};
  c.body->position = {25 + 299, 0};
  renderer.sync_instances();
  EXPECT_TRUE(renderer.interpolation_reset(1, 0));
  EXPECT_FALSE(renderer.interpolation_reset(1, 1));
  EXPECT_FLOAT_EQ(renderer.drawn_transform(1, 0).origin.x, 316.0f);
  EXPECT_FLOAT_EQ(renderer.drawn_transform(1, 1).origin.x, 25.0f + 149.5f);
}

TEST_F(MobBatchTest, AnEnemyLeavingTheBatchResetsItsIndexForTheNextOccupant) {
  FakeMob& a = roster.add(2);
  renderer.sync_instances();
  a.elite = true;  // now drawn by its own sprite
  FakeMob& d = roster.add(2);
  renderer.sync_instances();
  ASSERT_EQ(renderer.visible_instances(2), 1);
  EXPECT_EQ(renderer.slots(2)[0], d.body->object_id());
  EXPECT_TRUE(renderer.interpolation_reset(2, 0));
  EXPECT_TRUE(a.sprite->visible());
  EXPECT_EQ(a.relocation_calls, 1);  // asked only while batched
}

TEST_F(MobBatchTest, NothingHappensWithoutAWorld) {
  roster.add(1);
  renderer.world = nullptr;
  renderer.sync_instances();
  EXPECT_EQ(renderer.visible_instances(1), 0);
  EXPECT_TRUE(roster.mobs[0]->sprite->visible());
}

}  // namespace
}  // namespace vg
