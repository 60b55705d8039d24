/*
 * Checks the rules that change a hero's numbers: damage taken and dealt, gear, upgrade ranks and
 * unions. Most tests build a fresh hero with make_hero, set a few fields by hand, make one call
 * and compare the fields with worked values, so a change to a hero's starting stats moves many
 * expectations at once. Random outcomes are fixed by choosing a generator whose first draw is
 * known. Gear tests install their own small item catalogue first, while upgrades and unions read
 * the real ability tables. Where a rule also reports to the ability controller, a RecordingHooks
 * object stands in for it and keeps the calls.
 */
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "abilities/ability_catalog.h"
#include "abilities/upgrade_rarity.h"
#include "combat_fixture.h"
#include "loot/vorn_item_catalog.h"
#include "run/hero_stats.h"

namespace vg::combat_test {
namespace {

// Scalar stats are looked up by name, so a name in the list without a matching field would resolve
// to null. The size check ties the list to the count that HeroStats declares.
TEST(HeroStatFields, EveryScalarStatIsARealHeroField) {
  ASSERT_EQ(UpgradeRarity::SCALAR_STATS().size(), HeroStats::SCALAR_STAT_COUNT);
  for (const std::string& name : UpgradeRarity::SCALAR_STATS())
    EXPECT_NE(VornHero::real_stat_field(name), nullptr) << name;
}

// A generator whose first real draw is known: seeds are searched once so that
// a test can ask for a draw below or above a chance.
Pcg32 rng_with_first_draw(bool below, float chance) {
  // The search has no upper bound: it ends only because some seed fits. Asking for a draw below a
  // chance of 0 would loop forever, so callers must pass a chance that can be met.
  for (std::uint64_t seed = 1;; ++seed) {
    Pcg32 probe;
    probe.seed(seed);
    if ((probe.randf() < chance) == below) {
      // The probe has already spent its first draw, so a new generator with the same seed is
      // returned and its first draw is still to come.
      Pcg32 rng;
      rng.seed(seed);
      return rng;
    }
  }
}

// ---------------------------------------------------------------- damage intake

TEST(HeroDamageIntake, MitigationTable) {
  // Row one traced: 10 damage less 3 armor is 7, and a reduction of 0.2 leaves 7 * 0.8 = 5.6. With
  // the steps swapped it would be 10 * 0.8 - 3 = 5, so this row fixes the order.
  struct Case {
    float amount, armor, reduction, health_before, removed;
  };
  const Case cases[] = {
      {10.0f, 3.0f, 0.2f, 100.0f, 5.6f},  // flat armor first, then the reduction
      {2.0f, 3.0f, 0.0f, 100.0f, 0.0f},   // fully absorbed
      {50.0f, 0.0f, 0.45f, 100.0f, 27.5f},
      {30.0f, 0.0f, 0.0f, 12.0f, 12.0f},  // lethal: only the remaining health counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    // A new hero for each row, because the grace started by one hit would make the next one be
    // ignored.
    CombatWorld world;
    auto hero = make_hero(0, &world);
    hero->armor = c.armor;
    hero->damage_reduction = c.reduction;
    hero->health = c.health_before;
    hero->take_damage(c.amount);
    EXPECT_NEAR(c.health_before - hero->health, c.removed, 1e-4);
    EXPECT_NEAR(hero->damage_taken, c.removed, 1e-4);
    // A fully absorbed hit shows no number, yet it still starts the full grace period checked on
    // the next line.
    EXPECT_EQ(world.hurt_numbers.size(), c.removed > 0.0f ? 1u : 0u);
    EXPECT_FLOAT_EQ(hero->_hurt_timer, HeroStats::HIT_GRACE);
    EXPECT_EQ(hero->active, hero->health > 0.0f);
  }
}

// Three hits on one hero, each ending at a different gate: armor absorbs the first, the grace
// period swallows the second and a dodge avoids the third. Only the first triggers thorns, so the
// attacker stays at 50 - 7 = 43 from then on.
TEST(HeroDamageIntake, ThornsStrikeBackEvenWhenAbsorbedButNotOnADodge) {
  CombatWorld world;
  auto hero = make_hero(0, &world);
  hero->armor = 3.0f;
  hero->thorns_damage = 7.0f;
  VornEnemy* attacker = world.add_enemy({30.0f, 0.0f}, 50.0f);
  hero->take_damage(2.0f, attacker);
  EXPECT_FLOAT_EQ(hero->health, 100.0f);
  EXPECT_FLOAT_EQ(attacker->health, 43.0f);
  EXPECT_FLOAT_EQ(hero->damage_done, 7.0f);  // thorns count as the hero's damage

  // Within the grace the hit is ignored, thorns included.
  hero->take_damage(20.0f, attacker);
  EXPECT_FLOAT_EQ(attacker->health, 43.0f);

  // Clears the grace left by the first hit; otherwise the third hit would be ignored before it
  // reached the dodge roll.
  hero->_hurt_timer = 0.0f;
  hero->dodge_chance = 0.3f;
  // The first draw lies under 0.3, so with a dodge chance of 0.3 this hit is certain to be dodged.
  Pcg32 dodging = rng_with_first_draw(true, 0.3f);
  hero->combat_rng = &dodging;
  hero->take_damage(20.0f, attacker);
  EXPECT_FLOAT_EQ(hero->health, 100.0f);
  EXPECT_FLOAT_EQ(attacker->health, 43.0f);
  // A dodge starts a grace period of its own, with its own length.
  EXPECT_FLOAT_EQ(hero->_hurt_timer, HeroStats::DODGE_GRACE);
}

TEST(HeroDamageIntake, LethalHitStillStrikesBackAndTheHeroFalls) {
  CombatWorld world;
  auto hero = make_hero(0, &world);
  hero->thorns_damage = 5.0f;
  int defeats = 0;
  auto c = hero->defeated.connect([&](VornHero*) { ++defeats; });
  VornEnemy* attacker = world.add_enemy({30.0f, 0.0f}, 50.0f);
  hero->health = 4.0f;
  hero->take_damage(40.0f, attacker);
  EXPECT_FALSE(hero->active);
  EXPECT_EQ(defeats, 1);
  // Only the 4 health that was left counts as damage taken, not the 40 that was dealt.
  EXPECT_FLOAT_EQ(hero->damage_taken, 4.0f);
  EXPECT_FLOAT_EQ(attacker->health, 45.0f);
  // Ignored while fallen.
  hero->_hurt_timer = 0.0f;
  // The timer was cleared just above, so it is the fallen state that refuses this hit and not the
  // grace period.
  hero->take_damage(40.0f, attacker);
  EXPECT_FLOAT_EQ(hero->damage_taken, 4.0f);
  EXPECT_EQ(defeats, 1);
}

TEST(HeroDamageIntake, ReplicaAndNonFiniteDamageAreIgnored) {
  CombatWorld world;
  auto hero = make_hero(0, &world);
  hero->take_damage(std::nanf(""));
  hero->take_damage(INFINITY);
  EXPECT_FLOAT_EQ(hero->health, 100.0f);
  // A refused value must not start the grace period either. That also matters for the next step:
  // with the timer at 0, the 30 damage can only be refused because the hero is now a replica.
  EXPECT_FLOAT_EQ(hero->_hurt_timer, 0.0f);
  hero->configure_online_control(false);
  hero->take_damage(30.0f);
  EXPECT_FLOAT_EQ(hero->health, 100.0f);
}

TEST(HeroDamageIntake, LifestealHealsOnlyStandingHeroesAndNeverOnNegativeAmounts) {
  auto hero = make_hero(0);
  hero->lifesteal = 0.1f;
  hero->health = 50.0f;
  // Heals 40 * 0.1 = 4, from 50 to 54.
  hero->record_damage(40.0f);
  EXPECT_FLOAT_EQ(hero->health, 54.0f);
  EXPECT_FLOAT_EQ(hero->damage_done, 40.0f);
  hero->record_damage(-40.0f);
  EXPECT_FLOAT_EQ(hero->health, 54.0f);
  EXPECT_FLOAT_EQ(hero->damage_done, 40.0f);
  hero->record_damage(std::nanf(""));
  EXPECT_FLOAT_EQ(hero->health, 54.0f);
  // A fallen hero still gets credit for damage, so damage_done grows from 40 to 80, but lifesteal
  // does not bring back any health.
  hero->active = false;
  hero->record_damage(40.0f);
  EXPECT_FLOAT_EQ(hero->health, 54.0f);
  EXPECT_FLOAT_EQ(hero->damage_done, 80.0f);
}

// ---------------------------------------------------------------- hit formula

TEST(HeroHitDamage, CloseRangeExecuteAndCriticalTable) {
  // Each row hits for a base of 10. The steps run in order: close bonus, then execute, then the
  // critical multiplier of 1.75. An execute raises the hit to the enemy's remaining health, so 20
  // health left gives 20, and a critical makes that 20 * 1.75 = 35. The close bonus traces as 10 *
  // 1.2 = 12, then 12 * 1.75 = 21.
  struct Case {
    const char* name;
    float distance;
    float enemy_health, enemy_max;
    float close_bonus, execute, crit_chance;
    bool crit_draw_below;
    float expected;
  };
  const Case cases[] = {
      {"plain", 300.0f, 100.0f, 100.0f, 0.5f, 0.0f, 0.0f, false, 10.0f},
      {"exactly 150 gets no close bonus", 150.0f, 100.0f, 100.0f, 0.5f, 0.0f, 0.0f, false, 10.0f},
      {"just inside 150", 149.9f, 100.0f, 100.0f, 0.5f, 0.0f, 0.0f, false, 15.0f},
      {"execute at exactly the threshold", 300.0f, 30.0f, 100.0f, 0.0f, 0.3f, 0.0f, false, 30.0f},
      {"above the threshold no execute", 300.0f, 31.0f, 100.0f, 0.0f, 0.3f, 0.0f, false, 10.0f},
      {"execute never lowers a hit", 300.0f, 5.0f, 100.0f, 0.0f, 0.3f, 0.0f, false, 10.0f},
      {"critical", 300.0f, 100.0f, 100.0f, 0.0f, 0.0f, 0.5f, true, 17.5f},
      {"critical missed", 300.0f, 100.0f, 100.0f, 0.0f, 0.0f, 0.5f, false, 10.0f},
      {"executed hit can be critical", 300.0f, 20.0f, 100.0f, 0.0f, 0.3f, 0.5f, true, 35.0f},
      {"close then critical", 100.0f, 100.0f, 100.0f, 0.2f, 0.0f, 0.5f, true, 21.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CombatWorld world;
    auto hero = make_hero(0, &world);
    hero->close_damage_bonus = c.close_bonus;
    hero->execute_threshold = c.execute;
    hero->crit_chance = c.crit_chance;
    VornEnemy* enemy = world.add_enemy({c.distance, 0.0f}, c.enemy_max);
    enemy->health = c.enemy_health;
    // Rows without a critical chance search against 0.5 instead of 0, because no draw can lie
    // below 0 and such a search would not end.
    Pcg32 rng = rng_with_first_draw(c.crit_draw_below, c.crit_chance > 0.0f ? c.crit_chance : 0.5f);
    EXPECT_NEAR(hero->calculate_hit_damage(10.0f, enemy, rng), c.expected, 1e-4);
  }
}

// A close bonus of 1.0 would double the hit if it applied, giving 35. The expected 17.5 is 10 *
// 1.75, so without an enemy to measure a distance to, the bonus is skipped.
TEST(HeroHitDamage, WithoutAnEnemyOnlyTheCriticalRollApplies) {
  auto hero = make_hero(0);
  hero->close_damage_bonus = 1.0f;
  hero->crit_chance = 1.0f;
  Pcg32 rng;
  rng.seed(1);
  EXPECT_FLOAT_EQ(hero->calculate_hit_damage(10.0f, nullptr, rng), 17.5f);
  EXPECT_FLOAT_EQ(hero->calculate_hit_damage(std::nanf(""), nullptr, rng), 0.0f);
  // No generator of its own: no critical hits at all.
  EXPECT_FLOAT_EQ(hero->calculate_hit_damage(10.0f, nullptr), 10.0f);
}

// ---------------------------------------------------------------- gear

Record read_json(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  // Text that does not parse gives an empty record instead of an error.
  return parse_record(text.str()).value_or(Record::object());
}

// A catalogue with bases whose intrinsics test the limits, one for each class.
void install_test_gear() {
  load_tables();
  Record gear = Record::object();
  gear["sources"] = Record::object();
  gear["affixes"] = Record::array();
  Record items = Record::array();
  // Adds one trinket base. An empty class list makes it open to all classes; otherwise it is
  // locked to the classes named.
  auto base = [&](const std::string& id, Record class_ids, Record modifiers) {
    items.push_back(Record{{"base_id", id},
                           {"name", id},
                           {"slot", "trinket"},
                           {"rarity", "rare"},
                           {"compatibility", class_ids.empty() ? "all_classes" : "class_locked"},
                           {"class_ids", class_ids},
                           {"tags", Record::array()},
                           {"intrinsic", Record{{"label", id}, {"modifiers", modifiers}}}});
  };
  // Several of these values lie above what gear may give, for example echo 0.9 against a limit of
  // 0.7 and lifesteal 0.2 against 0.12, while dodge 0.5 passes unchanged. The pierce of 1.9 tests
  // how a whole-number stat takes a fraction.
  base("limit_charm", Record::array(),
       Record{{"echo_chance", 0.9},
              {"dodge_chance", 0.5},
              {"slow_strength", 0.8},
              {"lifesteal", 0.2},
              {"damage_reduction", 0.6},
              {"projectile_pierce", 1.9},
              {"projectile_speed_multiplier", 0.1},
              {"speed", 0.1},
              {"attack_range", 30},
              {"crit_multiplier", 0.25},
              {"unknown_modifier", 5}});
  // The two locked bases raise different stats, so a test can tell from attack_range and
  // max_health alone which of them took effect.
  base("ranger_bow", Record::array({"ranger"}), Record{{"attack_range", 10}});
  base("spore_staff", Record::array({"sporecaller"}), Record{{"max_health", 40}});
  gear["items"] = items;
  VornItemCatalog::install(gear, read_json(std::string(VG_SOURCE_DIR) + "/data/hero_classes.json"));
}

// An owned item as apply_gear takes it: its own id, the id of the base it comes from, and its
// affixes.
Record item(const std::string& id, const std::string& base_id, Record affixes = Record::array()) {
  return Record{{"id", id}, {"base_id", base_id}, {"affixes", affixes}};
}

TEST(HeroGear, IntrinsicsRespectTheGearLimits) {
  install_test_gear();
  auto hero = make_hero(0);
  hero->apply_gear(Record::array({item("a", "limit_charm")}));
  EXPECT_FLOAT_EQ(hero->echo_chance, 0.7f);
  EXPECT_FLOAT_EQ(hero->dodge_chance, 0.5f);
  EXPECT_FLOAT_EQ(hero->slow_strength, 0.7f);
  EXPECT_FLOAT_EQ(hero->lifesteal, 0.12f);
  EXPECT_FLOAT_EQ(hero->damage_reduction, 0.55f);
  EXPECT_EQ(hero->projectile_pierce, 1);  // without its fraction
  EXPECT_FLOAT_EQ(hero->projectile_speed_multiplier, 1.1f);
  // Modifiers do not all combine alike. Speed takes its value as a share, 225 * 1.1 = 247.5, while
  // range and the critical multiplier add theirs: 390 + 30 = 420 and 1.75 + 0.25 = 2.
  EXPECT_FLOAT_EQ(hero->speed, 247.5f);
  EXPECT_FLOAT_EQ(hero->attack_range, 420.0f);
  EXPECT_FLOAT_EQ(hero->crit_multiplier, 2.0f);
}

TEST(HeroGear, AffixesInOrderAndTheCooldownFactorFloor) {
  install_test_gear();
  auto hero = make_hero(0);
  // Starts hurt, so that the health of 120 below proves a full refill and not just the 20 points
  // that the affix adds to the maximum.
  hero->health = 10.0f;
  hero->apply_gear(Record::array({item("a", "ranger_bow",
                         Record::array({Record{{"id", "damage_percent"}, {"value", 50}},
                                        Record{{"id", "max_health"}, {"value", 20}},
                                        Record{{"id", "cooldown_reduction_percent"}, {"value", 80}},
                                        Record{{"id", "crit_chance_percent"}, {"value", 10}},
                                        Record{{"id", "item_find_percent"}, {"value", 25}},
                                        Record{{"id", "move_speed_percent"}, {"value", "fast"}},
                                        Record{{"id", "armor"}},
                                        Record{{"id", "made_up"}, {"value", 99}}}))}));
  // Percent affixes are given in whole points: 50 turns 18 damage into 18 * 1.5 = 27.
  EXPECT_FLOAT_EQ(hero->damage, 27.0f);
  EXPECT_FLOAT_EQ(hero->max_health, 120.0f);
  EXPECT_FLOAT_EQ(hero->health, 120.0f);  // full health once the gear is on
  // A reduction of 80 percent would leave a factor of 0.2, but the factor stops at 0.55. The same
  // factor goes into both the basic attack's cooldown and the general multiplier.
  EXPECT_NEAR(hero->attack_cooldown, 0.78f * 0.55f, 1e-6);
  EXPECT_NEAR(hero->cooldown_multiplier, 0.55f, 1e-6);
  EXPECT_NEAR(hero->crit_chance, 0.15f, 1e-6);
  EXPECT_NEAR(hero->item_find_multiplier, 1.25f, 1e-6);
  // The item_find_percent affix feeds two stats: 25 points give the find multiplier 1.25 and the
  // offer luck 0.25.
  EXPECT_NEAR(hero->offer_luck, 0.25f, 1e-6);
  EXPECT_FLOAT_EQ(hero->speed, 225.0f);  // a value that is not a number changes nothing
  EXPECT_FLOAT_EQ(hero->armor, 0.0f);    // a missing value counts as 0
  // The bow's own intrinsic works beside its affixes: 390 + 10 = 400.
  EXPECT_FLOAT_EQ(hero->attack_range, 400.0f);
}

TEST(HeroGear, DuplicatesAndItemsForAnotherClassGiveNothing) {
  install_test_gear();
  auto hero = make_hero(0);
  hero->apply_gear(Record::array({item("a", "ranger_bow"), item("a", "ranger_bow"), item("b", "spore_staff"),
                    Record{{"base_id", "ranger_bow"}}, Record{{"base_id", "ranger_bow"}}}));
  // "a" once, the id-less item once (its base id is its identity), the staff not at all.
  EXPECT_FLOAT_EQ(hero->attack_range, 410.0f);
  EXPECT_FLOAT_EQ(hero->max_health, 100.0f);
  // The visuals keep all five entries, including the duplicates and the staff that gave no stats.
  EXPECT_EQ(hero->equipment_visuals.size(), 5u);
}

// Gear may lift a stat above the cap used for upgrades, such as dodge 0.5 against 0.45. Any
// accepted rank then pulls every capped stat down to its cap, even when the rank is for something
// else, as "damage" is here.
TEST(HeroGear, GearAboveAnUpgradeCapLastsUntilTheFirstRank) {
  install_test_gear();
  auto damaged = make_hero(0);
  damaged->apply_gear(Record::array({item("a", "limit_charm")}));
  ASSERT_TRUE(damaged->apply_upgrade("damage"));
  EXPECT_NEAR(damaged->dodge_chance, 0.45f, 1e-6);
  EXPECT_NEAR(damaged->echo_chance, 0.65f, 1e-6);
  EXPECT_NEAR(damaged->slow_strength, 0.6f, 1e-6);
  EXPECT_NEAR(damaged->damage_reduction, 0.45f, 1e-6);
  EXPECT_NEAR(damaged->lifesteal, 0.12f, 1e-6);  // below its upgrade cap of 0.15

  auto dodger = make_hero(0);
  dodger->apply_gear(Record::array({item("a", "limit_charm")}));
  ASSERT_TRUE(dodger->apply_upgrade("dodge"));
  // Ends below the cap of 0.45, not on it. The rank first stops at the cap, a change of -0.05 from
  // 0.5, and the tier then stretches that change by 1.25 to -0.0625, which leaves 0.4375.
  EXPECT_NEAR(dodger->dodge_chance, 0.4375f, 1e-6);
}

// ---------------------------------------------------------------- upgrades

TEST(HeroUpgrades, OneRankScaledByTheRowsTier) {
  // One row checks one stat, so an upgrade that changes two stats has two rows, as "cooldown" and
  // "overcharge" do. The expected values already include the tier: 0.78 * 0.888 = 0.69264 for the
  // attack cooldown.
  struct Case {
    const char* id;
    const char* stat;
    float start;
    float expected;
  };
  const Case cases[] = {
      {"damage", "damage", 18.0f, 18.0f * 1.18f},
      {"cooldown", "attack_cooldown", 0.78f, 0.69264f},
      {"cooldown", "cooldown_multiplier", 1.0f, 0.888f},
      {"speed", "speed", 225.0f, 247.5f},
      {"range", "attack_range", 390.0f, 468.0f},
      {"magnet", "pickup_radius", 85.0f, 130.0f},
      {"armor", "armor", 0.0f, 1.5f},
      {"regen", "regeneration", 0.0f, 0.45f},
      {"projectile_speed", "projectile_speed_multiplier", 1.0f, 1.1568f},
      {"crit", "crit_chance", 0.05f, 0.15f},
      {"crit_power", "crit_multiplier", 1.75f, 2.1875f},
      {"dodge", "dodge_chance", 0.0f, 0.0875f},
      {"lifesteal", "lifesteal", 0.0f, 0.01704f},
      {"area", "area_multiplier", 1.0f, 1.1568f},
      {"duration", "duration_multiplier", 1.0f, 1.168f},
      {"thorns", "thorns_damage", 0.0f, 7.84f},
      {"execution", "execute_threshold", 0.0f, 0.04375f},
      {"echo", "echo_chance", 0.0f, 0.142f},
      {"slow", "slow_strength", 0.0f, 0.1f},
      {"focus", "focus_gain_multiplier", 1.0f, 1.2016f},
      {"vitality", "damage_reduction", 0.0f, 0.0852f},
      {"overcharge", "damage", 18.0f, 18.0f * 1.3124f},
      {"overcharge", "speed", 225.0f, 225.0f * 0.98f},  // not scaled
      {"xp_gain", "xp_multiplier", 1.0f, 1.1344f},
      {"close_damage", "close_damage_bonus", 0.0f, 0.1792f},
      {"projectile", "echo_chance", 0.0f, 0.015f},
      {"pierce", "echo_chance", 0.0f, 0.015f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.stat);
    auto hero = make_hero(0);
    // Makes sure the row's starting value is still the hero's own. If the defaults change, the row
    // stops here and does not report a wrong result for the upgrade.
    ASSERT_NEAR(hero->stat_value(c.stat), c.start, 1e-5);
    const int chosen = hero->upgrades_chosen;
    ASSERT_TRUE(hero->apply_upgrade(c.id, "legendary"));  // the given rarity is ignored
    // The tolerance grows with the expected value: 2e-4 for stats up to 1, and about 0.09 for a
    // range of 468.
    EXPECT_NEAR(hero->stat_value(c.stat), c.expected, 2e-4 * std::max(1.0f, c.expected));
    EXPECT_EQ(hero->upgrades_chosen, chosen + 1);
    EXPECT_EQ(hero->get_upgrade_level(c.id), 1);
    // The rarity recorded is the one the catalogue gives the upgrade, not the "legendary" passed
    // in.
    EXPECT_EQ(hero->last_offer_rarity, AbilityCatalog::rarity_for(c.id));
  }
}

TEST(HeroUpgrades, CountsHealsAndTheSignatureShot) {
  auto hero = make_hero(0);
  ASSERT_TRUE(hero->apply_upgrade("projectile"));
  ASSERT_TRUE(hero->apply_upgrade("pierce"));
  EXPECT_EQ(hero->projectile_count, 2);
  EXPECT_EQ(hero->projectile_pierce, 1);

  // A hero starts with basic_shot at rank 1, so four more ranks reach 5, and a further one is
  // refused.
  for (int rank = 2; rank <= 5; ++rank) ASSERT_TRUE(hero->apply_upgrade("basic_shot"));
  EXPECT_EQ(hero->projectile_count, 4);  // +1 at ranks 3 and 5
  EXPECT_FALSE(hero->apply_upgrade("basic_shot"));

  hero->health = 30.0f;
  ASSERT_TRUE(hero->apply_upgrade("health"));
  EXPECT_NEAR(hero->max_health, 118.0f, 1e-4);
  EXPECT_FLOAT_EQ(hero->health, hero->max_health);

  hero->health = 10.0f;
  ASSERT_TRUE(hero->apply_upgrade("recovery_burst"));
  // Heals 28 percent of the maximum: 10 + 118 * 0.28 = 43.04. From 110 the same heal would reach
  // about 143, so the second one stops at the maximum.
  EXPECT_NEAR(hero->health, 10.0f + 118.0f * 0.28f, 1e-3);
  hero->health = 110.0f;
  ASSERT_TRUE(hero->apply_upgrade("recovery_burst"));
  EXPECT_FLOAT_EQ(hero->health, hero->max_health);

  auto slow_hero = make_hero(0);
  // A signature rank does not take the cooldown under 0.24. A hero who is already faster than that
  // is lifted from 0.22 up to 0.24, although "cooldown" ranks may go down to 0.2.
  slow_hero->attack_cooldown = 0.22f;
  ASSERT_TRUE(slow_hero->apply_upgrade("basic_shot"));
  EXPECT_FLOAT_EQ(slow_hero->attack_cooldown, 0.24f);
}

TEST(HeroUpgrades, RefusedRanksChangeNothing) {
  auto hero = make_hero(0);
  // Marks "armor" as used up by a union without making one, so its refusal can be tested by
  // itself.
  hero->consumed_abilities.insert("armor");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(hero->apply_upgrade("damage"));
  const float damage = hero->damage;
  const int chosen = hero->upgrades_chosen;
  // Refusals of different kinds: "damage" already has its five ranks, "bloom_barrage" is a union
  // and not an upgrade, "armor" is consumed, and the last id does not exist.
  for (const char* id : {"damage", "bloom_barrage", "run_mend", "armor", "no_such_upgrade"}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(hero->apply_upgrade(id));
  }
  EXPECT_FLOAT_EQ(hero->damage, damage);
  EXPECT_EQ(hero->upgrades_chosen, chosen);
  EXPECT_EQ(hero->get_upgrade_level("armor"), 0);
  EXPECT_EQ(hero->get_upgrade_level("run_mend"), 0);
}

TEST(HeroUpgrades, AbilityRanksGoToTheController) {
  auto hero = make_hero(0);
  RecordingHooks hooks;
  hero->ability_hooks = &hooks;
  ASSERT_TRUE(hero->apply_upgrade("thorn_halo"));
  ASSERT_TRUE(hero->apply_upgrade("thorn_halo"));
  ASSERT_TRUE(hero->apply_upgrade("damage"));
  // The ability gets its new rank each time, while the stat upgrade "damage" sends no weapon
  // level. All three accepted ranks still ask for a synergy refresh.
  EXPECT_EQ(hooks.weapon_levels,
            (std::vector<std::pair<std::string, int>>{{"thorn_halo", 1}, {"thorn_halo", 2}}));
  EXPECT_EQ(hooks.refreshes, 3);
}

// Every rank of every upgrade the class may take, in catalogue order, twice
// over (the second pass must be refused throughout).
int take_every_rank(VornHero& hero) {
  int taken = 0;
  // The inner loop ends only when a rank is refused, so it relies on each upgrade having a highest
  // rank.
  for (int pass = 0; pass < 2; ++pass) {
    for (const Record& row : AbilityCatalog::UPGRADES()) {
      const std::string id = row["id"].get<std::string>();
      while (hero.apply_upgrade(id)) ++taken;
    }
  }
  return taken;
}

TEST(HeroUpgrades, FullBuildReachesTheTableValues) {
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    auto hero = make_hero(kind);
    const int taken = take_every_rank(*hero);
    EXPECT_EQ(hero->upgrades_chosen, taken);
    for (const Record& row : AbilityCatalog::UPGRADES()) {
      const std::string id = row["id"].get<std::string>();
      // Upgrades closed to the class must stay at 0. For basic_shot the level includes the rank
      // the hero starts with, while upgrades_chosen counts only the ranks taken here.
      EXPECT_EQ(hero->get_upgrade_level(id), AbilityCatalog::allowed_for_class(id, hero->class_id) ? int_or(row, "max", 0) : 0)
          << id;
    }
    EXPECT_NEAR(hero->dodge_chance, 5 * 0.0875f, 1e-5);
    EXPECT_NEAR(hero->damage_reduction, 5 * 0.0852f, 1e-5);
    EXPECT_NEAR(hero->execute_threshold, 5 * 0.04375f, 1e-5);
    EXPECT_NEAR(hero->crit_chance, 0.05f + 5 * 0.1f, 1e-5);
    EXPECT_NEAR(hero->slow_strength, 0.5f, 1e-5);
    // Five echo ranks give 5 * 0.142 = 0.71, and the "projectile" and "pierce" ranks add a little
    // more, so the result sits on the cap of 0.65.
    EXPECT_NEAR(hero->echo_chance, 0.65f, 1e-6);  // five echo ranks alone would pass the cap
    EXPECT_EQ(hero->projectile_count, 1 + 2 + 3);  // signature ranks 3 and 5, three "projectile" ranks
    EXPECT_EQ(hero->projectile_pierce, 4);
    EXPECT_GE(hero->attack_cooldown, HeroStats::COOLDOWN_FLOOR);
  }
}

// A hero whose gear put every capped stat near or above its cap: after the
// full build each one sits exactly at its cap and the cooldowns on their floor.
TEST(HeroUpgrades, FullBuildOnTopOfStrongGearEndsAtEveryCap) {
  auto hero = make_hero(0);
  // The fields are set directly instead of through gear, so no gear limit gets in the way.
  // Lifesteal shows the idea: 0.14 plus one rank of 0.01704 already passes its cap of 0.15.
  hero->dodge_chance = 0.5f;
  hero->damage_reduction = 0.5f;
  hero->echo_chance = 0.6f;
  hero->slow_strength = 0.65f;
  hero->crit_chance = 0.8f;
  hero->lifesteal = 0.14f;
  hero->execute_threshold = 0.28f;
  hero->attack_cooldown = 0.3f;
  hero->cooldown_multiplier = 0.3f;
  take_every_rank(*hero);
  // Goes over the cap table itself, so a newly added cap is checked here too. The full build must
  // then be able to reach it from the starting values above.
  for (const auto& [stat, cap] : UpgradeRarity::CAPS()) {
    SCOPED_TRACE(stat);
    EXPECT_NEAR(hero->stat_value(stat), cap, 1e-6);
  }
  EXPECT_FLOAT_EQ(hero->attack_cooldown, HeroStats::COOLDOWN_FLOOR);
  EXPECT_FLOAT_EQ(hero->cooldown_multiplier, HeroStats::COOLDOWN_FLOOR);
}

TEST(HeroUpgrades, CooldownFloorAfterManyRanks) {
  auto hero = make_hero(0);
  hero->attack_cooldown = 0.21f;  // the raw step stops at 0.2, the scaled step goes below
  hero->cooldown_multiplier = 0.21f;
  // Scaled in full, the rank would give 0.21 * 0.888, about 0.186, so the floor has to be applied
  // again after the scaling.
  ASSERT_TRUE(hero->apply_upgrade("cooldown"));
  EXPECT_FLOAT_EQ(hero->attack_cooldown, 0.2f);
  EXPECT_FLOAT_EQ(hero->cooldown_multiplier, 0.2f);
  // Stats a rank does not touch keep their value, floors included.
  hero->attack_cooldown = 0.25f;
  ASSERT_TRUE(hero->apply_upgrade("magnet"));
  EXPECT_FLOAT_EQ(hero->attack_cooldown, 0.25f);
}

// ---------------------------------------------------------------- unions

Record requirements_of(const std::string& fusion_id) {
  Record r = Record::object();
  // Taken from the catalogue so that the tests pass exactly the ranks it lists; apply_fusion and
  // debug_unlock_fusion refuse a record that differs from it.
  for (const FusionRequirement& req : AbilityCatalog::fusion_requirements(fusion_id)) r[req.id] = req.rank;
  return r;
}

TEST(HeroFusion, ConsumesItsComponentsAndLeavesTheInventories) {
  auto hero = make_hero(0);
  RecordingHooks hooks;
  hero->ability_hooks = &hooks;
  const Record req = requirements_of("bloom_barrage");
  EXPECT_FALSE(hero->apply_fusion("bloom_barrage", req));  // components missing
  // Two ranks bring basic_shot from its starting rank 1 to 3 and "projectile" from 0 to 2, enough
  // for the union. "damage" is not a component and should survive it.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(hero->apply_upgrade("basic_shot"));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(hero->apply_upgrade("projectile"));
  ASSERT_TRUE(hero->apply_upgrade("damage"));
  EXPECT_TRUE(hero->can_fuse(req));

  Record wrong = req;
  // The hero has more than this lower rank, yet the call fails, because the record no longer
  // matches the catalogue. Callers cannot make a union cheaper by asking for less.
  wrong["projectile"] = 1;
  EXPECT_FALSE(hero->apply_fusion("bloom_barrage", wrong));
  const float damage = hero->damage;
  const int chosen = hero->upgrades_chosen;
  ASSERT_TRUE(hero->apply_fusion("bloom_barrage", req));
  EXPECT_TRUE(hero->has_fusion("bloom_barrage"));
  EXPECT_TRUE(hero->is_ability_consumed("basic_shot"));
  EXPECT_TRUE(hero->is_ability_consumed("projectile"));
  EXPECT_FLOAT_EQ(hero->damage, damage);  // a union changes no stat by itself
  EXPECT_EQ(hero->upgrades_chosen, chosen + 1);
  EXPECT_EQ(hooks.unlocked, std::vector<std::string>{"bloom_barrage"});
  EXPECT_FALSE(hero->apply_fusion("bloom_barrage", req));  // owned already
  EXPECT_FALSE(hero->apply_upgrade("projectile"));           // consumed
  EXPECT_FALSE(hero->can_fuse(req));

  const std::vector<std::string> actives = AbilityCatalog::ACTIVE_IDS();
  // Both components leave the lists once consumed. The union takes the active slot of basic_shot,
  // and only "damage" is left among the passives.
  EXPECT_EQ(hero->active_inventory(actives), std::vector<std::string>{"bloom_barrage"});
  EXPECT_EQ(hero->passive_inventory(actives), std::vector<std::string>{"damage"});
}

// The ranks match those that satisfy the union for the other class, so only the class can cause
// the refusal. The sandbox grant does not get round the class rule either.
TEST(HeroFusion, UnionsAreClassScoped) {
  auto spore = make_hero(1);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(spore->apply_upgrade("basic_shot"));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(spore->apply_upgrade("projectile"));
  EXPECT_FALSE(spore->apply_fusion("bloom_barrage", requirements_of("bloom_barrage")));
  EXPECT_FALSE(spore->debug_unlock_fusion("bloom_barrage", requirements_of("bloom_barrage")));
}

TEST(HeroFusion, InventoriesOrderAndConsumables) {
  auto hero = make_hero(0);
  ASSERT_TRUE(hero->apply_upgrade("speed"));
  ASSERT_TRUE(hero->apply_upgrade("recovery_burst"));
  ASSERT_TRUE(hero->apply_upgrade("sunseed"));
  ASSERT_TRUE(hero->apply_upgrade("armor"));
  const std::vector<std::string> actives = AbilityCatalog::ACTIVE_IDS();
  // recovery_burst is in neither list, since it heals once and is not kept as part of the build.
  // basic_shot appears among the actives without a rank being bought.
  EXPECT_EQ(hero->passive_inventory(actives), (std::vector<std::string>{"speed", "armor"}));
  EXPECT_EQ(hero->active_inventory(actives), (std::vector<std::string>{"basic_shot", "sunseed"}));
}

TEST(HeroFusion, SandboxGrantRaisesComponentsWithoutConsumingThem) {
  auto hero = make_hero(0);
  RecordingHooks hooks;
  hero->ability_hooks = &hooks;
  const Record req = requirements_of("solar_grove");  // sunseed 3, area 3
  ASSERT_TRUE(hero->debug_unlock_fusion("solar_grove", req));
  EXPECT_TRUE(hero->has_fusion("solar_grove"));
  EXPECT_EQ(hero->get_upgrade_level("sunseed"), 3);
  EXPECT_EQ(hero->get_upgrade_level("area"), 3);
  EXPECT_NEAR(hero->area_multiplier, std::pow(1.1568f, 3.0f), 1e-4);  // each rank with its full effect
  EXPECT_FALSE(hero->is_ability_consumed("sunseed"));
  EXPECT_TRUE(hero->apply_upgrade("sunseed"));  // components can still gain ranks
  // Three ranks for each component, one for the union itself and one for the extra sunseed rank, 8
  // in total. Granted ranks count like chosen ones.
  EXPECT_EQ(hero->upgrades_chosen, 3 + 3 + 1 + 1);
  EXPECT_EQ(hooks.unlocked, std::vector<std::string>{"solar_grove"});
  EXPECT_FALSE(hero->debug_unlock_fusion("solar_grove", req));
}

// The grant raises components one after another and does not undo them on failure, so a caller
// that gets false may still hold a hero with changed ranks.
TEST(HeroFusion, SandboxGrantStopsAtARefusedRankAndKeepsWhatItRaised) {
  auto hero = make_hero(0);
  hero->consumed_abilities.insert("area");  // a rank of "area" will be refused
  const Record req = requirements_of("solar_grove");
  EXPECT_FALSE(hero->debug_unlock_fusion("solar_grove", req));
  EXPECT_FALSE(hero->has_fusion("solar_grove"));
  EXPECT_EQ(hero->get_upgrade_level("sunseed"), 3);  // raised before the stop
  EXPECT_EQ(hero->get_upgrade_level("area"), 0);

  // A record that differs from the catalogue is refused before any rank is raised, unlike the
  // refusal halfway through above.
  Record different = req;
  different["area"] = 2;
  auto other = make_hero(0);
  EXPECT_FALSE(other->debug_unlock_fusion("solar_grove", different));
  EXPECT_EQ(other->get_upgrade_level("sunseed"), 0);
}

TEST(HeroFusion, AbilityPowerTakesAtMostThirteenPercentFromUnions) {
  auto hero = make_hero(0);
  const double base = AbilityCatalog::power_for("sunseed");
  EXPECT_DOUBLE_EQ(hero->ability_power("sunseed"), base);
  hero->fusion_rarity_bonus["sunseed"] = 0.05f;
  EXPECT_NEAR(hero->ability_power("sunseed"), base * 1.05, 1e-6);
  // The union bonus adds up to 0.13 at most, so 0.5 gives a factor of 1.13 and not 1.5.
  hero->fusion_rarity_bonus["sunseed"] = 0.5f;
  EXPECT_NEAR(hero->ability_power("sunseed"), base * 1.13, 1e-6);
  // The multiplier compares damage with the class's own starting value: an untouched hero gets 1,
  // and 36 on the other class gives 1.5, which means a starting damage of 24 there.
  EXPECT_NEAR(hero->damage_multiplier(), 1.0, 1e-9);
  auto spore = make_hero(1);
  spore->damage = 36.0f;
  EXPECT_NEAR(spore->damage_multiplier(), 1.5, 1e-9);
}

}  // namespace
}  // namespace vg::combat_test
