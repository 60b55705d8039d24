/*
 * Steps VornHero by hand, outside any run: callbacks stand in for input and sound, and
 * physics_process is called with a fixed time step. The tests set public fields or call the hero's
 * methods, advance some ticks, then compare position, health, timers and tint with numbers worked
 * out from the class row. Replicas take their state from set_remote_state and glide towards it on
 * later ticks, while damage, revives and gear act at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "loot/vorn_item_catalog.h"
#include "platform/physics/physics_space.h"
#include "platform/physics/static_rect_body.h"
#include "game/game_bootstrap.h"
#include "abilities/upgrade_rarity.h"
#include "run/vorn_enemy.h"
#include "run/vorn_hero.h"

namespace vg {
namespace {

// Sixty ticks make one second, so a hero at speed 225 covers 3.75 per tick.
constexpr float DT = 1.0f / 60.0f;

class HeroTest : public ::testing::Test {
 protected:
  // Loaded once for the suite and ahead of SetUp, because hero.setup takes its numbers from the
  // class row.
  static void SetUpTestSuite() { GameBootstrap::load_data_tables(std::string(VG_SOURCE_DIR)); }
  VornHero hero;
  // What the movement reader returns; a test changes it between ticks to steer.
  Vec2 stick;
  std::vector<std::string> actions_read;
  std::vector<std::string> sounds;

  void SetUp() override {
    hero.setup(1, "Revorad", 0);
    hero.movement_reader = [this](const std::string& l, const std::string&, const std::string&, const std::string&) {
      // The name of the left action is enough to show which player's prefix is in use.
      actions_read.push_back(l);
      return stick;
    };
    hero.sfx_player = [this](std::string_view s) { sounds.emplace_back(s); };
    hero.world_sound_player = [this](std::string_view s, Vec2 at) {
      // Adds the position cut to whole numbers, as in "hurt@120,-40", which tells positional
      // sounds from plain ones in the same list.
      sounds.emplace_back(std::string(s) + "@" + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)));
    };
  }
  void ticks(int n, float dt = DT) {
    for (int i = 0; i < n; ++i) hero.physics_process(dt);
  }
};

TEST_F(HeroTest, SetupWorksOffWorldAndTakesTheClassRow) {
  struct Case {
    int row;
    int kind;
    std::string id;
    float damage, cooldown, range;
  };
  // A negative row is taken as row 0. A row past the table keeps its number as hero_kind but gets
  // an empty id and the base numbers 18, 0.78 and 390.
  for (const Case& c : {Case{0, 0, "revorad", 18, 0.78f, 390}, Case{1, 1, "rivuvovu", 24, 1.02f, 440},
                        Case{-4, 0, "revorad", 18, 0.78f, 390}, Case{7, 7, "", 18, 0.78f, 390}}) {
    VornHero h;  // never enters a tree
    h.setup(2, "Name", c.row);
    EXPECT_EQ(h.hero_kind, c.kind) << c.row;
    EXPECT_EQ(h.hero_id, c.id) << c.row;
    EXPECT_EQ(h.is_rivuvovu_signature(), c.id == "rivuvovu");
    EXPECT_FLOAT_EQ(h.damage, c.damage) << c.row;
    EXPECT_FLOAT_EQ(h.attack_cooldown, c.cooldown) << c.row;
    EXPECT_FLOAT_EQ(h.attack_range, c.range) << c.row;
    EXPECT_EQ(h.input_prefix, "p2_");
    EXPECT_EQ(h.get_upgrade_level("basic_shot"), 1);
    if (c.id.empty()) {
      EXPECT_EQ(h.class_id, "");
    }
  }
  EXPECT_EQ(hero.body().collision_layer(), VornHero::HERO_COLLISION_LAYER);
  // A hero collides with other heroes and with layer bit 16.
  EXPECT_EQ(hero.body().collision_mask(), VornHero::HERO_COLLISION_LAYER | 16u);
  EXPECT_EQ(hero.get_hero_hitbox_center(), hero.position + Vec2(0, 5));
}

TEST_F(HeroTest, LocalControlMovesBySpeedAndSlow) {
  stick = {1, 0};
  ticks(60);
  EXPECT_NEAR(hero.position.x, 225.0f, 0.01f);
  EXPECT_EQ(actions_read.back(), "p1_left");
  EXPECT_EQ(hero.pose, VornHero::Pose::Walk);
  EXPECT_FALSE(hero._leg_facing_left);
  stick = {3, 4};  // longer than 1: taken as length 1
  const Vec2 before = hero.position;
  ticks(1);
  // (3, 4) has length 5 and is scaled to (0.6, 0.8), so one tick covers 3.75 instead of 18.75.
  EXPECT_NEAR(hero.position.distance_to(before), 225.0f * DT, 1e-3f);
  stick = {};
  ticks(1);
  EXPECT_EQ(hero.pose, VornHero::Pose::Idle);
  EXPECT_EQ(hero._walk_frame, 0);
}

TEST_F(HeroTest, SlowsKeepTheStrongestAndTheLongest) {
  stick = {1, 0};
  // The two slows merge: 0.5 is the stronger and 3 s the longer, so the hero runs at half speed
  // for three seconds. The first second gives 225 x 0.5 = 112.5.
  hero.apply_movement_slow(0.5f, 1.0f);
  hero.apply_movement_slow(0.2f, 3.0f);
  ticks(60);
  EXPECT_NEAR(hero.position.x, 112.5f, 0.05f);
  EXPECT_EQ(hero.tint, Color(0.48f, 0.72f, 1.0f, 1.0f));
  ticks(120);
  EXPECT_NEAR(hero.position.x, 112.5f + 225.0f, 0.2f);  // still half speed until 3 s
  ticks(60);
  // The fourth second is at full speed. The tolerance of 4 leaves room for the slow to end a tick
  // or two late, as each slowed tick costs 1.875.
  EXPECT_NEAR(hero.position.x, 112.5f + 225.0f + 225.0f, 4.0f);  // full speed again
  EXPECT_FLOAT_EQ(hero._movement_slow_multiplier, 1.0f);
  hero.apply_movement_slow(0.9f, 1.0f);
  // A slow of 0.9 would leave a tenth of the speed, but the multiplier stops at a quarter.
  EXPECT_FLOAT_EQ(hero._movement_slow_multiplier, 0.25f);
}

TEST_F(HeroTest, ReplicaJumpsBeyond220AndGlidesOtherwise) {
  hero.configure_online_control(false);
  EXPECT_EQ(hero.body().collision_layer(), 0u);
  EXPECT_EQ(hero.body().collision_mask(), 0u);
  // 220 away exactly: glide by 1 - e^(-16 dt) of the gap.
  hero.set_remote_state({0, 0}, {220, 0});
  ticks(1);
  // With dt 1/60 the factor is 1 - e^(-0.267), about 0.234, so the first tick covers about 51.5 of
  // the 220.
  EXPECT_NEAR(hero.position.x, 220.0f * (1.0f - std::exp(-16.0f * DT)), 1e-3f);
  EXPECT_EQ(hero.interpolation_resets(), 0);
  // Further away: a jump, and the drawn position does not glide.
  hero.set_remote_state({0, 0}, {900, 0});
  ticks(1);
  EXPECT_EQ(hero.position, Vec2(900, 0));
  // The gap from 51.5 to 900 is well over 220. The reset keeps the drawn position from sweeping
  // across the jump.
  EXPECT_EQ(hero.interpolation_resets(), 1);
}

TEST_F(HeroTest, ReplicaExtrapolatesAtMostATenthOfASecond) {
  hero.configure_online_control(false);
  hero.position = {0, 0};
  hero.set_remote_state({1, 0}, {0, 0});
  ticks(600);
  // Ten seconds pass without a new report, yet the target runs ahead by 22.5 at most; without the
  // limit it would be 2250 away.
  EXPECT_NEAR(hero.position.x, 225.0f * 0.1f, 0.01f);
  EXPECT_EQ(hero.pose, VornHero::Pose::Walk);  // shows what the teammate presses
}

TEST_F(HeroTest, ReplicaHealthReports) {
  hero.configure_online_control(false);
  int falls = 0;
  hero.defeated.connect_forever([&](VornHero*) { ++falls; });
  // A report above the maximum is cut to it, here 250 to 100.
  hero.set_remote_state({0, 0}, {0, 0}, 250);
  EXPECT_FLOAT_EQ(hero.health, 100.0f);
  hero.set_remote_state({0, 0}, {0, 0}, -1);  // no health in the message
  EXPECT_FLOAT_EQ(hero.health, 100.0f);
  hero.set_remote_state({0, 0}, {0, 0}, 0);
  EXPECT_FALSE(hero.active);
  EXPECT_EQ(falls, 1);
  EXPECT_EQ(hero.pose_frame, 5);
  // A repeated report of 0 must not signal a second fall.
  hero.set_remote_state({0, 0}, {0, 0}, 0);
  EXPECT_EQ(falls, 1);
  // Health above 0 for a fallen replica is what stands it up again.
  hero.set_remote_state({0, 0}, {0, 0}, 30);
  EXPECT_TRUE(hero.active);
  EXPECT_EQ(hero.tint, Color(1, 1, 1, 1));
}

TEST_F(HeroTest, UnusablePeerNumbersAreIgnored) {
  hero.configure_online_control(false);
  hero.set_remote_state({0.5f, 0}, {100, 50}, 60);
  // One bad component discards the whole vector: movement stays (0.5, 0) and does not take the
  // valid y of 1. Each of the three values is judged for itself and keeps its last good report.
  hero.set_remote_state({NAN, 1}, {INFINITY, 0}, NAN);
  EXPECT_EQ(hero.remote_movement, Vec2(0.5f, 0));
  EXPECT_EQ(hero.remote_position_target, Vec2(100, 50));
  EXPECT_FLOAT_EQ(hero.health, 60.0f);
  ticks(10);
  EXPECT_TRUE(hero.position.is_finite());
}

TEST_F(HeroTest, ServerCorrections) {
  struct Case {
    Vec2 offset;
    bool moves;
    int resets;
  };
  // The glide is reset only beyond 150, measured as a length: (90, 120) is exactly 150 long and
  // still counts as a small correction.
  for (const Case& c : {Case{{150, 0}, true, 0}, Case{{150.5f, 0}, true, 1}, Case{{90, 120}, true, 0},
                        Case{{NAN, 0}, false, 0}, Case{{0, INFINITY}, false, 0}}) {
    // A fresh hero for each case, since offsets and resets add up.
    VornHero h;
    h.setup(1, "R", 0);
    h.apply_server_position_offset(c.offset);
    EXPECT_EQ(h.position != Vec2(), c.moves) << c.offset.x;
    EXPECT_EQ(h.interpolation_resets(), c.resets) << c.offset.x;
  }
  hero.configure_online_control(false);
  hero.apply_server_position_correction({40, 0});
  EXPECT_EQ(hero.position, Vec2(0, 0));  // a replica is never corrected
}

TEST_F(HeroTest, FallAndRevive) {
  int falls = 0;
  hero.defeated.connect_forever([&](VornHero* h) {
    EXPECT_EQ(h, &hero);
    ++falls;
  });
  hero.position = {120, -40};
  hero.take_damage(150);
  EXPECT_FALSE(hero.active);
  EXPECT_EQ(falls, 1);
  // Counts the health really lost: 100, not the 150 dealt.
  EXPECT_FLOAT_EQ(hero.damage_taken, 100.0f);
  stick = {1, 0};
  ticks(30);
  EXPECT_EQ(hero.position, Vec2(120, -40));  // fallen: no movement
  hero.take_damage(10);
  EXPECT_EQ(falls, 1);

  hero.revive(0.01f);
  // The share is raised to 5 % at least, so 0.01 of 100 gives 5 and not 1.
  EXPECT_FLOAT_EQ(hero.health, 5.0f);
  // The hurt sound is heard from where the hero stood; the revive is not positional.
  EXPECT_EQ(sounds, std::vector<std::string>({"hurt@120,-40", "revive"}));
  hero.take_damage(3);  // grace after a revive
  EXPECT_FLOAT_EQ(hero.health, 5.0f);
  // The tint of the grace time is applied by the tick, not by the revive itself.
  ticks(1);
  EXPECT_EQ(hero.tint, Color(1.0f, 0.55f, 0.55f, 1.0f));
  hero.revive(1.0f);  // standing: nothing
  EXPECT_FLOAT_EQ(hero.health, 5.0f);

  VornHero frail;
  frail.setup(1, "F", 0);
  frail.max_health = 15;
  frail.active = false;
  frail.revive(0.05f);
  // 5 % of 15 is 0.75, raised to 1, so that a revived hero does not stand with less than one
  // health.
  EXPECT_FLOAT_EQ(frail.health, 1.0f);
}

TEST_F(HeroTest, DamageIntakeOrder) {
  hero.armor = 4;
  hero.damage_reduction = 0.5f;
  hero.take_damage(24);
  // Armor comes off first, then the reduction: (24 - 4) x 0.5 = 10. The other way round it would
  // be 24 x 0.5 - 4 = 8 and leave 92.
  EXPECT_FLOAT_EQ(hero.health, 90.0f);
  EXPECT_FLOAT_EQ(hero._hurt_timer, 0.45f);
  hero.take_damage(24);  // within the grace
  EXPECT_FLOAT_EQ(hero.health, 90.0f);
  // Ends the grace by hand; otherwise the NaN hit would be turned away by the timer and its own
  // check would not be reached.
  hero._hurt_timer = 0;
  hero.take_damage(NAN);
  EXPECT_FLOAT_EQ(hero.health, 90.0f);
  Pcg32 rng(3);
  hero.combat_rng = &rng;
  // A chance of 1 dodges whatever number is drawn. A dodge gives a shorter grace, 0.18 s against
  // 0.45 s for a hit.
  hero.dodge_chance = 1.0f;
  hero.take_damage(50);
  EXPECT_FLOAT_EQ(hero.health, 90.0f);
  EXPECT_FLOAT_EQ(hero._hurt_timer, 0.18f);
}

TEST_F(HeroTest, ReviveIndicator) {
  hero.set_revive_indicator("REVIVE IN 30");
  EXPECT_TRUE(hero.revive_indicator_visible);
  EXPECT_EQ(hero.revive_indicator_color, Color::hex("fff6db"));
  hero.set_revive_indicator("HOLD TO REVIVE", true);
  EXPECT_EQ(hero.revive_indicator_color, Color::hex("8fe1bd"));
  hero.set_revive_indicator("");
  EXPECT_FALSE(hero.revive_indicator_visible);
}

TEST_F(HeroTest, ControlModes) {
  hero.configure_online_control(true);
  EXPECT_EQ(hero.input_prefix, "p1_");
  VornHero second;
  second.setup(2, "Second", 1);
  second.configure_online_control(true);
  EXPECT_EQ(second.input_prefix, "p1_");  // online, the local hero reads p1 whatever its seat

  VornHero companion;
  companion.setup(2, "Companion", 1);
  bool read = false;
  // Would push the companion to the right; the flag staying false shows that the debug AI replaces
  // the reader.
  companion.movement_reader = [&](auto&&...) {
    read = true;
    return Vec2(1, 0);
  };
  companion.configure_debug_ai(true);
  EXPECT_EQ(companion.input_prefix, "p2_");
  companion.debug_ai_movement = {0, -2};
  companion.physics_process(DT);
  EXPECT_FALSE(read);
  // The AI's movement is limited to length 1 like the stick, so (0, -2) gives 3.75 and not 7.5.
  EXPECT_NEAR(companion.position.y, -225.0f * DT, 1e-4f);
}

TEST(HeroBodies, HeroesPushAgainstEachOtherButNotAgainstAReplica) {
  PhysicsSpace space;
  VornHero a, b, replica;
  // All three share one space, without which they could not meet.
  for (VornHero* h : {&a, &b, &replica}) {
    h->setup(1, "H", 0);
    h->set_physics_space(&space);
  }
  replica.configure_online_control(false);
  b.position = {100, 0};
  replica.position = {-100, 0};
  a.configure_debug_ai(true);
  a.debug_ai_movement = {1, 0};
  for (int i = 0; i < 60; ++i) a.physics_process(DT);
  // Only a is stepped, so b stays at 100 as an obstacle. They touch 52 apart, which stops a at 48
  // instead of 225.
  EXPECT_NEAR(a.position.x, 100.0f - 52.0f, 0.05f);
  a.debug_ai_movement = {-1, 0};
  for (int i = 0; i < 120; ++i) a.physics_process(DT);
  // Two seconds from 48 lead to about -402, well past the replica at -100.
  EXPECT_LT(a.position.x, -150.0f);  // walked through the replica
}

}  // namespace
}  // namespace vg

namespace vg {
namespace {

TEST(HeroStats, EveryScalarStatIsReachableByName) {
  VornHero h;
  h.setup(1, "H", 0);
  // Walks the upgrade code's own list, so a stat added there without a matching name in the hero
  // fails here.
  for (const std::string& name : UpgradeRarity::SCALAR_STATS()) {
    ASSERT_TRUE(h.set_stat_value(name, 3.0)) << name;
    EXPECT_DOUBLE_EQ(h.stat_value(name), 3.0) << name;
  }
  EXPECT_FALSE(h.set_stat_value("no_such_stat", 1.0));
  EXPECT_FALSE(h.set_stat_value("damage", NAN));
  EXPECT_DOUBLE_EQ(h.stat_value("no_such_stat"), 0.0);
}

TEST(HeroStats, InventoriesFollowTheOrderTaken) {
  VornHero h;
  h.setup(1, "H", 0);
  for (const char* id : {"damage", "storm_arrows", "recovery_burst", "speed"}) {
    h.upgrade_order.push_back(id);
    h.upgrade_levels[id] = 1;
  }
  h.consumed_abilities.insert("speed");
  // Out of alphabetical order on purpose, to show that the order taken is kept.
  h.fusion_order = {"union_b", "union_a"};
  // Fusions come first, then those named abilities the hero owns; "missing" was not taken and is
  // dropped.
  EXPECT_EQ(h.active_inventory({"storm_arrows", "missing"}),
            (std::vector<std::string>{"union_b", "union_a", "storm_arrows"}));
  // basic_shot leads because setup grants it. speed has been consumed and is left out.
  EXPECT_EQ(h.passive_inventory({"storm_arrows"}), (std::vector<std::string>{"basic_shot", "damage"}));
}

}  // namespace
}  // namespace vg

namespace vg {
namespace {

TEST(HeroThorns, TheAttackerTakesThornsEvenFromAnAbsorbedHit) {
  VornHero h;
  h.setup(1, "H", 0);
  h.thorns_damage = 5;
  h.armor = 100;  // absorbs the whole hit
  VornEnemy attacker;
  attacker.setup(1, 0.0);
  const float before = attacker.health;
  h.take_damage(10, &attacker);
  EXPECT_FLOAT_EQ(h.health, 100.0f);
  EXPECT_FLOAT_EQ(attacker.health, before - 5.0f);
  // The absorbed hit still started the grace time, so this one stops before the thorns.
  h.take_damage(10, &attacker);  // grace: no hit, no thorns
  EXPECT_FLOAT_EQ(attacker.health, before - 5.0f);
}

}  // namespace
}  // namespace vg

namespace vg {
namespace {

TEST(HeroGear, EquipmentAppliesOncePerItemAndOnlyWhenItFits) {
  // Base ids and their modifiers are looked up in this catalog, so it has to be loaded before any
  // gear is applied.
  ASSERT_TRUE(VornItemCatalog::load(VG_SOURCE_DIR));
  auto item = [](const char* id, const char* base, Record affixes) {
    return Record{{"id", id}, {"base_id", base}, {"affixes", std::move(affixes)}};
  };
  const Record bow_affixes = Record::array({Record{{"id", "damage_percent"}, {"value", 50}},
                                            Record{{"id", "max_health"}, {"value", 20}},
                                            Record{{"id", "unknown_affix"}, {"value", 99}},
                                            Record{{"id", "cooldown_reduction_percent"}, {"value", 80}}});
  const Record items = Record::array({
      item("itm-1", "sunstring_bow", bow_affixes),
      item("itm-1", "sunstring_bow", bow_affixes),  // the same item twice counts once
      item("itm-2", "mycelial_staff", Record::array({Record{{"id", "armor"}, {"value", 7}}})),  // the other hero's
      item("itm-3", "no_such_base", Record::array({Record{{"id", "armor"}, {"value", 7}}})),
      Record{{"base_id", "dewstep_boots"}, {"affixes", Record::array({Record{{"id", "move_speed_percent"}, {"value", "fast"}}})}},
  });
  VornHero h;
  h.setup(1, "Revorad", 0);
  h.health = 10;
  h.apply_gear(items);
  // 18 x 1.5 = 27. Counting the repeated bow again would give more, and max health would pass 120.
  EXPECT_FLOAT_EQ(h.damage, 27.0f);
  EXPECT_FLOAT_EQ(h.max_health, 120.0f);
  // Putting gear on fills health from 10 to the new maximum, not just by the 20 added.
  EXPECT_FLOAT_EQ(h.health, 120.0f);
  EXPECT_FLOAT_EQ(h.attack_cooldown, 0.78f * 0.55f);  // at most 45 % off
  // No affix names speed or pierce of projectiles; these two come from the bow's base entry.
  EXPECT_FLOAT_EQ(h.projectile_speed_multiplier, 1.1f);
  EXPECT_EQ(h.projectile_pierce, 1);
  // Two items carry 7 armor, one for the other hero and one with an unknown base; neither counts.
  EXPECT_FLOAT_EQ(h.armor, 0.0f);
  EXPECT_FLOAT_EQ(h.speed, 225.0f * 1.06f);  // the boots' own modifier; the text value changes nothing
  // The count is five although only the bow and the boots changed any stats.
  EXPECT_EQ(h.equipment_visuals.size(), 5u);
}

}  // namespace
}  // namespace vg
