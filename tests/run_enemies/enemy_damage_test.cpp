/*
 * Checks what a hit does to an enemy, and what the enemy's own attacks do in return. A valid hit
 * on a living enemy is first offered to the owner; only if the owner declines does the enemy lower
 * its health, credit the source and show the hit. When health runs out it marks itself dead and
 * sends its death signal once, and later hits and ticks have no effect. The fake owner records
 * what it is offered, so the tests can tell a refused hit from one that was handed over.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "enemy_fixture.h"
#include "platform/scene/scene_tree.h"

namespace vg {
namespace {

using test::TICK;

class EnemyDamage : public ::testing::Test {
 protected:
  void SetUp() override { test::install_chapters({{600, 1, 1, 1}}); }
  void TearDown() override {
    ExpeditionChapters::unload();
  }
};

// Holds the arguments of one death signal, so that a test can check both their values and how
// often the signal was sent.
struct Death {
  VornEnemy* enemy;
  Vec2 at;
  int essence;
  bool elite;
};

// A boss uses its own damage hook, and each hit reaches exactly one of the two. When the hook
// takes it over, take_damage returns 0 and nothing changes locally: no health lost, no damage
// credited, no hit shown and no flash.
TEST_F(EnemyDamage, AuthorityHooksTakeTheHitOverOrLeaveItHere) {
  struct Case {
    bool boss;
    bool over;
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
    SCOPED_TRACE(::testing::Message() << "boss " << c.boss << " taken over " << c.over);
    test::FakeOwner owner;
    owner.take_damage_over = c.over;
    owner.take_boss_damage_over = c.over;
    VornHero source;
    VornEnemy enemy;
    enemy.owner = &owner;
    enemy.setup(1, 0.0);
    enemy.boss = c.boss;
    enemy.health = enemy.max_health = 100.0f;
    const float applied = enemy.take_damage(30.0f, &source);
    EXPECT_EQ(owner.boss_damage_submitted, c.boss ? std::vector<float>{30.0f} : std::vector<float>{});
    EXPECT_EQ(owner.damage_submitted, c.boss ? std::vector<float>{} : std::vector<float>{30.0f});
    EXPECT_FLOAT_EQ(applied, c.over ? 0.0f : 30.0f);
    EXPECT_FLOAT_EQ(enemy.health, c.over ? 100.0f : 70.0f);
    EXPECT_FLOAT_EQ(source.damage_done, c.over ? 0.0f : 30.0f);
    EXPECT_EQ(owner.combat_hits, c.over ? std::vector<float>{} : std::vector<float>{30.0f});
    EXPECT_FLOAT_EQ(enemy.hit_flash_left(), c.over ? 0.0f : 0.1f);
  }
}

TEST_F(EnemyDamage, KillingBlowSendsDiedOnceAndLeavesNothingToHit) {
  SceneTree tree;
  test::FakeOwner owner;
  VornHero source;
  // The tree owns this enemy. Death only queues it for deletion, so the pointer stays usable for
  // the checks below until process_frame runs.
  auto* enemy = tree.root()->emplace_child<VornEnemy>();
  enemy->owner = &owner;
  enemy->setup(0, 0.0, true);
  enemy->position = {12.0f, -4.0f};
  enemy->health = 10.0f;
  std::vector<Death> deaths;
  Connection c = enemy->died.connect(
      [&](VornEnemy* e, Vec2 at, int essence, bool elite) { deaths.push_back({e, at, essence, elite}); });
  std::vector<std::string> sounds;
  enemy->world_sound_player = [&](std::string_view key, Vec2) { sounds.emplace_back(key); };

  EXPECT_FLOAT_EQ(enemy->take_damage(25.0f, &source), 10.0f);  // capped at the health left
  EXPECT_TRUE(enemy->dead);
  EXPECT_FLOAT_EQ(enemy->health, 0.0f);
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(deaths[0].enemy, enemy);
  EXPECT_EQ(deaths[0].at, (Vec2{12.0f, -4.0f}));
  EXPECT_EQ(deaths[0].essence, 5);
  EXPECT_TRUE(deaths[0].elite);
  EXPECT_EQ(source.kills, 1);
  EXPECT_FLOAT_EQ(source.damage_done, 10.0f);
  EXPECT_EQ(owner.combat_hits, std::vector<float>{10.0f});
  EXPECT_EQ(sounds, std::vector<std::string>{"hit"});
  EXPECT_TRUE(enemy->is_queued_for_deletion());

  EXPECT_FLOAT_EQ(enemy->take_damage(5.0f, &source), 0.0f);
  EXPECT_EQ(deaths.size(), 1u);
  EXPECT_EQ(owner.damage_submitted.size(), 1u);  // a dead enemy offers nothing more
  EXPECT_EQ(source.kills, 1);
  // The signal belongs to the enemy, so the connection is cut before the frame removes it. The
  // enemy pointer must not be used after that frame.
  c.disconnect();
  tree.process_frame(TICK);  // removed at the end of the frame
  EXPECT_EQ(tree.group_size("enemies"), 0u);
}

// These amounts are rejected before the owner is asked, so they cannot be handed over either. A
// negative amount would otherwise heal, and a NaN would spoil the health for good.
TEST_F(EnemyDamage, HitsThatAreNotPositiveAndFiniteChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const float amount : {0.0f, -0.0f, -25.0f, nan, inf, -inf}) {
    test::FakeOwner owner;
    VornEnemy enemy;
    enemy.owner = &owner;
    enemy.setup(1, 0.0);
    enemy.health = 20.0f;
    EXPECT_FLOAT_EQ(enemy.take_damage(amount), 0.0f) << amount;
    EXPECT_FLOAT_EQ(enemy.health, 20.0f) << amount;
    EXPECT_FALSE(enemy.dead);
    EXPECT_TRUE(owner.damage_submitted.empty());
    EXPECT_TRUE(owner.combat_hits.empty());
  }
  // Health never rises, even from a body whose health was already below zero.
  VornEnemy worn;
  worn.setup(1, 0.0);
  // Capping the hit at the health left would give -3 here, and subtracting that would lift health
  // to 0. The hit must count as 0 instead, while the enemy still ends up dead.
  worn.health = -3.0f;
  EXPECT_FLOAT_EQ(worn.take_damage(5.0f), 0.0f);
  EXPECT_FLOAT_EQ(worn.health, -3.0f);
  EXPECT_TRUE(worn.dead);
}

// The owner's callback runs inside the enemy's own tick, so the enemy dies halfway through its
// attack and the rest of that tick has to notice. Kind 0 dies as its tongue lands, kind 1 on
// contact; 40 ticks are enough for both, since the tongue needs 23.
TEST_F(EnemyDamage, ThornsKillDuringTheEnemysOwnAttackAndItStopsThere) {
  for (const int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    test::FakeOwner owner;
    VornHero hero;
    owner.hero = &hero;
    hero.position = {20.0f, 0.0f};
    int died = 0;
    owner.on_attack = [](VornEnemy& e) { e.take_damage(1e6f); };  // the hero strikes back
    VornEnemy enemy;
    enemy.owner = &owner;
    enemy.setup(kind, 0.0);
    enemy._special_cooldown = kind == 0 ? 0.0f : 100.0f;
    enemy._recycle_timer = 1e9f;
    Connection c = enemy.died.connect([&](VornEnemy*, Vec2, int, bool) { ++died; });
    int resolves_before_death = 0;
    for (int i = 0; i < 40 && !enemy.dead; ++i) {
      // Taken before every tick, so after the loop it holds the count from just before the fatal
      // one. Equality below then means that this tick made no push.
      resolves_before_death = owner.resolve_calls;
      enemy.tick(TICK);
    }
    ASSERT_TRUE(enemy.dead);
    EXPECT_EQ(died, 1);
    EXPECT_EQ(owner.attacks.size(), 1u);
    if (kind == 0) {
      EXPECT_EQ(owner.resolve_calls, resolves_before_death);  // no environment push after dying
    }
    const Vec2 at = enemy.position;
    const int asked = owner.nearest_hero_calls;
    for (int i = 0; i < 60; ++i) enemy.tick(TICK);
    EXPECT_EQ(enemy.position, at);
    EXPECT_EQ(owner.nearest_hero_calls, asked);
    EXPECT_EQ(owner.attacks.size(), 1u);
  }
}

TEST_F(EnemyDamage, LocalAttackHitsTheHeroAndHandedOverAttackDoesNot) {
  for (const bool over : {false, true}) {
    test::FakeOwner owner;
    VornHero hero;
    owner.hero = &hero;
    owner.take_attacks_over = over;
    hero.position = {10.0f, 0.0f};
    VornEnemy enemy;
    enemy.owner = &owner;
    enemy.setup(1, 0.0);
    // Keeps the special window shut, so the hit is exactly contact_damage without the window's
    // factor of 1.35.
    enemy._special_cooldown = 100.0f;
    enemy.tick(TICK);
    ASSERT_EQ(owner.attacks.size(), 1u);
    EXPECT_EQ(owner.attacks[0].target, &hero);
    EXPECT_NEAR(hero.health, over ? hero.max_health : hero.max_health - enemy.contact_damage, 1e-4) << over;
  }
}

TEST_F(EnemyDamage, ExecuteTestNeedsAPositiveMaximum) {
  struct Case {
    float health, max_health, threshold;
    bool executed;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The threshold is inclusive, so 30 of 100 passes at 0.3 and 0 of 100 at 0. The other rows are
  // those a bare division would get wrong or leave undefined: 5 / -10 is -0.5, which lies below
  // 0.3 but must not count.
  const Case cases[] = {
      {30, 100, 0.3f, true}, {31, 100, 0.3f, false}, {0, 0, 0.3f, false},    {5, 0, 1.0f, false},
      {5, -10, 0.3f, false}, {5, nan, 0.3f, false},  {nan, 100, 0.3f, false}, {0, 100, 0.0f, true},
  };
  for (const Case& c : cases) {
    VornEnemy enemy;
    enemy.health = c.health;
    enemy.max_health = c.max_health;
    EXPECT_EQ(enemy.health_fraction_at_most(c.threshold), c.executed) << c.health << "/" << c.max_health;
  }
}

// The hit of 1000 would kill if applied here. Because the owner takes it over, the replica keeps
// its health and stays alive.
TEST_F(EnemyDamage, ReplicaDamageGoesThroughTheSameHook) {
  test::FakeOwner owner;
  owner.take_damage_over = true;
  VornEnemy enemy;
  enemy.owner = &owner;
  enemy.setup(2, 0.0);
  enemy.world_replica = true;
  const float before = enemy.health;
  EXPECT_FLOAT_EQ(enemy.take_damage(1000.0f), 0.0f);
  EXPECT_FLOAT_EQ(enemy.health, before);
  EXPECT_FALSE(enemy.dead);  // the service's death notice decides
  EXPECT_EQ(owner.damage_submitted.size(), 1u);
}

}  // namespace
}  // namespace vg
